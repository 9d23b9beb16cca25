//----------------------------------------------------------------------------
// maths_random_mt.cpp - SFMT19937 generators.
// State: 624 words seen as 156 blocks of 128 bits (block k = words 4k..4k+3,
// word 4k the least significant). Seeding is the MT19937 initialisation, with
// no period certification: the state is used exactly as written.
//----------------------------------------------------------------------------
#include "qz_maths/maths_random.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_mem/kr_mem.h"

namespace QuarzelFX
{
	namespace Random
	{
		namespace RNG
		{
			namespace
			{
				enum : u32
				{
					kWords = CMersenneTwisterU32::MT_StateSize_32,
					kBlocks = CMersenneTwisterU32::MT_StateSize_128,
					kPivot = CMersenneTwisterU32::MT_Pivot,
				};
				const u32 kMasks[4] = {0xDFFFFFEFu, 0xDDFECB7Fu, 0xBFFAFFFFu, 0xBFFFFFF6u};

				// One 128-bit block as two 64-bit halves (lo = words 0-1, hi = words 2-3).
				struct SBlock
				{
					u64 m_Lo;
					u64 m_Hi;
				};
				QZ_FORCEINLINE SBlock LoadBlock(const u32* w)
				{
					return SBlock{u64(w[0]) | (u64(w[1]) << 32), u64(w[2]) | (u64(w[3]) << 32)};
				}

				// r = a ^ (a << 8 as 128 bits) ^ ((b >> 11 per lane) & mask) ^ (c >> 8 as 128 bits) ^ (d << 18 per lane)
				QZ_FORCEINLINE void Recursion(u32* r, const u32* a, const u32* b, const u32* c, const u32* d)
				{
					const SBlock ab = LoadBlock(a);
					const SBlock cb = LoadBlock(c);
					const u64 xLo = ab.m_Lo << 8;
					const u64 xHi = (ab.m_Hi << 8) | (ab.m_Lo >> 56);
					const u64 yLo = (cb.m_Lo >> 8) | (cb.m_Hi << 56);
					const u64 yHi = cb.m_Hi >> 8;
					const u32 x[4] = {u32(xLo), u32(xLo >> 32), u32(xHi), u32(xHi >> 32)};
					const u32 y[4] = {u32(yLo), u32(yLo >> 32), u32(yHi), u32(yHi >> 32)};
					for (u32 i = 0; i < 4; i++)
						r[i] = a[i] ^ x[i] ^ ((b[i] >> CMersenneTwisterU32::MT_ShiftR1) & kMasks[i]) ^ y[i] ^
						       (d[i] << CMersenneTwisterU32::MT_ShiftL1);
				}
			} // namespace

			void SRandomMersenneTwisterImpl::Seed(u32* mt, u32& mti, u32 seed)
			{
				mt[0] = seed;
				for (u32 i = 1; i < kWords; i++)
					mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
				mti = kWords;
			}

			void SRandomMersenneTwisterImpl::Seed(u32* mt, u32& mti, const u32* feeds, u32 feedsCount)
			{
				// No feed words: seeded as from the single word 0, without reading `feeds`.
				static const u32 kNoFeeds[1] = {0};
				if (feedsCount == 0)
				{
					feeds = kNoFeeds;
					feedsCount = 1;
				}
				Seed(mt, mti, 19650218u);
				u32 i = 1;
				u32 j = 0;
				for (u32 k = kWords > feedsCount ? u32(kWords) : feedsCount; k != 0; k--)
				{
					mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + feeds[j] + j;
					i++;
					j++;
					if (i >= kWords)
					{
						mt[0] = mt[kWords - 1];
						i = 1;
					}
					if (j >= feedsCount)
						j = 0;
				}
				for (u32 k = kWords - 1; k != 0; k--)
				{
					mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - i;
					i++;
					if (i >= kWords)
					{
						mt[0] = mt[kWords - 1];
						i = 1;
					}
				}
				mt[0] = 0x80000000u;
				mti = kWords;
			}

