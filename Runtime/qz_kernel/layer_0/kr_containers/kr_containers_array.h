//----------------------------------------------------------------------------
// kr_containers_array.h - growable arrays.
// TArray<T, Controller>: heap buffer, u32 count and capacity.
// TSemiDynamicArray<T, N, Controller>: room for N elements inside the object;
//   bit 31 of the count word is set while the elements live on the heap.
// TStaticArray<T, N>, TStaticCountedArray<T, N>: fixed room, never on the heap.
//
// Growth follows the controller: a full array of n elements that must take one
// more grows to GrowSize(n + 1) = n + 1 + (n + 1) / 2 + 8 with the default
// controller (9 for an empty array). Growth arithmetic is done in 64 bits: a
// size that cannot be represented fails with a log message instead of wrapping
// to a small block. Every failed growth leaves the array unchanged; insertions
// then return CGuid::INVALID, Resize/Reserve return false.
// Elements that are trivially relocatable (TIsTriviallyRelocatable) move as raw
// memory; the others are move-constructed.
// Threads: one thread at a time per array.
//----------------------------------------------------------------------------
#pragma once

#include "layer_0/kr_containers/kr_containers_defs.h"
#include "layer_0/kr_containers/kr_memoryviews.h"

namespace QuarzelFX
{
	// Compile-time growth policy. GrowSize(0) is the initial size; otherwise
	// needed + needed * multiplier + needed / divider + constant (never wraps: 64 bits).
	template <u32 _Alignment, u32 _InitialSize, u32 _GrowConstant, u32 _GrowMultiplier, u32 _GrowDivider>
	struct TArrayStaticController
	{
		static constexpr u32 Alignment = _Alignment;
		static constexpr u32 InitialSize = _InitialSize;

		static constexpr u64 GrowSize(u64 needed)
		{
			return needed == 0 ? (u64)_InitialSize
							   : needed + needed * _GrowMultiplier + (_GrowDivider != 0 ? needed / _GrowDivider : 0) +
									 _GrowConstant;
		}
	};
	typedef TArrayStaticController<0, 8, 8, 0, 2> CArrayDefaultController;
	typedef TArrayStaticController<16, 8, 8, 0, 2> CArrayAlignedController;

	namespace Containers
	{
		// Capacity to grow to so that `needed` elements fit: the controller's size,
		// clipped to `maxCount` (never below `needed`; callers check `needed` itself).
		template <typename Controller>
		QZ_FORCEINLINE u64 GrownCapacity(u64 needed, u64 maxCount)
		{
			const u64 grown = Controller::GrowSize(needed);
			if (grown < needed)
				return needed;
			return grown > maxCount ? (needed > maxCount ? needed : maxCount) : grown;
		}
	}

	// Heap storage: m_Data, m_Count, m_MaxCount.
	template <typename T, typename Controller>
	class TArrayContinuousStorage_Dynamic
	{
	public:
		static constexpr u64 kMaxCount = Containers::kMaxElementCount;

		TArrayContinuousStorage_Dynamic() : m_Data(nullptr), m_Count(0), m_MaxCount(0) {}

	protected:
		T* _Data() const { return m_Data; }
		u32 _Count() const { return m_Count; }
		void _SetCount(u32 count) { m_Count = count; }
		u32 _Capacity() const { return m_MaxCount; }

		// Moves the live elements into a buffer of exactly newCapacity (>= count) elements;
		// 0 frees the buffer. False (nothing changed) when it cannot be had.
		bool _Reallocate(u64 newCapacity)
		{
			if (newCapacity == 0)
			{
				Containers::FreeElements(m_Data);
				m_Data = nullptr;
				m_MaxCount = 0;
				return true;
			}
			T* data = Containers::ReallocElements<T, Controller::Alignment>("TArray", m_Data, m_Count, newCapacity);
			if (data == nullptr)
				return false;
			m_Data = data;
			m_MaxCount = (u32)newCapacity;
			return true;
		}

		void _SwapStorage(TArrayContinuousStorage_Dynamic& other)
		{
			std::swap(m_Data, other.m_Data);
			std::swap(m_Count, other.m_Count);
			std::swap(m_MaxCount, other.m_MaxCount);
		}

