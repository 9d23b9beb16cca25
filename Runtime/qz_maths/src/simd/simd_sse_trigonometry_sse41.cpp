//----------------------------------------------------------------------------
// simd_sse_trigonometry_sse41.cpp - sine, cosine, tangent and inverses.
// Each operation is written once on four lanes; the one-value forms run it on
// the broadcast value, so the scalar, four-lane and stream paths round alike.
// The only path-dependent kernels are ArcSin/ArcCos (reflection test, and the
// low-precision square root of the one-value form), kept as the callers of
// these results expect.
//----------------------------------------------------------------------------
#include "qz_maths/simd/simd_sse_trigonometry.h"
#include "simd_sse_stream_internal.h"

namespace QuarzelFX
{
	namespace SIMD_SSE
	{
		namespace
		{
			QZ_FORCEINLINE Float4 K(u32 bits) { return Float4(_mm_set1_epi32((int)bits)); }
			QZ_FORCEINLINE Float4 SignBits(Float4 v) { return v & Float4(Constants::_Constant_Fp32_SignMasks); }
			QZ_FORCEINLINE Scalar Lane0(Float4 v) { return Scalar(v.m_Value); }

			const u32 kPi = 0x40490FDBu, kHalfPi = 0x3FC90FDBu, kQuarterPi = 0x3F490FDBu, kTwoPi = 0x40C90FDBu;
			const u32 kOneOverPi = 0x3EA2F983u, kOneOverTwoPi = 0x3E22F983u, kFourOverPi = 0x3FA2F983u;
			const u32 kParabolaP = 0x3E656266u;

			//----------------------------------------------------------------
			// Precision policies: the polynomials that differ.
			//----------------------------------------------------------------
			struct STrigFull
			{
				static constexpr bool kFull = true;
				static QZ_FORCEINLINE Float4 TanPoly(Float4 t, Float4 z)
				{
					return (((K(0x3DC96CD3u) * z + K(0x3DE6A044u)) * z + K(0x3EAC11A6u)) * z + Float4::One()) * t;
				}
				static QZ_FORCEINLINE Float4 AtanPoly(Float4 v, Float4 z)
				{
					return (((K(0xBD2D6271u) * z + K(0x3E1D1CBEu)) * z + K(0xBEA6C25Bu)) * z + Float4::One()) * v;
				}
				// -1/x from the reciprocal estimate of -x and one refinement step; the
				// correction is dropped where -x or the estimate is zero (infinite products).
				static QZ_FORCEINLINE Float4 NegReciprocal(Float4 negX)
				{
					const Float4 e = RcpEstimate(negX);
					const Float4 term = (negX * e) * e;
					const Float4 keep = MaskNotEqual(negX, Float4::Zero()) & MaskNotEqual(e, Float4::Zero());
					const Float4 twoE = e + e;
					return Select(twoE, twoE - term, keep);
				}
				static QZ_FORCEINLINE Float4 AcosPoly(Float4 a)
				{
					Float4 p = K(0xBB8EDF71u) * a + K(0x3C9F7A3Du);
					p = p * a + K(0xBD38DA84u);
					p = p * a + K(0x3DB42B3Cu);
					p = p * a + K(0xBE5BAE85u);
					return p * a + K(0x3FC90FDBu);
				}
			};

			struct STrigLow
			{
				static constexpr bool kFull = false;
				static QZ_FORCEINLINE Float4 TanPoly(Float4 t, Float4 z)
				{
					return ((K(0x3E560E72u) * z + K(0x3EA0C657u)) * z + Float4::One()) * t;
				}
				static QZ_FORCEINLINE Float4 AtanPoly(Float4 v, Float4 z)
				{
					return ((K(0x3DB2C6A5u) * z + K(0xBE9A91F4u)) * z + Float4::One()) * v;
				}
				static QZ_FORCEINLINE Float4 NegReciprocal(Float4 negX) { return RcpEstimate(negX); }
				static QZ_FORCEINLINE Float4 AcosPoly(Float4 a)
				{
					const Float4 p = (K(0xBC9A33F3u) * a + K(0x3D9922F4u)) * a + K(0xBE59A239u);
					return p * a + K(0x3FC90FD8u);
				}
			};