			void SRandomMersenneTwisterImpl::Rehash(u32* state)
			{
				// c and d are the two blocks before i, cyclically: the old blocks 154 and 155 for
				// i = 0, then the blocks just written; b is block i + 122 (mod 156).
				u32* c = state + 4 * (kBlocks - 2);
				u32* d = state + 4 * (kBlocks - 1);
				u32 i = 0;
				for (; i < kBlocks - kPivot; i++)
				{
					u32* r = state + 4 * i;
					Recursion(r, r, r + 4 * kPivot, c, d);
					c = d;
					d = r;
				}
				for (; i < kBlocks; i++)
				{
					u32* r = state + 4 * i;
					Recursion(r, r, r - 4 * (kBlocks - kPivot), c, d);
					c = d;
					d = r;
				}
			}

			CMersenneTwisterU32::CMersenneTwisterU32() : m_Mt(nullptr), m_Mti(0)
			{
				m_Mt = static_cast<u32*>(Mem::_RawAlloc(MT_StateSize_8, 16));
				if (m_Mt != nullptr)
					Seed(5489u);
			}

			CMersenneTwisterU32::~CMersenneTwisterU32()
			{
				if (m_Mt != nullptr)
					Mem::_RawFree(m_Mt);
			}

			void CMersenneTwisterU32::Seed(u32 seed)
			{
				QZ_ASSERT_MESSAGE(m_Mt != nullptr, "Random generator has no state (its allocation failed)");
				if (m_Mt != nullptr)
					SRandomMersenneTwisterImpl::Seed(m_Mt, m_Mti, seed);
			}

			void CMersenneTwisterU32::Seed(const u32* feeds, u32 feedsCount)
			{
				QZ_ASSERT_MESSAGE(m_Mt != nullptr, "Random generator has no state (its allocation failed)");
				if (m_Mt != nullptr)
					SRandomMersenneTwisterImpl::Seed(m_Mt, m_Mti, feeds, feedsCount);
			}

			u32 CMersenneTwisterU32::_RandomAfterRehash()
			{
				if (m_Mt == nullptr)
				{
					QZ_ASSERT_MESSAGE(false, "Random generator has no state (its allocation failed)");
					return 0;
				}
				SRandomMersenneTwisterImpl::Rehash(m_Mt);
				m_Mti = 1;
				return m_Mt[0];
			}

			template <typename TOut, typename TMap>
			void CMersenneTwisterU32::_BatchFill(TOut* output, u32 count, const TMap& map)
			{
				if (count == 0)
					return;
				if (m_Mt == nullptr)
				{
					QZ_ASSERT_MESSAGE(false, "Random generator has no state (its allocation failed)");
					return;
				}
				u32 index = m_Mti;
				while (count != 0)
				{
					index = (index + 3) & ~3u; // batches start on a whole 128-bit block
					if (index >= (u32)MT_StateSize_32)
					{
						SRandomMersenneTwisterImpl::Rehash(m_Mt);
						index = 0;
					}
					const u32 left = MT_StateSize_32 - index;
					const u32 k = count < left ? count : left;
					const u32* src = m_Mt + index;
					for (u32 i = 0; i < k; i++)
						output[i] = map(src[i]);
					output += k;
					count -= k;
					index += k;
				}
				m_Mti = index;
			}

			void CMersenneTwisterU32::BatchRandom(const TMemoryView<u32>& output)
			{
				_BatchFill(output.m_Data, output.m_Count, [](u32 w) { return w; });
			}

			void CMersenneTwisterU32::BatchRandomRange(const TMemoryView<u32>& output, u32 min, u32 max)
			{
				const u32 span = max - min + 1;
				if (span == 0) // a span of 2^32: min plus the word unchanged
					return _BatchFill(output.m_Data, output.m_Count, [min](u32 w) { return min + w; });
				_BatchFill(output.m_Data, output.m_Count, [min, span](u32 w) { return min + w % span; });
			}

			void CMersenneTwisterFloat::BatchRandom(const TMemoryView<float>& output)
			{
				_BatchFill(output.m_Data, output.m_Count, [](u32 w) { return WordToUnit(w); });
			}

			void CMersenneTwisterFloat::BatchRandomRange(const TMemoryView<float>& output, float min, float max)
			{
				const float range = max - min;
				const float offset = min - range;
				_BatchFill(output.m_Data, output.m_Count,
				           [range, offset](u32 w) { return offset + range * WordToOneTwo(w); });
			}
		} // namespace RNG
	}     // namespace Random
} // namespace QuarzelFX
