//----------------------------------------------------------------------------
// kr_base64.h - base64 with the standard alphabet and '=' padding, without
// line breaks. The encoder reads a pair table built by the Buffer kernel
// module, so the codec works between that module's start-up and shutdown.
// Threads: any thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	struct SBase64
	{
		// Characters written for `srcSize` bytes: 4 x ceil(srcSize / 3).
		static QZ_FORCEINLINE u32 EncodedSize(u32 srcSize) { return (srcSize + 2) / 3 * 4; }

		// Writes EncodedSize(srcSize) characters to `dst`, no terminating zero.
		static void Encode(char* dst, const void* src, u32 srcSize);

		// Writes the decoded bytes (at most srcSize / 4 x 3) to `dst` and returns
		// their count. Returns 0 and writes nothing when `srcSize` is 0 or not a
		// multiple of 4, when a character is outside the alphabet, or when '='
		// stands anywhere but as padding at the end of the last group.
		static u32 Decode(void* dst, const char* src, u32 srcSize);
	};
}
