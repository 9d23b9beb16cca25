//----------------------------------------------------------------------------
// hbo_file.cpp - object files: object list, UID lookup, raw operations.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_context.h"
#include "layer_0/kr_log/kr_log.h"

namespace QuarzelFX
{
	namespace
	{
		const u32 kEmptyUID = 0;
		const u32 kRemovedUID = CGuid::INVALID;

		QZ_FORCEINLINE u32 HashUID(u32 uid) { return CRawHasher_Murmur3::Hash(&uid, 4, 4); }

		u32 NextPowerOfTwoAtLeast(u32 n)
		{
			u32 size = 1;
			while (size < n && size != 0x80000000u)
				size <<= 1;
			return size;
		}
	}

	//------------------------------------------------------------------------
	// Raw storage blocks: objects that a serializer built inside a file's block may outlive
	// the file (a reference kept elsewhere). The block is freed by whichever comes last:
	// the file's destructor or the death of the block's last object.

	namespace
	{
		struct SPoolBlock
		{
			const u8* m_Start;
			const u8* m_End;
			u32 m_Live;
			bool m_Orphaned;
		};

		Threads::CCriticalSection g_PoolLock;
		TArray<SPoolBlock> g_PoolBlocks;

		CGuid FindPoolBlock(const void* address)
		{
			for (u32 i = 0; i < g_PoolBlocks.Count(); ++i)
			{
				if ((const u8*)address >= g_PoolBlocks[i].m_Start && (const u8*)address < g_PoolBlocks[i].m_End)
					return i;
			}
			return CGuid::INVALID;
		}

		void RemovePoolBlock(u32 index)
		{
			Mem::_RawFree(const_cast<u8*>(g_PoolBlocks[index].m_Start));
			g_PoolBlocks.Remove(index);
			if (g_PoolBlocks.Empty())
				g_PoolBlocks.Clean();
		}

		// The file lets go of its block: freed now, or by its last object.
		void ReleasePoolBlock(void* block)
		{
			if (block == nullptr)
				return;
			Threads::TScopedLock<Threads::CCriticalSection> lock(g_PoolLock);
			const CGuid index = FindPoolBlock(block);
			if (!index.Valid())
				Mem::_RawFree(block);
			else if (g_PoolBlocks[index].m_Live == 0)
				RemovePoolBlock(index);
			else
				g_PoolBlocks[index].m_Orphaned = true;
		}
	}

	void HBO::Internal::_PoolObjectsAdded(const void* block, u32 count)
	{
		Threads::TScopedLock<Threads::CCriticalSection> lock(g_PoolLock);
		const CGuid index = FindPoolBlock(block);
		if (index.Valid())
			g_PoolBlocks[index].m_Live += count;
	}

	void HBO::Internal::_PoolObjectDied(const void* memory)
	{
		Threads::TScopedLock<Threads::CCriticalSection> lock(g_PoolLock);
		const CGuid index = FindPoolBlock(memory);
		if (!index.Valid())
			return;
		SPoolBlock& block = g_PoolBlocks[index];
		if (block.m_Live > 0)
			--block.m_Live;
		if (block.m_Live == 0 && block.m_Orphaned)
			RemovePoolBlock(index);
	}

	CBaseObjectFile::CBaseObjectFile()
	: m_Lookup(nullptr), m_LookupSize(0), m_LookupCount(0), m_Context(nullptr), m_IsBinary(false), m_Serializable(true),
	  m_Generator(0), m_Version(), m_BONamePRNGState(kInitialPRNGState), m_InternalFlags(0), m_InternalUserData(nullptr),
	  m_RawStorage(nullptr), m_RawStorageSize(0)
	{
	}

	CBaseObjectFile::~CBaseObjectFile()
	{
		m_ObjectList.Clean();
		Mem::_RawFree(m_Lookup);
		ReleasePoolBlock(m_RawStorage);
	}

	u32 CBaseObjectFile::_FindBucket(u32 uid) const
	{
		if (m_LookupSize == 0 || uid == kEmptyUID || uid == kRemovedUID)
			return CGuid::INVALID;
		const u32 mask = m_LookupSize - 1;
		u32 bucket = HashUID(uid) & mask;
		for (u32 step = 1; step <= m_LookupSize; ++step)
		{
			const HBO::SFileObjectEntry& entry = m_Lookup[bucket];
			if (entry.m_Slot.Valid() && entry.m_UID == uid)
				return bucket;
			if (!entry.m_Slot.Valid() && entry.m_UID != kRemovedUID)
				return CGuid::INVALID;
			bucket = (bucket + step) & mask;
		}
		return CGuid::INVALID;
	}

