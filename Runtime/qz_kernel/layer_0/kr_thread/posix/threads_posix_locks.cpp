//----------------------------------------------------------------------------
// threads_posix_locks.cpp - critical sections, reader/writer locks and condition
// variables on POSIX threads.
//----------------------------------------------------------------------------
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_1/kr_profiler/kr_profiler.h"

#include <pthread.h>

namespace QuarzelFX
{
	namespace Threads
	{
		namespace
		{
			static_assert(sizeof(pthread_mutex_t) <= 64 && alignof(pthread_mutex_t) <= 16, "mutex storage");
			static_assert(sizeof(pthread_rwlock_t) <= 64 && alignof(pthread_rwlock_t) <= 16, "rwlock storage");
			static_assert(sizeof(pthread_cond_t) <= 64 && alignof(pthread_cond_t) <= 16, "condition storage");

			QZ_FORCEINLINE pthread_mutex_t* Mutex(u8* storage) { return reinterpret_cast<pthread_mutex_t*>(storage); }
			QZ_FORCEINLINE pthread_rwlock_t* RWLock(u8* storage)
			{
				return reinterpret_cast<pthread_rwlock_t*>(storage);
			}
			QZ_FORCEINLINE pthread_cond_t* Cond(u8* storage) { return reinterpret_cast<pthread_cond_t*>(storage); }
		}

		void CCriticalSection::_OSInit()
		{
			pthread_mutexattr_t attr;
			pthread_mutexattr_init(&attr);
			pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
			pthread_mutex_init(Mutex(m_CS), &attr);
			pthread_mutexattr_destroy(&attr);
		}

		void CCriticalSection::_OSDestroy() { pthread_mutex_destroy(Mutex(m_CS)); }
		bool CCriticalSection::_OSTryLock() { return pthread_mutex_trylock(Mutex(m_CS)) == 0; }
		void CCriticalSection::_OSLock() { pthread_mutex_lock(Mutex(m_CS)); }
		void CCriticalSection::_OSUnlock() { pthread_mutex_unlock(Mutex(m_CS)); }

		CRWLock::CRWLock()
		{
			pthread_rwlock_init(RWLock(m_Lock), nullptr);
			CThreadStats::RegisterRWLockCreation();
		}

		CRWLock::~CRWLock()
		{
			pthread_rwlock_destroy(RWLock(m_Lock));
			CThreadStats::RegisterRWLockDestruction();
		}

		void CRWLock::LockRead()
		{
			QZ_PROFILER_SCOPE("lockread::idle", Profiler::Color_Lock, Profiler::SNodeDescriptor::Idle);
			pthread_rwlock_rdlock(RWLock(m_Lock));
		}

		void CRWLock::LockWrite()
		{
			QZ_PROFILER_SCOPE("lockwrite::idle)", Profiler::Color_Lock, Profiler::SNodeDescriptor::Idle);
			pthread_rwlock_wrlock(RWLock(m_Lock));
		}

		void CRWLock::UnlockRead() { pthread_rwlock_unlock(RWLock(m_Lock)); }
		void CRWLock::UnlockWrite() { pthread_rwlock_unlock(RWLock(m_Lock)); }

		CConditionalVar::CConditionalVar() { pthread_cond_init(Cond(m_CondVar), nullptr); }
		CConditionalVar::~CConditionalVar() { pthread_cond_destroy(Cond(m_CondVar)); }

		void CConditionalVar::Wait(CCriticalSection& cs)
		{
			QZ_PROFILER_SCOPE("CConditionalVar::Wait", Profiler::Color_Idle, Profiler::SNodeDescriptor::Idle);
			pthread_cond_wait(Cond(m_CondVar), Mutex(cs.m_CS));
		}

		void CConditionalVar::NotifyOne() { pthread_cond_signal(Cond(m_CondVar)); }
		void CConditionalVar::NotifyAll() { pthread_cond_broadcast(Cond(m_CondVar)); }
	}
}
