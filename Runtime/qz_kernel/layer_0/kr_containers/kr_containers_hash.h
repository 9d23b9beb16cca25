//----------------------------------------------------------------------------
// kr_containers_hash.h - hash maps.
// TFastHashMap<T, Traits>: open addressing over a power-of-two slot buffer of
//   small values. Traits give the hash, the key equality and two reserved
//   values: Invalid (empty slot: a lookup stops) and Probe (removed slot: a
//   lookup goes on). Probing visits start, start + 1, + 2, + 3 ... (steps grow
//   by one, wrapped by the mask), which reaches every slot of a power-of-two
//   table. The load stays at or below one half.
// THashMap<V, K, H>: chained map; each of a power-of-two number of cells holds a
//   doubly linked list of elements (key, cached hash, value). Values never move
//   (pointers stay valid until their element is removed). Element storage is
//   pooled and given back by Clean (or Resize(0)), not by Remove.
// Failures (memory) leave the map unchanged and are reported by the result.
// Threads: one thread at a time per map.
//----------------------------------------------------------------------------
#pragma once

#include "layer_0/kr_containers/kr_containers_array.h"
#include "kr_hash.h"

namespace QuarzelFX
{
	// Hash of a value's bytes with a raw hasher; the byte size is also the seed (as for
	// strings, whose seed is their length). Specialise for types with indirect content.
	template <typename T, typename _RawHasher = CRawHasher_Murmur3, typename _Enable = void>
	struct TTypeHasher
	{
		static u32 Hash(const T& value) { return _RawHasher::Hash(&value, (u32)sizeof(T), (u32)sizeof(T)); }
	};

	namespace Containers
	{
		// CRawHasher_Murmur3::Hash(&word, size, size) for a value of 1 to 8 bytes, inline: in a
		// hash-map lookup of a small key the call would cost more than the whole probe.
		// (Up to 8 bytes the digest only takes the first tail word: k2 and the block loop stay idle.)
		QZ_FORCEINLINE u32 Murmur3OfSmallValue(u64 word, u32 size)
		{
			auto fmix = [](u64 k) {
				k ^= k >> 33;
				k *= 0xFF51AFD7ED558CCDull;
				k ^= k >> 33;
				k *= 0xC4CEB9FE1A85EC53ull;
				k ^= k >> 33;
				return k;
			};
			u64 k1 = word * 0x87C37B91114253D5ull;
			k1 = (k1 << 31) | (k1 >> 33);
			k1 *= 0x4CF5AD432745937Full;
			u64 h1 = ((u64)size ^ k1) ^ size;
			u64 h2 = (u64)size ^ size;
			h1 += h2;
			h2 += h1;
			h1 = fmix(h1);
			h2 = fmix(h2);
			return (u32)(h1 + h2);
		}
	}

	// Integer, enum and pointer keys of 4 or 8 bytes: the same hash, computed inline.
	template <typename T>
	struct TTypeHasher<T, CRawHasher_Murmur3,
					   typename std::enable_if<(std::is_integral<T>::value || std::is_enum<T>::value ||
												std::is_pointer<T>::value) &&
											   (sizeof(T) == 4 || sizeof(T) == 8)>::type>
	{
		static QZ_FORCEINLINE u32 Hash(const T& value)
		{
			u64 word = 0;
			memcpy(&word, &value, sizeof(T)); // little-endian: the bytes in hash order
			return Containers::Murmur3OfSmallValue(word, (u32)sizeof(T));
		}
	};

	// String keys hash their text, with its byte length as the seed.
	template <typename T>
	struct TTypeHasher<T, CRawHasher_Murmur3, typename std::enable_if<Containers::TIsStringKey<T>::Value>::type>
	{
		static u32 Hash(const T& string) { return CRawHasher_Murmur3::Hash(string.Data(), string.Length(), string.Length()); }
	};

	// Probe sequence of TFastHashMap: the step grows by one at each collision.
	class CFastHashMapProbe_PseudoQuadratic
	{
	public:
		// A lookup that needs more probes than this shows a poor hash.
		static constexpr u32 HugeProbeCount = 20;
		static QZ_FORCEINLINE u32 Next(u32 slot, u32 step, u32 mask) { return (slot + step) & mask; }
	};

