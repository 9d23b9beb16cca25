//----------------------------------------------------------------------------
// QZFXAssertCatchers.cpp - the report every catcher logs, its recursion guard,
// and the catchers' decisions.
//----------------------------------------------------------------------------
#include "QZFXRuntimeStartup.h"

#include "layer_0/kr_buffer/kr_native_string_utils.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_0/kr_thread/kr_thread_locks.h"

#include <string.h>

using namespace QuarzelFX;

namespace QZFX
{
	std::atomic<u32> g_GlobalAssertId{0};
	const char* g_AssertScriptFilePath = nullptr;
	u32 g_LogModuleClass_Main = CLog::kInvalidLogClass;

	namespace
	{
		const u32 kReportSize = 2048;

		// One report at a time; the flag tells a report that fails an assertion of its own.
		struct SScopedAssertCatcherProtection
		{
			static Threads::CCriticalSection s_AssertProtection_Lock; // recursive
			static bool s_AssertProtection_Asserting;
		};
		Threads::CCriticalSection SScopedAssertCatcherProtection::s_AssertProtection_Lock;
		bool SScopedAssertCatcherProtection::s_AssertProtection_Asserting = false;

		const char* Text(const char* text) { return text != nullptr ? text : ""; }

		struct SAssertCall
		{
			const char* m_File;
			const char* m_Function;
			int m_Line;
			const char* m_Failed;
			const char* m_Expanded;
			const char* m_Message;
		};

		typedef Assert::EResult (*FnDecide)(const SAssertCall& call, const char* report);

		// Lock, log the report, let `decide` answer; a recursive report is logged and skipped.
		Assert::EResult Catch(const SAssertCall& call, FnDecide decide)
		{
			typedef SScopedAssertCatcherProtection P;
			Threads::TScopedLock<Threads::CCriticalSection> lock(P::s_AssertProtection_Lock);
			Assert::EResult result = Assert::Result_Skip;
			if (P::s_AssertProtection_Asserting)
			{
				CLog::Log(CLog::Level_Error, g_LogModuleClass_Main, "!! ASSERT RECURSION !! %s %s(%d)",
						  Text(call.m_Message), Text(call.m_File), call.m_Line);
			}
			else
			{
				P::s_AssertProtection_Asserting = true;
				char report[kReportSize];
				PrettyFormatAssert_Unsafe(report, sizeof(report), call.m_File, call.m_Function, call.m_Line,
										  call.m_Failed, call.m_Expanded, call.m_Message);
				CLog::Log(CLog::Level_Error, g_LogModuleClass_Main, "%s", report);
				result = decide(call, report);
			}
			P::s_AssertProtection_Asserting = false;
			return result;
		}

		Assert::EResult DecideIgnore(const SAssertCall&, const char*)
		{
			CLog::Log(CLog::Level_Error, g_LogModuleClass_Main, "This assert will be ignored next time");
			return Assert::Result_Ignore;
		}

		Assert::EResult DecideBreak(const SAssertCall&, const char*) { return Assert::Result_Break; }

		Assert::EResult DecideByScript(const SAssertCall& call, const char*)
		{
			char pid[16];
			char line[16];
			SNativeStringUtils::SPrintf(pid, "%u", _ProcessId());
			SNativeStringUtils::SPrintf(line, "%d", call.m_Line);
			const char* const args[] = {pid, Text(call.m_File), Text(call.m_Function), line,
										Text(call.m_Failed), Text(call.m_Expanded), Text(call.m_Message)};
			const SScriptRun run = _RunScript(g_AssertScriptFilePath, args, 7);
			if (!run.m_Ran)
				return Assert::Result_Skip;
			if (run.m_Signaled || run.m_ExitCode == 3)
			{
				Assert::SetCatcher(&AssertCatcher_BreakForever);
				return Assert::Result_Break;
			}
			if (run.m_ExitCode == 1)
				return Assert::Result_Break;
			if (run.m_ExitCode == 2)
				return Assert::Result_Ignore;
			return Assert::Result_Skip;
		}

		Assert::EResult DecideOnTerminal(const SAssertCall&, const char* report) { return _AskTTY(report, stdin, stderr); }
	}

	u32 PrettyFormatAssert_Unsafe(char* buffer, u32 bufferLen, const char* file, const char* function, int line,
								  const char* failed, const char* expanded, const char* message)
	{
		if (buffer == nullptr || bufferLen == 0)
			return 0;
		// The message and the expanded text are shown only when they say something else than the
		// condition (told apart by address, as the assertion macros pass them).
		const bool showMessage = message != failed && message != expanded;
		const bool showExpanded = expanded != failed;
		const u32 assertNumber = g_GlobalAssertId.fetch_add(1);
		return SNativeStringUtils::SPrintf(
			buffer, bufferLen,
			"!! QuarzelFX Assertion failed !!\nFile       : %s(%d)\nFunction   : %s(...)\n%s%s\nCondition  : "
			"%s%s%s\nThreadID   : %d\nAssertNum  : %d\n%s%s",
			Text(file), line, Text(function), showMessage ? "\nMessage    : " : "", showMessage ? Text(message) : "",
			Text(failed), showExpanded ? "\nExpanded   : " : "", showExpanded ? Text(expanded) : "",
			(int)CCurrentThread::ThreadID(), (int)assertNumber, "", "");
	}

	Assert::EResult _AskTTY(const char* report, FILE* in, FILE* out)
	{
		fprintf(out, "%s\n", Text(report));
		fprintf(out, "\nWhat now ? (0:break, 1:skip, 2:ignore, 3:break forever) ");
		fflush(out);
		int answer = 0;
		if (fscanf(in, "%d", &answer) != 1)
			return Assert::Result_Break;
		switch (answer)
		{
		case 1:
			return Assert::Result_Skip;
		case 2:
			return Assert::Result_Ignore;
		case 3:
			Assert::SetCatcher(&AssertCatcher_BreakForever);
			return Assert::Result_Break;
		default:
			return Assert::Result_Break;
		}
	}

	Assert::EResult AssertCatcher_LogOnly(const char* file, const char* function, int line, const char* failed,
										  const char* expanded, const char* message)
	{
		return Catch({file, function, line, failed, expanded, message}, &DecideIgnore);
	}

	Assert::EResult AssertCatcher_BreakForever(const char* file, const char* function, int line, const char* failed,
											   const char* expanded, const char* message)
	{
		return Catch({file, function, line, failed, expanded, message}, &DecideBreak);
	}

	Assert::EResult AssertCatcher_ExecScript(const char* file, const char* function, int line, const char* failed,
											 const char* expanded, const char* message)
	{
		return Catch({file, function, line, failed, expanded, message}, &DecideByScript);
	}

	Assert::EResult AssertCatcher_AskTTY(const char* file, const char* function, int line, const char* failed,
										 const char* expanded, const char* message)
	{
		return Catch({file, function, line, failed, expanded, message}, &DecideOnTerminal);
	}
}