		T* m_Data;
		u32 m_Count;
		u32 m_MaxCount;
	};

	// Inline room for N elements, heap beyond; bit 31 of m_CountAndFlags: on the heap.
	template <typename T, u32 N, typename Controller>
	class TArrayStorage_SemiDynamic
	{
		static_assert(N > 0, "a semi-dynamic array needs inline room");

	public:
		static constexpr u32 kHeapBit = 0x80000000u;
		static constexpr u64 kMaxCount = 0x7FFFFFFFull;

		TArrayStorage_SemiDynamic() : m_CountAndFlags(0), m_HeapCapacity(0), m_Heap(nullptr) {}

		bool OnHeap() const { return (m_CountAndFlags & kHeapBit) != 0; }

	protected:
		T* _Data() const { return OnHeap() ? m_Heap : (T*)m_Inline; }
		u32 _Count() const { return m_CountAndFlags & ~kHeapBit; }
		void _SetCount(u32 count) { m_CountAndFlags = (m_CountAndFlags & kHeapBit) | count; }
		u32 _Capacity() const { return OnHeap() ? m_HeapCapacity : N; }

		// Above N the elements go to (or stay on) the heap; at N or below they come back inside.
		bool _Reallocate(u64 newCapacity)
		{
			const u32 count = _Count();
			if (newCapacity > N)
			{
				if (newCapacity > kMaxCount)
				{
					Containers::ReportImpossibleSize("TSemiDynamicArray", newCapacity, sizeof(T));
					return false;
				}
				if (OnHeap())
				{
					T* data =
						Containers::ReallocElements<T, Controller::Alignment>("TSemiDynamicArray", m_Heap, count, newCapacity);
					if (data == nullptr)
						return false;
					m_Heap = data;
				}
				else
				{
					T* data =
						Containers::ReallocElements<T, Controller::Alignment>("TSemiDynamicArray", nullptr, 0, newCapacity);
					if (data == nullptr)
						return false;
					Containers::RelocateRange(data, (T*)m_Inline, count);
					m_Heap = data;
					m_CountAndFlags |= kHeapBit;
				}
				m_HeapCapacity = (u32)newCapacity;
				return true;
			}
			if (OnHeap())
			{
				Containers::RelocateRange((T*)m_Inline, m_Heap, count);
				Containers::FreeElements(m_Heap);
				m_Heap = nullptr;
				m_HeapCapacity = 0;
				m_CountAndFlags &= ~kHeapBit;
			}
			return true;
		}

		void _SwapStorage(TArrayStorage_SemiDynamic& other)
		{
			// Through a temporary: inline elements must be relocated, heap buffers only exchanged.
			TArrayStorage_SemiDynamic tmp;
			tmp._TakeFrom(other);
			other._TakeFrom(*this);
			_TakeFrom(tmp);
		}

		// Takes the elements of `other` (this holds none); `other` ends empty and inline.
		void _TakeFrom(TArrayStorage_SemiDynamic& other)
		{
			if (other.OnHeap())
			{
				m_Heap = other.m_Heap;
				m_HeapCapacity = other.m_HeapCapacity;
				m_CountAndFlags = other.m_CountAndFlags;
			}
			else
			{
				Containers::RelocateRange((T*)m_Inline, (T*)other.m_Inline, other._Count());
				m_Heap = nullptr;
				m_HeapCapacity = 0;
				m_CountAndFlags = other.m_CountAndFlags;
			}
			other.m_Heap = nullptr;
			other.m_HeapCapacity = 0;
			other.m_CountAndFlags = 0;
		}

		u32 m_CountAndFlags;
		u32 m_HeapCapacity;
		T* m_Heap;
		alignas(T) u8 m_Inline[N * sizeof(T)];
	};

	// The operations shared by the growable arrays, over a storage policy.
	template <typename T, typename Controller, typename Storage>
	class TArray_Base : public Storage
	{
	public:
		typedef T ValueType;
		typedef Controller ControllerType;

		u32 Count() const { return this->_Count(); }
		u32 Capacity() const { return this->_Capacity(); }
		bool Empty() const { return this->_Count() == 0; }
		T* RawDataPointer() const { return this->_Data(); }
		T* Data() const { return this->_Data(); }