	template <typename _Probe, u32 _MinSize, u32 _Alignment>
	struct TFastHashMapDefaultController
	{
		typedef _Probe Probe;
		static constexpr u32 MinSize = _MinSize;
		static constexpr u32 Alignment = _Alignment;
		static_assert((_MinSize & (_MinSize - 1)) == 0 && _MinSize > 0, "minimum size must be a power of two");
	};

	// Default traits for integer and enum keys: all ones is Invalid, all ones - 1 is Probe
	// (neither may be stored).
	template <typename T, typename _Hasher = TTypeHasher<T, CRawHasher_Murmur3>>
	struct TFastHashMapTraits
	{
		typedef TFastHashMapDefaultController<CFastHashMapProbe_PseudoQuadratic, 32, 16> Controller;
		static constexpr T Invalid = (T)~(T)0;
		static constexpr T Probe = (T)(~(T)0 - 1);

		static u32 Hash(const T& value) { return _Hasher::Hash(value); }
		static bool Equal(const T& a, const T& b) { return a == b; }
	};

	template <typename T, typename _Traits = TFastHashMapTraits<T>>
	class TFastHashMap
	{
	public:
		typedef _Traits Traits;
		typedef typename _Traits::Controller Controller;
		typedef typename Controller::Probe ProbeType;

		TFastHashMap() : m_Slots(nullptr), m_Size(0), m_Count(0), m_RemovedCount(0) {}
		~TFastHashMap() { Clean(); }
		TFastHashMap(const TFastHashMap&) = delete;
		TFastHashMap& operator=(const TFastHashMap&) = delete;

		u32 Count() const { return m_Count; }
		u32 Size() const { return m_Size; }
		u32 SlotWrapMask() const { return m_Size - 1; }
		bool Empty() const { return m_Count == 0; }
		static u32 Hash(const T& value) { return Traits::Hash(value); }

		// Whether slot `index` holds an element (neither Invalid nor Probe).
		bool IsSlotUsed(u32 index) const { return index < m_Size && _IsLive(m_Slots[index]); }
		T& At(u32 index)
		{
			QZ_ASSERT_MESSAGE(index < m_Size, "Slot %u out of a map of %u slots", index, m_Size);
			return m_Slots[index];
		}
		const T& At(u32 index) const
		{
			QZ_ASSERT_MESSAGE(index < m_Size, "Slot %u out of a map of %u slots", index, m_Size);
			return m_Slots[index];
		}

		// Slot of the element equal to `value`, or INVALID.
		CGuid IndexOf(const T& value) const { return IndexOf_Prehashed(value, Hash(value)); }
		CGuid IndexOf_Prehashed(const T& value, u32 hash) const
		{
			if (m_Size == 0)
				return CGuid::INVALID;
			const u32 mask = m_Size - 1;
			u32 slot = hash & mask;
			for (u32 step = 1; step <= m_Size; ++step)
			{
				const T& s = m_Slots[slot];
				if (Traits::Equal(s, value))
					return slot;
				if (Traits::Equal(s, Traits::Invalid))
					return CGuid::INVALID;
				slot = ProbeType::Next(slot, step, mask);
			}
			return CGuid::INVALID;
		}

