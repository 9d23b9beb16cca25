#include "QZFXRuntimeStartup.h"
#include "host_test_support.h"

#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

using namespace QuarzelFX;
using HostTests::ReadFile;

namespace
{
	void WriteScript(const std::string& path, const std::string& body)
	{
		std::ofstream(path) << "#!/bin/sh\n" << body;
		ASSERT_EQ(0, chmod(path.c_str(), 0755));
	}

	// A temporary folder, the error lines logged meanwhile, and the catcher put back afterwards.
	class HostAssertCatchers : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			char pattern[] = "/tmp/qz_catchers_XXXXXX";
			m_Dir = mkdtemp(pattern);
			m_Previous = Assert::Catcher();
			m_Log = HostTests::PCapturedLog(QZ_NEW(HostTests::CCapturedLog)(CLog::Level_Error));
			CLog::AddGlobalListener(PLogListener(m_Log.Get()));
		}
		void TearDown() override
		{
			CLog::RemoveGlobalListener(PLogListener(m_Log.Get()));
			Assert::SetCatcher(m_Previous);
			QZFX::g_AssertScriptFilePath = nullptr;
			(void)system(("rm -rf '" + m_Dir + "'").c_str());
		}
		std::string m_Dir;
		Assert::CbCatcher m_Previous = nullptr;
		HostTests::PCapturedLog m_Log;
	};
}

TEST_F(HostAssertCatchers, ReportShowsOnlyWhatDiffersFromTheCondition)
{
	const char* condition = "count > 0";
	const char* expanded = "count > 0 (0 > 0)";
	char report[2048];
	const u32 first = QZFX::g_GlobalAssertId.load();

	QZFX::PrettyFormatAssert_Unsafe(report, sizeof(report), "a.cpp", "Fn", 12, condition, expanded, "must be positive");
	const std::string full = report;
	EXPECT_EQ(0u, full.find("!! QuarzelFX Assertion failed !!\nFile       : a.cpp(12)\nFunction   : Fn(...)\n"));
	EXPECT_NE(std::string::npos, full.find("\nMessage    : must be positive\nCondition  : count > 0\nExpanded   : "
										   "count > 0 (0 > 0)\nThreadID   : "));
	EXPECT_NE(std::string::npos, full.find("\nAssertNum  : " + std::to_string(first) + "\n"));

	// The same pointers as the condition: no message, no expanded line; the next number.
	const u32 length = QZFX::PrettyFormatAssert_Unsafe(report, sizeof(report), "a.cpp", "Fn", 12, condition,
													   condition, condition);
	const std::string bare = report;
	EXPECT_EQ(bare.size(), length);
	EXPECT_EQ(std::string::npos, bare.find("Message"));
	EXPECT_EQ(std::string::npos, bare.find("Expanded"));
	EXPECT_NE(std::string::npos, bare.find("Fn(...)\n\nCondition  : count > 0\nThreadID"));
	EXPECT_NE(std::string::npos, bare.find("\nAssertNum  : " + std::to_string(first + 1) + "\n"));

	// Equal texts at other addresses are shown; null texts print empty; the buffer bounds the text.
	const std::string copy = condition;
	QZFX::PrettyFormatAssert_Unsafe(report, sizeof(report), nullptr, nullptr, 1, condition, copy.c_str(), nullptr);
	EXPECT_NE(std::string::npos, std::string(report).find("\nExpanded   : count > 0\n"));
	EXPECT_NE(std::string::npos, std::string(report).find("\nMessage    : \n"));
	char tiny[16];
	EXPECT_EQ(15u, QZFX::PrettyFormatAssert_Unsafe(tiny, sizeof(tiny), "a.cpp", "Fn", 1, condition, condition, ""));
	EXPECT_EQ(15u, strlen(tiny));
}

TEST_F(HostAssertCatchers, LogOnlyLogsAndIgnores)
{
	EXPECT_EQ(Assert::Result_Ignore, QZFX::AssertCatcher_LogOnly("b.cpp", "Gn", 7, "x", "x", "broken"));
	EXPECT_EQ(Assert::Result_Break, QZFX::AssertCatcher_BreakForever("b.cpp", "Gn", 8, "x", "x", "broken"));
	const std::vector<std::string> lines = m_Log->Lines();
	ASSERT_EQ(3u, lines.size());
	EXPECT_NE(std::string::npos, lines[0].find("File       : b.cpp(7)"));
	EXPECT_EQ("This assert will be ignored next time", lines[1]);
	EXPECT_NE(std::string::npos, lines[2].find("File       : b.cpp(8)"));
	EXPECT_EQ(m_Previous, Assert::Catcher());
}

