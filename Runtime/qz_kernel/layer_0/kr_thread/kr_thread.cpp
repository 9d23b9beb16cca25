//----------------------------------------------------------------------------
// kr_thread.cpp - the thread slot table, thread ids and thread statistics.
// Lookups compare the caller's OS identity with the slots 0..127 in order and
// take no lock: every slot field is an atomic, written under the table's write
// lock and read with plain (relaxed) loads. A thread only ever looks for its own
// identity, which was stored before its body ran (thread creation and the start
// lock order that store before the first lookup), so relaxed loads suffice.
//----------------------------------------------------------------------------
#include "kr_thread.h"

#include "kr_main.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_log/kr_log.h"

#include <stdio.h>
#include <string.h>

namespace QuarzelFX
{
	u32 Threads::Internal::g_DefaultThreadStackSize = 0x10000;
	Threads::Internal::FnThreadCallback Threads::Internal::g_OnThreadStarted = nullptr;
	Threads::Internal::FnThreadCallback Threads::Internal::g_OnThreadStopped = nullptr;

	const char* const CThreadManager::s_ThreadPriorityStrings[__MaxThreadPriorities] = {
		"BackgroundLow", "BackgroundHigh", "Normal", "High", "Critical"};
	const char* const CThreadManager::s_ProcessPriorityStrings[__MaxProcessPriorities] = {"Low", "Normal", "High",
																						   "Critical"};

	std::atomic<bool> CThreadsInternals::m_Started{false};
	u32 CThreadsInternals::m_UsedSlots = 0;
	u32 CThreadsInternals::m_FirstFreeSlot = 0;
	u32 g_LogModuleClass_Threads = CLog::kInvalidLogClass;
	u32 CThreadsInternals::LogClass() { return g_LogModuleClass_Threads; }

	namespace
	{
		const u32 kSlotCount = CThreadManager::MaxThreadCount;
		const u32 kInvalid = CThreadManager::InvalidThreadID;

		CThreadsInternals::SThreadSlot g_ThreadSlots[kSlotCount];

		Threads::CCriticalSection& SlotsWriteLock()
		{
			static Threads::CCriticalSection lock;
			return lock;
		}

		alignas(64) CThreadStats::SStat g_ThreadStats[kSlotCount];
		std::atomic<u32> g_ExtStats[CThreadStats::__MaxCounters];
	}

	//----------------------------------------------------------------------------
	// Slot table
	//----------------------------------------------------------------------------

	CThreadsInternals::SThreadSlot& CThreadsInternals::_Slot(u32 i) { return g_ThreadSlots[i]; }

	bool CThreadsInternals::_SlotUsed(u32 i)
	{
		return g_ThreadSlots[i].m_GUID.load(std::memory_order_relaxed) != 0 &&
			   g_ThreadSlots[i].m_ThreadHandle.load(std::memory_order_relaxed) != 0;
	}

	u32 CThreadsInternals::FirstFreeSlot() { return m_FirstFreeSlot; }

	CThreadID CThreadsInternals::_AllocSlot(u64 guid, u64 creator, u64 handle, CThread* thread)
	{
		if (m_FirstFreeSlot > kSlotCount - 1)
		{
			m_FirstFreeSlot = kSlotCount;
			return kInvalid;
		}
		u32 id = m_FirstFreeSlot;
		while (id < kSlotCount && _SlotUsed(id))
			++id;
		if (id >= kSlotCount)
		{
			m_FirstFreeSlot = kSlotCount;
			return kInvalid;
		}
		u32 next = id + 1;
		while (next < kSlotCount && _SlotUsed(next))
			++next;
		m_FirstFreeSlot = next;
		SThreadSlot& slot = g_ThreadSlots[id];
		slot.m_CreatorGUID.store(creator, std::memory_order_relaxed);
		slot.m_Thread.store(thread, std::memory_order_relaxed);
		slot.m_ThreadHandle.store(handle, std::memory_order_relaxed);
		slot.m_GUID.store(guid, std::memory_order_release);
		++m_UsedSlots;
		return id;
	}

