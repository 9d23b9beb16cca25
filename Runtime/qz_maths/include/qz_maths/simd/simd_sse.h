//----------------------------------------------------------------------------
// simd_sse.h - thin wrappers over SSE registers: one float (Scalar), four
// floats or 32-bit integers or masks (Float4) and a 4x4 matrix of rows (Float4x4).
// They add no storage beyond the register and are passed by value. A mask lane
// is all ones for true. Loads and stores take a pointer and a byte offset.
// Any unit may include this header; the SSE4.1 instructions it needs come from
// simd_sse_isa.h, which keeps results identical in units built without SSE4.1.
// Threads: values only.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "qz_maths/maths_matrix.h"
#include "qz_maths/maths_vector.h"
#include "qz_maths/simd/simd_sse_constants.h"
#include "qz_maths/simd/simd_sse_isa.h"

#include <string.h>

namespace QuarzelFX
{
	namespace SIMD_SSE
	{
		namespace Internal
		{
			QZ_FORCEINLINE const u8* At(const void* p, sreg offset) { return static_cast<const u8*>(p) + offset; }
			QZ_FORCEINLINE u8* At(void* p, sreg offset) { return static_cast<u8*>(p) + offset; }
			QZ_FORCEINLINE __m128i I(__m128 v) { return _mm_castps_si128(v); }
			QZ_FORCEINLINE __m128 F(__m128i v) { return _mm_castsi128_ps(v); }
			template <int A, int B, int C, int D> QZ_FORCEINLINE __m128 Swizzle(__m128 v)
			{
				return _mm_shuffle_ps(v, v, _MM_SHUFFLE(D, C, B, A));
			}
		} // namespace Internal

		//--------------------------------------------------------------------
		// One float in lane 0; the other lanes carry no meaning.
		//--------------------------------------------------------------------
		struct Scalar
		{
			__m128 m_Value;

			Scalar() = default;
			QZ_FORCEINLINE Scalar(__m128 v) : m_Value(v) {}
			QZ_FORCEINLINE explicit Scalar(float f) : m_Value(_mm_set_ss(f)) {}
			QZ_FORCEINLINE operator __m128() const { return m_Value; }

			static QZ_FORCEINLINE Scalar Zero() { return _mm_setzero_ps(); }
			static QZ_FORCEINLINE Scalar One() { return _mm_set_ss(1.0f); }
			static QZ_FORCEINLINE Scalar NegOne() { return _mm_set_ss(-1.0f); }
			QZ_FORCEINLINE void SetZero() { m_Value = _mm_setzero_ps(); }
			QZ_FORCEINLINE void SetOne() { m_Value = _mm_set_ss(1.0f); }
			QZ_FORCEINLINE void SetNegOne() { m_Value = _mm_set_ss(-1.0f); }
			static QZ_FORCEINLINE Scalar FromInt(s32 i) { return _mm_castsi128_ps(_mm_cvtsi32_si128(i)); }
			static QZ_FORCEINLINE Scalar FromUreg(ureg u) { return _mm_castsi128_ps(_mm_cvtsi64_si128((s64)u)); }

			static QZ_FORCEINLINE Scalar LoadUnaligned(const void* p, sreg offset = 0)
			{
				return _mm_load_ss(reinterpret_cast<const float*>(Internal::At(p, offset)));
			}
			QZ_FORCEINLINE void StoreUnaligned(void* p, sreg offset = 0) const
			{
				_mm_store_ss(reinterpret_cast<float*>(Internal::At(p, offset)), m_Value);
			}
			QZ_FORCEINLINE void StoreScalar(void* p, sreg offset = 0) const { StoreUnaligned(p, offset); }
			QZ_FORCEINLINE void StreamScalar(void* p, sreg offset = 0) const
			{
				_mm_stream_si32(reinterpret_cast<int*>(Internal::At(p, offset)),
				                _mm_cvtsi128_si32(Internal::I(m_Value)));
			}

			QZ_FORCEINLINE float AsFloat() const { return _mm_cvtss_f32(m_Value); }
			QZ_FORCEINLINE s32 AsInt() const { return _mm_cvtsi128_si32(Internal::I(m_Value)); }
			QZ_FORCEINLINE u32 AsUint() const { return (u32)_mm_cvtsi128_si32(Internal::I(m_Value)); }
			QZ_FORCEINLINE ureg AsUreg() const { return (ureg)_mm_cvtsi128_si64(Internal::I(m_Value)); }
			// Truncation toward zero; NaN and out-of-range values give -2^31.
			QZ_FORCEINLINE s32 TruncateToI32() const { return Isa::TruncateToIntSS(m_Value); }
			QZ_FORCEINLINE Scalar FloatToInt_Truncate() const { return Internal::F(Isa::TruncateToInt(m_Value)); }
			QZ_FORCEINLINE Scalar IntToFloat() const { return _mm_cvtepi32_ps(Internal::I(m_Value)); }
			// Broadcast lane 0 to the four lanes.
			QZ_FORCEINLINE __m128 Broadcast() const { return _mm_shuffle_ps(m_Value, m_Value, 0); }

			QZ_FORCEINLINE Scalar operator-() const
			{
				return _mm_xor_ps(m_Value, Load4(Constants::_Constant_Fp32_SignMasks));
			}
			QZ_FORCEINLINE Scalar operator+(Scalar o) const { return _mm_add_ss(m_Value, o.m_Value); }
			QZ_FORCEINLINE Scalar operator-(Scalar o) const { return _mm_sub_ss(m_Value, o.m_Value); }
			QZ_FORCEINLINE Scalar operator*(Scalar o) const { return _mm_mul_ss(m_Value, o.m_Value); }
			QZ_FORCEINLINE Scalar operator/(Scalar o) const { return _mm_div_ss(m_Value, o.m_Value); }
			QZ_FORCEINLINE Scalar& operator+=(Scalar o) { return *this = *this + o; }
			QZ_FORCEINLINE Scalar& operator-=(Scalar o) { return *this = *this - o; }
			QZ_FORCEINLINE Scalar& operator*=(Scalar o) { return *this = *this * o; }
			QZ_FORCEINLINE Scalar& operator/=(Scalar o) { return *this = *this / o; }
			QZ_FORCEINLINE Scalar operator|(Scalar o) const { return _mm_or_ps(m_Value, o.m_Value); }
			QZ_FORCEINLINE Scalar operator&(Scalar o) const { return _mm_and_ps(m_Value, o.m_Value); }
			QZ_FORCEINLINE Scalar operator^(Scalar o) const { return _mm_xor_ps(m_Value, o.m_Value); }

