//----------------------------------------------------------------------------
// simd_sse_converters.h - bulk conversions between float streams and compact
// formats: normalised floats to and from 8- and 16-bit integers, floats to and
// from 32-bit integers, floats to and from half floats (no F16C: integer
// arithmetic plus g_Fp16Lookup for subnormal halves).
// Float-to-integer conversions compute a float expression, truncate it toward
// zero to 32 bits (NaN and values outside the 32-bit range give -2^31), then
// saturate; every path (wide loop, narrower blocks, one-at-a-time tail) gives
// the same value. Two half-float exceptions are part of the contract:
// Fp32ToFp16Stream encodes magnitudes in [2^-25, 2^-24) as 0x0001 in a group
// of 8 that goes through the generic handler and as a signed zero otherwise,
// and the vector path of Fp32ToFp16Stream_Pack4x3 gives s|0x7FFF at and above
// 131040 where its one-at-a-time path gives s|0x7C00.
// Counts are element counts; streams are packed unless strides (in bytes)
// are given. Unaligned pointers are accepted except where noted.
// Threads: pure functions (the half table is read-only).
//----------------------------------------------------------------------------
#pragma once

#include "qz_maths/maths_half.h"
#include "qz_maths/simd/simd_sse.h"

namespace QuarzelFX
{
	namespace SIMD_SSE
	{
		namespace Converters
		{
			namespace Float_0_1
			{
				// clamp(t(256x), 0, 255)
				void Ubyte_Stream(const float* src, u8* dst, u32 count);
				// The same per lane of float4 elements; 4 bytes written per element at dstStride.
				void Ubyte4_Stream(const CFloat4* src, u32 srcStride, CUbyte4* dst, u32 dstStride, u32 count);
				// clamp(t(65536x), 0, 65535); NaN gives 0.
				void Uword_Stream(const float* src, u16* dst, u32 count);
			} // namespace Float_0_1
			namespace Float_m1_1
			{
				// clamp(t(max(128x + 128.5, 1)), 1, 255)
				void Ubyte_Stream(const float* src, u8* dst, u32 count);
				// clamp(t(128x), -128, 127)
				void Byte_Stream(const float* src, s8* dst, u32 count);
				// clamp(t(32768x + 32768), 0, 65535); NaN gives 0.
				void Uword_Stream(const float* src, u16* dst, u32 count);
				// clamp(t(32768x), -32768, 32767)
				void Word_Stream(const float* src, s16* dst, u32 count);
			} // namespace Float_m1_1
			namespace Ubyte
			{
				// b * (1/127) + (-128/127): 0 -> -1.007874, 1 -> -1, 128 -> 0, 255 -> 1
				void Float_m1_1_Stream(const u8* src, float* dst, u32 count);
			} // namespace Ubyte
			namespace Uword
			{
				// w * (1/65535); dst 16-byte aligned.
				void Float_0_1_Stream(const u16* src, float* dst, u32 count);
			} // namespace Uword

			// t(x): NaN and out of range give -2^31.
			void FloatToIntStream(const float* src, s32* dst, u32 count);
			// Nearest float, ties to even.
			void IntToFloatStream(const s32* src, float* dst, u32 count);

			// Half decoding (exponent field 31 read as an ordinary exponent).
			void Fp16ToFp32Stream(const f16* src, u32 srcStride, float* dst, u32 dstStride, u32 count);
			// Stream encoding: rounds half up, produces subnormals, 131040 and more (infinities
			// and NaNs included) give the largest code s|0x7FFF.
			void Fp32ToFp16Stream(const float* src, u32 srcStride, f16* dst, u32 dstStride, u32 count);
			// float4 (src 16-byte aligned) to packed half3 (6 bytes each, dst 16-byte aligned); w dropped.
			void Fp32ToFp16Stream_Pack4x3(const CFloat4* src, f16* dst, u32 count);
			// Packed half3 (src 16-byte aligned) to float4 (dst 16-byte aligned) with w = 0.0.
			void Fp16ToFp32Stream_Unpack3x4(const f16* src, CFloat4* dst, u32 count);

			namespace Internal
			{
				// The 8 halves of `halves`, through the table: lanes 0-3 to lo, 4-7 to hi.
				void HandleGenericFp16ToFp32(Float4 halves, Float4& lo, Float4& hi);
				// Stream encoding one value at a time.
				void HandleGenericFp32ToFp16(const float* src, f16* dst, u32 count);
				void Fp32ToFp16Stream_Pack4x3(const CFloat4* src, f16* dst, u32 count);
			} // namespace Internal
		}     // namespace Converters
	}         // namespace SIMD_SSE
} // namespace QuarzelFX
