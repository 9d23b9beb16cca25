//----------------------------------------------------------------------------
// hbo_file.h - CBaseObjectFile: the ordered objects of one object file, a UID
// lookup, and the settings that decide how the file is written back.
// Files are created and registered by a context; objects enter and leave them
// through linking and unlinking (HBO::CInternals), which call the raw
// operations below.
// Threads: a file is used by one thread at a time; registration in its
// context goes through the context's lock.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_object.h"
#include "kr_version.h"

namespace QuarzelFX
{
	namespace HBO
	{
		// Lookup entry: UID -> index in the object list. Empty {0, INVALID}, removed {INVALID, INVALID}.
		struct SFileObjectEntry
		{
			u32 m_UID;
			CGuid m_Slot;
		};

		namespace Internal
		{
			// Objects built in a registered raw storage block keep it alive (see _RawSetStorage).
			void _PoolObjectsAdded(const void* block, u32 count);
			void _PoolObjectDied(const void* memory);
		}

		enum EGeneratorTag : u32
		{
			Generator_None = 0,
			Generator_Editor = 0x54494445, // "EDIT"
			Generator_Baker = 0x454B4142,  // "BAKE"
		};
	}

	class CBaseObjectFile : public CRefCountedObject
	{
	public:
		enum EBaseObjectFileInternalFlags : u32
		{
			BaseObjectFileFlag_Clearing = 1,
		};
		static constexpr u32 kInitialPRNGState = 0x1054F36Cu;

		CBaseObjectFile();
		~CBaseObjectFile() override;

		const CString& Path() const { return m_Path; }
		HBO::CContext* Context() const { return m_Context; }
		const TArray<PBaseObject>& ObjectList() const { return m_ObjectList; }
		bool Binary() const { return m_IsBinary; }
		void SetBinary(bool binary) { m_IsBinary = binary; }
		bool Serializable() const { return m_Serializable; }
		void SetSerializable(bool serializable) { m_Serializable = serializable; }
		u32 GeneratorTag() const { return m_Generator; }
		void SetGeneratorTag(u32 tag) { m_Generator = tag; }
		const SEngineVersion& Version() const { return m_Version; }
		void SetVersion(const SEngineVersion& version) { m_Version = version; }
		void* InternalUserData() const { return m_InternalUserData; }
		void SetInternalUserData(void* data) { m_InternalUserData = data; }

		PBaseObject FindObject(u32 uid) const;
		CGuid FindObjectID(u32 uid) const;
		PBaseObject FindFirstOf(const HBO::CHandler* handler) const;
		PBaseObject FindFirstChildOf(const HBO::CHandler* handler) const;

		void ForceModificationStatusForAllObjects(bool modified);
		u32 NumberOfModifiedObjects() const;

		void Unload();
		void DeleteAllObjects();
		bool Move(const CString& newPath);
		bool Write(const CString& rawPath, bool pathNotVirtual);
		u32 MemoryFootprint() const;

		// Raw operations (linking, unlinking and serializers).
		bool _RawInsertObject(u32 index);
		bool _RawRemoveObject(CBaseObject* object);
		void _RawClearObjectLookup();
		bool _RawReserveObjects(u32 count);
		void _RawSetStorage(void* block, u32 size);
		u32 _GetObjectRandomNameSuffix();
		u32 _LookupBucketCount() const { return m_LookupSize; }

		CString m_Path;
		TArray<PBaseObject> m_ObjectList;
		// The UID lookup: open addressing over m_LookupSize (power of two) entries.
		HBO::SFileObjectEntry* m_Lookup;
		u32 m_LookupSize;
		u32 m_LookupCount;
		HBO::CContext* m_Context;
		bool m_IsBinary;
		bool m_Serializable;
		u32 m_Generator;
		SEngineVersion m_Version;
		u32 m_BONamePRNGState;
		u32 m_InternalFlags;
		void* m_InternalUserData;
		void* m_RawStorage;
		u32 m_RawStorageSize;

	private:
		u32 _FindBucket(u32 uid) const; // INVALID when absent
		bool _GrowLookup(u32 newSize);
	};
}
