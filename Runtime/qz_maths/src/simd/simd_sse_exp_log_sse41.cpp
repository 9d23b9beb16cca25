//----------------------------------------------------------------------------
// simd_sse_exp_log_sse41.cpp - exponentials, logarithms and powers.
// exp2: clamp to [-126.99999, 128.99998] (NaN takes the upper bound), split in
// n = floor(x) and f = x - n, scale 2^n built in the exponent bits, polynomial
// in f. log2: exponent field plus a polynomial of the mantissa in [1, 2).
// The one-value forms run the four-lane form on the broadcast value, so every
// path rounds the same way.
//----------------------------------------------------------------------------
#include "qz_maths/simd/simd_sse_exp_log.h"
#include "simd_sse_stream_internal.h"

namespace QuarzelFX
{
	namespace SIMD_SSE
	{
		namespace
		{
			QZ_FORCEINLINE Float4 K(u32 bits) { return Float4(_mm_set1_epi32((int)bits)); }

			struct SExpLogFull
			{
				static QZ_FORCEINLINE Float4 Exp2Poly(Float4 f)
				{
					Float4 u = f * K(0x3AF61905u) + K(0x3C134806u);       // c5, c4
					const Float4 v = f * K(0x3D64AA23u) + K(0x3E75EAD4u); // c3, c2
					const Float4 a = f * K(0x3F31727Bu) + Float4::One();  // c1
					const Float4 f2 = f * f;
					u = u * f2 + v;
					u = u * f2;
					return a + u;
				}
				static QZ_FORCEINLINE Float4 Log2Poly(Float4 f, Float4 e)
				{
					Float4 p = K(0xBDA83426u) * f + K(0x3EA472E2u); // k4, k3
					p = p * f + K(0xBF2D8341u);                     // k2
					p = p * f + K(0x3FB8282Au);                     // k1
					return p * f + e;
				}
			};

			struct SExpLogLow
			{
				static QZ_FORCEINLINE Float4 Exp2Poly(Float4 f)
				{
					Float4 u = K(0x3D9FCB52u) * f + K(0x3E677E26u); // c3, c2
					u = u * (f * f);
					return (f * K(0x3F322226u) + K(0x3F7FFB19u)) + u; // c1, c0
				}
				static QZ_FORCEINLINE Float4 Log2Poly(Float4 f, Float4 e)
				{
					const Float4 p = K(0xBEB16FB5u) * f + K(0x3FAC5BEDu); // k2, k1
					return p * f + e;
				}
			};

			template <typename P> QZ_FORCEINLINE Float4 Exp2Impl(Float4 x)
			{
				x = Max(Min(x, K(0x4300FFFFu)), K(0xC2FDFFFFu)); // NaN -> upper bound
				const Float4 n = Floor(x);
				const Float4 f = x - n;
				const __m128i e = _mm_add_epi32(_mm_slli_epi32(_mm_cvttps_epi32(n), 23), _mm_set1_epi32(0x3F800000));
				return P::Exp2Poly(f) * Float4(e);
			}

			template <typename P> QZ_FORCEINLINE Float4 Log2Impl(Float4 x)
			{
				const __m128i u = x.Int();
				const __m128i ei =
				    _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(u, 23), _mm_set1_epi32(0xFF)), _mm_set1_epi32(127));
				const Float4 e = _mm_cvtepi32_ps(ei);
				const Float4 m(_mm_or_si128(_mm_and_si128(u, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000)));
				return P::Log2Poly(m - Float4::One(), e);
			}

			QZ_FORCEINLINE Float4 Log2E() { return K(0x3FB8AA3Bu); }
			QZ_FORCEINLINE Float4 Ln2() { return K(0x3F317218u); }
			// Lanes 1 to 3 cleared (the one-value results of the logarithms).
			QZ_FORCEINLINE Scalar Lane0(Float4 v)
			{
				return Scalar(_mm_and_ps(v, Load4(Constants::_Constant_U32_FFFF_0000_0000_0000)));
			}
		} // namespace