		// Inserts `value` unless an equal element is present; returns the slot of the element
		// (new or existing), or INVALID when the map cannot grow (the map is then unchanged).
		CGuid Insert(const T& value) { return Insert_Prehashed(value, Hash(value)); }
		CGuid Insert_Prehashed(const T& value, u32 hash)
		{
			if (2 * (u64)m_Count + 1 > m_Size)
			{
				const u64 grown = 2 * (u64)m_Size > Controller::MinSize ? 2 * (u64)m_Size : Controller::MinSize;
				if (!Resize(grown > 0x80000000ull ? 0xFFFFFFFFu : (u32)grown))
					return CGuid::INVALID;
			}
			else if (2 * ((u64)m_Count + m_RemovedCount) + 1 > m_Size)
			{
				// Removed slots keep lookups going: rebuild the table before none is empty.
				if (!Resize(m_Size))
					return CGuid::INVALID;
			}
			return UnsafeInsert_Prehashed(value, hash);
		}
		// Insertion without growth: the caller guarantees a free slot.
		CGuid UnsafeInsert(const T& value) { return UnsafeInsert_Prehashed(value, Hash(value)); }
		CGuid UnsafeInsert_Prehashed(const T& value, u32 hash)
		{
			QZ_ASSERT_MESSAGE(_IsLive(value), "The Invalid and Probe values cannot be stored in a TFastHashMap");
			QZ_ASSERT_MESSAGE(m_Count + m_RemovedCount < m_Size, "TFastHashMap is full: use Insert, which grows it");
			if (m_Size == 0 || !_IsLive(value))
				return CGuid::INVALID;
			const u32 mask = m_Size - 1;
			u32 slot = hash & mask;
			u32 reusable = CGuid::INVALID;
			for (u32 step = 1; step <= m_Size; ++step)
			{
				T& s = m_Slots[slot];
				if (Traits::Equal(s, value))
					return slot;
				if (Traits::Equal(s, Traits::Invalid))
				{
					if (reusable != CGuid::INVALID)
					{
						slot = reusable;
						--m_RemovedCount;
					}
					m_Slots[slot] = value;
					++m_Count;
					return slot;
				}
				if (reusable == CGuid::INVALID && Traits::Equal(s, Traits::Probe))
					reusable = slot;
				slot = ProbeType::Next(slot, step, mask);
			}
			if (reusable != CGuid::INVALID)
			{
				m_Slots[reusable] = value;
				--m_RemovedCount;
				++m_Count;
				return reusable;
			}
			return CGuid::INVALID;
		}

		// Removes the element of slot `index`; the slot becomes Probe so that lookups go on.
		void RemoveAt(u32 index)
		{
			QZ_ASSERT_MESSAGE(IsSlotUsed(index), "Slot %u holds no element", index);
			if (!IsSlotUsed(index))
				return;
			m_Slots[index] = Traits::Probe;
			--m_Count;
			++m_RemovedCount;
		}
		bool Remove(const T& value)
		{
			const CGuid slot = IndexOf(value);
			if (!slot.Valid())
				return false;
			RemoveAt(slot);
			return true;
		}

		// Rebuilds the table with `size` slots (rounded up to a power of two, at least the
		// controller's minimum, and more than twice the count). False (unchanged) when
		// memory runs out or the size cannot be represented.
		bool Resize(u32 size)
		{
			u64 wanted = size < Controller::MinSize ? Controller::MinSize : size;
			if (wanted < 2 * (u64)m_Count + 1)
				wanted = 2 * (u64)m_Count + 1;
			const u32 newSize = wanted > 0x80000000ull ? 0 : Containers::NextPowerOfTwo((u32)wanted);
			u64 bytes;
			if (newSize == 0)
			{
				Containers::ReportImpossibleSize("TFastHashMap", wanted, sizeof(T));
				return false;
			}
			if (!Containers::CheckedByteSize("TFastHashMap", newSize, sizeof(T), bytes))
				return false;
			T* slots = (T*)Mem::_RawAlloc(bytes, Controller::Alignment);
			if (slots == nullptr)
				return false;
			for (u32 i = 0; i < newSize; ++i)
				new (slots + i) T(Traits::Invalid);
			T* oldSlots = m_Slots;
			const u32 oldSize = m_Size;
			m_Slots = slots;
			m_Size = newSize;
			m_Count = 0;
			m_RemovedCount = 0;
			for (u32 i = 0; i < oldSize; ++i)
			{
				if (_IsLive(oldSlots[i]))
					UnsafeInsert_Prehashed(oldSlots[i], Hash(oldSlots[i]));
			}
			_FreeSlots(oldSlots, oldSize);
			return true;
		}

