//----------------------------------------------------------------------------
// hbo_serializer_binary_file_read.cpp - scoring, header probes and reading a
// whole binary object file into a raw file record.
// Counts in the file are untrusted: each is checked against the bytes that
// remain and against hard limits before it sizes anything, in 64-bit
// arithmetic; a count that does not fit fails the file with a message.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_serializer_binary.h"
#include "qz_base_object/hbo_handler.h"
#include "qz_base_object/hbo_object.h"
#include "qz_base_object/hbo_stats.h"

#include "layer_0/kr_log/kr_log.h"
#include "kr_messages.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <string.h>

namespace QuarzelFX
{
	namespace HBO
	{
		const u8 kBinaryFileheader[4] = {0x11, 0x0B, 0x00, 0xCA};

		namespace
		{
			constexpr u8 kCurrentVersion = 0xCA;
			constexpr u32 kMinBlockSize = 11; // size, flags, type index, record count
			constexpr u32 kTypeEntrySize = 8;

			bool IsRecognisedVersion(u8 v) { return v == 202 || v == 169 || v == 200 || v == 201 || v == 69 || v == 105; }

			// The version byte when the 4 bytes at the position are the magic of a recognised
			// version, else -1. The position is left after the 4 bytes when they could be read.
			s32 ReadMagic(CConstMemoryStream& stream)
			{
				u8 magic[4];
				if (stream.SizeInBytes() < 4 || stream.Read(magic, 4) != 4)
					return -1;
				if (magic[0] != kBinaryFileheader[0] || magic[1] != kBinaryFileheader[1] ||
					magic[2] != kBinaryFileheader[2] || !IsRecognisedVersion(magic[3]))
					return -1;
				return magic[3];
			}

			u32 RebuildVersionKey(const SHboHeader_V3& h)
			{
				return ((u32)h.m_VersionMajor << 29) | ((u32)h.m_VersionMinor << 24) | ((u32)h.m_VersionPatch << 18) |
					   h.m_RevisionID;
			}

			u32 GeneratorTag(u8 generator)
			{
				return generator == 0 ? (u32)Generator_Editor : generator == 1 ? (u32)Generator_Baker : 0u;
			}

			u64 BytesLeft(const CConstMemoryStream& stream) { return stream.SizeInBytes() - stream.Tell(); }

			struct SRestorePosition
			{
				CConstMemoryStream& m_Stream;
				u64 m_Position;
				~SRestorePosition() { m_Stream.Seek((s64)m_Position, CStreamReadOnly::SeekSet); }
			};
		}

		CSerializerBinary::~CSerializerBinary()
		{
			m_StringIndex.Clean();
			m_IndexedStrings = 0;
			m_StringTable.Clean();
			m_Handlers.Clean();
		}

		ISerializer* CSerializerBinary::New() { return QZ_NEW(CSerializerBinary)(); }

		u32 CSerializerBinary::CanReadFile(CConstMemoryStream& streamIn)
		{
			SRestorePosition restore{streamIn, streamIn.Tell()};
			if (!streamIn.Seek(0, CStreamReadOnly::SeekSet))
				return 0;
			return ReadMagic(streamIn) >= 0 ? 1000 : 0;
		}

		bool CSerializerBinary::TryReadHeaderInfo(CConstMemoryStream& streamIn, u32& outSerializerVersion,
												  SEngineVersion& outFileVersion, u32& outGeneratorTag)
		{
			outSerializerVersion = 0;
			outFileVersion = SEngineVersion();
			outGeneratorTag = 0;
			SRestorePosition restore{streamIn, streamIn.Tell()};
			const s32 version = ReadMagic(streamIn);
			if (version < 0)
				return false;
			outSerializerVersion = (u32)version;
			SHboHeader_V3 header;
			if (version != kCurrentVersion || !streamIn.Read(header))
				return false;
			outFileVersion = SEngineVersion(RebuildVersionKey(header));
			outGeneratorTag = GeneratorTag(header.m_Generator);
			return true;
		}

