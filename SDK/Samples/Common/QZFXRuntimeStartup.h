//----------------------------------------------------------------------------
// QZFXRuntimeStartup.h - assert catchers of the integrations, and a start-up
// pair that runs the runtime libraries without an engine.
//
// Every catcher logs one report of the failed assertion (error level, log
// class "Default") and then decides: break into the debugger, ignore this
// assertion from now on, or skip this occurrence. Reports are serialised by
// one recursive lock; an assertion that fails while its own thread is
// reporting is logged as a recursion and skipped.
// Threads: catchers on any thread; start-up and shutdown on the main thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_assert/kr_assert.h"

#include <atomic>
#include <stdio.h>

namespace QZFX
{
	// Number shown by the next report (each report takes one).
	extern std::atomic<QuarzelFX::u32> g_GlobalAssertId;
	// The script AssertCatcher_ExecScript runs.
	extern const char* g_AssertScriptFilePath;
	// Log class "Default", registered by RuntimeStartup (the invalid class otherwise).
	extern QuarzelFX::u32 g_LogModuleClass_Main;

	// Logs the report and "This assert will be ignored next time"; ignores the assertion.
	QuarzelFX::Assert::EResult AssertCatcher_LogOnly(const char* file, const char* function, int line,
													 const char* failed, const char* expanded, const char* message);
	// Logs the report; breaks.
	QuarzelFX::Assert::EResult AssertCatcher_BreakForever(const char* file, const char* function, int line,
														  const char* failed, const char* expanded, const char* message);
	// Logs the report, then runs g_AssertScriptFilePath with the arguments: process id, file,
	// function, line, condition, expanded condition, message (each one argument, no shell).
	// Exit code 1 breaks, 2 ignores, 3 (or a signal) breaks now and for every later assertion;
	// any other code, or a script that cannot run, skips.
	QuarzelFX::Assert::EResult AssertCatcher_ExecScript(const char* file, const char* function, int line,
														const char* failed, const char* expanded, const char* message);
	// Logs the report, then asks on the terminal: 0 break, 1 skip, 2 ignore, 3 break forever.
	QuarzelFX::Assert::EResult AssertCatcher_AskTTY(const char* file, const char* function, int line,
													const char* failed, const char* expanded, const char* message);

	// The catcher the engine start-up installs on this platform.
	QuarzelFX::Assert::CbCatcher EngineAssertCatcher();

	// Formats the report into `buffer` (truncated, terminated) without taking the lock, and takes
	// the next assert number. Returns the length of the text in the buffer.
	QuarzelFX::u32 PrettyFormatAssert_Unsafe(char* buffer, QuarzelFX::u32 bufferLen, const char* file,
											 const char* function, int line, const char* failed,
											 const char* expanded, const char* message);

	// The terminal question of AssertCatcher_AskTTY: writes `report` and the question to `out`,
	// reads the answer from `in`. End of input, 0 and unknown numbers break.
	QuarzelFX::Assert::EResult _AskTTY(const char* report, FILE* in, FILE* out);

	// Starts the kernel and the runtime libraries without an engine. The catcher is the script
	// catcher when `assertScriptFilePath` names a script that runs and exits with 0 when called
	// without argument, else the terminal catcher when the standard input and output are
	// terminals, else the log-only catcher. Logs into "quarzel.htm", and to the console too
	// when `installDefaultLogger`. False (everything stopped again) when a library fails.
	bool RuntimeStartup(const char* assertScriptFilePath, bool installDefaultLogger);
	void RuntimeShutdown();

	// Log listeners of RuntimeStartup: the log file and the console, or the log file only.
	void AddDefaultLogListenersOverride_DefaultLogger(void* userHandle);
	void AddDefaultLogListenersOverride_NoDefaultLogger(void* userHandle);

	// Operating-system services of the catchers (platform folders).
	struct SScriptRun
	{
		bool m_Ran = false;      // the script started and was waited for
		bool m_Signaled = false; // it was ended by a signal
		int m_ExitCode = 0;
	};
	bool _IsExecutableFile(const char* path);
	// Runs `path` with `args` (argCount texts, passed as they are) and waits for it.
	SScriptRun _RunScript(const char* path, const char* const* args, QuarzelFX::u32 argCount);
	QuarzelFX::u32 _ProcessId();
	bool _StdInAndOutAreTerminals();
}
