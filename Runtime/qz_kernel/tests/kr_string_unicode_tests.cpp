#include "layer_0/kr_string/kr_string_unicode.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <iconv.h>
#include <string.h>

#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	// Converts with glibc iconv; false when iconv rejects the input.
	bool Iconv(const char* to, const char* from, const void* in, size_t inBytes, std::string& out)
	{
		iconv_t cd = iconv_open(to, from);
		if (cd == (iconv_t)-1)
			return false;
		std::vector<char> buffer(inBytes * 4 + 16);
		char* src = (char*)in;
		char* dst = buffer.data();
		size_t left = inBytes, room = buffer.size();
		const size_t r = iconv(cd, &src, &left, &dst, &room);
		iconv_close(cd);
		if (r == (size_t)-1 || left != 0)
			return false;
		out.assign(buffer.data(), dst);
		return true;
	}

	std::u16string Units(const CStringUnicode& s) { return s.Empty() ? u"" : std::u16string((const char16_t*)s.Data(), s.Length()); }
	std::string Bytes(const CString& s) { return s.Empty() ? "" : std::string(s.Data(), s.Length()); }

	const char* const kCorpus[] = {
		"plain ASCII text",
		"accents: \xC3\xA9t\xC3\xA9, na\xC3\xAFve, \xC3\x85ngstr\xC3\xB6m",
		"CJK: \xE4\xB8\xAD\xE6\x96\x87\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
		"emoji: \xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD and \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7",
		"edges: \xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBD \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",
		"\xF0\x9D\x84\x9E music, \xE2\x82\xAC euro, \xCE\xA9 omega",
	};
}

TEST(StringUnicode, CorpusRoundTripsLikeIconv)
{
	for (const char* text : kCorpus)
	{
		SCOPED_TRACE(text);
		const size_t len = strlen(text);
		std::string utf16le, utf32le, back;
		ASSERT_TRUE(Iconv("UTF-16LE", "UTF-8", text, len, utf16le));
		ASSERT_TRUE(Iconv("UTF-32LE", "UTF-8", text, len, utf32le));
		const std::u16string expected16((const char16_t*)utf16le.data(), utf16le.size() / 2);

		// UTF-8 -> UTF-16
		const CStringUnicode fromUtf8 = CStringUnicode::FromUTF8(text);
		EXPECT_EQ(expected16, Units(fromUtf8));
		EXPECT_EQ(expected16, Units(CStringUnicode::FromUTF8(text, (u32)len)));

		// UTF-16 -> UTF-8
		ASSERT_TRUE(Iconv("UTF-8", "UTF-16LE", fromUtf8.Data(), fromUtf8.Length() * 2, back));
		EXPECT_EQ(back, Bytes(fromUtf8.ToUTF8()));
		EXPECT_EQ(std::string(text), Bytes(fromUtf8.ToUTF8()));

		// UTF-32 -> UTF-16, counted and zero-terminated, through both entry points.
		std::vector<u32> utf32(utf32le.size() / 4 + 1, 0);
		memcpy(utf32.data(), utf32le.data(), utf32le.size());
		EXPECT_EQ(expected16, Units(CStringUnicode::FromUTF32(utf32.data())));
		EXPECT_EQ(expected16, Units(CStringUnicode::FromUTF32(utf32.data(), (u32)utf32.size() - 1)));
		EXPECT_TRUE(fromUtf8.Equals((const wchar_t*)utf32.data()));
		EXPECT_EQ(expected16, Units(CStringUnicode::FromUTF16(fromUtf8.Data())));

		// Zero tail of the trimmed UTF-8 result: one unit per byte was reserved.
		const CStringUnicodeContainer* c = fromUtf8.Container().Get();
		const u32 area = ((len + 1) * 2 + 15) & ~15u;
		for (u32 i = c->Length(); i < area / 2; ++i)
			ASSERT_EQ(0, c->Data()[i]) << i;
	}
}

