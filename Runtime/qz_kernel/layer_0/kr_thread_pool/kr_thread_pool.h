//----------------------------------------------------------------------------
// kr_thread_pool.h - the worker thread pool.
// A fixed set of CWorkerThreads pops jobs from one locked FIFO queue; an idle
// worker spins with growing cycle waits (200..2200 cycles, 11 steps) and then
// sleeps on a semaphore. Submission never wakes anyone: the submitter (or the
// job graph) calls KickTasks / KickWorkers.
//
// Sleep/wake protocol (no lost wake-up):
//   sleeper: announce (m_NumWaitingThreads + 1), re-check the queue and the
//            termination flag; when there is work (or it must stop), withdraw the
//            announcement; otherwise wait on the semaphore. When a waker already
//            counted the announcement, its token is owed: a worker that found a
//            job runs it first and takes the token in place of its next sleep
//            (never waiting for it while holding a job); a stopping worker takes
//            it without blocking (converting pending announcements if another
//            sleeper took it). Every announcement is matched by one wait.
//   waker:   swap m_NumWaitingThreads to 0 and signal that many tokens.
// Both sides use sequentially consistent operations, so either the sleeper sees
// the new job or the waker sees the announcement. A helping wait still kicks the
// workers every 5 s as a safety net.
//
// Execution filters: each thread id has a u32 filter; a thread never runs a job
// whose m_ExecutionFilter shares a bit with it.
// Threads: any thread may submit, kick and wait; configuration (workers,
// schedules) from the thread that owns the pool.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_containers/kr_containers_array.h"
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_0/kr_thread_pool/kr_async_job.h"
#include "layer_0/kr_thread_pool/kr_thread_task.h"

#include <atomic>

namespace QuarzelFX
{
	namespace Threads
	{
		class CWorkerThreadPool;

		// The pool's queue: a singly linked list from the oldest job (m_Tail) to the
		// newest (m_Head) through each job's m_Next; each queued job holds one reference.
		class CLockedJobQueue
		{
		public:
			CLockedJobQueue() : m_Head(nullptr), m_Tail(nullptr), m_Count(0) {}

			void Push(CAsynchronousJob* job);
			// Appends an already linked chain first..last of `count` jobs.
			void PushChain(CAsynchronousJob* first, CAsynchronousJob* last, u32 count);
			// The oldest job whose filter shares no bit with `filter` (its reference moves into
			// `out`), or null. Skipped jobs keep their place.
			void PopInto(TRefPtr<CAsynchronousJob>& out, u32 filter);
			u32 Count() const { return m_Count.load(std::memory_order_seq_cst); }
			bool LooksEmpty() const { return m_Tail.load(std::memory_order_relaxed) == nullptr; }
			// Releases every queued job without running it.
			void Drain();

			CAsynchronousJob* m_Head;
			std::atomic<CAsynchronousJob*> m_Tail;
			std::atomic<u32> m_Count;
			CCriticalSection m_Lock;
		};

		class CWorkerThread : public CThread
		{
		public:
			CWorkerThread(CWorkerThreadPool* pool, u32 workerIndex, CThreadManager::EPriority priority,
						  const CGenericAffinityMask* affinity);
			void Run() override;

			std::atomic<bool> m_TerminationRequested;
			std::atomic<u32> m_ProcessedJobsCount;
			SThreadContext m_ThreadContext;
			// Set when the worker withdrew from a sleep after a waker had counted it: the
			// worker takes the posted token at its next sleep (touched by the worker only).
			bool m_OwesWakeToken;

		private:
			CWorkerThreadPool* m_Pool;
		};

		struct SWorkerThreadStats
		{
			u32 m_Flags;
			u32 m_ProcessedJobsCount;
			CThreadManager::EPriority m_Priority;
		};

		class CWorkerThreadPool : public CAbstractPool
		{
		public:
			struct SNumaWorkersConfig
			{
				const CGenericAffinityMask* m_Affinity = nullptr;  // null: the process affinity
				CThreadManager::EPriority m_WorkersPriorities = CThreadManager::Priority_High;
				s32 m_MainThreadCpuId = -1;  // negative: the mask's first processor
				bool m_DisableWorkerOnMainThread = false;
				u32 m_AdditionalWorkersPerLogicalProcessor = 0;
				bool m_RestrainAdditionalWorkersPriorities = false;
			};

			CWorkerThreadPool();
			~CWorkerThreadPool() override;

