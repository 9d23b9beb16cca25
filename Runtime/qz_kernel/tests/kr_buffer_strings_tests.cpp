#include "layer_0/kr_buffer/kr_buffer_charset.h"
#include "layer_0/kr_buffer/kr_buffer_internals.h"
#include "layer_0/kr_buffer/kr_native_string_utils.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <gtest/gtest.h>

#include <ctype.h>
#include <string.h>

#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	// 16-byte aligned storage with a zero tail, as the string containers keep it.
	struct SAlignedText
	{
		alignas(16) char m_Data[96];
		explicit SAlignedText(const char* text)
		{
			memset(m_Data, 0, sizeof(m_Data));
			strcpy(m_Data, text);
		}
	};
}

TEST(BufferCharset, ClassTableAgainstDefinition)
{
	const SBufferCharsetFlags& t = kr_buffer_char_lookups;
	EXPECT_EQ(0x2002, t.flags[0]);
	EXPECT_TRUE(t.Is(0, BufferCharFlag_NVSpace));
	EXPECT_TRUE(t.Is('\t', BufferCharFlag_Print));
	EXPECT_EQ(0x1042, t.flags[(u8)'\n']);
	EXPECT_EQ(0x2042, t.flags[(u8)'\v']);
	EXPECT_EQ(0x0830, t.flags[(u8)'_']);
	for (u32 c = 0x80; c < 256; ++c)
		EXPECT_EQ(BufferCharFlag_CNTRL, t.flags[c]) << c;
	// Against the C library's classification for the 7-bit range.
	for (u32 c = 1; c < 128; ++c)
	{
		SCOPED_TRACE(c);
		EXPECT_EQ(!!isdigit(c), t.Is(c, BufferCharFlag_Digit));
		EXPECT_EQ(!!isxdigit(c), t.Is(c, BufferCharFlag_XDigit));
		EXPECT_EQ(!!isupper(c), t.Is(c, BufferCharFlag_Upper));
		EXPECT_EQ(!!islower(c), t.Is(c, BufferCharFlag_Lower));
		EXPECT_EQ(!!isspace(c), t.Is(c, BufferCharFlag_Space));
		EXPECT_EQ(!!ispunct(c), t.Is(c, BufferCharFlag_Punct));
		EXPECT_EQ(c >= '0' && c <= '7', t.Is(c, BufferCharFlag_ODigit));
		EXPECT_EQ(c == '0' || c == '1', t.Is(c, BufferCharFlag_BDigit));
		EXPECT_EQ(isalpha(c) || c == '_', t.Is(c, BufferCharFlag_IDST));
		EXPECT_EQ((u8)toupper(c), t.upper[c]);
		EXPECT_EQ((u8)tolower(c), t.lower[c]);
	}
	EXPECT_EQ(0xE9, t.upper[0xE9]);
	EXPECT_EQ(255, CBufferInternals::m_FastBlockSkipLookup[(u8)'{']);
	EXPECT_EQ(0, CBufferInternals::m_FastBlockSkipLookup[(u8)'a']);
}

