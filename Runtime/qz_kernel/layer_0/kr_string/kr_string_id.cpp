//----------------------------------------------------------------------------
// kr_string_id.cpp - the string-id dictionary and CStringId.
//----------------------------------------------------------------------------
#include "layer_0/kr_string/kr_string_id.h"

#include "kr_hash.h"
#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_string/kr_string_id_dictionary.h"

#include <string.h>

#include <new>

namespace QuarzelFX
{
	const CStringId CStringId::Null;
	CStringIdDictionary* CStringInternals::m_StringIdDictionnary = nullptr;

	//------------------------------------------------------------------------
	// Dictionary

	namespace
	{
		QZ_FORCEINLINE u32 HashText(const char* text, u32 length)
		{
			return CRawHasher_Murmur3::Hash(text, length, length);
		}

		QZ_FORCEINLINE u32 NextPowerOfTwo(u32 n)
		{
			u32 size = 1;
			while (size < n && size != 0x80000000u)
				size <<= 1;
			return size;
		}
	}

	CStringIdDictionary::CStringIdDictionary() : m_StringIdCounter(0)
	{
		if (!_AddChunk())
			return;
		SStringPoolItem& empty = m_StringIdPool.m_Chunks.load(std::memory_order_relaxed)[0][0];
		empty.m_String = CString::EmptyString;
		empty.m_Hash = 0;
		m_StringIdCounter.exchange(1);
	}

	CStringIdDictionary::~CStringIdDictionary()
	{
		Mem::_RawFree(m_StringIdHashMap.m_Slots);
		SStringPoolItem** chunks = m_StringIdPool.m_Chunks.load(std::memory_order_relaxed);
		for (u32 i = 0; i < m_StringIdPool.m_Count; ++i)
		{
			for (u32 k = 0; k < kChunkSize; ++k)
				chunks[i][k].~SStringPoolItem();
			Mem::_RawFree(chunks[i]);
		}
		Mem::_RawFree(chunks);
		Mem::_RawFree(m_StringIdPool.m_Previous);
		m_StringIdCounter.exchange(0);
	}

	s32 CStringIdDictionary::_Find(const char* text, u32 length, u32 hash) const
	{
		const u32 size = m_StringIdHashMap.m_Size;
		if (size == 0)
			return kSlotEmpty;
		const u32 mask = size - 1;
		u32 slot = hash & mask;
		for (u32 step = 1; step <= size; ++step)
		{
			const s32 id = m_StringIdHashMap.m_Slots[slot].m_Id;
			if (id == kSlotEmpty)
				return kSlotEmpty;
			if (id >= 0)
			{
				const SStringPoolItem& item = Item((u32)id);
				if (item.m_Hash == hash && item.m_String.Length() == length &&
					memcmp(item.m_String.Data(), text, length) == 0)
					return id;
			}
			slot = (slot + step) & mask;
		}
		return kSlotEmpty;
	}

	bool CStringIdDictionary::_AddChunk()
	{
		SStringPoolItem* chunk =
			(SStringPoolItem*)Mem::_RawAlloc(sizeof(SStringPoolItem) * kChunkSize, 16, Mem::AllocType_Generic);
		if (chunk == nullptr)
			return false;
		for (u32 k = 0; k < kChunkSize; ++k)
			new (&chunk[k]) SStringPoolItem{CString(), 0};

		SChunkList& pool = m_StringIdPool;
		SStringPoolItem** list = pool.m_Chunks.load(std::memory_order_relaxed);
		if (pool.m_Count == pool.m_Capacity)
		{
			const u32 newCapacity = pool.m_Count + kChunkSize;
			SStringPoolItem** newList =
				(SStringPoolItem**)Mem::_RawAlloc(sizeof(SStringPoolItem*) * newCapacity, 16, Mem::AllocType_Generic);
			if (newList == nullptr)
			{
				for (u32 k = 0; k < kChunkSize; ++k)
					chunk[k].~SStringPoolItem();
				Mem::_RawFree(chunk);
				return false;
			}
			if (pool.m_Count != 0)
				memcpy(newList, list, sizeof(SStringPoolItem*) * pool.m_Count);
			// Readers may still hold the current list: it stays alive until the next growth.
			Mem::_RawFree(pool.m_Previous);
			pool.m_Previous = list;
			pool.m_Capacity = newCapacity;
			list = newList;
		}
		list[pool.m_Count] = chunk;
		pool.m_Chunks.store(list, std::memory_order_release);
		++pool.m_Count;
		return true;
	}

	bool CStringIdDictionary::_ResizeTable(u32 slotCount)
	{
		const u32 newSize = NextPowerOfTwo(slotCount);
		SStrId* slots = (SStrId*)Mem::_RawAlloc(sizeof(SStrId) * (u64)newSize, 16, Mem::AllocType_Generic);
		if (slots == nullptr)
			return false;
		for (u32 i = 0; i < newSize; ++i)
			slots[i].m_Id = kSlotEmpty;
		const u32 mask = newSize - 1;
		u32 used = 0;
		for (u32 i = 0; i < m_StringIdHashMap.m_Size; ++i)
		{
			const s32 id = m_StringIdHashMap.m_Slots[i].m_Id;
			if (id < 0)
				continue;
			u32 slot = Item((u32)id).m_Hash & mask;
			for (u32 step = 1; slots[slot].m_Id >= 0 && slots[slot].m_Id != id; ++step)
				slot = (slot + step) & mask;
			if (slots[slot].m_Id != id)
			{
				slots[slot].m_Id = id;
				++used;
			}
		}
		Mem::_RawFree(m_StringIdHashMap.m_Slots);
		m_StringIdHashMap.m_Slots = slots;
		m_StringIdHashMap.m_Size = newSize;
		m_StringIdHashMap.m_Used = used;
		return true;
	}