	bool CBaseObjectFile::_GrowLookup(u32 newSize)
	{
		HBO::SFileObjectEntry* buckets =
			(HBO::SFileObjectEntry*)Mem::_RawAlloc((u64)newSize * sizeof(HBO::SFileObjectEntry), 16);
		if (buckets == nullptr)
			return false;
		for (u32 i = 0; i < newSize; ++i)
			buckets[i] = HBO::SFileObjectEntry{kEmptyUID, CGuid::INVALID};
		HBO::SFileObjectEntry* old = m_Lookup;
		const u32 oldSize = m_LookupSize;
		m_Lookup = buckets;
		m_LookupSize = newSize;
		m_LookupCount = 0;
		const u32 mask = newSize - 1;
		for (u32 i = 0; i < oldSize; ++i)
		{
			if (!old[i].m_Slot.Valid())
				continue;
			u32 bucket = HashUID(old[i].m_UID) & mask;
			for (u32 step = 1; m_Lookup[bucket].m_Slot.Valid(); ++step)
				bucket = (bucket + step) & mask;
			m_Lookup[bucket] = old[i];
			++m_LookupCount;
		}
		Mem::_RawFree(old);
		return true;
	}

	PBaseObject CBaseObjectFile::FindObject(u32 uid) const
	{
		const CGuid index = FindObjectID(uid);
		return index.Valid() ? m_ObjectList[index] : PBaseObject();
	}

	CGuid CBaseObjectFile::FindObjectID(u32 uid) const
	{
		const u32 bucket = _FindBucket(uid);
		return bucket != CGuid::INVALID ? m_Lookup[bucket].m_Slot : CGuid();
	}

	PBaseObject CBaseObjectFile::FindFirstOf(const HBO::CHandler* handler) const
	{
		for (const PBaseObject& object : m_ObjectList)
		{
			if (object != nullptr && object->Handler() == handler)
				return object;
		}
		return nullptr;
	}

	PBaseObject CBaseObjectFile::FindFirstChildOf(const HBO::CHandler* handler) const
	{
		for (const PBaseObject& object : m_ObjectList)
		{
			if (object != nullptr && handler->IsBaseClassOf(object->Handler()))
				return object;
		}
		return nullptr;
	}

	void CBaseObjectFile::ForceModificationStatusForAllObjects(bool modified)
	{
		for (PBaseObject& object : m_ObjectList)
		{
			if (object != nullptr)
				object->SetModificationStatus(modified);
		}
	}

	u32 CBaseObjectFile::NumberOfModifiedObjects() const
	{
		u32 count = 0;
		for (const PBaseObject& object : m_ObjectList)
			count += object != nullptr && object->Modified() ? 1 : 0;
		return count;
	}

	void CBaseObjectFile::Unload() { HBO::CInternals::UnloadFile(this); }
	void CBaseObjectFile::DeleteAllObjects() { HBO::CInternals::DeleteAllObjects(this); }
	bool CBaseObjectFile::Move(const CString& newPath) { return HBO::CInternals::RenameFile(this, newPath); }

	namespace
	{
		struct SFieldFootprint
		{
			const void* m_Value;
			template <typename T>
			u32 Visit()
			{
				const T& value = *static_cast<const T*>(m_Value);
				if constexpr (HBO::TFieldTypeTraits<T>::kIsArray)
				{
					typedef typename HBO::TFieldTypeTraits<T>::ElementType E;
					u32 bytes = value.Capacity() * (u32)sizeof(E);
					if constexpr (HBO::TFieldTypeTraits<E>::kType <= HBO::GenericType_StringLocalized)
					{
						for (u32 i = 0; i < value.Count(); ++i)
							bytes += value[i].MemoryFootprint();
					}
					return bytes;
				}
				else if constexpr (HBO::TFieldTypeTraits<T>::kType <= HBO::GenericType_StringLocalized)
					return value.MemoryFootprint(); // strings: their buffer; localized: heap block and texts
				else
					return 0;
			}
			u32 Unhandled() { return 0; }
		};
	}

	u32 CBaseObjectFile::MemoryFootprint() const
	{
		u32 bytes = 112 + m_Path.MemoryFootprint() + 8 * m_ObjectList.Capacity() + 8 * m_LookupSize;
		if (m_RawStorage != nullptr)
			bytes += m_RawStorageSize;
		for (const PBaseObject& object : m_ObjectList)
		{
			if (object == nullptr)
				continue;
			if (m_RawStorage == nullptr)
				bytes += object->Handler()->ObjectSize();
			for (const HBO::CFieldDefinition* field : object->GetClassDefinition()->FlattenedFields())
			{
				SFieldFootprint v{field->UnsafeGet(object.Get())};
				bytes += HBO::Internal::VisitFieldType<u32>(field->Type(), v);
			}
		}
		return bytes;
	}

