//----------------------------------------------------------------------------
// kr_native_string_utils.h - static C-string routines of the kernel:
// lengths and 16-byte-block comparisons, prefix/suffix/substring tests,
// wildcard matching, escaping, case mapping, splitting, comment removal, and
// formatted printing (the C library's vsnprintf, and the runtime's own printf
// dialect that formats into caller storage and moves to the heap when full).
//
// Routines ending in `Case` ignore ASCII letter case. Routines ending in `_16`
// work on storage that starts on a 16-byte boundary and may be read (and, for
// Replace_16, written) up to the next multiple of 16 after the given length,
// as every string container of the runtime keeps a zero tail for it.
// Threads: every routine is reentrant; the tables it reads are built at start-up.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

#include <stdarg.h>

namespace QuarzelFX
{
	// Flags of one conversion of the printf dialect.
	enum EFormatFlags : u32
	{
		FormatPrefix_Long = 1,             // 'l': 64-bit integer, double-precision float
		FormatPrefix_BasisPrefix = 2,      // '#': "0x" / "0b" before the digits
		FormatPrefix_PadWithZeroes = 4,    // '0'
		FormatPrefix_JustifyLeft = 8,      // '-'
		FormatPrefix_ExplicitSign = 16,    // '+' and ' '
		FormatPrefix_SilentPositive = 32,  // ' ': the sign of a non-negative value is a space
		FormatSuffix_ShortScientific = 64, // exponents 0..9 with one digit (SPrint only)
		Format_Uppercase = 256,            // 'X', 'P', 'E'
		Format_HasPadding = 512,           // a width was given
		Format_HasPrecision = 1024,        // a precision was given
	};

	// Integer format of SPrint: the low two bits choose the base.
	enum EPrintFmtInt : u32
	{
		FormatInt_Decimal = 0,
		FormatInt_Hexadecimal = 1,
		FormatInt_HexadecimalUppercase = 2,
		FormatInt_Binary = 3,
		FormatInt_PadWithSpaces = 128,

		kFormatMask = 3,
	};

	// Floating-point format of SPrint: bit 0 scientific, bit 1 short exponent.
	enum EPrintFmtFp : u32
	{
		FormatFp_Standard = 0,
		FormatFp_ScientificNotation = 1,
		FormatFp_ShortScientificNotation = 3,

		kFfp_Short = 2,
	};

	struct SNativeStringUtils
	{
		//--------------------------------------------------------------------
		// Lengths and block routines
		static u32 Length(const char* str);       // 0 for null
		static u32 Length_16(const char* data);   // 0 for null
		// False at once when the first bytes differ (even for a length of 0).
		static bool Equal_16(const void* data0, const void* data1, u32 length);
		static bool EqualCase_16(const char* data0, const char* data1, u32 length);
		// -1, 0 or 1 from the first differing byte, bytes compared unsigned.
		static s32 Compare_16(const void* data0, const void* data1, u32 length);
		static s32 CompareCase_16(const char* data0, const char* data1, u32 length);
		static void Reverse_16(char* data, u32 length);
		// Copies `length` bytes with every `searchFor` replaced; the rest of the
		// last 16-byte block is copied unchanged.
		static void Replace_16(char* dst, const char* src, u32 length, char searchFor, char replaceWith);
		static void Uppercase(char* data, u32 length);
		static void Lowercase(char* data, u32 length);

		//--------------------------------------------------------------------
		// Prefix, suffix and substring tests. A length of 0 means "up to the
		// terminating zero". A null pattern gives true, a null string false.
		static bool StartsWith(const char* str, const char* pattern, u32 strLen = 0, u32 patternLen = 0);
		static bool StartsWithCase(const char* str, const char* pattern, u32 strLen = 0, u32 patternLen = 0);
		static bool EndsWith(const char* str, const char* pattern, u32 strLen = 0, u32 patternLen = 0);
		static bool EndsWithCase(const char* str, const char* pattern, u32 strLen = 0, u32 patternLen = 0);
		// Contains of an empty string is false whatever the pattern.
		static bool Contains(const char* str, const char* pattern, u32 strLen = 0, u32 patternLen = 0);
		static bool ContainsCase(const char* str, const char* pattern, u32 strLen = 0, u32 patternLen = 0);

		//--------------------------------------------------------------------
		// Wildcard matching of the whole buffer: '*' any run, '?' one character.
		// The WithInhibitors forms read a backslash as "next character is literal".
		static bool Match(const char* pattern, const char* buffer);
		static bool MatchCase(const char* pattern, const char* buffer);
		static bool MatchWithInhibitors(const char* pattern, const char* buffer);
		static bool MatchCaseWithInhibitors(const char* pattern, const char* buffer);