TEST(NativeStringUtils, BlockRoutines)
{
	for (const char* text : {"", "a", "0123456789abcde", "0123456789abcdef", "0123456789abcdef0123456789"})
	{
		SAlignedText s(text);
		EXPECT_EQ(strlen(text), SNativeStringUtils::Length_16(s.m_Data)) << text;
		EXPECT_EQ(strlen(text), SNativeStringUtils::Length(text));
	}
	EXPECT_EQ(0u, SNativeStringUtils::Length_16(nullptr));
	EXPECT_EQ(0u, SNativeStringUtils::Length(nullptr));

	SAlignedText a("abcdefghijklmnopqrstu"), b("abcdefghijklmnopqrstX"), c("xbc");
	EXPECT_TRUE(SNativeStringUtils::Equal_16(a.m_Data, b.m_Data, 20));
	EXPECT_FALSE(SNativeStringUtils::Equal_16(a.m_Data, b.m_Data, 21));
	EXPECT_FALSE(SNativeStringUtils::Equal_16(a.m_Data, c.m_Data, 0)); // first bytes differ
	EXPECT_EQ(1, SNativeStringUtils::Compare_16(a.m_Data, b.m_Data, 21));
	EXPECT_EQ(-1, SNativeStringUtils::Compare_16(b.m_Data, a.m_Data, 21));
	EXPECT_EQ(0, SNativeStringUtils::Compare_16(a.m_Data, b.m_Data, 20));
	SAlignedText hi("\xF0"), lo("\x10");
	EXPECT_EQ(1, SNativeStringUtils::Compare_16(hi.m_Data, lo.m_Data, 1)); // unsigned bytes
	SAlignedText upper("ABCDEFGHIJKLMNOPQRSTU");
	EXPECT_TRUE(SNativeStringUtils::EqualCase_16(a.m_Data, upper.m_Data, 21));
	EXPECT_EQ(0, SNativeStringUtils::CompareCase_16(a.m_Data, upper.m_Data, 21));
	EXPECT_EQ(-1, SNativeStringUtils::CompareCase_16(upper.m_Data, b.m_Data, 21));

	SAlignedText r("abcdefghijklmnopq");
	SNativeStringUtils::Reverse_16(r.m_Data, 17);
	EXPECT_STREQ("qponmlkjihgfedcba", r.m_Data);

	SAlignedText src("a.b.c.d.e.f.g.h.i");
	SAlignedText dst("");
	memset(dst.m_Data, 'Z', sizeof(dst.m_Data));
	SNativeStringUtils::Replace_16(dst.m_Data, src.m_Data, 17, '.', '/');
	EXPECT_STREQ("a/b/c/d/e/f/g/h/i", dst.m_Data);
	// Replacing zero bytes must not overwrite the zero tail.
	SNativeStringUtils::Replace_16(dst.m_Data, src.m_Data, 17, 0, '!');
	EXPECT_STREQ("a.b.c.d.e.f.g.h.i", dst.m_Data);

	char mixed[] = "Hello, World \xE9";
	SNativeStringUtils::Uppercase(mixed, (u32)strlen(mixed));
	EXPECT_STREQ("HELLO, WORLD \xE9", mixed);
	SNativeStringUtils::Lowercase(mixed, (u32)strlen(mixed));
	EXPECT_STREQ("hello, world \xE9", mixed);
}

TEST(NativeStringUtils, PrefixSuffixContains)
{
	typedef SNativeStringUtils U;
	struct SCase
	{
		const char* m_Str;
		const char* m_Pattern;
		bool m_StartsWith, m_StartsWithCase, m_EndsWith, m_EndsWithCase, m_Contains, m_ContainsCase;
	};
	const SCase kCases[] = {
		{"abcdef", "abc", true, true, false, false, true, true},
		{"abcdef", "ABC", false, true, false, false, false, true},
		{"abcdef", "DEF", false, false, false, true, false, true},
		{"abcdef", "def", false, false, true, true, true, true},
		{"abcdef", "cD", false, false, false, false, false, true},
		{"ab", "abc", false, false, false, false, false, false},
		{"", "", true, true, true, true, false, true},
		{"abc", "", true, true, true, true, true, true},
		{nullptr, "a", false, false, false, false, false, false},
		{nullptr, nullptr, true, true, true, true, true, true},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(std::string(c.m_Str ? c.m_Str : "(null)") + " / " + (c.m_Pattern ? c.m_Pattern : "(null)"));
		EXPECT_EQ(c.m_StartsWith, U::StartsWith(c.m_Str, c.m_Pattern));
		EXPECT_EQ(c.m_StartsWithCase, U::StartsWithCase(c.m_Str, c.m_Pattern));
		EXPECT_EQ(c.m_EndsWith, U::EndsWith(c.m_Str, c.m_Pattern));
		EXPECT_EQ(c.m_EndsWithCase, U::EndsWithCase(c.m_Str, c.m_Pattern));
		EXPECT_EQ(c.m_Contains, U::Contains(c.m_Str, c.m_Pattern));
		EXPECT_EQ(c.m_ContainsCase, U::ContainsCase(c.m_Str, c.m_Pattern));
	}
	// Given lengths: a prefix longer than the given string length fails, and the
	// suffix is taken at the given end.
	EXPECT_FALSE(U::StartsWith("abcdef", "abc", 2));
	EXPECT_TRUE(U::EndsWith("abcdef", "cd", 4));
	EXPECT_TRUE(U::StartsWith("abcdef", "abX", 0, 2));
}

