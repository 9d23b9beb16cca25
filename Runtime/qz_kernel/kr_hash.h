//----------------------------------------------------------------------------
// kr_hash.h - the kernel's byte-range hash.
// CRawHasher_Murmur3 is MurmurHash3 x64-128 reduced to the low 32 bits of its
// first half. Every hash map and the string-id table hash with it; string keys
// pass their byte length as the seed.
// Threads: any thread (no state).
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	class CRawHasher_Murmur3
	{
	public:
		// Both 64-bit lanes start from the zero-extended seed; blocks are read little-endian.
		static u32 Hash(const void* data, u32 size, u32 seed);
	};
}
