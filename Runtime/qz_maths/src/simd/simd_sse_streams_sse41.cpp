//----------------------------------------------------------------------------
// simd_sse_streams_sse41.cpp - transforms, bounds and normalisation of float3
// and float4 streams. Each path keeps its own sum order (see the header), so
// results may differ in the last bit between a strided and an aligned call.
//----------------------------------------------------------------------------
#include "qz_maths/simd/simd_sse_streams.h"
#include "simd_sse_stream_internal.h"

#include <xmmintrin.h>

namespace QuarzelFX
{
	namespace SIMD_SSE
	{
		namespace
		{
			template <int Lane> QZ_FORCEINLINE Float4 Splat(Float4 v)
			{
				return Internal::Swizzle<Lane, Lane, Lane, Lane>(v);
			}
			QZ_FORCEINLINE const u8* Element(const void* base, u32 stride, u32 i)
			{
				return static_cast<const u8*>(base) + (u64)i * stride;
			}
			QZ_FORCEINLINE u8* Element(void* base, u32 stride, u32 i)
			{
				return static_cast<u8*>(base) + (u64)i * stride;
			}
			QZ_FORCEINLINE void PrefetchNTA(const void* p) { _mm_prefetch(static_cast<const char*>(p), _MM_HINT_NTA); }

			// Sum orders: "Single" for strided kernels and the odd first element, "Pair" for
			// the aligned pair loop.
			struct SPoint
			{
				static QZ_FORCEINLINE Float4 Single(const Float4x4& m, Float4 v)
				{
					return (Splat<1>(v) * m[1] + m[3]) + (Splat<2>(v) * m[2] + Splat<0>(v) * m[0]);
				}
				static QZ_FORCEINLINE Float4 Pair(const Float4x4& m, Float4 v)
				{
					return ((Splat<0>(v) * m[0] + Splat<1>(v) * m[1]) + Splat<2>(v) * m[2]) + m[3];
				}
			};
			struct SDirection
			{
				static QZ_FORCEINLINE Float4 Single(const Float4x4& m, Float4 v)
				{
					return (Splat<2>(v) * m[2] + Splat<0>(v) * m[0]) + Splat<1>(v) * m[1];
				}
				static QZ_FORCEINLINE Float4 Pair(const Float4x4& m, Float4 v)
				{
					return (Splat<0>(v) * m[0] + Splat<1>(v) * m[1]) + Splat<2>(v) * m[2];
				}
			};
			struct SVector4
			{
				static QZ_FORCEINLINE Float4 Single(const Float4x4& m, Float4 v)
				{
					return (Splat<3>(v) * m[3] + Splat<1>(v) * m[1]) + (Splat<2>(v) * m[2] + Splat<0>(v) * m[0]);
				}
				static QZ_FORCEINLINE Float4 Pair(const Float4x4& m, Float4 v)
				{
					return ((Splat<0>(v) * m[0] + Splat<1>(v) * m[1]) + Splat<2>(v) * m[2]) + Splat<3>(v) * m[3];
				}
			};

			template <typename Op>
			void StridedFloat3(const Float4x4& m, const void* src, u32 srcStride, void* dst, u32 dstStride, u32 count)
			{
				for (u32 i = 0; i < count; ++i)
					Op::Single(m, Float4::LoadFloat3(Element(src, srcStride, i)))
					    .StoreFloat3(Element(dst, dstStride, i));
			}

			// Aligned 16-byte elements: the odd first element alone (only x, y, z stored for
			// float3), then pairs written as whole 16-byte stores.
			template <typename Op, bool Float3>
			void AlignedPairs(const Float4x4& m, const float* src, float* dst, u32 count)
			{
				QZ_ASSERT_ALIGNED16(src);
				QZ_ASSERT_ALIGNED16(dst);
				u32 i = 0;
				if (count & 1)
				{
					const Float4 r = Op::Single(m, Float4::LoadAligned16(src));
					if (Float3)
						r.StoreFloat3(dst);
					else
						r.StoreAligned16(dst);
					i = 1;
				}
				const bool inPlace = src == dst;
				for (; i < count; i += 2)
				{
					PrefetchNTA(src + 4 * i + 12);
					if (!inPlace)
						PrefetchNTA(dst + 4 * i + 12);
					const Float4 a = Float4::LoadAligned16(src + 4 * i);
					const Float4 b = Float4::LoadAligned16(src + 4 * i + 4);
					Op::Pair(m, a).StoreAligned16(dst + 4 * i);
					Op::Pair(m, b).StoreAligned16(dst + 4 * i + 4);
				}
			}

