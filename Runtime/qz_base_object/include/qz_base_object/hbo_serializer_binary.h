//----------------------------------------------------------------------------
// hbo_serializer_binary.h - the binary object file format: a fixed header, a
// table of the classes used, one block per object holding the fields that
// differ from their defaults (by flattened field index), and a table of the
// distinct strings. Every number is little-endian; floats are copied bit for bit.
// The reader treats the file as untrusted: every count is checked against the
// bytes left and against hard limits before anything is allocated, and objects
// are only ever placed inside the pool that the type table sizes.
// Threads: one serializer per read or write, used by one thread.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_serializer.h"
#include "layer_0/kr_containers/kr_containers_hash.h"

namespace QuarzelFX
{
	namespace HBO
	{
		// Magic of the current format: three fixed bytes, then the serializer version (202).
		extern const u8 kBinaryFileheader[4];

		struct SHboHeader_V3
		{
			u8 m_VersionMajor;
			u8 m_VersionMinor;
			u8 m_VersionPatch;
			u8 m_Generator; // 0 editor, 1 baker
			u32 m_RevisionID;
			u32 m_ObjectCount;
			u32 m_ObjectTypeCount;
			u32 m_StringTableOffset; // from the start of the stream
			u8 m_Reserved[4];
		};
		static_assert(sizeof(SHboHeader_V3) == 24, "the header is 24 bytes on disk");

		class CSerializerBinary : public ISerializer
		{
		public:
			struct SStringEntry
			{
				CStringView m_Value;
				CString m_LazyString;
			};
			struct SHandlerEntry
			{
				const CHandler* m_Handler = nullptr;
				u32 m_ObjectCount = 0;
			};
			struct SChunkInfos
			{
				u32 m_Version;
				u32 m_SerializerVersion;
				u32 m_GeneratorTag;
				u32 m_StringTableSizeInBytes;
				u32 m_StringTableCount;
				u32 m_ObjectTypesSizeInBytes;
				u32 m_ObjectTypesCount;
			};
			enum EChunkInfosFlags
			{
				Flags_ReadStringTable = 1,
			};
			enum EHboBaseVersion
			{
				HBO_BaseBlockVersion_Original = 0,
				HBO_BaseBlockVersion_V1 = 1,
				__MaxHBOBlockVersions = 2,
			};

			// Hard limits of the reader.
			static constexpr u32 kMaxArrayCount = 0xFFFFFF;        // element counts must be below it
			static constexpr u32 kMaxLanguageEntries = 17576;      // localized counts must be below it
			static constexpr u64 kMaxPoolSizeInBytes = 1ull << 30; // larger pools fail the file

			CSerializerBinary() {}
			~CSerializerBinary() override;

			// The factory handed to SetSerializerFactory(Read_Binary, ...).
			static ISerializer* New();

			u32 CanReadFile(CConstMemoryStream& streamIn) override;
			bool ReadFile(SReadRawFile& inOutRawFile, const SReadLocalContext& localContext, CConstMemoryStream& stream,
						  CMessageStream& outMessages) override;
			bool WriteFile(CStream& streamOut, const CBaseObjectFile& file, CMessageStream& outMessages,
						   bool forceDefaultWrites) override;
			bool ReadObject(SReadRawFile& inOutRawFile, const SReadLocalContext& localContext,
							CConstMemoryStream& streamIn, CMessageStream& outMessages) override;
			bool WriteObject(CStream& streamOut, const CBaseObject& object, CMessageStream& outMessages,
							 bool forceDefaultWrites) override;

			static bool TryReadHeaderInfo(CConstMemoryStream& streamIn, u32& outSerializerVersion,
										  SEngineVersion& outFileVersion, u32& outGeneratorTag);
			static bool ReadFileChunkInfos(CConstMemoryStream& streamIn, SChunkInfos& outInfos, u32 chunkInfosFlags);
			// 13 plus the records that WriteField would write.
			static u32 SerializedSizeInBytes(const CBaseObject& object, bool includeAllDescendents,
											 bool forceDefaultWrites);

			bool ReadField(CBaseObject& object, u32 field, CConstMemoryStream& streamIn);
			bool _ReadFields(CBaseObject& object, CConstMemoryStream& streamIn, CMessageStream& outMessages,
							 EHboBaseVersion version);
			// True when a value was written; false when left out or not writable (see WriteFieldResult).
			bool WriteField(const CBaseObject& object, u32 field, CStream& streamOut, bool forceDefaultWrites);
			enum EWriteFieldResult
			{
				WriteField_Written,
				WriteField_LeftOut,
				WriteField_Failed,
			};
			EWriteFieldResult WriteFieldResult(const CBaseObject& object, u32 field, CStream& streamOut,
											   bool forceDefaultWrites);
			bool _BuildObjectTypeList(const TMemoryView<const PBaseObject>& objectList);
			// Index of the text in the string table, added at the end when new; INVALID when memory runs out.
			u32 RegisterString(const CString& string);
			// While WriteFile writes `file`: object -> its position in the file's object list.
			// Null for any other file (the caller then searches the list).
			const THashMap<u32, const CBaseObject*>* ObjectIndexOf(const CBaseObjectFile* file) const;

			bool MapString(TGuid<u32> stringID, CString& output) const;
			bool MapString(TGuid<u32> stringID, CStringView& output) const;

			mutable TArray<SStringEntry> m_StringTable;
			TArray<SHandlerEntry> m_Handlers;

		private:
			bool _IndexStrings();
			bool _AddToStringIndex(const CStringView& value, u32 index);
			void _IndexObjects(const CBaseObjectFile& file);
			void _DropObjectIndex();

			// Text -> first string-table entry holding it, over the first m_IndexedStrings
			// entries (entries appended by a read are indexed on the next registration).
			THashMap<u32, CStringView> m_StringIndex;
			u32 m_IndexedStrings = 0;
			THashMap<u32, const CBaseObject*> m_ObjectIndex;
			const CBaseObjectFile* m_IndexedFile = nullptr;
		};

		bool ReadStringFromTable(const CSerializerBinary* serializer, CConstMemoryStream* stream, CString& output);
		bool ReadStringFromTable(const CSerializerBinary* serializer, CConstMemoryStream* stream, CStringView& output);
		bool ReadBinaryLink(CConstMemoryStream* stream, CLink& output);
		bool WriteStringFromTable(CSerializerBinary* serializer, CStream* stream, const CString& input);
		// Writes the target's position in self's object list plus 1 (0 for an empty link); false
		// when the target is not in that file. The first form searches the list; the second
		// looks the target up in the serializer's object index when it has one for that file.
		bool WriteBinaryLink(const CBaseObject* self, CStream* stream, const CLink& link);
		bool WriteBinaryLink(const CSerializerBinary* serializer, const CBaseObject* self, CStream* stream,
							 const CLink& link);
	}
}