			QZ_FORCEINLINE bool operator==(Scalar o) const { return _mm_comieq_ss(m_Value, o.m_Value) != 0; }
			QZ_FORCEINLINE bool operator!=(Scalar o) const { return !(*this == o); }
			QZ_FORCEINLINE bool operator<(Scalar o) const { return _mm_comilt_ss(m_Value, o.m_Value) != 0; }
			QZ_FORCEINLINE bool operator<=(Scalar o) const { return _mm_comile_ss(m_Value, o.m_Value) != 0; }
			QZ_FORCEINLINE bool operator>(Scalar o) const { return _mm_comigt_ss(m_Value, o.m_Value) != 0; }
			QZ_FORCEINLINE bool operator>=(Scalar o) const { return _mm_comige_ss(m_Value, o.m_Value) != 0; }
			QZ_FORCEINLINE bool IsFinite() const { return (AsUint() & 0x7F800000u) != 0x7F800000u; }
		};

		//--------------------------------------------------------------------
		// Four floats x, y, z, w (or four 32-bit integers or masks).
		//--------------------------------------------------------------------
		struct Float4
		{
			__m128 m_Value;

			Float4() = default;
			QZ_FORCEINLINE Float4(__m128 v) : m_Value(v) {}
			QZ_FORCEINLINE explicit Float4(__m128i v) : m_Value(_mm_castsi128_ps(v)) {}
			QZ_FORCEINLINE explicit Float4(float f) : m_Value(_mm_set1_ps(f)) {}
			// Lane 0 of the scalar in the four lanes.
			QZ_FORCEINLINE explicit Float4(Scalar s) : m_Value(s.Broadcast()) {}
			QZ_FORCEINLINE Float4(float x, float y, float z, float w) : m_Value(_mm_setr_ps(x, y, z, w)) {}
			QZ_FORCEINLINE explicit Float4(const SConstant4& c) : m_Value(Load4(c)) {}
			QZ_FORCEINLINE operator __m128() const { return m_Value; }
			QZ_FORCEINLINE __m128i Int() const { return _mm_castps_si128(m_Value); }

			// Constants
			static QZ_FORCEINLINE Float4 Zero() { return _mm_setzero_ps(); }
			static QZ_FORCEINLINE Float4 One() { return Load4(Constants::_Constant_Fp32_1_1_1_1); }
			static QZ_FORCEINLINE Float4 NegOne() { return Load4(Constants::_Constant_Fp32_m1_m1_m1_m1); }
			QZ_FORCEINLINE void SetZero() { m_Value = Zero(); }
			QZ_FORCEINLINE void SetOne() { m_Value = One(); }
			QZ_FORCEINLINE void SetNegOne() { m_Value = NegOne(); }
			static QZ_FORCEINLINE Float4 FromInt(s32 all) { return Float4(_mm_set1_epi32(all)); }
			static QZ_FORCEINLINE Float4 FromInt(s32 x, s32 y, s32 z, s32 w)
			{
				return Float4(_mm_setr_epi32(x, y, z, w));
			}
			static QZ_FORCEINLINE Float4 FromInt16(s16 a0, s16 a1, s16 a2, s16 a3, s16 a4, s16 a5, s16 a6, s16 a7)
			{
				return Float4(_mm_setr_epi16(a0, a1, a2, a3, a4, a5, a6, a7));
			}
			// Bit i of `mask` (0 to 3) set: lane i all ones.
			static QZ_FORCEINLINE Float4 FromBitMask(u32 mask)
			{
				const __m128i sel = Load4i(Constants::_U32_BitsSelector4);
				return Float4(_mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32((int)mask), sel), sel));
			}
			// Non-zero argument: lane all ones.
			static QZ_FORCEINLINE Float4 FromNzMasks(u32 x, u32 y, u32 z, u32 w)
			{
				const __m128i v = _mm_setr_epi32((int)x, (int)y, (int)z, (int)w);
				return Float4(_mm_xor_si128(_mm_cmpeq_epi32(v, _mm_setzero_si128()), _mm_set1_epi32(-1)));
			}
			// The register-sized integer in the low lanes, the rest cleared.
			static QZ_FORCEINLINE Float4 FromUreg(ureg u) { return Float4(_mm_cvtsi64_si128((s64)u)); }

