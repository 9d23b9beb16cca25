#include "layer_1/kr_caps_mem/kr_caps_mem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace QuarzelFX;

namespace
{
	// MemTotal of /proc/meminfo, in bytes.
	u64 ProcMemTotal()
	{
		std::ifstream meminfo("/proc/meminfo");
		std::string key, unit;
		u64 value = 0;
		while (meminfo >> key >> value >> unit)
			if (key == "MemTotal:")
				return value * 1024;
		return 0;
	}
}

TEST(CapsMem, DetectsTheMachine)
{
	Mem::CCaps caps;
	ASSERT_TRUE(caps.Detect());
	const u64 total = caps.Total(Mem::CCaps::Type_Physical);
	const u64 procTotal = ProcMemTotal();
	ASSERT_GT(procTotal, 0u);
	// sysconf and /proc/meminfo count the same pages, give or take the kernel's reserve.
	EXPECT_NEAR((double)total, (double)procTotal, (double)procTotal * 0.05);
	for (u32 type = 0; type < Mem::CCaps::__MaxTypes; ++type)
	{
		EXPECT_EQ(total, caps.Total((Mem::CCaps::EType)type));
		EXPECT_LE(caps.Available((Mem::CCaps::EType)type), total);
		EXPECT_GT(caps.Available((Mem::CCaps::EType)type), 0u);
	}
	EXPECT_EQ(nullptr, caps.MinimumAddress());
	EXPECT_EQ((const void*)(ureg)0x80000000u, caps.MaximumAddress());
}

TEST(CapsMem, OutOfRangeTypeGivesZero)
{
	Mem::CCaps caps;
	EXPECT_EQ(0u, caps.GetTotalMemory(Mem::CCaps::__MaxTypes));
	EXPECT_EQ(0u, caps.GetAvailableMemory(Mem::CCaps::__MaxTypes));
	EXPECT_EQ(0u, caps.Total(Mem::CCaps::__MaxTypes));
}