			//----------------------------------------------------------------
			// Full-precision sine and cosine (octant reduction).
			//----------------------------------------------------------------
			QZ_FORCEINLINE void FullSinCos(Float4 x, Float4* outSin, Float4* outCos)
			{
				const Float4 ax = Abs(x);
				const __m128i j = _mm_add_epi32(Isa::TruncateToInt(ax * K(kFourOverPi)), _mm_set1_epi32(1));
				const __m128i je = _mm_and_si128(j, _mm_set1_epi32(~1));
				const Float4 y = _mm_cvtepi32_ps(je);
				const Float4 a = y * K(0xBF490000u) + ax;
				const Float4 b = y * K(0xB97DA000u) + a;
				Float4 r = y * K(0xB3222169u) + b;
				r = r & MaskLower(ax, K(0x4B000000u)); // 2^23 and beyond (NaN, infinities): r = 0
				const Float4 z = r * r;
				const Float4 c = ((K(0x37CCF5CEu) * z + K(0xBAB6061Au)) * z + K(0x3D2AAAA5u)) * (z * z) +
				                 (K(0xBF000000u) * z + Float4::One());
				const Float4 s = ((K(0xB94CA1F9u) * z + K(0x3C08839Eu)) * z + K(0xBE2AAAA3u)) * (r * z) + r;
				const Float4 swap(_mm_cmpeq_epi32(_mm_and_si128(j, _mm_set1_epi32(2)), _mm_set1_epi32(2)));
				const Float4 q(_mm_slli_epi32(je, 29));
				if (outSin != nullptr)
					*outSin = Select(s, c, swap) ^ SignBits(x ^ q);
				if (outCos != nullptr)
					*outCos = Select(c, s, swap) ^ SignBits(Float4(_mm_sub_epi32(_mm_set1_epi32(0x3FFFFFFF), q.Int())));
			}

			//----------------------------------------------------------------
			// Low-precision parabolas.
			//----------------------------------------------------------------
			QZ_FORCEINLINE Float4 ParabolaRefine(Float4 y) { return ((Abs(y) * y - y) * K(kParabolaP)) + y; }
			// t in [-0.5, 0.5] turns.
			QZ_FORCEINLINE Float4 ParabolaTurns(Float4 t)
			{
				return ParabolaRefine((K(0xC1800000u) * Abs(t) + K(0x41000000u)) * t);
			}
			// x in [-pi, pi] radians.
			QZ_FORCEINLINE Float4 ParabolaRadians(Float4 x)
			{
				return ParabolaRefine((K(0xBECF817Au) * Abs(x) + K(kFourOverPi)) * x);
			}
			// a in turns, any value: wrapped by its fractional part.
			QZ_FORCEINLINE Float4 ParabolaWrapped(Float4 a)
			{
				const Float4 f = a - Float4(_mm_cvtepi32_ps(Isa::TruncateToInt(a)));
				const Float4 c = MulSign(Abs(f) * K(0x40000000u) - Float4::One(), a);
				const Float4 d = K(0xC0800000u) * c;
				return ParabolaRefine(d - Abs(c) * d);
			}
			QZ_FORCEINLINE Float4 LowSin(Float4 x) { return ParabolaWrapped(x * K(kOneOverTwoPi)); }
			QZ_FORCEINLINE Float4 LowCos(Float4 x)
			{
				return ParabolaWrapped(x * K(kOneOverTwoPi) + Float4(Constants::_Constant_Fp32_025_025_025_025));
			}
			QZ_FORCEINLINE Float4 LowSinRange01(Float4 x)
			{
				return ParabolaTurns(x - Float4(Constants::_Constant_Fp32_05_05_05_05));
			}
			QZ_FORCEINLINE Float4 LowCosRange01(Float4 x)
			{
				const Float4 t = x - Float4(Constants::_Constant_Fp32_025_025_025_025);
				const Float4 wrap = ~MaskLowerEqual(t, Float4(Constants::_Constant_Fp32_05_05_05_05)); // > 0.5 or NaN
				return ParabolaTurns(Select(t, t - Float4::One(), wrap));
			}
			QZ_FORCEINLINE Float4 LowSinRangePi(Float4 x) { return ParabolaRadians(x); }
			QZ_FORCEINLINE Float4 LowCosRangePi(Float4 x)
			{
				const Float4 a = x + K(kHalfPi);
				const Float4 wrap = ~MaskLowerEqual(a, K(kPi)); // > pi or NaN
				return ParabolaRadians(Select(a, a - K(kTwoPi), wrap));
			}

