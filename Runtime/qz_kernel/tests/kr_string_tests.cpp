#include "layer_0/kr_string/kr_string.h"

#include "qz_test_support.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

using namespace QuarzelFX;

namespace
{
	std::string Str(const CString& s) { return s.Empty() ? std::string() : std::string(s.Data(), s.Length()); }

	// The storage invariants every operation must keep: length agrees with the first zero, and
	// every byte from it to the end of the area (fixed) or buffer (resizable) is zero.
	::testing::AssertionResult StorageIsSound(const CString& s)
	{
		const CStringContainer* c = s.Container().Get();
		if (c == nullptr)
			return ::testing::AssertionSuccess();
		if (((ureg)c->Data() & 15) != 0)
			return ::testing::AssertionFailure() << "characters not 16-byte aligned";
		const u32 end = c->SupportsDynamicResize() ? c->Capacity() : ((c->Length() + 16) & ~15u);
		if (c->SupportsDynamicResize() && (end & 15) != 0)
			return ::testing::AssertionFailure() << "capacity " << end << " not a multiple of 16";
		if (strnlen(c->Data(), c->Length() + 1) != c->Length())
			return ::testing::AssertionFailure() << "length " << c->Length() << " disagrees with the zero";
		for (u32 i = c->Length(); i < end; ++i)
		{
			if (c->Data()[i] != 0)
				return ::testing::AssertionFailure() << "byte " << i << " of the tail is not zero";
		}
		return ::testing::AssertionSuccess();
	}
}

TEST(String, ConstructionGivesNoContainerForEmptyTexts)
{
	const char fourWithZero[4] = {0, 'a', 'b', 'c'};
	const CString empties[] = {CString(), CString(""), CString(nullptr), CString("abc", 0), CString(fourWithZero, 4),
							   CString(nullptr, 3)};
	for (const CString& s : empties)
	{
		EXPECT_TRUE(s.Empty());
		EXPECT_EQ(nullptr, s.Container().Get());
		EXPECT_EQ(0u, s.Length());
		EXPECT_EQ(0u, s.MemoryFootprint());
	}
	const CString abc("abcdef", 3);
	EXPECT_EQ("abc", Str(abc));
	EXPECT_FALSE(abc.Container()->SupportsDynamicResize());
	EXPECT_TRUE(StorageIsSound(abc));
	EXPECT_EQ(sizeof(CStringContainer) + 16, abc.MemoryFootprint());
	EXPECT_EQ(sizeof(CStringContainer) + 32, CString("0123456789abcdef").MemoryFootprint());
	EXPECT_EQ('a', abc.First());
	EXPECT_EQ('c', abc.Last());
	EXPECT_EQ('b', abc[1]);
}

TEST(String, AppendCapacities)
{
	struct SCase
	{
		u32 m_Length;
		u32 m_Capacity;
	};
	const SCase kCases[] = {{1, 32}, {16, 32}, {17, 32}, {20, 32}, {32, 48}, {100, 112}};
	const std::string text(200, 'x');
	for (const SCase& c : kCases)
	{
		CString s;
		s.Append(text.c_str(), c.m_Length);
		ASSERT_TRUE(s.Container()->SupportsDynamicResize());
		EXPECT_EQ(c.m_Capacity, s.Container()->Capacity()) << c.m_Length;
		EXPECT_EQ(c.m_Length, s.Length());
		EXPECT_TRUE(StorageIsSound(s));
	}

	// Length 20, capacity 32: the 12 characters that bring it to 32 grow the buffer to 32 + 256.
	CString s;
	s.Append(text.c_str(), 20);
	s.Append(text.c_str(), 12);
	EXPECT_EQ(288u, s.Container()->Capacity());
	EXPECT_EQ(sizeof(CStringContainer) + 288, s.MemoryFootprint());
	EXPECT_TRUE(StorageIsSound(s));

	// Appending to a fixed string always gives a resizable container.
	CString fixed("abc");
	fixed += "def";
	EXPECT_EQ("abcdef", Str(fixed));
	EXPECT_TRUE(fixed.Container()->SupportsDynamicResize());
	EXPECT_TRUE(StorageIsSound(fixed));

	// Guards: nothing to append changes nothing.
	CString g("k");
	const CStringContainer* before = g.Container().Get();
	g.Append(nullptr);
	g.Append("");
	g.Append("zz", 0);
	g.Append(CString());
	EXPECT_EQ(before, g.Container().Get());
	EXPECT_EQ("k", Str(g));
	EXPECT_EQ("k", Str(g + CString()));
}

