//----------------------------------------------------------------------------
// kr_string_id_dictionary.h - the dictionary behind CStringId.
//
// m_StringIdPool:     chunks of 128 SStringPoolItem that never move; the item of
//                     id n is item n % 128 of chunk n / 128. The chunk list is
//                     replaced on growth; the replaced list stays allocated until
//                     the next growth so that lock-free readers never see it freed.
// m_StringIdHashMap:  open addressing over ids (-1 empty, -2 probe marker), hashed
//                     by the stored hash of each id's text, at most half full,
//                     triangular probing (+1, +2, +3 ...) over a power-of-two size.
// Threads: lookups under the read lock, insertions under the write lock; item
//          reads without lock.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "kr_main.h"
#include "layer_0/kr_string/kr_string.h"
#include "layer_0/kr_thread/kr_thread_locks.h"

#include <atomic>

namespace QuarzelFX
{
	struct SStringPoolItem
	{
		CString m_String;
		u32 m_Hash;
	};

	struct SStrId
	{
		s32 m_Id;
	};

	class CStringIdDictionary
	{
	public:
		static const u32 kChunkSize = 128;
		static const s32 kSlotEmpty = -1;
		static const s32 kSlotProbe = -2;

		CStringIdDictionary();
		~CStringIdDictionary();

		// False when the first chunk could not be allocated.
		bool Valid() const { return m_StringIdPool.m_Chunks.load(std::memory_order_acquire) != nullptr; }
		// The id of `length` bytes of `text` (length > 0), added when new; 0 on failure.
		u32 Intern(const char* text, u32 length);
		// Lock-free: the item of an id handed out by Intern.
		const SStringPoolItem& Item(u32 id) const
		{
			SStringPoolItem* const* chunks = m_StringIdPool.m_Chunks.load(std::memory_order_acquire);
			return chunks[id / kChunkSize][id % kChunkSize];
		}
		u32 TotalStringCount();
		u32 TableSize() const { return m_StringIdHashMap.m_Size; }
		u32 ChunkCount() const { return m_StringIdPool.m_Count; }

	private:
		struct STable
		{
			SStrId* m_Slots = nullptr;
			u32 m_Size = 0;  // 0 or a power of two
			u32 m_Used = 0;
		};
		struct SChunkList
		{
			std::atomic<SStringPoolItem**> m_Chunks{nullptr};
			u32 m_Capacity = 0;
			u32 m_Count = 0;
			SStringPoolItem** m_Previous = nullptr;  // kept alive until the next growth
		};

		s32 _Find(const char* text, u32 length, u32 hash) const;
		bool _AddChunk();
		bool _ResizeTable(u32 slotCount);

		Threads::CRWLock m_StringIdPoolLock;
		STable m_StringIdHashMap;
		SChunkList m_StringIdPool;
		std::atomic<u32> m_StringIdCounter;
	};

	// The kernel's string module (log class "Kernel|Strings"): owns the string-id dictionary.
	class CStringInternals
	{
	public:
		static CStringIdDictionary* m_StringIdDictionnary;

		// Creates the dictionary; false when it cannot be allocated.
		static bool Startup(const CQZKernelBase::Config& config);
		static void Shutdown();
	};
}