		bool CSerializerBinary::ReadFileChunkInfos(CConstMemoryStream& streamIn, SChunkInfos& outInfos, u32 chunkInfosFlags)
		{
			memset(&outInfos, 0, sizeof(outInfos));
			SRestorePosition restore{streamIn, streamIn.Tell()};
			const s32 version = ReadMagic(streamIn);
			if (version < 0)
				return false;
			outInfos.m_SerializerVersion = (u32)version;
			SHboHeader_V3 header;
			if (version != kCurrentVersion || !streamIn.Read(header))
				return false;
			outInfos.m_Version = RebuildVersionKey(header);
			outInfos.m_GeneratorTag = GeneratorTag(header.m_Generator);
			if ((chunkInfosFlags & Flags_ReadStringTable) != 0)
			{
				const u64 headerEnd = streamIn.Tell();
				if (!streamIn.Seek(header.m_StringTableOffset, CStreamReadOnly::SeekSet))
					return false;
				if (!streamIn.Read(outInfos.m_StringTableCount))
				{
					CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject,
							  "Binary loader: corrupt file: missing string table size");
					return false;
				}
				if (outInfos.m_StringTableCount >= 65536)
					CLog::Log(CLog::Level_Warning, g_LogModuleClass_BaseObject,
							  "Binary loader: Possibly corrupt file: huge string table size: %d entries",
							  (s32)outInfos.m_StringTableCount);
				if (outInfos.m_StringTableCount > BytesLeft(streamIn))
					return false;
				for (u32 i = 0; i < outInfos.m_StringTableCount; ++i)
				{
					CStringView view;
					if (!streamIn.ReadPString(view))
						return false;
				}
				outInfos.m_StringTableSizeInBytes = (u32)(streamIn.Tell() - header.m_StringTableOffset);
				if (!streamIn.Seek((s64)headerEnd, CStreamReadOnly::SeekSet))
					return false;
			}
			outInfos.m_ObjectTypesCount = header.m_ObjectTypeCount;
			outInfos.m_ObjectTypesSizeInBytes = header.m_ObjectTypeCount * kTypeEntrySize;
			return true;
		}

