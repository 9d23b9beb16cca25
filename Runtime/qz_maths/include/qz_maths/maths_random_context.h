//----------------------------------------------------------------------------
// maths_random_context.h - deterministic per-element random streams.
// Each element (particle) carries a 32-bit state; a draw of dimension d for an
// element with state s writes next(s), next^2(s) ... next^d(s) and leaves the
// state at next^d(s), where next(s) = s * 855957 + 13737667 (mod 2^32). The
// values depend only on the element's state and d: never on the batch split,
// the slice, the SIMD width, the thread or the processor.
// Unit floats from these values use the HIGH 23 bits: ((u >> 9) | 0x3F800000) - 1
// (the generators of maths_random.h use the low bits; the two are not interchangeable).
//
// CRandomContext binds a batch's per-element states and a fallback generator
// (used when no states are bound); it owns neither.
// Threads: no locks; batches on disjoint state slices may run concurrently.
//----------------------------------------------------------------------------
#pragma once

#include "qz_maths/maths_random.h"
#include "qz_maths/maths_vector.h"

namespace QuarzelFX
{
	struct SDeterministicRandImpl
	{
		enum : u32
		{
			kMul1 = 0x000D0F95u,
			kInc1 = 0x00D19EC3u, // one step: 855957, 13737667
			kMul2 = 0x9614CCB9u,
			kInc2 = 3540480834u,
			kMul3 = 4152295085u,
			kInc3 = 507679277u,
			kMul4 = 1822383537u,
			kInc4 = 4033500660u,
		};
		static u32 Next(u32 s) { return s * kMul1 + kInc1; }
		// The float in [0, 1) made from the high 23 bits of u.
		static float UnitFloat(u32 u)
		{
			const u32 bits = (u >> 9) | 0x3F800000u;
			float f;
			__builtin_memcpy(&f, &bits, 4);
			return f - 1.0f;
		}

		// outputs[j * dimension + c] = next^(c+1)(state j); every state advances by `dimension`
		// steps. `outputs` holds dimension * randSeeds.Count() values.
		static void RandU32(u32 dimension, const TMemoryView<u32>& outputs, const TMemoryView<int>& randSeeds);
		// RandU32, then every value of `outputs` becomes its unit float.
		static void RandF32(u32 dimension, const TMemoryView<float>& outputs, const TMemoryView<int>& randSeeds);
		// RandU32, then value k becomes x * (max - min) + (min - (max - min)), x in [1, 2) from the
		// high bits. A bound view of stride 0 gives component (k mod dimension) at index k mod
		// dimension; any other stride gives one packed float per output value.
		static void RandF32Range(u32 dimension, const TMemoryView<float>& outputs,
		                         const TStridedMemoryView<const float>& rangeMin,
		                         const TStridedMemoryView<const float>& rangeMax, const TMemoryView<int>& randSeeds);
	};

	class CRandomContext
	{
	  public:
		CRandomContext() : m_RandomSampler(nullptr) {}
		CRandomContext(CAbstractRandomGenerator* sampler, const TMemoryView<int>& states)
		    : m_RandomSampler(sampler), m_RandStateView(states)
		{
		}

		void SetRandomSamplers(CAbstractRandomGenerator* sampler, const TMemoryView<int>& states)
		{
			m_RandomSampler = sampler;
			m_RandStateView = states;
		}
		void SetRandomSamplers(CAbstractRandomGenerator* sampler) { SetRandomSamplers(sampler, TMemoryView<int>()); }
		CAbstractRandomGenerator* RandomSampler() const { return m_RandomSampler; }
		const TMemoryView<int>& RandStateView() const { return m_RandStateView; }

		// With states bound: the elements [first, first + count) of the state view (the whole view
		// when first + count is 0) draw `dimension` values each. Otherwise the generator fills the
		// whole of `outputs` (dimension and slice unused); with neither, nothing is written.
		void RandU32Batch(u32 dimension, const TMemoryView<u32>& outputs, u32 seedSubRangeFirst,
		                  u32 seedSubRangeCount) const;
		void RandF32Batch(u32 dimension, const TMemoryView<float>& outputs, u32 seedSubRangeFirst,
		                  u32 seedSubRangeCount) const;
		// N floats per element between the minima and maxima; a stride argument of 0 means one
		// vector for every element, any other value one vector per element, packed.
		void RandRangeBatch(const TMemoryView<float>& outputs, const CFloat1* src0Ptr, u32 stride0,
		                    const CFloat1* src1Ptr, u32 stride1, u32 seedSubRangeFirst, u32 seedSubRangeCount) const
		{
			_RandRangeBatch<1>(outputs, src0Ptr, stride0, src1Ptr, stride1, seedSubRangeFirst, seedSubRangeCount);
		}
		void RandRangeBatch(const TMemoryView<float>& outputs, const CFloat2* src0Ptr, u32 stride0,
		                    const CFloat2* src1Ptr, u32 stride1, u32 seedSubRangeFirst, u32 seedSubRangeCount) const
		{
			_RandRangeBatch<2>(outputs, src0Ptr, stride0, src1Ptr, stride1, seedSubRangeFirst, seedSubRangeCount);
		}
		void RandRangeBatch(const TMemoryView<float>& outputs, const CFloat3* src0Ptr, u32 stride0,
		                    const CFloat3* src1Ptr, u32 stride1, u32 seedSubRangeFirst, u32 seedSubRangeCount) const
		{
			_RandRangeBatch<3>(outputs, src0Ptr, stride0, src1Ptr, stride1, seedSubRangeFirst, seedSubRangeCount);
		}
		void RandRangeBatch(const TMemoryView<float>& outputs, const CFloat4* src0Ptr, u32 stride0,
		                    const CFloat4* src1Ptr, u32 stride1, u32 seedSubRangeFirst, u32 seedSubRangeCount) const
		{
			_RandRangeBatch<4>(outputs, src0Ptr, stride0, src1Ptr, stride1, seedSubRangeFirst, seedSubRangeCount);
		}

		template <u32 N>
		void _RandRangeBatch(const TMemoryView<float>& outputs, const TVector<float, N>* src0Ptr, u32 stride0,
		                     const TVector<float, N>* src1Ptr, u32 stride1, u32 seedSubRangeFirst,
		                     u32 seedSubRangeCount) const
		{
			_RandRangeBatchImpl(N, outputs, reinterpret_cast<const float*>(src0Ptr), stride0,
			                    reinterpret_cast<const float*>(src1Ptr), stride1, seedSubRangeFirst, seedSubRangeCount);
		}

		CAbstractRandomGenerator* m_RandomSampler;
		TMemoryView<int> m_RandStateView;

	  private:
		// The states used by a draw, or an empty view when none are bound.
		TMemoryView<int> _StateSlice(u32 first, u32 count) const;
		void _RandRangeBatchImpl(u32 dimension, const TMemoryView<float>& outputs, const float* mins, u32 stride0,
		                         const float* maxs, u32 stride1, u32 first, u32 count) const;
	};
} // namespace QuarzelFX
