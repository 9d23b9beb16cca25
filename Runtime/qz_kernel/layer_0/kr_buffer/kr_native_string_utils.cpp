//----------------------------------------------------------------------------
// kr_native_string_utils.cpp - the C-string routines of SNativeStringUtils and
// SBufferParsingUtils::SkipBlock.
//----------------------------------------------------------------------------
#include "layer_0/kr_buffer/kr_native_string_utils.h"

#include "layer_0/kr_buffer/kr_buffer_charset.h"
#include "layer_0/kr_buffer/kr_buffer_internals.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <string.h>
#include <strings.h>

namespace QuarzelFX
{
	namespace
	{
		const u64 kLowBits = 0x0101010101010101ull;
		const u64 kHighBits = 0x8080808080808080ull;

		QZ_FORCEINLINE bool HasZeroByte(u64 word) { return ((word - kLowBits) & ~word & kHighBits) != 0; }

		QZ_FORCEINLINE u32 LengthOf(const char* str, u32 givenLength)
		{
			return givenLength != 0 ? givenLength : (u32)strlen(str);
		}

		QZ_FORCEINLINE s32 Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

		// True when the byte after a backslash at `p` starts a CR LF or LF CR pair.
		QZ_FORCEINLINE bool IsLineBreakPair(const char* p)
		{
			return (p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r');
		}
	}

	//------------------------------------------------------------------------
	// Lengths and block routines

	u32 SNativeStringUtils::Length(const char* str) { return str != nullptr ? (u32)strlen(str) : 0; }

	u32 SNativeStringUtils::Length_16(const char* data)
	{
		if (data == nullptr)
			return 0;
		const char* p = data;
		// Storage of this family starts 16-byte aligned; bytes are scanned one by
		// one only up to the first boundary for callers that do not.
		while (((ureg)p & 15) != 0)
		{
			if (*p == 0)
				return (u32)(p - data);
			++p;
		}
		for (;;)
		{
			u64 words[2];
			memcpy(words, p, 16);
			if (HasZeroByte(words[0]) || HasZeroByte(words[1]))
				break;
			p += 16;
		}
		while (*p != 0)
			++p;
		return (u32)(p - data);
	}

	bool SNativeStringUtils::Equal_16(const void* data0, const void* data1, u32 length)
	{
		const u8* a = (const u8*)data0;
		const u8* b = (const u8*)data1;
		if (a[0] != b[0])
			return false;
		return memcmp(a, b, length) == 0;
	}

	bool SNativeStringUtils::EqualCase_16(const char* data0, const char* data1, u32 length)
	{
		return strncasecmp(data0, data1, length) == 0;
	}

	s32 SNativeStringUtils::Compare_16(const void* data0, const void* data1, u32 length)
	{
		return Sign(memcmp(data0, data1, length));
	}

	s32 SNativeStringUtils::CompareCase_16(const char* data0, const char* data1, u32 length)
	{
		return Sign(strncasecmp(data0, data1, length));
	}

	void SNativeStringUtils::Reverse_16(char* data, u32 length)
	{
		if (length < 2)
			return;
		char* lo = data;
		char* hi = data + length - 1;
		while (lo < hi)
		{
			const char t = *lo;
			*lo++ = *hi;
			*hi-- = t;
		}
	}

	void SNativeStringUtils::Replace_16(char* dst, const char* src, u32 length, char searchFor, char replaceWith)
	{
		const u32 blockEnd = (length + 15) & ~15u;
		u32 i = 0;
		for (; i < length; ++i)
		{
			const char c = src[i];
			dst[i] = c == searchFor ? replaceWith : c;
		}
		// The zero tail is copied as is so that a replaced 0 cannot unterminate it.
		for (; i < blockEnd; ++i)
			dst[i] = src[i];
	}

	void SNativeStringUtils::Uppercase(char* data, u32 length)
	{
		for (u32 i = 0; i < length; ++i)
			data[i] = (char)kr_buffer_char_lookups.upper[(u8)data[i]];
	}

	void SNativeStringUtils::Lowercase(char* data, u32 length)
	{
		for (u32 i = 0; i < length; ++i)
			data[i] = (char)kr_buffer_char_lookups.lower[(u8)data[i]];
	}

	//------------------------------------------------------------------------
	// Prefix, suffix and substring tests

