//----------------------------------------------------------------------------
// hbo_serializer_text_read_internal.h - byte helpers shared by the text
// reader's sources: bounded access to a text and its character classes.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "qz_base_object/hb_field_attributes.h"
#include "layer_0/kr_buffer/kr_buffer_charset.h"
#include "layer_0/kr_string/kr_string.h"

#include <string.h>

namespace QuarzelFX
{
	namespace HBO
	{
		namespace TextRead
		{
			// A string of the `length` bytes at `text`. The kernel's constructor looks at the first
			// byte even for a length of 0, which may lie past the end of the text.
			inline CString StringOf(const char* text, u32 length) { return length != 0 ? CString(text, length) : CString(); }

			// The byte at `i`, or 0 at and past the end of the text.
			QZ_FORCEINLINE char At(const char* text, u32 length, u32 i) { return i < length ? text[i] : '\0'; }

			// Bytes 0x01 to 0x20: what the reader skips between tokens.
			QZ_FORCEINLINE bool IsBlankOrControl(char c) { return (u8)c - 1u < 0x20u; }
			// TAB, LF, VT, FF, CR, SPACE.
			QZ_FORCEINLINE bool IsWhiteSpace(char c) { return c == ' ' || ((u8)c >= 9 && (u8)c <= 13); }
			// A-Z, a-z, '_'.
			QZ_FORCEINLINE bool IsIdentifierStart(char c)
			{
				return kr_buffer_char_lookups.Is((u8)c, BufferCharFlag_IDST);
			}
			// A-Z, a-z, '_', 0-9.
			QZ_FORCEINLINE bool IsIdentifierChar(char c)
			{
				return kr_buffer_char_lookups.Is((u8)c, BufferCharFlag_IDSTNum);
			}
			QZ_FORCEINLINE char ToLower(char c) { return (char)kr_buffer_char_lookups.lower[(u8)c]; }

			// Index of the first byte at or after `i` that is not 0x01-0x20 (at most `length`).
			QZ_FORCEINLINE u32 SkipBlanks(const char* text, u32 length, u32 i)
			{
				while (i < length && IsBlankOrControl(text[i]))
					++i;
				return i;
			}

			// After a backslash at `i`: the index past the escaped byte, a CR LF or LF CR pair
			// counting as one; never past `length`.
			QZ_FORCEINLINE u32 SkipEscape(const char* text, u32 length, u32 i)
			{
				const char a = At(text, length, i + 1);
				const char b = At(text, length, i + 2);
				const u32 next = ((a == '\r' && b == '\n') || (a == '\n' && b == '\r')) ? i + 3 : i + 2;
				return next < length ? next : length;
			}

			// From a double quote at `i`: the index past the closing quote, or of the zero or end
			// that comes first; a backslash hides the byte (or line-break pair) after it.
			QZ_FORCEINLINE u32 SkipQuoted(const char* text, u32 length, u32 i)
			{
				++i;
				while (i < length && text[i] != '"' && text[i] != '\0')
					i = text[i] == '\\' ? SkipEscape(text, length, i) : i + 1;
				return At(text, length, i) == '"' ? i + 1 : i;
			}

			// In a brace list at `i`: false at its end ("}", a zero or the end of the text), else
			// true with `i` moved over the blanks to the next item.
			QZ_FORCEINLINE bool NextListItem(const char* text, u32 length, u32& i)
			{
				char c = At(text, length, i);
				if (c == '\0' || c == '}')
					return false;
				i = SkipBlanks(text, length, i);
				c = At(text, length, i);
				return c != '\0' && c != '}';
			}

			// Index of the first named value whose name begins with the `length` characters at
			// `name`; INVALID when none does.
			template <typename T>
			CGuid FindNameByPrefix(const CGTTContainer<T>& gtt, const char* name, u32 length)
			{
				for (u32 e = 0; e < gtt.m_Elements.Count(); ++e)
				{
					const char* candidate = gtt.m_Elements[e].m_First;
					if (candidate != nullptr && strncmp(candidate, name, length) == 0)
						return e;
				}
				return CGuid::INVALID;
			}

			// Length of the run of identifier characters at the start of a text.
			QZ_FORCEINLINE u32 IdentifierLength(const char* text, u32 length)
			{
				u32 i = 0;
				while (i < length && IsIdentifierChar(text[i]))
					++i;
				return i;
			}

			// Past a list item of `n` characters at `i`: the blanks after it and one comma.
			QZ_FORCEINLINE u32 SkipListItem(const char* text, u32 length, u32 i, u32 n)
			{
				i = SkipBlanks(text, length, i + n);
				return At(text, length, i) == ',' ? i + 1 : i;
			}
		}
	}
}
