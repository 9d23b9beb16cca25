//----------------------------------------------------------------------------
// kr_fastlz.h - codec of the FastLZ block format, levels 1 and 2.
//
// Stream layout: the top three bits of the first byte hold (level - 1); the
// first instruction is always a literal run. Instructions:
//   000LLLLL                          literal run of L + 1 bytes (1..32)
//   Level 1 match (distance 1..8192, length 3..264):
//   NNNHHHHH [X] O                    N = 1..6: length N + 2; N = 7: length 9 + X;
//                                     distance - 1 = H << 8 | O
//   Level 2 match (distance 1..73727, any length):
//   NNNHHHHH [X...] O [F F]           N = 1..6: length N + 2; N = 7: length 9 + sum
//                                     of the X bytes (a run of 255s closed by a byte
//                                     below 255); distance - 1 = H << 8 | O, except
//                                     H = 31 and O = 255: distance - 1 = 8191 + FF
//                                     (16-bit big-endian)
// Threads: reentrant.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	// Compresses `length` bytes into `output`, which must hold max(length * 1.06, 66) bytes.
	// Returns the compressed size (0 only for an empty input or an invalid level).
	u32 fastlz_compress_level(int level, const void* input, u32 length, void* output);

	// Decompresses a stream of either level into at most `maxOutput` bytes.
	// Returns the decompressed size, or 0 when the stream is malformed or does not fit.
	u32 fastlz_decompress(const void* input, u32 length, void* output, u32 maxOutput);
}