			QZ_FORCEINLINE void StoreBounds(Float4 mn, Float4 mx, CFloat4& outMin, CFloat4& outMax)
			{
				QZ_ASSERT_ALIGNED16(&outMin);
				QZ_ASSERT_ALIGNED16(&outMax);
				mn.StoreAligned16(&outMin);
				mx.StoreAligned16(&outMax);
			}
			QZ_FORCEINLINE void StoreEmptyBounds(CFloat4& outMin, CFloat4& outMax)
			{
				StoreBounds(Float4::FromInt(0x7F7FFFFF), Float4::FromInt((s32)0xFF7FFFFFu), outMin, outMax);
			}
			// (x, y, z, z) of a float3 in memory, reading 12 bytes.
			QZ_FORCEINLINE Float4 LoadXYZZ(const void* p)
			{
				const Float4 v = Float4::LoadFloat3(p);
				return Internal::Swizzle<0, 1, 2, 2>(v);
			}

			// Normalisation by the reciprocal square root estimate.
			QZ_FORCEINLINE Float4 Normalize3One(Float4 v) { return v * RsqrtEstimate(Isa::Dot3(v, v)); }
			QZ_FORCEINLINE Float4 Normalize4One(Float4 v) { return v * RsqrtEstimate(Isa::Dot4(v, v)); }
			// Four vectors at once, transposed: z^2 + (y^2 + x^2) (and w^2 + ... for float4).
			template <bool Four> QZ_FORCEINLINE void NormalizeGroup(Float4& a, Float4& b, Float4& c, Float4& d)
			{
				__m128 x = a, y = b, z = c, w = d;
				_MM_TRANSPOSE4_PS(x, y, z, w);
				const Float4 X(x), Y(y), Z(z), W(w);
				Float4 len2 = Z * Z + (Y * Y + X * X);
				if (Four)
					len2 = W * W + len2;
				const Float4 rs = RsqrtEstimate(len2);
				a = a * Splat<0>(rs);
				b = b * Splat<1>(rs);
				c = c * Splat<2>(rs);
				d = d * Splat<3>(rs);
			}
		} // namespace

		//--------------------------------------------------------------------
		// Transform and rotate
		//--------------------------------------------------------------------
		void TransformFloat3Stream(const Float4x4& matrix, CFloat3* data, u32 stride, u32 count)
		{
			StridedFloat3<SPoint>(matrix, data, stride, data, stride, count);
		}
		void TransformFloat3Stream(const Float4x4& matrix, const CFloat3* src, u32 srcStride, CFloat3* dst,
		                           u32 dstStride, u32 count)
		{
			StridedFloat3<SPoint>(matrix, src, srcStride, dst, dstStride, count);
		}
		void TransformFloat3Stream_Aligned16(const Float4x4& matrix, float* slots, u32 count)
		{
			AlignedPairs<SPoint, true>(matrix, slots, slots, count);
		}
		void TransformFloat3Stream_Aligned16(const Float4x4& matrix, const float* srcSlots, float* dstSlots, u32 count)
		{
			AlignedPairs<SPoint, true>(matrix, srcSlots, dstSlots, count);
		}
		void TransformFloat4Stream_Aligned16(const Float4x4& matrix, CFloat4* data, u32 count)
		{
			AlignedPairs<SVector4, false>(matrix, &data->x(), &data->x(), count);
		}
		void TransformFloat4Stream_Aligned16(const Float4x4& matrix, const CFloat4* src, CFloat4* dst, u32 count)
		{
			AlignedPairs<SVector4, false>(matrix, reinterpret_cast<const float*>(src), reinterpret_cast<float*>(dst),
			                              count);
		}
		void RotateFloat3Stream(const Float4x4& matrix, CFloat3* data, u32 stride, u32 count)
		{
			StridedFloat3<SDirection>(matrix, data, stride, data, stride, count);
		}
		void RotateFloat3Stream(const Float4x4& matrix, const CFloat3* src, u32 srcStride, CFloat3* dst, u32 dstStride,
		                        u32 count)
		{
			StridedFloat3<SDirection>(matrix, src, srcStride, dst, dstStride, count);
		}
		void RotateFloat3Stream_Aligned16(const Float4x4& matrix, float* slots, u32 count)
		{
			AlignedPairs<SDirection, true>(matrix, slots, slots, count);
		}
		void RotateFloat3Stream_Aligned16(const Float4x4& matrix, const float* srcSlots, float* dstSlots, u32 count)
		{
			AlignedPairs<SDirection, true>(matrix, srcSlots, dstSlots, count);
		}