TEST(NativeStringUtils, WildcardMatching)
{
	struct SCase
	{
		const char* m_Pattern;
		const char* m_Buffer;
		bool m_Match, m_MatchCase, m_WithInhibitors;
	};
	const SCase kCases[] = {
		{"*.txt", "dir/a.txt", true, true, true},
		{"a?c", "abc", true, true, true},
		{"a*", "", false, false, false},
		{"**", "", true, true, true},
		{"", "", true, true, true},
		{"", "a", false, false, false},
		{"A*", "abc", false, true, false},
		{"a\\*", "a*", false, false, true},
		{"a\\*", "ab", false, false, false},
		{"a\\?", "a?", false, false, true},
		{"a\\?", "ab", false, false, false},
		{"a\\\\", "a\\", false, false, true},
		{"a\\", "a", false, false, false},
		{"*b*d", "abxbcd", true, true, true},
		{"*b*d", "abxbcde", false, false, false},
		{"a*b*c*", "aXbYc", true, true, true},
		{"*aab", "aaaab", true, true, true},
		{"?", "", false, false, false},
		{"*?", "x", true, true, true},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(std::string(c.m_Pattern) + " ~ " + c.m_Buffer);
		EXPECT_EQ(c.m_Match, SNativeStringUtils::Match(c.m_Pattern, c.m_Buffer));
		EXPECT_EQ(c.m_MatchCase, SNativeStringUtils::MatchCase(c.m_Pattern, c.m_Buffer));
		EXPECT_EQ(c.m_WithInhibitors, SNativeStringUtils::MatchWithInhibitors(c.m_Pattern, c.m_Buffer));
	}
	EXPECT_TRUE(SNativeStringUtils::MatchCaseWithInhibitors("A\\*B", "a*b"));
}

TEST(NativeStringUtils, EscapeAndUnescape)
{
	char out[64];
	EXPECT_EQ(4u, SNativeStringUtils::Escape("\t\"", out));
	EXPECT_STREQ("\\t\\\"", out);
	EXPECT_EQ(1u, SNativeStringUtils::Escape_NoWitespace("\t", out, 1));
	EXPECT_STREQ("\t", out);
	EXPECT_EQ(18u, SNativeStringUtils::Escape("\a\b\t\n\v\f\r'\\", out));
	EXPECT_STREQ("\\a\\b\\t\\n\\v\\f\\r\\'\\\\", out);
	// The length form copies a zero byte like any other.
	EXPECT_EQ(3u, SNativeStringUtils::Escape(std::string("a\0b", 3).c_str(), out, 3));
	EXPECT_EQ(0, memcmp(out, "a\0b", 4));

	EXPECT_EQ(1u, SNativeStringUtils::Unescape("\\q", out));
	EXPECT_STREQ("q", out);
	EXPECT_EQ(1u, SNativeStringUtils::Unescape("a\\", out)); // trailing backslash dropped
	EXPECT_STREQ("a", out);
	// Round trip of every byte value through the length forms.
	char all[256], escaped[520], back[260];
	for (u32 i = 0; i < 256; ++i)
		all[i] = (char)i;
	const u32 n = SNativeStringUtils::Escape(all, escaped, 256);
	EXPECT_EQ(256u, SNativeStringUtils::Unescape(escaped, back, n));
	EXPECT_EQ(0, memcmp(all, back, 256));
	// In place.
	char inPlace[] = "ab\\tc\\\\d";
	EXPECT_EQ(6u, SNativeStringUtils::Unescape(inPlace, inPlace));
	EXPECT_STREQ("ab\tc\\d", inPlace);
}

