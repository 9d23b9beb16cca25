#include "layer_0/kr_string/kr_string.h"
#include "layer_0/kr_string/kr_string_localized.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	std::string Str(const CString& s) { return s.Empty() ? std::string() : std::string(s.Data(), s.Length()); }
	std::string Str(const CStringView& v) { return v.Empty() ? std::string() : std::string(v.Data(), v.Length()); }

	template <typename T>
	std::vector<std::string> Texts(const TArray<T>& list)
	{
		std::vector<std::string> out;
		for (const T& s : list)
			out.push_back(Str(s));
		return out;
	}

	typedef std::vector<std::string> VS;
}

TEST(StringView, CasingStrippingAndSearch)
{
	EXPECT_TRUE(CStringView::FromNullTerminatedString(nullptr).Empty());
	struct SCasing
	{
		const char* m_Text;
		bool m_Upper, m_Lower;
		ECasingType m_Casing;
	};
	const SCasing kCasings[] = {
		{"123", true, true, CasingType_Unspecified}, {"", true, true, CasingType_Unspecified},
		{"aB", false, false, CasingType_Mixed},      {"A1_", true, false, CasingType_Uppercase},
		{"ab", false, true, CasingType_Lowercase},   {"\xC3\xA9\xC3\x89", true, true, CasingType_Unspecified},
	};
	for (const SCasing& c : kCasings)
	{
		SCOPED_TRACE(c.m_Text);
		const CStringView v = CStringView::FromNullTerminatedString(c.m_Text);
		EXPECT_EQ(c.m_Upper, v.IsUpper());
		EXPECT_EQ(c.m_Lower, v.IsLower());
		EXPECT_EQ(c.m_Casing, v.AnalyzeCasing());
		EXPECT_EQ(c.m_Casing, CString(c.m_Text).AnalyzeCasing());
	}

	const CStringView blanks = CStringView::FromNullTerminatedString(" \t \t");
	EXPECT_EQ(nullptr, blanks.Strip(" \t").Data());
	EXPECT_TRUE(blanks.Strip(" \t").Empty());
	EXPECT_EQ(blanks.Data(), blanks.Strip("").Data());
	EXPECT_EQ(4u, blanks.Strip(nullptr).Length());
	EXPECT_EQ("a b", Str(CStringView::FromNullTerminatedString("--a b-").Strip('-')));
	EXPECT_EQ("a b-", Str(CStringView::FromNullTerminatedString("--a b-").StripLeft('-')));

	const CStringView abca = CStringView::FromNullTerminatedString("abca");
	EXPECT_EQ(3u, abca.FindNextOf('a', 3));
	EXPECT_EQ(kStringNotFound, CStringView::FromNullTerminatedString("abc").FindNextOf('a', 3));
	EXPECT_EQ(3u, abca.FindLastOf('a'));
	EXPECT_EQ(kStringNotFound, CStringView().FindLastOf('a'));
	// An occurrence running past the end of the view is not reported.
	const char* text = "xxabcd";
	const CStringView cut(text, 4);  // "xxab"
	EXPECT_EQ(kStringNotFound, cut.FindFirstOf("abc"));
	EXPECT_EQ(2u, cut.FindFirstOf("ab"));
	EXPECT_EQ(kStringNotFound, cut.FindNextOf("ab", 3));
	EXPECT_EQ(kStringNotFound, cut.FindFirstOf((const char*)nullptr));
	EXPECT_EQ(2u, CString("xxabab").FindNextOf("ab", 1));
	EXPECT_EQ(4u, CString("xxabab").FindNextOf("ab", 3));

	// Prefix, suffix and containment of views stay within both views.
	EXPECT_TRUE(cut.StartsWith(CStringView("xxz", 2)));
	EXPECT_FALSE(cut.EndsWith(CStringView::FromNullTerminatedString("abc")));
	EXPECT_TRUE(cut.EndsWith(CStringView::FromNullTerminatedString("AB"), CaseInsensitive));
	EXPECT_FALSE(cut.Contains(CStringView::FromNullTerminatedString("bc")));
	EXPECT_TRUE(cut.Contains(CStringView::FromNullTerminatedString("XA"), CaseInsensitive));
	EXPECT_FALSE(CStringView().Contains(CStringView()));
	EXPECT_TRUE(CStringView().Contains(CStringView(), CaseInsensitive));
}

