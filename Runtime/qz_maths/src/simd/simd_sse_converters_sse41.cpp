//----------------------------------------------------------------------------
// simd_sse_converters_sse41.cpp - stream converters between floats and
// compact formats. Each float-to-integer converter is one four-lane kernel
// (the truncated 32-bit expression) and one saturating pack; the wide loops,
// the four-element blocks and the tail (run on a padded four-lane copy) all use
// them, so every element gets the same value on every path. The 16-bit
// unsigned forms saturate with packusdw: a NaN or a truncation to -2^31 gives 0
// everywhere (the subtract-32768 / signed-pack / flip-bit-15 trick would give
// 65535 in the vector paths and 0 in the tail).
//----------------------------------------------------------------------------
#include "qz_maths/simd/simd_sse_converters.h"
#include "simd_sse_stream_internal.h"

#include <string.h>

namespace QuarzelFX
{
	namespace SIMD_SSE
	{
		namespace Converters
		{
			namespace
			{
				QZ_FORCEINLINE Float4 K(u32 bits) { return Float4(_mm_set1_epi32((int)bits)); }
				QZ_FORCEINLINE __m128i T(Float4 v) { return Isa::TruncateToInt(v); }

				// Kernels: Int() gives the truncated expression of four floats; Pack4() narrows
				// four groups (16 bytes out) or Pack2() two groups (16 bytes of 16-bit values).
				struct SToUbyte01
				{
					typedef u8 Out;
					static QZ_FORCEINLINE __m128i Int(Float4 x) { return T(x * K(0x43800000u)); } // 256
					static QZ_FORCEINLINE __m128i Pack4(__m128i a, __m128i b, __m128i c, __m128i d)
					{
						return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
					}
				};
				struct SToUbyteM11
				{
					typedef u8 Out;
					static QZ_FORCEINLINE __m128i Int(Float4 x)
					{
						// max(128x + 128.5, 1): a NaN takes the 1
						return T(Max(x * K(0x43000000u) + K(0x43008000u), Float4::One()));
					}
					static QZ_FORCEINLINE __m128i Pack4(__m128i a, __m128i b, __m128i c, __m128i d)
					{
						// t = -2^31 (beyond 2^31) packs to 0: the lower clamp is 1
						return _mm_max_epu8(SToUbyte01::Pack4(a, b, c, d), _mm_set1_epi8(1));
					}
				};
				struct SToByteM11
				{
					typedef s8 Out;
					static QZ_FORCEINLINE __m128i Int(Float4 x) { return T(x * K(0x43000000u)); } // 128
					static QZ_FORCEINLINE __m128i Pack4(__m128i a, __m128i b, __m128i c, __m128i d)
					{
						return _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
					}
				};
				struct SToUword01
				{
					typedef u16 Out;
					static QZ_FORCEINLINE __m128i Int(Float4 x) { return T(x * K(0x47800000u)); } // 65536
					static QZ_FORCEINLINE __m128i Pack2(__m128i a, __m128i b) { return _mm_packus_epi32(a, b); }
				};
				struct SToUwordM11
				{
					typedef u16 Out;
					static QZ_FORCEINLINE __m128i Int(Float4 x)
					{
						return T(x * K(0x47000000u) + K(0x47000000u));
					} // 32768x + 32768
					static QZ_FORCEINLINE __m128i Pack2(__m128i a, __m128i b) { return _mm_packus_epi32(a, b); }
				};
				struct SToWordM11
				{
					typedef s16 Out;
					static QZ_FORCEINLINE __m128i Int(Float4 x) { return T(x * K(0x47000000u)); } // 32768
					static QZ_FORCEINLINE __m128i Pack2(__m128i a, __m128i b) { return _mm_packs_epi32(a, b); }
				};

				// Four floats to four bytes.
				template <typename Kern> QZ_FORCEINLINE __m128i BytesOf4(Float4 x)
				{
					const __m128i i = Kern::Int(x);
					return Kern::Pack4(i, i, i, i);
				}
				template <typename Kern> QZ_FORCEINLINE __m128i WordsOf4(Float4 x)
				{
					const __m128i i = Kern::Int(x);
					return Kern::Pack2(i, i);
				}

