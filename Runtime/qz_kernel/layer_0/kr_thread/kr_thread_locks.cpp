//----------------------------------------------------------------------------
// kr_thread_locks.cpp - contended paths of the locks (profiled, backed off).
//----------------------------------------------------------------------------
#include "kr_thread_locks.h"

#include "layer_0/kr_thread/kr_thread.h"
#include "layer_1/kr_profiler/kr_profiler.h"

namespace QuarzelFX
{
	namespace Threads
	{
		CCriticalSection::CCriticalSection() : m_Owner(CThreadManager::InvalidThreadID)
		{
			_OSInit();
			CThreadStats::RegisterCSCreation();
		}

		CCriticalSection::~CCriticalSection()
		{
			_OSDestroy();
			CThreadStats::RegisterCSDestruction();
		}

		void CCriticalSection::Lock()
		{
			const CThreadID self = CCurrentThread::ThreadID();
			if (!_OSTryLock())
			{
				QZ_PROFILER_SCOPE("lock::idle", Profiler::Color_Lock, Profiler::SNodeDescriptor::Idle);
				const u32 owner = m_Owner.load(std::memory_order_relaxed);
				Profiler::CProfiler* profiler = Profiler::MainEngineProfiler();
				if (owner != CThreadManager::InvalidThreadID && profiler != nullptr)
					profiler->RecordThreadDependency(owner, 0);
				_OSLock();
			}
			m_Owner.store(self, std::memory_order_relaxed);
		}

		bool CCriticalSection::TryLock() { return _OSTryLock(); }

		void CCriticalSection::Unlock()
		{
			m_Owner.store(CThreadManager::InvalidThreadID, std::memory_order_relaxed);
			_OSUnlock();
		}

		void CRWSpinLock::_LockReadSpin()
		{
			QZ_PROFILER_SCOPE("CMWMRSpinLock::LockRead Spin", Profiler::Color_Spin, 0);
			for (u32 retry = 0;; ++retry)
			{
				u32 v = m_Word.load(std::memory_order_relaxed) & 0x7FFFFFFFu;
				if (m_Word.compare_exchange_strong(v, v + 1, std::memory_order_acquire, std::memory_order_relaxed))
					return;
				CCurrentThread::Yield(retry);
			}
		}

		void CRWSpinLock::_LockWriteSpin()
		{
			QZ_PROFILER_SCOPE("CMWMRSpinLock::LockWrite Spin", Profiler::Color_Spin, 0);
			for (u32 retry = 0;; ++retry)
			{
				CCurrentThread::Yield(retry);
				u32 v = 0;
				if (m_Word.compare_exchange_strong(v, 0x80000000u, std::memory_order_acquire,
												   std::memory_order_relaxed))
					return;
			}
		}

		void CEvent::Wait(const CEvent* events, u32 count)
		{
			QZ_PROFILER_SCOPE("CEvent::WaitEventList", Profiler::Color_Idle, Profiler::SNodeDescriptor::Idle);
			for (u32 i = 0; i < count; ++i)
				events[i].Wait();
		}
	}
}
