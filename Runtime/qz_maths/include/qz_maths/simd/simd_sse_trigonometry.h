//----------------------------------------------------------------------------
// simd_sse_trigonometry.h - sine, cosine, tangent and their inverses on one
// value, four values and float streams, in a full- and a low-precision form.
// Full sine and cosine: octant reduction by 4/pi with pi/4 in three parts and
// the single-precision polynomials; beyond 2^23 (and for NaN or infinities)
// they give +-0 or +-1. Low sine and cosine: one parabola and one refinement,
// also on inputs in turns (Range_0_1: x in [0, 1] is the angle 2*pi*x - pi) and
// on angles already in [-pi, pi] (Range_mPi_pPi, no reduction).
// Streams take 16-byte aligned inputs and outputs (an assertion checks it),
// except the interleaved SinCos streams (any alignment, dst may equal src when
// it holds 2 * count floats) and SIMD_Common::LowPrecision::SinCosStream_OffAligned16.
// Every stream element equals the four-lane form, except ArcSin/ArcCos whose
// one-at-a-time tails use the one-value form (see below).
// The arctangents and the low-precision one-value ArcSin/ArcCos use the
// processor's reciprocal (square root) estimates, so their last bits may
// differ between processor families.
// Threads: pure functions.
//----------------------------------------------------------------------------
#pragma once

#include "qz_maths/simd/simd_sse.h"

namespace QuarzelFX
{
	namespace SIMD_SSE
	{
#define QZ_SIMD_SSE_TRIGONOMETRY_DECLARATIONS                                                                          \
	Scalar Sin(Scalar x);                                                                                              \
	Float4 Sin(Float4 x);                                                                                              \
	Scalar Cos(Scalar x);                                                                                              \
	Float4 Cos(Float4 x);                                                                                              \
	void SinCos(Scalar x, Scalar& outSin, Scalar& outCos);                                                             \
	void SinCos(Float4 x, Float4& outSin, Float4& outCos);                                                             \
	Scalar Tan(Scalar x);                                                                                              \
	Float4 Tan(Float4 x);                                                                                              \
	Scalar ArcTan(Scalar x);                                                                                           \
	/* atan(y / x) in the quadrant of (x, y); atan2(+-0, 0) = +-pi/2 */                                                \
	Scalar ArcTan2(Scalar y, Scalar x);                                                                                \
	Float4 ArcTan2(Float4 y, Float4 x);                                                                                \
	/* Inputs are clamped to [-1, 1]. The one-value forms reflect when x is not >= 0 */                                \
	/* (a NaN reflects); the four-lane forms when the sign bit is set (-0.0 reflects). */                              \
	Scalar ArcSin(Scalar x);                                                                                           \
	Scalar ArcCos(Scalar x);                                                                                           \
	void SinStream_Aligned16(const float* src, float* dst, u32 count);                                                 \
	void CosStream_Aligned16(const float* src, float* dst, u32 count);                                                 \
	void SinCosStream_Aligned16(const float* src, float* sinOut, float* cosOut, u32 count);                            \
	/* Interleaved: dst[2i] = sin, dst[2i + 1] = cos; any alignment, walks backwards. */                               \
	void SinCosStream_Aligned16(const float* src, float* dst, u32 count);                                              \
	void TanStream_Aligned16(const float* src, float* dst, u32 count);                                                 \
	void ArcTanStream_Aligned16(const float* src, float* dst, u32 count);                                              \
	void ArcTan2Stream_Aligned16(const float* ys, const float* xs, float* dst, u32 count);                             \
	void ArcSinStream_Aligned16(const float* src, float* dst, u32 count);                                              \
	void ArcCosStream_Aligned16(const float* src, float* dst, u32 count);

		namespace FullPrecision
		{
			QZ_SIMD_SSE_TRIGONOMETRY_DECLARATIONS
		}

		namespace LowPrecision
		{
			QZ_SIMD_SSE_TRIGONOMETRY_DECLARATIONS

			Float4 ArcSin(Float4 x);
			Float4 ArcCos(Float4 x);

			// x in [0, 1] stands for the angle 2*pi*x - pi.
			Scalar SinRange_0_1(Scalar x);
			Float4 SinRange_0_1(Float4 x);
			Scalar CosRange_0_1(Scalar x);
			Float4 CosRange_0_1(Float4 x);
			void SinCosRange_0_1(Scalar x, Scalar& outSin, Scalar& outCos);
			void SinCosRange_0_1(Float4 x, Float4& outSin, Float4& outCos);
			// x an angle in [-pi, pi].
			Scalar SinRange_mPi_pPi(Scalar x);
			Float4 SinRange_mPi_pPi(Float4 x);
			Scalar CosRange_mPi_pPi(Scalar x);
			Float4 CosRange_mPi_pPi(Float4 x);
			void SinCosRange_mPi_pPi(Scalar x, Scalar& outSin, Scalar& outCos);
			void SinCosRange_mPi_pPi(Float4 x, Float4& outSin, Float4& outCos);

			void SinStreamRange_0_1_Aligned16(const float* src, float* dst, u32 count);
			void CosStreamRange_0_1_Aligned16(const float* src, float* dst, u32 count);
			void SinCosStreamRange_0_1_Aligned16(const float* src, float* sinOut, float* cosOut, u32 count);
			void SinStreamRange_mPi_pPi_Aligned16(const float* src, float* dst, u32 count);
			void CosStreamRange_mPi_pPi_Aligned16(const float* src, float* dst, u32 count);
			void SinCosStreamRange_mPi_pPi_Aligned16(const float* src, float* sinOut, float* cosOut, u32 count);
		} // namespace LowPrecision
#undef QZ_SIMD_SSE_TRIGONOMETRY_DECLARATIONS
	} // namespace SIMD_SSE

	namespace SIMD_Common
	{
		namespace LowPrecision
		{
			// Low-precision sine and cosine of a stream at any source alignment: the
			// elements before the source's next 16-byte boundary one at a time, the rest
			// through SIMD_SSE::LowPrecision::SinCosStream_Aligned16, which then needs
			// sinOut and cosOut aligned as well.
			void SinCosStream_OffAligned16(const float* src, float* sinOut, float* cosOut, u32 count);
		} // namespace LowPrecision
	}     // namespace SIMD_Common
} // namespace QuarzelFX
