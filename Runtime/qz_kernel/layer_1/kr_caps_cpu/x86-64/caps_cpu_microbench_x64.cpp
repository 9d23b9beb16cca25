//----------------------------------------------------------------------------
// caps_cpu_microbench_x64.cpp - 128-bit (SSE/SSE2) kernels of the micro-benchmarks.
//----------------------------------------------------------------------------
#include "layer_1/kr_caps_cpu/kr_caps_cpu_microbench.h"

#include <emmintrin.h>

namespace QuarzelFX
{
	namespace Microbench
	{
		float _RunFpALU_SSE(const float* v0, const float* v1, const float* v2, const float* v3, u32 count)
		{
			const __m128 half = _mm_set1_ps(0.5f), k1 = _mm_set1_ps(0.131f), k2 = _mm_set1_ps(0.7123f);
			__m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
			const float* views[4] = {v0, v1, v2, v3};
			for (u32 i = 0; i + 4 <= count; i += 4)
			{
				for (u32 v = 0; v < 4; ++v)
				{
					const __m128 x = _mm_loadu_ps(views[v] + i);
					acc[v] = _mm_add_ps(acc[v], _mm_add_ps(half, _mm_mul_ps(k1, _mm_add_ps(k2, _mm_mul_ps(half, x)))));
				}
			}
			float sum = 0.0f;
			for (u32 v = 0; v < 4; ++v)
			{
				alignas(16) float lanes[4];
				_mm_store_ps(lanes, acc[v]);
				sum += lanes[0] + lanes[1] + lanes[2] + lanes[3];
			}
			return sum;
		}

		s32 _RunIntALU_SSE2(const s32* v0, const s32* v1, const s32* v2, const s32* v3, u32 count)
		{
			if (count < 4)
				return 0;
			const __m128i c = _mm_set1_epi32((s32)0xABCD0123u), m = _mm_set1_epi32(0x7FFFF800);
			__m128i acc[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
			const s32* views[4] = {v0, v1, v2, v3};
			for (u32 i = 0; i + 4 <= count; i += 4)
			{
				for (u32 v = 0; v < 4; ++v)
				{
					const __m128i x = _mm_loadu_si128((const __m128i*)(views[v] + i));
					const __m128i t = (v & 1) == 0 ? _mm_srli_epi32(x, 3) : _mm_and_si128(_mm_slli_epi32(x, 11), m);
					acc[v] = _mm_add_epi32(acc[v], _mm_add_epi32(_mm_sub_epi32(_mm_xor_si128(x, c), t), _mm_xor_si128(t, c)));
				}
			}
			u32 sum = 0;
			for (u32 v = 0; v < 4; ++v)
			{
				alignas(16) u32 lanes[4];
				_mm_store_si128((__m128i*)lanes, acc[v]);
				sum += lanes[0] + lanes[1] + lanes[2] + lanes[3];
			}
			return (s32)sum;
		}

		float _RunGather_SSE(const float* v, const float* w, u32 count)
		{
			if (count < 4)
				return 0.0f;
			const s32 s0 = (s32)v[0] - 10;
			const u32 s = s0 > 0 ? (u32)s0 : 0;
			const s32 mask = (s32)count - 1;
			s32 offsets[4] = {0, 13, 26, 39};
			float sum = 0.0f;
			for (u32 i = 0; i + 4 <= count; i += 4)
			{
				const float both[8] = {v[i], v[i + 1], v[i + 2], v[i + 3], w[i], w[i + 1], w[i + 2], w[i + 3]};
				for (u32 l = 0; l < 4; ++l)
				{
					const s32 even = (s32)both[2 * l], odd = (s32)both[2 * l + 1];
					const s32 index = mask & ((s32)((u32)odd << s) | (offsets[l] + even));
					sum += v[index];
					offsets[l] += 4;
				}
			}
			return sum;
		}
	}
}
