//----------------------------------------------------------------------------
// tk_process.h - child processes: start one, wait for it (bounded or not),
// terminate it, read its exit status; build and split command lines.
// Threads: a CProcess belongs to the thread that uses it.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_containers/kr_containers.h"
#include "layer_0/kr_string/kr_string.h"

namespace QuarzelFX
{
	class CProcess
	{
	public:
		CProcess();
		// Frees the record; neither waits for nor stops the child.
		~CProcess();

		// Starts `program` (searched along PATH) with `args`; false when a child was already
		// started from this object or the start failed. A program that cannot be executed
		// shows up as a child that ended abnormally.
		bool Start(const CString& program, const TMemoryView<const CString>& args, bool unused = false);
		void WaitForExit();
		// Waits at most `timeoutMs` milliseconds (0: just polls; 0xFFFFFFFF: no limit); true when
		// the child has ended (or no child was started).
		bool TimedWaitForExit(u32 timeoutMs);
		bool TryWaitForExit();
		// Sends SIGTERM and waits for the child.
		void Terminate();
		// 3: no child started; 1: ended by a signal or with a non-zero code; 0 otherwise.
		u32 GetExitStatus() const;
		// Output is not captured on this platform: empty strings.
		CString GetProcessStandardOutput(u32 maxLength = 0) const;
		CString GetProcessErrorOutput(u32 maxLength = 0) const;

		// Splits a command line into the program and its arguments (quotes, backslash escapes).
		static bool ParseCommandLine(const CString& commandLine, CString& outProgram, TArray<CString>& outArgs);
		// Wraps an argument holding spaces, tabs or quotes in double quotes, escaping the double
		// quotes and backslashes inside it; empty or already-quoted arguments are left as they are.
		static CString QuoteArgumentIFN(const CString& arg);
		static CString CreateCommandLine(const CString& program, const TMemoryView<const CString>& args);

	private:
		struct SChild
		{
			s32 m_Pid;
			s32 m_Status;
			bool m_Reaped;
		};
		bool _Wait(bool block);

		SChild* m_Child;
	};
}