		//--------------------------------------------------------------------
		// Bounds
		//--------------------------------------------------------------------
		void FindMinMaxFloat3Stream(const CFloat3* src, u32 stride, u32 count, CFloat4& outMin, CFloat4& outMax)
		{
			if (count == 0)
			{
				StoreEmptyBounds(outMin, outMax);
				return;
			}
			Float4 mn = LoadXYZZ(src), mx = mn;
			u32 i = 1;
			if ((count - 1) & 1)
			{
				const Float4 v = LoadXYZZ(Element(src, stride, 1));
				mn = Min(mn, v);
				mx = Max(mx, v);
				i = 2;
			}
			for (; i < count; i += 2)
			{
				const Float4 a = LoadXYZZ(Element(src, stride, i));
				const Float4 b = LoadXYZZ(Element(src, stride, i + 1));
				mn = Min(Min(mn, a), b);
				mx = Max(Max(mx, a), b);
			}
			StoreBounds(mn, mx, outMin, outMax);
		}

		void FindMinMaxFloat4Stream_Aligned16(const CFloat4* src, u32 count, CFloat4& outMin, CFloat4& outMax)
		{
			QZ_ASSERT_ALIGNED16(src);
			if (count == 0)
			{
				StoreEmptyBounds(outMin, outMax);
				return;
			}
			const Float4 first = Float4::LoadAligned16(src);
			Float4 mnA = first, mxA = first, mnB = first, mxB = first;
			u32 i = 1;
			for (; i + 4 <= count; i += 4)
			{
				const Float4 e1 = Float4::LoadAligned16(src + i), e2 = Float4::LoadAligned16(src + i + 1);
				const Float4 e3 = Float4::LoadAligned16(src + i + 2), e4 = Float4::LoadAligned16(src + i + 3);
				mnA = Min(Min(mnA, e1), e3);
				mxA = Max(Max(mxA, e1), e3);
				mnB = Min(Min(mnB, e2), e4);
				mxB = Max(Max(mxB, e2), e4);
			}
			Float4 mn = Min(mnA, mnB), mx = Max(mxA, mxB);
			for (; i < count; ++i)
			{
				const Float4 e = Float4::LoadAligned16(src + i);
				mn = Min(mn, e);
				mx = Max(mx, e);
			}
			StoreBounds(mn, mx, outMin, outMax);
		}

