//----------------------------------------------------------------------------
// caps_cpu_microbench_avx2.cpp - 256-bit integer and gather kernels (AVX2).
//----------------------------------------------------------------------------
#include "layer_1/kr_caps_cpu/kr_caps_cpu_microbench.h"

#include <immintrin.h>

namespace QuarzelFX
{
	namespace Microbench
	{
		s32 _RunIntALU_AVX2(const s32* v0, const s32* v1, const s32* v2, const s32* v3, u32 count)
		{
			if (count < 8)
				return 0;
			const __m256i c = _mm256_set1_epi32((s32)0xABCD0123u), m = _mm256_set1_epi32(0x7FFFF800);
			__m256i acc[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
							  _mm256_setzero_si256()};
			const s32* views[4] = {v0, v1, v2, v3};
			for (u32 i = 0; i + 8 <= count; i += 8)
			{
				for (u32 v = 0; v < 4; ++v)
				{
					const __m256i x = _mm256_loadu_si256((const __m256i*)(views[v] + i));
					const __m256i t =
						(v & 1) == 0 ? _mm256_srli_epi32(x, 3) : _mm256_and_si256(_mm256_slli_epi32(x, 11), m);
					acc[v] = _mm256_add_epi32(acc[v], _mm256_add_epi32(_mm256_sub_epi32(_mm256_xor_si256(x, c), t),
																	   _mm256_xor_si256(t, c)));
				}
			}
			u32 sum = 0;
			for (u32 v = 0; v < 4; ++v)
			{
				alignas(32) u32 lanes[8];
				_mm256_store_si256((__m256i*)lanes, acc[v]);
				for (u32 l : lanes)
					sum += l;
			}
			return (s32)sum;
		}

		float _RunGather_AVX2(const float* v, const float* w, u32 count)
		{
			if (count < 8)
				return 0.0f;
			const s32 s0 = (s32)v[0] - 10;
			const s32 s = s0 > 0 ? (s0 < 32 ? s0 : 31) : 0;
			const __m256i mask = _mm256_set1_epi32((s32)count - 1);
			const __m128i shift = _mm_cvtsi32_si128(s);
			__m256i offsets = _mm256_setr_epi32(0, 13, 26, 39, 4, 17, 30, 43);
			const __m256i step = _mm256_set1_epi32(8);
			const __m256i evenIdx = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
			const __m256i oddIdx = _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7);
			__m256 acc = _mm256_setzero_ps();
			for (u32 i = 0; i + 8 <= count; i += 8)
			{
				const __m256i vi = _mm256_cvttps_epi32(_mm256_loadu_ps(v + i));
				const __m256i wi = _mm256_cvttps_epi32(_mm256_loadu_ps(w + i));
				// Even and odd positions of the 16 values v[i..i+7], w[i..i+7].
				const __m256i ve = _mm256_permutevar8x32_epi32(vi, evenIdx), vo = _mm256_permutevar8x32_epi32(vi, oddIdx);
				const __m256i we = _mm256_permutevar8x32_epi32(wi, evenIdx), wo = _mm256_permutevar8x32_epi32(wi, oddIdx);
				const __m256i even = _mm256_blend_epi32(ve, we, 0xF0), odd = _mm256_blend_epi32(vo, wo, 0xF0);
				const __m256i index =
					_mm256_and_si256(mask, _mm256_or_si256(_mm256_sll_epi32(odd, shift), _mm256_add_epi32(offsets, even)));
				acc = _mm256_add_ps(acc, _mm256_i32gather_ps(v, index, 4));
				offsets = _mm256_add_epi32(offsets, step);
			}
			alignas(32) float lanes[8];
			_mm256_store_ps(lanes, acc);
			float sum = 0.0f;
			for (float l : lanes)
				sum += l;
			return sum;
		}
	}
}