	u32 CStringIdDictionary::Intern(const char* text, u32 length)
	{
		QZ_ASSERT(text != nullptr && length != 0);
		const u32 hash = HashText(text, length);

		m_StringIdPoolLock.LockRead();
		s32 found = _Find(text, length, hash);
		m_StringIdPoolLock.UnlockRead();
		if (found >= 0)
			return (u32)found;

		m_StringIdPoolLock.LockWrite();
		// Another thread may have added the text between the two locks.
		found = _Find(text, length, hash);
		u32 result = 0;
		if (found >= 0)
			result = (u32)found;
		else
		{
			const u32 newId = m_StringIdCounter.fetch_add(1);
			bool ok = true;
			while (ok && m_StringIdPool.m_Count < (u32)(((u64)newId + kChunkSize) / kChunkSize))
				ok = _AddChunk();
			if (ok && (s32)newId >= 0)
			{
				SStringPoolItem& item = m_StringIdPool.m_Chunks.load(std::memory_order_relaxed)[newId / kChunkSize]
																								 [newId % kChunkSize];
				item.m_String = CString(text, length);
				item.m_Hash = hash;
				STable& table = m_StringIdHashMap;
				if (2 * (u64)table.m_Used + 1 > table.m_Size)
					ok = _ResizeTable(table.m_Size * 2 > 32 ? table.m_Size * 2 : 32);
				if (ok && !item.m_String.Empty())
				{
					const u32 mask = table.m_Size - 1;
					u32 slot = hash & mask;
					for (u32 step = 1; table.m_Slots[slot].m_Id >= 0 && table.m_Slots[slot].m_Id != (s32)newId; ++step)
						slot = (slot + step) & mask;
					if (table.m_Slots[slot].m_Id != (s32)newId)
					{
						table.m_Slots[slot].m_Id = (s32)newId;
						++table.m_Used;
					}
					result = newId;
				}
			}
		}
		m_StringIdPoolLock.UnlockWrite();
		return result;
	}

	u32 CStringIdDictionary::TotalStringCount()
	{
		m_StringIdPoolLock.LockRead();
		u32 count = 0;
		SStringPoolItem* const* chunks = m_StringIdPool.m_Chunks.load(std::memory_order_acquire);
		for (u32 i = 0; i < m_StringIdPool.m_Count; ++i)
		{
			for (u32 k = 0; k < kChunkSize; ++k)
				count += chunks[i][k].m_String.Empty() ? 0 : 1;
		}
		m_StringIdPoolLock.UnlockRead();
		return count;
	}

	//------------------------------------------------------------------------
	// Module

	u32 g_LogModuleClass_String = CLog::kInvalidLogClass;

	namespace
	{
		bool StringModuleStart(const CQZKernelBase::Config& config) { return CStringInternals::Startup(config); }
		void StringModuleStop() { CStringInternals::Shutdown(); }
	}

	CKernelBootableModule g_BootableModule_String("Kernel|Strings", &g_LogModuleClass_String, &StringModuleStart,
												  &StringModuleStop);

	bool CStringInternals::Startup(const CQZKernelBase::Config&)
	{
		QZ_ASSERT_MESSAGE(m_StringIdDictionnary == nullptr, "String-id dictionary already started");
		if (m_StringIdDictionnary != nullptr)
			return true;
		CStringIdDictionary* dictionary = QZ_NEW(CStringIdDictionary)();
		if (dictionary == nullptr)
			return false;
		if (!dictionary->Valid())
		{
			QZ_DELETE(dictionary);
			return false;
		}
		m_StringIdDictionnary = dictionary;
		return true;
	}

	void CStringInternals::Shutdown()
	{
		QZ_DELETE(m_StringIdDictionnary);
		m_StringIdDictionnary = nullptr;
	}

	//------------------------------------------------------------------------
	// CStringId

	void CStringId::Reset(const char* str, u32 strLength)
	{
		m_Id = 0;
		if (str == nullptr || str[0] == 0)
			return;
		if (strLength == 0)
		{
			const size_t len = strlen(str);
			strLength = len > CStringContainer::kLengthMask ? CStringContainer::kLengthMask : (u32)len;
		}
		CStringIdDictionary* dictionary = CStringInternals::m_StringIdDictionnary;
		QZ_ASSERT_MESSAGE(dictionary != nullptr, "String ids are used outside the string module's lifetime");
		if (dictionary != nullptr)
			m_Id = dictionary->Intern(str, strLength);
	}

	const CString& CStringId::ToString() const
	{
		if (m_Id == 0)
			return CString::EmptyString;
		return CStringInternals::m_StringIdDictionnary->Item(m_Id).m_String;
	}

	const char* CStringId::ToStringData() const
	{
		return m_Id == 0 ? nullptr : CStringInternals::m_StringIdDictionnary->Item(m_Id).m_String.Data();
	}

	CStringView CStringId::ToStringView() const
	{
		return m_Id == 0 ? CStringView() : CStringInternals::m_StringIdDictionnary->Item(m_Id).m_String.View();
	}

	u32 CStringId::Hash() const
	{
		return m_Id == 0 ? 0 : CStringInternals::m_StringIdDictionnary->Item(m_Id).m_Hash;
	}

	u32 CStringId::DebugGetTotalStringIdCount()
	{
		CStringIdDictionary* dictionary = CStringInternals::m_StringIdDictionnary;
		return dictionary != nullptr ? dictionary->TotalStringCount() : 0;
	}
}
