//----------------------------------------------------------------------------
// simd_sse_isa.h - the few SSE4.1 instructions the register wrappers use.
// The maths kernels are compiled for SSE4.1 (units named *_sse41.cpp) and get
// the real instructions. Every other unit may include the wrappers too: there
// each instruction is replaced by an SSE2 sequence that gives the same bits
// (floor and ceil exact, blends by mask, the dot products in the instruction's
// own sum order), so a value never depends on which unit computed it.
// Threads: pure functions.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

#include <emmintrin.h>
#if defined(__SSE4_1__)
#include <smmintrin.h>
#endif

namespace QuarzelFX
{
	namespace SIMD_SSE
	{
		namespace Isa
		{
			// Truncation to 32-bit integers with the instruction's result for NaN and
			// out-of-range lanes (-2^31). The empty asm keeps compilers from folding a
			// constant input with the C rules, which leave those lanes undefined.
			QZ_FORCEINLINE __m128i TruncateToInt(__m128 v)
			{
				__asm__("" : "+x"(v));
				return _mm_cvttps_epi32(v);
			}
			QZ_FORCEINLINE s32 TruncateToIntSS(__m128 v)
			{
				__asm__("" : "+x"(v));
				return _mm_cvttss_si32(v);
			}

			// Lanes of `b` where the sign bit of `mask` is set, lanes of `a` elsewhere.
			QZ_FORCEINLINE __m128 BlendV(__m128 a, __m128 b, __m128 mask)
			{
#if defined(__SSE4_1__)
				return _mm_blendv_ps(a, b, mask);
#else
				const __m128 m = _mm_castsi128_ps(_mm_srai_epi32(_mm_castps_si128(mask), 31));
				return _mm_or_ps(_mm_and_ps(m, b), _mm_andnot_ps(m, a));
#endif
			}

			// Lanes of `b` where `mask` is all ones, lanes of `a` where it is zero.
			QZ_FORCEINLINE __m128 Select(__m128 a, __m128 b, __m128 mask)
			{
				return _mm_or_ps(_mm_and_ps(mask, b), _mm_andnot_ps(mask, a));
			}

#if !defined(__SSE4_1__)
			// The SSE2 rounding: lanes below 2^23 go through a 32-bit integer and are moved
			// one step down (Dir < 0) or up (Dir > 0) when the truncation went the wrong way;
			// a zero result takes the input's sign, as roundps gives it; larger lanes, NaNs
			// and infinities pass through (quieted, as roundps quiets them).
			template <int Dir> QZ_FORCEINLINE __m128 RoundEmulated(__m128 x)
			{
				const __m128 signBit = _mm_castsi128_ps(_mm_set1_epi32((int)0x80000000));
				const __m128 small =
				    _mm_cmplt_ps(_mm_andnot_ps(signBit, x), _mm_castsi128_ps(_mm_set1_epi32(0x4B000000)));
				__m128 r = _mm_cvtepi32_ps(TruncateToInt(x));
				if (Dir < 0)
					r = _mm_sub_ps(r, _mm_and_ps(_mm_cmpgt_ps(r, x), _mm_set1_ps(1.0f)));
				else if (Dir > 0)
					r = _mm_add_ps(r, _mm_and_ps(_mm_cmplt_ps(r, x), _mm_set1_ps(1.0f)));
				r = _mm_or_ps(r, _mm_and_ps(_mm_cmpeq_ps(r, _mm_setzero_ps()), _mm_and_ps(x, signBit)));
				return Select(_mm_add_ps(x, _mm_setzero_ps()), r, small);
			}
#endif

			// Round toward minus infinity (NaN and |x| >= 2^23 unchanged, -0.0 kept).
			QZ_FORCEINLINE __m128 Floor(__m128 x)
			{
#if defined(__SSE4_1__)
				return _mm_floor_ps(x);
#else
				return RoundEmulated<-1>(x);
#endif
			}

			// Round toward plus infinity (NaN and |x| >= 2^23 unchanged, signed zeros kept).
			QZ_FORCEINLINE __m128 Ceil(__m128 x)
			{
#if defined(__SSE4_1__)
				return _mm_ceil_ps(x);
#else
				return RoundEmulated<1>(x);
#endif
			}

