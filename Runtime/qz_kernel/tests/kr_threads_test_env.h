//----------------------------------------------------------------------------
// kr_threads_test_env.h - starts the thread-side kernel modules (timers, threads,
// processor capabilities, profiler, scheduler) for the threading tests when the
// test main has not started the kernel.
//----------------------------------------------------------------------------
#pragma once

namespace QuarzelFX
{
	namespace Testing
	{
		// Idempotent; call at the start of every threading test.
		void EnsureThreadModulesStarted();
	}
}
