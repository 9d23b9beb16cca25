//----------------------------------------------------------------------------
// threads_posix.cpp - threads on Linux: POSIX threads with round-robin
// real-time priorities, nice values and processor affinity sets.
//
// Real-time priorities are usually refused to unprivileged processes: with a
// soft RLIMIT_RTPRIO of 0 the priority range is reported unavailable and no
// explicit scheduling is asked for; when the limit allows it but the kernel still
// refuses (EPERM, no CAP_SYS_NICE), thread creation is retried with inherited
// scheduling so that a thread (and the pool's workers) always starts.
//----------------------------------------------------------------------------
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_0/kr_thread/kr_thread_platform_hooks.h"

#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_timers/kr_timers.h"
#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"
#include "layer_1/kr_profiler/kr_profiler.h"

#include <atomic>
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

namespace QuarzelFX
{
	Threads::Internal::SPlatformHooks Threads::Internal::g_PlatformHooks;

	namespace
	{
		const int kNativeCpuSetBytes = 128;  // 1024 processors

		QZ_FORCEINLINE pthread_mutex_t* StartLocker(u8* storage) { return reinterpret_cast<pthread_mutex_t*>(storage); }
		static_assert(sizeof(pthread_mutex_t) <= 64, "mutex storage");

		u32 LogClass() { return CThreadsInternals::LogClass(); }

		bool GetOSMinMaxPrio(int& min, int& max)
		{
			if (Threads::Internal::g_PlatformHooks.m_GetPriorityRange != nullptr)
				return Threads::Internal::g_PlatformHooks.m_GetPriorityRange(min, max);
			min = sched_get_priority_min(SCHED_RR);
			max = sched_get_priority_max(SCHED_RR);
			if (min < 0 || max < 0)
			{
				const int err = errno;
				CLog::Log(CLog::Level_Error, LogClass(),
						  "sched_get_priority_min/max: (%d) %s: Could not get OS sched priority range", err, strerror(err));
				return false;
			}
			if (max > 50)
				max = 50;
			struct rlimit limit;
			if (getrlimit(RLIMIT_RTPRIO, &limit) != 0)
			{
				const int err = errno;
				CLog::Log(CLog::Level_Error, LogClass(), "getrlimit: (%d) %s: Could not get OS ulimit rtprio", err,
						  strerror(err));
				return false;
			}
			// An unlimited limit reads as -1 here; it allows every priority, so it does not clamp.
			const s32 soft = (s32)limit.rlim_cur;
			const s32 hard = (s32)limit.rlim_max;
			if (soft >= 0 && soft < max)
				max = soft;
			if (hard >= 0 && hard < max)
				max = hard;
			if (min > max)
				min = max;
			if (soft == 0)
			{
				// Every priority operation meets this; one line per process says it.
				static std::atomic<bool> s_Logged{false};
				if (!s_Logged.exchange(true))
					CLog::Log(CLog::Level_Warning, LogClass(), "real time thread priority unavailable (man 5 limits.conf)");
				return false;
			}
			return true;
		}

		int NativeFromPriority(int min, int max, CThreadManager::EPriority p)
		{
			return min + ((max - min - 1) * ((int)p + 1)) / 5;
		}

		void MaskToCpuSet(const CGenericAffinityMask& mask, cpu_set_t& set)
		{
			CPU_ZERO(&set);
			u32 added = 0;
			for (u32 i = 0; i < 1024 && added < mask.NumBitsSet(); ++i)
			{
				if (mask.TestAffinityBit(i))
				{
					CPU_SET(i, &set);
					++added;
				}
			}
		}

		int CreateThread(pthread_t* handle, const pthread_attr_t* attr, void* (*entry)(void*), void* arg,
						 bool explicitSched)
		{
			if (Threads::Internal::g_PlatformHooks.m_CreateThread != nullptr)
				return Threads::Internal::g_PlatformHooks.m_CreateThread(handle, attr, entry, arg, explicitSched);
			return pthread_create(handle, attr, entry, arg);
		}
	}

