//----------------------------------------------------------------------------
// kr_delegates.h - FastDelegate: a bound function as a plain value.
// Three machine words: the bound object (null for a free function), the
// function word and the member-function adjustment word (0 for a free
// function). The two function words are the two words of the member-function
// pointer (the C++ ABI of every platform of this build keeps them in two
// words: address or virtual slot, and the this-adjustment).
// Two delegates are equal when object and function are equal and, for a
// non-null function, the adjustment words too. The all-null delegate is empty.
// A member delegate without an object ("unbound") is called with CallOn.
// Delegates own nothing: whoever binds an object removes the delegate before
// the object dies.
// Threads: plain values; calling is as thread-safe as the bound function.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_assert/kr_assert.h"

#include <string.h>
#include <utility>

namespace QuarzelFX
{
	namespace Internal
	{
		// Stand-in class through which every bound member function is called.
		class CDelegateGenericClass
		{
		};
		typedef void (CDelegateGenericClass::*GenericMethod)();
		static_assert(sizeof(GenericMethod) == 2 * sizeof(void*), "member-function pointers must be two words");
	}

	template <typename Signature>
	class FastDelegate;

	template <typename R, typename... Args>
	class FastDelegate<R(Args...)>
	{
	public:
		typedef R (*FreeFunction)(Args...);
		typedef R ReturnType;

		FastDelegate() : m_Object(nullptr), m_Function(nullptr), m_Adjustment(0) {}
		FastDelegate(FreeFunction function) : m_Object(nullptr), m_Function(reinterpret_cast<void*>(function)), m_Adjustment(0) {}
		// `object` may be of a class derived from the method's class.
		template <typename X, typename Y>
		FastDelegate(Y* object, R (X::*method)(Args...))
		{
			_BindMethod(static_cast<X*>(object), method);
		}
		template <typename X, typename Y>
		FastDelegate(const Y* object, R (X::*method)(Args...) const)
		{
			_BindMethod(const_cast<X*>(static_cast<const X*>(object)), method);
		}
		// A member delegate without an object: call it with CallOn.
		template <typename X>
		static FastDelegate Unbound(R (X::*method)(Args...))
		{
			FastDelegate d;
			d._BindMethod((X*)nullptr, method);
			return d;
		}

		bool Empty() const { return m_Object == nullptr && m_Function == nullptr; }
		// "Set" when a function is bound.
		explicit operator bool() const { return m_Function != nullptr; }
		void Clear() { *this = FastDelegate(); }

		const void* Object() const { return m_Object; }

		bool operator==(const FastDelegate& other) const
		{
			return m_Object == other.m_Object && m_Function == other.m_Function &&
				   (m_Function == nullptr || m_Adjustment == other.m_Adjustment);
		}
		bool operator!=(const FastDelegate& other) const { return !(*this == other); }

		R operator()(Args... args) const
		{
			QZ_ASSERT_MESSAGE(m_Function != nullptr, "Calling an empty delegate");
			if (m_Object == nullptr)
				return reinterpret_cast<FreeFunction>(m_Function)(std::forward<Args>(args)...);
			return _CallMethod(m_Object, std::forward<Args>(args)...);
		}

		// Calls the bound member function on `object` (a delegate bound without an object,
		// or with another one of the same class).
		template <typename X>
		R CallOn(X* object, Args... args) const
		{
			QZ_ASSERT_MESSAGE(m_Function != nullptr && object != nullptr, "Calling an empty delegate");
			return _CallMethod((void*)object, std::forward<Args>(args)...);
		}

	private:
		typedef R (Internal::CDelegateGenericClass::*GenericMethod)(Args...);

		template <typename X, typename M>
		void _BindMethod(X* object, M method)
		{
			static_assert(sizeof(M) == sizeof(GenericMethod), "member-function pointers must be two words");
			m_Object = (void*)object;
			memcpy(&m_Function, &method, sizeof(void*));
			memcpy(&m_Adjustment, (const u8*)&method + sizeof(void*), sizeof(void*));
		}

		R _CallMethod(void* object, Args... args) const
		{
			GenericMethod method;
			memcpy((void*)&method, &m_Function, sizeof(void*));
			memcpy((u8*)&method + sizeof(void*), &m_Adjustment, sizeof(void*));
			return (static_cast<Internal::CDelegateGenericClass*>(object)->*method)(std::forward<Args>(args)...);
		}

		void* m_Object;
		void* m_Function;
		sreg m_Adjustment;
	};

	// A delegate that can live in a slot: its empty value is Invalid.
	template <typename Signature>
	class CFastDelegate_Slotable : public FastDelegate<Signature>
	{
	public:
		using FastDelegate<Signature>::FastDelegate;
		CFastDelegate_Slotable() {}
		CFastDelegate_Slotable(const FastDelegate<Signature>& d) : FastDelegate<Signature>(d) {}

		static const CFastDelegate_Slotable Invalid;
	};
	template <typename Signature>
	const CFastDelegate_Slotable<Signature> CFastDelegate_Slotable<Signature>::Invalid;

	template <typename X, typename Y, typename R, typename... Args>
	FastDelegate<R(Args...)> MakeDelegate(Y* object, R (X::*method)(Args...))
	{
		return FastDelegate<R(Args...)>(object, method);
	}
	template <typename X, typename Y, typename R, typename... Args>
	FastDelegate<R(Args...)> MakeDelegate(const Y* object, R (X::*method)(Args...) const)
	{
		return FastDelegate<R(Args...)>(object, method);
	}
	template <typename R, typename... Args>
	FastDelegate<R(Args...)> MakeDelegate(R (*function)(Args...))
	{
		return FastDelegate<R(Args...)>(function);
	}
}
