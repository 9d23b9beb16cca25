//----------------------------------------------------------------------------
// kr_containers_slotarray.h - arrays of reusable slots and chunked arrays.
// TSlotArray<T>: one buffer of slots; an empty slot holds the type's empty value
//   (TSlotArrayTraits: null pointer, default value). Indices of stored elements
//   stay stable; freed slots are reused lowest first (m_FirstFreeSlot is a hint:
//   no free slot lies below it). The buffer may move when it grows.
// TChunkedSlotArray<T, 128>: slots in chunks that never move (pointers to
//   elements stay valid), a free-index stack popped lowest first.
// TChunkedArray<T, 128>: an append-only array in chunks that never move.
// Threads: one thread at a time per container.
//----------------------------------------------------------------------------
#pragma once

#include "layer_0/kr_containers/kr_containers_array.h"

namespace QuarzelFX
{
	// What an empty slot holds. Specialise for types whose empty value is not T().
	template <typename T, typename _Enable = void>
	struct TSlotArrayTraits
	{
		static T Empty() { return T(); }
		static bool IsEmpty(const T& value) { return value == T(); }
	};
	// A string slot is empty when it holds no string or an empty one.
	template <typename T>
	struct TSlotArrayTraits<T, typename std::enable_if<Containers::TIsStringKey<T>::Value>::type>
	{
		static T Empty() { return T(); }
		static bool IsEmpty(const T& value) { return value.Empty(); }
	};

	template <typename T, typename Controller = CArrayDefaultController>
	class TSlotArray
	{
	public:
		typedef TSlotArrayTraits<T> Traits;

		TSlotArray() : m_UsedSlots(0), m_FirstFreeSlot(0) {}

		u32 Count() const { return m_Slots.Count(); } // slots, used or not
		u32 UsedSlots() const { return m_UsedSlots; }
		bool Empty() const { return m_UsedSlots == 0; }
		T& operator[](u32 index) { return m_Slots[index]; }
		const T& operator[](u32 index) const { return m_Slots[index]; }
		bool IsSlotUsed(u32 index) const { return index < m_Slots.Count() && !Traits::IsEmpty(m_Slots[index]); }
		TMemoryView<const T> View() const { return m_Slots.View(); }

		// Index of an empty slot at or after the hint, growing the buffer (new slots empty)
		// when there is none; INVALID when memory runs out. The slot stays empty: Insert
		// or Store fills it.
		CGuid FindFreeSlotIFN()
		{
			const u32 count = m_Slots.Count();
			for (u32 i = m_FirstFreeSlot; i < count; ++i)
			{
				if (Traits::IsEmpty(m_Slots[i]))
				{
					m_FirstFreeSlot = i;
					return i;
				}
			}
			const u64 grown = Containers::GrownCapacity<Controller>((u64)count + 1, Containers::kMaxElementCount);
			if (grown > Containers::kMaxElementCount)
			{
				Containers::ReportImpossibleSize("TSlotArray", grown, sizeof(T));
				return CGuid::INVALID;
			}
			if (!m_Slots.HardResize((u32)grown))
				return CGuid::INVALID;
			for (u32 i = count; i < (u32)grown; ++i)
				m_Slots[i] = Traits::Empty();
			m_FirstFreeSlot = count;
			return count;
		}

		// Stores `value` (not the empty value) in a free slot; returns its index or INVALID.
		CGuid Insert(const T& value)
		{
			QZ_ASSERT_MESSAGE(!Traits::IsEmpty(value), "The empty value cannot be stored in a slot array");
			const CGuid slot = FindFreeSlotIFN();
			if (!slot.Valid())
				return CGuid::INVALID;
			Store(slot, value);
			return slot;
		}

		// Fills the empty slot `index` (from FindFreeSlotIFN) and moves the hint past it.
		void Store(u32 index, const T& value)
		{
			QZ_ASSERT_MESSAGE(index < m_Slots.Count() && Traits::IsEmpty(m_Slots[index]),
							  "Slot %u is not a free slot", index);
			m_Slots[index] = value;
			++m_UsedSlots;
			if (index == m_FirstFreeSlot)
				m_FirstFreeSlot = index + 1;
		}