TEST(StringUnicode, MalformedUtf8GivesAnEmptyString)
{
	struct SCase
	{
		const char* m_Bytes;
		const char* m_What;
	};
	const SCase kRejected[] = {
		{"\xC3", "lead byte cut off"},
		{"\x80", "stray continuation"},
		{"a\xBF" "b", "stray continuation inside"},
		{"\xF8\x88\x80\x80\x80", "five-byte lead"},
		{"\xFF", "invalid byte"},
		{"\xC3(", "missing continuation"},
		{"\xE2\x82", "three-byte sequence cut off"},
		{"\xEF\xBF\xBE", "U+FFFE"},
		{"\xEF\xBF\xBF", "U+FFFF"},
		{"\xED\xA0\xBD", "encoded high surrogate"},
		{"\xED\xB8\x80", "encoded low surrogate"},
		{"\xF4\x90\x80\x80", "above U+10FFFF"},
		{"ok \xF0\x9F\x98", "four-byte sequence cut off"},
	};
	for (const SCase& c : kRejected)
	{
		SCOPED_TRACE(c.m_What);
		EXPECT_TRUE(CStringUnicode::FromUTF8(c.m_Bytes).Empty());
		EXPECT_EQ(nullptr, CStringUnicode::FromUTF8(c.m_Bytes).Container().Get());
		std::string unused;
		if (strcmp(c.m_What, "U+FFFE") != 0 && strcmp(c.m_What, "U+FFFF") != 0)
		{
			EXPECT_FALSE(Iconv("UTF-16LE", "UTF-8", c.m_Bytes, strlen(c.m_Bytes), unused));  // iconv agrees
		}
	}
	// Overlong forms are accepted: C0 80 is one zero unit.
	const char overlong[] = "\xC0\x80";
	const CStringUnicode zero = CStringUnicode::FromUTF8(overlong, 2);
	ASSERT_NE(nullptr, zero.Container().Get());
	EXPECT_EQ(1u, zero.Length());
	EXPECT_EQ(0, zero.Container()->Data()[0]);
	EXPECT_TRUE(CStringUnicode::FromUTF8(nullptr).Empty());
	EXPECT_TRUE(CStringUnicode::FromUTF8("abc", 0).Empty());
	EXPECT_EQ(u"h\u00E9", Units(CStringUnicode::FromUTF8("h\xC3\xA9")));
	EXPECT_EQ(u"\xD83D\xDE00", Units(CStringUnicode::FromUTF8("\xF0\x9F\x98\x80")));
}

TEST(StringUnicode, ToUtf8AndToAsciiSurrogateRules)
{
	const u16 pair[] = {0xD83D, 0xDE00, 0};
	const u16 loneHigh[] = {'a', 0xD83D, 'b', 0};
	const u16 loneLow[] = {0xDE00, 0};
	const u16 mixed[] = {'a', 0xD83D, 0xDE00, 'b', 0};
	const u16 accent[] = {0xE9, 0};
	EXPECT_EQ("\xF0\x9F\x98\x80", Bytes(CStringUnicode::FromUTF16(pair).ToUTF8()));
	EXPECT_TRUE(CStringUnicode::FromUTF16(loneHigh).ToUTF8().Empty());
	EXPECT_EQ("\xED\xB8\x80", Bytes(CStringUnicode::FromUTF16(loneLow).ToUTF8()));
	EXPECT_EQ("a?b", Bytes(CStringUnicode::FromUTF16(mixed).ToAscii()));
	EXPECT_EQ("a?b", Bytes(CStringUnicode::FromUTF16(mixed).ToAnsi()));
	EXPECT_EQ("?", Bytes(CStringUnicode::FromUTF16(accent).ToAscii()));
	EXPECT_EQ("?", Bytes(CStringUnicode::FromUTF16(loneLow).ToAscii()));
	EXPECT_TRUE(CStringUnicode::FromUTF16(loneHigh).ToAscii().Empty());
	EXPECT_TRUE(CStringUnicode().ToUTF8().Empty());

	EXPECT_EQ(u"a?b", Units(CStringUnicode::FromAscii("a\xE9" "b")));
	EXPECT_EQ(u"a?b", Units(CStringUnicode::FromAnsi("a\xE9" "b")));
	EXPECT_EQ(u"a?", Units(CStringUnicode::FromAscii("a\xE9" "b", 2)));
	EXPECT_TRUE(CStringUnicode::FromAscii(nullptr).Empty());

	const u32 emoji[] = {0x1F600, 'x', 0};
	EXPECT_EQ(u"\xD83D\xDE00", Units(CStringUnicode::FromUTF32(emoji, 1)));
	EXPECT_TRUE(CStringUnicode::FromUTF32(emoji, 0).Empty());
	EXPECT_TRUE(CStringUnicode::FromUTF16(pair).Equals(L"\U0001F600"));
	EXPECT_FALSE(CStringUnicode::FromUTF16(loneHigh).Equals(L"a\xD83D" "b"));
	EXPECT_TRUE(CStringUnicode().Equals((const wchar_t*)nullptr));
	EXPECT_TRUE(CStringUnicode().Equals(L""));
	EXPECT_FALSE(CStringUnicode::FromUTF16(pair).Equals((const wchar_t*)nullptr));
}

