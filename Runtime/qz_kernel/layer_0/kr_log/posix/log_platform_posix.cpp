//----------------------------------------------------------------------------
// log_platform_posix.cpp - wall clock of the boot messages and the terminal test
// of the console listener.
//----------------------------------------------------------------------------
#include "layer_0/kr_log/kr_log_internal.h"

#include <sys/time.h>
#include <unistd.h>

namespace QuarzelFX
{
	double LogInternal::WallClockSeconds()
	{
		struct timeval tv;
		gettimeofday(&tv, nullptr);
		return (double)tv.tv_sec + (double)tv.tv_usec * 1e-6;
	}

	bool LogInternal::StdoutIsTerminal() { return isatty(STDOUT_FILENO) != 0; }
}