TEST(StringMatch, PrefixSuffixWildcardsAndFuzzy)
{
	const CString path("dir/File.TXT");
	EXPECT_TRUE(path.StartsWith("dir/"));
	EXPECT_FALSE(path.StartsWith("DIR/"));
	EXPECT_TRUE(path.StartsWith("DIR/", 0, CaseInsensitive));
	EXPECT_TRUE(path.EndsWith(".txt", 0, CaseInsensitive));
	EXPECT_TRUE(path.Contains(CString("File")));
	EXPECT_TRUE(path.Contains(CStringView("le.Tzz", 4)));
	EXPECT_FALSE(CString().StartsWith("a"));
	EXPECT_TRUE(CString().StartsWith((const char*)nullptr));

	EXPECT_TRUE(path.Match("*.TXT"));
	EXPECT_FALSE(path.Match("*.txt"));
	EXPECT_TRUE(path.Match("*.txt", CaseInsensitive));
	EXPECT_TRUE(CString("abc").Match("a?c"));
	EXPECT_TRUE(CString("a*").MatchWithInhibitors("a\\*"));
	EXPECT_FALSE(CString("ab").MatchWithInhibitors("a\\*"));
	for (const char* pattern : {"*", "**", (const char*)nullptr})
		EXPECT_TRUE(CString().Match(pattern));
	EXPECT_FALSE(CString().Match("a*"));
	EXPECT_TRUE(CString().Match(CString()));
	EXPECT_FALSE(CString("x").Match(CString()));

	EXPECT_FLOAT_EQ(1.0f, CString().FuzzyMatch(CString()));
	EXPECT_FLOAT_EQ(0.0f, CString("abc").FuzzyMatch(CString()));
	EXPECT_FLOAT_EQ(1.0f, CString("abc").FuzzyMatch(CString("abc")));
	EXPECT_FLOAT_EQ(2.0f / 3.0f, CString("ab").FuzzyMatch(CString("b")));
	EXPECT_FLOAT_EQ(2.0f / 3.0f, CString("b").FuzzyMatch(CString("ab")));
	// Long strings take the allocated row and give the same weights.
	const std::string longA(300, 'a');
	std::string longB = longA;
	longB[150] = 'b';
	EXPECT_FLOAT_EQ((600.0f - 2.0f + 1.0f) / 600.0f, CString(longA.c_str()).FuzzyMatch(CString(longB.c_str())));

	const CString candidates[] = {CString("apple"), CString("apply"), CString("banana"), CString("appl")};
	const TStridedMemoryView<const CString> list(candidates, 4);
	float weights[4];
	CString("apple").FuzzyMatchList(list, TMemoryView<float>(weights, 4));
	EXPECT_FLOAT_EQ(1.0f, weights[0]);
	EXPECT_LT(weights[2], weights[1]);
	TArray<CString::SFuzzyMatchListElement> ordered;
	CString("apple").FuzzyMatchList_Ordered(list, ordered, 0.0f);
	ASSERT_EQ(4u, ordered.Count());
	EXPECT_EQ(0u, ordered[0].m_IndexInStringList);
	for (u32 i = 1; i < ordered.Count(); ++i)
		EXPECT_GE(ordered[i - 1].m_MatchWeight, ordered[i].m_MatchWeight);
	EXPECT_EQ(2u, ordered.Last().m_IndexInStringList);
	CString("apple").FuzzyMatchList_Ordered(list, ordered, 1.5f);
	EXPECT_EQ(0u, ordered.Count());
}

