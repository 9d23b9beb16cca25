#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_buffer/kr_native_string_utils.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <limits>
#include <random>
#include <string>

using namespace QuarzelFX;

namespace
{
	// Formats with the dialect engine from a small stack buffer, so that long
	// texts also go through the move to the heap.
	std::string VFmt(const char* format, va_list args)
	{
		char storage[24];
		u32 count = 0xDEADu;
		char* text = SNativeStringUtils::VAFormat(storage, storage + sizeof(storage), count, format, args);
		if (text == nullptr)
			return "<null>";
		std::string result(text, count);
		if (text != storage)
			Mem::_RawFree(text);
		return result;
	}

	std::string Fmt(const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		std::string result = VFmt(format, args);
		va_end(args);
		return result;
	}

	struct SUnknownConversionCatcher
	{
		static unsigned s_Count;
		static std::string s_Message;
		static Assert::EResult s_Answer;
		static Assert::EResult Catch(const char*, const char*, int, const char* failed, const char*,
									 const char* message)
		{
			++s_Count;
			s_Message = std::string(failed) + "|" + message;
			return s_Answer;
		}
	};
	unsigned SUnknownConversionCatcher::s_Count = 0;
	std::string SUnknownConversionCatcher::s_Message;
	Assert::EResult SUnknownConversionCatcher::s_Answer = Assert::Result_Skip;
}

TEST(Printf, DialectEdgeCases)
{
	struct SCase
	{
		const char* m_What;
		const char* m_Expected;
		std::string m_Got;
	};
	const double kInf = std::numeric_limits<double>::infinity();
	const SCase kCases[] = {
		{"%5d -42", "-   42", Fmt("%5d", -42)},
		{"%05d 42", "00042", Fmt("%05d", 42)},
		{"%-5d| 42", "42   |", Fmt("%-5d|", 42)},
		{"%+u 7", "+7", Fmt("%+u", 7u)},
		{"% d 7", " 7", Fmt("% d", 7)},
		{"%#x 255", "0xff", Fmt("%#x", 255u)},
		{"%#X 255", "0xFF", Fmt("%#X", 255u)},
		{"%#b 5", "0b101", Fmt("%#b", 5u)},
		{"%x 0", "0", Fmt("%x", 0u)},
		{"%p null", "0x0000000000000000", Fmt("%p", (void*)nullptr)},
		{"%s null", "(null)", Fmt("%s", (const char*)nullptr)},
		{"%.2s null", "(null)", Fmt("%.2s", (const char*)nullptr)},
		{"%5s ab", "   ab", Fmt("%5s", "ab")},
		{"%-5s ab", "   ab", Fmt("%-5s", "ab")},
		{"%f 100", "100.0000000", Fmt("%f", 100.0)},
		{"%lf 0", "0.0000000000000000", Fmt("%lf", 0.0)},
		{"%f -0.0", "-0.0000000", Fmt("%f", -0.0)},
		{"%.2f 0.0996", "0.10", Fmt("%.2f", 0.0996)},
		{"%.0f 2.5", "3", Fmt("%.0f", 2.5)},
		{"%.0f 0.96", "1.", Fmt("%.0f", 0.96)},
		{"%.3le 12345.678", "1.235e+04", Fmt("%.3le", 12345.678)},
		{"%x with a 64-bit value", "89abcdef", Fmt("%x", (u64)0x0123456789ABCDEFull)},
		{"%lx with a 64-bit value", "123456789abcdef", Fmt("%lx", (u64)0x0123456789ABCDEFull)},
		{"%f inf", "#Inf", Fmt("%f", kInf)},
		{"%f -inf", "#-Inf", Fmt("%f", -kInf)},
		{"%f nan", "#NaN", Fmt("%f", std::numeric_limits<double>::quiet_NaN())},
		{"%le inf", "#Inf", Fmt("%le", kInf)},
	};
	for (const SCase& c : kCases)
		EXPECT_EQ(c.m_Expected, c.m_Got) << c.m_What;
}

