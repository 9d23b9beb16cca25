//----------------------------------------------------------------------------
// maths_random_context.cpp - per-element random streams.
// The linear congruential step is exact in 32-bit integers, so the four-lane
// paths below (composed steps per lane) give the same bits as the one-step loop.
//----------------------------------------------------------------------------
#include "qz_maths/maths_random_context.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "qz_maths/simd/simd_sse.h"

namespace QuarzelFX
{
	namespace
	{
		using SIMD_SSE::Float4;
		typedef SDeterministicRandImpl SRand;

		// Lane multipliers and increments of 1 to 4 steps.
		QZ_FORCEINLINE Float4 Muls1234()
		{
			return Float4::FromInt(s32(SRand::kMul1), s32(SRand::kMul2), s32(SRand::kMul3), s32(SRand::kMul4));
		}
		QZ_FORCEINLINE Float4 Incs1234()
		{
			return Float4::FromInt(s32(SRand::kInc1), s32(SRand::kInc2), s32(SRand::kInc3), s32(SRand::kInc4));
		}

		// Elements that fit in `outputs` (a contract: the caller sizes it; never write past it).
		u32 ElementCount(u32 dimension, u32 outputCount, u32 stateCount)
		{
			QZ_ASSERT_MESSAGE(u64(dimension) * stateCount <= outputCount,
			                  "Random outputs hold %u values, %u states of dimension %u need more", outputCount,
			                  stateCount, dimension);
			const u32 fit = outputCount / dimension;
			return stateCount < fit ? stateCount : fit;
		}
	} // namespace

	void SDeterministicRandImpl::RandU32(u32 dimension, const TMemoryView<u32>& outputs,
	                                     const TMemoryView<int>& randSeeds)
	{
		if (dimension == 0)
			return;
		const u32 n = ElementCount(dimension, outputs.m_Count, randSeeds.m_Count);
		u32* out = outputs.m_Data;
		u32* states = reinterpret_cast<u32*>(randSeeds.m_Data);
		u32 j = 0;
		if (dimension == 1)
		{
			// Four elements per step.
			const Float4 mul = Float4::FromInt(s32(kMul1));
			const Float4 inc = Float4::FromInt(s32(kInc1));
			for (; j + 4 <= n; j += 4)
			{
				const Float4 s = SIMD_SSE::IntMadd(Float4::LoadUnaligned(states + j), mul, inc);
				s.StoreUnaligned(states + j);
				s.StoreUnaligned(out + j);
			}
		}
		else if (dimension == 2)
		{
			// Two elements per step: lanes (s0, s0, s1, s1) advance by (1, 2, 1, 2) steps.
			const Float4 mul = Float4::FromInt(s32(kMul1), s32(kMul2), s32(kMul1), s32(kMul2));
			const Float4 inc = Float4::FromInt(s32(kInc1), s32(kInc2), s32(kInc1), s32(kInc2));
			for (; j + 2 <= n; j += 2)
			{
				const Float4 s =
				    Float4::FromInt(s32(states[j]), s32(states[j]), s32(states[j + 1]), s32(states[j + 1]));
				const Float4 v = SIMD_SSE::IntMadd(s, mul, inc);
				v.StoreUnaligned(out + 2 * j);
				states[j] = out[2 * j + 1];
				states[j + 1] = out[2 * j + 3];
			}
		}
		else if (dimension >= 4)
		{
			// Four components per step through the composed steps.
			const Float4 mul = Muls1234();
			const Float4 inc = Incs1234();
			for (; j < n; j++)
			{
				u32 s = states[j];
				u32* o = out + u64(j) * dimension;
				u32 c = 0;
				for (; c + 4 <= dimension; c += 4)
				{
					SIMD_SSE::IntMadd(Float4::FromInt(s32(s)), mul, inc).StoreUnaligned(o + c);
					s = o[c + 3];
				}
				for (; c < dimension; c++)
					o[c] = s = Next(s);
				states[j] = s;
			}
		}
		// Leftovers (and dimension 3), one step at a time.
		for (; j < n; j++)
		{
			u32 s = states[j];
			u32* o = out + u64(j) * dimension;
			for (u32 c = 0; c < dimension; c++)
				o[c] = s = Next(s);
			states[j] = s;
		}
	}

	namespace
	{
		QZ_FORCEINLINE Float4 OneTwoFromHighBits(Float4 u)
		{
			return SIMD_SSE::ShiftRight(u, 9) | Float4::FromInt(0x3F800000);
		}

		void ToUnitFloats(float* values, u32 count)
		{
			u32 k = 0;
			for (; k + 4 <= count; k += 4)
				(OneTwoFromHighBits(Float4::LoadUnaligned(values + k)) - Float4::One()).StoreUnaligned(values + k);
			for (; k < count; k++)
			{
				u32 u;
				__builtin_memcpy(&u, values + k, 4);
				values[k] = SRand::UnitFloat(u);
			}
		}
	} // namespace

	void SDeterministicRandImpl::RandF32(u32 dimension, const TMemoryView<float>& outputs,
	                                     const TMemoryView<int>& randSeeds)
	{
		RandU32(dimension, TMemoryView<u32>(reinterpret_cast<u32*>(outputs.m_Data), outputs.m_Count), randSeeds);
		ToUnitFloats(outputs.m_Data, outputs.m_Count);
	}

