//----------------------------------------------------------------------------
// hbo_serializer_text_helpers_write.h - shared pieces of the text writer: the
// per-object write context, raw text output, quoted strings and floats.
// Threads: a write context belongs to one write on one thread.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_serializer_text.h"

namespace QuarzelFX
{
	namespace HBO
	{
		namespace Internal
		{
			// The writing state of one object (or of one lone field value).
			struct SFieldWriteContext
			{
				SFieldWriteContext(const CBaseObject* self, CStream& writeTo, u32 indentation, TArray<char>& stringCache,
								   CMessageStream* outMessages, const CBaseObjectFile* linkScope)
				: m_Self(self), m_WriteTo(writeTo), m_Indentation(indentation), m_StringCache(stringCache),
				  m_OutMessages(outMessages), m_LinkScope(linkScope)
				{
				}
				SFieldWriteContext(const SFieldWriteContext&) = delete;
				SFieldWriteContext& operator=(const SFieldWriteContext&) = delete;

				const CBaseObject* m_Self;
				CStream& m_WriteTo;
				u32 m_Indentation;          // TABs before a statement: 1 inside an object, 0 for a lone value
				TArray<char>& m_StringCache; // escape buffer, reused from call to call
				CMessageStream* m_OutMessages; // NaN warnings; may be null
				// When set (whole-file writes), link targets must be objects of this file: a
				// UID naming an object elsewhere would not resolve, or would resolve to another
				// object, when the file is read back.
				const CBaseObjectFile* m_LinkScope;
			};

			enum EFieldWriteResult
			{
				FieldWrite_Written,
				FieldWrite_LeftOut, // by the rules of the format (defaults, flags, unwritable types)
				FieldWrite_Failed,  // the value could not be produced: the write must fail
			};

			// Whole-or-nothing writes; false when the stream took fewer bytes.
			bool WriteBytesToStream(const void* data, u32 size, CStream& writeTo);
			bool WriteIndentToStream(u32 indentation, CStream& writeTo);
			bool WriteStringToStream(const CString& string, CStream& writeTo);
			bool WriteStringToStream(const CStringView& string, CStream& writeTo);
			bool WriteStringToStream(const char* string, CStream& writeTo);
			// A double quote, `prefix` then `string` escaped (BEL, BS, FF, quote, apostrophe and
			// backslash get a backslash; every other byte is kept), a double quote. False, having
			// written nothing, when the escape buffer cannot grow.
			bool WriteFormattedTextStringToStream(const CStringView& string, CStream& writeTo, TArray<char>& stringCache,
												  const CStringView& prefix = CStringView());

			// The text of one float: "%.7e" whenever that reads back as the same float, "%.8e"
			// otherwise, "inf"/"-inf" for infinities; '.' whatever the locale, and the process
			// locale is never touched. NaN is written as zero with a warning in `outMessages`.
			// Returns the characters written (terminated), 0 when `capacity` is too small.
			u32 FormatTextFloat(char* buffer, u32 capacity, float value, CMessageStream* outMessages);

			// One object block. `linkScope`: see SFieldWriteContext. False when a field or the
			// block could not be written whole (an error names the field).
			bool _WriteObject(CSerializerText& serializer, CStream& streamOut, const CBaseObject& object,
							  CMessageStream& outMessages, bool forceDefaultWrites, const CBaseObjectFile* linkScope);

			// Platform part: "%.<digits - 1>e" of a finite or infinite value in the "C" locale,
			// and whether the text parses back to the same bits in the "C" locale.
			u32 _FormatFloat_CLocale(char* buffer, u32 capacity, float value, u32 significantDigits);
			bool _ParsesBackExactly_CLocale(const char* text, float value);
		}
	}
}