		void FindMinMaxFloat3Stream_Aligned16(const CFloat3* src, u32 count, CFloat4& outMin, CFloat4& outMax)
		{
			QZ_ASSERT_ALIGNED16(src);
			if (count == 0)
			{
				StoreEmptyBounds(outMin, outMax);
				return;
			}
			if (count < 4)
			{
				QZ_ASSERT_ALIGNED16(&outMin);
				QZ_ASSERT_ALIGNED16(&outMax);
				float* mn = &outMin.x();
				float* mx = &outMax.x();
				for (u32 lane = 0; lane < 3; ++lane)
					mn[lane] = mx[lane] = src[0].m_Data[lane];
				for (u32 i = 1; i < count; ++i)
					for (u32 lane = 0; lane < 3; ++lane)
					{
						const Scalar v = Scalar::LoadUnaligned(&src[i].m_Data[lane]);
						Min(Scalar::LoadUnaligned(&mn[lane]), v).StoreScalar(&mn[lane]);
						Max(Scalar::LoadUnaligned(&mx[lane]), v).StoreScalar(&mx[lane]);
					}
				return;
			}
			// Groups of four elements are three aligned blocks: x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
			const float* f = &src[0].x();
			const u32 groups = count / 4;
			Float4 mn0 = Float4::LoadAligned16(f), mn1 = Float4::LoadAligned16(f + 4),
			       mn2 = Float4::LoadAligned16(f + 8);
			Float4 mx0 = mn0, mx1 = mn1, mx2 = mn2;
			u32 g = 1;
			if ((groups - 1) & 1)
			{
				const float* p = f + 12;
				const Float4 b0 = Float4::LoadAligned16(p), b1 = Float4::LoadAligned16(p + 4),
				             b2 = Float4::LoadAligned16(p + 8);
				mn0 = Min(mn0, b0), mn1 = Min(mn1, b1), mn2 = Min(mn2, b2);
				mx0 = Max(mx0, b0), mx1 = Max(mx1, b1), mx2 = Max(mx2, b2);
				g = 2;
			}
			for (; g < groups; g += 2)
			{
				const float* p = f + 12 * g;
				const Float4 a0 = Float4::LoadAligned16(p), a1 = Float4::LoadAligned16(p + 4),
				             a2 = Float4::LoadAligned16(p + 8);
				const Float4 b0 = Float4::LoadAligned16(p + 12), b1 = Float4::LoadAligned16(p + 16),
				             b2 = Float4::LoadAligned16(p + 20);
				mn0 = Min(Min(mn0, a0), b0), mn1 = Min(Min(mn1, a1), b1), mn2 = Min(Min(mn2, a2), b2);
				mx0 = Max(Max(mx0, a0), b0), mx1 = Max(Max(mx1, a1), b1), mx2 = Max(Max(mx2, a2), b2);
			}
			// Fold the four positions of each axis: x at (0.0, 0.3, 1.2, 2.1), y at (0.1, 1.0,
			// 1.3, 2.2), z at (0.2, 1.1, 2.0, 2.3) as block.lane.
			const auto fold = [](Float4 b0, Float4 b1, Float4 b2, bool isMin)
			{
				const Float4 p0 = b0;                                              // x0 y0 z0 x1
				const Float4 p1 = _mm_shuffle_ps(b0, b1, _MM_SHUFFLE(1, 0, 0, 3)); // x1 x0 y1 z1
				const Float4 q1 = Internal::Swizzle<0, 2, 3, 3>(p1);               // x1 y1 z1 z1
				const Float4 p2 = _mm_shuffle_ps(b1, b2, _MM_SHUFFLE(0, 0, 3, 2)); // x2 y2 z2 z2
				const Float4 p3 = Internal::Swizzle<1, 2, 3, 3>(b2);               // x3 y3 z3 z3
				return isMin ? Min(Min(p0, q1), Min(p2, p3)) : Max(Max(p0, q1), Max(p2, p3));
			};
			Float4 mn = fold(mn0, mn1, mn2, true), mx = fold(mx0, mx1, mx2, false);
			for (u32 i = groups * 4; i < count; ++i)
			{
				const Float4 v = LoadXYZZ(src + i);
				mn = Min(mn, v);
				mx = Max(mx, v);
			}
			StoreBounds(mn, mx, outMin, outMax);
		}