TEST(NativeStringUtils, Explode)
{
	char text[] = "  a,,b  ";
	u32 count = 99;
	const char** tokens = SNativeStringUtils::Explode(text, " ,", &count);
	ASSERT_NE(nullptr, tokens);
	ASSERT_EQ(2u, count);
	EXPECT_STREQ("a", tokens[0]);
	EXPECT_STREQ("b", tokens[1]);
	EXPECT_EQ(nullptr, tokens[2]);
	Mem::_RawFree(tokens);

	char separatorsOnly[] = ",,,";
	count = 99;
	EXPECT_EQ(nullptr, SNativeStringUtils::Explode(separatorsOnly, ",", &count));
	EXPECT_EQ(0u, count);
	count = 99;
	EXPECT_EQ(nullptr, SNativeStringUtils::Explode(nullptr, ",", &count));
	EXPECT_EQ(0u, count);

	char one[] = "single";
	tokens = SNativeStringUtils::Explode(one, ",", nullptr);
	ASSERT_NE(nullptr, tokens);
	EXPECT_STREQ("single", tokens[0]);
	EXPECT_EQ(nullptr, tokens[1]);
	Mem::_RawFree(tokens);
}

TEST(NativeStringUtils, Comments)
{
	struct SCase
	{
		const char* m_In;
		const char* m_Out; // null: Uncomment fails
	};
	const SCase kCases[] = {
		{"a = \"x//y\"; // note", "a = \"x//y\";        "},
		{"a /* one\ntwo */ b", "a       \n       b"},
		{"a /* one\r\ntwo */ b", "a       \r\n       b"},
		{"x // line\ny", "x        \ny"},
		{"\"esc \\\" // still string\" // c", "\"esc \\\" // still string\"     "},
		{"\\\"// not a string", "\\\"               "},
		{"a /* unclosed", nullptr},
		{"\"unterminated // x", nullptr},
		{"no comment", "no comment"},
		{"", ""},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_In);
		std::vector<char> text(c.m_In, c.m_In + strlen(c.m_In) + 1);
		const bool ok = SNativeStringUtils::Uncomment(text.data());
		EXPECT_EQ(c.m_Out != nullptr, ok);
		if (c.m_Out != nullptr)
		{
			EXPECT_STREQ(c.m_Out, text.data());
		}
	}
	EXPECT_TRUE(SNativeStringUtils::Uncomment(nullptr));

	bool success = false;
	EXPECT_EQ(2u, SNativeStringUtils::OffsetToNextComment("a //", &success));
	EXPECT_TRUE(success);
	EXPECT_EQ(4u, SNativeStringUtils::OffsetToNextComment("\"ab\\", &success));
	EXPECT_FALSE(success);
	EXPECT_EQ(7u, SNativeStringUtils::GetCommentLength("/* x */ y", &success));
	EXPECT_TRUE(success);
	EXPECT_EQ(5u, SNativeStringUtils::GetCommentLength("// a\\\nb", &success));
	EXPECT_EQ(6u, SNativeStringUtils::GetCommentLength("/* x \\", &success));
	EXPECT_FALSE(success);
	EXPECT_EQ(0u, SNativeStringUtils::GetCommentLength("x", &success));
	EXPECT_TRUE(success);
}

TEST(BufferParsingUtils, SkipBlock)
{
	struct SCase
	{
		const char* m_Text;
		u32 m_Start;
		u32 m_Expected;
	};
	const SCase kCases[] = {
		{"a{b}c}d", 0, 5},
		{"x\"}\"}", 0, 4},      // '}' inside a string is passed over
		{"\\}}", 0, 2},         // escaped brace
		{"{{}}}", 0, 4},
		{"abc", 0, 3},           // no end: the terminating zero
		{"\"abc", 0, 4},         // unterminated string
		{"\"a\\\r\n\"}", 0, 6}, // backslash takes a CR LF pair with it
		{"ab\\", 0, 3},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Text);
		EXPECT_EQ(c.m_Expected, SBufferParsingUtils::SkipBlock(c.m_Text, c.m_Start));
	}
}
