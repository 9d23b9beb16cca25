#include "qz_toolkit/tk_process.h"
#include "qz_toolkit/tk_toolkit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

using namespace QuarzelFX;

namespace
{
	struct SParsed
	{
		std::string m_Program;
		std::vector<std::string> m_Args;
	};

	// An empty CString has no characters at all.
	std::string Str(const CString& s) { return s.Length() > 0 ? std::string(s.Data(), s.Length()) : std::string(); }

	SParsed Parse(const char* line)
	{
		CString program;
		TArray<CString> args;
		EXPECT_TRUE(CProcess::ParseCommandLine(CString(line), program, args));
		SParsed parsed{Str(program), {}};
		for (u32 i = 0; i < args.Count(); ++i)
			parsed.m_Args.push_back(Str(args[i]));
		return parsed;
	}

	// Starts `program` with `args`, waits, returns the exit status.
	u32 RunChild(const char* program, std::vector<const char*> args)
	{
		std::vector<CString> strings;
		for (const char* a : args)
			strings.push_back(CString(a));
		CProcess process;
		EXPECT_TRUE(process.Start(CString(program), TMemoryView<const CString>(strings.data(), (u32)strings.size())));
		process.WaitForExit();
		return process.GetExitStatus();
	}
}

TEST(Toolkit, ParseCommandLine)
{
	struct SCase
	{
		const char* m_Line;
		const char* m_Program;
		std::vector<std::string> m_Args;
	};
	const SCase kCases[] = {
		{"cc -o \"out file\"", "cc", {"-o", "out file"}},
		{"prog 'a\"b'", "prog", {"a\"b"}},
		{"a\\ b c", "a\\ b", {"c"}},
		{"x \"\" y", "x", {"y"}},
		{"x \"unclosed", "x", {"\"unclosed"}},
		{"ab\"c d\"", "ab", {"c d"}},
		{"  spaced\t\targs  here ", "spaced", {"args", "here"}},
		{"p \"say \\\"hi\\\"\"", "p", {"say \\\"hi\\\""}},
		{"", "", {}},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Line);
		const SParsed parsed = Parse(c.m_Line);
		EXPECT_EQ(c.m_Program, parsed.m_Program);
		EXPECT_EQ(c.m_Args, parsed.m_Args);
	}
}

TEST(Toolkit, QuoteAndCreateCommandLine)
{
	struct SCase
	{
		const char* m_In;
		const char* m_Out;
	};
	const SCase kCases[] = {
		{"a b", "\"a b\""},
		{"ab", "ab"},
		{"\"already quoted", "\"already quoted"},
		{"", ""},
		{"say \"hi\" now", "\"say \\\"hi\\\" now\""}, // embedded quotes are escaped
		{"x\"y", "\"x\\\"y\""},
		{"a\tb", "\"a\tb\""},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_In);
		EXPECT_EQ(std::string(c.m_Out), Str(CProcess::QuoteArgumentIFN(CString(c.m_In))));
	}
	const CString args[] = {CString("-o"), CString("out file"), CString("a\"b c")};
	const CString line = CProcess::CreateCommandLine(CString("my cc"), TMemoryView<const CString>(args, 3));
	EXPECT_STREQ("\"my cc\" -o \"out file\" \"a\\\"b c\"", line.Data());
	// The line splits back into the same number of arguments.
	const SParsed parsed = Parse(line.Data());
	EXPECT_EQ("my cc", parsed.m_Program);
	ASSERT_EQ(3u, parsed.m_Args.size());
	EXPECT_EQ("out file", parsed.m_Args[1]);
}

TEST(Toolkit, ChildProcessExitStatus)
{
	CProcess notStarted;
	EXPECT_EQ(3u, notStarted.GetExitStatus());
	EXPECT_TRUE(notStarted.TryWaitForExit());

	EXPECT_EQ(0u, RunChild("true", {}));
	EXPECT_EQ(1u, RunChild("false", {}));
	EXPECT_EQ(0u, RunChild("sh", {"-c", "exit 0"}));
	EXPECT_EQ(1u, RunChild("sh", {"-c", "exit 7"}));
	// A program that cannot be executed ends abnormally.
	EXPECT_EQ(1u, RunChild("qz-no-such-program-here", {}));

	// Empty arguments reach the child as empty strings, not as the end of the list.
	EXPECT_EQ(0u, RunChild("sh", {"-c", "test \"$1\" = \"\" && test \"$2\" = x", "sh", "", "x"}));
	CProcess noProgram;
	EXPECT_FALSE(noProgram.Start(CString(), TMemoryView<const CString>()));

	CProcess twice;
	ASSERT_TRUE(twice.Start(CString("true"), TMemoryView<const CString>()));
	EXPECT_FALSE(twice.Start(CString("true"), TMemoryView<const CString>()));
	twice.WaitForExit();
}

TEST(Toolkit, TimedWaitHonoursItsTimeOut)
{
	const CString args[] = {CString("5")};
	CProcess sleeper;
	ASSERT_TRUE(sleeper.Start(CString("sleep"), TMemoryView<const CString>(args, 1)));
	const auto start = std::chrono::steady_clock::now();
	EXPECT_FALSE(sleeper.TimedWaitForExit(200));
	const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	EXPECT_GE(waited, 0.15);
	EXPECT_LT(waited, 4.0); // well before the child ends on its own
	EXPECT_FALSE(sleeper.TryWaitForExit());
	sleeper.Terminate();
	EXPECT_EQ(1u, sleeper.GetExitStatus());

	CProcess quick;
	ASSERT_TRUE(quick.Start(CString("true"), TMemoryView<const CString>()));
	EXPECT_TRUE(quick.TimedWaitForExit(10000));
	EXPECT_EQ(0u, quick.GetExitStatus());
}

TEST(Toolkit, ModulesVersionsAndThreadNames)
{
	TModule libm = TModule::Load("libm.so.6");
	ASSERT_TRUE(libm.Valid());
	EXPECT_NE(nullptr, libm.GetSymbolPtr<void*>("cos"));
	EXPECT_EQ(nullptr, libm.GetSymbolPtr<void*>("qz_no_such_symbol"));
	EXPECT_TRUE(libm.Destroy());
	EXPECT_FALSE(libm.Valid());
	EXPECT_TRUE(libm.Destroy());
	EXPECT_FALSE(TModule::Load("/nonexistent/libnothing.so").Valid());

	const SDllVersion engine;
	EXPECT_EQ(2u, engine.Major);
	EXPECT_EQ(18u, engine.Minor);
	EXPECT_EQ(6u, engine.Patch);
	EXPECT_EQ(20573u, engine.RevID);
	EXPECT_NE(engine, QZTKGetFileVersionInfo("/usr/lib/x86_64-linux-gnu/libm.so.6"));

	std::thread([] {
		tk_SetThreadName((u64)pthread_self(), "abcdefghijklmnopqrst");
		char name[32] = {};
		pthread_getname_np(pthread_self(), name, sizeof(name));
		EXPECT_STREQ("abcdefghijklmno", name);
	}).join();
}