			//----------------------------------------------------------------
			// Tangent and inverses (both precisions).
			//----------------------------------------------------------------
			template <typename P> QZ_FORCEINLINE Float4 TanImpl(Float4 x)
			{
				const Float4 k = _mm_cvtepi32_ps(Isa::TruncateToInt(x * K(kOneOverPi)));
				Float4 r = x - k * K(kPi);
				const Float4 halfPi = K(kHalfPi), quarterPi = K(kQuarterPi);
				r = Select(r, Select(r + K(kPi), r - K(kPi), MaskGreater(r, halfPi)), MaskGreater(Abs(r), halfPi));
				const Float4 big = MaskGreater(Abs(r), quarterPi);
				const Float4 pos = MaskGreater(r, quarterPi);
				const Float4 t = Select(r, Select(r + quarterPi, r - quarterPi, pos), big);
				const Float4 p = P::TanPoly(t, t * t);
				const Float4 one = Float4::One();
				const Float4 num = Select(p - one, p + one, pos);
				const Float4 den = Select(p + one, one - p, pos);
				return Select(p, num / den, big);
			}

			template <typename P> QZ_FORCEINLINE Float4 ArcTanImpl(Float4 x)
			{
				const Float4 small = MaskLowerEqual(Abs(x), Float4::One());
				const Float4 v = Select(P::NegReciprocal(-x), x, small);
				const Float4 p = P::AtanPoly(v, v * v);
				const Float4 halfPi = K(kHalfPi);
				const Float4 r = Select(p, p + halfPi, MaskGreater(x, Float4::One()));
				return Select(r, r - halfPi, MaskLower(x, Float4::NegOne()));
			}

			template <typename P> QZ_FORCEINLINE Float4 ArcTan2Impl(Float4 y, Float4 x)
			{
				const Float4 xZero = MaskEqual(x, Float4::Zero());
				Float4 a = Bitwise_AndNot(ArcTanImpl<P>(y / x), xZero);
				const Float4 sy = SignBits(y);
				a = Select(a, a + (K(kPi) | sy), MaskLower(x, Float4::Zero()));
				return Select(a, a + (K(kHalfPi) | sy), xZero);
			}

			// Arccosine, before the ArcSin step. OneValue: the path of the one-value forms
			// and stream tails (reflect when not x >= 0; low precision: estimated root).
			template <typename P, bool OneValue> QZ_FORCEINLINE Float4 ArcCosImpl(Float4 x)
			{
				const Float4 a = Min(Abs(x), Float4::One()); // NaN -> 1
				const Float4 p = P::AcosPoly(a);
				const Float4 v = Float4::One() - a;
				Float4 root;
				if (P::kFull || !OneValue)
					root = Sqrt(v);
				else
				{
					const Float4 inf(Constants::_Constant_Infinity);
					const Float4 e = RsqrtEstimate(v);
					root = v * (e + (v & MaskEqual(v, inf)));
					root = Bitwise_AndNot(root, MaskEqual(v, Float4::Zero()));
				}
				const Float4 r = root * p;
				const Float4 reflect = OneValue ? ~MaskGreaterEqual(x, Float4::Zero()) : MaskNegative(x);
				return Select(r, K(kPi) - r, reflect);
			}
			template <typename P, bool OneValue> QZ_FORCEINLINE Float4 ArcSinImpl(Float4 x)
			{
				return K(kHalfPi) - ArcCosImpl<P, OneValue>(x);
			}

			// Interleaved sin, cos pairs, walking from the end so dst may equal src.
			template <typename FnSinCos>
			void SinCosInterleaved(const float* src, float* dst, u32 count, FnSinCos sinCos)
			{
				u32 i = count;
				for (; i >= 4; i -= 4)
				{
					Float4 s, c;
					sinCos(Float4::LoadUnaligned(src + i - 4), s, c);
					Float4(_mm_unpackhi_ps(s, c)).StoreUnaligned(dst + 2 * (i - 4) + 4);
					Float4(_mm_unpacklo_ps(s, c)).StoreUnaligned(dst + 2 * (i - 4));
				}
				for (; i > 0; --i)
				{
					Float4 s, c;
					sinCos(Float4(Scalar::LoadUnaligned(src + i - 1)), s, c);
					s.StoreScalar(dst + 2 * (i - 1));
					c.StoreScalar(dst + 2 * (i - 1) + 1);
				}
			}