TEST(String, AppendOwnCharactersWhileTheBufferMoves)
{
	CString s;
	s.Append("0123456789");  // capacity 32
	for (int i = 0; i < 6; ++i)
	{
		const std::string expected = Str(s) + Str(s);
		s.Append(s.Data(), s.Length());  // the source lies in the buffer that grows
		ASSERT_EQ(expected, Str(s));
		ASSERT_TRUE(StorageIsSound(s));
	}
	s.Append(s);  // same object
	EXPECT_EQ(640u * 2, s.Length());

	CString p;
	p.Append("abcdef");
	p.Prepend(p.Data() + 2, 3);  // "cde" from inside the buffer
	EXPECT_EQ("cdeabcdef", Str(p));
	p.Prepend(p);
	EXPECT_EQ("cdeabcdefcdeabcdef", Str(p));
	EXPECT_TRUE(StorageIsSound(p));
}

TEST(String, Prepend)
{
	CString s;
	s.Prepend("tail");
	EXPECT_EQ("tail", Str(s));
	EXPECT_FALSE(s.Container()->SupportsDynamicResize());  // an empty string becomes a fixed copy
	s.Prepend("head-");
	EXPECT_EQ("head-tail", Str(s));
	EXPECT_TRUE(s.Container()->SupportsDynamicResize());
	s.Prepend(CString("0123456789012345678901234567890123456789"));
	EXPECT_EQ("0123456789012345678901234567890123456789head-tail", Str(s));
	EXPECT_TRUE(StorageIsSound(s));
	s.Prepend(nullptr);
	s.Prepend("xy", 0);
	EXPECT_EQ(49u, s.Length());
}

TEST(String, CopyOnWriteLeavesOtherSharersUntouched)
{
	CString base;
	base.Append("Hello, world");
	struct SOp
	{
		const char* m_Name;
		void (*m_Run)(CString&);
	};
	const SOp kOps[] = {
		{"Append", [](CString& s) { s.Append("!"); }},
		{"Prepend", [](CString& s) { s.Prepend(">"); }},
		{"AppendSlashAnd", [](CString& s) { s.AppendSlashAnd("x"); }},
		{"AppendSlash", [](CString& s) { s.AppendSlash(); }},
		{"Clear", [](CString& s) { s.Clear(); }},
		{"Reverse", [](CString& s) { s.Reverse(); }},
		{"RawDataForWriting", [](CString& s) { s.RawDataForWriting()[0] = 'J'; }},
		{"ViewForWriting", [](CString& s) { s.ViewForWriting().m_Data[1] = 'A'; }},
		{"LastForWriting", [](CString& s) { *s.LastForWriting() = '?'; }},
		{"Ident", [](CString& s) { s.Ident(0, 2, 4); }},
	};
	for (const SOp& op : kOps)
	{
		SCOPED_TRACE(op.m_Name);
		CString copy = base;
		ASSERT_EQ(base.Container().Get(), copy.Container().Get());
		op.m_Run(copy);
		EXPECT_EQ("Hello, world", Str(base));
		EXPECT_NE(Str(base), Str(copy));
		EXPECT_TRUE(StorageIsSound(copy));
		EXPECT_TRUE(StorageIsSound(base));
	}

	// A private copy is always fixed, whatever the shared container was.
	CString copy = base;
	copy.RawDataForWriting();
	EXPECT_FALSE(copy.Container()->SupportsDynamicResize());
	EXPECT_NE(base.Container().Get(), copy.Container().Get());
	EXPECT_EQ(1u, base.Container()->RefCount());

	CString reversed("abcde");
	reversed.Reverse();
	EXPECT_EQ("edcba", Str(reversed));
}

TEST(String, ClearKeepsTheBufferOfAUniqueString)
{
	CString s;
	s.Append("some text that is long enough");
	const CStringContainer* c = s.Container().Get();
	const char* buffer = c->Data();
	const u32 capacity = c->Capacity();
	s.Clear();
	EXPECT_TRUE(s.Empty());
	EXPECT_EQ(c, s.Container().Get());
	EXPECT_TRUE(StorageIsSound(s));
	s.Append("short");
	EXPECT_EQ(buffer, s.Container()->Data());
	EXPECT_EQ(capacity, s.Container()->Capacity());
	EXPECT_EQ("short", Str(s));

	CString shared = s;
	shared.Clear();
	EXPECT_EQ(nullptr, shared.Container().Get());
	EXPECT_EQ("short", Str(s));

	// A cleared unique string that is shared later loses its container when made unique.
	CString t;
	t.Append("abc");
	t.Clear();
	CString u = t;
	u.RawDataForWriting();
	EXPECT_EQ(nullptr, u.Container().Get());
}