		// Empties every slot, keeps the table.
		void Clear()
		{
			for (u32 i = 0; i < m_Size; ++i)
				m_Slots[i] = Traits::Invalid;
			m_Count = 0;
			m_RemovedCount = 0;
		}
		// Frees the table.
		void Clean()
		{
			_FreeSlots(m_Slots, m_Size);
			m_Slots = nullptr;
			m_Size = 0;
			m_Count = 0;
			m_RemovedCount = 0;
		}

	private:
		static bool _IsLive(const T& value)
		{
			return !Traits::Equal(value, Traits::Invalid) && !Traits::Equal(value, Traits::Probe);
		}
		static void _FreeSlots(T* slots, u32 size)
		{
			Containers::DestroyRange(slots, size);
			Mem::_RawFree(slots);
		}

		T* m_Slots;
		u32 m_Size;
		u32 m_Count;
		u32 m_RemovedCount; // Probe slots: counted so that a table never runs out of Invalid ones
	};

	namespace Containers
	{
		// Key equality of THashMap; specialise for keys without operator==.
		template <typename K, typename _Enable = void>
		struct TKeyEqual
		{
			static bool Equal(const K& a, const K& b) { return a == b; }
		};
		// Strings compare byte for byte (case-sensitive); empty equals empty.
		template <typename K>
		struct TKeyEqual<K, typename std::enable_if<TIsStringKey<K>::Value>::type>
		{
			static bool Equal(const K& a, const K& b)
			{
				return a.Length() == b.Length() && (a.Length() == 0 || memcmp(a.Data(), b.Data(), a.Length()) == 0);
			}
		};
	}

	template <typename V, typename K, typename H = TTypeHasher<K, CRawHasher_Murmur3>>
	class THashMap
	{
	public:
		struct SElement
		{
			SElement* m_Prev;
			SElement* m_Next;
			u32 m_Hash;
			K m_Key;
			V m_Value;

			const K& Key() const { return m_Key; }
			V& Value() { return m_Value; }
			const V& Value() const { return m_Value; }
		};

		// Walks every element, cell by cell, each cell from its most recent element.
		template <typename E, typename M>
		class TIterator
		{
		public:
			TIterator(M* map, E* element, u32 cell) : m_Map(map), m_Element(element), m_Cell(cell) {}
			E& operator*() const { return *m_Element; }
			E* operator->() const { return m_Element; }
			bool operator!=(const TIterator& other) const { return m_Element != other.m_Element; }
			bool operator==(const TIterator& other) const { return m_Element == other.m_Element; }
			TIterator& operator++()
			{
				m_Element = m_Element->m_Next;
				while (m_Element == nullptr && ++m_Cell < m_Map->m_Size)
					m_Element = m_Map->m_Cells[m_Cell];
				return *this;
			}

		private:
			M* m_Map;
			E* m_Element;
			u32 m_Cell;
		};
		typedef TIterator<SElement, THashMap> Iterator;
		typedef TIterator<const SElement, const THashMap> ConstIterator;

		THashMap()
			: m_Cells(nullptr), m_Size(0), m_FirstUsedCell(0), m_ElementCount(0), m_NextChunkNodes(8), m_Chunks(nullptr),
			  m_FreeNodes(nullptr)
		{
		}
		explicit THashMap(u32 cells) : THashMap() { Resize(cells); }
		~THashMap() { Clean(); }
		THashMap(const THashMap&) = delete;
		THashMap& operator=(const THashMap&) = delete;

		u32 Count() const { return m_ElementCount; }
		u32 Size() const { return m_Size; }
		bool Empty() const { return m_ElementCount == 0; }
		static u32 Hash(const K& key) { return H::Hash(key); }