TEST(Printf, DialectRules)
{
	struct SCase
	{
		const char* m_What;
		const char* m_Expected;
		std::string m_Got;
	};
	const SCase kCases[] = {
		// integers: the most negative values, 64-bit forms, binary, width after the prefix
		{"%d INT_MIN", "-2147483648", Fmt("%d", (int)0x80000000)},
		{"%ld INT64_MIN", "-9223372036854775808", Fmt("%ld", std::numeric_limits<s64>::min())},
		{"%lu UINT64_MAX", "18446744073709551615", Fmt("%lu", ~0ull)},
		{"%lb", "1000000000000000000000000000000000000000000000000000000000000000", Fmt("%lb", 1ull << 63)},
		{"%#08x", "0x000000ff", Fmt("%#08x", 255u)},
		{"%l8x", "      ff", Fmt("%l8x", (u64)255)},
		{"%+05d", "+00042", Fmt("%+05d", 42)},
		{"%-05d", "42   ", Fmt("%-05d", 42)},
		{"%.3d precision ignored", "7", Fmt("%.3d", 7)},
		{"%c width ignored", "A", Fmt("%5c", 'A')},
		{"%P", "0x00000000DEADBEEF", Fmt("%P", (void*)(ureg)0xDEADBEEFu)},
		{"%.3s", "abc", Fmt("%.3s", "abcdef")},
		{"literal %%", "100%", Fmt("100%%")},
		// fixed notation: carries, padding, signs
		{"%.1f 9.96", "10.0", Fmt("%.1f", 9.96)},
		{"%.2lf 0.9951", "1.00", Fmt("%.2lf", 0.9951)},
		{"%.2f 0.0006", "0.00", Fmt("%.2f", 0.0006)},
		{"%.2f 0.006", "0.01", Fmt("%.2f", 0.006)},
		{"%8.2f", "       3.14", Fmt("%8.2f", 3.14159)},
		{"%08.2f", "00000003.14", Fmt("%08.2f", 3.14159)},
		{"%+.1f", "+1.5", Fmt("%+.1f", 1.5)},
		{"% .1f", " 1.5", Fmt("% .1f", 1.5)},
		{"%.3lf 1e-10", "0.000", Fmt("%.3lf", 1e-10)},
		{"%.3lf 123456.789", "123456.789", Fmt("%.3lf", 123456.789)},
		// scientific notation: the carry moves the exponent
		{"%.2e 9.9999999", "1.00e+01", Fmt("%.2le", 9.9999999)},
		{"%.1E 0.00012", "1.2E-04", Fmt("%.1E", 0.00012)},
		{"%.2le 1e300", "1.00e+300", Fmt("%.2le", 1e300)},
		{"%.2le 1e-300", "1.00e-300", Fmt("%.2le", 1e-300)},
		{"%.2le denormal", "4.94e-324", Fmt("%.2le", 4.9406564584124654e-324)},
		{"%.0e 5", "5e+00", Fmt("%.0e", 5.0)},
	};
	for (const SCase& c : kCases)
		EXPECT_EQ(c.m_Expected, c.m_Got) << c.m_What;
}

