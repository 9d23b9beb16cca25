//----------------------------------------------------------------------------
// kr_callbacks.h - callback chains: ordered lists of delegates called one after
// the other with a notification's arguments.
//
//   chain += d    appends d (under the write lock); nothing happens when the
//                 array cannot grow
//   chain -= d    removes the most recently added delegate equal to d; the
//                 ordered chain shifts the following ones down, the unordered
//                 chain moves its last delegate into the hole; raises the stamp
//   chain(args)   calls every delegate (TCallbackChain_SafeIterator)
//
// A callback may add or remove delegates of the chain that is calling it:
// while nothing is removed, delegates are called in order, appended ones in
// the same call; once something was removed (the stamp moved), the call goes
// on with the first delegate not yet called, so none is called twice and
// removed ones are not reached.
// Threads: with Threads::CRWSpinLock, any thread may change the chain while
// others call it; no lock is held while a delegate runs. CVoidLocker chains
// are used by one thread at a time.
//----------------------------------------------------------------------------
#pragma once

#include "layer_0/kr_containers/kr_containers_array.h"
#include "layer_0/kr_containers/kr_delegates.h"
#include "layer_0/kr_thread/kr_thread_locks.h"

namespace QuarzelFX
{
	// A lock that does nothing, for chains used by one thread.
	class CVoidLocker
	{
	public:
		void LockRead() {}
		void UnlockRead() {}
		void LockWrite() {}
		void UnlockWrite() {}
	};

	template <typename Base>
	class TCallbackChain_SafeIterator;

	// The members and changes common to the ordered and unordered chains.
	template <typename Signature, typename Lock, bool _KeepOrder>
	class TCallbackChainCommon
	{
	public:
		typedef FastDelegate<Signature> Delegate;

		TCallbackChainCommon() : m_Stamp(0) {}
		TCallbackChainCommon(const TCallbackChainCommon&) = delete;
		TCallbackChainCommon& operator=(const TCallbackChainCommon&) = delete;

		TCallbackChainCommon& operator+=(const Delegate& delegate)
		{
			m_Lock.LockWrite();
			m_Delegates.PushBack(delegate);
			m_Lock.UnlockWrite();
			return *this;
		}

		TCallbackChainCommon& operator-=(const Delegate& delegate)
		{
			m_Lock.LockWrite();
			for (u32 i = m_Delegates.Count(); i-- > 0;)
			{
				if (m_Delegates[i] == delegate)
				{
					if (_KeepOrder)
						m_Delegates.Remove_AndKeepOrder(i);
					else
						m_Delegates.Remove(i);
					++m_Stamp;
					break;
				}
			}
			m_Lock.UnlockWrite();
			return *this;
		}

		// Drops every delegate (a removal: a running call stops or goes on only with
		// delegates added afterwards).
		void Clear()
		{
			m_Lock.LockWrite();
			if (!m_Delegates.Empty())
			{
				m_Delegates.Clear();
				++m_Stamp;
			}
			m_Lock.UnlockWrite();
		}

		u32 Count() const { return m_Delegates.Count(); }
		bool Empty() const { return m_Delegates.Count() == 0; }
		u32 Stamp() const { return m_Stamp; }
		bool Contains(const Delegate& delegate) const
		{
			m_Lock.LockRead();
			const bool found = m_Delegates.Contains(delegate);
			m_Lock.UnlockRead();
			return found;
		}

	protected:
		template <typename Base>
		friend class TCallbackChain_SafeIterator;

		TArray<Delegate> m_Delegates;
		u32 m_Stamp; // raised by every removal
		mutable Lock m_Lock;
	};

	template <typename Signature, typename Lock = Threads::CRWSpinLock>
	class TCallbackChainBase : public TCallbackChainCommon<Signature, Lock, true>
	{
	};

	template <typename Signature, typename Lock = Threads::CRWSpinLock>
	class TCallbackChainUnorderedBase : public TCallbackChainCommon<Signature, Lock, false>
	{
	};

	// Walks a chain during one call (see the file comment for the rule).
	template <typename Base>
	class TCallbackChain_SafeIterator
	{
	public:
		typedef typename Base::Delegate Delegate;
		static constexpr u32 kInPlaceCount = 16;

		explicit TCallbackChain_SafeIterator(const Base& chain) : m_Chain(chain), m_Index(0)
		{
			chain.m_Lock.LockRead();
			m_Stamp = chain.m_Stamp;
			const u32 count = chain.m_Delegates.Count();
			chain.m_Lock.UnlockRead();
			if (count > kInPlaceCount)
				m_Called.Reserve(count);
		}

		// The next delegate to call, or false when the call is over.
		bool Next(Delegate& out)
		{
			Delegate next;
			m_Chain.m_Lock.LockRead();
			const TArray<Delegate>& delegates = m_Chain.m_Delegates;
			if (m_Chain.m_Stamp == m_Stamp)
			{
				if (m_Index < delegates.Count())
					next = delegates[m_Index];
			}
			else
			{
				for (u32 i = 0; i < delegates.Count(); ++i)
				{
					if (!m_Called.Contains(delegates[i]))
					{
						next = delegates[i];
						m_Index = i;
						break;
					}
				}
			}
			m_Chain.m_Lock.UnlockRead();
			if (next.Empty())
				return false;
			m_Called.PushBack(next); // when it cannot grow, the delegate is still called
			++m_Index;
			out = next;
			return true;
		}

	private:
		const Base& m_Chain;
		TSemiDynamicArray<Delegate, kInPlaceCount> m_Called;
		u32 m_Index;
		u32 m_Stamp;
	};

	// Adds the call operator to a chain.
	template <typename Base, typename Signature>
	class TCallbackChainImpl;

	template <typename Base, typename R, typename... Args>
	class TCallbackChainImpl<Base, R(Args...)> : public Base
	{
	public:
		void operator()(Args... args) const
		{
			TCallbackChain_SafeIterator<Base> it(*this); // an empty chain ends at the first Next
			typename Base::Delegate delegate;
			while (it.Next(delegate))
				delegate(args...);
		}
	};

	template <typename Signature>
	class TCallbackChain : public TCallbackChainImpl<TCallbackChainBase<Signature>, Signature>
	{
	};

	template <typename Signature>
	class TCallbackChainUnordered : public TCallbackChainImpl<TCallbackChainUnorderedBase<Signature>, Signature>
	{
	};

	// A chain for one thread: no locking.
	template <typename Signature>
	class TCallbackChainSingleThread : public TCallbackChainImpl<TCallbackChainBase<Signature, CVoidLocker>, Signature>
	{
	};
}