				// The last 0 to 3 elements: a padded four-lane copy through the same kernel.
				QZ_FORCEINLINE Float4 LoadTail(const float* src, u32 n)
				{
					float tmp[4] = {0, 0, 0, 0};
					memcpy(tmp, src, n * sizeof(float));
					return Float4::LoadUnaligned(tmp);
				}

				template <typename Kern> void ByteStream(const float* src, typename Kern::Out* dst, u32 count)
				{
					u32 i = 0;
					const bool aligned = IsAligned16(src) && IsAligned16(dst);
					for (; i + 16 <= count; i += 16)
					{
						const Float4 a = aligned ? Float4::LoadAligned16(src + i) : Float4::LoadUnaligned(src + i);
						const Float4 b =
						    aligned ? Float4::LoadAligned16(src + i + 4) : Float4::LoadUnaligned(src + i + 4);
						const Float4 c =
						    aligned ? Float4::LoadAligned16(src + i + 8) : Float4::LoadUnaligned(src + i + 8);
						const Float4 d =
						    aligned ? Float4::LoadAligned16(src + i + 12) : Float4::LoadUnaligned(src + i + 12);
						const __m128i r = Kern::Pack4(Kern::Int(a), Kern::Int(b), Kern::Int(c), Kern::Int(d));
						if (aligned)
							_mm_store_si128(reinterpret_cast<__m128i*>(dst + i), r);
						else
							_mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
					}
					for (; i + 4 <= count; i += 4)
					{
						const int r = _mm_cvtsi128_si32(BytesOf4<Kern>(Float4::LoadUnaligned(src + i)));
						memcpy(dst + i, &r, 4);
					}
					if (i < count)
					{
						const int r = _mm_cvtsi128_si32(BytesOf4<Kern>(LoadTail(src + i, count - i)));
						memcpy(dst + i, &r, count - i);
					}
				}

				template <typename Kern> void WordStream(const float* src, typename Kern::Out* dst, u32 count)
				{
					u32 i = 0;
					const bool aligned = IsAligned16(src) && IsAligned16(dst);
					for (; i + 8 <= count; i += 8)
					{
						const Float4 a = aligned ? Float4::LoadAligned16(src + i) : Float4::LoadUnaligned(src + i);
						const Float4 b =
						    aligned ? Float4::LoadAligned16(src + i + 4) : Float4::LoadUnaligned(src + i + 4);
						const __m128i r = Kern::Pack2(Kern::Int(a), Kern::Int(b));
						if (aligned)
							_mm_store_si128(reinterpret_cast<__m128i*>(dst + i), r);
						else
							_mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
					}
					for (; i + 4 <= count; i += 4)
						_mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i),
						                 WordsOf4<Kern>(Float4::LoadUnaligned(src + i)));
					if (i < count)
					{
						u16 tmp[8];
						_mm_storeu_si128(reinterpret_cast<__m128i*>(tmp), WordsOf4<Kern>(LoadTail(src + i, count - i)));
						memcpy(dst + i, tmp, (count - i) * sizeof(u16));
					}
				}

				// Integers of 8 or 16 bits (zero-extended by Widen) to floats: 4 per step.
				template <typename In, typename FnWiden, typename FnScale>
				void ToFloatStream(const In* src, float* dst, u32 count, FnWiden widen, FnScale scale,
				                   bool alignedStore)
				{
					u32 i = 0;
					for (; i + 4 <= count; i += 4)
					{
						In tmp[4];
						memcpy(tmp, src + i, sizeof(tmp));
						const Float4 r = scale(Float4(_mm_cvtepi32_ps(widen(tmp))));
						if (alignedStore)
							r.StoreAligned16(dst + i);
						else
							r.StoreUnaligned(dst + i);
					}
					if (i < count)
					{
						In tmp[4] = {0, 0, 0, 0};
						memcpy(tmp, src + i, (count - i) * sizeof(In));
						float out[4];
						scale(Float4(_mm_cvtepi32_ps(widen(tmp)))).StoreUnaligned(out);
						memcpy(dst + i, out, (count - i) * sizeof(float));
					}
				}