#define QZ_SIMD_EXP_LOG_BODY(Policy)                                                                                   \
	namespace                                                                                                          \
	{                                                                                                                  \
		struct SFnFpExp2                                                                                               \
		{                                                                                                              \
			static QZ_FORCEINLINE Float4 Exec(Float4 x) { return Exp2Impl<Policy>(x); }                                \
			static QZ_FORCEINLINE Scalar Exec(Scalar x) { return Scalar(Exp2Impl<Policy>(Float4(x)).m_Value); }        \
		};                                                                                                             \
		struct SFnFpExp                                                                                                \
		{                                                                                                              \
			static QZ_FORCEINLINE Float4 Exec(Float4 x) { return Exp2Impl<Policy>(x * Log2E()); }                      \
			static QZ_FORCEINLINE Scalar Exec(Scalar x) { return Scalar(Exec(Float4(x)).m_Value); }                    \
		};                                                                                                             \
		struct SFnFpPow                                                                                                \
		{                                                                                                              \
			static QZ_FORCEINLINE Float4 Exec(Float4 x, Float4 y)                                                      \
			{                                                                                                          \
				return Exp2Impl<Policy>(Log2Impl<Policy>(x) * y);                                                      \
			}                                                                                                          \
			static QZ_FORCEINLINE Scalar Exec(Scalar x, Scalar y)                                                      \
			{                                                                                                          \
				return Scalar(Exec(Float4(x), Float4(y)).m_Value);                                                     \
			}                                                                                                          \
		};                                                                                                             \
		struct SFnFpLog2                                                                                               \
		{                                                                                                              \
			static QZ_FORCEINLINE Float4 Exec(Float4 x) { return Log2Impl<Policy>(x); }                                \
			static QZ_FORCEINLINE Scalar Exec(Scalar x) { return Lane0(Exec(Float4(x))); }                             \
		};                                                                                                             \
		struct SFnFpLog                                                                                                \
		{                                                                                                              \
			static QZ_FORCEINLINE Float4 Exec(Float4 x) { return Log2Impl<Policy>(x) * Ln2(); }                        \
			static QZ_FORCEINLINE Scalar Exec(Scalar x) { return Lane0(Exec(Float4(x))); }                             \
		};                                                                                                             \
	}                                                                                                                  \
	Scalar Exp2(Scalar x) { return SFnFpExp2::Exec(x); }                                                               \
	Float4 Exp2(Float4 x) { return SFnFpExp2::Exec(x); }                                                               \
	Scalar Exp(Scalar x) { return SFnFpExp::Exec(x); }                                                                 \
	Float4 Exp(Float4 x) { return SFnFpExp::Exec(x); }                                                                 \
	Scalar Pow(Scalar x, Scalar y) { return SFnFpPow::Exec(x, y); }                                                    \
	Float4 Pow(Float4 x, Float4 y) { return SFnFpPow::Exec(x, y); }                                                    \
	Scalar Log2(Scalar x) { return SFnFpLog2::Exec(x); }                                                               \
	Float4 Log2(Float4 x) { return SFnFpLog2::Exec(x); }                                                               \
	Scalar Log(Scalar x) { return SFnFpLog::Exec(x); }                                                                 \
	Float4 Log(Float4 x) { return SFnFpLog::Exec(x); }                                                                 \
	Scalar Logk(Scalar k, Scalar x) { return Lane0(Logk(k, Float4(x))); }                                              \
	Float4 Logk(Scalar k, Float4 x) { return Log2Impl<Policy>(x) / Float4(Log2Impl<Policy>(Float4(k))); }              \
	void Exp2Stream_Aligned16(const float* src, float* dst, u32 count)                                                 \
	{                                                                                                                  \
		TUnroller<SFnFpExp2, true>::RunStream_1<float>(dst, src, count);                                               \
	}                                                                                                                  \
	void ExpStream_Aligned16(const float* src, float* dst, u32 count)                                                  \
	{                                                                                                                  \
		TUnroller<SFnFpExp, true>::RunStream_1<float>(dst, src, count);                                                \
	}                                                                                                                  \
	void PowStream_Aligned16(const float* xs, const float* ys, float* dst, u32 count)                                  \
	{                                                                                                                  \
		QZ_ASSERT_ALIGNED16(xs);                                                                                       \
		QZ_ASSERT_ALIGNED16(ys);                                                                                       \
		QZ_ASSERT_ALIGNED16(dst);                                                                                      \
		TUnrollerBase<SFnFpPow>::_ExecFunctionStream_2_Packed<float>(dst, xs, ys, count, 255, false);                  \
	}                                                                                                                  \
	void PowStream_Aligned16(const float* xs, Scalar y, float* dst, u32 count)                                         \
	{                                                                                                                  \
		QZ_ASSERT_ALIGNED16(xs);                                                                                       \
		QZ_ASSERT_ALIGNED16(dst);                                                                                      \
		const Float4 ys(y);                                                                                            \
		u32 i = 0;                                                                                                     \
		for (; i + 4 <= count; i += 4)                                                                                 \
			SFnFpPow::Exec(Float4::LoadAligned16(xs + i), ys).StoreAligned16(dst + i);                                 \
		for (; i < count; ++i)                                                                                         \
			SFnFpPow::Exec(Scalar::LoadUnaligned(xs + i), y).StoreScalar(dst + i);                                     \
	}                                                                                                                  \
	void Log2Stream_Aligned16(const float* src, float* dst, u32 count)                                                 \
	{                                                                                                                  \
		RunStreamAligned16<SFnFpLog2>(src, dst, count);                                                                \
	}                                                                                                                  \
	void LogStream_Aligned16(const float* src, float* dst, u32 count) { RunStreamAligned16<SFnFpLog>(src, dst, count); }

		namespace FullPrecision
		{
			QZ_SIMD_EXP_LOG_BODY(SExpLogFull)
		}
		namespace LowPrecision
		{
			QZ_SIMD_EXP_LOG_BODY(SExpLogLow)
		}
#undef QZ_SIMD_EXP_LOG_BODY
	} // namespace SIMD_SSE
} // namespace QuarzelFX