TEST(Printf, SPrintSingleValues)
{
	char buffer[64];
	auto Text = [&](u32 n) { return std::string(buffer, n); };
	EXPECT_EQ("005", Text(SNativeStringUtils::SPrint(buffer, 64, 5, FormatInt_Decimal, 3)));
	EXPECT_EQ("  5", Text(SNativeStringUtils::SPrint(buffer, 64, 5, (EPrintFmtInt)(FormatInt_Decimal | FormatInt_PadWithSpaces), 3)));
	EXPECT_EQ("-12", Text(SNativeStringUtils::SPrint(buffer, 64, -12, FormatInt_Decimal, 0)));
	EXPECT_EQ("ffffffff", Text(SNativeStringUtils::SPrint(buffer, 64, (s32)-1, FormatInt_Hexadecimal, 0)));
	EXPECT_EQ("FFFFFFFFFFFFFFFE", Text(SNativeStringUtils::SPrint(buffer, 64, (s64)-2, FormatInt_HexadecimalUppercase, 0)));
	EXPECT_EQ("00101", Text(SNativeStringUtils::SPrint(buffer, 64, 5u, FormatInt_Binary, 5)));
	EXPECT_EQ("18446744073709551615", Text(SNativeStringUtils::SPrint(buffer, 64, (u64)~0ull, FormatInt_Decimal, 1)));
	// One character more than written must be free.
	EXPECT_EQ(0u, SNativeStringUtils::SPrint(buffer, 3, 123, FormatInt_Decimal, 0));
	EXPECT_EQ(2u, SNativeStringUtils::SPrint(buffer, 3, 12, FormatInt_Decimal, 0));
	EXPECT_EQ(0u, SNativeStringUtils::SPrint(buffer, 0, 1, FormatInt_Decimal, 0));

	EXPECT_EQ("1.2345000e+4", Text(SNativeStringUtils::SPrint(buffer, 64, 12345.0f, FormatFp_ShortScientificNotation)));
	EXPECT_EQ("1.2345e+04", Text(SNativeStringUtils::SPrint(buffer, 64, 12345.0, FormatFp_ScientificNotation, 4)));
	EXPECT_EQ("2.50", Text(SNativeStringUtils::SPrint(buffer, 64, 2.5f, FormatFp_Standard, 2)));
	EXPECT_EQ("#-Inf", Text(SNativeStringUtils::SPrint(buffer, 64, -std::numeric_limits<double>::infinity(), FormatFp_Standard)));
	// R = max(S, 1) + P + 3 must be free: "2.50" needs 1 + 2 + 3 = 6.
	EXPECT_EQ(0u, SNativeStringUtils::SPrint(buffer, 5, 2.5f, FormatFp_Standard, 2));
	EXPECT_EQ(4u, SNativeStringUtils::SPrint(buffer, 6, 2.5f, FormatFp_Standard, 2));
}

TEST(Printf, StorageMovesToHeapWhenFull)
{
	const std::string longText(300, 'x');
	char storage[16];
	u32 count = 0;
	char* text = SNativeStringUtils::Format(storage, storage + sizeof(storage), count, "<%s|%d>", longText.c_str(), 12345);
	ASSERT_NE(nullptr, text);
	EXPECT_NE(storage, text);
	EXPECT_EQ(longText.size() + 8, count);
	EXPECT_EQ("<" + longText + "|12345>", std::string(text, count));
	Mem::_RawFree(text);

	// Text that fits stays in the caller's storage.
	text = SNativeStringUtils::Format(storage, storage + sizeof(storage), count, "%d", 42);
	EXPECT_EQ(storage, text);
	EXPECT_EQ("42", std::string(text, count));

	// Heap storage is resized in place of being copied: the caller's block
	// belongs to the result afterwards (a leak or a double free would show here).
	char* heap = (char*)Mem::_RawAlloc(8, 0);
	ASSERT_NE(nullptr, heap);
	text = SNativeStringUtils::Format(heap, heap + 8, count, "%s", longText.c_str());
	ASSERT_NE(nullptr, text);
	EXPECT_EQ(longText, std::string(text, count));
	Mem::_RawFree(text);

	// No storage at all: the engine takes a block of its own.
	text = SNativeStringUtils::Format(nullptr, nullptr, count, "%s", "abc");
	ASSERT_NE(nullptr, text);
	EXPECT_EQ("abc", std::string(text, count));
	Mem::_RawFree(text);

	// A width that cannot be stored fails cleanly and leaves the count alone.
	count = 77;
	EXPECT_EQ(nullptr, SNativeStringUtils::Format(storage, storage + sizeof(storage), count, "%4294967295d", 1));
	EXPECT_EQ(77u, count);
}

TEST(Printf, UnknownConversionStopsAndAssertsOnce)
{
	const Assert::CbCatcher previous = Assert::Catcher();
	Assert::SetCatcher(&SUnknownConversionCatcher::Catch);
	SUnknownConversionCatcher::s_Count = 0;
	SUnknownConversionCatcher::s_Answer = Assert::Result_Skip;

	struct SCase
	{
		const char* m_Format;
		const char* m_Expected;
	};
	const SCase kCases[] = {
		{"a%8lx b %d", "a"},   // 'l' after the width is the conversion
		{"%d %i %d", "1 "},     // later arguments are never read by the wrong conversion
		{"x%5%", "x"},          // '%' after a width
		{"%*d", ""},
		{"end%", "end"},        // '%' that ends the format
	};
	for (const SCase& c : kCases)
	{
		const unsigned before = SUnknownConversionCatcher::s_Count;
		EXPECT_EQ(c.m_Expected, Fmt(c.m_Format, 1, 2, 3)) << c.m_Format;
		EXPECT_EQ(before + 1, SUnknownConversionCatcher::s_Count) << c.m_Format;
	}
	Fmt("%q");
	EXPECT_EQ("false|Unknown format string specified: 'q'", SUnknownConversionCatcher::s_Message);

	// Ignoring it for good silences it for the rest of the run.
	SUnknownConversionCatcher::s_Answer = Assert::Result_Ignore;
	Fmt("%q");
	const unsigned silenced = SUnknownConversionCatcher::s_Count;
	EXPECT_EQ("ab", Fmt("ab%qcd"));
	EXPECT_EQ(silenced, SUnknownConversionCatcher::s_Count);
	Assert::SetCatcher(previous);
}