			//----------------------------------------------------------------
			// Function objects of the stream drivers.
			//----------------------------------------------------------------
#define QZ_TRIG_UNARY_FN(Name, expr)                                                                                   \
	struct Name                                                                                                        \
	{                                                                                                                  \
		static QZ_FORCEINLINE Float4 Exec(Float4 x) { return expr; }                                                   \
		static QZ_FORCEINLINE Scalar Exec(Scalar s) { return Lane0(Exec(Float4(s))); }                                 \
	};
#define QZ_TRIG_SINCOS_FN(Name, sinExpr, cosExpr)                                                                      \
	struct Name                                                                                                        \
	{                                                                                                                  \
		static QZ_FORCEINLINE void Exec(Float4 x, Float4& s, Float4& c)                                                \
		{                                                                                                              \
			s = sinExpr;                                                                                               \
			c = cosExpr;                                                                                               \
		}                                                                                                              \
		static QZ_FORCEINLINE void Exec(Scalar x, Scalar& s, Scalar& c)                                                \
		{                                                                                                              \
			Float4 s4, c4;                                                                                             \
			Exec(Float4(x), s4, c4);                                                                                   \
			s = Lane0(s4);                                                                                             \
			c = Lane0(c4);                                                                                             \
		}                                                                                                              \
	};

			Float4 FullSin4(Float4 x)
			{
				Float4 s;
				FullSinCos(x, &s, nullptr);
				return s;
			}
			Float4 FullCos4(Float4 x)
			{
				Float4 c;
				FullSinCos(x, nullptr, &c);
				return c;
			}

			QZ_TRIG_UNARY_FN(SFnFullSin, FullSin4(x))
			QZ_TRIG_UNARY_FN(SFnFullCos, FullCos4(x))
			QZ_TRIG_SINCOS_FN(SFnFullSinCos, FullSin4(x), FullCos4(x))
			QZ_TRIG_UNARY_FN(SFnLowSin, LowSin(x))
			QZ_TRIG_UNARY_FN(SFnLowCos, LowCos(x))
			QZ_TRIG_SINCOS_FN(SFnLowSinCos, LowSin(x), LowCos(x))
			QZ_TRIG_UNARY_FN(SFnSinRange01, LowSinRange01(x))
			QZ_TRIG_UNARY_FN(SFnCosRange01, LowCosRange01(x))
			QZ_TRIG_SINCOS_FN(SFnSinCosRange01, LowSinRange01(x), LowCosRange01(x))
			QZ_TRIG_UNARY_FN(SFnSinRangePi, LowSinRangePi(x))
			QZ_TRIG_UNARY_FN(SFnCosRangePi, LowCosRangePi(x))
			QZ_TRIG_SINCOS_FN(SFnSinCosRangePi, LowSinRangePi(x), LowCosRangePi(x))