		// Sets the cell count (rounded up to a power of two) and re-inserts the elements; 0
		// frees everything. False (unchanged) when memory runs out.
		bool Resize(u32 cells)
		{
			if (cells == 0)
			{
				Clean();
				return true;
			}
			const u32 newSize = Containers::NextPowerOfTwo(cells);
			u64 bytes;
			if (newSize == 0)
			{
				Containers::ReportImpossibleSize("THashMap", cells, sizeof(SElement*));
				return false;
			}
			if (!Containers::CheckedByteSize("THashMap", newSize, sizeof(SElement*), bytes))
				return false;
			SElement** cellsArray = (SElement**)Mem::_RawAlloc(bytes, 0);
			if (cellsArray == nullptr)
				return false;
			memset((void*)cellsArray, 0, (size_t)bytes);
			SElement** oldCells = m_Cells;
			const u32 oldSize = m_Size;
			m_Cells = cellsArray;
			m_Size = newSize;
			m_FirstUsedCell = newSize;
			// Walk each old cell from its tail so that every new cell keeps the relative order.
			for (u32 c = 0; c < oldSize; ++c)
			{
				SElement* tail = oldCells[c];
				while (tail != nullptr && tail->m_Next != nullptr)
					tail = tail->m_Next;
				while (tail != nullptr)
				{
					SElement* prev = tail->m_Prev;
					_Link(tail);
					tail = prev;
				}
			}
			Mem::_RawFree(oldCells);
			return true;
		}

		// Adds an element at the head of its cell (no duplicate check: the newest element of
		// a key hides the older ones) and returns its value; null when memory runs out.
		// A map without cells first gets 16.
		V* Insert(const K& key, const V& value) { return _Insert(key, Hash(key), value); }
		V* Insert_Prehashed(const K& key, u32 hash, const V& value) { return _Insert(key, hash, value); }

		V* Find(const K& key) { return _FindElementValue(key); }
		const V* Find(const K& key) const { return const_cast<THashMap*>(this)->_FindElementValue(key); }
		bool Contains(const K& key) const { return Find(key) != nullptr; }

		// Removes the newest element of `key`; false when there is none.
		bool Remove(const K& key)
		{
			SElement* element = _FindElement(key, Hash(key));
			if (element == nullptr)
				return false;
			_Unlink(element);
			_Destroy(element);
			return true;
		}

		// Clears `out` and appends (key, pointer to value) for every element, cell by cell.
		// False (out left empty) when the array cannot grow.
		bool PopulateRefArray(TArray<TPair<K, V*>>& out)
		{
			out.Clear();
			if (!out.Reserve(m_ElementCount))
				return false;
			for (SElement& element : *this)
				out.PushBack(TPair<K, V*>(element.m_Key, &element.m_Value));
			return true;
		}

		// Destroys every element, keeps the cells.
		void Clear()
		{
			for (u32 c = m_FirstUsedCell; c < m_Size; ++c)
			{
				SElement* element = m_Cells[c];
				while (element != nullptr)
				{
					SElement* next = element->m_Next;
					_Destroy(element);
					element = next;
				}
				m_Cells[c] = nullptr;
			}
			m_FirstUsedCell = m_Size;
			m_ElementCount = 0;
		}
		// Destroys every element and frees the cells and the element storage.
		void Clean()
		{
			Clear();
			_FreeChunks();
			Mem::_RawFree(m_Cells);
			m_Cells = nullptr;
			m_Size = 0;
			m_FirstUsedCell = 0;
		}

		Iterator begin() { return Iterator(this, _FirstElement(), m_FirstUsedCell); }
		Iterator end() { return Iterator(this, nullptr, m_Size); }
		ConstIterator begin() const { return ConstIterator(this, _FirstElement(), m_FirstUsedCell); }
		ConstIterator end() const { return ConstIterator(this, nullptr, m_Size); }

	private:
		template <typename E, typename M>
		friend class TIterator;

		SElement* _FirstElement() const { return m_FirstUsedCell < m_Size ? m_Cells[m_FirstUsedCell] : nullptr; }

		V* _FindElementValue(const K& key)
		{
			SElement* element = _FindElement(key, Hash(key));
			return element != nullptr ? &element->m_Value : nullptr;
		}

