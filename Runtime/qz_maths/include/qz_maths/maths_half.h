//----------------------------------------------------------------------------
// maths_half.h - 16-bit floats.
// Layout of binary16 (sign bit 15, 5-bit exponent biased by 15, 10-bit
// mantissa) with two departures from IEEE 754:
//  - decoding reads the exponent field 31 as an ordinary exponent: 0x7C00 is
//    65536.0 and 0x7FFF is 131008.0; there are no half infinities or NaNs;
//  - the one-value encoder produces no subnormals: magnitudes below 2^-14
//    encode as a signed zero; magnitudes of 131040.0 and more, infinities and
//    NaNs encode as the signed 0x7C00.
// g_Fp16Lookup maps the 15 low bits of a half to binary32 bits, for the bulk
// converters; it is built during static initialisation and read-only after.
// Threads: any.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

#include <string.h>

namespace QuarzelFX
{
	class f16
	{
	  public:
		typedef u16 _BitsType;
		u16 m_Bits;

		f16() = default;
		f16(float value) : m_Bits(_ConvertFp32ToBits(value)) {}

		static f16 FromRawBits(u16 bits)
		{
			f16 h;
			h.m_Bits = bits;
			return h;
		}
		u16 RawBits() const { return m_Bits; }
		float ToFloat() const { return _ConvertBitsToFp32(m_Bits); }
		operator float() const { return ToFloat(); }
		f16 operator-() const { return FromRawBits(u16(m_Bits ^ 0x8000u)); }
		// Equal values (+0 equals -0; every code is a number).
		bool Equal(f16 other) const { return ToFloat() == other.ToFloat(); }

		static u16 _ConvertFp32ToBits(float value)
		{
			u32 u;
			memcpy(&u, &value, 4);
			const u32 a = u & 0x7FFFFFFFu;
			const u32 sign = (u >> 16) & 0x8000u;
			if (a >= 0x47FFF000u) // 131040.0, infinities and NaNs
				return u16(sign | 0x7C00u);
			const u32 c = a >= 0x38800000u ? a - 0x38000000u : 0u;
			// Round to nearest, ties to even, on the 13 dropped bits; a mantissa carry bumps the exponent.
			return u16(sign | ((c + 0xFFFu + ((c >> 13) & 1u)) >> 13));
		}

		static float _ConvertBitsToFp32(u16 h)
		{
			u32 bits;
			if ((h & 0x7C00u) != 0)
				bits = ((u32(h) << 16) & 0x80000000u) + ((u32(h) << 13) & 0x0FFFE000u) + 0x38000000u;
			else if ((h & 0x3FFu) == 0)
				bits = u32(h) << 16;
			else
			{
				const u32 m = u32(h & 0x3FFu) << 13;
				const u32 z = u32(__builtin_clz(m));
				bits = ((u32(h) << 16) & 0x80000000u) | ((m << (z - 8)) - (z << 23) + 0x3C000000u);
			}
			float f;
			memcpy(&f, &bits, 4);
			return f;
		}
	};
	static_assert(sizeof(f16) == 2, "f16 is 16 bits");

	class CFp16LookupAccessor
	{
	  public:
		CFp16LookupAccessor();
		~CFp16LookupAccessor() {}

		// Entry i: binary32 bits of the half whose sign is clear and whose other 15 bits are i.
		const u32& operator()(u32 index) const { return m_Fp16ToFp32_7FFF[index]; }
		// The binary32 bits of a half, sign included, by the table's formula.
		static u32 _Fp16ToFp32ExponentAndMantissa(u16 h);

		u32 m_Fp16ToFp32_7FFF[32768];
	};

	extern const CFp16LookupAccessor g_Fp16Lookup;
} // namespace QuarzelFX
