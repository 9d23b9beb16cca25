//----------------------------------------------------------------------------
// simd_sse_exp_log.h - 2^x, e^x, log2, ln, logarithm in a base and x^y on one
// value, four values and float streams, in a full- and a low-precision form.
// Every path (one value, four lanes, stream body, stream tail) of a form gives
// the same bits for the same input. Out-of-domain inputs never fault:
// exp and pow saturate to +infinity or +0.0 (NaN -> +infinity), log ignores the
// sign and gives finite values for zero, subnormals, infinities and NaNs.
// The kernels need SSE4.1. Streams may work in place (src == dst).
// Threads: pure functions.
//----------------------------------------------------------------------------
#pragma once

#include "qz_maths/simd/simd_sse.h"

namespace QuarzelFX
{
	namespace SIMD_SSE
	{
#define QZ_SIMD_SSE_EXP_LOG_DECLARATIONS                                                                               \
	Scalar Exp2(Scalar x);                                                                                             \
	Float4 Exp2(Float4 x);                                                                                             \
	Scalar Exp(Scalar x);                                                                                              \
	Float4 Exp(Float4 x);                                                                                              \
	Scalar Pow(Scalar x, Scalar y);                                                                                    \
	Float4 Pow(Float4 x, Float4 y);                                                                                    \
	Scalar Log2(Scalar x);                                                                                             \
	Float4 Log2(Float4 x);                                                                                             \
	Scalar Log(Scalar x);                                                                                              \
	Float4 Log(Float4 x);                                                                                              \
	/* logarithm of x in base k */                                                                                     \
	Scalar Logk(Scalar k, Scalar x);                                                                                   \
	Float4 Logk(Scalar k, Float4 x);                                                                                   \
	/* Any alignment; the 16-element unrolled body runs when both are 16-byte aligned. */                              \
	void Exp2Stream_Aligned16(const float* src, float* dst, u32 count);                                                \
	void ExpStream_Aligned16(const float* src, float* dst, u32 count);                                                 \
	/* xs, ys and dst 16-byte aligned. */                                                                              \
	void PowStream_Aligned16(const float* xs, const float* ys, float* dst, u32 count);                                 \
	/* The rest: inputs and outputs 16-byte aligned (a contract, checked by an assertion). */                          \
	void PowStream_Aligned16(const float* xs, Scalar y, float* dst, u32 count);                                        \
	void Log2Stream_Aligned16(const float* src, float* dst, u32 count);                                                \
	void LogStream_Aligned16(const float* src, float* dst, u32 count);

		namespace FullPrecision
		{
			QZ_SIMD_SSE_EXP_LOG_DECLARATIONS
		}
		namespace LowPrecision
		{
			QZ_SIMD_SSE_EXP_LOG_DECLARATIONS
		}
#undef QZ_SIMD_SSE_EXP_LOG_DECLARATIONS
	} // namespace SIMD_SSE
} // namespace QuarzelFX