	void CThreadsInternals::_FreeSlot(CThreadID id)
	{
		SThreadSlot& slot = g_ThreadSlots[id];
		slot.m_GUID.store(0, std::memory_order_relaxed);
		slot.m_CreatorGUID.store(0, std::memory_order_relaxed);
		slot.m_ThreadHandle.store(0, std::memory_order_relaxed);
		slot.m_Thread.store(nullptr, std::memory_order_relaxed);
		--m_UsedSlots;
		if (id < m_FirstFreeSlot)
			m_FirstFreeSlot = id;
	}

	CThreadID CThreadsInternals::RegisterNewThread(CThread* thread)
	{
		Threads::TScopedLock<Threads::CCriticalSection> lock(SlotsWriteLock());
		return _AllocSlot(thread->m_GUID, thread->m_CreatorGUID, thread->m_ThreadHandle, thread);
	}

	void CThreadsInternals::UnregisterThread(CThreadID id)
	{
		if (id >= kSlotCount)
			return;
		Threads::TScopedLock<Threads::CCriticalSection> lock(SlotsWriteLock());
		_FreeSlot(id);
	}

	void CThreadsInternals::UpdateThreadInfos(CThreadID id)
	{
		if (id >= kSlotCount)
			return;
		Threads::TScopedLock<Threads::CCriticalSection> lock(SlotsWriteLock());
		CThread* thread = g_ThreadSlots[id].m_Thread.load(std::memory_order_relaxed);
		if (thread == nullptr)
			return;
		g_ThreadSlots[id].m_CreatorGUID.store(thread->m_CreatorGUID, std::memory_order_relaxed);
		g_ThreadSlots[id].m_ThreadHandle.store(thread->m_ThreadHandle, std::memory_order_relaxed);
		g_ThreadSlots[id].m_GUID.store(thread->m_GUID, std::memory_order_release);
	}

	bool CThreadsInternals::Startup(u32 defaultThreadStackSize, Threads::Internal::FnThreadCallback onThreadStarted,
									Threads::Internal::FnThreadCallback onThreadStopped)
	{
		Threads::Internal::g_DefaultThreadStackSize = defaultThreadStackSize != 0 ? defaultThreadStackSize : 0x10000;
		Threads::Internal::g_OnThreadStarted = onThreadStarted;
		Threads::Internal::g_OnThreadStopped = onThreadStopped;
		{
			Threads::TScopedLock<Threads::CCriticalSection> lock(SlotsWriteLock());
			const u64 self = GetCurrentThreadIdentifier();
			_AllocSlot(self, 0, self, nullptr);
		}
		CThreadStats::Reset();
		m_Started.store(true, std::memory_order_release);
		return true;
	}

	void CThreadsInternals::Shutdown()
	{
		m_Started.store(false, std::memory_order_release);
		Threads::TScopedLock<Threads::CCriticalSection> lock(SlotsWriteLock());
		if (m_UsedSlots > 1)
		{
			CLog::Log(CLog::Level_Warning, LogClass(), "-- %d threads still registered:", m_UsedSlots);
			CLog::Log(CLog::Level_Warning, LogClass(),
					  "   Id |           SelfID |         ParentID |         OsHandle |       CThreadPtr |     "
					  "            Priority |                     Name | CPU affinity");
			for (u32 i = 0; i < kSlotCount; ++i)
			{
				if (!_SlotUsed(i))
					continue;
				const SThreadSlot& slot = g_ThreadSlots[i];
				CThread* thread = slot.m_Thread.load(std::memory_order_relaxed);
				char affinity[129] = "Unknown";
				const char* priority = "<Unknown Priority>";
				const char* name = i == 0 ? "Main-Thread" : "";
				if (thread != nullptr)
				{
					thread->Affinity().ToString(affinity, sizeof(affinity));
					priority = CThreadManager::s_ThreadPriorityStrings[thread->Priority()];
					name = thread->GetDebugThreadName();
				}
				CLog::Log(CLog::Level_Warning, LogClass(), "   %2d | %16llX | %16llX | %016llX | %016llX | %24s | %24s | %s",
						  i, (unsigned long long)slot.m_GUID.load(), (unsigned long long)slot.m_CreatorGUID.load(),
						  (unsigned long long)slot.m_ThreadHandle.load(), (unsigned long long)(ureg)thread, priority,
						  name, affinity);
			}
		}
		for (u32 i = 0; i < kSlotCount; ++i)
		{
			if (_SlotUsed(i))
				_FreeSlot(i);
		}
		m_UsedSlots = 0;
		m_FirstFreeSlot = 0;
	}