			// Loads
			static QZ_FORCEINLINE Float4 LoadUnaligned(const void* p, sreg offset = 0)
			{
				return _mm_loadu_ps(reinterpret_cast<const float*>(Internal::At(p, offset)));
			}
			static QZ_FORCEINLINE Float4 LoadAligned16(const void* p, sreg offset = 0)
			{
				return _mm_load_ps(reinterpret_cast<const float*>(Internal::At(p, offset)));
			}
			static QZ_FORCEINLINE Float4 LoadUnaligned_ClearW(const void* p, sreg offset = 0)
			{
				return _mm_and_ps(LoadUnaligned(p, offset), Load4(Constants::_Constant_U32_FFFF_FFFF_FFFF_0000));
			}
			static QZ_FORCEINLINE Float4 LoadAligned16_ClearW(const void* p, sreg offset = 0)
			{
				return _mm_and_ps(LoadAligned16(p, offset), Load4(Constants::_Constant_U32_FFFF_FFFF_FFFF_0000));
			}
			// x, y from `lo`, z, w from `hi` (8 bytes each).
			static QZ_FORCEINLINE Float4 LoadUnaligned_LoHi(const void* lo, const void* hi, sreg offset = 0)
			{
				const __m128i l = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Internal::At(lo, offset)));
				const __m128i h = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Internal::At(hi, offset)));
				return Float4(_mm_unpacklo_epi64(l, h));
			}
			// Three floats, w cleared; reads exactly 12 bytes.
			static QZ_FORCEINLINE Float4 LoadFloat3(const void* p, sreg offset = 0)
			{
				const u8* a = Internal::At(p, offset);
				const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)));
				const __m128 z = _mm_load_ss(reinterpret_cast<const float*>(a + 8));
				return _mm_movelh_ps(xy, z);
			}
			// Two floats, z and w cleared.
			static QZ_FORCEINLINE Float4 LoadFloat2(const void* p, sreg offset = 0)
			{
				return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Internal::At(p, offset))));
			}

			// Stores
			QZ_FORCEINLINE void StoreUnaligned(void* p, sreg offset = 0) const
			{
				_mm_storeu_ps(reinterpret_cast<float*>(Internal::At(p, offset)), m_Value);
			}
			QZ_FORCEINLINE void StoreAligned16(void* p, sreg offset = 0) const
			{
				_mm_store_ps(reinterpret_cast<float*>(Internal::At(p, offset)), m_Value);
			}
			// x, y, z: exactly 12 bytes.
			QZ_FORCEINLINE void StoreFloat3(void* p, sreg offset = 0) const
			{
				u8* a = Internal::At(p, offset);
				_mm_storel_epi64(reinterpret_cast<__m128i*>(a), Int());
				_mm_store_ss(reinterpret_cast<float*>(a + 8), _mm_movehl_ps(m_Value, m_Value));
			}
			QZ_FORCEINLINE void StoreFloat2(void* p, sreg offset = 0) const
			{
				_mm_storel_epi64(reinterpret_cast<__m128i*>(Internal::At(p, offset)), Int());
			}
			QZ_FORCEINLINE void StoreScalar(void* p, sreg offset = 0) const
			{
				_mm_store_ss(reinterpret_cast<float*>(Internal::At(p, offset)), m_Value);
			}
			QZ_FORCEINLINE void StoreUreg(void* p, sreg offset = 0) const
			{
				const ureg u = AsUreg();
				memcpy(Internal::At(p, offset), &u, sizeof(u));
			}
			// Non-temporal stores (they bypass the caches; a fence orders them if another thread reads).
			QZ_FORCEINLINE void StreamAligned16(void* p, sreg offset = 0) const
			{
				_mm_stream_ps(reinterpret_cast<float*>(Internal::At(p, offset)), m_Value);
			}
			QZ_FORCEINLINE void StreamFloat3(void* p, sreg offset = 0) const
			{
				int* a = reinterpret_cast<int*>(Internal::At(p, offset));
				_mm_stream_si32(a + 0, _mm_cvtsi128_si32(Int()));
				_mm_stream_si32(a + 1, _mm_cvtsi128_si32(_mm_shuffle_epi32(Int(), 1)));
				_mm_stream_si32(a + 2, _mm_cvtsi128_si32(_mm_shuffle_epi32(Int(), 2)));
			}
			QZ_FORCEINLINE void StreamFloat2(void* p, sreg offset = 0) const
			{
				int* a = reinterpret_cast<int*>(Internal::At(p, offset));
				_mm_stream_si32(a + 0, _mm_cvtsi128_si32(Int()));
				_mm_stream_si32(a + 1, _mm_cvtsi128_si32(_mm_shuffle_epi32(Int(), 1)));
			}
			QZ_FORCEINLINE void StreamScalar(void* p, sreg offset = 0) const
			{
				_mm_stream_si32(reinterpret_cast<int*>(Internal::At(p, offset)), _mm_cvtsi128_si32(Int()));
			}

			// Lanes as vector values (the Int and Uint forms read the lanes as integers)
			QZ_FORCEINLINE CFloat4 AsFloat4() const
			{
				CFloat4 r;
				StoreUnaligned(&r);
				return r;
			}
			QZ_FORCEINLINE CFloat3 AsFloat3() const
			{
				CFloat3 r;
				StoreFloat3(&r);
				return r;
			}
			QZ_FORCEINLINE CInt4 AsInt4() const
			{
				CInt4 r;
				StoreUnaligned(&r);
				return r;
			}
			QZ_FORCEINLINE CInt3 AsInt3() const
			{
				CInt3 r;
				StoreFloat3(&r);
				return r;
			}
			QZ_FORCEINLINE CUint4 AsUint4() const
			{
				CUint4 r;
				StoreUnaligned(&r);
				return r;
			}
			QZ_FORCEINLINE CUint3 AsUint3() const
			{
				CUint3 r;
				StoreFloat3(&r);
				return r;
			}
			QZ_FORCEINLINE void AsFloat4(float out[4]) const { _mm_storeu_ps(out, m_Value); }
			QZ_FORCEINLINE void AsUint4(u32 out[4]) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Int()); }
			QZ_FORCEINLINE ureg AsUreg() const { return (ureg)_mm_cvtsi128_si64(Int()); }

			// Conversions (truncation gives -2^31 for NaN and out-of-range lanes)
			QZ_FORCEINLINE Float4 FloatToInt_Truncate() const { return Float4(Isa::TruncateToInt(m_Value)); }
			QZ_FORCEINLINE Float4 FloatToInt_Floor() const { return Float4(Isa::TruncateToInt(Isa::Floor(m_Value))); }
			QZ_FORCEINLINE Float4 FloatToInt_Ceil() const { return Float4(Isa::TruncateToInt(Isa::Ceil(m_Value))); }
			QZ_FORCEINLINE Float4 IntToFloat() const { return _mm_cvtepi32_ps(Int()); }
			// Unsigned lanes to the nearest float (round to nearest even).
			QZ_FORCEINLINE Float4 UintToFloat() const
			{
				// high 16 and low 16 bits converted exactly, one rounding in the sum
				const __m128i lo = _mm_and_si128(Int(), _mm_set1_epi32(0xFFFF));
				const __m128i hi = _mm_srli_epi32(Int(), 16);
				const __m128 fhi = _mm_mul_ps(_mm_cvtepi32_ps(hi), _mm_set1_ps(65536.0f));
				return _mm_add_ps(fhi, _mm_cvtepi32_ps(lo));
			}

			// Lane access
			QZ_FORCEINLINE float x() const { return _mm_cvtss_f32(m_Value); }
			QZ_FORCEINLINE float y() const { return _mm_cvtss_f32(Internal::Swizzle<1, 1, 1, 1>(m_Value)); }
			QZ_FORCEINLINE float z() const { return _mm_cvtss_f32(_mm_movehl_ps(m_Value, m_Value)); }
			QZ_FORCEINLINE float w() const { return _mm_cvtss_f32(Internal::Swizzle<3, 3, 3, 3>(m_Value)); }
			QZ_FORCEINLINE Scalar sx() const { return m_Value; }
			QZ_FORCEINLINE Scalar sy() const { return Internal::Swizzle<1, 1, 1, 1>(m_Value); }
			QZ_FORCEINLINE Scalar sz() const { return Internal::Swizzle<2, 2, 2, 2>(m_Value); }
			QZ_FORCEINLINE Scalar sw() const { return Internal::Swizzle<3, 3, 3, 3>(m_Value); }
			QZ_FORCEINLINE s32 IntLane(int i) const
			{
				alignas(16) s32 l[4];
				_mm_store_si128(reinterpret_cast<__m128i*>(l), Int());
				return l[i & 3];
			}
			QZ_FORCEINLINE void SetX(float f) { m_Value = _mm_move_ss(m_Value, _mm_set_ss(f)); }
			QZ_FORCEINLINE void SetY(float f) { m_Value = Isa::InsertLane<1>(m_Value, _mm_set_ss(f)); }
			QZ_FORCEINLINE void SetZ(float f) { m_Value = Isa::InsertLane<2>(m_Value, _mm_set_ss(f)); }
			QZ_FORCEINLINE void SetW(float f) { m_Value = Isa::InsertLane<3>(m_Value, _mm_set_ss(f)); }
			QZ_FORCEINLINE void ClearX()
			{
				m_Value = _mm_andnot_ps(Load4(Constants::_Constant_U32_FFFF_0000_0000_0000), m_Value);
			}
			QZ_FORCEINLINE void ClearY()
			{
				m_Value = _mm_andnot_ps(Load4(Constants::_Constant_U32_0000_FFFF_0000_0000), m_Value);
			}
			QZ_FORCEINLINE void ClearZ()
			{
				m_Value = _mm_andnot_ps(Load4(Constants::_Constant_U32_0000_0000_FFFF_0000), m_Value);
			}
			QZ_FORCEINLINE void ClearW()
			{
				m_Value = _mm_and_ps(m_Value, Load4(Constants::_Constant_U32_FFFF_FFFF_FFFF_0000));
			}

			// Lane moves: Rotl gives (y, z, w, x), Rotr (w, x, y, z). SmearLeft<N> moves lane
			// i + N to lane i and repeats w in the lanes it empties; SmearRight<N> moves lane i
			// to lane i + N and repeats x.
			QZ_FORCEINLINE Float4 Rotl() const { return Internal::Swizzle<1, 2, 3, 0>(m_Value); }
			QZ_FORCEINLINE Float4 Rotr() const { return Internal::Swizzle<3, 0, 1, 2>(m_Value); }
			template <int N> QZ_FORCEINLINE Float4 SmearLeft() const
			{
				static_assert(N >= 0 && N <= 3, "lane count");
				return Internal::Swizzle<(N < 3 ? N : 3), (N + 1 < 3 ? N + 1 : 3), (N + 2 < 3 ? N + 2 : 3), 3>(m_Value);
			}
			template <int N> QZ_FORCEINLINE Float4 SmearRight() const
			{
				static_assert(N >= 0 && N <= 3, "lane count");
				return Internal::Swizzle<0, (1 - N > 0 ? 1 - N : 0), (2 - N > 0 ? 2 - N : 0), 3 - N>(m_Value);
			}

			// Float arithmetic
			QZ_FORCEINLINE Float4 operator-() const
			{
				return _mm_xor_ps(m_Value, Load4(Constants::_Constant_Fp32_SignMasks));
			}
			QZ_FORCEINLINE Float4 operator+(Float4 o) const { return _mm_add_ps(m_Value, o.m_Value); }
			QZ_FORCEINLINE Float4 operator-(Float4 o) const { return _mm_sub_ps(m_Value, o.m_Value); }
			QZ_FORCEINLINE Float4 operator*(Float4 o) const { return _mm_mul_ps(m_Value, o.m_Value); }
			QZ_FORCEINLINE Float4 operator/(Float4 o) const { return _mm_div_ps(m_Value, o.m_Value); }
			QZ_FORCEINLINE Float4 operator+(Scalar o) const { return *this + Float4(o); }
			QZ_FORCEINLINE Float4 operator-(Scalar o) const { return *this - Float4(o); }
			QZ_FORCEINLINE Float4 operator*(Scalar o) const { return *this * Float4(o); }
			QZ_FORCEINLINE Float4 operator/(Scalar o) const { return *this / Float4(o); }
			QZ_FORCEINLINE Float4 operator+(float o) const { return *this + Float4(o); }
			QZ_FORCEINLINE Float4 operator-(float o) const { return *this - Float4(o); }
			QZ_FORCEINLINE Float4 operator*(float o) const { return *this * Float4(o); }
			QZ_FORCEINLINE Float4 operator/(float o) const { return *this / Float4(o); }
			template <typename T> QZ_FORCEINLINE Float4& operator+=(T o) { return *this = *this + o; }
			template <typename T> QZ_FORCEINLINE Float4& operator-=(T o) { return *this = *this - o; }
			template <typename T> QZ_FORCEINLINE Float4& operator*=(T o) { return *this = *this * o; }
			template <typename T> QZ_FORCEINLINE Float4& operator/=(T o) { return *this = *this / o; }

			// Bitwise
			QZ_FORCEINLINE Float4 operator|(Float4 o) const { return _mm_or_ps(m_Value, o.m_Value); }
			QZ_FORCEINLINE Float4 operator&(Float4 o) const { return _mm_and_ps(m_Value, o.m_Value); }
			QZ_FORCEINLINE Float4 operator^(Float4 o) const { return _mm_xor_ps(m_Value, o.m_Value); }
			QZ_FORCEINLINE Float4 operator~() const { return _mm_xor_ps(m_Value, Internal::F(_mm_set1_epi32(-1))); }
			QZ_FORCEINLINE Float4& operator|=(Float4 o) { return *this = *this | o; }
			QZ_FORCEINLINE Float4& operator&=(Float4 o) { return *this = *this & o; }
			QZ_FORCEINLINE Float4& operator^=(Float4 o) { return *this = *this ^ o; }

			// Whole-register comparisons: true when the comparison holds in every lane.
			QZ_FORCEINLINE bool operator==(Float4 o) const
			{
				return _mm_movemask_ps(_mm_cmpeq_ps(m_Value, o.m_Value)) == 0xF;
			}
			QZ_FORCEINLINE bool operator!=(Float4 o) const
			{
				return _mm_movemask_ps(_mm_cmpneq_ps(m_Value, o.m_Value)) == 0xF;
			}
			QZ_FORCEINLINE bool operator<(Float4 o) const
			{
				return _mm_movemask_ps(_mm_cmplt_ps(m_Value, o.m_Value)) == 0xF;
			}
			QZ_FORCEINLINE bool operator<=(Float4 o) const
			{
				return _mm_movemask_ps(_mm_cmple_ps(m_Value, o.m_Value)) == 0xF;
			}
			QZ_FORCEINLINE bool operator>(Float4 o) const
			{
				return _mm_movemask_ps(_mm_cmpgt_ps(m_Value, o.m_Value)) == 0xF;
			}
			QZ_FORCEINLINE bool operator>=(Float4 o) const
			{
				return _mm_movemask_ps(_mm_cmpge_ps(m_Value, o.m_Value)) == 0xF;
			}
			QZ_FORCEINLINE bool IsFinite() const
			{
				const __m128i e = _mm_and_si128(Int(), _mm_set1_epi32(0x7F800000));
				return _mm_movemask_epi8(_mm_cmpeq_epi32(e, _mm_set1_epi32(0x7F800000))) == 0;
			}
		};

		QZ_FORCEINLINE Float4 operator+(float a, Float4 b) { return Float4(a) + b; }
		QZ_FORCEINLINE Float4 operator-(float a, Float4 b) { return Float4(a) - b; }
		QZ_FORCEINLINE Float4 operator*(float a, Float4 b) { return Float4(a) * b; }
		QZ_FORCEINLINE Float4 operator*(Scalar a, Float4 b) { return Float4(a) * b; }

		//--------------------------------------------------------------------
		// Free operations on Float4
		//--------------------------------------------------------------------
		// a*b + c and c - a*b, two roundings (no fused multiply-add).
		QZ_FORCEINLINE Float4 Madd(Float4 a, Float4 b, Float4 c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
		QZ_FORCEINLINE Float4 Nmsub(Float4 a, Float4 b, Float4 c) { return _mm_sub_ps(c, _mm_mul_ps(a, b)); }
		QZ_FORCEINLINE Scalar Madd(Scalar a, Scalar b, Scalar c) { return _mm_add_ss(_mm_mul_ss(a, b), c); }
		QZ_FORCEINLINE Scalar Nmsub(Scalar a, Scalar b, Scalar c) { return _mm_sub_ss(c, _mm_mul_ss(a, b)); }
		// SSE min/max: when either lane is NaN, or both are zeros, the second operand is kept.
		QZ_FORCEINLINE Float4 Min(Float4 a, Float4 b) { return _mm_min_ps(a, b); }
		QZ_FORCEINLINE Float4 Max(Float4 a, Float4 b) { return _mm_max_ps(a, b); }
		QZ_FORCEINLINE Scalar Min(Scalar a, Scalar b) { return _mm_min_ss(a, b); }
		QZ_FORCEINLINE Scalar Max(Scalar a, Scalar b) { return _mm_max_ss(a, b); }
		QZ_FORCEINLINE Float4 Abs(Float4 a) { return _mm_and_ps(a, Load4(Constants::_Constant_Fp32_InvSignMasks)); }
		QZ_FORCEINLINE Scalar Abs(Scalar a) { return _mm_and_ps(a, Load4(Constants::_Constant_Fp32_InvSignMasks)); }
		QZ_FORCEINLINE Float4 Sqrt(Float4 a) { return _mm_sqrt_ps(a); }
		QZ_FORCEINLINE Scalar Sqrt(Scalar a) { return _mm_sqrt_ss(a); }
		// Hardware estimates (relative error at most 1.5 * 2^-12; processor dependent in the last bits).
		QZ_FORCEINLINE Float4 RcpEstimate(Float4 a) { return _mm_rcp_ps(a); }
		QZ_FORCEINLINE Float4 RsqrtEstimate(Float4 a) { return _mm_rsqrt_ps(a); }
		QZ_FORCEINLINE Float4 Floor(Float4 a) { return Isa::Floor(a); }
		QZ_FORCEINLINE Float4 Ceil(Float4 a) { return Isa::Ceil(a); }
		QZ_FORCEINLINE Float4 Truncate(Float4 a) { return Isa::Truncate(a); }
		// Lanes of b where the mask lane is all ones, of a where it is zero.
		QZ_FORCEINLINE Float4 Select(Float4 a, Float4 b, Float4 mask) { return Isa::Select(a, b, mask); }

		// Integer lanes (32-bit unless named 16)
		QZ_FORCEINLINE Float4 IntAdd(Float4 a, Float4 b) { return Float4(_mm_add_epi32(a.Int(), b.Int())); }
		QZ_FORCEINLINE Float4 IntSub(Float4 a, Float4 b) { return Float4(_mm_sub_epi32(a.Int(), b.Int())); }
		QZ_FORCEINLINE Float4 Int16Add(Float4 a, Float4 b) { return Float4(_mm_add_epi16(a.Int(), b.Int())); }
		QZ_FORCEINLINE Float4 Int16Sub(Float4 a, Float4 b) { return Float4(_mm_sub_epi16(a.Int(), b.Int())); }
		QZ_FORCEINLINE Float4 IntMul(Float4 a, Float4 b) { return Float4(Isa::MulLo32(a.Int(), b.Int())); }
		QZ_FORCEINLINE Float4 IntMadd(Float4 a, Float4 b, Float4 c) { return IntAdd(IntMul(a, b), c); }
		QZ_FORCEINLINE Float4 IntMulHi(Float4 a, Float4 b) { return Float4(Isa::MulHiS32(a.Int(), b.Int())); }
		QZ_FORCEINLINE Float4 IntMin(Float4 a, Float4 b) { return Float4(Isa::MinS32(a.Int(), b.Int())); }
		QZ_FORCEINLINE Float4 IntMax(Float4 a, Float4 b) { return Float4(Isa::MaxS32(a.Int(), b.Int())); }

		// Bitwise: AndNot keeps the bits of a that are clear in b.
		QZ_FORCEINLINE Float4 Bitwise_AndNot(Float4 a, Float4 b) { return _mm_andnot_ps(b, a); }
		QZ_FORCEINLINE Float4 Bitwise_Nor(Float4 a, Float4 b) { return ~(a | b); }
		QZ_FORCEINLINE Float4 ShiftLeft(Float4 a, int n)
		{
			return Float4(_mm_sll_epi32(a.Int(), _mm_cvtsi32_si128(n)));
		}
		QZ_FORCEINLINE Float4 ShiftRight(Float4 a, int n)
		{
			return Float4(_mm_srl_epi32(a.Int(), _mm_cvtsi32_si128(n)));
		}
		QZ_FORCEINLINE Float4 ShiftRightSigned(Float4 a, int n)
		{
			return Float4(_mm_sra_epi32(a.Int(), _mm_cvtsi32_si128(n)));
		}
		namespace Internal
		{
			// Per-lane counts (taken modulo nothing: counts above 31 give 0, or the sign for arithmetic shifts).
			template <typename FnShift> QZ_FORCEINLINE Float4 ShiftPerLane(Float4 a, Float4 counts, FnShift shift)
			{
				const __m128i c = counts.Int();
				const __m128i r0 = shift(a.Int(), _mm_cvtsi32_si128(_mm_cvtsi128_si32(c)));
				const __m128i r1 = shift(a.Int(), _mm_cvtsi32_si128(_mm_cvtsi128_si32(_mm_shuffle_epi32(c, 1))));
				const __m128i r2 = shift(a.Int(), _mm_cvtsi32_si128(_mm_cvtsi128_si32(_mm_shuffle_epi32(c, 2))));
				const __m128i r3 = shift(a.Int(), _mm_cvtsi32_si128(_mm_cvtsi128_si32(_mm_shuffle_epi32(c, 3))));
				const __m128i r01 = _mm_unpacklo_epi64(r0, r1); // r0.x r0.y r1.x r1.y
				const __m128i r23 = _mm_unpackhi_epi64(r2, r3); // r2.z r2.w r3.z r3.w
				const __m128 x_y =
				    _mm_shuffle_ps(Internal::F(r01), Internal::F(r01), _MM_SHUFFLE(3, 0, 3, 0)); // r0.x r1.y
				const __m128 z_w =
				    _mm_shuffle_ps(Internal::F(r23), Internal::F(r23), _MM_SHUFFLE(3, 0, 3, 0)); // r2.z r3.w
				return _mm_shuffle_ps(x_y, z_w, _MM_SHUFFLE(1, 0, 1, 0));
			}
		} // namespace Internal
		QZ_FORCEINLINE Float4 ShiftLeft(Float4 a, Float4 counts)
		{
			return Internal::ShiftPerLane(a, counts, [](__m128i v, __m128i n) { return _mm_sll_epi32(v, n); });
		}
		QZ_FORCEINLINE Float4 ShiftRight(Float4 a, Float4 counts)
		{
			return Internal::ShiftPerLane(a, counts, [](__m128i v, __m128i n) { return _mm_srl_epi32(v, n); });
		}
		QZ_FORCEINLINE Float4 ShiftRightSigned(Float4 a, Float4 counts)
		{
			return Internal::ShiftPerLane(a, counts, [](__m128i v, __m128i n) { return _mm_sra_epi32(v, n); });
		}

		// Lane masks
		QZ_FORCEINLINE Float4 MaskNegative(Float4 a) { return Float4(_mm_srai_epi32(a.Int(), 31)); }
		QZ_FORCEINLINE Float4 MaskFinite(Float4 a)
		{
			const __m128i e = _mm_and_si128(a.Int(), _mm_set1_epi32(0x7F800000));
			return ~Float4(_mm_cmpeq_epi32(e, _mm_set1_epi32(0x7F800000)));
		}
		QZ_FORCEINLINE Float4 MaskNotFinite(Float4 a) { return ~MaskFinite(a); }
		QZ_FORCEINLINE Float4 MaskInfinite(Float4 a)
		{
			const __m128i m = _mm_and_si128(a.Int(), _mm_set1_epi32(0x7FFFFFFF));
			return Float4(_mm_cmpeq_epi32(m, _mm_set1_epi32(0x7F800000)));
		}
		QZ_FORCEINLINE Float4 MaskEqual(Float4 a, Float4 b) { return _mm_cmpeq_ps(a, b); }
		QZ_FORCEINLINE Float4 MaskNotEqual(Float4 a, Float4 b) { return _mm_cmpneq_ps(a, b); }
		QZ_FORCEINLINE Float4 MaskLower(Float4 a, Float4 b) { return _mm_cmplt_ps(a, b); }
		QZ_FORCEINLINE Float4 MaskLowerEqual(Float4 a, Float4 b) { return _mm_cmple_ps(a, b); }
		QZ_FORCEINLINE Float4 MaskGreater(Float4 a, Float4 b) { return _mm_cmpgt_ps(a, b); }
		QZ_FORCEINLINE Float4 MaskGreaterEqual(Float4 a, Float4 b) { return _mm_cmpge_ps(a, b); }
		QZ_FORCEINLINE Float4 MaskEqualInt(Float4 a, Float4 b) { return Float4(_mm_cmpeq_epi32(a.Int(), b.Int())); }
		QZ_FORCEINLINE Float4 MaskNotEqualInt(Float4 a, Float4 b) { return ~MaskEqualInt(a, b); }
		QZ_FORCEINLINE Float4 MaskLowerInt(Float4 a, Float4 b) { return Float4(_mm_cmplt_epi32(a.Int(), b.Int())); }
		QZ_FORCEINLINE Float4 MaskGreaterInt(Float4 a, Float4 b) { return Float4(_mm_cmpgt_epi32(a.Int(), b.Int())); }
		QZ_FORCEINLINE Float4 MaskLowerEqualInt(Float4 a, Float4 b) { return ~MaskGreaterInt(a, b); }
		QZ_FORCEINLINE Float4 MaskGreaterEqualInt(Float4 a, Float4 b) { return ~MaskLowerInt(a, b); }
		// The same comparisons packed in 4 bits (bit i for lane i).
		QZ_FORCEINLINE u32 MaskToImm4(Float4 mask) { return (u32)_mm_movemask_ps(mask); }
		QZ_FORCEINLINE u32 MaskEqual_Imm4(Float4 a, Float4 b) { return MaskToImm4(MaskEqual(a, b)); }
		QZ_FORCEINLINE u32 MaskNotEqual_Imm4(Float4 a, Float4 b) { return MaskToImm4(MaskNotEqual(a, b)); }
		QZ_FORCEINLINE u32 MaskLower_Imm4(Float4 a, Float4 b) { return MaskToImm4(MaskLower(a, b)); }
		QZ_FORCEINLINE u32 MaskLowerEqual_Imm4(Float4 a, Float4 b) { return MaskToImm4(MaskLowerEqual(a, b)); }
		QZ_FORCEINLINE u32 MaskGreater_Imm4(Float4 a, Float4 b) { return MaskToImm4(MaskGreater(a, b)); }
		QZ_FORCEINLINE u32 MaskGreaterEqual_Imm4(Float4 a, Float4 b) { return MaskToImm4(MaskGreaterEqual(a, b)); }
		// Equal within `ulps` units in the last place per lane. Floats are mapped to a
		// monotonic integer line (-0.0 and +0.0 meet); NaN lanes are never equal.
		QZ_FORCEINLINE Float4 MaskFuzzyEqual_ULPs(Float4 a, Float4 b, Float4 ulps)
		{
			const __m128i sign = _mm_set1_epi32((int)0x80000000);
			const auto ordered = [&](__m128i v)
			{
				const __m128i neg = _mm_srai_epi32(v, 31);
				// negative: 0x80000000 - v (so -0.0 -> 0), positive: v
				const __m128i flipped = _mm_sub_epi32(sign, v);
				return _mm_or_si128(_mm_and_si128(neg, flipped), _mm_andnot_si128(neg, v));
			};
			const __m128i ia = ordered(a.Int());
			const __m128i ib = ordered(b.Int());
			// |ia - ib| in unsigned arithmetic, compared unsigned against ulps
			const __m128i gt = _mm_cmpgt_epi32(ia, ib);
			const __m128i d =
			    _mm_or_si128(_mm_and_si128(gt, _mm_sub_epi32(ia, ib)), _mm_andnot_si128(gt, _mm_sub_epi32(ib, ia)));
			const __m128i within = _mm_cmpgt_epi32(_mm_xor_si128(d, sign), _mm_xor_si128(ulps.Int(), sign));
			const __m128 ordered2 = _mm_cmpord_ps(a, b);
			return _mm_andnot_ps(Internal::F(within), ordered2);
		}
		QZ_FORCEINLINE Float4 MaskFuzzyEqual_ULPs(Float4 a, Float4 b, u32 ulps)
		{
			return MaskFuzzyEqual_ULPs(a, b, Float4::FromInt((s32)ulps));
		}
		QZ_FORCEINLINE Float4 MaskFuzzyNotEqual_ULPs(Float4 a, Float4 b, Float4 ulps)
		{
			return ~MaskFuzzyEqual_ULPs(a, b, ulps);
		}
		QZ_FORCEINLINE Float4 MaskFuzzyNotEqual_ULPs(Float4 a, Float4 b, u32 ulps)
		{
			return ~MaskFuzzyEqual_ULPs(a, b, ulps);
		}

		// Signs: CopySign takes the magnitude of a and the sign of b; OrSign sets the sign
		// of a where b is negative; MulSign flips the sign of a where b is negative.
		QZ_FORCEINLINE Float4 CopySign(Float4 a, Float4 b)
		{
			const Float4 s = Load4(Constants::_Constant_Fp32_SignMasks);
			return Abs(a) | (b & s);
		}
		QZ_FORCEINLINE Float4 OrSign(Float4 a, Float4 b)
		{
			return a | (b & Float4(Load4(Constants::_Constant_Fp32_SignMasks)));
		}
		QZ_FORCEINLINE Float4 MulSign(Float4 a, Float4 b)
		{
			return a ^ (b & Float4(Load4(Constants::_Constant_Fp32_SignMasks)));
		}
		QZ_FORCEINLINE Scalar CopySign(Scalar a, Scalar b)
		{
			return Scalar(CopySign(Float4(a.m_Value), Float4(b.m_Value)).m_Value);
		}
		QZ_FORCEINLINE Scalar MulSign(Scalar a, Scalar b)
		{
			return Scalar(MulSign(Float4(a.m_Value), Float4(b.m_Value)).m_Value);
		}

		// Horizontal reductions (the result in lane 0): sums are (x + y) + (z + w) and (x + y) + z.
		QZ_FORCEINLINE Scalar HorizontalSum(Float4 a)
		{
			const __m128 xy = _mm_add_ss(a, Internal::Swizzle<1, 1, 1, 1>(a));
			const __m128 zw = _mm_add_ss(_mm_movehl_ps(a, a), Internal::Swizzle<3, 3, 3, 3>(a));
			return _mm_add_ss(xy, zw);
		}
		QZ_FORCEINLINE Scalar HorizontalSum3(Float4 a)
		{
			return _mm_add_ss(_mm_add_ss(a, Internal::Swizzle<1, 1, 1, 1>(a)), _mm_movehl_ps(a, a));
		}
		QZ_FORCEINLINE Scalar HorizontalMin(Float4 a)
		{
			const __m128 m = _mm_min_ps(a, _mm_movehl_ps(a, a));
			return _mm_min_ss(m, Internal::Swizzle<1, 1, 1, 1>(m));
		}
		QZ_FORCEINLINE Scalar HorizontalMax(Float4 a)
		{
			const __m128 m = _mm_max_ps(a, _mm_movehl_ps(a, a));
			return _mm_max_ss(m, Internal::Swizzle<1, 1, 1, 1>(m));
		}
		QZ_FORCEINLINE Scalar HorizontalMin3(Float4 a)
		{
			return _mm_min_ss(_mm_min_ss(a, Internal::Swizzle<1, 1, 1, 1>(a)), _mm_movehl_ps(a, a));
		}
		QZ_FORCEINLINE Scalar HorizontalMax3(Float4 a)
		{
			return _mm_max_ss(_mm_max_ss(a, Internal::Swizzle<1, 1, 1, 1>(a)), _mm_movehl_ps(a, a));
		}

		// Dot products in the order of the SSE4.1 instruction.
		QZ_FORCEINLINE Float4 DotBroadcasted(Float4 a, Float4 b) { return Isa::Dot4(a, b); }
		QZ_FORCEINLINE Scalar Dot(Float4 a, Float4 b) { return Scalar(Isa::Dot4(a, b)); }
		QZ_FORCEINLINE Float4 Dot3Broadcasted(Float4 a, Float4 b) { return Isa::Dot3(a, b); }
		QZ_FORCEINLINE Scalar Dot3(Float4 a, Float4 b) { return Scalar(Isa::Dot3(a, b)); }
		// a x b in x, y, z; w is 0 for finite inputs.
		QZ_FORCEINLINE Float4 Cross3(Float4 a, Float4 b)
		{
			const __m128 a1 = Internal::Swizzle<1, 2, 0, 3>(a), b1 = Internal::Swizzle<1, 2, 0, 3>(b);
			const __m128 c = _mm_sub_ps(_mm_mul_ps(a, b1), _mm_mul_ps(a1, b));
			return Internal::Swizzle<1, 2, 0, 3>(c);
		}
		QZ_FORCEINLINE Float4 Length3SquaredBroadcasted(Float4 a) { return Isa::Dot3(a, a); }
		QZ_FORCEINLINE Scalar Length3Squared(Float4 a) { return Scalar(Isa::Dot3(a, a)); }
		QZ_FORCEINLINE Float4 Length3Broadcasted(Float4 a) { return _mm_sqrt_ps(Isa::Dot3(a, a)); }
		QZ_FORCEINLINE Scalar Length3(Float4 a) { return Scalar(_mm_sqrt_ss(Isa::Dot3(a, a))); }
		// Exact normalisation (division by the square root); zero vectors give NaN lanes.
		QZ_FORCEINLINE Float4 Normalized3(Float4 a) { return _mm_div_ps(a, _mm_sqrt_ps(Isa::Dot3(a, a))); }
		QZ_FORCEINLINE Float4 Normalized4(Float4 a) { return _mm_div_ps(a, _mm_sqrt_ps(Isa::Dot4(a, a))); }

		//--------------------------------------------------------------------
		// 4x4 matrix of four rows X, Y, Z, W (row-vector convention).
		//--------------------------------------------------------------------
		struct Float4x4
		{
			Float4 m_Rows[4];

			Float4x4() = default;
			QZ_FORCEINLINE Float4x4(Float4 x, Float4 y, Float4 z, Float4 w) : m_Rows{x, y, z, w} {}
			QZ_FORCEINLINE explicit Float4x4(const CFloat4x4& m)
			    : m_Rows{Float4::LoadUnaligned(&m.m_Axes[0]), Float4::LoadUnaligned(&m.m_Axes[1]),
			             Float4::LoadUnaligned(&m.m_Axes[2]), Float4::LoadUnaligned(&m.m_Axes[3])}
			{
			}
			// Sixteen floats, row after row (the layout of a float 4x4 matrix).
			static QZ_FORCEINLINE Float4x4 LoadUnaligned(const float* rows)
			{
				return Float4x4(Float4::LoadUnaligned(rows), Float4::LoadUnaligned(rows + 4),
				                Float4::LoadUnaligned(rows + 8), Float4::LoadUnaligned(rows + 12));
			}
			static QZ_FORCEINLINE Float4x4 Zero()
			{
				return Float4x4(Float4::Zero(), Float4::Zero(), Float4::Zero(), Float4::Zero());
			}
			static QZ_FORCEINLINE Float4x4 Identity()
			{
				return LoadUnaligned(
				    reinterpret_cast<const float*>(Constants::_F32_1_0_0_0__0_1_0_0__0_0_1_0__0_0_0_1.m_Lanes));
			}
			QZ_FORCEINLINE void SetZero() { *this = Zero(); }
			QZ_FORCEINLINE void SetIdentity() { *this = Identity(); }
			QZ_FORCEINLINE Float4& operator[](int i) { return m_Rows[i]; }
			QZ_FORCEINLINE const Float4& operator[](int i) const { return m_Rows[i]; }
		};
	} // namespace SIMD_SSE
} // namespace QuarzelFX
