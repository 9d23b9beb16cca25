//----------------------------------------------------------------------------
// hbo_serializer.h - the seam between object-file serializers and the model.
// A serializer turns bytes into a raw file record (bare objects whose links
// are resolved within the record, plus the header data); the context hands the
// record to the linker, which moves the objects into a CBaseObjectFile.
// Writing goes from a file or an object to a stream. A serializer object holds
// the state of one operation: build a fresh one per read or write.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_internals.h"
#include "kr_streams.h"

namespace QuarzelFX
{
	class CMessageStream;

	namespace HBO
	{
		// The read-only memory stream over a whole file that serializers read from.
		typedef CMemoryStreamReadOnly CConstMemoryStream;

		enum EReadMode
		{
			Read_None = 0,
			Read_Text = 1,
			Read_Binary = 2,
		};

		struct SReadRawFile
		{
			SReadRawFile() {}
			~SReadRawFile() {} // releases the objects; never frees the storage block
			SReadRawFile(const SReadRawFile&) = delete;
			SReadRawFile& operator=(const SReadRawFile&) = delete;

			// Read mode and version to 0, objects released (capacity kept); generator and storage kept.
			void Clear()
			{
				m_ReadMode = Read_None;
				m_FileVersion = SEngineVersion();
				m_Objects.Clear();
			}

			EReadMode m_ReadMode = Read_None;
			SEngineVersion m_FileVersion;
			u32 m_Generator = 0;
			u8* m_ObjectsRawStorage = nullptr;
			u8* m_ObjectsRawStorage_Cur = nullptr;
			u8* m_ObjectsRawStorage_End = nullptr;
			bool m_UsesRawStorage = false;
			TArray<PBaseObject> m_Objects;
		};

		class ISerializer
		{
		public:
			struct SReadLocalContext
			{
				CString m_LocalFilePath;
				const char* PathToLog() const { return m_LocalFilePath.Data(); }
			};

			virtual ~ISerializer() {}
			// A score, 0 when the stream cannot be read; the position is left unchanged.
			virtual u32 CanReadFile(CConstMemoryStream& streamIn) = 0;
			virtual bool ReadFile(SReadRawFile& inOutRawFile, const SReadLocalContext& localContext,
								  CConstMemoryStream& stream, CMessageStream& outMessages) = 0;
			virtual bool WriteFile(CStream& streamOut, const CBaseObjectFile& file, CMessageStream& outMessages,
								   bool forceDefaultWrites) = 0;
			virtual bool ReadObject(SReadRawFile& inOutRawFile, const SReadLocalContext& localContext,
									CConstMemoryStream& streamIn, CMessageStream& outMessages) = 0;
			virtual bool WriteObject(CStream& streamOut, const CBaseObject& object, CMessageStream& outMessages,
									 bool forceDefaultWrites) = 0;
		};

		// Serializers are made per operation by the factory of their form; the context asks the
		// binary one, then the text one. A null factory leaves the form unsupported.
		typedef ISerializer* (*FnNewSerializer)();
		void SetSerializerFactory(EReadMode form, FnNewSerializer factory);
		// A new serializer of that form (QZ_DELETE it), or null.
		ISerializer* NewSerializer(EReadMode form);
	}
}