TEST(StringUnicode, BuildingCompareAndExtract)
{
	CStringUnicode s;
	s.Append(L"abc");
	EXPECT_FALSE(s.Container()->SupportsDynamicResize());  // an empty string takes a fixed copy
	s.Append(L"\U0001F600");
	EXPECT_EQ(u"abc\xD83D\xDE00", Units(s));
	EXPECT_TRUE(s.Container()->SupportsDynamicResize());
	const CStringUnicode shared = s;
	s.Append(s);  // own units, shared container
	EXPECT_EQ(u"abc\xD83D\xDE00" u"abc\xD83D\xDE00", Units(s));
	EXPECT_EQ(u"abc\xD83D\xDE00", Units(shared));
	s.Prepend(L">");
	EXPECT_EQ(u'>', s.Data()[0]);
	EXPECT_FALSE(s.Container()->SupportsDynamicResize());
	const u32 footprint = s.MemoryFootprint();
	EXPECT_EQ(32u + 16 * (s.Length() / 8) + 16, footprint);

	struct SPath
	{
		const wchar_t* m_A;
		const wchar_t* m_B;
		const char16_t* m_Out;
	};
	const SPath kPaths[] = {
		{L"abc/", L"def", u"abc/def"}, {L"/", L"def", u"/def"}, {L"//", L"x", u"/x"}, {L"abc//", L"", u"abc"},
		{L"abc", L"///", u"abc"},      {L"", L"/def", u"def"},  {L"a", L"b", u"a/b"},
	};
	for (const SPath& p : kPaths)
	{
		CStringUnicode a;
		a.Append(p.m_A);
		const CStringUnicode keep = a;
		a.AppendSlashAnd(p.m_B);
		EXPECT_EQ(std::u16string(p.m_Out), Units(a));
		EXPECT_TRUE(keep.Equals(CStringUnicode().Append(p.m_A)));
	}
	CStringUnicode self;
	self.Append(L"d/");
	self.Append(L"e");
	self.AppendSlashAnd(self);
	EXPECT_EQ(u"d/e/d/e", Units(self));

	const u16 u100[] = {0x0100, 0};
	const u16 uFF[] = {0x00FF, 0};
	EXPECT_TRUE(CStringUnicode::FromUTF16(u100) < CStringUnicode::FromUTF16(uFF));  // raw little-endian bytes
	EXPECT_TRUE(CStringUnicode::FromUTF16(uFF) > CStringUnicode::FromUTF16(u100));
	CStringUnicode cleared;
	cleared.Append(L"x");
	cleared.Clear();
	EXPECT_TRUE(CStringUnicode() < cleared);
	EXPECT_FALSE(cleared < CStringUnicode());
	EXPECT_TRUE(CStringUnicode().Equals(cleared));
	EXPECT_FALSE(CStringUnicode().Equals(shared));

	EXPECT_TRUE(shared.Extract(2, 2).Empty());
	EXPECT_TRUE(shared.Extract(3, 1).Empty());
	EXPECT_TRUE(shared.Extract(0, shared.Length() + 1).Empty());
	EXPECT_EQ(Units(shared), Units(shared.Extract(0, shared.Length())));
	EXPECT_EQ(u"bc", Units(shared.Extract(1, 3)));

	const u16 ab[] = {'a', 'b'};
	EXPECT_EQ(u"abab", Units(CStringUnicode::Concatenate(TMemoryView<const u16>(ab, 2), TMemoryView<const u16>(ab, 2))));
	EXPECT_TRUE(CStringUnicode::Concatenate(TMemoryView<const u16>(), TMemoryView<const u16>()).Empty());

	CStringUnicode w = CStringUnicode::FromUTF8("hello");
	const CStringUnicode w2 = w;
	w.RawDataForWriting()[0] = 'j';
	EXPECT_EQ(u"jello", Units(w));
	EXPECT_EQ(u"hello", Units(w2));
}