		SElement* _FindElement(const K& key, u32 hash) const
		{
			if (m_Size == 0)
				return nullptr;
			for (SElement* e = m_Cells[hash & (m_Size - 1)]; e != nullptr; e = e->m_Next)
			{
				if (e->m_Hash == hash && Containers::TKeyEqual<K>::Equal(e->m_Key, key))
					return e;
			}
			return nullptr;
		}

		V* _Insert(const K& key, u32 hash, const V& value)
		{
			if (m_Size == 0 && !Resize(16))
				return nullptr;
			if (m_ElementCount == 0xFFFFFFFFu)
			{
				Containers::ReportImpossibleSize("THashMap", (u64)m_ElementCount + 1, sizeof(SElement));
				return nullptr;
			}
			SElement* element = _AllocNode();
			if (element == nullptr)
				return nullptr;
			new (&element->m_Key) K(key);
			new (&element->m_Value) V(value);
			element->m_Hash = hash;
			_Link(element);
			++m_ElementCount;
			return &element->m_Value;
		}

		void _Link(SElement* element)
		{
			const u32 cell = element->m_Hash & (m_Size - 1);
			SElement* head = m_Cells[cell];
			element->m_Prev = nullptr;
			element->m_Next = head;
			if (head != nullptr)
				head->m_Prev = element;
			m_Cells[cell] = element;
			if (cell < m_FirstUsedCell)
				m_FirstUsedCell = cell;
		}

		void _Unlink(SElement* element)
		{
			const u32 cell = element->m_Hash & (m_Size - 1);
			if (element->m_Prev != nullptr)
				element->m_Prev->m_Next = element->m_Next;
			else
				m_Cells[cell] = element->m_Next;
			if (element->m_Next != nullptr)
				element->m_Next->m_Prev = element->m_Prev;
			--m_ElementCount;
			if (cell == m_FirstUsedCell && m_Cells[cell] == nullptr)
			{
				while (m_FirstUsedCell < m_Size && m_Cells[m_FirstUsedCell] == nullptr)
					++m_FirstUsedCell;
			}
		}

		// Elements come from chunks of 8, 16, ... up to 256 nodes, kept until Clean: dense
		// nodes make chains cheap to walk, and a node never moves while its element lives.
		// Removed nodes go to a free list (linked through m_Next) for the next insertions.
		struct SChunk
		{
			SChunk* m_Next;
		};
		static constexpr u64 kChunkHeader = (sizeof(SChunk) + alignof(SElement) - 1) / alignof(SElement) * alignof(SElement);

		SElement* _AllocNode()
		{
			if (m_FreeNodes == nullptr)
			{
				const u32 count = m_NextChunkNodes;
				SChunk* chunk = (SChunk*)Mem::_RawAlloc(kChunkHeader + (u64)count * sizeof(SElement),
														alignof(SElement) > 16 ? (u32)alignof(SElement) : 0);
				if (chunk == nullptr)
					return nullptr;
				chunk->m_Next = m_Chunks;
				m_Chunks = chunk;
				SElement* nodes = (SElement*)((u8*)chunk + kChunkHeader);
				for (u32 i = count; i-- > 0;) // lowest address first out
				{
					nodes[i].m_Next = m_FreeNodes;
					m_FreeNodes = &nodes[i];
				}
				if (m_NextChunkNodes < 256)
					m_NextChunkNodes *= 2;
			}
			SElement* node = m_FreeNodes;
			m_FreeNodes = node->m_Next;
			return node;
		}

		void _Destroy(SElement* element)
		{
			element->m_Key.~K();
			element->m_Value.~V();
			element->m_Next = m_FreeNodes;
			m_FreeNodes = element;
		}

		void _FreeChunks()
		{
			while (m_Chunks != nullptr)
			{
				SChunk* next = m_Chunks->m_Next;
				Mem::_RawFree(m_Chunks);
				m_Chunks = next;
			}
			m_FreeNodes = nullptr;
			m_NextChunkNodes = 8;
		}

		SElement** m_Cells;
		u32 m_Size;
		u32 m_FirstUsedCell;
		u32 m_ElementCount;
		u32 m_NextChunkNodes;
		SChunk* m_Chunks;
		SElement* m_FreeNodes;
	};
}
