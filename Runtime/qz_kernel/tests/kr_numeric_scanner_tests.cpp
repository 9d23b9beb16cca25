#include "layer_0/kr_buffer/kr_numeric_scanner.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	const float kInfF = std::numeric_limits<float>::infinity();

	std::vector<u16> Units(const char* text)
	{
		std::vector<u16> units;
		for (const char* p = text; *p != 0; ++p)
			units.push_back((u8)*p);
		return units;
	}

	TMemoryView<u16 const> View(const std::vector<u16>& units)
	{
		return TMemoryView<u16 const>(units.data(), (u32)units.size());
	}

	// Units consumed by a 16-bit scalar reader, or ~0u when it found no number.
	template <typename T>
	u32 Consumed16(T& output, const std::vector<u16>& units)
	{
		const TMemoryView<u16 const> rest = CNumericScanner::ScanScalar(output, View(units));
		return rest.Data() == nullptr ? ~0u : (u32)units.size() - rest.Count();
	}

	// Distance in units in the last place between two finite floats of one sign.
	u32 UlpDistance(float a, float b)
	{
		s32 ia, ib;
		memcpy(&ia, &a, 4);
		memcpy(&ib, &b, 4);
		return (u32)(ia > ib ? ia - ib : ib - ia);
	}
}

TEST(NumericScanner, IntegerReader)
{
	struct SCase
	{
		const char* m_Text;
		bool m_Found;
		s32 m_Value;
		u32 m_Stop; // offset of the returned position
	};
	const SCase kCases[] = {
		{"  -42  x", true, -42, 7},
		{"+5", false, 0, 0},
		{"0x1F", true, 31, 4},
		{"0X1f ", true, 31, 5},
		{"0b101", true, 5, 5},
		{"0x", false, 0, 0},
		{"0xZ", true, 0, 2},
		{"-", false, 0, 0},
		{"   ", false, 0, 0},
		{"x1", false, 0, 0},
		{"-0x10", true, -16, 5},
		{"4294967297", true, 1, 10}, // 32-bit arithmetic wraps
		{"12.5", true, 12, 2},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Text);
		s32 value = 1234;
		const char* stop = CNumericScanner::UnsafeScanI32(value, c.m_Text, nullptr);
		EXPECT_EQ(c.m_Found, stop != nullptr);
		if (c.m_Found && stop != nullptr)
		{
			EXPECT_EQ(c.m_Value, value);
			EXPECT_EQ(c.m_Stop, (u32)(stop - c.m_Text));
		}
		// The 16-bit form reads the same.
		const std::vector<u16> units = Units(c.m_Text);
		s32 value16 = 99;
		const u32 used = Consumed16(value16, units);
		EXPECT_EQ(c.m_Found, used != ~0u);
		EXPECT_EQ(c.m_Found ? c.m_Value : 0, value16);
		if (c.m_Found)
		{
			EXPECT_EQ(c.m_Stop, used);
		}
	}
	u32 pattern = 0;
	ASSERT_NE(nullptr, CNumericScanner::UnsafeScanU32(pattern, "-1", nullptr));
	EXPECT_EQ(4294967295u, pattern);
	// The range end is honoured.
	s32 cut = 0;
	const char* digits = "12345";
	EXPECT_EQ(digits + 3, CNumericScanner::UnsafeScanI32(cut, digits, digits + 3));
	EXPECT_EQ(123, cut);
}

TEST(NumericScanner, FloatReader)
{
	struct SCase
	{
		const char* m_Text;
		bool m_Found;
		float m_Value;
	};
	const SCase kCases[] = {
		{"1.5e3", true, 1500.0f},  {"-inf", true, -kInfF}, {"1.", false, 0},        {"1e", false, 0},
		{".5", true, 0.5f},        {"1.#INF ", true, kInfF}, {"1.#INF", false, 0},  {"1e+", false, 0},
		{"1e+x", false, 0},        {"-2.5E-1", true, -0.25f}, {"0e400", true, 0}, {"1e40", true, kInfF},
		{"x", false, 0},           {"  7  ", true, 7.0f},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Text);
		float value = 0;
		const char* stop = CNumericScanner::UnsafeScanFloat(value, c.m_Text, nullptr);
		EXPECT_EQ(c.m_Found, stop != nullptr);
		if (c.m_Found)
		{
			EXPECT_EQ(c.m_Value, value);
			EXPECT_EQ(strlen(c.m_Text), (size_t)(stop - c.m_Text));
		}
		const std::vector<u16> units = Units(c.m_Text);
		float value16 = 1;
		EXPECT_EQ(c.m_Found, Consumed16(value16, units) != ~0u);
		EXPECT_EQ(c.m_Found ? c.m_Value : 0.0f, value16);
	}
}

