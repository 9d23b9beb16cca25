//----------------------------------------------------------------------------
// kr_string_refcount_internal.h - the intrusive count of the string containers.
// Stand-in for the kernel's CRefCountedObject/TRefPtr until they are available;
// same member names, so the containers switch over without other changes.
// Threads: counts change atomically from any thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <atomic>

namespace QuarzelFX
{
	class CStringRefCountedBase
	{
	public:
		CStringRefCountedBase() : m_RefCount(0), m_WeakCount(0) {}
		CStringRefCountedBase(const CStringRefCountedBase&) = delete;
		CStringRefCountedBase& operator=(const CStringRefCountedBase&) = delete;
		virtual ~CStringRefCountedBase() {}

		void AddReference() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
		// The thread that drops the last reference destroys the object and frees its memory.
		void RemoveReference()
		{
			if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
				Mem::DeleteObject(this);
		}
		u32 RefCount() const { return m_RefCount.load(std::memory_order_acquire); }

	private:
		std::atomic<u32> m_RefCount;
		std::atomic<u32> m_WeakCount;
	};

	// One strong reference to a T (T derives from CStringRefCountedBase).
	template <typename T>
	class TStringRefPtr
	{
	public:
		TStringRefPtr() : m_Ptr(nullptr) {}
		TStringRefPtr(T* ptr) : m_Ptr(ptr)
		{
			if (m_Ptr != nullptr)
				m_Ptr->AddReference();
		}
		TStringRefPtr(const TStringRefPtr& other) : TStringRefPtr(other.m_Ptr) {}
		TStringRefPtr(TStringRefPtr&& other) noexcept : m_Ptr(other.m_Ptr) { other.m_Ptr = nullptr; }
		~TStringRefPtr()
		{
			if (m_Ptr != nullptr)
				m_Ptr->RemoveReference();
		}
		TStringRefPtr& operator=(const TStringRefPtr& other)
		{
			TStringRefPtr(other).Swap(*this);
			return *this;
		}
		TStringRefPtr& operator=(TStringRefPtr&& other) noexcept
		{
			TStringRefPtr(static_cast<TStringRefPtr&&>(other)).Swap(*this);
			return *this;
		}
		void Swap(TStringRefPtr& other) noexcept
		{
			T* p = m_Ptr;
			m_Ptr = other.m_Ptr;
			other.m_Ptr = p;
		}
		void Clear() { TStringRefPtr().Swap(*this); }
		T* Get() const { return m_Ptr; }
		T* operator->() const { return m_Ptr; }
		T& operator*() const { return *m_Ptr; }
		explicit operator bool() const { return m_Ptr != nullptr; }
		bool operator==(const TStringRefPtr& other) const { return m_Ptr == other.m_Ptr; }
		bool operator!=(const TStringRefPtr& other) const { return m_Ptr != other.m_Ptr; }

	private:
		T* m_Ptr;
	};
}