namespace
{
	// Fails an assertion of its own while the first report is being logged, as a listener or a
	// formatter called by the report could.
	class CAssertingListener : public ILogListener
	{
	public:
		void Notify(CLog::ELogLevel, u32, const char* text) override
		{
			if (text != nullptr && strstr(text, "outer.cpp") != nullptr && strstr(text, "!! QuarzelFX") != nullptr)
				m_Inner = QZFX::AssertCatcher_BreakForever("inner.cpp", "Inner", 5, "y", "y", "nested");
		}
		Assert::EResult m_Inner = Assert::Result_Ignore;
	};
}

TEST_F(HostAssertCatchers, AssertionDuringAReportIsSkipped)
{
	TRefPtr<CAssertingListener> nested(QZ_NEW(CAssertingListener)());
	CLog::AddGlobalListener(PLogListener(nested.Get()));
	const Assert::EResult outer = QZFX::AssertCatcher_LogOnly("outer.cpp", "Outer", 9, "x", "x", "first");
	CLog::RemoveGlobalListener(PLogListener(nested.Get()));
	EXPECT_EQ(Assert::Result_Skip, nested->m_Inner);
	EXPECT_EQ(Assert::Result_Ignore, outer);
	const std::vector<std::string> lines = m_Log->Lines();
	ASSERT_EQ(3u, lines.size());
	EXPECT_EQ("!! ASSERT RECURSION !! nested inner.cpp(5)", lines[1]);
	EXPECT_EQ("This assert will be ignored next time", lines[2]);
	// The guard is down again: the next assertion is reported normally.
	EXPECT_EQ(Assert::Result_Break, QZFX::AssertCatcher_BreakForever("next.cpp", "Next", 1, "z", "z", "m"));
	EXPECT_NE(std::string::npos, m_Log->Lines().back().find("File       : next.cpp(1)"));
}

TEST_F(HostAssertCatchers, TerminalAnswers)
{
	struct SCase
	{
		const char* m_Input;
		Assert::EResult m_Result;
		bool m_BreaksForever;
	};
	const SCase cases[] = {
		{"0\n", Assert::Result_Break, false}, {"1\n", Assert::Result_Skip, false},
		{"2\n", Assert::Result_Ignore, false}, {"3\n", Assert::Result_Break, true},
		{"", Assert::Result_Break, false},    // end of input
		{"7\n", Assert::Result_Break, false}, {"yes\n", Assert::Result_Break, false},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.m_Input);
		Assert::SetCatcher(m_Previous);
		FILE* in = tmpfile();
		FILE* out = tmpfile();
		ASSERT_NE(nullptr, in);
		ASSERT_NE(nullptr, out);
		fputs(c.m_Input, in);
		rewind(in);
		EXPECT_EQ(c.m_Result, QZFX::_AskTTY("the report", in, out));
		EXPECT_EQ(c.m_BreaksForever ? &QZFX::AssertCatcher_BreakForever : m_Previous, Assert::Catcher());
		rewind(out);
		char written[256] = {};
		EXPECT_GT(fread(written, 1, sizeof(written) - 1, out), 0u);
		EXPECT_STREQ("the report\n\nWhat now ? (0:break, 1:skip, 2:ignore, 3:break forever) ", written);
		fclose(in);
		fclose(out);
	}
}

