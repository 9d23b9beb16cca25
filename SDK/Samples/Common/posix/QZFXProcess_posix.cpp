//----------------------------------------------------------------------------
// QZFXProcess_posix.cpp - child processes and terminals for the catchers.
//----------------------------------------------------------------------------
#include "QZFXRuntimeStartup.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace QZFX
{
	bool _IsExecutableFile(const char* path) { return path != nullptr && access(path, X_OK) == 0; }

	SScriptRun _RunScript(const char* path, const char* const* args, QuarzelFX::u32 argCount)
	{
		SScriptRun result;
		if (path == nullptr || argCount > 15)
			return result;
		// argv: the script's path, the arguments, a terminating null. No shell reads them.
		char* argv[17];
		argv[0] = const_cast<char*>(path);
		for (QuarzelFX::u32 i = 0; i < argCount; ++i)
			argv[i + 1] = const_cast<char*>(args[i] != nullptr ? args[i] : "");
		argv[argCount + 1] = nullptr;
		// The C library reports a program that cannot be executed as a spawn failure.
		pid_t child = 0;
		if (posix_spawn(&child, path, nullptr, nullptr, argv, environ) != 0)
			return result;
		int status = 0;
		pid_t waited;
		do
			waited = waitpid(child, &status, 0);
		while (waited < 0 && errno == EINTR);
		if (waited != child)
			return result;
		result.m_Ran = true;
		result.m_Signaled = WIFSIGNALED(status);
		result.m_ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
		return result;
	}

	QuarzelFX::u32 _ProcessId() { return (QuarzelFX::u32)getpid(); }

	bool _StdInAndOutAreTerminals() { return isatty(0) != 0 && isatty(1) != 0; }
}
