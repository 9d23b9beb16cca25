//----------------------------------------------------------------------------
// maths_random.h - random generators.
// CAbstractRandomGenerator is the interface that code needing random numbers
// takes. CRandomGenerator_MT implements it with two independent SIMD-oriented
// Fast Mersenne Twisters (SFMT19937, seeded by the MT19937 initialisation
// routines): one serves the u32 operations, the other the float operations.
//
// Floats are built from the LOW 23 bits of a draw placed in the mantissa of a
// float in [1, 2), minus 1 (or mapped linearly onto [min, max)). Batch fills
// start on a multiple of four state words (the words skipped are never
// returned), so mixing single draws and batches gives another sequence than
// single draws alone.
//
// A generator whose state could not be allocated has Valid() false; it must
// not be used (its draws then report an assertion and return 0).
// Threads: no lock; one generator is used by one thread at a time.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_containers/kr_memoryviews.h"

namespace QuarzelFX
{
	namespace Random
	{
		namespace RNG
		{
			// Stateless operations on a raw state of 624 words (16-byte aligned) and its index.
			struct SRandomMersenneTwisterImpl
			{
				// MT19937 initialisation from one value; mti = 624.
				static void Seed(u32* mt, u32& mti, u32 seed);
				// MT19937 initialisation from an array. No feed words count as the single word 0
				// (the array is then not read).
				static void Seed(u32* mt, u32& mti, const u32* feeds, u32 feedsCount);
				// One SFMT19937 regeneration of the whole state, in place.
				static void Rehash(u32* state);
			};

			class CMersenneTwisterU32
			{
			  public:
				enum
				{
					MT_Exponent = 19937,
					MT_StateSize_128 = 156,
					MT_StateSize_32 = 624,
					MT_StateSize_8 = 2496,
					MT_Pivot = 122,
					MT_ShiftL1 = 18,
					MT_ShiftL2 = 1,
					MT_ShiftR1 = 11,
					MT_ShiftR2 = 1,
				};

				// Allocates the state and seeds it with 5489; on allocation failure the
				// generator has no state (Valid() is false).
				CMersenneTwisterU32();
				~CMersenneTwisterU32();
				CMersenneTwisterU32(const CMersenneTwisterU32&) = delete;
				CMersenneTwisterU32& operator=(const CMersenneTwisterU32&) = delete;

				bool Valid() const { return m_Mt != nullptr; }

				void Seed(u32 seed);
				void Seed(const u32* feeds, u32 feedsCount);

				// Next state word; regenerates the state when every word was consumed.
				u32 Random()
				{
					if (QZ_LIKELY(m_Mti < (u32)MT_StateSize_32))
						return m_Mt[m_Mti++];
					return _RandomAfterRehash();
				}

				void BatchRandom(const TMemoryView<u32>& output);
				// Values in [min, max], both ends included: min + (word mod (max - min + 1)).
				// A span of 2^32 (0 in 32 bits, e.g. [0, 0xFFFFFFFF]) adds min to the word unchanged.
				void BatchRandomRange(const TMemoryView<u32>& output, u32 min, u32 max);

				// Maps one word into [min, max] as the batch does.
				static u32 MapRange(u32 word, u32 min, u32 max)
				{
					const u32 span = max - min + 1;
					return min + (span != 0 ? word % span : word);
				}

			  protected:
				u32 _RandomAfterRehash();
				// Batch fill: writes map(word) for `count` words, starting on a multiple of four.
				template <typename TOut, typename TMap> void _BatchFill(TOut* output, u32 count, const TMap& map);

				u32* m_Mt;
				u32 m_Mti;
			};

			class CMersenneTwisterFloat : public CMersenneTwisterU32
			{
			  public:
				// 2^-32 (bits 0x2F800000).
				static constexpr float _FP32_U32Normalizer_i = 2.3283064365386963e-10f;
				static constexpr float _FP32_U32Normalizer_e = 2.3283064365386963e-10f;

				using CMersenneTwisterU32::BatchRandom;
				using CMersenneTwisterU32::BatchRandomRange;

				// The float in [1, 2) whose mantissa is the low 23 bits of `word`.
				static float WordToOneTwo(u32 word)
				{
					const u32 bits = 0x3F800000u | (word & 0x007FFFFFu);
					float f;
					__builtin_memcpy(&f, &bits, 4);
					return f;
				}
				static float WordToUnit(u32 word) { return WordToOneTwo(word) - 1.0f; }
				// (min - range) + range * x, range = max - min, in exactly this order.
				static float WordToRange(u32 word, float min, float max)
				{
					const float range = max - min;
					const float offset = min - range;
					const float scaled = range * WordToOneTwo(word);
					return offset + scaled;
				}

				float RandomFp32() { return WordToUnit(Random()); }
				float RandomFp32Range(float min, float max) { return WordToRange(Random(), min, max); }
				// Floats in [0, 1).
				void BatchRandom(const TMemoryView<float>& output);
				// Floats in [min, max).
				void BatchRandomRange(const TMemoryView<float>& output, float min, float max);
			};
		} // namespace RNG
	}     // namespace Random

