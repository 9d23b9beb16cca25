#include "layer_0/kr_perfmonitor/kr_perfmonitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	std::vector<std::string> ListedNames()
	{
		std::vector<std::string> names;
		for (u32 i = 0; i < CPerfFlagsMonitor::SourcesCount(); ++i)
			names.push_back(std::string(CPerfFlagsMonitor::SourcesList()[i]->ModuleName()) + "/" +
							CPerfFlagsMonitor::SourcesList()[i]->Name());
		return names;
	}
}

// The running kernel lists its sources in module order; each fixed source answers Enable
// and Disable by whether the request matches its build-time state.
TEST(PerfMonitor, KernelSources)
{
	const std::vector<std::string> expected = {
		"Kernel|Mem/Local profiling",           "Kernel|Mem/Local debugging",
		"Kernel|Mem/Callstack tracing",         "Kernel|Mem/Allocation source logging",
		"Kernel|Containers/Checked iterators",  "Kernel|Containers/Memory monitoring",
		"Kernel|Containers/Refpointers uber debug", "Kernel|Asserts/Asserts",
	};
	EXPECT_EQ(expected, ListedNames());
	struct SCase
	{
		CPerfFlagsMonitorSource& m_Source;
		bool m_Active;
		float m_Impact;
	};
	const SCase kCases[] = {
		{PerfMonitor::MemMonitor_LocalProf(), false, 1.0f},
		{PerfMonitor::MemMonitor_MemDebugging(), true, 8.0f},
		{PerfMonitor::MemMonitor_AllocCallTrace(), false, 20.0f},
		{PerfMonitor::MemMonitor_AllocLogging(), false, 10.0f},
		{PerfMonitor::ContainersMonitor_DebugItCheck(), false, 5.0f},
		{PerfMonitor::ContainersMonitor_Monitoring(), false, 0.5f},
		{PerfMonitor::ContainersMonitor_RefPtrUberDebug(), false, 5.0f},
		{PerfMonitor::AssertMonitor_AssertsActive(), false, 5.0f},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Source.Name());
		EXPECT_EQ(c.m_Active, c.m_Source.IsActive());
		EXPECT_EQ(c.m_Active, c.m_Source.Enable());
		EXPECT_EQ(!c.m_Active, c.m_Source.Disable());
		EXPECT_FALSE(c.m_Source.IsDynamic());
		EXPECT_FLOAT_EQ(c.m_Impact, c.m_Source.EstimatedImpact());
		EXPECT_NE(nullptr, c.m_Source.Description());
	}
	EXPECT_STREQ("Debug asserts", PerfMonitor::AssertMonitor_AssertsActive().Description());
}

TEST(PerfMonitor, AddAndRemoveSources)
{
	CPerfFlagsMonitorStaticSource first("Test", "first", "", false, 1.0f);
	CPerfFlagsMonitorStaticSource second("Test", "second", "", false, 1.0f);
	CPerfFlagsMonitorStaticSource third("Test", "third", "", false, 1.0f);
	const u32 before = CPerfFlagsMonitor::SourcesCount();
	ASSERT_TRUE(CPerfFlagsMonitor::AddSource(&first));
	ASSERT_TRUE(CPerfFlagsMonitor::AddSource(&second));
	ASSERT_TRUE(CPerfFlagsMonitor::AddSource(&third));
	// The last source takes the place of the removed one.
	EXPECT_TRUE(CPerfFlagsMonitor::RemoveSource(&second));
	EXPECT_FALSE(CPerfFlagsMonitor::RemoveSource(&second));
	ASSERT_EQ(before + 2, CPerfFlagsMonitor::SourcesCount());
	EXPECT_EQ(&first, CPerfFlagsMonitor::SourcesList()[before]);
	EXPECT_EQ(&third, CPerfFlagsMonitor::SourcesList()[before + 1]);
	EXPECT_TRUE(CPerfFlagsMonitor::RemoveSource(&first));
	EXPECT_TRUE(CPerfFlagsMonitor::RemoveSource(&third));
	EXPECT_EQ(before, CPerfFlagsMonitor::SourcesCount());
}

TEST(PerfMonitor, HotspotsAndArrayCounters)
{
	CLogUniqueCollection* hotspots = CPerfHotspotsRegistry::Registry();
	ASSERT_NE(nullptr, hotspots);
	const u32 before = hotspots->Count();
	hotspots->Touch(__FILE__ "(" QZ_STRINGIZE(__LINE__) ")", "slow path in test");
	hotspots->Touch(__FILE__ "(" QZ_STRINGIZE(__LINE__) ")", "slow path in test");
	EXPECT_EQ(before + 1, hotspots->Count());

	CContainersMonitorTArrays::Reset();
	CContainersMonitorTArrays::RegisterNewCopyConstructor(10, 4);
	CContainersMonitorTArrays::RegisterNewCopyAssignment(99, 3, 8);
	CContainersMonitorTArrays::RegisterNewMemoryMovement(100);
	CContainersMonitorTArrays::RegisterNewMemoryMovement(-40);
	EXPECT_EQ(1u, CContainersMonitorTArrays::CopyConstructs());
	EXPECT_EQ(40u, CContainersMonitorTArrays::CopyConstructBytes());
	EXPECT_EQ(1u, CContainersMonitorTArrays::CopyAssigns());
	EXPECT_EQ(24u, CContainersMonitorTArrays::CopyAssignBytes());
	EXPECT_EQ(100u, CContainersMonitorTArrays::AllocatedBytes());
	EXPECT_EQ(40u, CContainersMonitorTArrays::ReleasedBytes());
	CContainersMonitorTArrays::Reset();
	EXPECT_EQ(0u, CContainersMonitorTArrays::AllocatedBytes());
}
