//----------------------------------------------------------------------------
// hbo_serializer_text_read.h - reading the text object file format: the
// header-line probes, the character rules of names and links, the syntax
// warning, and the value scanners that turn one field's value text into the
// field's value.
//
// Every scanner works on a value text given as a pointer and a length and never
// reads a byte at or past `exprLen`: the text need not be zero-terminated, and
// the end of the text stands for the zero a terminated buffer would hold.
// Scanners return the number of characters consumed, 0 on failure, and report
// what went wrong to `outMessages` (warnings and errors, never an exception).
// Link fields receive raw UIDs in their slots; the reader resolves them later
// (CInternals::ResolveLinksFromUIDs), so ParseField works only on objects that
// are not linked yet.
// Threads: no state; any thread, on objects and streams it alone uses.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_object.h"
#include "layer_0/kr_string/kr_string_localized.h"
#include "layer_0/kr_string/kr_string_unicode.h"
#include "kr_version.h"

namespace QuarzelFX
{
	class CMessageStream;

	namespace HBO
	{
		//--------------------------------------------------------------------
		// Header lines of a file (the buffers are zero-terminated)

		// 3 for a UTF-8 byte-order mark; 2 for a UTF-16 mark (FF FE or FE FF) when the buffer is
		// exactly 2 bytes long or does not start with EF; 0 otherwise.
		u32 SkipBOM(const char* buffer, u32 bufferLength);
		// "Version = a.b.c.d;" at the very start (letter case and white space free): the
		// characters consumed through the ";", or 0 with `outVersion` untouched.
		u32 ReadFileVersionIFP(const char* buffer, SEngineVersion& outVersion);
		// "Generator = NAME;" at the very start (letter case free, exactly one space around
		// "="): the characters consumed through the ";" and one line break, or 0 with
		// `outGenerator` untouched. The tag packs the name's first four characters, little-endian.
		u32 ReadFileGeneratorIFP(const char* buffer, u32& outGenerator);
		// The value of the "WorkspacePosition" statement of a block body, (0, 0) without one.
		CInt2 FindAndExtractEditorPosition(const CString& string, CMessageStream& outMessages);

		//--------------------------------------------------------------------
		// Character rules and the syntax warning

		// False for ',', ';', '}' and white space: the bytes that end an unquoted link.
		bool IsLinkCharValid(char c);
		// Letters, digits, '_' and # $ % ' * + . / : < > ? @ [ \ ] ^ ~.
		bool IsNodeNameFirstCharValid(char c);
		// One warning about the byte `p[i]` at column `i` ("(c%d)"): `forWhat` follows the word
		// "character", `expected` (may be null) follows after a comma. `p[i]` must be readable.
		void Error_UnexpectedChar(const char* p, int i, const char* forWhat, const char* expected,
								  CMessageStream& outMessages);
		// The same warning for a byte given by value (0 for the end of the text).
		void Error_UnexpectedByte(char c, int column, const char* forWhat, const char* expected,
								  CMessageStream& outMessages);

		//--------------------------------------------------------------------
		// Value scanners

		// A quoted string (the view is the raw content between the quotes; a missing closing
		// quote is warned about and the content taken anyway) or a bare run of 0x21-0x7E other
		// than ( ) ; { }, where a backslash takes the next byte with it. Nothing is unescaped.
		u32 ScanStringRaw(const char* expr, u32 exprLen, u32 exprStartId, CMessageStream& outMessages,
						  CStringView& output);
		// ScanStringRaw copied into a string (still escaped).
		u32 ScanString(const char* expr, u32 exprLen, u32 exprStartId, CMessageStream& outMessages, CString& output);
		// "null" (the link untouched), or "$" and hexadecimal digits, optionally in double
		// quotes; the UID goes into the slot as a raw UID.
		u32 ScanLink(const char* expr, u32 exprLen, u32 exprStartId, CMessageStream& outMessages, CLink& output);
		// "true"/"false" in any case, or 0 or 1 directly followed (after white space) by ")".
		u32 ScanBool(const char* expr, u32 exprLen, CMessageStream& outMessages, bool& output);
		// `prefix` ("float3(") then `count` comma-separated components and ")"; on a failure
		// after the prefix every component is set to zero.
		u32 ScanVector_F32(const char* expr, u32 exprLen, CMessageStream& outMessages, const char* prefix, u32 count,
						   float* output);
		u32 ScanVector_I32(const char* expr, u32 exprLen, CMessageStream& outMessages, const char* prefix, u32 count,
						   s32* output);
		u32 ScanVector_Bool(const char* expr, u32 exprLen, CMessageStream& outMessages, const char* prefix, u32 count,
							bool* output);
		u32 ScanInt2(const char* expr, u32 exprLen, CMessageStream& outMessages, CInt2& output);
		// The syntax errors of the number scanners (T is s32, u32 or float).
		template <typename T>
		void ScannerSyntaxError(const char* expr, u32 exprLen, CMessageStream& outMessages);
		void CommonVectorScanError(const char* expr, u32 exprLen, const char* prefix, CMessageStream& outMessages);

		// One scalar value, or one named value of `gtt` (null or empty: no names). Instances:
		// CString, CStringUnicode, bool, s32, u32, float and the 2- to 4-lane vectors of bool,
		// s32, u32 and float.
		template <typename T>
		u32 Scan(const char* expr, u32 exprLen, u32 exprStartId, CMessageStream& outMessages, T& output,
				 const CGTTContainer<T>* gtt);

		// Parses one value text into field `fieldId` of the unlinked object `base`. False (with
		// messages) when nothing could be read; characters after a complete value are ignored.
		bool ParseField(CBaseObject* base, u32 fieldId, const char* expr, u32 exprLen, u32 exprStartId,
						CMessageStream& outMessages);
	}
}