	bool CBaseObjectFile::_RawInsertObject(u32 index)
	{
		if (index == CGuid::INVALID || index >= m_ObjectList.Count() || m_ObjectList[index] == nullptr)
			return false;
		const u32 uid = m_ObjectList[index]->UID();
		if (uid == kEmptyUID || uid == kRemovedUID)
			return false;
		if (m_LookupSize < 2 * m_LookupCount + 1)
		{
			const u32 newSize = m_LookupSize * 2 > 32 ? m_LookupSize * 2 : 32;
			if (!_GrowLookup(newSize))
				return false;
		}
		const u32 mask = m_LookupSize - 1;
		u32 bucket = HashUID(uid) & mask;
		for (u32 step = 1;; ++step)
		{
			HBO::SFileObjectEntry& entry = m_Lookup[bucket];
			if (entry.m_Slot.Valid())
			{
				if (entry.m_UID == uid)
					return true; // the existing entry is kept
			}
			else
			{
				entry.m_UID = uid;
				entry.m_Slot = index;
				++m_LookupCount;
				return true;
			}
			bucket = (bucket + step) & mask;
		}
	}

	bool CBaseObjectFile::_RawRemoveObject(CBaseObject* object)
	{
		const u32 bucket = _FindBucket(object->UID());
		if (bucket == CGuid::INVALID)
			return false;
		const u32 index = m_Lookup[bucket].m_Slot;
		if (index >= m_ObjectList.Count() || m_ObjectList[index].Get() != object)
			return false;
		const bool clearing = (m_InternalFlags & BaseObjectFileFlag_Clearing) != 0;
		if (clearing)
			m_ObjectList[index] = nullptr;
		else
			m_ObjectList.Remove_AndKeepOrder(index);
		m_Lookup[bucket] = HBO::SFileObjectEntry{kRemovedUID, CGuid::INVALID};
		--m_LookupCount;
		if (!clearing)
		{
			for (u32 i = 0; i < m_LookupSize; ++i)
			{
				if (m_Lookup[i].m_Slot.Valid() && m_Lookup[i].m_Slot > index)
					m_Lookup[i].m_Slot = m_Lookup[i].m_Slot - 1;
			}
		}
		return true;
	}

	void CBaseObjectFile::_RawClearObjectLookup()
	{
		if (m_LookupCount == 0 && m_Lookup == nullptr)
			return;
		for (u32 i = 0; i < m_LookupSize; ++i)
			m_Lookup[i] = HBO::SFileObjectEntry{kEmptyUID, CGuid::INVALID};
		m_LookupCount = 0;
	}

	bool CBaseObjectFile::_RawReserveObjects(u32 count)
	{
		const u64 wanted64 = 2ull * count + 2;
		const u32 wanted = NextPowerOfTwoAtLeast(wanted64 > 32 ? (u32)(wanted64 > 0x80000000ull ? 0x80000000u : wanted64) : 32);
		if (m_LookupSize < wanted && !_GrowLookup(wanted))
			return false;
		return m_ObjectList.Reserve(count);
	}

	void CBaseObjectFile::_RawSetStorage(void* block, u32 size)
	{
		if (m_RawStorage == block)
			return;
		ReleasePoolBlock(m_RawStorage); // a second load into the file: the first block goes with its objects
		m_RawStorage = block;
		m_RawStorageSize = size;
		if (block == nullptr)
			return;
		Threads::TScopedLock<Threads::CCriticalSection> lock(g_PoolLock);
		if (!g_PoolBlocks.PushBack(SPoolBlock{(const u8*)block, (const u8*)block + size, 0, false}).Valid())
			CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject,
					  "Out of memory: the raw storage of \"%s\" is freed with the file, not with its last object",
					  m_Path.Data());
	}

	u32 CBaseObjectFile::_GetObjectRandomNameSuffix()
	{
		if (m_Context != nullptr && m_Context->NewUIDCallback() != nullptr)
			m_BONamePRNGState = m_Context->NewUIDCallback()(this, m_BONamePRNGState);
		else
			m_BONamePRNGState = m_BONamePRNGState * 855957u + 2531011u;
		return m_BONamePRNGState;
	}
}