		bool CSerializerBinary::ReadFile(SReadRawFile& inOutRawFile, const SReadLocalContext& localContext,
										 CConstMemoryStream& stream, CMessageStream& outMessages)
		{
			inOutRawFile.m_ReadMode = Read_Binary;
			if (stream.Eof())
				return true;
			++Stats()->m_FilesBinRead;
			CScopedStatTimer timer(Stats()->m_BinaryReadTimeInMicroseconds);

			const s32 version = ReadMagic(stream);
			if (version < 0)
			{
				outMessages.ThrowError("Control point shouldn't be reached.");
				return false;
			}
			if (version != kCurrentVersion)
			{
				outMessages.ThrowError("Binary loader: Please rebake your assets: Trying to load old file");
				return false;
			}
			SHboHeader_V3 header;
			if (!stream.Read(header))
			{
				outMessages.ThrowError("Binary loader: Failed reading file header (header v3)");
				return false;
			}
			if (inOutRawFile.m_FileVersion.RevID() == 0)
			{
				inOutRawFile.m_FileVersion = SEngineVersion(RebuildVersionKey(header));
				inOutRawFile.m_Generator = GeneratorTag(header.m_Generator);
			}
			if (header.m_ObjectCount >= 0x100000)
				outMessages.ThrowWarning("Binary loader: Possibly corrupt file: huge object count: %d objects",
										 (s32)header.m_ObjectCount);
			if (header.m_ObjectTypeCount >= 4096)
				outMessages.ThrowWarning("Binary loader: Possibly corrupt file: huge object type count: %d types",
										 (s32)header.m_ObjectTypeCount);
			// Every entry and every block takes bytes of its own: counts that the file cannot hold
			// are corrupt, and must not size the tables or the pool.
			if ((u64)header.m_ObjectTypeCount * kTypeEntrySize + (u64)header.m_ObjectCount * kMinBlockSize >
				BytesLeft(stream))
			{
				outMessages.ThrowError("Binary loader: corrupt file: %u objects of %u types cannot fit in %llu bytes",
									   header.m_ObjectCount, header.m_ObjectTypeCount,
									   (unsigned long long)stream.SizeInBytes());
				return false;
			}

			// String table.
			{
				CScopedStatTimer stringTimer(Stats()->m_BinaryReadStringsTimeInMicroseconds);
				const u64 headerEnd = stream.Tell();
				if (!stream.Seek(header.m_StringTableOffset, CStreamReadOnly::SeekSet))
				{
					outMessages.ThrowError("Binary loader: corrupt file: string table offset %u is past the end",
										   header.m_StringTableOffset);
					return false;
				}
				u32 stringCount = 0;
				if (!stream.Read(stringCount))
				{
					outMessages.ThrowError("Binary loader: corrupt file: missing string table size");
					return false;
				}
				if (stringCount >= 65536)
					outMessages.ThrowWarning("Binary loader: Possibly corrupt file: huge string table size: %d entries",
											 (s32)stringCount);
				// Each string takes at least its one-byte length prefix.
				if (stringCount > BytesLeft(stream))
				{
					outMessages.ThrowError("Binary loader: corrupt file: %u strings cannot fit in the string table",
										   stringCount);
					return false;
				}
				const u32 first = m_StringTable.Count();
				if (!m_StringTable.Resize(first + stringCount))
				{
					outMessages.ThrowError("Binary loader: corrupt file: failed allocating string table");
					return false;
				}
				for (u32 i = 0; i < stringCount; ++i)
				{
					SStringEntry& entry = m_StringTable[first + i];
					if (!stream.ReadPString(entry.m_Value))
					{
						if (!stream.ReadPString(entry.m_LazyString))
							return false;
						entry.m_Value = entry.m_LazyString.View();
					}
				}
				if (!stream.Seek((s64)headerEnd, CStreamReadOnly::SeekSet))
					return false;
			}

			// Type table and pool size.
			if (!m_Handlers.Resize(header.m_ObjectTypeCount))
			{
				outMessages.ThrowError("Binary loader: corrupt file: failed reading object type table");
				return false;
			}
			u64 poolSize = 0;
			u64 countedObjects = 0;
			for (u32 t = 0; t < header.m_ObjectTypeCount; ++t)
			{
				u32 entry[2] = {0, 0};
				CStringView name;
				if (stream.Read(entry, sizeof(entry)) != sizeof(entry) || entry[1] == 0 || !MapString(entry[0], name))
				{
					outMessages.ThrowError("Binary loader: corrupt file: failed reading object type table");
					return false;
				}
				const CHandler* handler = LocateHandler(name);
				if (handler == nullptr)
				{
					const CString printable(name.Data(), name.Length());
					outMessages.ThrowError("Binary loader: Unknown base object handler: \"%s\"", printable.Data());
					return false;
				}
				m_Handlers[t].m_Handler = handler;
				m_Handlers[t].m_ObjectCount = entry[1];
				countedObjects += entry[1];
				poolSize += (((u64)handler->ObjectSize() + 15) & ~15ull) * entry[1];
			}
			// The type table may not count more objects than the file has blocks: that bounds the
			// pool by the file's size.
			if (countedObjects > header.m_ObjectCount || poolSize > kMaxPoolSizeInBytes)
			{
				outMessages.ThrowError("Binary loader: corrupt file: the type table counts %llu objects (%llu bytes) for %u blocks",
									   (unsigned long long)countedObjects, (unsigned long long)poolSize,
									   header.m_ObjectCount);
				return false;
			}

			// Pool.
			if (poolSize == 0 || poolSize > 0x3200000)
				outMessages.ThrowWarning("Binary loader: Possibly corrupt file: suspicious memory pool size: %d bytes",
										 (s32)poolSize);
			if (poolSize != 0)
			{
				inOutRawFile.m_ObjectsRawStorage = (u8*)Mem::_RawAlloc(poolSize, 64);
				if (inOutRawFile.m_ObjectsRawStorage == nullptr)
				{
					outMessages.ThrowError("Binary loader: Possibly corrupt file: failed allocating memory pool: size = %d bytes",
										   (s32)poolSize);
					return false;
				}
			}
			else if (header.m_ObjectCount != 0)
			{
				outMessages.ThrowError("Binary loader: Possibly corrupt file: failed allocating memory pool: size = %d bytes",
									   (s32)poolSize);
				return false;
			}
			inOutRawFile.m_UsesRawStorage = inOutRawFile.m_ObjectsRawStorage != nullptr;
			inOutRawFile.m_ObjectsRawStorage_Cur = inOutRawFile.m_ObjectsRawStorage;
			inOutRawFile.m_ObjectsRawStorage_End = inOutRawFile.m_ObjectsRawStorage + poolSize;

			for (u32 o = 0; o < header.m_ObjectCount; ++o)
			{
				if (!ReadObject(inOutRawFile, localContext, stream, outMessages))
				{
					outMessages.ThrowError("Binary loader: Failed reading file \"%s\"", localContext.PathToLog());
					CInternals::Unlinked_RawClearAllLinks(inOutRawFile.m_Objects.View());
					return false;
				}
			}
			return CInternals::ResolveLinksFromDirectIDs(inOutRawFile.m_Objects.View());
		}
	}
}