		//--------------------------------------------------------------------
		// Normalisation
		//--------------------------------------------------------------------
		void NormalizeFloat3Stream(const CFloat3* src, u32 srcStride, CFloat3* dst, u32 dstStride, u32 count)
		{
			u32 i = 0;
			for (; i + 2 <= count; i += 2)
			{
				const Float4 a = Float4::LoadFloat3(Element(src, srcStride, i));
				const Float4 b = Float4::LoadFloat3(Element(src, srcStride, i + 1));
				Normalize3One(a).StoreFloat3(Element(dst, dstStride, i));
				Normalize3One(b).StoreFloat3(Element(dst, dstStride, i + 1));
			}
			if (i < count)
				Normalize3One(Float4::LoadFloat3(Element(src, srcStride, i))).StoreFloat3(Element(dst, dstStride, i));
		}

		void NormalizeFloat3Stream_Aligned16(const float* srcSlots, float* dstSlots, u32 count)
		{
			QZ_ASSERT_ALIGNED16(srcSlots);
			QZ_ASSERT_ALIGNED16(dstSlots);
			u32 i = 0;
			// one by one up to the source's next 64-byte boundary
			const u32 head = (u32)(((64 - ((ureg)srcSlots & 63)) & 63) / 16);
			for (; i < head && i < count; ++i)
				Normalize3One(Float4::LoadAligned16(srcSlots + 4 * i)).StreamAligned16(dstSlots + 4 * i);
			for (; i + 4 <= count; i += 4)
			{
				Float4 a = Float4::LoadAligned16(srcSlots + 4 * i), b = Float4::LoadAligned16(srcSlots + 4 * i + 4);
				Float4 c = Float4::LoadAligned16(srcSlots + 4 * i + 8),
				       d = Float4::LoadAligned16(srcSlots + 4 * i + 12);
				NormalizeGroup<false>(a, b, c, d);
				a.StreamAligned16(dstSlots + 4 * i);
				b.StreamAligned16(dstSlots + 4 * i + 4);
				c.StreamAligned16(dstSlots + 4 * i + 8);
				d.StreamAligned16(dstSlots + 4 * i + 12);
			}
			for (; i < count; ++i)
				Normalize3One(Float4::LoadAligned16(srcSlots + 4 * i)).StreamAligned16(dstSlots + 4 * i);
			_mm_sfence(); // order the non-temporal stores before whatever the caller does next
		}

		namespace
		{
			// Float4 normalisation: groups of four, then a pair when count & 2, then one.
			template <typename FnLoad, typename FnStore>
			QZ_FORCEINLINE void NormalizeFloat4(u32 count, FnLoad load, FnStore store)
			{
				u32 i = 0;
				for (; i + 4 <= count; i += 4)
				{
					Float4 a = load(i), b = load(i + 1), c = load(i + 2), d = load(i + 3);
					NormalizeGroup<true>(a, b, c, d);
					store(i, a), store(i + 1, b), store(i + 2, c), store(i + 3, d);
				}
				if (count & 2)
				{
					const Float4 a = load(i), b = load(i + 1);
					store(i, Normalize4One(a));
					store(i + 1, Normalize4One(b));
					i += 2;
				}
				if (count & 1)
					store(i, Normalize4One(load(i)));
			}
		} // namespace

		void NormalizeFloat4Stream(const CFloat4* src, u32 srcStride, CFloat4* dst, u32 dstStride, u32 count)
		{
			NormalizeFloat4(
			    count, [&](u32 i) { return Float4::LoadUnaligned(Element(src, srcStride, i)); },
			    [&](u32 i, Float4 v) { v.StoreUnaligned(Element(dst, dstStride, i)); });
		}

		void NormalizeFloat4Stream_Aligned16(const CFloat4* src, CFloat4* dst, u32 count)
		{
			QZ_ASSERT_ALIGNED16(src);
			QZ_ASSERT_ALIGNED16(dst);
			NormalizeFloat4(
			    count, [&](u32 i) { return Float4::LoadAligned16(src + i); },
			    [&](u32 i, Float4 v) { v.StoreAligned16(dst + i); });
		}
	} // namespace SIMD_SSE
} // namespace QuarzelFX