		T& operator[](u32 index)
		{
			QZ_ASSERT_MESSAGE(index < Count(), "Index %u out of an array of %u elements", index, Count());
			return this->_Data()[index];
		}
		const T& operator[](u32 index) const
		{
			QZ_ASSERT_MESSAGE(index < Count(), "Index %u out of an array of %u elements", index, Count());
			return this->_Data()[index];
		}
		T& First() { return (*this)[0]; }
		const T& First() const { return (*this)[0]; }
		T& Last() { return (*this)[Count() - 1]; }
		const T& Last() const { return (*this)[Count() - 1]; }

		T* begin() { return this->_Data(); }
		T* end() { return this->_Data() + Count(); }
		const T* begin() const { return this->_Data(); }
		const T* end() const { return this->_Data() + Count(); }

		TMemoryView<const T> View() const { return TMemoryView<const T>(this->_Data(), Count()); }
		TMemoryView<T> ViewForWriting() { return TMemoryView<T>(this->_Data(), Count()); }
		operator TMemoryView<const T>() const { return View(); }

		// Appends; returns the new element's index or INVALID when memory runs out.
		CGuid PushBack(const T& value)
		{
			const u32 count = Count();
			if (QZ_LIKELY(count < Capacity()))
			{
				new (this->_Data() + count) T(value);
				this->_SetCount(count + 1);
				return count;
			}
			if (_Aliases(&value))
			{
				T copy(value);
				return PushBack(std::move(copy));
			}
			if (!_GrowFor((u64)Count() + 1))
				return CGuid::INVALID;
			const u32 index = Count();
			new (this->_Data() + index) T(value);
			this->_SetCount(index + 1);
			return index;
		}
		CGuid PushBack(T&& value)
		{
			const u32 count = Count();
			if (QZ_LIKELY(count < Capacity()))
			{
				new (this->_Data() + count) T(std::move(value));
				this->_SetCount(count + 1);
				return count;
			}
			if (_Aliases(&value))
			{
				T copy(std::move(value));
				return PushBack(std::move(copy));
			}
			if (!_GrowFor((u64)Count() + 1))
				return CGuid::INVALID;
			const u32 index = Count();
			new (this->_Data() + index) T(std::move(value));
			this->_SetCount(index + 1);
			return index;
		}
		// Appends the elements of `view`; returns the index of the first one, or INVALID
		// (nothing appended) when memory runs out.
		CGuid PushBack(TMemoryView<const T> view)
		{
			if (view.Empty())
				return Count();
			// The view may show this array's own elements: find them again after growing.
			const bool aliases = _Aliases(view.Data());
			const u64 offset = aliases ? (u64)(view.Data() - this->_Data()) : 0;
			const u32 index = Count();
			if (!_GrowFor((u64)index + view.Count()))
				return CGuid::INVALID;
			const T* src = aliases ? this->_Data() + offset : view.Data();
			Containers::CopyConstructRange(this->_Data() + index, src, view.Count());
			this->_SetCount(index + view.Count());
			return index;
		}
		template <typename... Args>
		CGuid Emplace(Args&&... args)
		{
			if (!_GrowFor((u64)Count() + 1))
				return CGuid::INVALID;
			const u32 index = Count();
			new (this->_Data() + index) T(std::forward<Args>(args)...);
			this->_SetCount(index + 1);
			return index;
		}

		CGuid PushFront(const T& value) { return Insert(value, 0); }

		// Inserts before `index` (index = Count() appends), keeping the order.
		CGuid Insert(const T& value, u32 index)
		{
			if (_Aliases(&value))
			{
				T copy(value);
				return _Insert(std::move(copy), index);
			}
			return _Insert(value, index);
		}
		CGuid Insert(T&& value, u32 index)
		{
			if (_Aliases(&value))
			{
				T copy(std::move(value));
				return _Insert(std::move(copy), index);
			}
			return _Insert(std::move(value), index);
		}
		CGuid InsertDefault(u32 index) { return _Insert(T(), index); }