TEST(String, RebuildAfterRawModification)
{
	CString s("abcdefghijklmnopqrst");
	char* data = s.RawDataForWriting();
	data[5] = 0;
	s.RebuildAfterRawModification();
	EXPECT_EQ(5u, s.Length());
	EXPECT_TRUE(StorageIsSound(s));
	CString none;
	none.RebuildAfterRawModification();
	EXPECT_EQ(nullptr, none.RawDataForWriting());
	EXPECT_EQ(nullptr, none.ViewForWriting().m_Data);
}

TEST(String, PathJoining)
{
	struct SCase
	{
		const char* m_A;
		const char* m_B;
		const char* m_Out;
	};
	const SCase kCases[] = {
		{"abc/", "def", "abc/def"}, {"abc", "/def", "abc/def"}, {"abc///", "", "abc"}, {"abc/", "///", "abc"},
		{"", "/def", "/def"},       {"/", "def", "/def"},       {"/", "", "/"},         {"", "def", "def"},
		{"abc/", nullptr, "abc"},   {"//", "//x", "/x"},        {"a", "b", "a/b"},      {"", "", ""},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(std::string(c.m_A) + " + " + (c.m_B ? c.m_B : "null"));
		// Fixed, shared and unique resizable receivers must give the same text.
		CString fixed(c.m_A);
		fixed.AppendSlashAnd(c.m_B);
		EXPECT_EQ(c.m_Out, Str(fixed));
		EXPECT_TRUE(StorageIsSound(fixed));

		CString resizable;
		resizable.Append(c.m_A);
		resizable.AppendSlashAnd(c.m_B);
		EXPECT_EQ(c.m_Out, Str(resizable));
		EXPECT_TRUE(StorageIsSound(resizable));

		CString other = CString(c.m_A) / CString(c.m_B);
		EXPECT_EQ(c.m_Out, Str(other));
	}
	// Joining two empty texts leaves an empty resizable container.
	CString e;
	e.AppendSlashAnd("");
	ASSERT_NE(nullptr, e.Container().Get());
	EXPECT_TRUE(e.Empty());
	EXPECT_TRUE(e.Container()->SupportsDynamicResize());

	// A unique resizable string joined with a tail of its own buffer.
	CString self;
	self.Append("dir//");
	self.AppendSlashAnd(self.Data() + 3, 2);  // "//": nothing to append
	EXPECT_EQ("dir", Str(self));
	CString own;
	own.Append("a/b");
	const CString& alias = own;
	own /= alias;
	EXPECT_EQ("a/b/a/b", Str(own));
}

TEST(String, AppendSlash)
{
	EXPECT_TRUE(CString().SlashAppended().Empty());
	EXPECT_EQ(nullptr, CString().SlashAppended().Container().Get());
	EXPECT_EQ("a/", Str(CString("a/").SlashAppended()));
	EXPECT_EQ("a/", Str(CString("a").SlashAppended()));
}

TEST(String, Ident)
{
	struct SCase
	{
		u32 m_Start, m_N, m_Tab, m_Added;
		const char* m_Out;
	};
	const SCase kCases[] = {
		{5, 6, 4, 4, "x\t   "}, {0, 3, 4, 3, "x   "}, {2, 2, 4, 1, "x\t"}, {0, 8, 4, 2, "x\t\t"}, {3, 0, 4, 0, "x"},
	};
	for (const SCase& c : kCases)
	{
		CString s("x");
		EXPECT_EQ(c.m_Added, s.Ident(c.m_Start, c.m_N, c.m_Tab));
		EXPECT_EQ(c.m_Out, Str(s));
		EXPECT_TRUE(StorageIsSound(s));
	}
	CString empty;
	EXPECT_EQ(0u, empty.Ident(0, 0, 4));
	EXPECT_EQ(nullptr, empty.Container().Get());
	Testing::CAssertThrowScope scope;
	EXPECT_THROW(empty.Ident(0, 1, 0), Testing::SAssertFailure);
}