	//----------------------------------------------------------------------------
	// Calling thread
	//----------------------------------------------------------------------------

	CThreadID CCurrentThread::ThreadID()
	{
		if (!CThreadsInternals::m_Started.load(std::memory_order_relaxed))
			return kInvalid;
		const u64 self = CThreadsInternals::GetCurrentThreadIdentifier();
		for (u32 i = 0; i < kSlotCount; ++i)
		{
			if (g_ThreadSlots[i].m_GUID.load(std::memory_order_relaxed) == self)
				return i;
		}
		return kInvalid;
	}

	CThreadID CCurrentThread::RegisterUserThread()
	{
		const CThreadID existing = ThreadID();
		if (existing != kInvalid)
			return existing;
		Threads::TScopedLock<Threads::CCriticalSection> lock(SlotsWriteLock());
		const u64 self = CThreadsInternals::GetCurrentThreadIdentifier();
		return CThreadsInternals::_AllocSlot(self, 0, self, nullptr);
	}

	bool CCurrentThread::UnregisterUserThread()
	{
		const CThreadID id = ThreadID();
		if (id == kInvalid)
			return false;
		QZ_ASSERT_MESSAGE(!IsMainThread(), "UnregisterUserThread called on main thread !");
		CThreadsInternals::UnregisterThread(id);
		return true;
	}

	CThread* CCurrentThread::MapThread()
	{
		const CThreadID id = ThreadID();
		return id != kInvalid ? g_ThreadSlots[id].m_Thread.load(std::memory_order_relaxed) : nullptr;
	}

	void CCurrentThread::SetDebugThreadName(const char* name)
	{
		const CThreadID id = ThreadID();
		if (id == kInvalid)
		{
			CThreadsInternals::SetOSThreadName(CThreadsInternals::GetCurrentThreadIdentifier(), name);
			return;
		}
		CThread* thread = g_ThreadSlots[id].m_Thread.load(std::memory_order_relaxed);
		if (thread != nullptr)
		{
			thread->SetDebugThreadName(name);
			return;
		}
		char buffer[128];
		snprintf(buffer, sizeof(buffer), "QZ[%d] %s", id, name != nullptr ? name : "");
		CThreadsInternals::SetOSThreadName(CThreadsInternals::GetCurrentThreadIdentifier(), buffer);
	}

	CThreadManager::EPriority CCurrentThread::GetPriority()
	{
		return CThreadsInternals::GetPriority(CThreadsInternals::GetCurrentThreadIdentifier());
	}

	void CCurrentThread::SetPriority(CThreadManager::EPriority priority)
	{
		CThreadsInternals::SetPriority(CThreadsInternals::GetCurrentThreadIdentifier(), priority);
	}

	void CCurrentThread::GetAffinity(CGenericAffinityMask& mask)
	{
		CThreadsInternals::GetAffinity(CThreadsInternals::GetCurrentThreadIdentifier(), mask);
	}

	bool CCurrentThread::SetAffinity(const CGenericAffinityMask& mask)
	{
		return CThreadsInternals::SetAffinity(CThreadsInternals::GetCurrentThreadIdentifier(), mask);
	}

	bool CCurrentThread::SetTargetProcessor(u32 cpu)
	{
		return CThreadsInternals::SetTargetProcessor(CThreadsInternals::GetCurrentThreadIdentifier(), cpu);
	}

	//----------------------------------------------------------------------------
	// Thread given by id
	//----------------------------------------------------------------------------

	CThread* CThreadManager::MapThread(CThreadID id) { return g_ThreadSlots[id].m_Thread.load(std::memory_order_relaxed); }

	CThreadID CThreadManager::GetParentThreadID(CThreadID id)
	{
		if (id >= kSlotCount)
			return kInvalid;
		const u64 creator = g_ThreadSlots[id].m_CreatorGUID.load(std::memory_order_relaxed);
		if (creator == 0)
			return kInvalid;
		for (u32 i = 0; i < kSlotCount; ++i)
		{
			if (CThreadsInternals::_SlotUsed(i) && g_ThreadSlots[i].m_GUID.load(std::memory_order_relaxed) == creator)
				return i;
		}
		return kInvalid;
	}

