//----------------------------------------------------------------------------
// kr_containers_defs.h - ids, pairs and the element helpers shared by the
// kernel's containers.
// Containers index with u32; an index or id that names nothing is
// TGuid<u32>::INVALID (all bits set). Growth never throws: a container that
// cannot grow reports it by its result and stays as it was.
// Threads: no shared state; a container is used by one thread at a time.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <string.h>
#include <new>
#include <type_traits>
#include <utility>

namespace QuarzelFX
{
	// A 32-bit (or other width) index or identifier whose invalid value has all bits set.
	template <typename T>
	class TGuid
	{
	public:
		static constexpr T INVALID = (T)~(T)0;

		constexpr TGuid() : m_Guid(INVALID) {}
		constexpr TGuid(T value) : m_Guid(value) {}

		constexpr operator T() const { return m_Guid; }
		constexpr T Get() const { return m_Guid; }
		constexpr bool Valid() const { return m_Guid != INVALID; }

		TGuid& operator++()
		{
			++m_Guid;
			return *this;
		}
		TGuid& operator--()
		{
			--m_Guid;
			return *this;
		}

	private:
		T m_Guid;
	};
	typedef TGuid<u32> CGuid;

	template <typename A, typename B>
	struct TPair
	{
		A m_First;
		B m_Second;

		TPair() : m_First(), m_Second() {}
		TPair(const A& first, const B& second) : m_First(first), m_Second(second) {}
		bool operator==(const TPair& other) const { return m_First == other.m_First && m_Second == other.m_Second; }
		bool operator!=(const TPair& other) const { return !(*this == other); }
	};

	// Types whose objects may be moved to another address with a raw memory copy
	// (no self pointers, no registration by address). Containers move such
	// elements with memcpy/memmove and realloc. Specialise for shared-pointer-like
	// classes (strings, reference pointers) that qualify.
	template <typename T>
	struct TIsTriviallyRelocatable
	{
		static constexpr bool Value = std::is_trivially_copyable<T>::value;
	};
	template <typename A, typename B>
	struct TIsTriviallyRelocatable<TPair<A, B>>
	{
		static constexpr bool Value = TIsTriviallyRelocatable<A>::Value && TIsTriviallyRelocatable<B>::Value;
	};

#define QZ_DECLARE_TRIVIALLY_RELOCATABLE(...)                                                                      \
	template <>                                                                                                    \
	struct TIsTriviallyRelocatable<__VA_ARGS__>                                                                    \
	{                                                                                                              \
		static constexpr bool Value = true;                                                                        \
	}

	class CString;
	class CStringView;

	namespace Containers
	{
		// The kernel's string types: hashed, compared and emptied through their text.
		template <typename T>
		struct TIsStringKey
		{
			static constexpr bool Value = std::is_same<T, CString>::value || std::is_same<T, CStringView>::value;
		};

		// Largest element count a container may hold: indices must stay below INVALID.
		static constexpr u64 kMaxElementCount = 0xFFFFFFFFull;

		// Logs that `container` was asked for an impossible size (the arithmetic would
		// wrap or exceed the index range). The caller then fails its growth.
		void ReportImpossibleSize(const char* container, u64 count, u64 elementSize);

		// Byte size of `count` elements, or false with a message when it cannot be
		// represented or `count` exceeds the index range.
		QZ_FORCEINLINE bool CheckedByteSize(const char* container, u64 count, u64 elementSize, u64& outBytes)
		{
			if (count > kMaxElementCount || __builtin_mul_overflow(count, elementSize, &outBytes) ||
				outBytes > (u64)0x7FFFFFFFFFFFFFFFull)
			{
				ReportImpossibleSize(container, count, elementSize);
				return false;
			}
			return true;
		}

		// Element helpers: ranges of constructed elements are [begin, begin + count).
		template <typename T>
		QZ_FORCEINLINE void DestroyRange(T* data, u64 count)
		{
			if constexpr (!std::is_trivially_destructible<T>::value)
			{
				for (u64 i = 0; i < count; ++i)
					data[i].~T();
			}
			else
			{
				QZ_UNUSED(data);
				QZ_UNUSED(count);
			}
		}