	namespace
	{
		// The checks shared by the prefix and suffix tests: 1 or 0 when they give
		// the answer, -1 to compare (both lengths are then taken; the string's
		// length is measured only when `measureStr` is set or it was given).
		QZ_FORCEINLINE int CheckAffix(const char* str, const char* pattern, u32& strLen, u32& patternLen,
									  bool measureStr)
		{
			if (pattern == nullptr)
				return 1;
			patternLen = LengthOf(pattern, patternLen);
			if (patternLen == 0)
				return 1;
			if (str == nullptr)
				return 0;
			if (measureStr)
				strLen = LengthOf(str, strLen);
			return (strLen != 0 || measureStr) && strLen < patternLen ? 0 : -1;
		}
	}

	bool SNativeStringUtils::StartsWith(const char* str, const char* pattern, u32 strLen, u32 patternLen)
	{
		const int known = CheckAffix(str, pattern, strLen, patternLen, false);
		return known >= 0 ? known != 0 : strncmp(str, pattern, patternLen) == 0;
	}

	bool SNativeStringUtils::StartsWithCase(const char* str, const char* pattern, u32 strLen, u32 patternLen)
	{
		const int known = CheckAffix(str, pattern, strLen, patternLen, true);
		return known >= 0 ? known != 0 : strncasecmp(str, pattern, patternLen) == 0;
	}

	bool SNativeStringUtils::EndsWith(const char* str, const char* pattern, u32 strLen, u32 patternLen)
	{
		const int known = CheckAffix(str, pattern, strLen, patternLen, true);
		return known >= 0 ? known != 0 : strncmp(str + strLen - patternLen, pattern, patternLen) == 0;
	}

	bool SNativeStringUtils::EndsWithCase(const char* str, const char* pattern, u32 strLen, u32 patternLen)
	{
		const int known = CheckAffix(str, pattern, strLen, patternLen, true);
		return known >= 0 ? known != 0 : strncasecmp(str + strLen - patternLen, pattern, patternLen) == 0;
	}

	bool SNativeStringUtils::Contains(const char* str, const char* pattern, u32 strLen, u32 patternLen)
	{
		QZ_UNUSED(patternLen);
		if (pattern == nullptr)
			return true;
		if (str == nullptr)
			return false;
		if (strLen == 0 && str[0] == 0)
			return false;
		return strstr(str, pattern) != nullptr;
	}

	bool SNativeStringUtils::ContainsCase(const char* str, const char* pattern, u32 strLen, u32 patternLen)
	{
		const int known = CheckAffix(str, pattern, strLen, patternLen, true);
		if (known >= 0)
			return known != 0;
		const u8* upper = kr_buffer_char_lookups.upper;
		for (u32 start = 0; start <= strLen - patternLen; ++start)
		{
			u32 i = 0;
			while (i < patternLen && upper[(u8)str[start + i]] == upper[(u8)pattern[i]])
				++i;
			if (i == patternLen)
				return true;
		}
		return false;
	}

	//------------------------------------------------------------------------
	// Wildcard matching

	namespace
	{
		template <bool _CaseInsensitive, bool _Inhibitors>
		struct TMatcher
		{
			// Whether the pattern element at `p` matches `c`; `advance` receives the
			// element's length in the pattern.
			static QZ_FORCEINLINE bool Element(const char* p, char c, u32& advance)
			{
				advance = 1;
				char pc = *p;
				if (_Inhibitors && pc == '\\')
				{
					pc = p[1];
					if (pc == 0)
						return false; // a lone backslash at the end matches nothing more
					advance = 2;
				}
				else if (pc == '?')
					return true;
				if (_CaseInsensitive)
					return kr_buffer_char_lookups.lower[(u8)pc] == kr_buffer_char_lookups.lower[(u8)c];
				return pc == c;
			}

			static bool Run(const char* pattern, const char* buffer)
			{
				if (pattern == nullptr || buffer == nullptr)
					return pattern == buffer;
				u32 advance;
				while (*buffer != 0 && *pattern != '*')
				{
					if (!Element(pattern, *buffer, advance))
						return false;
					pattern += advance;
					++buffer;
				}
				const char* starResume = pattern;
				const char* bufferResume = buffer;
				while (*buffer != 0)
				{
					if (*pattern == '*')
					{
						while (*pattern == '*')
							++pattern;
						if (*pattern == 0)
							return true;
						starResume = pattern;
						bufferResume = buffer + 1;
					}
					else if (Element(pattern, *buffer, advance))
					{
						pattern += advance;
						++buffer;
					}
					else
					{
						pattern = starResume;
						buffer = bufferResume++;
					}
				}
				while (*pattern == '*')
					++pattern;
				return *pattern == 0;
			}
		};
	}

