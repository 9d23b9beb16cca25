//----------------------------------------------------------------------------
// simd_sse_streams.h - batch kernels over float3 and float4 streams:
// transforming points and directions by a 4x4 matrix (row vectors: a point p
// maps to p.x*X + p.y*Y + p.z*Z + W), per-axis bounds, and normalisation by
// the reciprocal square root estimate (relative error at most 1.5 * 2^-12,
// zero vectors give NaN lanes).
// Layouts: strided (element i at byte i * stride, any alignment, a float3 uses
// 12 bytes); 16-byte slots ("Slots": element i of a float3 stream in the
// 16-byte slot at float 4i, x y z then a padding float these kernels may
// overwrite, the array 16-byte aligned); packed float3 aligned on 16 bytes
// (FindMinMaxFloat3Stream_Aligned16). The sum order of the transforms depends
// on the path and may change the last bit: the strided kernels and the first
// element of an odd-count aligned stream use (y*Y + W) + (z*Z + x*X) for
// points, the aligned pair loop ((x*X + y*Y) + z*Z) + W.
// Aligned arguments are a contract, checked by an assertion. src and dst may be
// the same array. Counts are element counts.
// Threads: the kernels touch only their arguments.
//----------------------------------------------------------------------------
#pragma once

#include "qz_maths/simd/simd_sse.h"

namespace QuarzelFX
{
	namespace SIMD_SSE
	{
		// Points, strided (reads and writes x, y, z only).
		void TransformFloat3Stream(const Float4x4& matrix, CFloat3* data, u32 stride, u32 count);
		void TransformFloat3Stream(const Float4x4& matrix, const CFloat3* src, u32 srcStride, CFloat3* dst,
		                           u32 dstStride, u32 count);
		// Points in 16-byte slots; the padding of the pair-loop elements receives lane 3 of the product.
		void TransformFloat3Stream_Aligned16(const Float4x4& matrix, float* slots, u32 count);
		void TransformFloat3Stream_Aligned16(const Float4x4& matrix, const float* srcSlots, float* dstSlots, u32 count);
		void TransformFloat4Stream_Aligned16(const Float4x4& matrix, CFloat4* data, u32 count);
		void TransformFloat4Stream_Aligned16(const Float4x4& matrix, const CFloat4* src, CFloat4* dst, u32 count);
		// Directions (no W row).
		void RotateFloat3Stream(const Float4x4& matrix, CFloat3* data, u32 stride, u32 count);
		void RotateFloat3Stream(const Float4x4& matrix, const CFloat3* src, u32 srcStride, CFloat3* dst, u32 dstStride,
		                        u32 count);
		void RotateFloat3Stream_Aligned16(const Float4x4& matrix, float* slots, u32 count);
		void RotateFloat3Stream_Aligned16(const Float4x4& matrix, const float* srcSlots, float* dstSlots, u32 count);

		// Per-lane bounds (SSE min/max: a NaN lane, or two zeros, keep the later operand).
		// outMin and outMax are 16-byte aligned. A count of 0 gives the empty box
		// (outMin all +3.4028235e38, outMax all -3.4028235e38) and reads nothing.
		// Strided float3: lane 3 of the outputs bounds z.
		void FindMinMaxFloat3Stream(const CFloat3* src, u32 stride, u32 count, CFloat4& outMin, CFloat4& outMax);
		// Packed float3 (12 bytes each), src 16-byte aligned. Lane 3 of the outputs carries no
		// meaning (left untouched for 1 to 3 elements).
		void FindMinMaxFloat3Stream_Aligned16(const CFloat3* src, u32 count, CFloat4& outMin, CFloat4& outMax);
		void FindMinMaxFloat4Stream_Aligned16(const CFloat4* src, u32 count, CFloat4& outMin, CFloat4& outMax);

		void NormalizeFloat3Stream(const CFloat3* src, u32 srcStride, CFloat3* dst, u32 dstStride, u32 count);
		// Slots; the stores are non-temporal and the fourth float of each slot is unspecified.
		void NormalizeFloat3Stream_Aligned16(const float* srcSlots, float* dstSlots, u32 count);
		void NormalizeFloat4Stream(const CFloat4* src, u32 srcStride, CFloat4* dst, u32 dstStride, u32 count);
		void NormalizeFloat4Stream_Aligned16(const CFloat4* src, CFloat4* dst, u32 count);
	} // namespace SIMD_SSE
} // namespace QuarzelFX
