#include "qz_maths/maths_random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <vector>

using namespace QuarzelFX;
using namespace QuarzelFX::Random::RNG;

namespace
{
	// Reference MT19937 (init_genrand, init_by_array, genrand_int32) written from the
	// published algorithm, checked against its published outputs below.
	struct SRefMT19937
	{
		u32 mt[624];
		u32 mti = 625;
		void Init(u32 s)
		{
			mt[0] = s;
			for (mti = 1; mti < 624; mti++)
				mt[mti] = 1812433253u * (mt[mti - 1] ^ (mt[mti - 1] >> 30)) + mti;
		}
		void InitByArray(const u32* key, u32 len)
		{
			Init(19650218u);
			u32 i = 1, j = 0;
			for (u32 k = 624 > len ? 624 : len; k; k--)
			{
				mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + key[j] + j;
				i++;
				j++;
				if (i >= 624)
				{
					mt[0] = mt[623];
					i = 1;
				}
				if (j >= len)
					j = 0;
			}
			for (u32 k = 623; k; k--)
			{
				mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - i;
				i++;
				if (i >= 624)
				{
					mt[0] = mt[623];
					i = 1;
				}
			}
			mt[0] = 0x80000000u;
		}
		u32 Next()
		{
			static const u32 mag01[2] = {0, 0x9908B0DFu};
			if (mti >= 624)
			{
				u32 kk = 0, y;
				for (; kk < 624 - 397; kk++)
				{
					y = (mt[kk] & 0x80000000u) | (mt[kk + 1] & 0x7FFFFFFFu);
					mt[kk] = mt[kk + 397] ^ (y >> 1) ^ mag01[y & 1];
				}
				for (; kk < 623; kk++)
				{
					y = (mt[kk] & 0x80000000u) | (mt[kk + 1] & 0x7FFFFFFFu);
					mt[kk] = mt[kk + (397 - 624)] ^ (y >> 1) ^ mag01[y & 1];
				}
				y = (mt[623] & 0x80000000u) | (mt[0] & 0x7FFFFFFFu);
				mt[623] = mt[396] ^ (y >> 1) ^ mag01[y & 1];
				mti = 0;
			}
			u32 y = mt[mti++];
			y ^= (y >> 11);
			y ^= (y << 7) & 0x9D2C5680u;
			y ^= (y << 15) & 0xEFC60000u;
			y ^= (y >> 18);
			return y;
		}
	};

	// Reference SFMT19937 regeneration on 128-bit integers (word 4k is the low word of block k).
	void RefSfmtRegenerate(u32* state)
	{
		typedef unsigned __int128 u128;
		u128 blocks[156];
		for (u32 k = 0; k < 156; k++)
		{
			blocks[k] = 0;
			for (int w = 3; w >= 0; w--)
				blocks[k] = (blocks[k] << 32) | state[4 * k + w];
		}
		const u32 masks[4] = {0xDFFFFFEFu, 0xDDFECB7Fu, 0xBFFAFFFFu, 0xBFFFFFF6u};
		auto lane = [](u128 v, u32 l) { return u32(v >> (32 * l)); };
		for (u32 i = 0; i < 156; i++)
		{
			const u128 a = blocks[i], b = blocks[(i + 122) % 156], c = blocks[(i + 154) % 156],
			           d = blocks[(i + 155) % 156];
			u128 r = a ^ (a << 8) ^ (c >> 8);
			for (u32 l = 0; l < 4; l++)
			{
				const u32 v = ((lane(b, l) >> 11) & masks[l]) ^ (lane(d, l) << 18);
				r ^= u128(v) << (32 * l);
			}
			blocks[i] = r;
		}
		for (u32 k = 0; k < 156; k++)
			for (u32 w = 0; w < 4; w++)
				state[4 * k + w] = lane(blocks[k], w);
	}

	// Words of the state after seeding with `seed` and regenerating `passes` times.
	std::vector<u32> RefWords(u32 seed, u32 passes)
	{
		SRefMT19937 ref;
		ref.Init(seed);
		std::vector<u32> s(ref.mt, ref.mt + 624);
		for (u32 p = 0; p < passes; p++)
			RefSfmtRegenerate(s.data());
		return s;
	}

	float UnitFromLowBits(u32 w)
	{
		const u32 bits = 0x3F800000u | (w & 0x7FFFFFu);
		float f;
		memcpy(&f, &bits, 4);
		return f - 1.0f;
	}
} // namespace

