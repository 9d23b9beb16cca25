//----------------------------------------------------------------------------
// hbo_serializer_text.h - the text object file format: the authoring form of
// object files, line-oriented and hand-editable.
//
//   Version = 2.18.6.20573;
//   Generator = EDITOR;              (only for the "EDIT" and "BAKE" tags)
//   CMyNode	$0000002A
//   {
//   	Scale = 1.5000000e+00;
//   	Input = "$0000002B";
//   }
//
// One block per object (class name, TAB, "$" and the UID in 8 upper-case hex
// digits), one statement per field that differs from its default, in the
// class's flattened field order. Lines end with LF; indentation is TABs.
// Floats are written "%.7e" (locale-independent); a float that eight
// significant digits do not give back exactly is written with nine.
// Threads: one serializer per read or write, used by one thread.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_serializer.h"

namespace QuarzelFX
{
	namespace HBO
	{
		class CSerializerText : public ISerializer
		{
		public:
			CSerializerText() {}
			~CSerializerText() override;
			CSerializerText(const CSerializerText&) = delete;
			CSerializerText& operator=(const CSerializerText&) = delete;

			// The factory handed to SetSerializerFactory(Read_Text, ...).
			static ISerializer* New();

			//----------------------------------------------------------------
			// Reading

			// Always 10 (below the binary serializer's score for its own files).
			u32 CanReadFile(CConstMemoryStream& streamIn) override;
			// Reads a whole file from the stream's position to its end: optional byte-order
			// mark, shebang, version and generator lines, then object blocks; links are
			// resolved by UID within the record.
			bool ReadFile(SReadRawFile& inOutRawFile, const SReadLocalContext& localContext, CConstMemoryStream& stream,
						  CMessageStream& outMessages) override;
			// Reads the first object block of the stream's remaining bytes (no header lines,
			// links left unresolved).
			bool ReadObject(SReadRawFile& inOutRawFile, const SReadLocalContext& localContext,
							CConstMemoryStream& streamIn, CMessageStream& outMessages) override;
			// Parses the stream's whole content as the value text of one field of `object`.
			bool ReadFieldValue(CBaseObject& object, u32 fieldId, CConstMemoryStream& streamIn,
								CMessageStream& outMessages);
			// Parses the object block at cursor `i` of the NUL-terminated `buffer` and advances it.
			bool _ReadObject(const char* buffer, u32 bufferLength, u32& i, SReadRawFile& inOutRawFile,
							 const SReadLocalContext& localContext, CMessageStream& outMessages);

			//----------------------------------------------------------------
			// Writing

			// Writes the version line, the generator line if any, and every object of the
			// file. False when a header line or an object cannot be written whole.
			bool WriteFile(CStream& streamOut, const CBaseObjectFile& file, CMessageStream& outMessages,
						   bool forceDefaultWrites) override;
			// Writes one object block. False when a field's value cannot be written (a link
			// whose target has no UID, a string the escape buffer cannot hold, a stream that
			// refuses bytes); the block is then incomplete and the caller discards it.
			bool WriteObject(CStream& streamOut, const CBaseObject& object, CMessageStream& outMessages,
							 bool forceDefaultWrites) override;
			// Writes the value text of one field alone (no name, no ";"), at indentation 0,
			// defaults and never-serialized fields included. False for Custom fields, arrays
			// of localized strings and write failures (what was written stays in the stream).
			bool WriteFieldValue(const CBaseObject& object, u32 fieldId, CStream& streamOut,
								 CMessageStream& outMessages);

			TArray<CString> m_StringTable; // unused by the text form
			TArray<char> m_StringCache;    // escape buffer lent to every write context
		};
	}
}