	u64 CThreadsInternals::GetCurrentThreadIdentifier() { return (u64)pthread_self(); }

	//----------------------------------------------------------------------------
	// Priorities
	//----------------------------------------------------------------------------

	void CThreadsInternals::SetPriority(u64 handle, CThreadManager::EPriority priority)
	{
		int min, max;
		if (!GetOSMinMaxPrio(min, max))
			return;
		const int native = NativeFromPriority(min, max, priority);
		if (native == -1)
			return;
		int policy;
		struct sched_param param;
		int err = pthread_getschedparam((pthread_t)handle, &policy, &param);
		if (err != 0)
		{
			CLog::Log(CLog::Level_Error, LogClass(), "pthread_getschedparam: (%d) %s: Could not get getschedparam", err,
					  strerror(err));
			return;
		}
		if (param.sched_priority == native)
			return;
		param.sched_priority = native;
		err = pthread_setschedparam((pthread_t)handle, SCHED_RR, &param);
		if (err != 0)
			CLog::Log(CLog::Level_Error, LogClass(),
					  "pthread_setschedparam: (%d) %s: Could not set thread priority to '%s' (%d)", err, strerror(err),
					  CThreadManager::s_ThreadPriorityStrings[priority], native);
	}

	CThreadManager::EPriority CThreadsInternals::GetPriority(u64 handle)
	{
		int policy;
		struct sched_param param;
		const int err = pthread_getschedparam((pthread_t)handle, &policy, &param);
		if (err != 0)
		{
			CLog::Log(CLog::Level_Error, LogClass(), "pthread_getschedparam: (%d) %s: OS refused to report thread priority",
					  err, strerror(err));
			return CThreadManager::Priority_Normal;
		}
		int min, max;
		if (!GetOSMinMaxPrio(min, max))
			return CThreadManager::Priority_Normal;
		const int native = param.sched_priority;
		if (native < min || native > max || max == min)
			return CThreadManager::Priority_Normal;
		const int p = ((native - min) * 5) / (max - min);
		return p > CThreadManager::Priority_Critical ? CThreadManager::Priority_Critical : (CThreadManager::EPriority)p;
	}

	CThreadManager::EProcessPriority CThreadsInternals::GetProcessPriority()
	{
		errno = 0;
		const int n = getpriority(PRIO_PROCESS, 0);
		if (n > 4)
			return CThreadManager::Process_Low;
		if (n >= 0)
			return CThreadManager::Process_Normal;
		if (n >= -4)
			return CThreadManager::Process_High;
		return CThreadManager::Process_Critical;
	}

	bool CThreadsInternals::SetProcessPriority(CThreadManager::EProcessPriority priority)
	{
		static const int kNice[CThreadManager::__MaxProcessPriorities] = {5, 0, -4, -10};
		const char* name = CThreadManager::s_ProcessPriorityStrings[priority];
		if (setpriority(PRIO_PROCESS, 0, kNice[priority]) != 0)
		{
			CLog::Log(CLog::Level_Warning, LogClass(), "Could not set process priority to '%s' (nice %d)", name,
					  kNice[priority]);
			return false;
		}
		CLog::Log(CLog::Level_Info, LogClass(), "Process priority set to '%s' (nice %d)", name, kNice[priority]);
		return true;
	}

	//----------------------------------------------------------------------------
	// Affinity
	//----------------------------------------------------------------------------

	void CThreadsInternals::GetAffinity(u64 handle, CGenericAffinityMask& mask)
	{
		mask = CGenericAffinityMask();
		cpu_set_t set;
		CPU_ZERO(&set);
		const int err = pthread_getaffinity_np((pthread_t)handle, kNativeCpuSetBytes, &set);
		if (err != 0)
		{
			CLog::Log(CLog::Level_Error, LogClass(), "pthread_getaffinity_np: (%d) %s", err, strerror(err));
			return;
		}
		for (u32 i = 0; i < 1024; ++i)
		{
			if (CPU_ISSET(i, &set))
				mask.SetAffinityBit(i);
		}
	}