		// Empties the slot; the hint comes down to it when lower.
		void FreeSlot(u32 index)
		{
			QZ_ASSERT_MESSAGE(IsSlotUsed(index), "Slot %u is not in use", index);
			if (!IsSlotUsed(index))
				return;
			m_Slots[index] = Traits::Empty();
			--m_UsedSlots;
			if (index < m_FirstFreeSlot)
				m_FirstFreeSlot = index;
		}

		// Empties every slot and keeps the buffer.
		void Clear()
		{
			for (T& slot : m_Slots)
				slot = Traits::Empty();
			m_UsedSlots = 0;
			m_FirstFreeSlot = 0;
		}
		// Frees everything.
		void Clean()
		{
			m_Slots.Clean();
			m_UsedSlots = 0;
			m_FirstFreeSlot = 0;
		}

	private:
		TArray<T, Controller> m_Slots;
		u32 m_UsedSlots;
		u32 m_FirstFreeSlot;
	};

	// What a free slot of a chunked slot array holds.
	template <typename T>
	struct TChunkedSlotArrayTraits
	{
		static T Invalid() { return T(); }
	};

	template <typename T, u32 _ChunkSize = 128, typename Controller = CArrayDefaultController>
	class TChunkedSlotArray
	{
		static_assert(_ChunkSize > 0 && (_ChunkSize & (_ChunkSize - 1)) == 0, "chunk size must be a power of two");

	public:
		typedef TChunkedSlotArrayTraits<T> Traits;
		static constexpr u32 kChunkSize = _ChunkSize;

		TChunkedSlotArray() : m_UsedSlots(0) {}
		~TChunkedSlotArray() { Clean(); }
		TChunkedSlotArray(const TChunkedSlotArray&) = delete;
		TChunkedSlotArray& operator=(const TChunkedSlotArray&) = delete;

		u32 SlotCount() const { return m_Chunks.Count() * kChunkSize; }
		u32 UsedSlots() const { return m_UsedSlots; }

		T& operator[](u32 index)
		{
			QZ_ASSERT_MESSAGE(index < SlotCount(), "Slot %u out of %u", index, SlotCount());
			return m_Chunks[index / kChunkSize][index % kChunkSize];
		}
		const T& operator[](u32 index) const
		{
			QZ_ASSERT_MESSAGE(index < SlotCount(), "Slot %u out of %u", index, SlotCount());
			return m_Chunks[index / kChunkSize][index % kChunkSize];
		}

		// Takes a free slot (lowest freed first; a new chunk when none) and returns its
		// index; INVALID, with nothing changed, when memory runs out.
		CGuid AllocSlot()
		{
			if (m_FreeSlots.Empty())
			{
				const u32 chunkIndex = m_Chunks.Count();
				if ((u64)(chunkIndex + 1) * kChunkSize > Containers::kMaxElementCount)
				{
					Containers::ReportImpossibleSize("TChunkedSlotArray", (u64)(chunkIndex + 1) * kChunkSize, sizeof(T));
					return CGuid::INVALID;
				}
				T* chunk = (T*)Mem::_RawAlloc(sizeof(T) * kChunkSize, alignof(T) > 16 ? (u32)alignof(T) : 0);
				if (chunk == nullptr)
					return CGuid::INVALID;
				if (!m_FreeSlots.Reserve(kChunkSize - 1) || !m_Chunks.PushBack(chunk).Valid())
				{
					Mem::_RawFree(chunk);
					return CGuid::INVALID;
				}
				for (u32 i = 0; i < kChunkSize; ++i)
					new (chunk + i) T(Traits::Invalid());
				const u32 first = chunkIndex * kChunkSize;
				for (u32 i = kChunkSize - 1; i >= 1; --i)
					m_FreeSlots.PushBack(first + i); // room reserved above
				++m_UsedSlots;
				return first;
			}
			++m_UsedSlots;
			return m_FreeSlots.PopBack();
		}

		// Stores `value` in a new slot; INVALID when memory runs out.
		CGuid Insert(const T& value)
		{
			const CGuid slot = AllocSlot();
			if (slot.Valid())
				(*this)[slot] = value;
			return slot;
		}