	bool SNativeStringUtils::Match(const char* pattern, const char* buffer)
	{
		return TMatcher<false, false>::Run(pattern, buffer);
	}

	bool SNativeStringUtils::MatchCase(const char* pattern, const char* buffer)
	{
		return TMatcher<true, false>::Run(pattern, buffer);
	}

	bool SNativeStringUtils::MatchWithInhibitors(const char* pattern, const char* buffer)
	{
		return TMatcher<false, true>::Run(pattern, buffer);
	}

	bool SNativeStringUtils::MatchCaseWithInhibitors(const char* pattern, const char* buffer)
	{
		return TMatcher<true, true>::Run(pattern, buffer);
	}

	//------------------------------------------------------------------------
	// Escaping

	namespace
	{
		u32 EscapeWith(const u8* table, const char* src, char* dst, u32 length, bool toZero)
		{
			char* out = dst;
			for (u32 i = 0; toZero ? src[i] != 0 : i < length; ++i)
			{
				const u8 c = (u8)src[i];
				const u8 letter = table[c];
				if (letter != 0)
				{
					*out++ = '\\';
					*out++ = (char)letter;
				}
				else
					*out++ = (char)c;
			}
			*out = 0;
			return (u32)(out - dst);
		}

		u32 UnescapeImpl(const char* src, char* dst, u32 length, bool toZero)
		{
			u32 i = 0;
			char* out = dst;
			if (src == dst)
			{
				// In place: everything before the first backslash stays where it is.
				while ((toZero ? src[i] != 0 : i < length) && src[i] != '\\')
					++i;
				out = dst + i;
			}
			while (toZero ? src[i] != 0 : i < length)
			{
				const char c = src[i++];
				if (c != '\\')
				{
					*out++ = c;
					continue;
				}
				if (toZero ? src[i] == 0 : i >= length)
					break; // a backslash at the end is dropped
				const u8 letter = (u8)src[i++];
				const u8 byte = kr_buffer_char_lookups.unescape[letter];
				*out++ = (char)(byte != 0 ? byte : letter);
			}
			*out = 0;
			return (u32)(out - dst);
		}
	}

	u32 SNativeStringUtils::Escape(const char* src, char* dst)
	{
		return EscapeWith(kr_buffer_char_lookups.escape, src, dst, 0, true);
	}

	u32 SNativeStringUtils::Escape(const char* src, char* dst, u32 length)
	{
		return EscapeWith(kr_buffer_char_lookups.escape, src, dst, length, false);
	}

	u32 SNativeStringUtils::Escape_NoWitespace(const char* src, char* dst, u32 length)
	{
		return EscapeWith(kr_buffer_char_lookups.escape_nw, src, dst, length, false);
	}

	u32 SNativeStringUtils::Unescape(const char* src, char* dst) { return UnescapeImpl(src, dst, 0, true); }

	u32 SNativeStringUtils::Unescape(const char* src, char* dst, u32 length)
	{
		return UnescapeImpl(src, dst, length, false);
	}

	//------------------------------------------------------------------------
	// Splitting

	const char** SNativeStringUtils::Explode(char* string, const char* separators, u32* outCount)
	{
		if (outCount != nullptr)
			*outCount = 0;
		if (string == nullptr)
			return nullptr;
		if (separators == nullptr)
			separators = "";
		u8 isSeparator[256] = {};
		for (const char* s = separators; *s != 0; ++s)
			isSeparator[(u8)*s] = 1;

		char* p = string;
		while (*p != 0 && isSeparator[(u8)*p])
			*p++ = 0;
		if (*p == 0)
			return nullptr;

		// First pass: cut the tokens and count them.
		char* const first = p;
		u32 count = 0;
		while (*p != 0)
		{
			++count;
			while (*p != 0 && !isSeparator[(u8)*p])
				++p;
			while (*p != 0 && isSeparator[(u8)*p])
				*p++ = 0;
		}
		const char** tokens = (const char**)Mem::_RawAlloc((u64)(count + 1) * sizeof(char*), 0);
		if (tokens == nullptr)
			return nullptr;
		// Second pass: tokens are separated by runs of zeros up to the end.
		p = first;
		for (u32 t = 0; t < count; ++t)
		{
			tokens[t] = p;
			p += strlen(p);
			while (t + 1 < count && *p == 0)
				++p;
		}
		tokens[count] = nullptr;
		if (outCount != nullptr)
			*outCount = count;
		return tokens;
	}

