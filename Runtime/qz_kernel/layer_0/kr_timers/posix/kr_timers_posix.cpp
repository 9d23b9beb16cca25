//----------------------------------------------------------------------------
// kr_timers_posix.cpp - wall-clock and monotonic clocks on POSIX.
//----------------------------------------------------------------------------
#include "layer_0/kr_timers/kr_timers.h"

#include <sys/time.h>
#include <time.h>

namespace QuarzelFX
{
	u64 Timer::WallClockMicroseconds()
	{
		struct timeval tv;
		gettimeofday(&tv, nullptr);
		return (u64)tv.tv_sec * 1000000ull + (u64)tv.tv_usec;
	}

	u64 Timer::MonotonicNanoseconds()
	{
		struct timespec ts;
		clock_gettime(CLOCK_MONOTONIC, &ts);
		return (u64)ts.tv_sec * 1000000000ull + (u64)ts.tv_nsec;
	}
}
