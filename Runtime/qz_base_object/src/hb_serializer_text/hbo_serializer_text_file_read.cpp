//----------------------------------------------------------------------------
// hbo_serializer_text_file_read.cpp - reading text object files: scoring,
// the header lines (byte-order mark, shebang, version, generator), whole
// files, single object blocks and single field values.
// The stream's bytes are copied once into a buffer with a zero after the last
// byte, so the block scans may rely on it; a field value is parsed in place
// with its length and needs no terminator.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_serializer_text.h"
#include "qz_base_object/hbo_serializer_text_read.h"
#include "qz_base_object/hbo_handler.h"
#include "qz_base_object/hbo_stats.h"
#include "hbo_serializer_text_read_internal.h"

#include "kr_messages.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <string.h>

namespace QuarzelFX
{
	namespace HBO
	{
		using namespace TextRead;

		namespace
		{
			// Positions are 32-bit: a text must leave room for its terminating zero.
			constexpr u64 kMaxTextSize = 0xFFFFFFF0ull;

			bool StartsWithNoCase(const char* text, const char* lowerWord)
			{
				for (u32 i = 0; lowerWord[i] != '\0'; ++i)
				{
					if (ToLower(text[i]) != lowerWord[i])
						return false;
				}
				return true;
			}

			u32 SkipWhiteSpace(const char* text, u32 i)
			{
				while (IsWhiteSpace(text[i]))
					++i;
				return i;
			}

			// Index past a line break at `i` (a CR LF or LF CR pair is one), `i` when there is none.
			u32 SkipLineBreak(const char* text, u32 i)
			{
				const char a = text[i];
				if (a != '\n' && a != '\r')
					return i;
				const char b = text[i + 1];
				return ((a == '\r' && b == '\n') || (a == '\n' && b == '\r')) ? i + 2 : i + 1;
			}

			// The stream's remaining bytes in a buffer of its own (16-byte aligned) followed by
			// a zero.
			struct STextCopy
			{
				char* m_Data = nullptr;
				u32 m_Length = 0;

				STextCopy() {}
				~STextCopy() { QZ_FREE(m_Data); }
				STextCopy(const STextCopy&) = delete;
				STextCopy& operator=(const STextCopy&) = delete;

				// False when the bytes cannot be had (reported when the stream falls short).
				bool Load(CConstMemoryStream& stream, CMessageStream& outMessages)
				{
					const u64 size = stream.SizeInBytes();
					const u64 position = stream.Tell();
					const u64 n = size > position ? size - position : 0;
					if (n > kMaxTextSize)
					{
						outMessages.ThrowError("Text loader: Failed reading input stream");
						return false;
					}
					m_Data = static_cast<char*>(QZ_MALLOC_ALIGNED(n + 1, 16));
					if (m_Data == nullptr)
						return false;
					if (n != 0 && stream.Read(m_Data, n) != n)
					{
						outMessages.ThrowError("Text loader: Failed reading input stream");
						return false;
					}
					m_Data[n] = '\0';
					m_Length = (u32)n;
					return true;
				}
			};
		}

		//--------------------------------------------------------------------
		// Header lines

		u32 SkipBOM(const char* buffer, u32 bufferLength)
		{
			const u8* b = reinterpret_cast<const u8*>(buffer);
			if (bufferLength >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
				return 3;
			if (bufferLength >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)))
				return 2;
			return 0;
		}

		u32 ReadFileVersionIFP(const char* buffer, SEngineVersion& outVersion)
		{
			if (!StartsWithNoCase(buffer, "version"))
				return 0;
			u32 i = SkipWhiteSpace(buffer, 7);
			if (buffer[i] != '=')
				return 0;
			i = SkipWhiteSpace(buffer, i + 1);
			u32 consumed = 0;
			const SEngineVersion version = SEngineVersion::FromString(buffer + i, consumed);
			if (consumed == 0)
				return 0;
			i = SkipWhiteSpace(buffer, i + consumed);
			if (buffer[i] != ';')
				return 0;
			outVersion = version;
			return i + 1;
		}

		u32 ReadFileGeneratorIFP(const char* buffer, u32& outGenerator)
		{
			if (!StartsWithNoCase(buffer, "generator = "))
				return 0;
			u32 i = 12;
			while (IsIdentifierChar(buffer[i]))
				++i;
			if (i == 12 || buffer[i] != ';')
				return 0;
			u32 tag = 0;
			for (u32 c = 0; c < 4 && 12 + c < i; ++c)
				tag |= (u32)(u8)buffer[12 + c] << (8 * c);
			outGenerator = tag;
			return SkipLineBreak(buffer, i + 1);
		}

		CInt2 FindAndExtractEditorPosition(const CString& string, CMessageStream& outMessages)
		{
			static const char kName[] = "WorkspacePosition";
			const char* b = string.Data();
			const u32 len = string.Length();
			u32 p = 0;
			for (;;)
			{
				p = SkipBlanks(b, len, p);
				while (At(b, len, p) == ';')
					p = SkipBlanks(b, len, p + 1);
				if (!IsIdentifierStart(At(b, len, p)))
					break;
				const u32 nameStart = p;
				while (IsIdentifierChar(At(b, len, p)))
					++p;
				const u32 nameLength = p - nameStart;
				p = SkipBlanks(b, len, p);
				if (At(b, len, p) != '=')
				{
					outMessages.ThrowError("Text loader: Expecting '='");
					break;
				}
				p = SkipBlanks(b, len, p + 1);
				const u32 valueStart = p;
				while (p < len && b[p] != ';' && b[p] != '\0')
				{
					p = b[p] == '"' ? SkipQuoted(b, len, p) : p + 1;
				}
				if (p == valueStart || At(b, len, p) != ';')
					break;
				if (nameLength <= sizeof(kName) - 1 && memcmp(b + nameStart, kName, nameLength) == 0)
				{
					CInt2 position(0, 0);
					if (ScanInt2(b + valueStart, p - valueStart, outMessages, position) == 0)
						return CInt2(0, 0);
					return position;
				}
				++p;
			}
			return CInt2(0, 0);
		}

