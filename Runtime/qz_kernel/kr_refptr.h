//----------------------------------------------------------------------------
// kr_refptr.h - intrusive reference counting.
// CRefCountedObject is the base of every shared object of the runtime; TRefPtr<T>
// holds one strong reference. Objects are created with QZ_NEW (origin
// Origin_New) and destroyed by whichever thread releases the last reference.
// A class may change what happens on the last release by declaring its own
// static _DeleteObject(object, memory): TRefPtr<T> calls T::_DeleteObject.
// Weak references only count: they do not keep the object alive and are not
// told when it dies; their owner must know the object's lifetime by other means.
// Threads: counts change atomically from any thread; one TRefPtr is not
// itself thread-safe.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <atomic>

namespace QuarzelFX
{
	class CRefCountedObjectBase
	{
	public:
		CRefCountedObjectBase() : m_RefCount(0), m_WeakCount(0) {}
		virtual ~CRefCountedObjectBase() {}

		CRefCountedObjectBase(const CRefCountedObjectBase&) = delete;
		CRefCountedObjectBase& operator=(const CRefCountedObjectBase&) = delete;

		// Returns the new count.
		u32 AddReference() const { return m_RefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
		// Returns the new count; the caller that sees 0 destroys the object.
		u32 _RemoveReference() const { return m_RefCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
		u32 RefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

		u32 AddWeakReference() const { return m_WeakCount.fetch_add(1, std::memory_order_relaxed) + 1; }
		u32 RemoveWeakReference() const { return m_WeakCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
		u32 WeakCount() const { return m_WeakCount.load(std::memory_order_relaxed); }

		// Reference tracking is not built in.
		const char* TrackedDebugRefsToString() const { return nullptr; }

	private:
		mutable std::atomic<u32> m_RefCount;
		mutable std::atomic<u32> m_WeakCount;
	};

	class CRefCountedObject : public CRefCountedObjectBase
	{
	public:
		// Runs the virtual destructor of `object` and gives `memory` (the start of the
		// whole allocation) back to the kernel allocator.
		static void _DeleteObject(const CRefCountedObject* object, const void* memory)
		{
			object->~CRefCountedObject();
			Mem::_RawFree(const_cast<void*>(memory), Mem::AllocType_Generic, Mem::Origin_New);
		}
	};

	namespace KernelDetail
	{
		// Start of the allocation holding `p` (differs from p under multiple inheritance).
		template <typename T>
		QZ_FORCEINLINE const void* AllocationStart(const T* p)
		{
			return dynamic_cast<const void*>(p);
		}
	}

	// One strong reference to a T (T derives from CRefCountedObjectBase), or null.
	template <typename T>
	class TRefPtr
	{
	public:
		TRefPtr() : m_Ptr(nullptr) {}
		TRefPtr(std::nullptr_t) : m_Ptr(nullptr) {}
		TRefPtr(T* ptr) : m_Ptr(ptr) { _Acquire(); }
		TRefPtr(const TRefPtr& other) : m_Ptr(other.m_Ptr) { _Acquire(); }
		TRefPtr(TRefPtr&& other) noexcept : m_Ptr(other.m_Ptr) { other.m_Ptr = nullptr; }
		template <typename U>
		TRefPtr(const TRefPtr<U>& other) : m_Ptr(other.Get())
		{
			_Acquire();
		}
		~TRefPtr() { _Release(); }

		TRefPtr& operator=(const TRefPtr& other)
		{
			if (other.m_Ptr != nullptr)
				other.m_Ptr->AddReference();
			T* old = m_Ptr;
			m_Ptr = other.m_Ptr;
			_Release(old);
			return *this;
		}
		TRefPtr& operator=(TRefPtr&& other) noexcept
		{
			if (this != &other)
			{
				T* old = m_Ptr;
				m_Ptr = other.m_Ptr;
				other.m_Ptr = nullptr;
				_Release(old);
			}
			return *this;
		}
		TRefPtr& operator=(T* ptr)
		{
			if (ptr != nullptr)
				ptr->AddReference();
			T* old = m_Ptr;
			m_Ptr = ptr;
			_Release(old);
			return *this;
		}
		TRefPtr& operator=(std::nullptr_t)
		{
			Clear();
			return *this;
		}

		void Clear()
		{
			T* old = m_Ptr;
			m_Ptr = nullptr;
			_Release(old);
		}

		T* Get() const { return m_Ptr; }
		T* operator->() const { return m_Ptr; }
		T& operator*() const { return *m_Ptr; }
		explicit operator bool() const { return m_Ptr != nullptr; }
		bool Null() const { return m_Ptr == nullptr; }

		template <typename U>
		bool operator==(const TRefPtr<U>& other) const
		{
			return m_Ptr == other.Get();
		}
		template <typename U>
		bool operator!=(const TRefPtr<U>& other) const
		{
			return m_Ptr != other.Get();
		}
		bool operator==(const T* other) const { return m_Ptr == other; }
		bool operator!=(const T* other) const { return m_Ptr != other; }
		bool operator==(std::nullptr_t) const { return m_Ptr == nullptr; }
		bool operator!=(std::nullptr_t) const { return m_Ptr != nullptr; }

	private:
		void _Acquire()
		{
			if (m_Ptr != nullptr)
				m_Ptr->AddReference();
		}
		void _Release() { _Release(m_Ptr); }
		static void _Release(T* ptr)
		{
			if (ptr != nullptr && ptr->_RemoveReference() == 0)
				T::_DeleteObject(ptr, KernelDetail::AllocationStart(ptr));
		}

		T* m_Ptr;
	};

	template <typename T>
	bool operator==(std::nullptr_t, const TRefPtr<T>& p)
	{
		return p.Get() == nullptr;
	}
	template <typename T>
	bool operator!=(std::nullptr_t, const TRefPtr<T>& p)
	{
		return p.Get() != nullptr;
	}
}

// QZ_DECLARE_REFPTRCLASS(Foo): forward-declares CFoo and its references PFoo and PCFoo (const).
#define QZ_DECLARE_REFPTRCLASS(name)                                                                              \
	class C##name;                                                                                                \
	typedef ::QuarzelFX::TRefPtr<C##name> P##name;                                                                \
	typedef ::QuarzelFX::TRefPtr<const C##name> PC##name;