TEST(MathsRandom, ReferenceMT19937MatchesPublishedOutputs)
{
	SRefMT19937 ref;
	ref.Init(5489);
	EXPECT_EQ(3499211612u, ref.Next());
	EXPECT_EQ(581869302u, ref.Next());
	EXPECT_EQ(3890346734u, ref.Next());
	std::mt19937 stdmt(5489); // an outside implementation of the same generator
	SRefMT19937 again;
	again.Init(5489);
	for (int i = 0; i < 2000; i++)
		ASSERT_EQ(stdmt(), again.Next());
	const u32 key[4] = {0x123, 0x234, 0x345, 0x456};
	ref.InitByArray(key, 4);
	ref.mti = 624;
	EXPECT_EQ(1067595299u, ref.Next());
	EXPECT_EQ(955945823u, ref.Next());
	EXPECT_EQ(477289528u, ref.Next());
}

TEST(MathsRandom, SeedingEqualsMT19937Initialisation)
{
	u32 state[624];
	u32 mti = 0;
	for (u32 seed : {0u, 1u, 5489u, 0xFFFFFFFFu})
	{
		SRefMT19937 ref;
		ref.Init(seed);
		SRandomMersenneTwisterImpl::Seed(state, mti, seed);
		EXPECT_EQ(624u, mti);
		EXPECT_EQ(0, memcmp(state, ref.mt, sizeof(state))) << seed;
	}
	const u32 keys[] = {0x123, 0x234, 0x345, 0x456, 7, 8, 9};
	for (u32 len : {1u, 4u, 7u})
	{
		SRefMT19937 ref;
		ref.InitByArray(keys, len);
		SRandomMersenneTwisterImpl::Seed(state, mti, keys, len);
		EXPECT_EQ(0, memcmp(state, ref.mt, sizeof(state))) << len;
	}
	// More feed words than state words.
	std::vector<u32> many(1000);
	for (u32 i = 0; i < many.size(); i++)
		many[i] = i * 2654435761u;
	SRefMT19937 ref;
	ref.InitByArray(many.data(), 1000);
	SRandomMersenneTwisterImpl::Seed(state, mti, many.data(), 1000);
	EXPECT_EQ(0, memcmp(state, ref.mt, sizeof(state)));
}

TEST(MathsRandom, SeedFromNoFeedsReadsNothing)
{
	// A null array with no words: seeded as from the single word 0 (a read would crash).
	CMersenneTwisterU32 a, b;
	a.Seed(nullptr, 0);
	const u32 zero = 0;
	b.Seed(&zero, 1);
	for (int i = 0; i < 700; i++)
		ASSERT_EQ(b.Random(), a.Random());
}

TEST(MathsRandom, SingleDrawsFollowTheRegeneratedState)
{
	for (u32 seed : {5489u, 1234u})
	{
		const std::vector<u32> pass1 = RefWords(seed, 1);
		const std::vector<u32> pass2 = RefWords(seed, 2);
		CMersenneTwisterU32 g;
		g.Seed(seed);
		for (u32 i = 0; i < 624; i++)
			ASSERT_EQ(pass1[i], g.Random()) << i;
		for (u32 i = 0; i < 624; i++)
			ASSERT_EQ(pass2[i], g.Random()) << i;
	}
	// Default construction is seed 5489.
	CMersenneTwisterU32 fresh, seeded;
	seeded.Seed(5489);
	for (int i = 0; i < 1300; i++)
		ASSERT_EQ(seeded.Random(), fresh.Random());
}

TEST(MathsRandom, BatchFillsStartOnWholeBlocks)
{
	const std::vector<u32> w1 = RefWords(77, 1);
	const std::vector<u32> w2 = RefWords(77, 2);
	CMersenneTwisterU32 g;
	g.Seed(77);
	u32 out[16];
	// 5 then 5: the second batch skips words 5 to 7.
	g.BatchRandom(TMemoryView<u32>(out, 5));
	EXPECT_EQ(0, memcmp(out, w1.data(), 5 * 4));
	g.BatchRandom(TMemoryView<u32>(out, 5));
	EXPECT_EQ(0, memcmp(out, w1.data() + 8, 5 * 4));
	// The index is left at 13: a single draw continues from it.
	EXPECT_EQ(w1[13], g.Random());
	// A batch of 0 leaves the (unaligned) index.
	g.BatchRandom(TMemoryView<u32>(out, 0));
	EXPECT_EQ(w1[14], g.Random());
	// Drain to 622: a batch then regenerates and starts at word 0 of the next state.
	while (g.Random() != w1[621])
	{
	}
	g.BatchRandom(TMemoryView<u32>(out, 3));
	EXPECT_EQ(0, memcmp(out, w2.data(), 3 * 4));

	// A batch larger than the state crosses regenerations, each time at word 0.
	CMersenneTwisterU32 big;
	big.Seed(77);
	std::vector<u32> all(1500);
	big.BatchRandom(TMemoryView<u32>(all.data(), 1500));
	EXPECT_EQ(0, memcmp(all.data(), w1.data(), 624 * 4));
	EXPECT_EQ(0, memcmp(all.data() + 624, w2.data(), 624 * 4));
}