		//--------------------------------------------------------------------
		// Serializer

		u32 CSerializerText::CanReadFile(CConstMemoryStream& /*streamIn*/) { return 10; }

		bool CSerializerText::ReadFile(SReadRawFile& inOutRawFile, const SReadLocalContext& localContext,
									   CConstMemoryStream& stream, CMessageStream& outMessages)
		{
			inOutRawFile.m_ReadMode = Read_Text;
			if (stream.Eof())
				return true;
			++Stats()->m_FilesTxtRead;
			CScopedStatTimer timer(Stats()->m_TextReadTimeInMicroseconds);

			STextCopy copy;
			if (!copy.Load(stream, outMessages))
				return false;
			const char* buffer = copy.m_Data;
			const u32 n = copy.m_Length;

			u32 pos = 0;
			const u32 bom = SkipBOM(buffer, n);
			if (bom == 3)
			{
				outMessages.ThrowInfo("Text loader: Text stream starts with an UTF8 header, skipping");
				pos = 3;
			}
			else if (bom == 2)
			{
				outMessages.ThrowError("Text loader: Text stream starts with an UTF16 header. UTF16 is not supported by the text HBO format. Aborting...");
				return false;
			}

			if (buffer[pos] == '#')
			{
				outMessages.ThrowInfo("Text loader: Text stream starts with a '#'. assuming Unix SheBang, skipping");
				while (pos < n && buffer[pos] != '\0' && buffer[pos] != '\n' && buffer[pos] != '\r')
					pos = buffer[pos] == '\\' ? SkipEscape(buffer, n, pos) : pos + 1;
				pos = SkipLineBreak(buffer, pos);
			}

			SEngineVersion version;
			pos += ReadFileVersionIFP(buffer + pos, version);
			if (version.Major() == 1)
			{
				outMessages.ThrowError("Text loader: Cannot load QuarzelFX v1.x files in QuarzelFX v2.x");
				return false;
			}
			pos = SkipBlanks(buffer, n, pos);
			u32 generator = 0;
			pos += ReadFileGeneratorIFP(buffer + pos, generator);
			if (inOutRawFile.m_FileVersion.RevID() == 0)
			{
				inOutRawFile.m_FileVersion = version;
				inOutRawFile.m_Generator = generator;
			}

			const char* text = buffer + pos;
			const u32 textLength = n - pos;
			u32 cursor = 0;
			while (cursor < textLength)
			{
				if (!_ReadObject(text, textLength, cursor, inOutRawFile, localContext, outMessages))
				{
					outMessages.ThrowError("Text loader: Failed parsing file \"%s\"", localContext.PathToLog());
					CInternals::Unlinked_RawClearAllLinks(inOutRawFile.m_Objects.View());
					return false;
				}
			}
			return CInternals::ResolveLinksFromUIDs(inOutRawFile.m_Objects.View());
		}

		bool CSerializerText::ReadObject(SReadRawFile& inOutRawFile, const SReadLocalContext& localContext,
										 CConstMemoryStream& streamIn, CMessageStream& outMessages)
		{
			STextCopy copy;
			if (!copy.Load(streamIn, outMessages))
				return false;
			u32 cursor = 0;
			return _ReadObject(copy.m_Data, copy.m_Length, cursor, inOutRawFile, localContext, outMessages);
		}

		bool CSerializerText::ReadFieldValue(CBaseObject& object, u32 fieldId, CConstMemoryStream& streamIn,
											 CMessageStream& outMessages)
		{
			if (fieldId >= object.FieldCount())
				return false;
			const u64 size = streamIn.SizeInBytes();
			if (size > kMaxTextSize)
				return false;
			const char* data = reinterpret_cast<const char*>(streamIn.Buffer());
			const u32 length = data != nullptr ? (u32)size : 0;
			const u32 start = SkipBlanks(data, length, 0);
			PBaseObject scratch = object.Handler()->NewBareObject();
			if (scratch == nullptr)
				return false;
			const TMemoryView<const PBaseObject> single(&scratch, 1);
			if (!ParseField(scratch.Get(), fieldId, data + start, length - start, 0, outMessages))
			{
				CInternals::Unlinked_RawClearAllLinks(single);
				return false;
			}
			// Raw UIDs resolve against the target's file; without a file they name nothing.
			const CBaseObjectFile* file = object.File();
			const TMemoryView<const PBaseObject> candidates =
				file != nullptr ? file->ObjectList().View() : TMemoryView<const PBaseObject>();
			if (!CInternals::ResolveLinkFromUID(scratch.Get(), fieldId, candidates))
				return false;
			return object._UnsafeSetField(fieldId, scratch->_UnsafeGetField(fieldId));
		}
	}
}
