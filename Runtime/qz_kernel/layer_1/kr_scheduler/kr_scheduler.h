//----------------------------------------------------------------------------
// kr_scheduler.h - the global thread pool.
// Scheduler::ThreadPool() is the pool the whole runtime submits its jobs to. At
// start-up it comes from the host's factory; without one (or when it yields
// nothing, or whenever the pool is set to null) the scheduler builds its own
// CWorkerThreadPool from the processors of the process:
//   explicit worker masks given -> one worker per non-zero mask (processors 0-31)
//   otherwise                   -> max(P - R, 1) workers on the whole process
//                                  affinity at Priority_High (P processors,
//                                  R reserved threads)
// Threads: SetThreadPool and the module on the thread that drives the kernel;
// ThreadPool() from any thread while no replacement is in progress.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "kr_refptr.h"
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_0/kr_thread_pool/kr_thread_pool.h"

namespace QuarzelFX
{
	namespace Scheduler
	{
		TRefPtr<Threads::CAbstractPool> ThreadPool();
		void SetThreadPool(const TRefPtr<Threads::CAbstractPool>& pool);
	}

	class CSchedulerInternals
	{
	public:
		typedef TRefPtr<Threads::CAbstractPool> (*FnCreateThreadPool)();

		struct SConfig
		{
			FnCreateThreadPool m_CreateThreadPool = nullptr;
			const u32* m_WorkerAffinityMasks = nullptr;
			u32 m_WorkerAffinityMasksCount = 0;
			CThreadManager::EPriority m_WorkerDefaultPriority = CThreadManager::Priority_High;
			u32 m_ReservedThreadsCount = 0;
		};

		static bool Startup(const SConfig& config);
		static void Shutdown();
		static void SetThreadPool(TRefPtr<Threads::CAbstractPool> pool);
		static bool OwnsThreadPool() { return m_OwnsThreadPool; }
		static const TRefPtr<Threads::CAbstractPool>& CurrentThreadPool() { return m_ThreadPool; }

		// Number of workers of the hardware pool for P processors and R reserved threads.
		static u32 HardwareWorkerCount(u32 processorCount, u32 reservedThreads);
		// Builds (and starts) a pool; null on failure.
		static TRefPtr<Threads::CWorkerThreadPool> _CreateThreadPoolFromHardwareProcessors(
			const u32* workerAffinities, u32 workerAffinitiesCount, u32 currentlyRunningThreadCount,
			CThreadManager::EPriority workerPriority, bool startWorkers = true);

		static u32 LogClass();

	private:
		static TRefPtr<Threads::CAbstractPool> m_ThreadPool;
		static bool m_OwnsThreadPool;
		static u32* m_WorkerAffinityMasks;
		static u32 m_WorkerAffinityMasksCount;
		static CThreadManager::EPriority m_WorkerDefaultPriority;
		static u32 m_ReservedThreadsCount;
	};
}