		// Destroys the element and moves the last one into its place (order not kept).
		void Remove(u32 index)
		{
			const u32 count = Count();
			QZ_ASSERT_MESSAGE(index < count, "Index %u out of an array of %u elements", index, count);
			if (index >= count)
				return;
			T* data = this->_Data();
			data[index].~T();
			if (index != count - 1)
				Containers::RelocateRange(data + index, data + count - 1, 1);
			this->_SetCount(count - 1);
		}
		void Remove_AndKeepOrder(u32 index) { Remove_AndKeepOrder(index, index + 1); }
		// Removes [first, end) and moves the tail down over it.
		void Remove_AndKeepOrder(u32 first, u32 end)
		{
			const u32 count = Count();
			QZ_ASSERT_MESSAGE(first <= end && end <= count, "Range [%u, %u) out of an array of %u elements", first,
							  end, count);
			if (first >= end || end > count)
				return;
			T* data = this->_Data();
			Containers::DestroyRange(data + first, end - first);
			Containers::ShiftDown(data, first, end, count);
			this->_SetCount(count - (end - first));
		}

		T PopBack()
		{
			QZ_ASSERT_MESSAGE(!Empty(), "PopBack on an empty array");
			T value(std::move(Last()));
			Remove(Count() - 1);
			return value;
		}
		T Pop() { return PopBack(); }
		T PopFront()
		{
			QZ_ASSERT_MESSAGE(!Empty(), "PopFront on an empty array");
			T value(std::move(First()));
			Remove_AndKeepOrder(0);
			return value;
		}

		// Shrinking destroys the elements past `count` and keeps the capacity; growing
		// allocates exactly `count` without a buffer, the controller's size otherwise,
		// and default-constructs the new elements.
		bool Resize(u32 count)
		{
			const u32 oldCount = Count();
			if (count <= oldCount)
			{
				Containers::DestroyRange(this->_Data() + count, oldCount - count);
				this->_SetCount(count);
				return true;
			}
			if (count > Capacity())
			{
				const u64 capacity =
					Capacity() == 0 ? (u64)count : Containers::GrownCapacity<Controller>(count, Storage::kMaxCount);
				if (!this->_Reallocate(capacity))
					return false;
			}
			Containers::DefaultConstructRange(this->_Data() + oldCount, count - oldCount);
			this->_SetCount(count);
			return true;
		}
		// Resize that leaves the capacity at exactly `count`.
		bool HardResize(u32 count)
		{
			if (count > Capacity())
			{
				if (!this->_Reallocate(count))
					return false;
			}
			if (!Resize(count))
				return false;
			if (Capacity() != count)
				this->_Reallocate(count); // shrinking cannot lose the elements: on failure the larger buffer stays
			return true;
		}
		// Capacity of at least `count`, allocating exactly `count` when it must grow.
		bool Reserve(u32 count) { return count <= Capacity() || this->_Reallocate(count); }
		// Capacity of at least `count`, growing by the controller's rule.
		bool GrowedReserve(u32 count) { return _GrowFor(count); }
		// Capacity down to the count (frees the buffer of an empty array).
		void Condense()
		{
			if (Capacity() != Count())
				this->_Reallocate(Count());
		}
		// Destroys the elements, keeps the buffer.
		void Clear()
		{
			Containers::DestroyRange(this->_Data(), Count());
			this->_SetCount(0);
		}
		// Destroys the elements and frees the buffer.
		void Clean()
		{
			Clear();
			this->_Reallocate(0);
		}

		CGuid IndexOf(const T& value) const
		{
			const T* data = this->_Data();
			for (u32 i = 0, n = Count(); i < n; ++i)
			{
				if (data[i] == value)
					return i;
			}
			return CGuid::INVALID;
		}
		bool Contains(const T& value) const { return IndexOf(value).Valid(); }
		// Index of the element at `ptr`, or INVALID when it does not point at one of them.
		CGuid IndexOfElementFromRawPointerInArray(const T* ptr) const
		{
			const T* data = this->_Data();
			if (ptr < data || ptr >= data + Count())
				return CGuid::INVALID;
			return (u32)(ptr - data);
		}

	protected:
		bool _Aliases(const T* ptr) const
		{
			const T* data = this->_Data();
			return data != nullptr && ptr >= data && ptr < data + Count();
		}

