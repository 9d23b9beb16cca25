//----------------------------------------------------------------------------
// kr_thread.h - threads, thread ids and the thread manager.
// Every thread that touches the runtime has a small id (0..127) taken from a
// fixed table of 128 slots; the id indexes every per-thread array of the system.
// The thread that starts the Threads module takes id 0 (the main thread).
//   CCurrentThread  operations on the calling thread
//   CThreadManager  operations on a thread given by id
//   CThread         the runtime's own thread class (Run() is the body)
//   CThreadStats    per-thread counters of synchronisation objects
// Id lookups scan the table without a lock (the slots are atomics); every change
// of the table is made under one write lock.
// Threads: everything here may be called from any thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "kr_refptr.h"
#include "layer_0/kr_thread/kr_thread_affinity.h"
#include "layer_0/kr_thread/kr_thread_locks.h"

#include <atomic>

namespace QuarzelFX
{
	// Thread id: 0..127, or CThreadManager::InvalidThreadID (0xFFFFFFFF) for an
	// unregistered thread.
	typedef u32 CThreadID;

	class CThread;

	namespace Threads
	{
		namespace Internal
		{
			typedef void (*FnThreadCallback)();
			extern u32 g_DefaultThreadStackSize;
			extern FnThreadCallback g_OnThreadStarted;
			extern FnThreadCallback g_OnThreadStopped;
		}
	}

	class CThreadManager
	{
	public:
		enum
		{
			MaxThreadCount = 128,
		};
		static constexpr CThreadID InvalidThreadID = 0xFFFFFFFFu;

		enum EPriority
		{
			Priority_BackgroundLow = 0,
			Priority_BackgroundHigh,
			Priority_Normal,
			Priority_High,
			Priority_Critical,
			__MaxThreadPriorities
		};

		enum EProcessPriority
		{
			Process_Low = 0,
			Process_Normal,
			Process_High,
			Process_Critical,
			__MaxProcessPriorities
		};

		static const char* const s_ThreadPriorityStrings[__MaxThreadPriorities];
		static const char* const s_ProcessPriorityStrings[__MaxProcessPriorities];

		// `id` must be a valid index (no range test).
		static CThread* MapThread(CThreadID id);
		static bool IsMainThread(CThreadID id) { return id == 0; }
		static CThreadID GetParentThreadID(CThreadID id);
		static void SetPriority(CThreadID id, EPriority priority);
		static EPriority GetPriority(CThreadID id);
		static bool SetAffinity(CThreadID id, const CGenericAffinityMask& mask);
		static bool SetTargetProcessor(CThreadID id, u32 cpu);
		static void GetAffinity(CThreadID id, CGenericAffinityMask& mask);
		static EProcessPriority GetProcessPriority();
		static bool SetProcessPriority(EProcessPriority priority);
		// Every used slot: the main thread and CThreads included.
		static u32 RegisteredUserThreadCount();
		// Frees every used slot 1..127 that holds no CThread.
		static void UnregisterAllUserThreads();
		static bool UnsafeUnregisterUserThread(CThreadID id);
	};

	class CCurrentThread
	{
	public:
		static CThreadID ThreadID();
		static bool IsRegistered() { return ThreadID() != CThreadManager::InvalidThreadID; }
		static bool IsMainThread() { return ThreadID() == 0; }
		// The existing id when already registered; InvalidThreadID when the table is full.
		static CThreadID RegisterUserThread();
		static bool UnregisterUserThread();
		static CThread* MapThread();
		static CThreadID GetParentThreadID() { return CThreadManager::InvalidThreadID; }
		static void SetDebugThreadName(const char* name);
		static CThreadManager::EPriority GetPriority();
		static void SetPriority(CThreadManager::EPriority priority);
		static void GetAffinity(CGenericAffinityMask& mask);
		static bool SetAffinity(const CGenericAffinityMask& mask);
		static bool SetTargetProcessor(u32 cpu);
		// One step of the spin back-off; callers count failed attempts from 0:
		// 0-7 pause, 8-15 wait retryCounter x 240 cycles, 16-127 sched_yield, 128+ sleep 1 us.
		static void Yield(u32 retryCounter);
		// Sleeps inside the profiler scope "idle".
		static void Sleep(u32 milliseconds);
	};

	// Base of the runtime's threads. Start() creates and registers the OS thread;
	// the body runs Run() with the floating-point unit in fast mode and all
	// exceptions masked. A thread is started once at a time; it may be started
	// again after its body ended (or after a failed Start).
	class CThread : public CRefCountedObject
	{
	public:
		CThread(CThreadManager::EPriority priority, const CGenericAffinityMask* affinity, u32 stackSize);
		virtual ~CThread();
		CThread(const CThread&) = delete;
		CThread& operator=(const CThread&) = delete;

		virtual void Run() = 0;
		virtual bool Valid() const { return true; }

		void Start();
		// Waits up to about `milliseconds` for the body to end, then joins; true when joined.
		bool Wait(u32 milliseconds);
		void WaitForCompletion();

