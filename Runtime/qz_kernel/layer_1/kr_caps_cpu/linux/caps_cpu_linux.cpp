//----------------------------------------------------------------------------
// caps_cpu_linux.cpp - usable processors of the process on Linux.
//----------------------------------------------------------------------------
#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"

#include "layer_0/kr_assert/kr_assert.h"

#include <sched.h>
#include <unistd.h>

namespace QuarzelFX
{
	u32 SCPUDetectionToolkit::ConfiguredProcessorCount()
	{
		const long n = sysconf(_SC_NPROCESSORS_CONF);
		return n > 0 ? (u32)n : 1;
	}

	void SCPUDetectionToolkit::FillGenericAffinityMasks(CPU::CCaps& caps)
	{
		const u32 n = caps.m_MaxLogicalCPUsSeenByOS;
		caps.m_ProcessAffinity = CGenericAffinityMask();
		cpu_set_t saved, all, allowed;
		CPU_ZERO(&saved);
		CPU_ZERO(&all);
		CPU_ZERO(&allowed);
		QZ_ASSERT_MESSAGE(sched_getaffinity(0, sizeof(saved), &saved) == 0, "Error save sched_getaffinity");
		for (u32 i = 0; i < n && i < CPU_SETSIZE; ++i)
			CPU_SET(i, &all);
		QZ_ASSERT_MESSAGE(sched_setaffinity(0, sizeof(all), &all) == 0, "Error sched_setaffinity");
		QZ_ASSERT_MESSAGE(sched_getaffinity(0, sizeof(allowed), &allowed) == 0, "Error sched_getaffinity");
		QZ_ASSERT_MESSAGE(sched_setaffinity(0, sizeof(saved), &saved) == 0, "Error restore sched_setaffinity");
		for (u32 i = 0; i < n && i < CPU_SETSIZE; ++i)
		{
			if (CPU_ISSET(i, &allowed))
				caps.m_ProcessAffinity.SetAffinityBit(i);
		}
	}
}