	//------------------------------------------------------------------------
	// Comments

	u32 SNativeStringUtils::OffsetToNextComment(const char* startBuffer, bool* success)
	{
		if (success != nullptr)
			*success = true;
		if (startBuffer == nullptr)
			return 0;
		const char* p = startBuffer;
		for (;;)
		{
			const char c = *p;
			if (c == 0)
				return (u32)(p - startBuffer);
			if (c == '/' && (p[1] == '*' || p[1] == '/'))
				return (u32)(p - startBuffer);
			if (c == '\\')
			{
				if (p[1] == 0)
					return (u32)(p + 1 - startBuffer);
				p += 2;
				continue;
			}
			if (c != '"')
			{
				++p;
				continue;
			}
			++p;
			for (;;)
			{
				if (*p == 0)
				{
					if (success != nullptr)
						*success = false;
					return (u32)(p - startBuffer);
				}
				if (*p == '\\')
				{
					if (p[1] == 0)
					{
						if (success != nullptr)
							*success = false;
						return (u32)(p + 1 - startBuffer);
					}
					p += IsLineBreakPair(p + 1) ? 3 : 2;
					continue;
				}
				if (*p++ == '"')
					break;
			}
		}
	}

	u32 SNativeStringUtils::GetCommentLength(const char* startBuffer, bool* success)
	{
		if (success != nullptr)
			*success = true;
		if (startBuffer == nullptr || startBuffer[0] != '/')
			return 0;
		const char* p = startBuffer + 2;
		if (startBuffer[1] == '*')
		{
			for (;;)
			{
				if (*p == 0)
				{
					if (success != nullptr)
						*success = false;
					return (u32)(p - startBuffer);
				}
				if (p[0] == '*' && p[1] == '/')
					return (u32)(p + 2 - startBuffer);
				p += (p[0] == '\\' && p[1] != 0) ? 2 : 1;
			}
		}
		if (startBuffer[1] == '/')
		{
			while (*p != 0 && *p != '\n' && *p != '\r')
				p += (p[0] == '\\' && p[1] != 0 && p[1] != '\n' && p[1] != '\r') ? 2 : 1;
			return (u32)(p - startBuffer);
		}
		return 0;
	}

	bool SNativeStringUtils::Uncomment(char* buffer)
	{
		if (buffer == nullptr)
			return true;
		char* p = buffer;
		for (;;)
		{
			bool ok;
			p += OffsetToNextComment(p, &ok);
			if (!ok)
				return false;
			if (*p == 0)
				return true;
			const u32 length = GetCommentLength(p, &ok);
			if (!ok)
				return false;
			for (u32 i = 0; i < length; ++i)
			{
				if (p[i] != '\n' && p[i] != '\r')
					p[i] = ' ';
			}
			p += length;
		}
	}

	//------------------------------------------------------------------------
	// Block skipping

	u32 SBufferParsingUtils::SkipBlock(const char* buffer, u32 i)
	{
		const u8* interesting = CBufferInternals::m_FastBlockSkipLookup;
		u32 depth = 1;
		for (;;)
		{
			const char c = buffer[i];
			if (interesting[(u8)c] == 0)
			{
				++i;
				continue;
			}
			switch (c)
			{
			case 0:
				return i;
			case '"':
				++i;
				for (;;)
				{
					const char s = buffer[i];
					if (s == 0)
						return i;
					if (s == '\\')
					{
						if (buffer[i + 1] == 0)
							return i + 1;
						i += IsLineBreakPair(buffer + i + 1) ? 3 : 2;
						continue;
					}
					++i;
					if (s == '"')
						break;
				}
				break;
			case '\\':
				if (buffer[i + 1] == 0)
					return i + 1;
				i += IsLineBreakPair(buffer + i + 1) ? 3 : 2;
				break;
			case '{':
				++depth;
				++i;
				break;
			default: // '}'
				if (depth == 1)
					return i;
				--depth;
				++i;
				break;
			}
		}
	}
}