	void CThreadManager::SetPriority(CThreadID id, EPriority priority)
	{
		CThreadsInternals::SetPriority(g_ThreadSlots[id].m_ThreadHandle.load(std::memory_order_relaxed), priority);
	}

	CThreadManager::EPriority CThreadManager::GetPriority(CThreadID id)
	{
		return CThreadsInternals::GetPriority(g_ThreadSlots[id].m_ThreadHandle.load(std::memory_order_relaxed));
	}

	bool CThreadManager::SetAffinity(CThreadID id, const CGenericAffinityMask& mask)
	{
		return CThreadsInternals::SetAffinity(g_ThreadSlots[id].m_ThreadHandle.load(std::memory_order_relaxed), mask);
	}

	bool CThreadManager::SetTargetProcessor(CThreadID id, u32 cpu)
	{
		return CThreadsInternals::SetTargetProcessor(g_ThreadSlots[id].m_ThreadHandle.load(std::memory_order_relaxed),
													 cpu);
	}

	void CThreadManager::GetAffinity(CThreadID id, CGenericAffinityMask& mask)
	{
		CThreadsInternals::GetAffinity(g_ThreadSlots[id].m_ThreadHandle.load(std::memory_order_relaxed), mask);
	}

	CThreadManager::EProcessPriority CThreadManager::GetProcessPriority()
	{
		return CThreadsInternals::GetProcessPriority();
	}

	bool CThreadManager::SetProcessPriority(EProcessPriority priority)
	{
		return CThreadsInternals::SetProcessPriority(priority);
	}

	u32 CThreadManager::RegisteredUserThreadCount()
	{
		Threads::TScopedLock<Threads::CCriticalSection> lock(SlotsWriteLock());
		return CThreadsInternals::m_UsedSlots;
	}

	void CThreadManager::UnregisterAllUserThreads()
	{
		Threads::TScopedLock<Threads::CCriticalSection> lock(SlotsWriteLock());
		for (u32 i = 1; i < kSlotCount; ++i)
		{
			if (CThreadsInternals::_SlotUsed(i) && g_ThreadSlots[i].m_Thread.load(std::memory_order_relaxed) == nullptr)
				CThreadsInternals::_FreeSlot(i);
		}
	}

	bool CThreadManager::UnsafeUnregisterUserThread(CThreadID id)
	{
		QZ_ASSERT_MESSAGE(id != 0, "UnregisterUserThread called on main thread !");
		if (id == kInvalid)
			return false;
		CThreadsInternals::UnregisterThread(id);
		return true;
	}

	//----------------------------------------------------------------------------
	// Statistics
	//----------------------------------------------------------------------------

	void CThreadStats::_Add(ECounter c)
	{
		const CThreadID id = CCurrentThread::ThreadID();
		if (id < kSlotCount)
			(&g_ThreadStats[id].m_ThreadCreateCount)[c] += 1;
		else
			g_ExtStats[c].fetch_add(1, std::memory_order_relaxed);
	}

	void CThreadStats::Reset()
	{
		memset((void*)g_ThreadStats, 0, sizeof(g_ThreadStats));
		for (u32 c = 0; c < __MaxCounters; ++c)
			g_ExtStats[c].exchange(0);
	}

	u32 CThreadStats::Read(CThreadID id, ECounter c)
	{
		if (id < kSlotCount)
			return (&g_ThreadStats[id].m_ThreadCreateCount)[c];
		return g_ExtStats[c].load(std::memory_order_relaxed);
	}

	namespace
	{
		bool ThreadsStart(const CQZKernelBase::Config& config)
		{
			return CThreadsInternals::Startup(config.m_DefaultThreadStackSize, config.m_OnThreadStarted,
											  config.m_OnThreadStopped);
		}
	}

	CKernelBootableModule g_BootableModule_Threads("Kernel|Threads", &g_LogModuleClass_Threads, &ThreadsStart,
												   &CThreadsInternals::Shutdown);
}