				//------------------------------------------------------------
				// Half floats
				//------------------------------------------------------------
				QZ_FORCEINLINE u32 FloatBits(float f)
				{
					u32 u;
					memcpy(&u, &f, 4);
					return u;
				}
				QZ_FORCEINLINE float BitsFloat(u32 u)
				{
					float f;
					memcpy(&f, &u, 4);
					return f;
				}

				// One half: exponent non-zero by the formula, subnormal by the table, zero signed.
				QZ_FORCEINLINE float DecodeOne(u16 h)
				{
					const u32 sign = (u32(h) << 16) & 0x80000000u;
					if (h & 0x7C00u)
						return BitsFloat(sign | (((u32(h) & 0x7FFFu) << 13) + 0x38000000u));
					if (h & 0x3FFu)
						return BitsFloat(sign | g_Fp16Lookup(h & 0x7FFFu));
					return BitsFloat(sign);
				}

				// Stream encoding of one value: round half up, subnormals, s|0x7FFF from 131040.
				QZ_FORCEINLINE u16 EncodeOneHalfUp(float f)
				{
					const u32 u = FloatBits(f);
					const u32 a = u & 0x7FFFFFFFu;
					const u32 s = (u >> 16) & 0x8000u;
					if (a >= 0x47FFF000u)
						return u16(s | 0x7FFFu);
					if (a >= 0x38800000u)
						return u16(s | ((a - 0x38000000u + 0x1000u) >> 13));
					if (a <= 0x28FFFFFFu)
						return u16(s);
					const u32 e = a >> 23;
					const u32 m = (u & 0x7FFFFFu) | 0x800000u;
					return u16(s | (((m >> (113 - e)) + 0x1000u) >> 13));
				}

				// Eight halves (16-bit lanes) through the table.
				QZ_FORCEINLINE void DecodeTable8(__m128i h, Float4& lo, Float4& hi)
				{
					alignas(16) u16 in[8];
					alignas(16) u32 out[8];
					_mm_store_si128(reinterpret_cast<__m128i*>(in), h);
					for (int k = 0; k < 8; ++k)
						out[k] = ((u32(in[k]) << 16) & 0x80000000u) | g_Fp16Lookup(in[k] & 0x7FFFu);
					lo = Float4(_mm_load_si128(reinterpret_cast<const __m128i*>(out)));
					hi = Float4(_mm_load_si128(reinterpret_cast<const __m128i*>(out + 4)));
				}

