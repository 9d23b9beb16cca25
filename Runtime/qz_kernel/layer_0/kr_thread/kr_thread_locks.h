//----------------------------------------------------------------------------
// kr_thread_locks.h - locks and wait primitives.
//   CCriticalSection  recursive OS mutex that remembers its owner's thread id
//   CRWSpinLock       one 32-bit word: bit 31 = writer, bits 0-30 = readers
//   CRWLock           OS reader/writer lock, for long sections
//   CConditionalVar   OS condition variable used with a CCriticalSection
//   CEvent            counting event: each Trigger releases exactly one wait
//   CSemaphore        counting semaphore, created at 0
// Every blocking or spinning path opens a profiler scope so waits show in
// profiles; uncontended paths cost one try and open nothing.
// The OS objects live in opaque storage; their bodies are in the platform folders.
// Threads: all of them are meant to be shared; none may be destroyed while held
// or waited on.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

#include <atomic>

namespace QuarzelFX
{
	namespace Threads
	{
		class CCriticalSection
		{
		public:
			CCriticalSection();
			~CCriticalSection();
			CCriticalSection(const CCriticalSection&) = delete;
			CCriticalSection& operator=(const CCriticalSection&) = delete;

			// Tries once; on contention opens the scope "lock::idle", tells the profiler
			// which thread owns the section, then blocks. Owner = the caller's id.
			void Lock();
			// One attempt, no wait; the owner is left as it is.
			bool TryLock();
			void Unlock();
			// Id of the thread that last acquired it through Lock (informational).
			u32 Owner() const { return m_Owner.load(std::memory_order_relaxed); }

		private:
			friend class CConditionalVar;
			void _OSInit();
			void _OSDestroy();
			bool _OSTryLock();
			void _OSLock();
			void _OSUnlock();

			alignas(16) u8 m_CS[64];
			std::atomic<u32> m_Owner;
		};

		class CRWSpinLock
		{
		public:
			CRWSpinLock() : m_Word(0) {}
			CRWSpinLock(const CRWSpinLock&) = delete;
			CRWSpinLock& operator=(const CRWSpinLock&) = delete;

			void LockRead()
			{
				u32 v = m_Word.load(std::memory_order_relaxed) & 0x7FFFFFFFu;
				if (!m_Word.compare_exchange_strong(v, v + 1, std::memory_order_acquire, std::memory_order_relaxed))
					_LockReadSpin();
			}
			void UnlockRead() { m_Word.fetch_sub(1, std::memory_order_release); }
			void LockWrite()
			{
				u32 v = 0;
				if (!m_Word.compare_exchange_strong(v, 0x80000000u, std::memory_order_acquire, std::memory_order_relaxed))
					_LockWriteSpin();
			}
			void UnlockWrite() { m_Word.exchange(0, std::memory_order_release); }
			u32 Word() const { return m_Word.load(std::memory_order_relaxed); }

		private:
			void _LockReadSpin();
			void _LockWriteSpin();

			std::atomic<u32> m_Word;
		};

		class CRWLock
		{
		public:
			CRWLock();
			~CRWLock();
			CRWLock(const CRWLock&) = delete;
			CRWLock& operator=(const CRWLock&) = delete;

			void LockRead();
			void LockWrite();
			void UnlockRead();
			void UnlockWrite();

		private:
			alignas(16) u8 m_Lock[64];
		};

		class CConditionalVar
		{
		public:
			CConditionalVar();
			~CConditionalVar();
			CConditionalVar(const CConditionalVar&) = delete;
			CConditionalVar& operator=(const CConditionalVar&) = delete;

			// The caller holds `cs`; its owner field is not touched.
			void Wait(CCriticalSection& cs);
			void NotifyOne();
			void NotifyAll();

		private:
			alignas(16) u8 m_CondVar[64];
		};

		class CEvent
		{
		public:
			explicit CEvent(bool startInSignalledState = false);
			~CEvent();
			CEvent(const CEvent&) = delete;
			CEvent& operator=(const CEvent&) = delete;

			void Trigger();
			void Wait() const;
			// 0xFFFFFFFF waits without limit (and answers true); 0 only takes a pending signal.
			bool TimedWait(u32 milliseconds) const;
			bool TryWait() const;
			// Wait() on each event in order.
			static void Wait(const CEvent* events, u32 count);

		private:
			alignas(16) mutable u8 m_Semaphore[32];
		};

		class CSemaphore
		{
		public:
			CSemaphore();
			~CSemaphore();
			CSemaphore(const CSemaphore&) = delete;
			CSemaphore& operator=(const CSemaphore&) = delete;

			void Wait() const;
			// Waits at most `milliseconds` (0xFFFFFFFF is a deadline ~49.7 days ahead).
			bool TimedWait(u32 milliseconds) const;
			bool TryWait() const;
			// Adds `count`; 0 does nothing at all.
			void Signal(u32 count);

		private:
			alignas(16) mutable u8 m_Semaphore[32];
		};

		template <typename TLockable>
		class TScopedLock
		{
		public:
			explicit TScopedLock(TLockable& lockable) : m_Lockable(lockable) { m_Lockable.Lock(); }
			~TScopedLock() { m_Lockable.Unlock(); }
			TScopedLock(const TScopedLock&) = delete;
			TScopedLock& operator=(const TScopedLock&) = delete;

		private:
			TLockable& m_Lockable;
		};

		template <typename TLockable>
		class TScopedLockRead
		{
		public:
			explicit TScopedLockRead(TLockable& lockable) : m_Lockable(lockable) { m_Lockable.LockRead(); }
			~TScopedLockRead() { m_Lockable.UnlockRead(); }
			TScopedLockRead(const TScopedLockRead&) = delete;
			TScopedLockRead& operator=(const TScopedLockRead&) = delete;

		private:
			TLockable& m_Lockable;
		};

		template <typename TLockable>
		class TScopedLockWrite
		{
		public:
			explicit TScopedLockWrite(TLockable& lockable) : m_Lockable(lockable) { m_Lockable.LockWrite(); }
			~TScopedLockWrite() { m_Lockable.UnlockWrite(); }
			TScopedLockWrite(const TScopedLockWrite&) = delete;
			TScopedLockWrite& operator=(const TScopedLockWrite&) = delete;

		private:
			TLockable& m_Lockable;
		};
	}
}
