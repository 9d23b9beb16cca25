//----------------------------------------------------------------------------
// kr_hash.cpp - MurmurHash3 x64-128 (blocks of 16 bytes, standard tail and
// finalisation); the result is the low 32 bits of the first 64-bit lane.
//----------------------------------------------------------------------------
#include "kr_hash.h"

#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		const u64 kC1 = 0x87C37B91114253D5ull;
		const u64 kC2 = 0x4CF5AD432745937Full;

		QZ_FORCEINLINE u64 Rotl64(u64 x, u32 r) { return (x << r) | (x >> (64 - r)); }

		QZ_FORCEINLINE u64 FMix64(u64 k)
		{
			k ^= k >> 33;
			k *= 0xFF51AFD7ED558CCDull;
			k ^= k >> 33;
			k *= 0xC4CEB9FE1A85EC53ull;
			k ^= k >> 33;
			return k;
		}

		// The build is little-endian (x86-64, ARM): a plain unaligned load is the little-endian read.
		QZ_FORCEINLINE u64 Load64(const u8* p)
		{
			u64 v;
			memcpy(&v, p, sizeof(v));
			return v;
		}
	}

	u32 CRawHasher_Murmur3::Hash(const void* data, u32 size, u32 seed)
	{
		const u8* bytes = (const u8*)data;
		const u32 blockCount = size / 16;
		u64 h1 = seed;
		u64 h2 = seed;

		for (u32 i = 0; i < blockCount; ++i)
		{
			u64 k1 = Load64(bytes + i * 16);
			u64 k2 = Load64(bytes + i * 16 + 8);

			k1 *= kC1;
			k1 = Rotl64(k1, 31);
			k1 *= kC2;
			h1 ^= k1;
			h1 = Rotl64(h1, 27);
			h1 += h2;
			h1 = h1 * 5 + 0x52DCE729;

			k2 *= kC2;
			k2 = Rotl64(k2, 33);
			k2 *= kC1;
			h2 ^= k2;
			h2 = Rotl64(h2, 31);
			h2 += h1;
			h2 = h2 * 5 + 0x38495AB5;
		}

		const u8* tail = bytes + blockCount * 16;
		u64 k1 = 0;
		u64 k2 = 0;
		switch (size & 15)
		{
		case 15: k2 ^= (u64)tail[14] << 48; // fall through
		case 14: k2 ^= (u64)tail[13] << 40; // fall through
		case 13: k2 ^= (u64)tail[12] << 32; // fall through
		case 12: k2 ^= (u64)tail[11] << 24; // fall through
		case 11: k2 ^= (u64)tail[10] << 16; // fall through
		case 10: k2 ^= (u64)tail[9] << 8;   // fall through
		case 9:
			k2 ^= (u64)tail[8];
			k2 *= kC2;
			k2 = Rotl64(k2, 33);
			k2 *= kC1;
			h2 ^= k2;
			// fall through
		case 8: k1 ^= (u64)tail[7] << 56; // fall through
		case 7: k1 ^= (u64)tail[6] << 48; // fall through
		case 6: k1 ^= (u64)tail[5] << 40; // fall through
		case 5: k1 ^= (u64)tail[4] << 32; // fall through
		case 4: k1 ^= (u64)tail[3] << 24; // fall through
		case 3: k1 ^= (u64)tail[2] << 16; // fall through
		case 2: k1 ^= (u64)tail[1] << 8;  // fall through
		case 1:
			k1 ^= (u64)tail[0];
			k1 *= kC1;
			k1 = Rotl64(k1, 31);
			k1 *= kC2;
			h1 ^= k1;
			break;
		default: break;
		}

		h1 ^= (u64)size;
		h2 ^= (u64)size;
		h1 += h2;
		h2 += h1;
		h1 = FMix64(h1);
		h2 = FMix64(h2);
		h1 += h2;
		return (u32)h1;
	}
}
