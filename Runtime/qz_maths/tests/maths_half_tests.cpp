#include "qz_maths/maths_half.h"
#include "qz_maths/maths_integer_tools.h"
#include "qz_maths/maths_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace QuarzelFX;

namespace
{
	u32 Bits(float f)
	{
		u32 u;
		memcpy(&u, &f, 4);
		return u;
	}
	float FromBits(u32 u)
	{
		float f;
		memcpy(&f, &u, 4);
		return f;
	}

	// Independent binary16 decoder from the IEEE 754 definition, except that the
	// all-ones exponent reads as an ordinary exponent (2^16 * (1 + m/1024)).
	double RefDecode(u16 h)
	{
		const int e = (h >> 10) & 0x1F;
		const int m = h & 0x3FF;
		const double mag = e == 0 ? std::ldexp(double(m), -24) : std::ldexp(1.0 + m / 1024.0, e - 15);
		return (h & 0x8000) ? -mag : mag;
	}

	// Independent encoder: nearest half (ties to even) by arithmetic in double,
	// no subnormal results, magnitudes of 131040 and more (and NaN) to 0x7C00.
	u16 RefEncode(float x)
	{
		const u16 sign = std::signbit(x) ? 0x8000 : 0;
		const double a = std::fabs(double(x));
		if (std::isnan(x) || a >= 131040.0)
			return sign | 0x7C00;
		if (a < std::ldexp(1.0, -14))
			return sign;
		int e;
		std::frexp(a, &e);                                                 // a = f * 2^e, f in [0.5, 1)
		e -= 1;                                                            // a = 1.xxx * 2^e
		const double scaled = std::nearbyint(a / std::ldexp(1.0, e - 10)); // 1024 .. 2048, ties to even
		return u16(sign | (((e + 15) << 10) + (int(scaled) - 1024)));
	}
} // namespace

TEST(MathsHalf, EveryCodeDecodesAsSpecified)
{
	for (u32 h = 0; h < 0x10000; h++)
	{
		const float f = f16::_ConvertBitsToFp32(u16(h));
		const double ref = RefDecode(u16(h));
		ASSERT_EQ(ref, double(f)) << std::hex << h;
		ASSERT_EQ(std::signbit(ref), std::signbit(f)) << std::hex << h;
		ASSERT_EQ(Bits(f), CFp16LookupAccessor::_Fp16ToFp32ExponentAndMantissa(u16(h))) << std::hex << h;
		if (h < 0x8000)
		{
			ASSERT_EQ(Bits(f), g_Fp16Lookup(h)) << std::hex << h;
		}
	}
	struct SCase
	{
		u16 m_Code;
		float m_Value;
	};
	static const SCase kDecode[] = {
	    {0x0001, 5.9604645e-08f}, {0x0200, 3.0517578e-05f}, {0x03FF, 6.0975552e-05f}, {0x0400, 6.1035156e-05f},
	    {0x7BFF, 65504.0f},       {0x7C00, 65536.0f},       {0xFC00, -65536.0f},      {0x7E00, 98304.0f},
	    {0x7FFF, 131008.0f},      {0x8000, -0.0f},
	};
	for (const SCase& c : kDecode)
		EXPECT_EQ(Bits(c.m_Value), Bits(f16::FromRawBits(c.m_Code).ToFloat())) << std::hex << c.m_Code;
}

TEST(MathsHalf, EncodingEdgesAndRounding)
{
	struct SCase
	{
		float m_Value;
		u16 m_Code;
	};
	const float inf = std::numeric_limits<float>::infinity();
	static const SCase kEncode[] = {
	    {1.0f, 0x3C00},
	    {-2.5f, 0xC100},
	    {0.1f, 0x2E66},
	    {65504.0f, 0x7BFF},
	    {65519.99f, 0x7BFF},
	    {65520.0f, 0x7C00}, // not infinity: read back as 65536
	    {100000.0f, 0x7E1A},
	    {131008.0f, 0x7FFF},
	    {131039.99f, 0x7FFF},
	    {131040.0f, 0x7C00},
	    {1.0e30f, 0x7C00},
	    {inf, 0x7C00},
	    {-inf, 0xFC00},
	    {FromBits(0xFFC00000u), 0xFC00}, // NaN keeps only its sign
	    {FromBits(0x7F800001u), 0x7C00},
	    {0.00006103515625f, 0x0400},         // 2^-14
	    {0.00006103515625f * 0.99f, 0x0000}, // would be subnormal: zero
	    {-5.9604645e-08f, 0x8000},
	    {1.0e-05f, 0x0000},
	    {-0.0f, 0x8000},
	    {1.0f + 1.0f / 2048.0f, 0x3C00},           // tie to even
	    {1.0f + 3.0f / 2048.0f, 0x3C02},           // tie to even (up)
	    {2047.0f / 1024.0f * 0.99999f, 0x3FFF},    // below the carry
	    {1.99951171875f + 1.0f / 4096.0f, 0x4000}, // past the midpoint above 0x3FFF: the carry bumps the exponent
	};
	for (const SCase& c : kEncode)
		EXPECT_EQ(c.m_Code, f16(c.m_Value).RawBits()) << c.m_Value;

	// Against the reference encoder over a sweep of the float bit patterns.
	for (u64 u = 0; u < 0x100000000ull; u += 4093)
	{
		const float x = FromBits(u32(u));
		ASSERT_EQ(RefEncode(x), f16::_ConvertFp32ToBits(x)) << std::hex << u;
	}
	// Every normal code round-trips, and so does every exponent-31 code.
	for (u32 h = 0x0400; h < 0x8000; h++)
		ASSERT_EQ(h, f16::_ConvertFp32ToBits(f16::_ConvertBitsToFp32(u16(h)))) << std::hex << h;
	EXPECT_EQ(0xBC00, (-f16(1.0f)).RawBits());
	EXPECT_TRUE(f16(0.0f).Equal(f16(-0.0f)));
}

