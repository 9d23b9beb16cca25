//----------------------------------------------------------------------------
// kr_async_job.cpp - dependency counting, launch and release of jobs.
//----------------------------------------------------------------------------
#include "kr_async_job.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_thread_pool/kr_thread_pool.h"

#include <stdio.h>
#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		const u32 kBatchSize = 64;

		// Step 1 of a release: a done or cancelled job refuses it.
		bool RefuseRelease(CAsynchronousJob* job)
		{
			if (job->Dependencies() < CAsynchronousJob::JF_Cancelled)
				return false;
			QZ_ASSERT(job->DependentCount() == 0);
			QZ_ASSERT_MESSAGE(false,
							  "Task added to pool multiple times: Was alredy picked for execution. This is a bad "
							  "internal bug. Please contact QuarzelFX support");
			return true;
		}
	}

	Threads::SThreadContext::SThreadContext(CAbstractPool* parentPool, u32 index) : m_ParentPool(parentPool)
	{
		const u32 seed = (index | (index << 16)) * 1812433253u;
		m_RandomContext.m_U32RNG.Seed(seed);
		m_RandomContext.m_FloatRNG.Seed(seed + 17001);
	}

	CAsynchronousJob::CAsynchronousJob()
	: m_Next(nullptr)
	, m_IsExecutedInline(false)
	, m_Dependencies(1)
	, m_DependentInline{nullptr, nullptr}
	, m_DependentObjects(m_DependentInline)
	, m_DependentCount(0)
	, m_DependentCapacity(2)
	{
	}

	CAsynchronousJob::~CAsynchronousJob()
	{
		_ReleaseDependents();
		if (m_DependentObjects != m_DependentInline)
			QZ_FREE(m_DependentObjects);
	}

	void CAsynchronousJob::_OnRefptrDestruct() { Mem::DeleteObject(this); }

	void CAsynchronousJob::_ReleaseDependents()
	{
		for (u32 i = 0; i < m_DependentCount; ++i)
		{
			CAsynchronousJob* dependent = m_DependentObjects[i];
			m_DependentObjects[i] = nullptr;
			if (dependent != nullptr && dependent->_RemoveReference() == 0)
				CAbstractTask::_DeleteObject(dependent, nullptr);
		}
		m_DependentCount = 0;
	}

	void CAsynchronousJob::WaitFor(CAsynchronousJob* job)
	{
		if (job == nullptr)
			return;
		if (job->m_DependentCount == job->m_DependentCapacity)
		{
			const u32 capacity = job->m_DependentCapacity * 2;
			CAsynchronousJob** grown = (CAsynchronousJob**)QZ_MALLOC(capacity * sizeof(CAsynchronousJob*));
			if (grown == nullptr)
			{
				// Out of memory: the edge is not recorded and the counter is left alone, so the
				// job does not wait forever; the order is lost, which the log tells.
				CLog::Log(CLog::Level_Error, CThreadPoolInternals::LogClass(),
						  "CAsynchronousJob::WaitFor: out of memory, dependency of %s on %s dropped",
						  _PrettyDebugName(), job->_PrettyDebugName());
				return;
			}
			memcpy(grown, job->m_DependentObjects, job->m_DependentCount * sizeof(CAsynchronousJob*));
			if (job->m_DependentObjects != job->m_DependentInline)
				QZ_FREE(job->m_DependentObjects);
			job->m_DependentObjects = grown;
			job->m_DependentCapacity = capacity;
		}
		m_Dependencies.fetch_add(1, std::memory_order_acq_rel);
		AddReference();
		job->m_DependentObjects[job->m_DependentCount++] = this;
	}

	bool CAsynchronousJob::_RemoveDependentRefNoSubmit()
	{
		if (RefuseRelease(this))
			return false;
		return m_Dependencies.fetch_sub(1, std::memory_order_acq_rel) == 1;
	}

	void CAsynchronousJob::AddToPool(const TRefPtr<Threads::CAbstractPool>& targetPool,
									 Threads::SThreadContext* threadContext)
	{
		if (!_RemoveDependentRefNoSubmit())
			return;
		if (threadContext != nullptr && m_IsExecutedInline)
		{
			TRefPtr<CAsynchronousJob> keep(this);
			Run(*threadContext);
			return;
		}
		targetPool->SubmitTask(this);
		// A job released to the queue is always followed by a kick, so that it never
		// waits for a sleeping pool's watchdog.
		targetPool->KickTasks(false);
	}

	void CAsynchronousJob::AddToPool(const TRefPtr<Threads::CAbstractPool>& targetPool,
									 const TRefPtr<CAsynchronousJob>* jobs, u32 count,
									 Threads::SThreadContext* threadContext)
	{
		Threads::CAbstractTask* batch[kBatchSize];
		u32 batched = 0;
		bool batchedSinceInline = false;
		for (u32 i = 0; i < count; ++i)
		{
			CAsynchronousJob* job = jobs[i].Get();
			if (job == nullptr || !job->_RemoveDependentRefNoSubmit())
				continue;
			if (threadContext != nullptr && job->m_IsExecutedInline)
			{
				if (batched != 0)
				{
					targetPool->SubmitTasks(batch, batched);
					batched = 0;
					targetPool->KickTasks(false);
				}
				batchedSinceInline = false;
				TRefPtr<CAsynchronousJob> keep(job);
				job->Run(*threadContext);
				continue;
			}
			batch[batched++] = job;
			batchedSinceInline = true;
			if (batched == kBatchSize)
			{
				targetPool->SubmitTasks(batch, batched);
				batched = 0;
			}
		}
		if (batchedSinceInline || batched != 0)
		{
			if (batched != 0)
				targetPool->SubmitTasks(batch, batched);
			targetPool->KickTasks(false);
		}
	}

	void CAsynchronousJob::AddToPool(const TRefPtr<Threads::CAbstractPool>& targetPool, CAsynchronousJob* const* jobs,
									 u32 count, Threads::SThreadContext* threadContext)
	{
		Threads::CAbstractTask* batch[kBatchSize];
		u32 batched = 0;
		bool any = false;
		for (u32 i = 0; i < count; ++i)
		{
			CAsynchronousJob* job = jobs[i];
			if (job == nullptr || !job->_RemoveDependentRefNoSubmit())
				continue;
			if (threadContext != nullptr && job->m_IsExecutedInline && targetPool->CurrentThreadCanExecuteTask(job))
			{
				if (batched != 0)
				{
					targetPool->SubmitTasks(batch, batched);
					batched = 0;
				}
				TRefPtr<CAsynchronousJob> keep(job);
				job->Run(*threadContext);
				continue;
			}
			batch[batched++] = job;
			any = true;
			if (batched == kBatchSize)
			{
				targetPool->SubmitTasks(batch, batched);
				batched = 0;
			}
		}
		if (batched != 0)
			targetPool->SubmitTasks(batch, batched);
		// As for the single form: queued jobs are always followed by a kick.
		if (any)
			targetPool->KickTasks(false);
	}

	void CAsynchronousJob::_Reset()
	{
		m_Dependencies.fetch_and(JF_CLEARMASK, std::memory_order_acq_rel);
		m_IsExecutedInline = false;
	}

	void CAsynchronousJob::_LaunchReady(Threads::SThreadContext& threadContext)
	{
		if (m_Dependencies.load(std::memory_order_acquire) >= JF_Cancelled)
		{
			QZ_ASSERT(m_DependentCount == 0);
			QZ_ASSERT_MESSAGE(false,
							  "Task was picked for execution but some new dependencies appeared. This is a bad "
							  "internal bug. Please contact QuarzelFX support");
			return;
		}
		_VirtualLaunch(threadContext);
		m_Dependencies.store(JF_Done + 1, std::memory_order_release);
		if (m_DependentCount != 0)
		{
			TRefPtr<Threads::CAbstractPool> pool(threadContext.m_ParentPool);
			// Dependents are released through the reference batch form; the view
			// aliases the dependents' own references (released right after).
			static_assert(sizeof(TRefPtr<CAsynchronousJob>) == sizeof(CAsynchronousJob*), "TRefPtr is one pointer");
			AddToPool(pool, reinterpret_cast<const TRefPtr<CAsynchronousJob>*>(m_DependentObjects), m_DependentCount,
					  &threadContext);
		}
		_ReleaseDependents();
	}

	void CAsynchronousJob::_DebugLog(const char* prefix, bool recursive) const
	{
		CLog::Log(CLog::Level_Info, CThreadPoolInternals::LogClass(), "%s%s (0x%x, %d deps) (CAsynchronousJob*)0x%p",
				  prefix, _PrettyDebugName(), Dependencies(), m_DependentCount, (const void*)this);
		if (!recursive)
			return;
		char deeper[256];
		snprintf(deeper, sizeof(deeper), "%s    ", prefix);
		for (u32 i = 0; i < m_DependentCount; ++i)
		{
			if (m_DependentObjects[i] != nullptr)
				m_DependentObjects[i]->_DebugLog(deeper, true);
		}
	}

	void CAsynchronousPooledJob::_OnRefptrDestruct()
	{
		m_Dependencies.fetch_and(JF_CLEARMASK, std::memory_order_acq_rel);
		m_IsExecutedInline = false;
		Internal::SPoolRackFreeList* list = m_EntryPoint;
		Threads::TScopedLock<Threads::CCriticalSection> lock(*list->m_Lock);
		list->m_Indices[list->m_Count++] = (u8)m_SelfIndex;
	}
}