	bool CThreadsInternals::SetAffinity(u64 handle, const CGenericAffinityMask& mask)
	{
		if (mask.NumBitsSet() == 0)
			return false;
		cpu_set_t wanted, current;
		MaskToCpuSet(mask, wanted);
		CPU_ZERO(&current);
		int err = pthread_getaffinity_np((pthread_t)handle, kNativeCpuSetBytes, &current);
		if (err != 0)
		{
			CLog::Log(CLog::Level_Error, LogClass(), "pthread_getaffinity_np: (%d) %s: Could not get getaffinity_np", err,
					  strerror(err));
			return false;
		}
		if (memcmp(&wanted, &current, kNativeCpuSetBytes) == 0)
			return true;
		err = pthread_setaffinity_np((pthread_t)handle, kNativeCpuSetBytes, &wanted);
		if (err != 0)
		{
			CLog::Log(CLog::Level_Error, LogClass(), "pthread_setaffinity_np: (%d) %s", err, strerror(err));
			return false;
		}
		return true;
	}

	bool CThreadsInternals::SetTargetProcessor(u64 handle, u32 processor)
	{
		if (processor >= 1024)
			return false;
		cpu_set_t set;
		CPU_ZERO(&set);
		CPU_SET(processor, &set);
		const int err = pthread_setaffinity_np((pthread_t)handle, kNativeCpuSetBytes, &set);
		if (err != 0)
		{
			CLog::Log(CLog::Level_Error, LogClass(), "pthread_setaffinity_np: (%d) %s", err, strerror(err));
			return false;
		}
		return true;
	}

	void CThreadsInternals::SetOSThreadName(u64 handle, const char* name)
	{
		// The OS keeps 15 characters.
		char buffer[16];
		const char* text = name != nullptr ? name : "";
		const size_t length = strnlen(text, 15);
		memcpy(buffer, text, length);
		buffer[length] = 0;
		if (pthread_setname_np((pthread_t)handle, buffer) != 0)
			fprintf(stderr, "Could not set thread %lld name to \"%s\"\n", (long long)handle, name != nullptr ? name : "");
	}

	//----------------------------------------------------------------------------
	// Back-off and sleep
	//----------------------------------------------------------------------------

	void CCurrentThread::Yield(u32 retryCounter)
	{
		if (retryCounter < 8)
			Timer::CpuPause();
		else if (retryCounter < 16)
			Timer::SpinUntilCycles(Timer::ReadCpuCycles(), (u64)retryCounter * 240, 1);
		else if (retryCounter < 128)
			sched_yield();
		else
			usleep(1);
	}

	void CCurrentThread::Sleep(u32 milliseconds)
	{
		QZ_PROFILER_SCOPE("idle", Profiler::Color_Idle, Profiler::SNodeDescriptor::Idle);
		usleep((useconds_t)milliseconds * 1000);
	}

	//----------------------------------------------------------------------------
	// CThread
	//----------------------------------------------------------------------------

	CThread::CThread(CThreadManager::EPriority priority, const CGenericAffinityMask* affinity, u32 stackSize)
	: m_QZThreadID(CThreadManager::InvalidThreadID)
	, m_Priority(priority)
	, m_GUID(0)
	, m_CreatorGUID((u64)pthread_self())
	, m_ThreadHandle(0)
	, m_StackSize(stackSize != 0 ? stackSize : Threads::Internal::g_DefaultThreadStackSize)
	, m_Started(false)
	, m_Joinable(false)
	{
		m_DebugName[0] = 0;
		if (affinity != nullptr)
			m_Affinity = *affinity;
		else if (CPU::Caps() != nullptr)
			m_Affinity = CPU::Caps()->m_ProcessAffinity;
		pthread_mutex_init(StartLocker(m_ThreadStartLocker), nullptr);
	}

	CThread::~CThread()
	{
		if (m_Joinable)
			pthread_join((pthread_t)m_ThreadHandle, nullptr);
		pthread_mutex_destroy(StartLocker(m_ThreadStartLocker));
	}