	// The random generator interface (slot order is part of the contract).
	class CAbstractRandomGenerator
	{
	  public:
		virtual ~CAbstractRandomGenerator() {}
		virtual void Seed(u32 seed) = 0;
		virtual float RandomFp32() = 0;
		virtual float RandomFp32Range(float min, float max) = 0;
		virtual void RandomFp32Batch(const TMemoryView<float>& output) = 0;
		virtual void RandomFp32BatchRange(const TMemoryView<float>& output, float min, float max) = 0;
		virtual void RandomFp32Batch(const TStridedMemoryView<float>& output) = 0;
		virtual void RandomFp32BatchRange(const TStridedMemoryView<float>& output, float min, float max) = 0;
		virtual u32 RandomU32() = 0;
		virtual u32 RandomU32Range(u32 min, u32 max) = 0;
		virtual void RandomU32Batch(const TMemoryView<u32>& output) = 0;
		virtual void RandomU32BatchRange(const TMemoryView<u32>& output, u32 min, u32 max) = 0;
		virtual void RandomU32Batch(const TStridedMemoryView<u32>& output) = 0;
		virtual void RandomU32BatchRange(const TStridedMemoryView<u32>& output, u32 min, u32 max) = 0;
	};

	// The interface over one u32 generator and one float generator with their own states.
	template <typename TU32Generator, typename TFloatGenerator>
	class TRandomGenerators : public CAbstractRandomGenerator
	{
	  public:
		TRandomGenerators() {}
		~TRandomGenerators() override {}

		// Usable only when both generators have their state.
		bool Valid() const { return m_U32RNG.Valid() && m_FloatRNG.Valid(); }

		// Seeds both generators with the same value: their states become identical.
		void Seed(u32 seed) override
		{
			m_U32RNG.Seed(seed);
			m_FloatRNG.Seed(seed);
		}

		float RandomFp32() override { return m_FloatRNG.RandomFp32(); }
		float RandomFp32Range(float min, float max) override { return m_FloatRNG.RandomFp32Range(min, max); }
		void RandomFp32Batch(const TMemoryView<float>& output) override { m_FloatRNG.BatchRandom(output); }
		void RandomFp32BatchRange(const TMemoryView<float>& output, float min, float max) override
		{
			m_FloatRNG.BatchRandomRange(output, min, max);
		}
		// A packed view (stride 4) takes the batch route; any other stride draws one word per element.
		void RandomFp32Batch(const TStridedMemoryView<float>& output) override
		{
			if (output.Stride() == sizeof(float))
				return m_FloatRNG.BatchRandom(TMemoryView<float>(output.Data(), output.Count()));
			for (u32 i = 0; i < output.Count(); i++)
				output[i] = m_FloatRNG.RandomFp32();
		}
		void RandomFp32BatchRange(const TStridedMemoryView<float>& output, float min, float max) override
		{
			if (output.Stride() == sizeof(float))
				return m_FloatRNG.BatchRandomRange(TMemoryView<float>(output.Data(), output.Count()), min, max);
			for (u32 i = 0; i < output.Count(); i++)
				output[i] = m_FloatRNG.RandomFp32Range(min, max);
		}

		u32 RandomU32() override { return m_U32RNG.Random(); }
		u32 RandomU32Range(u32 min, u32 max) override
		{
			return Random::RNG::CMersenneTwisterU32::MapRange(m_U32RNG.Random(), min, max);
		}
		void RandomU32Batch(const TMemoryView<u32>& output) override { m_U32RNG.BatchRandom(output); }
		void RandomU32BatchRange(const TMemoryView<u32>& output, u32 min, u32 max) override
		{
			m_U32RNG.BatchRandomRange(output, min, max);
		}
		void RandomU32Batch(const TStridedMemoryView<u32>& output) override
		{
			if (output.Stride() == sizeof(u32))
				return m_U32RNG.BatchRandom(TMemoryView<u32>(output.Data(), output.Count()));
			for (u32 i = 0; i < output.Count(); i++)
				output[i] = m_U32RNG.Random();
		}
		void RandomU32BatchRange(const TStridedMemoryView<u32>& output, u32 min, u32 max) override
		{
			if (output.Stride() == sizeof(u32))
				return m_U32RNG.BatchRandomRange(TMemoryView<u32>(output.Data(), output.Count()), min, max);
			for (u32 i = 0; i < output.Count(); i++)
				output[i] = Random::RNG::CMersenneTwisterU32::MapRange(m_U32RNG.Random(), min, max);
		}

		TU32Generator m_U32RNG;
		TFloatGenerator m_FloatRNG;
	};

	typedef TRandomGenerators<Random::RNG::CMersenneTwisterU32, Random::RNG::CMersenneTwisterFloat> CRandomGenerator_MT;
} // namespace QuarzelFX
