//----------------------------------------------------------------------------
// simd_sse_stream_internal.h - drivers that run a kernel over float streams.
// A kernel is a function object with a four-lane form `Exec(Float4)` and a
// one-value form `Exec(Scalar)` (two inputs for the two-stream drivers); both
// forms compute the same roundings, so every element of a stream gets the
// result of the four-lane form whichever part of the loop handles it.
// Threads: pure functions.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_assert/kr_assert.h"
#include "qz_maths/simd/simd_sse.h"

namespace QuarzelFX
{
	namespace SIMD_SSE
	{
		QZ_FORCEINLINE bool IsAligned16(const void* p) { return ((ureg)p & 15) == 0; }

#define QZ_ASSERT_ALIGNED16(ptr)                                                                                       \
	QZ_ASSERT_MESSAGE(::QuarzelFX::SIMD_SSE::IsAligned16(ptr), "%s must be 16-byte aligned", #ptr)

		template <typename F> struct TUnrollerBase
		{
			// Remaining elements one at a time with the one-value form.
			template <typename T> static QZ_FORCEINLINE void _ExecTail_1(T* dst, const T* src, u32 count)
			{
				for (u32 i = 0; i < count; ++i)
					F::Exec(Scalar::LoadUnaligned(src + i)).StoreScalar(dst + i);
			}

			// Four per iteration with aligned loads and stores (eight per iteration, then
			// at most one group of four, when Unroll is 8), then one at a time.
			template <typename T, u32 Unroll = 4>
			static void _ExecFunctionStream_1_Aligned4(T* dst, const T* src, u32 count)
			{
				static_assert(Unroll == 4 || Unroll == 8, "unroll by 4 or 8");
				u32 i = 0;
				if (Unroll == 8)
				{
					for (; i + 8 <= count; i += 8)
					{
						const Float4 r0 = F::Exec(Float4::LoadAligned16(src + i));
						const Float4 r1 = F::Exec(Float4::LoadAligned16(src + i + 4));
						r0.StoreAligned16(dst + i);
						r1.StoreAligned16(dst + i + 4);
					}
				}
				for (; i + 4 <= count; i += 4)
					F::Exec(Float4::LoadAligned16(src + i)).StoreAligned16(dst + i);
				_ExecTail_1(dst + i, src + i, count - i);
			}

			// One input, two outputs (F::Exec(x, out0, out1)); same shapes as above.
			template <typename T, u32 Unroll = 4>
			static void _ExecFunctionStream_1To2_Aligned4(T* dst0, T* dst1, const T* src, u32 count)
			{
				static_assert(Unroll == 4 || Unroll == 8, "unroll by 4 or 8");
				u32 i = 0;
				Float4 a0, b0, a1, b1;
				if (Unroll == 8)
				{
					for (; i + 8 <= count; i += 8)
					{
						F::Exec(Float4::LoadAligned16(src + i), a0, b0);
						F::Exec(Float4::LoadAligned16(src + i + 4), a1, b1);
						a0.StoreAligned16(dst0 + i);
						b0.StoreAligned16(dst1 + i);
						a1.StoreAligned16(dst0 + i + 4);
						b1.StoreAligned16(dst1 + i + 4);
					}
				}
				for (; i + 4 <= count; i += 4)
				{
					F::Exec(Float4::LoadAligned16(src + i), a0, b0);
					a0.StoreAligned16(dst0 + i);
					b0.StoreAligned16(dst1 + i);
				}
				for (; i < count; ++i)
				{
					Scalar s0, s1;
					F::Exec(Scalar::LoadUnaligned(src + i), s0, s1);
					s0.StoreScalar(dst0 + i);
					s1.StoreScalar(dst1 + i);
				}
			}

			// Two inputs, four per iteration aligned, then one at a time.
			template <typename T>
			static void _ExecFunctionStream_2_Aligned4(T* dst, const T* src0, const T* src1, u32 count)
			{
				u32 i = 0;
				for (; i + 4 <= count; i += 4)
					F::Exec(Float4::LoadAligned16(src0 + i), Float4::LoadAligned16(src1 + i)).StoreAligned16(dst + i);
				for (; i < count; ++i)
					F::Exec(Scalar::LoadUnaligned(src0 + i), Scalar::LoadUnaligned(src1 + i)).StoreScalar(dst + i);
			}

			// Two inputs. Twelve per iteration with aligned accesses (the second input
			// advancing by (strideMask & 0x30) bytes, or its first four lanes reused when
			// `repeatSecond` is set), then four per iteration unaligned, then one at a time.
			template <typename T>
			static void _ExecFunctionStream_2_Packed(T* dst, const T* src0, const T* src1, u32 count, u32 strideMask,
			                                         bool repeatSecond)
			{
				const sreg step1 = repeatSecond ? 0 : (sreg)(strideMask & 0x30);
				const u8* b = reinterpret_cast<const u8*>(src1);
				u32 i = 0;
				if (repeatSecond)
				{
					const Float4 y = Float4::LoadAligned16(b);
					for (; i + 12 <= count; i += 12)
					{
						const Float4 r0 = F::Exec(Float4::LoadAligned16(src0 + i), y);
						const Float4 r1 = F::Exec(Float4::LoadAligned16(src0 + i + 4), y);
						const Float4 r2 = F::Exec(Float4::LoadAligned16(src0 + i + 8), y);
						r0.StoreAligned16(dst + i);
						r1.StoreAligned16(dst + i + 4);
						r2.StoreAligned16(dst + i + 8);
					}
					for (; i + 4 <= count; i += 4)
						F::Exec(Float4::LoadUnaligned(src0 + i), y).StoreUnaligned(dst + i);
					for (; i < count; ++i)
						F::Exec(Scalar::LoadUnaligned(src0 + i), Scalar(y.m_Value)).StoreScalar(dst + i);
					return;
				}
				for (; i + 12 <= count; i += 12, b += step1)
				{
					const Float4 r0 = F::Exec(Float4::LoadAligned16(src0 + i), Float4::LoadAligned16(b, 0));
					const Float4 r1 = F::Exec(Float4::LoadAligned16(src0 + i + 4), Float4::LoadAligned16(b, 16));
					const Float4 r2 = F::Exec(Float4::LoadAligned16(src0 + i + 8), Float4::LoadAligned16(b, 32));
					r0.StoreAligned16(dst + i);
					r1.StoreAligned16(dst + i + 4);
					r2.StoreAligned16(dst + i + 8);
				}
				const T* s1 = reinterpret_cast<const T*>(b);
				for (; i + 4 <= count; i += 4, s1 += 4)
					F::Exec(Float4::LoadUnaligned(src0 + i), Float4::LoadUnaligned(s1)).StoreUnaligned(dst + i);
				for (; i < count; ++i, ++s1)
					F::Exec(Scalar::LoadUnaligned(src0 + i), Scalar::LoadUnaligned(s1)).StoreScalar(dst + i);
			}
		};

		// The aligned one-stream kernels: check the contract, then four per iteration.
		template <typename F, u32 Unroll = 4> void RunStreamAligned16(const float* src, float* dst, u32 count)
		{
			QZ_ASSERT_ALIGNED16(src);
			QZ_ASSERT_ALIGNED16(dst);
			TUnrollerBase<F>::template _ExecFunctionStream_1_Aligned4<float, Unroll>(dst, src, count);
		}

		template <typename F, bool TestsAlignment> struct TUnroller;

		template <typename F> struct TUnroller<F, true> : public TUnrollerBase<F>
		{
			// Sixteen per iteration when both pointers are aligned, then four unaligned,
			// then one at a time.
			template <typename T> static void RunStream_1(T* dst, const T* src, u32 count)
			{
				u32 i = 0;
				if (IsAligned16(dst) && IsAligned16(src))
				{
					for (; i + 16 <= count; i += 16)
					{
						const Float4 r0 = F::Exec(Float4::LoadAligned16(src + i));
						const Float4 r1 = F::Exec(Float4::LoadAligned16(src + i + 4));
						const Float4 r2 = F::Exec(Float4::LoadAligned16(src + i + 8));
						const Float4 r3 = F::Exec(Float4::LoadAligned16(src + i + 12));
						r0.StoreAligned16(dst + i);
						r1.StoreAligned16(dst + i + 4);
						r2.StoreAligned16(dst + i + 8);
						r3.StoreAligned16(dst + i + 12);
					}
				}
				for (; i + 4 <= count; i += 4)
					F::Exec(Float4::LoadUnaligned(src + i)).StoreUnaligned(dst + i);
				TUnrollerBase<F>::_ExecTail_1(dst + i, src + i, count - i);
			}
		};
	} // namespace SIMD_SSE
} // namespace QuarzelFX