				// Eight halves by integer arithmetic; a group holding a subnormal goes through
				// the table, zero exponents become signed zeros.
				QZ_FORCEINLINE void Decode8(__m128i h, Float4& lo, Float4& hi)
				{
					const __m128i zero = _mm_setzero_si128();
					const __m128i expZero = _mm_cmpeq_epi16(_mm_and_si128(h, _mm_set1_epi16(0x7C00)), zero);
					const __m128i mantNz = _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(h, _mm_set1_epi16(0x3FF)), zero),
					                                     _mm_set1_epi32(-1));
					if (QZ_UNLIKELY(_mm_movemask_epi8(_mm_and_si128(expZero, mantNz)) != 0))
					{
						DecodeTable8(h, lo, hi);
						return;
					}
					const auto half = [&](__m128i h32, __m128i zeroMask32)
					{
						const __m128i sign = _mm_slli_epi32(_mm_and_si128(h32, _mm_set1_epi32(0x8000)), 16);
						const __m128i mag = _mm_add_epi32(
						    _mm_slli_epi32(_mm_and_si128(h32, _mm_set1_epi32(0x7FFF)), 13), _mm_set1_epi32(0x38000000));
						return Float4(_mm_or_si128(sign, _mm_andnot_si128(zeroMask32, mag)));
					};
					lo = half(_mm_cvtepu16_epi32(h), _mm_cvtepi16_epi32(expZero));
					hi = half(_mm_cvtepu16_epi32(_mm_srli_si128(h, 8)), _mm_cvtepi16_epi32(_mm_srli_si128(expZero, 8)));
				}

				// Vector stream encoding of eight floats (steps for normal magnitudes and the
				// top code); `needsGeneric` is set when a value lies in [2^-24, 2^-14).
				QZ_FORCEINLINE __m128i EncodeHalfUp8(Float4 a4, Float4 b4, bool& needsGeneric)
				{
					const auto codes = [&](Float4 v, __m128i& subMask)
					{
						const __m128i u = v.Int();
						const __m128i a = _mm_and_si128(u, _mm_set1_epi32(0x7FFFFFFF));
						const __m128i s = _mm_and_si128(_mm_srli_epi32(u, 16), _mm_set1_epi32(0x8000));
						const __m128i big = _mm_cmpgt_epi32(a, _mm_set1_epi32(0x47FFEFFF));
						const __m128i tiny = _mm_cmplt_epi32(a, _mm_set1_epi32(0x33800000));
						const __m128i belowNormal = _mm_cmplt_epi32(a, _mm_set1_epi32(0x38800000));
						subMask = _mm_andnot_si128(tiny, belowNormal);
						__m128i c = _mm_srli_epi32(
						    _mm_add_epi32(_mm_sub_epi32(a, _mm_set1_epi32(0x38000000)), _mm_set1_epi32(0x1000)), 13);
						c = _mm_blendv_epi8(c, _mm_set1_epi32(0x7FFF), big);
						c = _mm_andnot_si128(belowNormal, c);
						return _mm_or_si128(c, s);
					};
					__m128i subA, subB;
					const __m128i ca = codes(a4, subA), cb = codes(b4, subB);
					needsGeneric = _mm_movemask_epi8(_mm_or_si128(subA, subB)) != 0;
					return _mm_packus_epi32(ca, cb);
				}

				// Vector encoding of the packed half3 path: ties to even, signed zero below
				// 2^-14, s|0x7FFF from 131040; four floats to four codes in 32-bit lanes.
				QZ_FORCEINLINE __m128i EncodeTiesEven4(Float4 v)
				{
					const __m128i u = v.Int();
					const __m128i a = _mm_and_si128(u, _mm_set1_epi32(0x7FFFFFFF));
					const __m128i s = _mm_and_si128(_mm_srli_epi32(u, 16), _mm_set1_epi32(0x8000));
					const __m128i big = _mm_cmpgt_epi32(a, _mm_set1_epi32(0x47FFEFFF));
					const __m128i small = _mm_cmplt_epi32(_mm_srli_epi32(a, 16), _mm_set1_epi32(0x3880));
					const __m128i odd = _mm_and_si128(_mm_srli_epi32(a, 13), _mm_set1_epi32(1));
					__m128i c = _mm_add_epi32(_mm_sub_epi32(a, _mm_set1_epi32(0x38000000)),
					                          _mm_add_epi32(_mm_set1_epi32(0xFFF), odd));
					c = _mm_srli_epi32(c, 13);
					c = _mm_blendv_epi8(c, _mm_set1_epi32(0x7FFF), big);
					c = _mm_andnot_si128(small, c);
					return _mm_or_si128(c, s);
				}

				// x, y, z codes of four float4 elements into 12 halves.
				QZ_FORCEINLINE void Pack4x3Group(const CFloat4* src, u16* out12)
				{
					alignas(16) u16 codes[16];
					const __m128i c0 = EncodeTiesEven4(Float4::LoadAligned16(src)),
					              c1 = EncodeTiesEven4(Float4::LoadAligned16(src + 1));
					const __m128i c2 = EncodeTiesEven4(Float4::LoadAligned16(src + 2)),
					              c3 = EncodeTiesEven4(Float4::LoadAligned16(src + 3));
					_mm_store_si128(reinterpret_cast<__m128i*>(codes), _mm_packus_epi32(c0, c1));
					_mm_store_si128(reinterpret_cast<__m128i*>(codes + 8), _mm_packus_epi32(c2, c3));
					for (int k = 0; k < 4; ++k)
						memcpy(out12 + 3 * k, codes + 4 * k, 6);
				}
			} // namespace

			//----------------------------------------------------------------
			// Normalised integers
			//----------------------------------------------------------------
			void Float_0_1::Ubyte_Stream(const float* src, u8* dst, u32 count)
			{
				ByteStream<SToUbyte01>(src, dst, count);
			}
			void Float_0_1::Uword_Stream(const float* src, u16* dst, u32 count)
			{
				WordStream<SToUword01>(src, dst, count);
			}
			void Float_0_1::Ubyte4_Stream(const CFloat4* src, u32 srcStride, CUbyte4* dst, u32 dstStride, u32 count)
			{
				const u8* s = reinterpret_cast<const u8*>(src);
				u8* d = reinterpret_cast<u8*>(dst);
				for (u32 i = 0; i < count; ++i, s += srcStride, d += dstStride)
				{
					const int r = _mm_cvtsi128_si32(BytesOf4<SToUbyte01>(Float4::LoadUnaligned(s)));
					memcpy(d, &r, 4);
				}
			}
			void Float_m1_1::Ubyte_Stream(const float* src, u8* dst, u32 count)
			{
				ByteStream<SToUbyteM11>(src, dst, count);
			}
			void Float_m1_1::Byte_Stream(const float* src, s8* dst, u32 count)
			{
				ByteStream<SToByteM11>(src, dst, count);
			}
			void Float_m1_1::Uword_Stream(const float* src, u16* dst, u32 count)
			{
				WordStream<SToUwordM11>(src, dst, count);
			}
			void Float_m1_1::Word_Stream(const float* src, s16* dst, u32 count)
			{
				WordStream<SToWordM11>(src, dst, count);
			}

			void Ubyte::Float_m1_1_Stream(const u8* src, float* dst, u32 count)
			{
				ToFloatStream(
				    src, dst, count,
				    [](const u8* b)
				    {
					    int w;
					    memcpy(&w, b, 4);
					    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(w));
				    },
				    [](Float4 f) { return f * K(0x3C010204u) + K(0xBF810204u); }, false);
			}

			void Uword::Float_0_1_Stream(const u16* src, float* dst, u32 count)
			{
				QZ_ASSERT_ALIGNED16(dst);
				ToFloatStream(
				    src, dst, count,
				    [](const u16* w)
				    { return _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w))); },
				    [](Float4 f) { return f * K(0x37800080u); }, true);
			}

			void FloatToIntStream(const float* src, s32* dst, u32 count)
			{
				u32 i = 0;
				for (; i + 4 <= count; i += 4)
					_mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), T(Float4::LoadUnaligned(src + i)));
				for (; i < count; ++i)
					dst[i] = Isa::TruncateToIntSS(_mm_load_ss(src + i));
			}

			void IntToFloatStream(const s32* src, float* dst, u32 count)
			{
				u32 i = 0;
				for (; i + 4 <= count; i += 4)
					_mm_storeu_ps(dst + i, _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i))));
				for (; i < count; ++i)
					_mm_store_ss(dst + i, _mm_cvtsi32_ss(_mm_setzero_ps(), src[i]));
			}

			//----------------------------------------------------------------
			// Half floats
			//----------------------------------------------------------------
			void Fp16ToFp32Stream(const f16* src, u32 srcStride, float* dst, u32 dstStride, u32 count)
			{
				u32 i = 0;
				if (srcStride == 2 && dstStride == 4 && IsAligned16(src) && IsAligned16(dst))
				{
					Float4 lo, hi;
					for (; i + 8 <= count; i += 8)
					{
						Decode8(_mm_load_si128(reinterpret_cast<const __m128i*>(src + i)), lo, hi);
						lo.StoreAligned16(dst + i);
						hi.StoreAligned16(dst + i + 4);
					}
					if (i + 4 <= count)
					{
						Decode8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i)), lo, hi);
						lo.StoreUnaligned(dst + i);
						i += 4;
					}
				}
				const u8* s = reinterpret_cast<const u8*>(src) + (u64)i * srcStride;
				u8* d = reinterpret_cast<u8*>(dst) + (u64)i * dstStride;
				for (; i < count; ++i, s += srcStride, d += dstStride)
				{
					u16 h;
					memcpy(&h, s, 2);
					const float f = DecodeOne(h);
					memcpy(d, &f, 4);
				}
			}

			void Internal::HandleGenericFp16ToFp32(Float4 halves, Float4& lo, Float4& hi)
			{
				DecodeTable8(halves.Int(), lo, hi);
			}

			void Internal::HandleGenericFp32ToFp16(const float* src, f16* dst, u32 count)
			{
				for (u32 i = 0; i < count; ++i)
					dst[i].m_Bits = EncodeOneHalfUp(src[i]);
			}

			void Fp32ToFp16Stream(const float* src, u32 srcStride, f16* dst, u32 dstStride, u32 count)
			{
				u32 i = 0;
				if (srcStride == 4 && dstStride == 2 && IsAligned16(src) && IsAligned16(dst))
				{
					for (; i + 8 <= count; i += 8)
					{
						bool generic;
						const __m128i r =
						    EncodeHalfUp8(Float4::LoadAligned16(src + i), Float4::LoadAligned16(src + i + 4), generic);
						if (QZ_UNLIKELY(generic))
							Internal::HandleGenericFp32ToFp16(src + i, dst + i, 8);
						else
							_mm_store_si128(reinterpret_cast<__m128i*>(dst + i), r);
					}
				}
				const u8* s = reinterpret_cast<const u8*>(src) + (u64)i * srcStride;
				u8* d = reinterpret_cast<u8*>(dst) + (u64)i * dstStride;
				for (; i < count; ++i, s += srcStride, d += dstStride)
				{
					float f;
					memcpy(&f, s, 4);
					const u16 h = EncodeOneHalfUp(f);
					memcpy(d, &h, 2);
				}
			}

			void Internal::Fp32ToFp16Stream_Pack4x3(const CFloat4* src, f16* dst, u32 count)
			{
				QZ_ASSERT_ALIGNED16(src);
				QZ_ASSERT_ALIGNED16(dst);
				u16* out = &dst->m_Bits;
				u32 i = 0;
				for (; i + 8 <= count; i += 8)
				{
					alignas(16) u16 halves[24];
					Pack4x3Group(src + i, halves);
					Pack4x3Group(src + i + 4, halves + 12);
					for (int k = 0; k < 3; ++k)
						_mm_store_si128(reinterpret_cast<__m128i*>(out + 3 * i + 8 * k),
						                _mm_load_si128(reinterpret_cast<const __m128i*>(halves + 8 * k)));
				}
				if (i + 4 <= count)
				{
					Pack4x3Group(src + i, out + 3 * i);
					i += 4;
				}
				for (; i < count; ++i)
					for (int k = 0; k < 3; ++k)
						out[3 * i + k] = f16::_ConvertFp32ToBits(src[i].m_Data[k]);
			}

			void Fp32ToFp16Stream_Pack4x3(const CFloat4* src, f16* dst, u32 count)
			{
				Internal::Fp32ToFp16Stream_Pack4x3(src, dst, count);
			}

			void Fp16ToFp32Stream_Unpack3x4(const f16* src, CFloat4* dst, u32 count)
			{
				QZ_ASSERT_ALIGNED16(src);
				QZ_ASSERT_ALIGNED16(dst);
				const u16* in = &src->m_Bits;
				u32 i = 0;
				const auto emit = [&](const float* xyz, u32 n)
				{
					for (u32 k = 0; k < n; ++k)
						Float4(xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2], 0.0f).StoreAligned16(dst + i + k);
				};
				alignas(16) float f[24];
				Float4 lo, hi;
				for (; i + 8 <= count; i += 8)
				{
					for (int g = 0; g < 3; ++g)
					{
						Decode8(_mm_load_si128(reinterpret_cast<const __m128i*>(in + 3 * i + 8 * g)), lo, hi);
						lo.StoreAligned16(f + 8 * g);
						hi.StoreAligned16(f + 8 * g + 4);
					}
					emit(f, 8);
				}
				if (i + 4 <= count)
				{
					Decode8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i)), lo, hi);
					lo.StoreAligned16(f);
					hi.StoreAligned16(f + 4);
					Decode8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 3 * i + 8)), lo, hi);
					lo.StoreAligned16(f + 8);
					emit(f, 4);
					i += 4;
				}
				for (; i < count; ++i)
					Float4(f16::_ConvertBitsToFp32(in[3 * i]), f16::_ConvertBitsToFp32(in[3 * i + 1]),
					       f16::_ConvertBitsToFp32(in[3 * i + 2]), 0.0f)
					    .StoreAligned16(dst + i);
			}
		} // namespace Converters
	}     // namespace SIMD_SSE
} // namespace QuarzelFX