	void SDeterministicRandImpl::RandF32Range(u32 dimension, const TMemoryView<float>& outputs,
	                                          const TStridedMemoryView<const float>& rangeMin,
	                                          const TStridedMemoryView<const float>& rangeMax,
	                                          const TMemoryView<int>& randSeeds)
	{
		if (dimension == 0)
			return;
		RandU32(dimension, TMemoryView<u32>(reinterpret_cast<u32*>(outputs.m_Data), outputs.m_Count), randSeeds);
		float* values = outputs.m_Data;
		const u32 count = outputs.m_Count;
		const float* mins = rangeMin.Data();
		const float* maxs = rangeMax.Data();
		const bool minPattern = rangeMin.Stride() == 0;
		const bool maxPattern = rangeMax.Stride() == 0;
		u32 k = 0;
		if (minPattern && maxPattern && dimension <= 4 && (4 % dimension) == 0)
		{
			// Constant bounds whose pattern repeats within four lanes (dimension 1, 2, 4).
			float lo[4], hi[4];
			for (u32 l = 0; l < 4; l++)
			{
				lo[l] = mins[l % dimension];
				hi[l] = maxs[l % dimension];
			}
			const Float4 range = Float4::LoadUnaligned(hi) - Float4::LoadUnaligned(lo);
			const Float4 offset = Float4::LoadUnaligned(lo) - range;
			for (; k + 4 <= count; k += 4)
			{
				const Float4 x = OneTwoFromHighBits(Float4::LoadUnaligned(values + k));
				(x * range + offset).StoreUnaligned(values + k);
			}
		}
		else if (!minPattern && !maxPattern)
		{
			for (; k + 4 <= count; k += 4)
			{
				const Float4 lo = Float4::LoadUnaligned(mins + k);
				const Float4 range = Float4::LoadUnaligned(maxs + k) - lo;
				const Float4 x = OneTwoFromHighBits(Float4::LoadUnaligned(values + k));
				(x * range + (lo - range)).StoreUnaligned(values + k);
			}
		}
		for (; k < count; k++)
		{
			const float lo = minPattern ? mins[k % dimension] : mins[k];
			const float hi = maxPattern ? maxs[k % dimension] : maxs[k];
			u32 u;
			__builtin_memcpy(&u, values + k, 4);
			const float x = UnitFloat(u) + 1.0f;
			const float range = hi - lo;
			const float offset = lo - range;
			values[k] = x * range + offset;
		}
	}

	TMemoryView<int> CRandomContext::_StateSlice(u32 first, u32 count) const
	{
		if (m_RandStateView.m_Data == nullptr || m_RandStateView.m_Count == 0)
			return TMemoryView<int>();
		if (first + count == 0)
			return m_RandStateView;
		QZ_ASSERT_MESSAGE(u64(first) + count <= m_RandStateView.m_Count,
		                  "Random state slice [%u, %u) lies outside the %u bound states", first, first + count,
		                  m_RandStateView.m_Count);
		return m_RandStateView.Slice(first, count);
	}

	void CRandomContext::RandU32Batch(u32 dimension, const TMemoryView<u32>& outputs, u32 first, u32 count) const
	{
		if (m_RandStateView.m_Data != nullptr && m_RandStateView.m_Count != 0)
			SDeterministicRandImpl::RandU32(dimension, outputs, _StateSlice(first, count));
		else if (m_RandomSampler != nullptr)
			m_RandomSampler->RandomU32Batch(outputs);
	}

	void CRandomContext::RandF32Batch(u32 dimension, const TMemoryView<float>& outputs, u32 first, u32 count) const
	{
		if (m_RandStateView.m_Data != nullptr && m_RandStateView.m_Count != 0)
			SDeterministicRandImpl::RandF32(dimension, outputs, _StateSlice(first, count));
		else if (m_RandomSampler != nullptr)
			m_RandomSampler->RandomFp32Batch(outputs);
	}

	void CRandomContext::_RandRangeBatchImpl(u32 dimension, const TMemoryView<float>& outputs, const float* mins,
	                                         u32 stride0, const float* maxs, u32 stride1, u32 first, u32 count) const
	{
		if (m_RandStateView.m_Data != nullptr && m_RandStateView.m_Count != 0)
		{
			const TStridedMemoryView<const float> minView(mins, outputs.m_Count, stride0 != 0 ? 4 : 0);
			const TStridedMemoryView<const float> maxView(maxs, outputs.m_Count, stride1 != 0 ? 4 : 0);
			SDeterministicRandImpl::RandF32Range(dimension, outputs, minView, maxView, _StateSlice(first, count));
			return;
		}
		if (m_RandomSampler == nullptr)
			return;
		if (stride0 == 0 && stride1 == 0)
		{
			// One call of the generator's own range mapping when every component shares the bounds.
			bool uniform = true;
			for (u32 c = 1; c < dimension; c++)
				uniform = uniform && mins[c] == mins[0] && maxs[c] == maxs[0];
			if (uniform) // a NaN component of a vector compares unequal
			{
				m_RandomSampler->RandomFp32BatchRange(outputs, mins[0], maxs[0]);
				return;
			}
		}
		m_RandomSampler->RandomFp32Batch(outputs);
		float* values = outputs.m_Data;
		for (u32 k = 0; k < outputs.m_Count; k++)
		{
			const float lo = stride0 == 0 ? mins[k % dimension] : mins[k];
			const float hi = stride1 == 0 ? maxs[k % dimension] : maxs[k];
			values[k] = (hi - lo) * values[k] + lo;
		}
	}
} // namespace QuarzelFX