		//--------------------------------------------------------------------
		// Escaping: `dst` must hold 2 x source length + 1 bytes. A terminating
		// zero is written; the result is the length written (without it).
		static u32 Escape(const char* src, char* dst);
		static u32 Escape(const char* src, char* dst, u32 length);
		static u32 Escape_NoWitespace(const char* src, char* dst, u32 length);
		// `src` may be `dst` (in place).
		static u32 Unescape(const char* src, char* dst);
		static u32 Unescape(const char* src, char* dst, u32 length);

		// Splits `string` in place at runs of separator bytes. Returns an array of
		// token pointers ended by null, allocated with Mem::_RawAlloc (free it with
		// Mem::_RawFree), or null when there is no token or memory runs out.
		static const char** Explode(char* string, const char* separators, u32* outCount);

		//--------------------------------------------------------------------
		// C-style comments outside double-quoted strings.
		// Offset of the next "/*" or "//", or of the terminating zero; *success is
		// false when an unterminated string was met.
		static u32 OffsetToNextComment(const char* startBuffer, bool* success);
		// Length of the comment at `startBuffer` (0 when none starts there);
		// *success is false for a block comment without its end.
		static u32 GetCommentLength(const char* startBuffer, bool* success);
		// Blanks every comment with spaces, keeping line breaks. False on an
		// unterminated string or block comment (comments before it stay blanked).
		static bool Uncomment(char* buffer);

		//--------------------------------------------------------------------
		// C-library printing into a fixed buffer: truncated, always terminated.
		// Returns the length of the text in the buffer. `bufferSize` >= 1.
		static u32 VSPrintf(char* buffer, u32 bufferSize, const char* format, va_list args);
		static u32 SPrintf(char* buffer, u32 bufferSize, const char* format, ...) QZ_PRINTF_FORMAT(3, 4);
		template <u32 N>
		static u32 SPrintf(char (&buffer)[N], const char* format, ...) QZ_PRINTF_FORMAT(2, 3);

		//--------------------------------------------------------------------
		// The runtime's printf dialect (see kr_printf.cpp for its rules).
		// Formats into [storageBegin, storageEnd); when that is full the text moves
		// to the heap: storage on the calling thread's stack is copied into a new
		// block, other storage (which must then come from Mem::_RawAlloc) is
		// resized with Mem::_RawRealloc. Returns the storage holding the text
		// (storageBegin, or a heap block the caller now owns and frees with
		// Mem::_RawFree) and sets outCharCount. No terminating zero is written.
		// Returns null, leaving outCharCount unchanged, when memory runs out; a
		// heap block made by the engine is then freed.
		static char* VAFormat(char* storageBegin, const char* storageEnd, u32& outCharCount, const char* format,
							  va_list args);
		static char* Format(char* storageBegin, const char* storageEnd, u32& outCharCount, const char* format, ...);

		// One value into a fixed buffer, without terminating zero and without
		// allocating. Returns the characters written, 0 when it does not fit.
		static u32 SPrint(char* outBuffer, u32 bufferLen, s32 value, EPrintFmtInt format, u32 padding);
		static u32 SPrint(char* outBuffer, u32 bufferLen, u32 value, EPrintFmtInt format, u32 padding);
		static u32 SPrint(char* outBuffer, u32 bufferLen, s64 value, EPrintFmtInt format, u32 padding);
		static u32 SPrint(char* outBuffer, u32 bufferLen, u64 value, EPrintFmtInt format, u32 padding);
		static u32 SPrint(char* outBuffer, u32 bufferLen, float value, EPrintFmtFp format);
		static u32 SPrint(char* outBuffer, u32 bufferLen, float value, EPrintFmtFp format, u32 precision);
		static u32 SPrint(char* outBuffer, u32 bufferLen, double value, EPrintFmtFp format);
		static u32 SPrint(char* outBuffer, u32 bufferLen, double value, EPrintFmtFp format, u32 precision);
	};

	template <u32 N>
	u32 SNativeStringUtils::SPrintf(char (&buffer)[N], const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		const u32 result = VSPrintf(buffer, N, format, args);
		va_end(args);
		return result;
	}

	// Scanning helpers of brace-delimited text.
	struct SBufferParsingUtils
	{
		// `i` is the index just after an opening '{'. Returns the index of the
		// matching '}', or of the terminating zero when there is none; strings
		// and backslash escapes are passed over.
		static u32 SkipBlock(const char* buffer, u32 i);
	};
}