TEST(StringEdit, CaseEscapeReplaceStripExtract)
{
	EXPECT_EQ("ABC\xC3\xA9" "123", Str(CString("abC\xC3\xA9" "123").Uppercase()));
	EXPECT_EQ("abc", Str(CString("ABC").Lowercase()));
	EXPECT_EQ("aBc", Str(CString("aBc").ConformedTo(CasingType_Mixed)));
	EXPECT_EQ("ABC", Str(CString("aBc").ConformedTo(CasingType_Uppercase)));
	const CString shared("Shared");
	CString copy = shared;
	copy.ToUppercase();
	EXPECT_EQ("Shared", Str(shared));
	EXPECT_EQ("SHARED", Str(copy));

	CString nl("a\nb\"c");
	nl.Escape();
	EXPECT_EQ("a\\nb\\\"c", Str(nl));
	nl.Unescape();
	EXPECT_EQ("a\nb\"c", Str(nl));
	EXPECT_EQ(5u, nl.Length());
	EXPECT_EQ("q", Str(CString("\\q").Unescaped()));

	struct SReplace
	{
		const char *m_In, *m_Search, *m_With, *m_Out;
	};
	const SReplace kReplaces[] = {
		{"aaa", "aa", "b", "ba"},      {"aba", "a", "aa", "aabaa"}, {"abab", "ab", "cd", "cdcd"},
		{"abc", "x", "yy", "abc"},     {"abc", "abc", "", ""},      {"a.b.c", ".", "::", "a::b::c"},
		{"xaxbx", "x", "", "ab"},
	};
	for (const SReplace& r : kReplaces)
	{
		SCOPED_TRACE(r.m_In);
		EXPECT_EQ(r.m_Out, Str(CString(r.m_In).Replace(r.m_Search, r.m_With)));
	}
	const CString same("abc");
	EXPECT_EQ(same.Container().Get(), same.Replace("", "x").Container().Get());
	EXPECT_TRUE(CString().Replace("a", "b").Empty());
	const std::string blocks(40, 'a');
	EXPECT_EQ(std::string(40, 'z'), Str(CString(blocks.c_str()).Replace('a', 'z')));
	EXPECT_EQ("a/b/c", Str(CString("a\\b\\c").Replace('\\', '/')));
	EXPECT_TRUE(CString().Replace('a', 'b').Empty());

	CString spaces("   ");
	spaces.StripLeft(" ");
	EXPECT_TRUE(spaces.Empty());
	CString slashes("a//");
	const CString slashesShared = slashes;
	slashes.StripRight("/");
	EXPECT_EQ("a", Str(slashes));
	EXPECT_EQ("a//", Str(slashesShared));
	CString both("  x y \t");
	both.Strip(" \t");
	EXPECT_EQ("x y", Str(both));
	EXPECT_EQ(3u, both.Length());

	EXPECT_EQ("bc", Str(CString("abcd").Extract(1, 3)));
	EXPECT_TRUE(CString("abcd").Extract(4, 4).Empty());
	EXPECT_TRUE(CString("abcd").Extract(3, 2).Empty());
	EXPECT_TRUE(CString("abcd").Extract(1, 5).Empty());
	EXPECT_EQ("cd", Str(CString::Extract("abcd", 2, 4)));

	EXPECT_TRUE(CString(" \t \t").Empty(" \t"));
	EXPECT_FALSE(CString(" a").Empty(" \t"));
	EXPECT_FALSE(CString(" ").Empty(nullptr));
	EXPECT_TRUE(CString().Empty(nullptr));

	CString code("a = 1; // note\nb /* x\ny */ = \"//\";");
	EXPECT_TRUE(code.Uncomment());
	EXPECT_EQ("a = 1;        \nb     \n     = \"//\";", Str(code));
}

TEST(StringEdit, ComparisonAndOrdering)
{
	CString cleared;
	cleared.Append("x");
	cleared.Clear();
	EXPECT_TRUE(CString().Compare(""));
	EXPECT_TRUE(CString().Compare((const char*)nullptr));
	EXPECT_TRUE(cleared.Compare((const char*)nullptr));
	EXPECT_TRUE(CString("ABC").Compare("abc", CaseInsensitive));
	EXPECT_FALSE(CString("\xC3\x84" "B").Compare("\xC3\xA4" "b", CaseInsensitive));
	EXPECT_TRUE(CString("ABC").Compare(CString("abc"), CaseInsensitive));
	EXPECT_TRUE(CString("abc") == "abc");
	EXPECT_TRUE(CString("abc") != CString("abd"));
	EXPECT_TRUE(CString() == cleared);
	EXPECT_TRUE(CString("ab").Compare(CStringView("abz", 2)));
	EXPECT_FALSE(CString("ab").Compare(CStringView("abz", 3)));
	EXPECT_TRUE(CString("AB").Compare(CStringView("abz", 2), CaseInsensitive));
	EXPECT_TRUE(CString() == CStringView());
	EXPECT_FALSE(CString("a") == CStringView());

	EXPECT_TRUE(CString().LessThan(cleared));
	EXPECT_FALSE(cleared.LessThan(CString()));
	EXPECT_TRUE(CString("abc") < CString("abd"));
	EXPECT_TRUE(CString("ab") < CString("abc"));
	EXPECT_TRUE(CString("\x7F") < CString("\x80"));  // unsigned bytes
	EXPECT_TRUE(CString("B").LessThan(CString("a"), CaseSensitive));
	EXPECT_FALSE(CString("B").LessThan(CString("a"), CaseInsensitive));
	EXPECT_TRUE(CString("b") > CString("a"));
	EXPECT_TRUE(cleared > CString());
	EXPECT_TRUE(CString() < "");
	EXPECT_FALSE(CString() < (const char*)nullptr);
	EXPECT_TRUE(CString("a") > (const char*)nullptr);
	EXPECT_TRUE(CString("a") <= "a");
	EXPECT_TRUE(CString("b") >= CString("a"));
}