		CThreadManager::EPriority Priority() const;
		void SetPriority(CThreadManager::EPriority priority);
		const CGenericAffinityMask& Affinity() const { return m_Affinity; }
		bool SetAffinity(const CGenericAffinityMask& mask);
		bool SetTargetProcessor(u32 cpu);
		void SetDebugThreadName(const char* name);
		const char* GetDebugThreadName() const { return m_DebugName; }

		CThreadID QZThreadID() const { return m_QZThreadID.load(std::memory_order_acquire); }
		bool Started() const { return m_Started.load(std::memory_order_acquire); }

		// The OS thread entry.
		static void* ThreadStartAddress(void* self);

	protected:
		std::atomic<CThreadID> m_QZThreadID;
		CThreadManager::EPriority m_Priority;
		CGenericAffinityMask m_Affinity;
		char m_DebugName[64];
		alignas(16) u8 m_ThreadStartLocker[64];
		u64 m_GUID;
		u64 m_CreatorGUID;
		u64 m_ThreadHandle;
		u32 m_StackSize;
		std::atomic<bool> m_Started;
		bool m_Joinable;  // a body was created and not joined yet

		friend class CThreadsInternals;
	};

	class CThreadStats
	{
	public:
		struct SStat
		{
			u32 m_ThreadCreateCount;
			u32 m_ThreadDestroyCount;
			u32 m_CSCreateCount;
			u32 m_CSDestroyCount;
			u32 m_RWLockCreateCount;
			u32 m_RWLockDestroyCount;
			u32 m_EventCreateCount;
			u32 m_EventDestroyCount;
			u32 _m_Padding[8];
		};
		static_assert(sizeof(SStat) == 64, "one record per cache line");

		enum ECounter
		{
			Counter_ThreadCreate = 0,
			Counter_ThreadDestroy,
			Counter_CSCreate,
			Counter_CSDestroy,
			Counter_RWLockCreate,
			Counter_RWLockDestroy,
			Counter_EventCreate,
			Counter_EventDestroy,
			__MaxCounters
		};

		static void RegisterThreadCreation() { _Add(Counter_ThreadCreate); }
		static void RegisterThreadDestruction() { _Add(Counter_ThreadDestroy); }
		static void RegisterCSCreation() { _Add(Counter_CSCreate); }
		static void RegisterCSDestruction() { _Add(Counter_CSDestroy); }
		static void RegisterRWLockCreation() { _Add(Counter_RWLockCreate); }
		static void RegisterRWLockDestruction() { _Add(Counter_RWLockDestroy); }
		static void RegisterEVCreation() { _Add(Counter_EventCreate); }
		static void RegisterEVDestruction() { _Add(Counter_EventDestroy); }
		static void Reset();
		static void FrameReset() {}

		// Counter `c` of thread `id`, or of the shared record for InvalidThreadID.
		static u32 Read(CThreadID id, ECounter c);

	private:
		static void _Add(ECounter c);
	};

	// The Threads module and the slot table.
	class CThreadsInternals
	{
	public:
		struct SThreadSlot
		{
			std::atomic<u64> m_GUID;  // OS identity, 0 in a free slot
			std::atomic<u64> m_CreatorGUID;
			std::atomic<u64> m_ThreadHandle;
			std::atomic<CThread*> m_Thread;
		};

		static bool Startup(u32 defaultThreadStackSize, Threads::Internal::FnThreadCallback onThreadStarted,
							Threads::Internal::FnThreadCallback onThreadStopped);
		static void Shutdown();
		static bool Started() { return m_Started.load(std::memory_order_acquire); }

		static CThreadID RegisterNewThread(CThread* thread);
		static void UnregisterThread(CThreadID id);
		static void UpdateThreadInfos(CThreadID id);
		static u64 GetCurrentThreadIdentifier();
		static u32 FirstFreeSlot();
		static u32 LogClass();

		// Platform bodies (threads of the OS given by their handle).
		static CThreadManager::EPriority GetPriority(u64 handle);
		static void SetPriority(u64 handle, CThreadManager::EPriority priority);
		static void GetAffinity(u64 handle, CGenericAffinityMask& mask);
		static bool SetAffinity(u64 handle, const CGenericAffinityMask& mask);
		static bool SetTargetProcessor(u64 handle, u32 processor);
		static CThreadManager::EProcessPriority GetProcessPriority();
		static bool SetProcessPriority(CThreadManager::EProcessPriority priority);
		static void SetOSThreadName(u64 handle, const char* name);

	private:
		friend class CThreadManager;
		friend class CCurrentThread;

		static CThreadID _AllocSlot(u64 guid, u64 creator, u64 handle, CThread* thread);
		static void _FreeSlot(CThreadID id);
		static bool _SlotUsed(u32 i);
		static SThreadSlot& _Slot(u32 i);

		static std::atomic<bool> m_Started;
		static u32 m_UsedSlots;
		static u32 m_FirstFreeSlot;
	};
}