	void CThread::Start()
	{
		pthread_mutex_lock(StartLocker(m_ThreadStartLocker));
		if (m_Joinable)
		{
			// A previous body ended: join it before starting again.
			pthread_join((pthread_t)m_ThreadHandle, nullptr);
			m_Joinable = false;
		}
		m_Started.store(true, std::memory_order_release);
		pthread_attr_t attr;
		int err = pthread_attr_init(&attr);
		if (err != 0)
			CLog::Log(CLog::Level_Error, LogClass(), "pthread_attr_init: (%d) %s", err, strerror(err));
		err = pthread_attr_setstacksize(&attr, m_StackSize);
		if (err != 0)
			CLog::Log(CLog::Level_Error, LogClass(), "pthread_attr_setstacksize: (%d) %s", err, strerror(err));
		err = pthread_attr_setschedpolicy(&attr, SCHED_RR);
		if (err != 0)
			CLog::Log(CLog::Level_Error, LogClass(), "pthread_attr_setschedpolicy: (%d) %s", err, strerror(err));
		bool explicitSched = false;
		int min, max;
		if (GetOSMinMaxPrio(min, max))
		{
			const int native = NativeFromPriority(min, max, m_Priority);
			if (native != -1)
			{
				err = pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
				if (err != 0)
					CLog::Log(CLog::Level_Error, LogClass(), "pthread_attr_setinheritsched: (%d) %s", err, strerror(err));
				else
					explicitSched = true;
				struct sched_param param;
				memset(&param, 0, sizeof(param));
				param.sched_priority = native;
				err = pthread_attr_setschedparam(&attr, &param);
				if (err != 0)
					CLog::Log(CLog::Level_Error, LogClass(), "pthread_attr_setschedparam: (%d) %s", err, strerror(err));
			}
		}
		cpu_set_t set;
		MaskToCpuSet(m_Affinity, set);
		if (m_Affinity.NumBitsSet() != 0)
		{
			err = pthread_attr_setaffinity_np(&attr, kNativeCpuSetBytes, &set);
			if (err != 0)
				CLog::Log(CLog::Level_Error, LogClass(), "pthread_attr_setaffinity_np: (%d) %s", err, strerror(err));
		}
		pthread_t handle = 0;
		err = CreateThread(&handle, &attr, &CThread::ThreadStartAddress, this, explicitSched);
		if (err != 0 && explicitSched)
		{
			// Real-time scheduling refused (typically EPERM without CAP_SYS_NICE): start
			// the thread with the creator's scheduling rather than not at all.
			CLog::Log(CLog::Level_Warning, LogClass(),
					  "pthread_create: (%d) %s: real-time scheduling refused, starting \"%s\" with inherited scheduling",
					  err, strerror(err), m_DebugName);
			pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
			err = CreateThread(&handle, &attr, &CThread::ThreadStartAddress, this, false);
		}
		if (err != 0)
		{
			CLog::Log(CLog::Level_Error, LogClass(), "pthread_create: (%d) %s", err, strerror(err));
			pthread_attr_destroy(&attr);
			CLog::Log(CLog::Level_Error, LogClass(), "Failed starting thread %p \"%s\"", (void*)this, m_DebugName);
			m_Started.store(false, std::memory_order_release);
			pthread_mutex_unlock(StartLocker(m_ThreadStartLocker));
			return;
		}
		m_ThreadHandle = (u64)handle;
		m_GUID = m_ThreadHandle;
		m_Joinable = true;
		pthread_attr_destroy(&attr);
		CThreadStats::RegisterThreadCreation();
		const CThreadID id = CThreadsInternals::RegisterNewThread(this);
		m_QZThreadID.store(id, std::memory_order_release);
		if (m_DebugName[0] != 0)
			SetDebugThreadName(m_DebugName);
		if (id != CThreadManager::InvalidThreadID)
		{
			CThreadManager::SetPriority(id, m_Priority);
			if (m_Affinity.NumBitsSet() != 0)
				CThreadManager::SetAffinity(id, m_Affinity);
		}
		pthread_mutex_unlock(StartLocker(m_ThreadStartLocker));
	}

