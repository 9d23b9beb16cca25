//----------------------------------------------------------------------------
// caps_cpu_microbench_avx.cpp - 256-bit floating-point kernel (AVX).
//----------------------------------------------------------------------------
#include "layer_1/kr_caps_cpu/kr_caps_cpu_microbench.h"

#include <immintrin.h>

namespace QuarzelFX
{
	namespace Microbench
	{
		float _RunFpALU_AVX(const float* v0, const float* v1, const float* v2, const float* v3, u32 count)
		{
			const __m256 half = _mm256_set1_ps(0.5f), k1 = _mm256_set1_ps(0.131f), k2 = _mm256_set1_ps(0.7123f);
			__m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
			const float* views[4] = {v0, v1, v2, v3};
			for (u32 i = 0; i + 8 <= count; i += 8)
			{
				for (u32 v = 0; v < 4; ++v)
				{
					const __m256 x = _mm256_loadu_ps(views[v] + i);
					acc[v] = _mm256_add_ps(acc[v], _mm256_add_ps(half, _mm256_mul_ps(k1, _mm256_add_ps(k2, _mm256_mul_ps(half, x)))));
				}
			}
			float sum = 0.0f;
			for (u32 v = 0; v < 4; ++v)
			{
				alignas(32) float lanes[8];
				_mm256_store_ps(lanes, acc[v]);
				for (float l : lanes)
					sum += l;
			}
			return sum;
		}
	}
}
