//----------------------------------------------------------------------------
// kr_async_job.h - asynchronous jobs with dependencies, and job racks.
// A job counts its outstanding prerequisites plus one for its own submission
// (m_Dependencies starts at 1). Building a graph:
//     a->WaitFor(b);                // a runs after b (a's counter + 1)
//     a->AddToPool(pool, ctx); b->AddToPool(pool, ctx);
// The thread that brings a counter to 0 submits the job (or runs it at once when
// it asks for inline execution and a thread context is at hand). A job that has
// run reads JF_Done + 1 and releases its dependents. WaitFor must be called
// before the prerequisite can finish (while building the graph).
// Jobs created every frame come from TAsynchronousJobPool racks (one chain per
// thread id) and go back to their rack on their last release.
// Threads: any thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_mem/kr_mem.h"
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_0/kr_thread_pool/kr_thread_task.h"

#include <atomic>
#include <new>

namespace QuarzelFX
{
	class CAsynchronousJob : public Threads::CAbstractTask
	{
	public:
		enum EJobFlags : u32
		{
			JF_Cancelled = 0x40000000u,
			JF_Done = 0x80000000u,
			JF_FULLMASK = 0xC0000000u,
			JF_CLEARMASK = 0x3FFFFFFFu,
		};

		CAsynchronousJob();
		virtual ~CAsynchronousJob();

		void _OnRefptrDestruct() override;
		void Run(Threads::SThreadContext& threadContext) override { _LaunchReady(threadContext); }

		// This job runs after `job` (null: nothing).
		void WaitFor(CAsynchronousJob* job);
		// Releases the submission dependency.
		void AddToPool(const TRefPtr<Threads::CAbstractPool>& targetPool, Threads::SThreadContext* threadContext);
		static void AddToPool(const TRefPtr<Threads::CAbstractPool>& targetPool, const TRefPtr<CAsynchronousJob>* jobs,
							  u32 count, Threads::SThreadContext* threadContext);
		static void AddToPool(const TRefPtr<Threads::CAbstractPool>& targetPool, CAsynchronousJob* const* jobs, u32 count,
							  Threads::SThreadContext* threadContext);

		// Steps 1-2 of a release: true when the counter reached 0 (the caller owns the launch).
		bool _RemoveDependentRefNoSubmit();
		// Makes a finished job reusable (reads 1 again).
		void _Reset();
		void _LaunchReady(Threads::SThreadContext& threadContext);
		void _DebugLog(const char* prefix, bool recursive) const;

		u32 Dependencies() const { return m_Dependencies.load(std::memory_order_acquire); }
		u32 DependentCount() const { return m_DependentCount; }

		CAsynchronousJob* m_Next;  // link of the pool queue
		bool m_IsExecutedInline;

	protected:
		virtual void _VirtualLaunch(Threads::SThreadContext& threadContext) = 0;

		std::atomic<u32> m_Dependencies;
		// Dependents, each holding a reference: two inside the job, more on the heap.
		CAsynchronousJob* m_DependentInline[2];
		CAsynchronousJob** m_DependentObjects;
		u32 m_DependentCount;
		u32 m_DependentCapacity;

	private:
		void _ReleaseDependents();
	};

	namespace Internal
	{
		// The free list of a rack: a count, then N one-byte indices.
		struct SPoolRackFreeList
		{
			Threads::CCriticalSection* m_Lock;
			u32 m_Count;
			u8 m_Indices[256];
		};
	}

	// A job that lives in a rack; its last release returns it there.
	class CAsynchronousPooledJob : public CAsynchronousJob
	{
	public:
		void _OnRefptrDestruct() override;

		Internal::SPoolRackFreeList* m_EntryPoint;
		u32 m_SelfIndex;
	};

	namespace Internal
	{
		template <typename T, u32 N>
		struct alignas(128) TPoolRack
		{
			static_assert(N >= 1 && N <= 256, "a rack holds 1 to 256 jobs");