		// Resets the slot to the invalid value and makes it free again.
		void FreeSlot(u32 index)
		{
			QZ_ASSERT_MESSAGE(index < SlotCount(), "Slot %u out of %u", index, SlotCount());
			if (index >= SlotCount())
				return;
			(*this)[index] = Traits::Invalid();
			// The freed slot is the next one taken. When the stack cannot grow the slot is
			// only lost for reuse; the element is released all the same.
			m_FreeSlots.PushBack(index);
			--m_UsedSlots;
		}

		void Clean()
		{
			for (T* chunk : m_Chunks)
			{
				Containers::DestroyRange(chunk, kChunkSize);
				Mem::_RawFree(chunk);
			}
			m_Chunks.Clean();
			m_FreeSlots.Clean();
			m_UsedSlots = 0;
		}

	private:
		TArray<T*, Controller> m_Chunks;
		TArray<u32, Controller> m_FreeSlots;
		u32 m_UsedSlots;
	};

	// Append-only array stored in chunks of _ChunkSize elements that never move.
	// Chunks are 16-byte aligned and zero-filled before their elements are built.
	template <typename T, u32 _ChunkSize = 128, typename Controller = CArrayDefaultController>
	class TChunkedArray
	{
		static_assert(_ChunkSize > 0 && (_ChunkSize & (_ChunkSize - 1)) == 0, "chunk size must be a power of two");

	public:
		static constexpr u32 kChunkSize = _ChunkSize;

		TChunkedArray() : m_Count(0) {}
		~TChunkedArray() { Clean(); }
		TChunkedArray(const TChunkedArray&) = delete;
		TChunkedArray& operator=(const TChunkedArray&) = delete;

		u32 Count() const { return m_Count; }
		bool Empty() const { return m_Count == 0; }
		T& operator[](u32 index)
		{
			QZ_ASSERT_MESSAGE(index < m_Count, "Index %u out of a chunked array of %u elements", index, m_Count);
			return m_Chunks[index / kChunkSize][index % kChunkSize];
		}
		const T& operator[](u32 index) const
		{
			QZ_ASSERT_MESSAGE(index < m_Count, "Index %u out of a chunked array of %u elements", index, m_Count);
			return m_Chunks[index / kChunkSize][index % kChunkSize];
		}

		// Appends; the element never moves afterwards. INVALID when memory runs out.
		CGuid PushBack(const T& value)
		{
			T* slot = _NewSlot();
			if (slot == nullptr)
				return CGuid::INVALID;
			new (slot) T(value);
			return m_Count++;
		}
		template <typename... Args>
		CGuid Emplace(Args&&... args)
		{
			T* slot = _NewSlot();
			if (slot == nullptr)
				return CGuid::INVALID;
			new (slot) T(std::forward<Args>(args)...);
			return m_Count++;
		}

		// Destroys the elements and keeps the chunks.
		void Clear()
		{
			for (u32 i = 0; i < m_Count; ++i)
				(*this)[i].~T();
			m_Count = 0;
		}
		void Clean()
		{
			Clear();
			for (T* chunk : m_Chunks)
				Mem::_RawFree(chunk);
			m_Chunks.Clean();
		}

	private:
		T* _NewSlot()
		{
			if (m_Count == Containers::kMaxElementCount)
			{
				Containers::ReportImpossibleSize("TChunkedArray", (u64)m_Count + 1, sizeof(T));
				return nullptr;
			}
			const u32 chunkIndex = m_Count / kChunkSize;
			if (chunkIndex == m_Chunks.Count())
			{
				const u32 alignment = alignof(T) > 16 ? (u32)alignof(T) : 16;
				T* chunk = (T*)Mem::_RawAlloc(sizeof(T) * kChunkSize, alignment);
				if (chunk == nullptr)
					return nullptr;
				if (!m_Chunks.PushBack(chunk).Valid())
				{
					Mem::_RawFree(chunk);
					return nullptr;
				}
				memset((void*)chunk, 0, sizeof(T) * kChunkSize);
			}
			return m_Chunks[chunkIndex] + (m_Count % kChunkSize);
		}

		TArray<T*, Controller> m_Chunks;
		u32 m_Count;
	};
}
