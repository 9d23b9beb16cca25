//----------------------------------------------------------------------------
// kr_buffer_charset.h - the byte tables every text routine reads: a class mask
// per byte value, upper- and lower-case maps, and the escape maps.
// The tables are filled once by the buffer module at kernel start-up
// (CBufferInternals::StartupCharset) and are read-only afterwards.
// Threads: any thread, after start-up.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	// Character classes; a composite value is tested as "any of its bits set".
	enum ECharacterFlags : u16
	{
		BufferCharFlag_Blank = 1,
		BufferCharFlag_CNTRL = 2,
		BufferCharFlag_Lower = 4,
		BufferCharFlag_Upper = 8,
		BufferCharFlag_Print = 16,
		BufferCharFlag_Punct = 32,
		BufferCharFlag_Space = 64,
		BufferCharFlag_Digit = 128,
		BufferCharFlag_XDigit = 256,
		BufferCharFlag_ODigit = 512,
		BufferCharFlag_BDigit = 1024,
		BufferCharFlag_IDST = 2048,    // may start an identifier
		BufferCharFlag_VSpace = 4096,  // vertical space
		BufferCharFlag_NVSpace = 8192, // non-vertical space

		BufferCharFlag_Alpha = BufferCharFlag_Lower | BufferCharFlag_Upper,
		BufferCharFlag_AlphaNum = BufferCharFlag_Alpha | BufferCharFlag_Digit,
		BufferCharFlag_IDSTNum = BufferCharFlag_IDST | BufferCharFlag_Digit,
		BufferCharFlag_Graph = 140,
		BufferCharFlag_CppSP = BufferCharFlag_VSpace | BufferCharFlag_NVSpace,
		BufferCharFlag_Basic = BufferCharFlag_VSpace | BufferCharFlag_NVSpace | BufferCharFlag_Print,
		BufferCharFlag_SeparatorEXT = BufferCharFlag_NVSpace | BufferCharFlag_Space,
	};

	struct SBufferCharsetFlags
	{
		u16 flags[256];    // class mask of each byte value
		u8 upper[256];     // upper case of each byte ('a'..'z' only)
		u8 lower[256];     // lower case of each byte ('A'..'Z' only)
		u8 unescape[256];  // for the letter after a backslash, the byte it stands for (0: none)
		u8 escape[256];    // for a byte, the letter written after a backslash (0: written as is)
		u8 escape_nw[256]; // the same without the white-space escapes (tab, LF, VT, CR)

		QZ_FORCEINLINE bool Is(u8 c, u16 classMask) const { return (flags[c] & classMask) != 0; }
	};

	extern SBufferCharsetFlags kr_buffer_char_lookups;
}