TEST(StringEdit, Splitting)
{
	TArray<CStringView> views;  // views point into the string, which must outlive them
	const CString csv(",a,,b,");
	EXPECT_TRUE(csv.Split(',', views));
	EXPECT_EQ(VS({"a", "b"}), Texts(views));
	EXPECT_TRUE(CString().Split(',', views));
	EXPECT_EQ(0u, views.Count());

	TArray<CString> strings;
	strings.PushBack(CString("old"));
	EXPECT_TRUE(CString("x y  z").Split(' ', strings));
	EXPECT_EQ(VS({"x", "y", "z"}), Texts(strings));
	EXPECT_TRUE(CString("1;2").Split_ThreadSafe(';', strings));
	EXPECT_EQ(VS({"1", "2"}), Texts(strings));
	const CString piped("p|q");
	EXPECT_TRUE(piped.Split_ThreadSafe('|', views));
	EXPECT_EQ(VS({"p", "q"}), Texts(views));

	// The predicate form appends.
	EXPECT_TRUE(CString(" 3\t4 ").Split([](char c) { return c == ' ' || c == '\t'; }, strings));
	EXPECT_EQ(VS({"1", "2", "3", "4"}), Texts(strings));

	CStringBatchSplitter splitter;
	splitter.AddSplitChars(",;");
	struct SBatch
	{
		const char* m_In;
		VS m_Out;
	};
	const SBatch kBatches[] = {
		{"a,,b", {"a", "", "b"}}, {",a", {"", "a"}}, {"a,", {"a"}}, {"a;b,c", {"a", "b", "c"}}, {"", {}},
	};
	for (const SBatch& b : kBatches)
	{
		SCOPED_TRACE(b.m_In);
		splitter.Split(CString(b.m_In), strings);
		EXPECT_EQ(b.m_Out, Texts(strings));
	}
	splitter.RemoveSplitChar(';');
	splitter.RemoveSplitChar(0);  // the terminating zero stays a separator
	splitter.Split(CString("a;b,c"), strings);
	EXPECT_EQ(VS({"a;b", "c"}), Texts(strings));
}

TEST(StringLocalized, SortedLanguagesDefaultsAndHeap)
{
	const u32 fra = CStringLocalized::MakeKey("fra");
	const u32 deu = CStringLocalized::MakeKey("deu");
	const u32 eng = CStringLocalized::MakeKey("eng");
	EXPECT_EQ(0x00656E67u, eng);
	const CStringUnicode hello = CStringUnicode::FromUTF8("hello");
	const CStringUnicode bonjour = CStringUnicode::FromUTF8("bonjour");
	const CStringUnicode hallo = CStringUnicode::FromUTF8("hallo");

	CStringLocalized s;
	EXPECT_TRUE(s.Insert(fra, bonjour));
	EXPECT_TRUE(s.Insert(eng, hello));
	EXPECT_TRUE(s.Insert(deu, hallo));
	ASSERT_EQ(3u, s.Count());
	EXPECT_EQ(deu, s.MappingAt(0).m_Key);
	EXPECT_EQ(eng, s.MappingAt(1).m_Key);
	EXPECT_EQ(fra, s.MappingAt(2).m_Key);
	EXPECT_TRUE(s.MapDefault().Equals(hello));
	EXPECT_TRUE(s.Map(fra).Equals(bonjour));
	EXPECT_TRUE(s.Map(CStringLocalized::MakeKey("ita")).Empty());
	EXPECT_TRUE(s.Remove(eng));
	EXPECT_FALSE(s.Remove(eng));
	EXPECT_TRUE(s.MapDefault().Equals(hallo));

	// An empty text removes a language, and adds nothing for a new one.
	EXPECT_TRUE(s.Insert(deu, CStringUnicode()));
	EXPECT_EQ(1u, s.Count());
	EXPECT_TRUE(s.Insert(CStringLocalized::MakeKey("spa"), CStringUnicode()));
	EXPECT_EQ(1u, s.Count());

	// Five languages move to the heap block, which the footprint counts.
	const u32 inObject = s.MemoryFootprint();
	EXPECT_EQ(bonjour.MemoryFootprint(), inObject);
	for (const char* code : {"aaa", "bbb", "ccc", "ddd"})
		EXPECT_TRUE(s.Insert(CStringLocalized::MakeKey(code), hello));
	EXPECT_EQ(5u, s.Count());
	EXPECT_GT(s.MemoryFootprint(), inObject + 4 * hello.MemoryFootprint());

	// Same languages inserted in another order compare equal.
	CStringLocalized t;
	for (const char* code : {"ddd", "ccc", "bbb", "aaa"})
		EXPECT_TRUE(t.Insert(CStringLocalized::MakeKey(code), CStringUnicode::FromUTF8("hello")));
	EXPECT_FALSE(t == s);
	EXPECT_TRUE(t.Insert(fra, CStringUnicode::FromUTF8("bonjour")));
	EXPECT_TRUE(t == s);

	const CStringLocalized empty(eng, CStringUnicode());
	EXPECT_TRUE(empty.Empty());
	EXPECT_EQ(1u, empty.Count());
	EXPECT_TRUE(empty.MapDefault().Empty());
	EXPECT_TRUE(CStringLocalized::EmptyString.MapDefault().Empty());
	s.Clear();
	EXPECT_TRUE(s.Empty());
}