		bool _GrowFor(u64 needed)
		{
			if (needed <= Capacity())
				return true;
			return this->_Reallocate(Containers::GrownCapacity<Controller>(needed, Storage::kMaxCount));
		}

		template <typename U>
		CGuid _Insert(U&& value, u32 index)
		{
			const u32 count = Count();
			QZ_ASSERT_MESSAGE(index <= count, "Insertion index %u past the end of an array of %u elements", index,
							  count);
			if (index > count)
				return CGuid::INVALID;
			if (!_GrowFor((u64)count + 1))
				return CGuid::INVALID;
			T* data = this->_Data();
			Containers::ShiftUp(data, index, count, 1);
			new (data + index) T(std::forward<U>(value));
			this->_SetCount(count + 1);
			return index;
		}

		// Copies `other` into this empty array: capacity grows to exactly other's count when
		// smaller; the array stays empty when that fails.
		bool _CopyFrom(TMemoryView<const T> other)
		{
			Clear();
			if (other.Count() > Capacity() && !this->_Reallocate(other.Count()))
				return false;
			Containers::CopyConstructRange(this->_Data(), other.Data(), other.Count());
			this->_SetCount(other.Count());
			return true;
		}
	};

	template <typename T, typename Controller = CArrayDefaultController>
	class TArray : public TArray_Base<T, Controller, TArrayContinuousStorage_Dynamic<T, Controller>>
	{
		typedef TArray_Base<T, Controller, TArrayContinuousStorage_Dynamic<T, Controller>> Super;

	public:
		TArray() {}
		~TArray() { this->Clean(); }
		// Copies leave this array empty when memory runs out.
		TArray(const TArray& other) { this->_CopyFrom(other.View()); }
		TArray(TArray&& other) noexcept { this->_SwapStorage(other); }
		explicit TArray(TMemoryView<const T> view) { this->_CopyFrom(view); }
		TArray& operator=(const TArray& other)
		{
			if (this != &other)
				this->_CopyFrom(other.View());
			return *this;
		}
		TArray& operator=(TArray&& other) noexcept
		{
			if (this != &other)
			{
				this->Clean();
				this->_SwapStorage(other);
			}
			return *this;
		}
		// Copies `other`; false (this left empty) when memory runs out.
		bool Copy(const TArray& other) { return this == &other || this->_CopyFrom(other.View()); }

		void Swap(TArray& other) { this->_SwapStorage(other); }

		// Moves the elements of `other` to the end of this array and leaves `other` empty.
		// When this array holds fewer elements the buffers are exchanged first, so the result
		// is other's elements followed by this array's former ones. False (both unchanged)
		// when memory runs out.
		bool Merge(TArray& other)
		{
			if (this == &other || other.Empty())
				return true;
			const bool swapped = this->Count() < other.Count();
			if (swapped)
				this->_SwapStorage(other);
			const u32 count = this->Count();
			const u32 extra = other.Count();
			if (!this->_GrowFor((u64)count + extra))
			{
				if (swapped)
					this->_SwapStorage(other);
				return false;
			}
			Containers::RelocateRange(this->m_Data + count, other.m_Data, extra);
			this->m_Count = count + extra;
			other.m_Count = 0;
			return true;
		}

		bool operator==(const TArray& other) const
		{
			if (this->Count() != other.Count())
				return false;
			for (u32 i = 0; i < this->Count(); ++i)
			{
				if (!(this->m_Data[i] == other.m_Data[i]))
					return false;
			}
			return true;
		}
		bool operator!=(const TArray& other) const { return !(*this == other); }
	};

	template <typename T, u32 N, typename Controller = CArrayDefaultController>
	class TSemiDynamicArray : public TArray_Base<T, Controller, TArrayStorage_SemiDynamic<T, N, Controller>>
	{
	public:
		TSemiDynamicArray() {}
		~TSemiDynamicArray() { this->Clean(); }
		TSemiDynamicArray(const TSemiDynamicArray& other) { this->_CopyFrom(other.View()); }
		TSemiDynamicArray(TSemiDynamicArray&& other) noexcept { this->_TakeFrom(other); }
		TSemiDynamicArray& operator=(const TSemiDynamicArray& other)
		{
			if (this != &other)
				this->_CopyFrom(other.View());
			return *this;
		}
		TSemiDynamicArray& operator=(TSemiDynamicArray&& other) noexcept
		{
			if (this != &other)
			{
				this->Clean();
				this->_TakeFrom(other);
			}
			return *this;
		}
		bool Copy(const TSemiDynamicArray& other) { return this == &other || this->_CopyFrom(other.View()); }
		void Swap(TSemiDynamicArray& other) { this->_SwapStorage(other); }
	};

