//----------------------------------------------------------------------------
// kr_thread_task.h - tasks, pools and wait objects (the abstract side).
//   CAbstractTask        reference-counted unit of work; its last release calls
//                        _OnRefptrDestruct (a pooled job goes back to its rack)
//   CAbstractPool        where tasks are submitted; the global one is held by
//                        the scheduler (Scheduler::ThreadPool())
//   CAbstractWaitObject  what a thread waits on through a pool (helping waits)
//   SThreadContext       handed to every running task: the pool it runs on
// Threads: any thread may submit tasks and wait.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "kr_refptr.h"
#include "layer_0/kr_thread/kr_thread_locks.h"

#include "qz_maths/maths_random.h"

namespace QuarzelFX
{
	namespace Threads
	{
		class CAbstractPool;

		// The per-thread context of a running task: the pool the thread serves and its
		// random generators. Built from (pool, index): workers use their worker index,
		// helping threads their thread id; seed = (index | index << 16) x 1812433253, the
		// u32 generator seeded with it, the float generator with seed + 17001.
		struct SThreadContext
		{
			SThreadContext(CAbstractPool* parentPool, u32 index);
			SThreadContext(const SThreadContext&) = delete;
			SThreadContext& operator=(const SThreadContext&) = delete;

			CAbstractPool* m_ParentPool;
			CRandomGenerator_MT m_RandomContext;
		};

		class CAbstractTask : public CRefCountedObjectBase
		{
		public:
			CAbstractTask() : m_ExecutionFilter(0) {}
			virtual ~CAbstractTask() {}

			// Called when the last reference goes away (instead of deleting).
			virtual void _OnRefptrDestruct() = 0;
			virtual void Run(SThreadContext& threadContext) = 0;
			virtual const char* _PrettyDebugName() const { return "UnnamedTask"; }

			// TRefPtr's last release.
			static void _DeleteObject(const CAbstractTask* object, const void* memory)
			{
				QZ_UNUSED(memory);
				const_cast<CAbstractTask*>(object)->_OnRefptrDestruct();
			}

			// A thread runs the task only when this shares no bit with the thread's filter.
			u32 m_ExecutionFilter;
		};

		class CAbstractWaitObject
		{
		public:
			virtual ~CAbstractWaitObject() {}
			virtual void Wait() = 0;
			virtual bool TryWait() = 0;
			// 0xFFFFFFFF: no limit.
			virtual bool TimedWait(u32 milliseconds) = 0;
			virtual const char* _PrettyDebugName() const = 0;
		};

		class CWaitObject_Event : public CAbstractWaitObject
		{
		public:
			CWaitObject_Event(const CEvent* event, const char* prettyName) : m_Event(event), m_PrettyName(prettyName) {}
			void Wait() override { m_Event->Wait(); }
			bool TryWait() override { return m_Event->TryWait(); }
			bool TimedWait(u32 milliseconds) override { return m_Event->TimedWait(milliseconds); }
			const char* _PrettyDebugName() const override { return m_PrettyName; }

		private:
			const CEvent* m_Event;
			const char* m_PrettyName;
		};

		class CAbstractPool : public CRefCountedObject
		{
		public:
			virtual ~CAbstractPool() {}

			virtual void SubmitTask(CAbstractTask* task) = 0;
			virtual void SubmitTask(const TRefPtr<CAbstractTask>& task) { SubmitTask(task.Get()); }
			virtual void SubmitTasks(CAbstractTask* const* tasks, u32 count)
			{
				for (u32 i = 0; i < count; ++i)
					SubmitTask(tasks[i]);
			}
			virtual void KickWorkers(bool) {}
			virtual void KickTasks(bool b) { KickWorkers(b); }
			virtual bool WaitForObject(CAbstractWaitObject& waitObject)
			{
				waitObject.Wait();
				return true;
			}
			virtual bool TimedWaitForObject(CAbstractWaitObject& waitObject, u32 timeoutMs)
			{
				return waitObject.TimedWait(timeoutMs);
			}
			virtual const char* ThreadPoolName() const = 0;
			// Appends a description of the pool to `out` (of `capacity` bytes, kept terminated).
			virtual void DumpThreadPool(char* out, u32 capacity) const;
			virtual bool CurrentThreadCanExecuteTask(CAbstractTask* task) const
			{
				QZ_UNUSED(task);
				return true;
			}
		};
	}
}
