#include "layer_0/kr_assert/kr_assert.h"
#include "qz_test_support.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string>

using namespace QuarzelFX;

namespace
{
	// Runs the kernel handler (no catcher) on scripted input; collects its output.
	class CKernelHandlerScope
	{
	public:
		CKernelHandlerScope(const char* input, int isTerminal, Assert::CbCatcher terminalHandler = nullptr)
		: m_PreviousCatcher(Assert::Catcher())
		{
			m_In = tmpfile();
			m_Out = tmpfile();
			fputs(input, m_In);
			rewind(m_In);
			Assert::SetCatcher(nullptr);
			Assert::_ResetKernelHandler(m_In, m_Out, isTerminal, terminalHandler);
		}
		~CKernelHandlerScope()
		{
			Assert::_ResetKernelHandler(nullptr, nullptr, -1);
			Assert::SetCatcher(m_PreviousCatcher);
			fclose(m_In);
			fclose(m_Out);
		}
		std::string Output()
		{
			fflush(m_Out);
			rewind(m_Out);
			std::string text;
			char buffer[1024];
			size_t n;
			while ((n = fread(buffer, 1, sizeof(buffer), m_Out)) > 0)
				text.append(buffer, n);
			return text;
		}

	private:
		Assert::CbCatcher m_PreviousCatcher;
		FILE* m_In;
		FILE* m_Out;
	};

	Assert::EResult Report(const char* failed = "x > 0") { return Assert::EvalAssert("f.cpp", "Fn", 12, failed, "x > 0", "msg"); }

	size_t Count(const std::string& text, const std::string& what)
	{
		size_t n = 0;
		for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
			++n;
		return n;
	}
}

TEST(Assert, NotATerminalSkips)
{
	CKernelHandlerScope scope("", 0);
	EXPECT_EQ(Assert::Result_Skip, Report());
	EXPECT_EQ("QuarzelFX Assertion Failed:\nf.cpp(12)\n\tFn(...)\n\nMessage:  msg\nFailed:   x > 0\nExpanded: x > 0\n"
			  "Skipping assert...\n",
			  scope.Output());
}

TEST(Assert, PromptAnswers)
{
	struct SCase
	{
		const char* m_Input;
		Assert::EResult m_Expected;
	};
	const SCase kCases[] = {
		{"1\n", Assert::Result_Skip}, {"2\n", Assert::Result_Ignore}, {"0\n", Assert::Result_Break},
		{"7\n", Assert::Result_Break}, {"abc\n", Assert::Result_Break}, {"", Assert::Result_Break},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Input);
		CKernelHandlerScope scope(c.m_Input, 1);
		EXPECT_EQ(c.m_Expected, Report());
		EXPECT_NE(std::string::npos, scope.Output().find("0:break, 1:skip, 2:ignore, 3:break forever $> "));
	}
}

TEST(Assert, BreakForeverStopsPrompting)
{
	CKernelHandlerScope scope("3\n1\n", 1);
	EXPECT_EQ(Assert::Result_Break, Report());
	EXPECT_EQ(Assert::Result_Break, Report()); // the "1" waiting on the input is never read
	const std::string out = scope.Output();
	EXPECT_EQ(1u, Count(out, "$> "));
	EXPECT_EQ(1u, Count(out, "Breaking on assert...\n"));
}

namespace
{
	Assert::EResult ReentrantHandler(const char*, const char*, int, const char*, const char*, const char*)
	{
		// An assertion raised while the first one is handled.
		return Assert::EvalAssert("inner.cpp", "Inner", 3, "inner", "inner", "");
	}
}

TEST(Assert, RecursionBreaks)
{
	CKernelHandlerScope scope("", 0, &ReentrantHandler);
	EXPECT_EQ(Assert::Result_Break, Report());
	const std::string out = scope.Output();
	EXPECT_EQ(0u, out.find("!! Assert Recursion !!\nQuarzelFX Assertion Failed:\ninner.cpp(3)"));
}

