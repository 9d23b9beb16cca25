//----------------------------------------------------------------------------
// threads_posix_semaphores.cpp - CEvent and CSemaphore, each one process-private
// POSIX semaphore. An event is a counting event: every Trigger releases exactly
// one wait.
//----------------------------------------------------------------------------
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_1/kr_profiler/kr_profiler.h"

#include <errno.h>
#include <semaphore.h>
#include <time.h>

namespace QuarzelFX
{
	namespace Threads
	{
		namespace
		{
			static_assert(sizeof(sem_t) <= 32 && alignof(sem_t) <= 16, "semaphore storage");

			QZ_FORCEINLINE sem_t* Sem(u8* storage) { return reinterpret_cast<sem_t*>(storage); }

			void BlockingWait(sem_t* sem)
			{
				while (sem_wait(sem) != 0 && errno == EINTR)
				{
				}
			}

			// Absolute CLOCK_REALTIME deadline `ms` from now (0: now, a poll).
			bool TimedWaitMs(sem_t* sem, u32 ms)
			{
				struct timespec deadline;
				clock_gettime(CLOCK_REALTIME, &deadline);
				if (ms != 0)
				{
					deadline.tv_nsec += (long)(ms % 1000) * 1000000L;
					if (deadline.tv_nsec >= 1000000000L)
					{
						deadline.tv_nsec -= 1000000000L;
						deadline.tv_sec += 1;
					}
					deadline.tv_sec += ms / 1000;
				}
				return sem_timedwait(sem, &deadline) == 0;
			}
		}

		CEvent::CEvent(bool startInSignalledState)
		{
			sem_init(Sem(m_Semaphore), 0, startInSignalledState ? 1 : 0);
			CThreadStats::RegisterEVCreation();
		}

		CEvent::~CEvent()
		{
			sem_destroy(Sem(m_Semaphore));
			CThreadStats::RegisterEVDestruction();
		}

		void CEvent::Trigger() { sem_post(Sem(m_Semaphore)); }

		void CEvent::Wait() const
		{
			QZ_PROFILER_SCOPE("CEvent::Wait", Profiler::Color_Idle, Profiler::SNodeDescriptor::Idle);
			BlockingWait(Sem(m_Semaphore));
		}

		bool CEvent::TimedWait(u32 milliseconds) const
		{
			if (milliseconds == 0xFFFFFFFFu)
			{
				Wait();
				return true;
			}
			QZ_PROFILER_SCOPE("CEvent::TimedWait", Profiler::Color_Idle, Profiler::SNodeDescriptor::Idle);
			return TimedWaitMs(Sem(m_Semaphore), milliseconds);
		}

		bool CEvent::TryWait() const { return sem_trywait(Sem(m_Semaphore)) == 0; }

		CSemaphore::CSemaphore() { sem_init(Sem(m_Semaphore), 0, 0); }
		CSemaphore::~CSemaphore() { sem_destroy(Sem(m_Semaphore)); }

		void CSemaphore::Wait() const
		{
			QZ_PROFILER_SCOPE("CSemaphore::Wait", Profiler::Color_Idle, Profiler::SNodeDescriptor::Idle);
			BlockingWait(Sem(m_Semaphore));
		}

		bool CSemaphore::TimedWait(u32 milliseconds) const
		{
			QZ_PROFILER_SCOPE("CSemaphore::TimedWait", Profiler::Color_Idle, Profiler::SNodeDescriptor::Idle);
			return TimedWaitMs(Sem(m_Semaphore), milliseconds);
		}

		bool CSemaphore::TryWait() const { return sem_trywait(Sem(m_Semaphore)) == 0; }

		void CSemaphore::Signal(u32 count)
		{
			if (count == 0)
				return;
			static constexpr Profiler::SColor kSignalColor = {1.0f, 0.2f, 0.25f, 1.0f};
			QZ_PROFILER_SCOPE("CSemaphore::Signal", kSignalColor, 0);
			for (u32 i = 0; i < count; ++i)
				sem_post(Sem(m_Semaphore));
		}
	}
}