		template <typename T>
		QZ_FORCEINLINE void DefaultConstructRange(T* data, u64 count)
		{
			for (u64 i = 0; i < count; ++i)
				new (data + i) T();
		}

		template <typename T>
		QZ_FORCEINLINE void CopyConstructRange(T* dst, const T* src, u64 count)
		{
			if constexpr (std::is_trivially_copyable<T>::value)
			{
				if (count != 0)
					memcpy((void*)dst, (const void*)src, (size_t)(count * sizeof(T)));
			}
			else
			{
				for (u64 i = 0; i < count; ++i)
					new (dst + i) T(src[i]);
			}
		}

		// Moves `count` elements from `src` to the raw memory `dst` (the ranges do not
		// overlap); the sources are left destroyed.
		template <typename T>
		QZ_FORCEINLINE void RelocateRange(T* dst, T* src, u64 count)
		{
			if constexpr (TIsTriviallyRelocatable<T>::Value)
			{
				if (count != 0)
					memcpy((void*)dst, (const void*)src, (size_t)(count * sizeof(T)));
			}
			else
			{
				for (u64 i = 0; i < count; ++i)
				{
					new (dst + i) T(std::move(src[i]));
					src[i].~T();
				}
			}
		}

		// Shifts the constructed elements [at, count) up by `by` places, into raw
		// memory past the end; [at, at + by) is left as raw memory.
		template <typename T>
		QZ_FORCEINLINE void ShiftUp(T* data, u32 at, u32 count, u32 by)
		{
			if constexpr (TIsTriviallyRelocatable<T>::Value)
			{
				if (count > at)
					memmove((void*)(data + at + by), (const void*)(data + at), (size_t)(count - at) * sizeof(T));
			}
			else
			{
				for (u32 i = count; i-- > at;)
				{
					new (data + i + by) T(std::move(data[i]));
					data[i].~T();
				}
			}
		}

		// Shifts the constructed elements [from, count) down to `to` (< from); the
		// slots [to, from) must be raw memory; [count - (from - to), count) ends raw.
		template <typename T>
		QZ_FORCEINLINE void ShiftDown(T* data, u32 to, u32 from, u32 count)
		{
			if constexpr (TIsTriviallyRelocatable<T>::Value)
			{
				if (count > from)
					memmove((void*)(data + to), (const void*)(data + from), (size_t)(count - from) * sizeof(T));
			}
			else
			{
				for (u32 i = from; i < count; ++i)
				{
					new (data + to + (i - from)) T(std::move(data[i]));
					data[i].~T();
				}
			}
		}

		// Reallocates a heap block of `count` live elements to `newCapacity` elements
		// (newCapacity >= count, > 0). Returns the new block, or null with the old one
		// untouched. Relocatable elements go through _RawRealloc; others are moved.
		template <typename T, u32 _Alignment>
		T* ReallocElements(const char* container, T* data, u32 count, u64 newCapacity)
		{
			u64 bytes;
			if (!CheckedByteSize(container, newCapacity, sizeof(T), bytes))
				return nullptr;
			constexpr u32 alignment = _Alignment != 0 ? _Alignment : (alignof(T) > 16 ? (u32)alignof(T) : 0);
			if constexpr (TIsTriviallyRelocatable<T>::Value)
			{
				return (T*)Mem::_RawRealloc(data, bytes, alignment);
			}
			else
			{
				T* fresh = (T*)Mem::_RawAlloc(bytes, alignment);
				if (fresh == nullptr)
					return nullptr;
				RelocateRange(fresh, data, count);
				Mem::_RawFree(data);
				return fresh;
			}
		}

		// Frees a block allocated by ReallocElements.
		QZ_FORCEINLINE void FreeElements(void* data) { Mem::_RawFree(data); }

		// Rounds up to a power of two (0 stays 0; values above 2^31 give 0).
		QZ_FORCEINLINE u32 NextPowerOfTwo(u32 v)
		{
			if (v <= 1)
				return v;
			if (v > 0x80000000u)
				return 0;
			return 1u << (32 - __builtin_clz(v - 1));
		}
	}
}
