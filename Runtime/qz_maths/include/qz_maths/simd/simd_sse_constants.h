//----------------------------------------------------------------------------
// simd_sse_constants.h - the 16-byte (and 32-byte) constants shared by the SSE
// kernels. Each entry is a read-only, aligned block of 32-bit lane patterns;
// Load4/Load4i turn one into a register.
// Threads: read-only data.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

#include <emmintrin.h>

namespace QuarzelFX
{
	namespace SIMD_SSE
	{
		// Four 32-bit lanes, 16-byte aligned.
		struct alignas(16) SConstant4
		{
			u32 m_Lanes[4];
		};

		// Eight 32-bit lanes, 32-byte aligned (the eight-lane kernels).
		struct alignas(32) SConstant8
		{
			u32 m_Lanes[8];
		};

		// Sixteen 32-bit lanes: four rows of a 4x4 matrix.
		struct alignas(16) SConstant16
		{
			u32 m_Lanes[16];
		};

		constexpr SConstant4 MakeConstant4(u32 v) { return SConstant4{{v, v, v, v}}; }
		constexpr SConstant8 MakeConstant8(u32 v) { return SConstant8{{v, v, v, v, v, v, v, v}}; }

		QZ_FORCEINLINE __m128 Load4(const SConstant4& c)
		{
			return _mm_load_ps(reinterpret_cast<const float*>(c.m_Lanes));
		}
		QZ_FORCEINLINE __m128i Load4i(const SConstant4& c)
		{
			return _mm_load_si128(reinterpret_cast<const __m128i*>(c.m_Lanes));
		}

		namespace Constants
		{
			constexpr u32 kAllOnes = 0xFFFFFFFFu;

			inline constexpr SConstant4 _Constant_Fp32_SignMasks = MakeConstant4(0x80000000u);
			inline constexpr SConstant4 _Constant_Fp32_InvSignMasks = MakeConstant4(0x7FFFFFFFu);
			inline constexpr SConstant4 _Constant_Fp32_MantissaMasks = MakeConstant4(0x007FFFFFu);
			inline constexpr SConstant4 _Constant_Fp32_TwoExp23 = MakeConstant4(0x4B000000u);
			inline constexpr SConstant4 _Constant_Fp32_TwoExp24 = MakeConstant4(0x4B800000u);
			inline constexpr SConstant4 _Constant_Fp32_025_025_025_025 = MakeConstant4(0x3E800000u);
			inline constexpr SConstant4 _Constant_Fp32_05_05_05_05 = MakeConstant4(0x3F000000u);
			inline constexpr SConstant4 _Constant_Fp32_1_1_1_1 = MakeConstant4(0x3F800000u);
			inline constexpr SConstant4 _Constant_Fp32_m1_m1_m1_m1 = MakeConstant4(0xBF800000u);
			inline constexpr SConstant4 _Constant_U32_FFFF_FFFF_FFFF_0000 = {{kAllOnes, kAllOnes, kAllOnes, 0}};
			inline constexpr SConstant4 _Constant_U32_FFFF_0000_FFFF_0000 = {{kAllOnes, 0, kAllOnes, 0}};
			inline constexpr SConstant4 _Constant_U32_0000_FFFF_0000_FFFF = {{0, kAllOnes, 0, kAllOnes}};
			inline constexpr SConstant4 _Constant_U32_FFFF_0000_0000_FFFF = {{kAllOnes, 0, 0, kAllOnes}};
			inline constexpr SConstant4 _Constant_U32_0000_FFFF_FFFF_0000 = {{0, kAllOnes, kAllOnes, 0}};
			inline constexpr SConstant4 _Constant_U32_FFFF_0000_0000_0000 = {{kAllOnes, 0, 0, 0}};
			inline constexpr SConstant4 _Constant_U32_0000_FFFF_0000_0000 = {{0, kAllOnes, 0, 0}};
			inline constexpr SConstant4 _Constant_U32_0000_0000_FFFF_0000 = {{0, 0, kAllOnes, 0}};
			inline constexpr SConstant4 _Constant_U32_0000_0000_0000_FFFF = {{0, 0, 0, kAllOnes}};
			inline constexpr SConstant4 _Constant_Fp32_OneOver_255 = MakeConstant4(0x3B808081u);
			inline constexpr SConstant4 _Constant_Fp32_OneOver_127 = MakeConstant4(0x3C010204u);
			inline constexpr SConstant4 _Constant_Fp32_OneOver_127_5 = MakeConstant4(0x3C008081u);
			inline constexpr SConstant4 _Constant_Fp32_OneOver_65535 = MakeConstant4(0x37800080u);
			inline constexpr SConstant4 _Constant_Fp32_OneOver_32767_5 = MakeConstant4(0x38000080u);
			inline constexpr SConstant4 _Constant_Fp32_HalfPi = MakeConstant4(0x3FC90FDBu);
			inline constexpr SConstant4 _Constant_Fp32_Pi = MakeConstant4(0x40490FDBu);
			inline constexpr SConstant4 _Constant_Fp32_TwoPi = MakeConstant4(0x40C90FDBu);
			inline constexpr SConstant4 _Constant_Fp32_OneOver_TwoPi = MakeConstant4(0x3E22F983u);
			inline constexpr SConstant4 _Constant_Infinity = MakeConstant4(0x7F800000u);
			inline constexpr SConstant16 _F32_1_0_0_0__0_1_0_0__0_0_1_0__0_0_0_1 = {
			    {0x3F800000u, 0, 0, 0, 0, 0x3F800000u, 0, 0, 0, 0, 0x3F800000u, 0, 0, 0, 0, 0x3F800000u}};
			inline constexpr SConstant16 _U32_F_0_0_0__0_F_0_0__0_0_F_0__0_0_0_F = {
			    {kAllOnes, 0, 0, 0, 0, kAllOnes, 0, 0, 0, 0, kAllOnes, 0, 0, 0, 0, kAllOnes}};
			inline constexpr SConstant4 _U32_BitsSelector4 = {{1, 2, 4, 8}};
			inline constexpr SConstant4 _U32_AntiFTZBitsSelector4 = {
			    {0x01000001u, 0x01000002u, 0x01000004u, 0x01000008u}};
			inline constexpr SConstant4 _U32_AntiFTZMask = MakeConstant4(0x01000000u);

			inline constexpr SConstant8 _Constant8_Fp32_SignMasks = MakeConstant8(0x80000000u);
			inline constexpr SConstant8 _Constant8_Fp32_InvSignMasks = MakeConstant8(0x7FFFFFFFu);
			inline constexpr SConstant8 _Constant8_Fp32_05 = MakeConstant8(0x3F000000u);
			inline constexpr SConstant8 _Constant8_Fp32_1 = MakeConstant8(0x3F800000u);
			inline constexpr SConstant8 _Constant8_U32_FFFFFFFF = MakeConstant8(0xFFFFFFFFu);
			inline constexpr SConstant8 _Constant8_Infinity = MakeConstant8(0x7F800000u);
		} // namespace Constants
	}     // namespace SIMD_SSE
} // namespace QuarzelFX
