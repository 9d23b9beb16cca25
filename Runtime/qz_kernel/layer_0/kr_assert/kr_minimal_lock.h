//----------------------------------------------------------------------------
// kr_minimal_lock.h - the recursive spin lock of the assert handler, which must
// work before (and below) the threads library. Short critical sections only:
// waiters spin.
// Threads: any thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

#include <atomic>

namespace QuarzelFX
{
	namespace KernelDetail
	{
		// The same thread may take it again; it is released when every Lock has its Unlock.
		class CMinimalRecursiveLock
		{
		public:
			void Lock()
			{
				const void* self = _ThreadToken();
				if (m_Owner.load(std::memory_order_relaxed) == self)
				{
					++m_Depth;
					return;
				}
				const void* expected = nullptr;
				while (!m_Owner.compare_exchange_weak(expected, self, std::memory_order_acquire,
													  std::memory_order_relaxed))
					expected = nullptr;
				m_Depth = 1;
			}
			void Unlock()
			{
				if (--m_Depth == 0)
					m_Owner.store(nullptr, std::memory_order_release);
			}

		private:
			static const void* _ThreadToken()
			{
				static thread_local char token;
				return &token;
			}

			std::atomic<const void*> m_Owner{nullptr};
			u32 m_Depth = 0;
		};

		template <typename TLock>
		class TMinimalScopedLock
		{
		public:
			explicit TMinimalScopedLock(TLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
			~TMinimalScopedLock() { m_Lock.Unlock(); }
			TMinimalScopedLock(const TMinimalScopedLock&) = delete;
			TMinimalScopedLock& operator=(const TMinimalScopedLock&) = delete;

		private:
			TLock& m_Lock;
		};
	}
}