	// N elements in place, all constructed.
	template <typename T, u32 N>
	class TStaticArray
	{
	public:
		static constexpr u32 Count() { return N; }
		T* Data() { return m_Data; }
		const T* Data() const { return m_Data; }
		T& operator[](u32 index)
		{
			QZ_ASSERT_MESSAGE(index < N, "Index %u out of a static array of %u elements", index, N);
			return m_Data[index];
		}
		const T& operator[](u32 index) const
		{
			QZ_ASSERT_MESSAGE(index < N, "Index %u out of a static array of %u elements", index, N);
			return m_Data[index];
		}
		T* begin() { return m_Data; }
		T* end() { return m_Data + N; }
		const T* begin() const { return m_Data; }
		const T* end() const { return m_Data + N; }
		TMemoryView<const T> View() const { return TMemoryView<const T>(m_Data, N); }
		TMemoryView<T> ViewForWriting() { return TMemoryView<T>(m_Data, N); }

		T m_Data[N];
	};

	// A u32 count and room for N elements in place, never on the heap.
	template <typename T, u32 N>
	class TStaticCountedArray
	{
	public:
		TStaticCountedArray() : m_Count(0) {}
		~TStaticCountedArray() { Clear(); }
		TStaticCountedArray(const TStaticCountedArray& other) : m_Count(0) { *this = other; }
		TStaticCountedArray& operator=(const TStaticCountedArray& other)
		{
			if (this != &other)
			{
				Clear();
				Containers::CopyConstructRange(Data(), other.Data(), other.m_Count);
				m_Count = other.m_Count;
			}
			return *this;
		}

		static constexpr u32 Capacity() { return N; }
		u32 Count() const { return m_Count; }
		bool Empty() const { return m_Count == 0; }
		bool Full() const { return m_Count == N; }
		T* Data() { return (T*)m_Storage; }
		const T* Data() const { return (const T*)m_Storage; }

		T& operator[](u32 index)
		{
			QZ_ASSERT_MESSAGE(index < m_Count, "Index %u out of an array of %u elements", index, m_Count);
			return Data()[index];
		}
		const T& operator[](u32 index) const
		{
			QZ_ASSERT_MESSAGE(index < m_Count, "Index %u out of an array of %u elements", index, m_Count);
			return Data()[index];
		}
		T* begin() { return Data(); }
		T* end() { return Data() + m_Count; }
		const T* begin() const { return Data(); }
		const T* end() const { return Data() + m_Count; }
		TMemoryView<const T> View() const { return TMemoryView<const T>(Data(), m_Count); }
		TMemoryView<T> ViewForWriting() { return TMemoryView<T>(Data(), m_Count); }

		// INVALID when full.
		CGuid PushBack(const T& value)
		{
			if (m_Count == N)
				return CGuid::INVALID;
			new (Data() + m_Count) T(value);
			return m_Count++;
		}
		// False when `count` exceeds N.
		bool Resize(u32 count)
		{
			if (count > N)
				return false;
			if (count < m_Count)
				Containers::DestroyRange(Data() + count, m_Count - count);
			else
				Containers::DefaultConstructRange(Data() + m_Count, count - m_Count);
			m_Count = count;
			return true;
		}
		void Remove_AndKeepOrder(u32 index)
		{
			QZ_ASSERT_MESSAGE(index < m_Count, "Index %u out of an array of %u elements", index, m_Count);
			if (index >= m_Count)
				return;
			Data()[index].~T();
			Containers::ShiftDown(Data(), index, index + 1, m_Count);
			--m_Count;
		}
		void Clear()
		{
			Containers::DestroyRange(Data(), m_Count);
			m_Count = 0;
		}

	private:
		u32 m_Count;
		alignas(T) u8 m_Storage[N * sizeof(T)];
	};
}