			// Round toward zero, as a float (NaN and |x| >= 2^23 unchanged).
			QZ_FORCEINLINE __m128 Truncate(__m128 x)
			{
#if defined(__SSE4_1__)
				return _mm_round_ps(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
#else
				return RoundEmulated<0>(x);
#endif
			}

			// Low 32 bits of the per-lane product.
			QZ_FORCEINLINE __m128i MulLo32(__m128i a, __m128i b)
			{
#if defined(__SSE4_1__)
				return _mm_mullo_epi32(a, b);
#else
				const __m128i even = _mm_mul_epu32(a, b);
				const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
				return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
				                          _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
#endif
			}

			// High 32 bits of the signed per-lane product.
			QZ_FORCEINLINE __m128i MulHiS32(__m128i a, __m128i b)
			{
#if defined(__SSE4_1__)
				const __m128i even = _mm_mul_epi32(a, b);
				const __m128i odd = _mm_mul_epi32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
#else
				// unsigned high words, then the two's-complement correction
				const __m128i evenU = _mm_mul_epu32(a, b);
				const __m128i oddU = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
				const __m128i hiU = _mm_unpacklo_epi32(_mm_shuffle_epi32(evenU, _MM_SHUFFLE(0, 0, 3, 1)),
				                                       _mm_shuffle_epi32(oddU, _MM_SHUFFLE(0, 0, 3, 1)));
				const __m128i corr =
				    _mm_add_epi32(_mm_and_si128(_mm_srai_epi32(a, 31), b), _mm_and_si128(_mm_srai_epi32(b, 31), a));
				return _mm_sub_epi32(hiU, corr);
#endif
#if defined(__SSE4_1__)
				return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 3, 1)),
				                          _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 3, 1)));
#endif
			}

			QZ_FORCEINLINE __m128i MinS32(__m128i a, __m128i b)
			{
#if defined(__SSE4_1__)
				return _mm_min_epi32(a, b);
#else
				const __m128i m = _mm_cmpgt_epi32(a, b);
				return _mm_or_si128(_mm_and_si128(m, b), _mm_andnot_si128(m, a));
#endif
			}

			QZ_FORCEINLINE __m128i MaxS32(__m128i a, __m128i b)
			{
#if defined(__SSE4_1__)
				return _mm_max_epi32(a, b);
#else
				const __m128i m = _mm_cmpgt_epi32(a, b);
				return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
#endif
			}

			// (x*x' + y*y') + z*z', broadcast to the four lanes (the order of dpps 0x7F).
			QZ_FORCEINLINE __m128 Dot3(__m128 a, __m128 b)
			{
#if defined(__SSE4_1__)
				return _mm_dp_ps(a, b, 0x7F);
#else
				const __m128 p = _mm_mul_ps(a, b);
				const __m128 xy = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
				// dpps adds the z pair to a zero w product: z + 0 keeps z except -0.0 -> +0.0
				const __m128 z = _mm_add_ss(_mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)), _mm_setzero_ps());
				const __m128 s = _mm_add_ss(xy, z);
				return _mm_shuffle_ps(s, s, 0);
#endif
			}

			// (x*x' + y*y') + (z*z' + w*w'), broadcast (the order of dpps 0xFF).
			QZ_FORCEINLINE __m128 Dot4(__m128 a, __m128 b)
			{
#if defined(__SSE4_1__)
				return _mm_dp_ps(a, b, 0xFF);
#else
				const __m128 p = _mm_mul_ps(a, b);
				const __m128 xy = _mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1)));
				const __m128 zw = _mm_add_ss(_mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)),
				                             _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3)));
				const __m128 s = _mm_add_ss(xy, zw);
				return _mm_shuffle_ps(s, s, 0);
#endif
			}

			// Lane `Lane` of `v` set to the float `f` (lane 0 of `f`).
			template <int Lane> QZ_FORCEINLINE __m128 InsertLane(__m128 v, __m128 f)
			{
#if defined(__SSE4_1__)
				return _mm_insert_ps(v, f, Lane << 4);
#else
				const __m128 b = _mm_shuffle_ps(f, f, 0);
				const __m128i m =
				    _mm_set_epi32(Lane == 3 ? -1 : 0, Lane == 2 ? -1 : 0, Lane == 1 ? -1 : 0, Lane == 0 ? -1 : 0);
				return Select(v, b, _mm_castsi128_ps(m));
#endif
			}
		} // namespace Isa
	}     // namespace SIMD_SSE
} // namespace QuarzelFX