			TPoolRack() : m_NextRack(nullptr)
			{
				m_FreeList.m_Lock = &m_Lock;
				m_FreeList.m_Count = N;
				for (u32 i = 0; i < N; ++i)
				{
					m_FreeList.m_Indices[i] = (u8)i;
					T* job = new (&m_Jobs[i * sizeof(T)]) T();
					job->m_EntryPoint = &m_FreeList;
					job->m_SelfIndex = i;
				}
			}
			~TPoolRack()
			{
				// Waits until every job is back.
				for (u32 retry = 0;; ++retry)
				{
					{
						Threads::TScopedLock<Threads::CCriticalSection> lock(m_Lock);
						if (m_FreeList.m_Count == N)
							break;
					}
					CCurrentThread::Yield(retry);
				}
				for (u32 i = 0; i < N; ++i)
					Job(i)->~T();
			}

			T* Job(u32 i) { return reinterpret_cast<T*>(&m_Jobs[i * sizeof(T)]); }

			// A free job with a new reference, or null.
			TRefPtr<T> Take()
			{
				Threads::TScopedLock<Threads::CCriticalSection> lock(m_Lock);
				if (m_FreeList.m_Count == 0)
					return TRefPtr<T>();
				const u32 index = m_FreeList.m_Indices[--m_FreeList.m_Count];
				return TRefPtr<T>(Job(index));
			}

			TPoolRack* m_NextRack;
			Threads::CCriticalSection m_Lock;
			SPoolRackFreeList m_FreeList;
			alignas(T) u8 m_Jobs[N * sizeof(T)];
		};
	}

	// Racks of N preallocated jobs of type T (a CAsynchronousPooledJob): one chain per
	// thread id, plus a shared chain (under the pool's lock) for threads without id.
	template <typename T, u32 N>
	class TAsynchronousJobPool
	{
	public:
		typedef Internal::TPoolRack<T, N> CRack;

		TAsynchronousJobPool()
		{
			for (u32 i = 0; i < CThreadManager::MaxThreadCount; ++i)
				m_ThreadRacks[i] = nullptr;
		}
		~TAsynchronousJobPool()
		{
			for (u32 i = 0; i < CThreadManager::MaxThreadCount; ++i)
				_DestroyChain(m_ThreadRacks[i]);
			_DestroyChain(m_SharedRack.m_NextRack);
		}
		TAsynchronousJobPool(const TAsynchronousJobPool&) = delete;
		TAsynchronousJobPool& operator=(const TAsynchronousJobPool&) = delete;

		// A free job from the calling thread's racks; null when no rack can be allocated.
		TRefPtr<T> PullJob()
		{
			const CThreadID id = CCurrentThread::ThreadID();
			if (id < CThreadManager::MaxThreadCount)
			{
				if (m_ThreadRacks[id] == nullptr)
					m_ThreadRacks[id] = QZ_NEW(CRack)();
				if (m_ThreadRacks[id] != nullptr)
					return _PullFromChain(m_ThreadRacks[id]);
			}
			Threads::TScopedLock<Threads::CCriticalSection> lock(m_Lock);
			return _PullFromChain(&m_SharedRack);
		}

	private:
		static TRefPtr<T> _PullFromChain(CRack* first)
		{
			for (CRack* rack = first; rack != nullptr; rack = rack->m_NextRack)
			{
				TRefPtr<T> job = rack->Take();
				if (job != nullptr)
					return job;
			}
			CRack* rack = QZ_NEW(CRack)();
			if (rack == nullptr)
				return TRefPtr<T>();
			rack->m_NextRack = first->m_NextRack;
			first->m_NextRack = rack;
			return rack->Take();
		}

		static void _DestroyChain(CRack* rack)
		{
			while (rack != nullptr)
			{
				CRack* next = rack->m_NextRack;
				QZ_DELETE(rack);
				rack = next;
			}
		}

		Threads::CCriticalSection m_Lock;
		CRack m_SharedRack;
		CRack* m_ThreadRacks[CThreadManager::MaxThreadCount];
	};
}