TEST(NumericScanner, GeneralReader)
{
	struct SCase
	{
		const char* m_Text;
		bool m_AllowFp;
		u32 m_Consumed; // 0: no number
		bool m_IsInt;
		s64 m_Int;
		double m_Fp;
	};
	const SCase kCases[] = {
		{"12.5", false, 2, true, 12, 0},
		{"12.5", true, 4, false, 0, 12.5},
		{"7f", true, 1, true, 7, 0},
		{"7.0f", true, 4, false, 0, 7.0},
		{"1.0001h", true, 7, false, 0, 1.0},
		{"70000.0h", true, 8, false, 0, 70016.0},   // the top exponent reads as a number
		{"200000.0h", true, 9, false, 0, 65536.0},  // too large: the infinity bits, read back as 65536
		{"0.00001h", true, 8, false, 0, 0.0},       // below 2^-14: zero
		{"- 5", false, 3, true, -5, 0},
		{" -5", false, 0, true, 0, 0},
		{"+0x1F", false, 5, true, 31, 0},
		{"0b", false, 2, true, 0, 0},
		{"0x10.5", true, 6, false, 0, 16.5},
		{"9223372036854775807", false, 19, true, 9223372036854775807ll, 0},
		{"18446744073709551616", true, 20, false, 0, 18446744073709551616.0},
		{"18446744073709551616", false, 0, true, 0, 0},
		{"9223372036854775808", false, 0, true, 0, 0},
		{"1e400", true, 5, false, 0, 3.4028234663852886e38},
		{"1e39", true, 4, false, 0, 3.4028234663852886e38},
		{"1e-400", true, 6, false, 0, 0.0},
		{"1e-39", true, 5, false, 0, 0.0},
		{"2e", true, 2, false, 0, 2.0},
		{"-inf", true, 4, false, 0, -std::numeric_limits<double>::infinity()},
		{"infinity x", true, 8, false, 0, std::numeric_limits<double>::infinity()},
		{"info", true, 0, true, 0, 0},
		{".25", true, 3, false, 0, 0.25},
		{".", true, 0, true, 0, 0},
		{".25", false, 0, true, 0, 0},
		{"", true, 0, true, 0, 0},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(std::string(c.m_Text) + (c.m_AllowFp ? " fp" : " int"));
		CNumericScanner::SNumber number;
		const u32 consumed = CNumericScanner::ScanNumber(c.m_Text, number, c.m_AllowFp);
		EXPECT_EQ(c.m_Consumed, consumed);
		if (consumed != 0)
		{
			EXPECT_EQ(c.m_IsInt ? CNumericScanner::SNumber::Type_Int : CNumericScanner::SNumber::Type_Fp,
					  number.m_Type);
			if (c.m_IsInt)
				EXPECT_EQ(c.m_Int, number.m_ValueInt);
			else
				EXPECT_DOUBLE_EQ(c.m_Fp, number.m_ValueFp);
		}
		const std::vector<u16> units = Units(c.m_Text);
		CNumericScanner::SNumber number16;
		EXPECT_EQ(consumed, CNumericScanner::ScanNumber(number16, View(units), c.m_AllowFp));
	}
	// A 16-bit unit above 127 stops the number like an unknown character.
	const u16 wide[] = {'1', '2', 0x0663, '4'};
	CNumericScanner::SNumber number;
	EXPECT_EQ(2u, CNumericScanner::ScanNumber(number, TMemoryView<u16 const>(wide), false));
	EXPECT_EQ(12, number.m_ValueInt);
	EXPECT_EQ(0u, CNumericScanner::ScanNumber(number, TMemoryView<u16 const>(), true));
}