TEST(MathsDivisor, MagicNumbersAndQuotients)
{
	struct SCase
	{
		s32 m_Divisor;
		u32 m_Multiplier;
		u32 m_Shift;
	};
	static const SCase kSpecified[] = {
	    {3, 0x55555556u, 0},
	    {-3, 0x55555555u, 1},
	    {5, 0x66666667u, 1},
	    {7, 0x92492493u, 2},
	    {-7, 0x6DB6DB6Du, 2},
	    {641, 0x00663D81u, 0},
	    {2, 0x80000001u, 0},
	    {4, 0x80000001u, 1},
	    {0, 0, 0},
	    {1, 1, 0},
	    {-1, 0xFFFFFFFFu, 0},
	    {2147483647, 0x40000001u, 29},
	    {s32(0x80000000u), 0x7FFFFFFFu, 30},
	};
	for (const SCase& c : kSpecified)
	{
		const IntegerTools::SMulDivisor m = IntegerTools::ComputeMul32Divisor(c.m_Divisor);
		EXPECT_EQ(c.m_Multiplier, u32(m.m_Multiplier)) << c.m_Divisor;
		EXPECT_EQ(c.m_Shift, m.m_Shifter) << c.m_Divisor;
	}
	// The constants gcc -O2 emits for n / d (table extracted once by data/gen_divisor_magic.py).
	static const SCase kGcc[] = {
#include "data/maths_divisor_gcc_table.inc"
	};
	for (const SCase& c : kGcc)
	{
		const IntegerTools::SMulDivisor m = IntegerTools::ComputeMul32Divisor(c.m_Divisor);
		EXPECT_EQ(c.m_Multiplier, u32(m.m_Multiplier)) << c.m_Divisor;
		EXPECT_EQ(c.m_Shift, m.m_Shifter) << c.m_Divisor;
	}

	// Quotient identity for |d| >= 2 over extreme dividends and a spread of others.
	const s32 kMin = std::numeric_limits<s32>::min(), kMax = std::numeric_limits<s32>::max();
	const s32 dividends[] = {kMin, kMin + 1, kMax, kMax - 1, -1, 0, 1, 2, -2, 12345, -12345, 1000000007};
	s32 divisors[200];
	u32 count = 0;
	for (s32 d : {2, 3, 5, 6, 7, 10, 641, 1000, 65536, 1 << 30, kMax, kMax - 1})
	{
		divisors[count++] = d;
		divisors[count++] = -d;
	}
	divisors[count++] = kMin;
	divisors[count++] = kMin + 1;
	for (s32 d = 11; count < 200; d = s32(u32(d) * 2654435761u) | 2)
		divisors[count++] = d;
	for (u32 i = 0; i < count; i++)
	{
		const s32 d = divisors[i];
		if (d >= -1 && d <= 1)
			continue;
		const IntegerTools::SMulDivisor m = IntegerTools::ComputeMul32Divisor(d);
		for (s32 n : dividends)
		{
			const s32 expected = (n == kMin && d == -1) ? kMin : n / d;
			ASSERT_EQ(expected, IntegerTools::DivideByMul32Divisor(n, d, m)) << n << " / " << d;
		}
		for (u32 k = 0; k < 2000; k++)
		{
			const s32 n = s32(k * 2246822519u + u32(d));
			ASSERT_EQ(n / d, IntegerTools::DivideByMul32Divisor(n, d, m)) << n << " / " << d;
		}
	}
	// d = 0 gives (0, 0), with which the sequence yields 0.
	EXPECT_EQ(0, IntegerTools::DivideByMul32Divisor(12345, 0, IntegerTools::ComputeMul32Divisor(0)));
}

TEST(MathsHalf, HalfVectors)
{
	const TVector<f16, 4> v(f16(1.0f), f16(-2.5f), f16(0.1f), f16(65504.0f));
	static_assert(sizeof(v) == 8, "four packed halves");
	EXPECT_EQ(0x3C00, v.x().RawBits());
	EXPECT_EQ(0xC100, v.y().RawBits());
	EXPECT_EQ(0x7BFF, v.w().RawBits());
	EXPECT_EQ(-2.5f, float(v.__xy().y()));
}