			// Workers (not started until StartWorkers).
			TRefPtr<CWorkerThread> AddWorker(CThreadManager::EPriority priority, const CGenericAffinityMask* affinity,
											 bool nameThreadIFN);
			TRefPtr<CWorkerThread> AddWorker() { return AddWorker(m_WorkersPriority, nullptr, true); }
			bool AddFullAffinityWorkers(u32 count, const CGenericAffinityMask& affinity, CThreadManager::EPriority priority);
			bool AddNUMAWorkers(const SNumaWorkersConfig& config);
			void SetWorkersCount(u32 threadCount);
			void StartWorkers();
			void SetWorkersPriority(CThreadManager::EPriority priority);
			typedef TPair<CThreadManager::EPriority, CGenericAffinityMask> SSchedule;
			// One entry per worker, in worker order (the array is cleared first).
			void GetWorkersSchedule(TArray<CThreadManager::EPriority>& out) const;
			void GetWorkersSchedule(TArray<CGenericAffinityMask>& out) const;
			void GetWorkersSchedule(TArray<SSchedule>& out) const;
			// Needs one entry per worker (asserts and changes nothing otherwise).
			void ScheduleWorkers(const TStridedMemoryView<const CThreadManager::EPriority>& priorities);
			void ScheduleWorkers(const TStridedMemoryView<const CGenericAffinityMask>& affinities);
			void ScheduleWorkers(const TStridedMemoryView<const SSchedule>& schedules);
			void FillWorkerThreadsStats(SWorkerThreadStats* out, u32 capacity, u32& count) const;
			u32 ActiveWorkerThreadsCount() const;
			u32 WorkerThreadsCount() const { return m_WorkerCount.load(std::memory_order_relaxed); }
			CWorkerThread* Worker(u32 index) const { return index < m_WorkerCount ? m_WorkerThreads[index].Get() : nullptr; }

			// Execution filters, indexed by thread id.
			void BroadcastExecutionFilter(u32 filter);
			void WriteExecutionFilter(u32 filter, CThreadID threadId);
			u32 ReadExecutionFilter(CThreadID threadId) const
			{
				return threadId < CThreadManager::MaxThreadCount
						   ? m_ExecutionFilters[threadId].load(std::memory_order_relaxed)
						   : 0;
			}
			bool CurrentThreadCanExecuteTask(CAbstractTask* task) const override
			{
				return (task->m_ExecutionFilter & ReadExecutionFilter(CCurrentThread::ThreadID())) == 0;
			}

			// CAbstractPool
			void SubmitTask(CAbstractTask* task) override;
			using CAbstractPool::SubmitTask;
			void SubmitTasks(CAbstractTask* const* tasks, u32 count) override;
			void KickWorkers(bool) override { _WakeAllWaitingThreads(); }
			void KickTasks(bool) override
			{
				if (m_Jobs.Count() != 0)
					_WakeAllWaitingThreads();
			}
			bool WaitForObject(CAbstractWaitObject& waitObject) override
			{
				return TimedWaitForObject(waitObject, 0xFFFFFFFFu);
			}
			bool TimedWaitForObject(CAbstractWaitObject& waitObject, u32 timeoutMs) override;
			const char* ThreadPoolName() const override { return "QuarzelFX"; }
			void DumpThreadPool(char* out, u32 capacity) const override;

			bool _TimedWaitForObject_NoTaskProcessing(CAbstractWaitObject& waitObject, u32 timeoutMs);
			SThreadContext* _GetWaitForObject_ThreadContext();
			void _WaitAssert(const char* name, u32 index);
			void _DebugLogTasks(const char* label);

			void SetWaitsProcessesTasks(bool help) { m_WaitsProcessesTasks = help; }
			// Test fixture: called by a worker that found no job, just before it announces
			// its sleep (widens the window a lost wake-up would need). Set before starting workers.
			typedef void (*FnBeforeSleep)(void* arg);
			void _SetBeforeSleepHook(FnBeforeSleep hook, void* arg)
			{
				m_BeforeSleepHook = hook;
				m_BeforeSleepHookArg = arg;
			}
			u32 NumWaitingThreads() const { return m_NumWaitingThreads.load(); }
			u32 QueuedJobsCount() const { return m_Jobs.Count(); }

		private:
			friend class CWorkerThread;

			void _WakeAllWaitingThreads();
			// The worker loop's sleep: false when the worker must stop.
			bool _SleepUntilWork(CWorkerThread& worker, u32 filter, TRefPtr<CAsynchronousJob>& job);
			// Removes one announcement from the count; false when a waker already converted
			// them all (one token is then owed).
			bool _TryWithdrawAnnouncement();
			void _TakeOwedTokenWithoutBlocking();
			bool _AppendWorker(CWorkerThread* worker);

			CThreadManager::EPriority m_WorkersPriority;
			TRefPtr<CWorkerThread>* m_WorkerThreads;  // raw block of references
			std::atomic<u32> m_WorkerCount;
			u32 m_WorkerCapacity;
			std::atomic<u32> m_ExecutionFilters[CThreadManager::MaxThreadCount];
			CLockedJobQueue m_Jobs;
			std::atomic<u32> m_NumWaitingThreads;
			CSemaphore m_NewTasksSignal;
			bool m_WaitsProcessesTasks;
			SThreadContext* m_WaitForObject_ThreadContexts[CThreadManager::MaxThreadCount];
			FnBeforeSleep m_BeforeSleepHook;
			void* m_BeforeSleepHookArg;
		};
	}

	// The ThreadPool module: the log class of the pool.
	class CThreadPoolInternals
	{
	public:
		static bool Startup();
		static void Shutdown();
		static u32 LogClass();
	};
}