	void* CThread::ThreadStartAddress(void* self)
	{
		CThread* thread = (CThread*)self;
		{
			CPU::CScoped_FpuEnableFastMode fastMode;
			CPU::CScoped_FpuDisableExceptions noExceptions;
			pthread_mutex_lock(StartLocker(thread->m_ThreadStartLocker));
			pthread_mutex_unlock(StartLocker(thread->m_ThreadStartLocker));
			if (Threads::Internal::g_OnThreadStarted != nullptr)
				Threads::Internal::g_OnThreadStarted();
			thread->Run();
			if (Threads::Internal::g_OnThreadStopped != nullptr)
				Threads::Internal::g_OnThreadStopped();
			const CThreadID id = thread->m_QZThreadID.load(std::memory_order_acquire);
			if (id != CThreadManager::InvalidThreadID)
				CThreadsInternals::UnregisterThread(id);
			thread->m_QZThreadID.store(CThreadManager::InvalidThreadID, std::memory_order_release);
			CThreadStats::RegisterThreadDestruction();
			// Last touch of the object: Wait() may join and destroy it from now on.
			thread->m_Started.store(false, std::memory_order_release);
		}
		return nullptr;
	}

	bool CThread::Wait(u32 milliseconds)
	{
		QZ_PROFILER_SCOPE("idle", Profiler::Color_Idle, Profiler::SNodeDescriptor::Idle);
		for (u32 i = 0; i < milliseconds * 10 && m_Started.load(std::memory_order_acquire); ++i)
			usleep(100);
		if (m_Started.load(std::memory_order_acquire))
			return false;
		if (!m_Joinable)
			return true;
		m_Joinable = false;
		return pthread_join((pthread_t)m_ThreadHandle, nullptr) == 0;
	}

	void CThread::WaitForCompletion()
	{
		QZ_PROFILER_SCOPE("idle", Profiler::Color_Idle, Profiler::SNodeDescriptor::Idle);
		if (!m_Joinable)
			return;
		m_Joinable = false;
		pthread_join((pthread_t)m_ThreadHandle, nullptr);
	}

	CThreadManager::EPriority CThread::Priority() const
	{
		const CThreadID id = QZThreadID();
		return id != CThreadManager::InvalidThreadID ? CThreadManager::GetPriority(id) : m_Priority;
	}

	void CThread::SetPriority(CThreadManager::EPriority priority)
	{
		if (priority == m_Priority)
			return;
		m_Priority = priority;
		const CThreadID id = QZThreadID();
		if (id != CThreadManager::InvalidThreadID)
			CThreadManager::SetPriority(id, priority);
	}

	bool CThread::SetAffinity(const CGenericAffinityMask& mask)
	{
		if (mask == m_Affinity)
			return true;
		m_Affinity = mask;
		const CThreadID id = QZThreadID();
		return id != CThreadManager::InvalidThreadID ? CThreadManager::SetAffinity(id, mask) : true;
	}

	bool CThread::SetTargetProcessor(u32 cpu)
	{
		if (m_Affinity.NumBitsSet() == 1 && m_Affinity.TestAffinityBit(cpu))
			return true;
		m_Affinity = CGenericAffinityMask();
		m_Affinity.SetAffinityBit(cpu);
		const CThreadID id = QZThreadID();
		return id != CThreadManager::InvalidThreadID ? CThreadManager::SetTargetProcessor(id, cpu) : true;
	}

	void CThread::SetDebugThreadName(const char* name)
	{
		if (name != m_DebugName)
			snprintf(m_DebugName, sizeof(m_DebugName), "%s", name != nullptr ? name : "");
		if (name == nullptr || !Started())
			return;
		char buffer[128];
		snprintf(buffer, sizeof(buffer), "QZ[%d] %s", (int)QZThreadID(), m_DebugName);
		CThreadsInternals::SetOSThreadName(m_GUID, buffer);
	}
}