			template <typename P> struct TTrigFns
			{
				QZ_TRIG_UNARY_FN(SFnTan, TanImpl<P>(x))
				QZ_TRIG_UNARY_FN(SFnArcTan, ArcTanImpl<P>(x))
				struct SFnArcTan2
				{
					static QZ_FORCEINLINE Float4 Exec(Float4 y, Float4 x) { return ArcTan2Impl<P>(y, x); }
					static QZ_FORCEINLINE Scalar Exec(Scalar y, Scalar x) { return Lane0(Exec(Float4(y), Float4(x))); }
				};
				// stream bodies take the four-lane form, tails the one-value form
				struct SFnArcSin
				{
					static QZ_FORCEINLINE Float4 Exec(Float4 x) { return ArcSinImpl<P, false>(x); }
					static QZ_FORCEINLINE Scalar Exec(Scalar x) { return Lane0(ArcSinImpl<P, true>(Float4(x))); }
				};
				struct SFnArcCos
				{
					static QZ_FORCEINLINE Float4 Exec(Float4 x) { return ArcCosImpl<P, false>(x); }
					static QZ_FORCEINLINE Scalar Exec(Scalar x) { return Lane0(ArcCosImpl<P, true>(Float4(x))); }
				};
			};
#undef QZ_TRIG_UNARY_FN
#undef QZ_TRIG_SINCOS_FN
		} // namespace

// The operations both precisions share; Policy, FnSin, FnCos and FnSinCos name that precision's parts.
#define QZ_TRIG_COMMON_BODY(Policy, FnSin, FnCos, FnSinCos)                                                            \
	typedef TTrigFns<Policy> Fns;                                                                                      \
	Scalar Sin(Scalar x) { return FnSin::Exec(x); }                                                                    \
	Float4 Sin(Float4 x) { return FnSin::Exec(x); }                                                                    \
	Scalar Cos(Scalar x) { return FnCos::Exec(x); }                                                                    \
	Float4 Cos(Float4 x) { return FnCos::Exec(x); }                                                                    \
	void SinCos(Scalar x, Scalar& outSin, Scalar& outCos) { FnSinCos::Exec(x, outSin, outCos); }                       \
	void SinCos(Float4 x, Float4& outSin, Float4& outCos) { FnSinCos::Exec(x, outSin, outCos); }                       \
	Scalar Tan(Scalar x) { return Fns::SFnTan::Exec(x); }                                                              \
	Float4 Tan(Float4 x) { return Fns::SFnTan::Exec(x); }                                                              \
	Scalar ArcTan(Scalar x) { return Fns::SFnArcTan::Exec(x); }                                                        \
	Scalar ArcTan2(Scalar y, Scalar x) { return Fns::SFnArcTan2::Exec(y, x); }                                         \
	Float4 ArcTan2(Float4 y, Float4 x) { return Fns::SFnArcTan2::Exec(y, x); }                                         \
	Scalar ArcSin(Scalar x) { return Fns::SFnArcSin::Exec(x); }                                                        \
	Scalar ArcCos(Scalar x) { return Fns::SFnArcCos::Exec(x); }                                                        \
	void SinStream_Aligned16(const float* src, float* dst, u32 count) { RunStreamAligned16<FnSin>(src, dst, count); }  \
	void CosStream_Aligned16(const float* src, float* dst, u32 count) { RunStreamAligned16<FnCos>(src, dst, count); }  \
	void SinCosStream_Aligned16(const float* src, float* sinOut, float* cosOut, u32 count)                             \
	{                                                                                                                  \
		QZ_ASSERT_ALIGNED16(src);                                                                                      \
		QZ_ASSERT_ALIGNED16(sinOut);                                                                                   \
		QZ_ASSERT_ALIGNED16(cosOut);                                                                                   \
		TUnrollerBase<FnSinCos>::_ExecFunctionStream_1To2_Aligned4<float>(sinOut, cosOut, src, count);                 \
	}                                                                                                                  \
	void SinCosStream_Aligned16(const float* src, float* dst, u32 count)                                               \
	{                                                                                                                  \
		SinCosInterleaved(src, dst, count, [](Float4 x, Float4& s, Float4& c) { FnSinCos::Exec(x, s, c); });           \
	}                                                                                                                  \
	void TanStream_Aligned16(const float* src, float* dst, u32 count)                                                  \
	{                                                                                                                  \
		RunStreamAligned16<Fns::SFnTan>(src, dst, count);                                                              \
	}                                                                                                                  \
	void ArcTanStream_Aligned16(const float* src, float* dst, u32 count)                                               \
	{                                                                                                                  \
		RunStreamAligned16<Fns::SFnArcTan>(src, dst, count);                                                           \
	}                                                                                                                  \
	void ArcTan2Stream_Aligned16(const float* ys, const float* xs, float* dst, u32 count)                              \
	{                                                                                                                  \
		QZ_ASSERT_ALIGNED16(ys);                                                                                       \
		QZ_ASSERT_ALIGNED16(xs);                                                                                       \
		QZ_ASSERT_ALIGNED16(dst);                                                                                      \
		TUnrollerBase<Fns::SFnArcTan2>::_ExecFunctionStream_2_Aligned4<float>(dst, ys, xs, count);                     \
	}                                                                                                                  \
	void ArcSinStream_Aligned16(const float* src, float* dst, u32 count)                                               \
	{                                                                                                                  \
		RunStreamAligned16<Fns::SFnArcSin>(src, dst, count);                                                           \
	}                                                                                                                  \
	void ArcCosStream_Aligned16(const float* src, float* dst, u32 count)                                               \
	{                                                                                                                  \
		RunStreamAligned16<Fns::SFnArcCos>(src, dst, count);                                                           \
	}

		namespace FullPrecision
		{
			QZ_TRIG_COMMON_BODY(STrigFull, SFnFullSin, SFnFullCos, SFnFullSinCos)
		}

		namespace LowPrecision
		{
			QZ_TRIG_COMMON_BODY(STrigLow, SFnLowSin, SFnLowCos, SFnLowSinCos)

			Float4 ArcSin(Float4 x) { return ArcSinImpl<STrigLow, false>(x); }
			Float4 ArcCos(Float4 x) { return ArcCosImpl<STrigLow, false>(x); }

