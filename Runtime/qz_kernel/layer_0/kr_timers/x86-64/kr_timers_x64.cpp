//----------------------------------------------------------------------------
// kr_timers_x64.cpp - time-stamp counter and pause on x86-64.
//----------------------------------------------------------------------------
#include "layer_0/kr_timers/kr_timers.h"

#include <x86intrin.h>

namespace QuarzelFX
{
	u64 Timer::ReadCpuCycles() { return __rdtsc(); }

	void Timer::CpuPause() { _mm_pause(); }
}
