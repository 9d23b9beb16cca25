//----------------------------------------------------------------------------
// kr_timers.h - processor cycle counter and wall-clock timers.
// Elapsed cycles, as every caller computes them:
//     max(1, now - start - Timer::Internal::g_TimerCPUCyclesOverhead)
// The overhead (cost of two back-to-back counter reads) is measured once by the
// Timers module at kernel start-up and only read afterwards.
// Threads: any thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	namespace Timer
	{
		namespace Internal
		{
			extern u32 g_TimerCPUCyclesOverhead;  // 0 before the module starts
		}

		// The processor's time-stamp counter.
		u64 ReadCpuCycles();
		// One processor pause instruction (spin-loop hint).
		void CpuPause();
		// Wall-clock time in microseconds (time of day).
		u64 WallClockMicroseconds();
		// Monotonic time in nanoseconds.
		u64 MonotonicNanoseconds();

		// Cycles elapsed since `start`, less the measured read overhead, at least 1.
		inline u64 ElapsedCycles(u64 start)
		{
			const u64 now = ReadCpuCycles();
			const u64 d = now - start;
			return d > (u64)Internal::g_TimerCPUCyclesOverhead + 1 ? d - Internal::g_TimerCPUCyclesOverhead : 1;
		}

		// Busy-waits until `cycles` cycles have passed since `start`, with `pausesPerRead`
		// pause instructions between two reads of the counter.
		void SpinUntilCycles(u64 start, u64 cycles, u32 pausesPerRead);

		// Smallest of 256 back-to-back counter read differences, at most 150.
		u32 MeasureCyclesOverhead();

		// Seconds since construction or the last Restart (monotonic clock).
		class CTimer
		{
		public:
			CTimer() { Restart(); }
			void Restart() { m_Start = MonotonicNanoseconds(); }
			double ElapsedSeconds() const { return (double)(MonotonicNanoseconds() - m_Start) * 1.0e-9; }

		private:
			u64 m_Start;
		};

		// Cycles since construction or the last Restart.
		class CTimerCycles
		{
		public:
			CTimerCycles() { Restart(); }
			void Restart() { m_Start = ReadCpuCycles(); }
			u64 Start() const { return m_Start; }
			u64 ElapsedCycles() const { return Timer::ElapsedCycles(m_Start); }

		private:
			u64 m_Start;
		};
	}

	// Bootable module "Timers": calibrates the counter read overhead.
	class CTimersInternals
	{
	public:
		static bool Startup();
		static void Shutdown();
	};
}