TEST(MathsRandom, RangesAndFloatMappings)
{
	CRandomGenerator_MT g;
	ASSERT_TRUE(g.Valid());
	const std::vector<u32> w1 = RefWords(5489, 1);
	// The first float of a fresh composition uses the low 23 bits of the first word.
	EXPECT_EQ(UnitFromLowBits(w1[0]), g.RandomFp32());
	EXPECT_EQ(w1[0], g.RandomU32()); // the two members have their own states

	// Unit floats never reach 1; a word with the low 23 bits set gives 1 - 2^-23.
	EXPECT_EQ(1.0f - 1.0f / 8388608.0f, CMersenneTwisterFloat::WordToUnit(0x007FFFFFu));
	EXPECT_EQ(0.0f, CMersenneTwisterFloat::WordToUnit(0xFF800000u));
	EXPECT_EQ(2.0f, g.RandomFp32Range(2, 2));
	for (int i = 0; i < 2000; i++)
	{
		const float f = g.RandomFp32Range(-3.0f, 5.0f);
		ASSERT_TRUE(f >= -3.0f && f < 5.0f) << f;
	}

	std::set<u32> seen;
	for (int i = 0; i < 1000; i++)
	{
		EXPECT_EQ(3u, g.RandomU32Range(3, 3));
		const u32 v = g.RandomU32Range(0, 9);
		ASSERT_LE(v, 9u);
		seen.insert(v);
	}
	EXPECT_EQ(10u, seen.size());

	// The full 32-bit range returns the words unchanged (no division by zero).
	CRandomGenerator_MT a, b;
	u32 batchA[8], batchB[8];
	for (int i = 0; i < 8; i++)
		ASSERT_EQ(b.RandomU32(), a.RandomU32Range(0, 0xFFFFFFFFu));
	a.RandomU32BatchRange(TMemoryView<u32>(batchA, 8), 5, 4); // a span of 2^32 as well
	b.RandomU32Batch(TMemoryView<u32>(batchB, 8));
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(batchB[i] + 5u, batchA[i]);
	EXPECT_EQ(7u + 0xFFFFFFFEu, CMersenneTwisterU32::MapRange(0xFFFFFFFEu, 7, 6));
}

TEST(MathsRandom, CompositionSlotsAndStridedFills)
{
	CRandomGenerator_MT g;
	CAbstractRandomGenerator& rng = g;
	rng.Seed(99);
	const std::vector<u32> w1 = RefWords(99, 1);
	// Both members seeded alike produce the same words.
	for (u32 i = 0; i < 4; i++)
		EXPECT_EQ(UnitFromLowBits(w1[i]), rng.RandomFp32());
	for (u32 i = 0; i < 4; i++)
		EXPECT_EQ(w1[i], rng.RandomU32());

	// Stride 8: every other float written, one word per element, in element order.
	rng.Seed(99);
	float strided[8];
	for (float& f : strided)
		f = -7.0f;
	rng.RandomFp32Batch(TStridedMemoryView<float>(strided, 4, 8));
	for (u32 i = 0; i < 4; i++)
	{
		EXPECT_EQ(UnitFromLowBits(w1[i]), strided[2 * i]);
		EXPECT_EQ(-7.0f, strided[2 * i + 1]);
	}
	EXPECT_EQ(UnitFromLowBits(w1[4]), rng.RandomFp32()); // no rounding up to a block

	// Stride 4: the batch route (a following batch starts on the next block).
	rng.Seed(99);
	float dense[3];
	rng.RandomFp32BatchRange(TStridedMemoryView<float>(dense, 3, 4), 10.0f, 20.0f);
	for (u32 i = 0; i < 3; i++)
		EXPECT_EQ(CMersenneTwisterFloat::WordToRange(w1[i], 10.0f, 20.0f), dense[i]);
	rng.RandomFp32Batch(TMemoryView<float>(dense, 1));
	EXPECT_EQ(UnitFromLowBits(w1[4]), dense[0]);

	u32 ustrided[6] = {};
	rng.RandomU32BatchRange(TStridedMemoryView<u32>(ustrided, 3, 8), 100, 109);
	for (u32 i = 0; i < 3; i++)
		EXPECT_EQ(100u + w1[i] % 10, ustrided[2 * i]);
}