TEST(String, FormatTruncatesAndIgnoresTheProcessLocale)
{
	EXPECT_EQ("7-abc-ff", Str(CString::Format("%d-%s-%x", 7, "abc", 255)));
	const std::string longText(5000, 'y');
	const CString cut = CString::Format("%s", longText.c_str());
	EXPECT_EQ(3198u, cut.Length());
	EXPECT_TRUE(StorageIsSound(cut));
	EXPECT_TRUE(CString::Format("%s", "").Empty());

	// Build a locale with a decimal comma in a private folder; skip when the system cannot.
	char dir[] = "/tmp/qz_locale_XXXXXX";
	if (mkdtemp(dir) == nullptr)
		GTEST_SKIP() << "no temporary folder";
	const std::string cmd = std::string("localedef -i de_DE -f UTF-8 ") + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
	const bool built = system(cmd.c_str()) == 0;
	setenv("LOCPATH", dir, 1);
	const std::string previous = setlocale(LC_ALL, nullptr);
	const char* set = built ? setlocale(LC_ALL, "de_DE.UTF-8") : nullptr;
	if (set == nullptr)
	{
		unsetenv("LOCPATH");
		system((std::string("rm -rf ") + dir).c_str());
		GTEST_SKIP() << "no locale with a decimal comma available";
	}
	char native[32];
	snprintf(native, sizeof(native), "%.1f", 1.5);
	EXPECT_STREQ("1,5", native);  // the process locale is in force
	EXPECT_EQ("1.5", Str(CString::Format("%.1f", 1.5)));
	snprintf(native, sizeof(native), "%.1f", 1.5);
	EXPECT_STREQ("1,5", native);  // and still is afterwards
	setlocale(LC_ALL, previous.c_str());
	unsetenv("LOCPATH");
	system((std::string("rm -rf ") + dir).c_str());
}

TEST(String, ContainerCreators)
{
	EXPECT_FALSE(CStringContainer::New(nullptr, 0));
	EXPECT_FALSE(CStringContainer::NewResizable(""));
	EXPECT_FALSE(CStringContainer::New(""));
	PStringContainer r = CStringContainer::NewResizable("abc", 3, 40);
	ASSERT_TRUE(r);
	EXPECT_EQ(48u, r->Capacity());
	EXPECT_TRUE(r->DynamicResize(47));
	EXPECT_EQ(48u, r->Capacity());
	EXPECT_TRUE(r->DynamicResize(48));
	EXPECT_EQ((48u + 271) & ~15u, r->Capacity());
	r->UnsafeSetLength(r->Length() | 0);  // flags untouched
	EXPECT_TRUE(r->SupportsDynamicResize());
	EXPECT_EQ(3u, r->Length());
	EXPECT_EQ(nullptr, CStringContainer::SafeData(nullptr));
	EXPECT_EQ(0u, CStringContainer::SafeLength(nullptr));

	PStringContainer f = CStringContainer::New(nullptr, 20);
	ASSERT_TRUE(f);
	memset(f->Data(), 'q', 20);
	f->_InternalSetLength(4);
	EXPECT_EQ(0, memcmp(f->Data(), "qqqq\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20));
	Testing::CAssertThrowScope scope;
	EXPECT_THROW(CStringContainer::NewResizable("abcd", 4, 2), Testing::SAssertFailure);
	EXPECT_THROW(f->DynamicResize(100), Testing::SAssertFailure);
}

namespace
{
	CString EngineFormat(const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		CString result = CString::VAFormat(format, args);
		va_end(args);
		return result;
	}
}

TEST(String, VAFormatUsesTheKernelEngine)
{
	EXPECT_EQ("12-abc-ff", Str(EngineFormat("%d-%s-%x", 12, "abc", 255)));
	// Longer than the 512-byte local buffer: the engine moves to the heap and the text is kept whole.
	const std::string longText(2000, 'z');
	const CString big = EngineFormat("<%s>", longText.c_str());
	EXPECT_EQ("<" + longText + ">", Str(big));
	EXPECT_FALSE(big.Container()->SupportsDynamicResize());
	EXPECT_TRUE(StorageIsSound(big));
	EXPECT_TRUE(EngineFormat("%s", "").Empty());
	EXPECT_EQ("#Inf", Str(EngineFormat("%f", 1.0 / 0.0)));  // the dialect, not the C library
}