TEST(Printf, AgreesWithCLibraryOnPlainConversions)
{
	std::mt19937_64 rng(0x5EED);
	char expected[256];
	char text[64];
	const char* const kFormats[] = {"%d", "%u", "%x", "%X", "%s", "%c", "[%d|%x]"};
	for (u32 i = 0; i < 1000000; ++i)
	{
		const u32 which = (u32)(rng() % QZ_ARRAY_COUNT(kFormats));
		const char* format = kFormats[which];
		// Values of every magnitude, not only large ones.
		const u64 bits = rng() >> (rng() % 64);
		const u32 v32 = (u32)bits;
		int n;
		std::string got;
		if (which == 4)
		{
			const u32 length = (u32)(rng() % 40);
			for (u32 k = 0; k < length; ++k)
				text[k] = (char)(1 + rng() % 255);
			text[length] = 0;
			n = snprintf(expected, sizeof(expected), format, text);
			got = Fmt(format, text);
		}
		else if (which == 5)
		{
			n = snprintf(expected, sizeof(expected), format, (int)(v32 & 0xFF));
			got = Fmt(format, (int)(v32 & 0xFF));
		}
		else if (which == 6)
		{
			n = snprintf(expected, sizeof(expected), format, (int)v32, (u32)(bits >> 32));
			got = Fmt(format, (int)v32, (u32)(bits >> 32));
		}
		else
		{
			n = snprintf(expected, sizeof(expected), format, v32);
			got = Fmt(format, v32);
		}
		ASSERT_EQ(std::string(expected, (size_t)n), got) << format << " " << bits;
	}
}

TEST(Printf, FloatingPointDigitsReadBackClosely)
{
	// The digit generator is the dialect's own; its text must still read back
	// as the value within a few units of the last printed place.
	std::mt19937_64 rng(42);
	for (u32 i = 0; i < 200000; ++i)
	{
		double value;
		u64 bits;
		do
		{
			bits = rng();
			memcpy(&value, &bits, 8);
		} while (!isfinite(value));
		const std::string d = Fmt("%.15le", value);
		const double back = strtod(d.c_str(), nullptr);
		ASSERT_LE(fabs(back - value), fabs(value) * 2e-15) << d << " " << value << " " << bits;

		const float f = (float)ldexp((double)(rng() % 0xFFFFFF + 1), (int)(rng() % 200) - 150);
		const std::string s = Fmt("%.6e", (double)f);
		const double backF = strtod(s.c_str(), nullptr);
		ASSERT_LE(fabs(backF - f), fabs(f) * 1.5e-6) << s << " " << f;

		const double fixed = ldexp((double)(rng() >> 11), -33) * ((rng() & 1) ? 1 : -1);
		const std::string x = Fmt("%.6lf", fixed);
		ASSERT_LE(fabs(strtod(x.c_str(), nullptr) - fixed), 0.5e-6 + fabs(fixed) * 1e-15) << x << " " << fixed;
	}
}

TEST(Printf, CLibraryPathTruncatesAndTerminates)
{
	char small[8];
	EXPECT_EQ(7u, SNativeStringUtils::SPrintf(small, "%s", "0123456789"));
	EXPECT_STREQ("0123456", small);
	EXPECT_EQ(3u, SNativeStringUtils::SPrintf(small, "%d", 123));
	EXPECT_STREQ("123", small);
	char one[1];
	EXPECT_EQ(0u, SNativeStringUtils::SPrintf(one, 1, "%s", "abc"));
	EXPECT_EQ(0, one[0]);
}
