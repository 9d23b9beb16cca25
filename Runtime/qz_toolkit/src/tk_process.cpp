//----------------------------------------------------------------------------
// tk_process.cpp - child-process waits and exit status (POSIX waitpid), and
// command-line building and splitting.
//----------------------------------------------------------------------------
#include "qz_toolkit/tk_process.h"

#include "layer_0/kr_mem/kr_mem.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

namespace QuarzelFX
{
	CProcess::CProcess() : m_Child(nullptr) {}

	CProcess::~CProcess() { QZ_FREE(m_Child); }

	bool CProcess::_Wait(bool block)
	{
		if (m_Child == nullptr || m_Child->m_Reaped)
			return true;
		int status = 0;
		pid_t result;
		do
			result = waitpid(m_Child->m_Pid, &status, block ? 0 : WNOHANG);
		while (result < 0 && errno == EINTR);
		if (result == m_Child->m_Pid)
		{
			m_Child->m_Status = status;
			m_Child->m_Reaped = true;
			return true;
		}
		return false;
	}

	void CProcess::WaitForExit() { _Wait(true); }

	bool CProcess::TryWaitForExit() { return _Wait(false); }

	bool CProcess::TimedWaitForExit(u32 timeoutMs)
	{
		if (timeoutMs == 0xFFFFFFFFu)
			return _Wait(true);
		// Poll with a growing sleep (up to 10 ms) until the child ends or the time runs out.
		struct timespec start;
		clock_gettime(CLOCK_MONOTONIC, &start);
		long sleepNs = 100000;
		for (;;)
		{
			if (_Wait(false))
				return true;
			struct timespec now;
			clock_gettime(CLOCK_MONOTONIC, &now);
			const s64 elapsedMs = (s64)(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
			if (elapsedMs >= (s64)timeoutMs)
				return false;
			const s64 leftNs = ((s64)timeoutMs - elapsedMs) * 1000000;
			struct timespec pause = {0, (long)(leftNs < sleepNs ? leftNs : sleepNs)};
			nanosleep(&pause, nullptr);
			if (sleepNs < 10000000)
				sleepNs *= 2;
		}
	}

	void CProcess::Terminate()
	{
		if (m_Child == nullptr || m_Child->m_Reaped)
			return;
		kill(m_Child->m_Pid, SIGTERM);
		_Wait(true);
	}

	u32 CProcess::GetExitStatus() const
	{
		if (m_Child == nullptr)
			return 3;
		if (!m_Child->m_Reaped)
			return 0;
		const int status = m_Child->m_Status;
		if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))
			return 1;
		return 0;
	}

	CString CProcess::GetProcessStandardOutput(u32 maxLength) const
	{
		QZ_UNUSED(maxLength);
		return CString();
	}

	CString CProcess::GetProcessErrorOutput(u32 maxLength) const
	{
		QZ_UNUSED(maxLength);
		return CString();
	}

	bool CProcess::ParseCommandLine(const CString& commandLine, CString& outProgram, TArray<CString>& outArgs)
	{
		outProgram = CString();
		outArgs.Clear();
		const char* text = commandLine.Data();
		const u32 length = commandLine.Length();
		bool ok = true;
		bool haveProgram = false;
		auto emit = [&](const char* start, u32 count) {
			if (count == 0)
				return;
			CString token(start, count);
			if (token.Length() != count)
				ok = false;
			else if (!haveProgram)
			{
				outProgram = token;
				haveProgram = true;
			}
			else if (!outArgs.PushBack(token).Valid())
				ok = false;
		};

		// Tokens are built in a scratch buffer: quotes are dropped, everything else kept.
		char* scratch = (char*)QZ_MALLOC(length + 1);
		if (length > 0 && scratch == nullptr)
			return false;
		u32 used = 0;
		bool inToken = false;
		bool escaped = false;
		char quote = 0;
		for (u32 i = 0; i < length; ++i)
		{
			const char c = text[i];
			if (escaped)
			{
				scratch[used++] = c;
				escaped = false;
				continue;
			}
			if (c == '\\')
			{
				scratch[used++] = c;
				escaped = true;
				inToken = true;
				continue;
			}
			if (quote != 0)
			{
				if (c == quote)
				{
					emit(scratch, used);
					used = 0;
					quote = 0;
					inToken = false;
				}
				else
					scratch[used++] = c;
				continue;
			}
			if (c == ' ' || c == '\t')
			{
				if (inToken)
					emit(scratch, used);
				used = 0;
				inToken = false;
			}
			else if (c == '"' || c == '\'')
			{
				if (inToken)
					emit(scratch, used);
				used = 0;
				inToken = false;
				quote = c;
			}
			else
			{
				scratch[used++] = c;
				inToken = true;
			}
		}
		if (quote != 0)
		{
			// An unclosed quoted token keeps its opening quote.
			CString token(&quote, 1);
			token.Append(scratch, used);
			emit(token.Data(), token.Length());
		}
		else if (inToken)
			emit(scratch, used);
		QZ_FREE(scratch);
		return ok;
	}

	CString CProcess::QuoteArgumentIFN(const CString& arg)
	{
		const u32 length = arg.Length();
		if (length == 0 || arg.First() == '"' || arg.Last() == '"')
			return arg;
		const char* text = arg.Data();
		bool needsQuotes = false;
		for (u32 i = 0; i < length && !needsQuotes; ++i)
			needsQuotes = text[i] == ' ' || text[i] == '\t' || text[i] == '"';
		if (!needsQuotes)
			return arg;
		CString quoted("\"");
		for (u32 i = 0; i < length; ++i)
		{
			// Inside double quotes only the quote and the escape character have a meaning.
			if (text[i] == '"' || text[i] == '\\')
				quoted.Append("\\", 1);
			quoted.Append(text + i, 1);
		}
		quoted.Append("\"", 1);
		return quoted;
	}

	CString CProcess::CreateCommandLine(const CString& program, const TMemoryView<const CString>& args)
	{
		CString line = QuoteArgumentIFN(program);
		for (u32 i = 0; i < args.Count(); ++i)
		{
			line.Append(" ", 1);
			line.Append(QuoteArgumentIFN(args[i]));
		}
		return line;
	}
}
