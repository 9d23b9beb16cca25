//----------------------------------------------------------------------------
// kr_timers.cpp - counter overhead calibration.
//----------------------------------------------------------------------------
#include "kr_timers.h"

#include "kr_main.h"

namespace QuarzelFX
{
	u32 Timer::Internal::g_TimerCPUCyclesOverhead = 0;

	void Timer::SpinUntilCycles(u64 start, u64 cycles, u32 pausesPerRead)
	{
		while (ElapsedCycles(start) < cycles)
		{
			for (u32 i = 0; i < pausesPerRead; ++i)
				CpuPause();
		}
	}

	u32 Timer::MeasureCyclesOverhead()
	{
		u64 best = ~0ull;
		for (u32 i = 0; i < 256; ++i)
		{
			const u64 a = ReadCpuCycles();
			const u64 b = ReadCpuCycles();
			if (b - a < best)
				best = b - a;
		}
		return best > 150 ? 150 : (u32)best;
	}

	bool CTimersInternals::Startup()
	{
		Timer::Internal::g_TimerCPUCyclesOverhead = Timer::MeasureCyclesOverhead();
		return true;
	}

	void CTimersInternals::Shutdown() {}

	namespace
	{
		bool TimersStart(const CQZKernelBase::Config&) { return CTimersInternals::Startup(); }
	}

	CKernelBootableModule g_BootableModule_Timers(nullptr, nullptr, &TimersStart, &CTimersInternals::Shutdown);
}