TEST_F(HostAssertCatchers, ScriptDecides)
{
	const std::string script = m_Dir + "/assert.sh";
	const std::string args = m_Dir + "/args";
	QZFX::g_AssertScriptFilePath = script.c_str();
	struct SCase
	{
		const char* m_Ending;
		Assert::EResult m_Result;
		bool m_BreaksForever;
	};
	const SCase cases[] = {
		{"exit 0\n", Assert::Result_Skip, false},       {"exit 1\n", Assert::Result_Break, false},
		{"exit 2\n", Assert::Result_Ignore, false},     {"exit 3\n", Assert::Result_Break, true},
		{"exit 5\n", Assert::Result_Skip, false},       {"kill -9 $$\n", Assert::Result_Break, true},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.m_Ending);
		Assert::SetCatcher(m_Previous);
		WriteScript(script, "printf '%s\\n' \"$#\" \"$@\" > '" + args + "'\n" + c.m_Ending);
		// Texts a shell would read as commands are passed as they are.
		EXPECT_EQ(c.m_Result, QZFX::AssertCatcher_ExecScript("dir/c d.cpp", "Hn", 42, "a == \"b\"", "$(touch pwned)",
															 "it's; wrong"));
		EXPECT_EQ(c.m_BreaksForever ? &QZFX::AssertCatcher_BreakForever : m_Previous, Assert::Catcher());
		EXPECT_EQ("7\n" + std::to_string(getpid()) + "\ndir/c d.cpp\nHn\n42\na == \"b\"\n$(touch pwned)\nit's; wrong\n",
				  ReadFile(args));
	}
	EXPECT_NE(0, access("pwned", F_OK)); // the script runs in the current folder

	// A script that cannot run skips.
	Assert::SetCatcher(m_Previous);
	ASSERT_EQ(0, chmod(script.c_str(), 0644));
	EXPECT_EQ(Assert::Result_Skip, QZFX::AssertCatcher_ExecScript("f.cpp", "In", 1, "c", "c", "m"));
	QZFX::g_AssertScriptFilePath = nullptr;
	EXPECT_EQ(Assert::Result_Skip, QZFX::AssertCatcher_ExecScript("f.cpp", "In", 1, "c", "c", "m"));
	EXPECT_EQ(m_Previous, Assert::Catcher());
}

namespace
{
	// The stand-alone start-up runs a kernel of its own.
	class HostStandaloneStartup : public HostTests::CStoppedTestKernel
	{
	protected:
		void TearDown() override
		{
			QZFX::g_AssertScriptFilePath = nullptr;
			CStoppedTestKernel::TearDown();
		}
	};
}

TEST_F(HostStandaloneStartup, StartsTheLibrariesWithTheChosenCatcher)
{
	const Assert::CbCatcher withoutScript =
		QZFX::_StdInAndOutAreTerminals() ? &QZFX::AssertCatcher_AskTTY : &QZFX::AssertCatcher_LogOnly;
	ASSERT_TRUE(QZFX::RuntimeStartup(nullptr, false));
	EXPECT_EQ(withoutScript, Assert::Catcher());
	ASSERT_NE(CLog::kInvalidLogClass, QZFX::g_LogModuleClass_Main);
	EXPECT_STREQ("Default", CLog::LogClassToString(QZFX::g_LogModuleClass_Main));
	QZFX::RuntimeShutdown();
	EXPECT_EQ(CLog::kInvalidLogClass, QZFX::g_LogModuleClass_Main);
	EXPECT_FALSE(TQZLibrary<CQZKernelBase>::Started());
	const std::string file = ReadFile("quarzel.htm");
	EXPECT_NE(std::string::npos, file.find("quarzel-engine logfile"));
	EXPECT_NE(std::string::npos, file.find("Started"));

	// A script that answers 0 without argument is the catcher; one that does not, or that cannot
	// run, is not.
	struct SCase
	{
		const char* m_Body;
		mode_t m_Mode;
		bool m_Chosen;
	};
	const SCase cases[] = {
		{"exit 0\n", 0755, true},
		{"exit 1\n", 0755, false},
		{"exit 0\n", 0644, false},
	};
	const std::string script = m_Dir + "/assert.sh";
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.m_Body);
		WriteScript(script, c.m_Body);
		ASSERT_EQ(0, chmod(script.c_str(), c.m_Mode));
		ASSERT_TRUE(QZFX::RuntimeStartup(script.c_str(), false));
		EXPECT_EQ(c.m_Chosen ? &QZFX::AssertCatcher_ExecScript : withoutScript, Assert::Catcher());
		EXPECT_STREQ(script.c_str(), QZFX::g_AssertScriptFilePath);
		QZFX::RuntimeShutdown();
	}
}