			Scalar SinRange_0_1(Scalar x) { return SFnSinRange01::Exec(x); }
			Float4 SinRange_0_1(Float4 x) { return SFnSinRange01::Exec(x); }
			Scalar CosRange_0_1(Scalar x) { return SFnCosRange01::Exec(x); }
			Float4 CosRange_0_1(Float4 x) { return SFnCosRange01::Exec(x); }
			void SinCosRange_0_1(Scalar x, Scalar& outSin, Scalar& outCos)
			{
				SFnSinCosRange01::Exec(x, outSin, outCos);
			}
			void SinCosRange_0_1(Float4 x, Float4& outSin, Float4& outCos)
			{
				SFnSinCosRange01::Exec(x, outSin, outCos);
			}
			Scalar SinRange_mPi_pPi(Scalar x) { return SFnSinRangePi::Exec(x); }
			Float4 SinRange_mPi_pPi(Float4 x) { return SFnSinRangePi::Exec(x); }
			Scalar CosRange_mPi_pPi(Scalar x) { return SFnCosRangePi::Exec(x); }
			Float4 CosRange_mPi_pPi(Float4 x) { return SFnCosRangePi::Exec(x); }
			void SinCosRange_mPi_pPi(Scalar x, Scalar& outSin, Scalar& outCos)
			{
				SFnSinCosRangePi::Exec(x, outSin, outCos);
			}
			void SinCosRange_mPi_pPi(Float4 x, Float4& outSin, Float4& outCos)
			{
				SFnSinCosRangePi::Exec(x, outSin, outCos);
			}

			namespace
			{
				template <typename F> void RangeStream2(const float* src, float* sinOut, float* cosOut, u32 count)
				{
					QZ_ASSERT_ALIGNED16(src);
					QZ_ASSERT_ALIGNED16(sinOut);
					QZ_ASSERT_ALIGNED16(cosOut);
					TUnrollerBase<F>::template _ExecFunctionStream_1To2_Aligned4<float, 8>(sinOut, cosOut, src, count);
				}
			} // namespace
			void SinStreamRange_0_1_Aligned16(const float* src, float* dst, u32 count)
			{
				RunStreamAligned16<SFnSinRange01, 8>(src, dst, count);
			}
			void CosStreamRange_0_1_Aligned16(const float* src, float* dst, u32 count)
			{
				RunStreamAligned16<SFnCosRange01, 8>(src, dst, count);
			}
			void SinCosStreamRange_0_1_Aligned16(const float* src, float* sinOut, float* cosOut, u32 count)
			{
				RangeStream2<SFnSinCosRange01>(src, sinOut, cosOut, count);
			}
			void SinStreamRange_mPi_pPi_Aligned16(const float* src, float* dst, u32 count)
			{
				RunStreamAligned16<SFnSinRangePi, 8>(src, dst, count);
			}
			void CosStreamRange_mPi_pPi_Aligned16(const float* src, float* dst, u32 count)
			{
				RunStreamAligned16<SFnCosRangePi, 8>(src, dst, count);
			}
			void SinCosStreamRange_mPi_pPi_Aligned16(const float* src, float* sinOut, float* cosOut, u32 count)
			{
				RangeStream2<SFnSinCosRangePi>(src, sinOut, cosOut, count);
			}
		} // namespace LowPrecision
#undef QZ_TRIG_COMMON_BODY
	} // namespace SIMD_SSE

	namespace SIMD_Common
	{
		namespace LowPrecision
		{
			void SinCosStream_OffAligned16(const float* src, float* sinOut, float* cosOut, u32 count)
			{
				u32 head = 0;
				const u32 misalign = (u32)((ureg)src & 15);
				if (misalign != 0)
				{
					head = (16 - misalign) / 4;
					head = head < count ? head : count;
				}
				for (u32 i = 0; i < head; ++i)
				{
					SIMD_SSE::Scalar s, c;
					SIMD_SSE::LowPrecision::SinCos(SIMD_SSE::Scalar::LoadUnaligned(src + i), s, c);
					s.StoreScalar(sinOut + i);
					c.StoreScalar(cosOut + i);
				}
				if (head < count)
					SIMD_SSE::LowPrecision::SinCosStream_Aligned16(src + head, sinOut + head, cosOut + head,
					                                               count - head);
			}
		} // namespace LowPrecision
	}     // namespace SIMD_Common
} // namespace QuarzelFX