TEST(Assert, IgnoredLocations)
{
	static const char* const kFile = "f.cpp";
	static const char* const kFunction = "Fn";
	static const char* const kExpr = "x > 0";
	static const char* const kOther = "y";
	CAssertDictionnary::Clear();
	ASSERT_TRUE(CAssertDictionnary::IgnoreLocation(kFile, kFunction, 12, kOther));
	ASSERT_TRUE(CAssertDictionnary::IgnoreLocation(nullptr, nullptr, 0, kExpr));
	ASSERT_TRUE(CAssertDictionnary::IgnoreLocation(kFile, kFunction, 30, kOther));
	EXPECT_TRUE(CAssertDictionnary::IsLocationIgnored(kFile, kFunction, 12, kOther));
	EXPECT_FALSE(CAssertDictionnary::IsLocationIgnored(kFile, kFunction, 13, kOther));
	// Texts compare by address: the same characters elsewhere do not match.
	const std::string copy = kOther;
	EXPECT_FALSE(CAssertDictionnary::IsLocationIgnored(kFile, kFunction, 12, copy.c_str()));
	// Any place for the expression-only entry.
	EXPECT_TRUE(CAssertDictionnary::IsLocationIgnored("g.cpp", "G", 999, kExpr));

	CAssertDictionnary::UnignoreLocation(0);
	std::vector<int> lines;
	CAssertDictionnary::IterateThroughAllIgnoredLocations(
		[](void* user, u32, const Assert::SAssertLocation& l) { ((std::vector<int>*)user)->push_back(l.m_Line); },
		&lines);
	EXPECT_EQ((std::vector<int>{0, 30}), lines);

	// The prompting handler passes over an ignored location without printing or reading.
	{
		CKernelHandlerScope scope("1\n", 1);
		EXPECT_EQ(Assert::Result_Skip, Assert::EvalAssert(kFile, kFunction, 5, kExpr, kExpr, ""));
		EXPECT_EQ("", scope.Output());
	}
	CAssertDictionnary::Clear();
	EXPECT_EQ(0u, CAssertDictionnary::IgnoredLocationsCount());
}

namespace
{
	int g_Reports = 0;
	Assert::EResult g_Answer = Assert::Result_Skip;
	std::string g_LastMessage;
	Assert::EResult CountingCatcher(const char*, const char*, int, const char*, const char*, const char* message)
	{
		++g_Reports;
		g_LastMessage = message;
		return g_Answer;
	}
}

TEST(Assert, VerifyFormsAndSiteFlags)
{
	const Assert::CbCatcher previous = Assert::Catcher();
	Assert::SetCatcher(&CountingCatcher);
	g_Reports = 0;
	struct SCase
	{
		Assert::EResult m_Answer;
		bool m_Breaks;
		bool m_IgnoredAfter;
	};
	const SCase kCases[] = {
		{Assert::Result_Break, true, false},
		{Assert::Result_Skip, false, false},
		{Assert::Result_Ignore, false, true},
	};
	for (const SCase& c : kCases)
	{
		g_Answer = c.m_Answer;
		bool ignored = false;
		EXPECT_EQ(c.m_Breaks, Assert::VerifyAssertFalse_Breaks(ignored, "f", "g", 1, "a", "a", "m"));
		EXPECT_EQ(c.m_IgnoredAfter, ignored);
	}
	// A set flag: no report at all.
	const int before = g_Reports;
	bool ignored = true;
	EXPECT_FALSE(Assert::VerifyAssertFalseFormat_Breaks(ignored, "f", "g", 1, "a", "a", "%d", 5));
	EXPECT_EQ(before, g_Reports);

	// Messages are cut to 255 characters.
	g_Answer = Assert::Result_Skip;
	ignored = false;
	const std::string longText(400, 'm');
	Assert::VerifyAssertFalseFormat_Breaks(ignored, "f", "g", 1, "a", "a", "%s", longText.c_str());
	EXPECT_EQ(255u, g_LastMessage.size());
	Assert::EvalAssertFormat("f", "g", 1, "a", "a", "value %d", 42);
	EXPECT_EQ("value 42", g_LastMessage);

	// The macro site stops reporting once its catcher answered ignore.
	g_Answer = Assert::Result_Ignore;
	g_Reports = 0;
	for (int i = 0; i < 3; ++i)
		QZ_ASSERT_MESSAGE(i < 0, "i is %d", i);
	EXPECT_EQ(1, g_Reports);
	Assert::SetCatcher(previous);
}
