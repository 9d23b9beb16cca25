//----------------------------------------------------------------------------
// kr_memoryviews.h - non-owning views over memory.
// TMemoryView<T> is a pointer and a u32 count of contiguous elements.
// TStridedMemoryView<T, Stride> is a pointer, a count and a stride in bytes:
// element i lives at data + i * stride; a stride of 0 repeats the first element.
// A template Stride of -1 keeps the stride at run time.
// Views never allocate or free; they are valid as long as the memory they show.
// Threads: plain values.
//----------------------------------------------------------------------------
#pragma once

#include "layer_0/kr_containers/kr_containers_defs.h"

namespace QuarzelFX
{
	template <typename T>
	class TMemoryView
	{
	public:
		typedef T ValueType;

		TMemoryView() : m_Data(nullptr), m_Count(0) {}
		TMemoryView(T* data, u32 count) : m_Data(data), m_Count(count) {}
		template <u32 N>
		TMemoryView(T (&array)[N]) : m_Data(array), m_Count(N)
		{
		}
		// A view of T converts to a view of const T.
		template <typename U, typename = typename std::enable_if<std::is_same<const U, T>::value &&
																	 !std::is_same<U, T>::value>::type>
		TMemoryView(const TMemoryView<U>& other) : m_Data(other.Data()), m_Count(other.Count())
		{
		}

		T* Data() const { return m_Data; }
		u32 Count() const { return m_Count; }
		bool Empty() const { return m_Count == 0; }
		u64 CoveredBytes() const { return (u64)m_Count * sizeof(T); }

		T& operator[](u32 index) const
		{
			QZ_ASSERT_MESSAGE(index < m_Count, "Index %u out of a view of %u elements", index, m_Count);
			return m_Data[index];
		}
		T& First() const { return (*this)[0]; }
		T& Last() const { return (*this)[m_Count - 1]; }

		T* begin() const { return m_Data; }
		T* end() const { return m_Data + m_Count; }

		// The elements [first, first + count), clipped to the view.
		TMemoryView Slice(u32 first, u32 count) const
		{
			if (first >= m_Count)
				return TMemoryView();
			const u32 left = m_Count - first;
			return TMemoryView(m_Data + first, count < left ? count : left);
		}

		// Index of the first element equal to `value`, or INVALID.
		CGuid IndexOf(const T& value) const
		{
			for (u32 i = 0; i < m_Count; ++i)
			{
				if (m_Data[i] == value)
					return i;
			}
			return CGuid::INVALID;
		}
		bool Contains(const T& value) const { return IndexOf(value).Valid(); }

		T* m_Data;
		u32 m_Count;
	};

	// Raw storage of every strided view.
	struct SStridedMemoryViewRawStorage
	{
		u8* m_RawDataPtr;
		u32 m_Count;
		u32 m_Stride;
	};

	template <typename T>
	class TStridedMemoryViewBase
	{
	public:
		typedef T ValueType;

		TStridedMemoryViewBase() : m_Storage{nullptr, 0, (u32)sizeof(T)} {}
		TStridedMemoryViewBase(T* data, u32 count, u32 stride)
			: m_Storage{(u8*)const_cast<typename std::remove_const<T>::type*>(data), count, stride}
		{
			QZ_ASSERT_MESSAGE(stride == 0 || stride >= sizeof(T) || count <= 1,
							  "Stride must be at least the element size (or 0 to repeat one element)");
		}

		T* Data() const { return (T*)m_Storage.m_RawDataPtr; }
		u32 Count() const { return m_Storage.m_Count; }
		u32 Stride() const { return m_Storage.m_Stride; }
		bool Empty() const { return m_Storage.m_Count == 0; }
		// Whether the elements follow each other without gaps.
		bool Contiguous() const { return m_Storage.m_Stride == sizeof(T); }

		T& operator[](u32 index) const
		{
			QZ_ASSERT_MESSAGE(index < m_Storage.m_Count, "Index %u out of a view of %u elements", index,
							  m_Storage.m_Count);
			return *(T*)(m_Storage.m_RawDataPtr + (u64)index * m_Storage.m_Stride);
		}

		// The contiguous view of the same elements (asserts when the stride has gaps).
		TMemoryView<T> ToMemoryView() const
		{
			QZ_ASSERT_MESSAGE(Contiguous() || Count() <= 1, "Strided view is not contiguous");
			return TMemoryView<T>(Data(), Count());
		}

		const SStridedMemoryViewRawStorage& RawStorage() const { return m_Storage; }

	protected:
		SStridedMemoryViewRawStorage m_Storage;
	};

	template <typename T, s32 _Stride = -1>
	class TStridedMemoryView : public TStridedMemoryViewBase<T>
	{
		typedef TStridedMemoryViewBase<T> Super;
		static constexpr u32 kDefaultStride = _Stride < 0 ? (u32)sizeof(T) : (u32)_Stride;

	public:
		TStridedMemoryView() : Super() { this->m_Storage.m_Stride = kDefaultStride; }
		TStridedMemoryView(T* data, u32 count) : Super(data, count, kDefaultStride) {}
		TStridedMemoryView(T* data, u32 count, u32 stride) : Super(data, count, stride)
		{
			QZ_ASSERT_MESSAGE(_Stride < 0 || stride == (u32)_Stride, "This view type has a fixed stride of %d",
							  _Stride);
		}
		TStridedMemoryView(const TMemoryView<T>& view) : Super(view.Data(), view.Count(), (u32)sizeof(T)) {}
		// A view of T converts to a view of const T.
		template <typename U, s32 _OtherStride,
				  typename = typename std::enable_if<std::is_same<const U, T>::value && !std::is_same<U, T>::value>::type>
		TStridedMemoryView(const TStridedMemoryView<U, _OtherStride>& other)
			: Super(other.Data(), other.Count(), other.Stride())
		{
		}
		template <typename U, typename = typename std::enable_if<std::is_same<const U, T>::value &&
																	 !std::is_same<U, T>::value>::type>
		TStridedMemoryView(const TMemoryView<U>& view) : Super(view.Data(), view.Count(), (u32)sizeof(T))
		{
		}

		// The elements [first, first + count), clipped to the view.
		TStridedMemoryView Slice(u32 first, u32 count) const
		{
			if (first >= this->Count())
				return TStridedMemoryView(nullptr, 0, this->Stride());
			const u32 left = this->Count() - first;
			return TStridedMemoryView((T*)(this->m_Storage.m_RawDataPtr + (u64)first * this->Stride()),
									  count < left ? count : left, this->Stride());
		}
	};
}
