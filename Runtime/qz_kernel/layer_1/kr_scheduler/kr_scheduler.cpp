//----------------------------------------------------------------------------
// kr_scheduler.cpp - the scheduler module and its hardware pool.
//----------------------------------------------------------------------------
#include "kr_scheduler.h"

#include "kr_main.h"

#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_mem/kr_mem.h"
#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"

#include <string.h>

namespace QuarzelFX
{
	TRefPtr<Threads::CAbstractPool> CSchedulerInternals::m_ThreadPool;
	bool CSchedulerInternals::m_OwnsThreadPool = false;
	u32* CSchedulerInternals::m_WorkerAffinityMasks = nullptr;
	u32 CSchedulerInternals::m_WorkerAffinityMasksCount = 0;
	CThreadManager::EPriority CSchedulerInternals::m_WorkerDefaultPriority = CThreadManager::Priority_High;
	u32 CSchedulerInternals::m_ReservedThreadsCount = 0;
	u32 g_LogModuleClass_Scheduler = CLog::kInvalidLogClass;
	u32 CSchedulerInternals::LogClass() { return g_LogModuleClass_Scheduler; }

	TRefPtr<Threads::CAbstractPool> Scheduler::ThreadPool() { return CSchedulerInternals::CurrentThreadPool(); }

	void Scheduler::SetThreadPool(const TRefPtr<Threads::CAbstractPool>& pool) { CSchedulerInternals::SetThreadPool(pool); }

	u32 CSchedulerInternals::HardwareWorkerCount(u32 processorCount, u32 reservedThreads)
	{
		return processorCount > reservedThreads + 1 ? processorCount - reservedThreads : 1;
	}

	TRefPtr<Threads::CWorkerThreadPool> CSchedulerInternals::_CreateThreadPoolFromHardwareProcessors(
		const u32* workerAffinities, u32 workerAffinitiesCount, u32 currentlyRunningThreadCount,
		CThreadManager::EPriority workerPriority, bool startWorkers)
	{
		TRefPtr<Threads::CWorkerThreadPool> pool = QZ_NEW(Threads::CWorkerThreadPool)();
		if (pool == nullptr)
			return pool;
		bool explicitMasks = false;
		for (u32 i = 0; i < workerAffinitiesCount && workerAffinities != nullptr; ++i)
			explicitMasks |= workerAffinities[i] != 0;
		if (explicitMasks)
		{
			CLog::Log(CLog::Level_Info, LogClass(),
					  "Found explicit user affinity masks for worker-threads. Overriding default thread-pool creation.");
			bool all = true;
			for (u32 i = 0; i < workerAffinitiesCount; ++i)
			{
				if (workerAffinities[i] == 0)
					continue;
				CGenericAffinityMask mask;
				mask.SetAffinityBlock32(0, workerAffinities[i]);
				all &= pool->AddWorker(workerPriority, &mask, true) != nullptr;
			}
			if (!all)
				CLog::Log(CLog::Level_Error, LogClass(), "Could not create some of the explicitely affinitized worker-threads.");
			if (startWorkers)
				pool->StartWorkers();
			return pool;
		}
		CGenericAffinityMask processAffinity;
		if (CPU::Caps() != nullptr)
			processAffinity = CPU::Caps()->m_ProcessAffinity;
		const u32 count = HardwareWorkerCount(processAffinity.NumBitsSet(), currentlyRunningThreadCount);
		if (!pool->AddFullAffinityWorkers(count, processAffinity, CThreadManager::Priority_High))
			return TRefPtr<Threads::CWorkerThreadPool>();
		if (startWorkers)
			pool->StartWorkers();
		return pool;
	}

	void CSchedulerInternals::SetThreadPool(TRefPtr<Threads::CAbstractPool> pool)
	{
		if (pool != nullptr && pool == m_ThreadPool)
			return;
		if (pool != nullptr)
		{
			m_ThreadPool = pool;
			m_OwnsThreadPool = false;
		}
		else
		{
			if (!m_OwnsThreadPool)
				m_ThreadPool.Clear();
			if (m_ThreadPool == nullptr)
			{
				TRefPtr<Threads::CWorkerThreadPool> built = _CreateThreadPoolFromHardwareProcessors(
					m_WorkerAffinityMasks, m_WorkerAffinityMasksCount, m_ReservedThreadsCount, m_WorkerDefaultPriority);
				if (built == nullptr)
					return;
				m_ThreadPool = built;
				m_OwnsThreadPool = true;
			}
		}
		char dump[2048] = "";
		m_ThreadPool->DumpThreadPool(dump, sizeof(dump));
		CLog::Log(CLog::Level_Info, LogClass(), "Worker Thread Pool: %s", dump);
	}

	bool CSchedulerInternals::Startup(const SConfig& config)
	{
		if (config.m_WorkerAffinityMasksCount > 0 && config.m_WorkerAffinityMasks != nullptr)
		{
			m_WorkerAffinityMasks = (u32*)QZ_MALLOC(config.m_WorkerAffinityMasksCount * sizeof(u32));
			if (m_WorkerAffinityMasks == nullptr)
				return false;
			memcpy(m_WorkerAffinityMasks, config.m_WorkerAffinityMasks, config.m_WorkerAffinityMasksCount * sizeof(u32));
			m_WorkerAffinityMasksCount = config.m_WorkerAffinityMasksCount;
		}
		m_WorkerDefaultPriority = config.m_WorkerDefaultPriority;
		m_ReservedThreadsCount = config.m_ReservedThreadsCount;
		TRefPtr<Threads::CAbstractPool> candidate;
		if (config.m_CreateThreadPool != nullptr)
			candidate = config.m_CreateThreadPool();
		SetThreadPool(candidate);
		return m_ThreadPool != nullptr;
	}

	void CSchedulerInternals::Shutdown()
	{
		m_ThreadPool.Clear();
		m_OwnsThreadPool = false;
		QZ_FREE(m_WorkerAffinityMasks);
		m_WorkerAffinityMasks = nullptr;
		m_WorkerAffinityMasksCount = 0;
		m_WorkerDefaultPriority = CThreadManager::Priority_Normal;
	}

	namespace
	{
		bool SchedulerStart(const CQZKernelBase::Config& config)
		{
			CSchedulerInternals::SConfig sc;
			sc.m_CreateThreadPool = config.m_CreateThreadPool;
			sc.m_WorkerAffinityMasks = config.m_WorkerAffinityMasks;
			sc.m_WorkerAffinityMasksCount = config.m_WorkerAffinityMasksCount;
			sc.m_WorkerDefaultPriority = config.m_WorkerDefaultPriority < CThreadManager::__MaxThreadPriorities
											 ? (CThreadManager::EPriority)config.m_WorkerDefaultPriority
											 : CThreadManager::Priority_High;
			sc.m_ReservedThreadsCount = config.m_ReservedThreadsCount;
			return CSchedulerInternals::Startup(sc);
		}
	}

	CKernelBootableModule g_BootableModule_Scheduler("Kernel|Scheduler", &g_LogModuleClass_Scheduler, &SchedulerStart,
													 &CSchedulerInternals::Shutdown);
}