TEST(NumericScanner, ScanHex)
{
	const char* text = "DeadBeef01g";
	u64 v64 = 1;
	EXPECT_EQ(text + 10, CNumericScanner::ScanHex(v64, text, text + 11));
	EXPECT_EQ(0xDEADBEEF01ull, v64);
	u32 v32 = 1;
	EXPECT_EQ(text + 10, CNumericScanner::ScanHex(v32, text, text + 11)); // wraps
	EXPECT_EQ(0xADBEEF01u, v32);
	EXPECT_EQ(text + 10, CNumericScanner::ScanHex(v32, text + 10, text + 11));
	EXPECT_EQ(0u, v32);
	EXPECT_EQ(nullptr, CNumericScanner::ScanHex(v32, text, text));
}

TEST(NumericScanner, AgreesWithCLibraryOnRandomTexts)
{
	std::mt19937_64 rng(7);
	char text[96];
	for (u32 i = 0; i < 1000000; ++i)
	{
		const u32 kind = i % 4;
		if (kind == 0)
		{
			// 64-bit integers of every magnitude through the general reader.
			s64 v = (s64)(rng() >> (rng() % 64));
			if (rng() & 1)
				v = -v;
			snprintf(text, sizeof(text), "%lld", (long long)v);
			CNumericScanner::SNumber number;
			ASSERT_EQ(strlen(text), CNumericScanner::ScanNumber(text, number, false)) << text;
			ASSERT_EQ(CNumericScanner::SNumber::Type_Int, number.m_Type);
			ASSERT_EQ(strtoll(text, nullptr, 10), number.m_ValueInt) << text;
		}
		else if (kind == 1)
		{
			// 32-bit integers, decimal or hexadecimal, through the integer reader.
			const u32 v = (u32)(rng() >> (rng() % 64));
			const bool hex = (rng() & 1) != 0;
			snprintf(text, sizeof(text), hex ? " 0x%x " : "%d ", hex ? v : (u32)(s32)v);
			s32 value = 0;
			ASSERT_EQ(text + strlen(text), CNumericScanner::UnsafeScanI32(value, text, nullptr)) << text;
			ASSERT_EQ((s32)strtoll(text, nullptr, 0), value) << text;
		}
		else
		{
			// Decimal texts: up to 9 integer digits, up to 9 fraction digits,
			// an exponent that stays in the float range.
			std::string s = (rng() & 1) ? "-" : "";
			const u32 intDigits = (u32)(rng() % 10);
			const u32 fracDigits = (u32)(rng() % 10);
			for (u32 d = 0; d < intDigits; ++d)
				s += (char)('0' + rng() % 10);
			if (intDigits == 0 || fracDigits != 0)
			{
				s += '.';
				s += (char)('0' + rng() % 10);
				for (u32 d = 1; d < fracDigits; ++d)
					s += (char)('0' + rng() % 10);
			}
			const bool withExponent = kind == 3;
			if (withExponent)
				s += "e" + std::to_string((int)(rng() % 50) - 30);
			float value = 0;
			ASSERT_NE(nullptr, CNumericScanner::UnsafeScanFloat(value, s.c_str(), nullptr)) << s;
			const float expected = strtof(s.c_str(), nullptr);
			if (fabsf(expected) >= std::numeric_limits<float>::min())
				ASSERT_LE(UlpDistance(expected, value), 1u) << s << " " << value << " " << expected;
			else
				ASSERT_LE(fabsf(value - expected), std::numeric_limits<float>::denorm_min()) << s;

			// The general reader scales its exponent by single-precision powers.
			CNumericScanner::SNumber number;
			ASSERT_EQ(s.size(), CNumericScanner::ScanNumber(s.c_str(), number, true)) << s;
			const double expectedD = strtod(s.c_str(), nullptr);
			const double got = number.m_Type == CNumericScanner::SNumber::Type_Fp ? number.m_ValueFp
																				 : (double)number.m_ValueInt;
			if (fabs(expectedD) >= (double)std::numeric_limits<float>::min() || !withExponent)
			{
				ASSERT_LE(fabs(got - expectedD), fabs(expectedD) * (withExponent ? 1e-7 : 1e-14)) << s;
			}
		}
	}
}
