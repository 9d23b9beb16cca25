//----------------------------------------------------------------------------
// kr_perfmonitor.cpp - perf-flags monitor, hotspots registry, container counters
// and the PerfMonitor, Mem and Containers kernel modules.
//----------------------------------------------------------------------------
#include "kr_perfmonitor.h"

#include "kr_main.h"
#include "layer_0/kr_mem/kr_mem.h"

namespace QuarzelFX
{
	u32 g_LogModuleClass_PerfMonitor = CLog::kInvalidLogClass;
	u32 g_LogModuleClass_Containers = CLog::kInvalidLogClass;

	namespace
	{
		struct SSourceList
		{
			CPerfFlagsMonitorSource** m_Items = nullptr;
			u32 m_Count = 0;
			u32 m_Capacity = 0;
		};
		SSourceList g_Sources;

		CLogUniqueCollection* g_Hotspots = nullptr;

		struct SArrayCounters
		{
			u64 m_CopyConstructs, m_CopyConstructBytes, m_CopyAssigns, m_CopyAssignBytes, m_AllocatedBytes,
				m_ReleasedBytes;
		};
		SArrayCounters g_ArrayCounters = {};

		CPerfFlagsMonitorStaticSource g_MemLocalProf("Kernel|Mem", "Local profiling",
													 "profiles each call to the kr_mem interface", false, 1.0f);
		CPerfFlagsMonitorStaticSource g_MemDebugging(
			"Kernel|Mem", "Local debugging",
			"allocates 0(pre) + 0(post) bytes around each allocation, and uses the extra-space to make sure memory "
			"wasn't corrupt by some buffer overflow.",
			true, 8.0f);
		CPerfFlagsMonitorStaticSource g_MemAllocCallTrace(
			"Kernel|Mem", "Callstack tracing",
			"records the call stack of each call to kr_mem, so that every live allocation can be traced back to the "
			"code that made it",
			false, 20.0f);
		CPerfFlagsMonitorStaticSource g_MemAllocLogging(
			"Kernel|Mem", "Allocation source logging",
			"Logs all calls to kr_mem on a per-file / function basis, and allows detailed reporting and realtime "
			"per-function/file memory load",
			false, 10.0f);
		CPerfFlagsMonitorStaticSource g_ContainersDebugItCheck("Kernel|Containers", "Checked iterators",
															   "extensively checks iterator bounds and validity", false,
															   5.0f);
		CPerfFlagsMonitorStaticSource g_ContainersMonitoring(
			"Kernel|Containers", "Memory monitoring", "monitors each memory alloc operation inside containers", false,
			0.5f);
		CPerfFlagsMonitorStaticSource g_ContainersRefPtrUberDebug(
			"Kernel|Containers", "Refpointers uber debug",
			"stores a stacktrace of each new reference to a refcounted object, so that the refcounted object has a "
			"list of all places in code holding a reference to itself.",
			false, 5.0f);
		CPerfFlagsMonitorStaticSource g_AssertsActive("Kernel|Asserts", "Asserts", "Debug asserts", false, 5.0f);

		CPerfFlagsMonitorSource* const kMemSources[] = {&g_MemLocalProf, &g_MemDebugging, &g_MemAllocCallTrace,
														&g_MemAllocLogging};
		CPerfFlagsMonitorSource* const kContainersSources[] = {&g_ContainersDebugItCheck, &g_ContainersMonitoring,
															   &g_ContainersRefPtrUberDebug};

		template <u32 N>
		bool AddSources(CPerfFlagsMonitorSource* const (&sources)[N])
		{
			for (u32 i = 0; i < N; ++i)
				if (!CPerfFlagsMonitor::AddSource(sources[i]))
					return false;
			return true;
		}

		template <u32 N>
		void RemoveSources(CPerfFlagsMonitorSource* const (&sources)[N])
		{
			for (u32 i = 0; i < N; ++i)
				CPerfFlagsMonitor::RemoveSource(sources[i]);
		}

		bool PerfMonitorStart(const CQZKernelBase::Config&)
		{
			return CPerfFlagsMonitor::Startup() && CPerfHotspotsRegistry::Startup();
		}
		void PerfMonitorStop()
		{
			CPerfHotspotsRegistry::Shutdown();
			CPerfFlagsMonitor::Shutdown();
		}

		bool ContainersStart(const CQZKernelBase::Config&) { return AddSources(kContainersSources); }
		void ContainersStop() { RemoveSources(kContainersSources); }
	}

	CKernelBootableModule g_BootableModule_PerfMonitor("Kernel|PerfMonitor", &g_LogModuleClass_PerfMonitor,
													   &PerfMonitorStart, &PerfMonitorStop);
	CKernelBootableModule g_BootableModule_Containers("Kernel|Containers", &g_LogModuleClass_Containers,
													  &ContainersStart, &ContainersStop);

	//------------------------------------------------------------------------

	bool CPerfFlagsMonitor::Startup() { return true; }

	void CPerfFlagsMonitor::Shutdown()
	{
		QZ_FREE(g_Sources.m_Items);
		g_Sources = SSourceList();
	}

	bool CPerfFlagsMonitor::AddSource(CPerfFlagsMonitorSource* source)
	{
		if (g_Sources.m_Count == g_Sources.m_Capacity)
		{
			const u32 n = g_Sources.m_Capacity;
			const u32 capacity = n + (n + 1) / 2 + 9;
			void* items = QZ_REALLOC(g_Sources.m_Items, (u64)capacity * sizeof(CPerfFlagsMonitorSource*));
			if (items == nullptr)
				return false;
			g_Sources.m_Items = (CPerfFlagsMonitorSource**)items;
			g_Sources.m_Capacity = capacity;
		}
		g_Sources.m_Items[g_Sources.m_Count++] = source;
		return true;
	}

	bool CPerfFlagsMonitor::RemoveSource(CPerfFlagsMonitorSource* source)
	{
		for (u32 i = 0; i < g_Sources.m_Count; ++i)
		{
			if (g_Sources.m_Items[i] != source)
				continue;
			g_Sources.m_Items[i] = g_Sources.m_Items[--g_Sources.m_Count];
			return true;
		}
		return false;
	}

	CPerfFlagsMonitorSource* const* CPerfFlagsMonitor::SourcesList() { return g_Sources.m_Items; }

	u32 CPerfFlagsMonitor::SourcesCount() { return g_Sources.m_Count; }

	bool CPerfHotspotsRegistry::Startup()
	{
		g_Hotspots = QZ_NEW(CLogUniqueCollection)(false);
		return g_Hotspots != nullptr;
	}

	void CPerfHotspotsRegistry::Shutdown()
	{
		QZ_DELETE(g_Hotspots);
		g_Hotspots = nullptr;
	}

	CLogUniqueCollection* CPerfHotspotsRegistry::Registry() { return g_Hotspots; }

	void CContainersMonitorTArrays::Reset() { g_ArrayCounters = SArrayCounters(); }

	void CContainersMonitorTArrays::RegisterNewCopyConstructor(u32 count, u32 elementSize)
	{
		g_ArrayCounters.m_CopyConstructs += 1;
		g_ArrayCounters.m_CopyConstructBytes += (u64)count * elementSize;
	}

	void CContainersMonitorTArrays::RegisterNewCopyAssignment(u32 unused, u32 count, u32 elementSize)
	{
		QZ_UNUSED(unused);
		g_ArrayCounters.m_CopyAssigns += 1;
		g_ArrayCounters.m_CopyAssignBytes += (u64)count * elementSize;
	}

	void CContainersMonitorTArrays::RegisterNewMemoryMovement(s64 bytes)
	{
		if (bytes > 0)
			g_ArrayCounters.m_AllocatedBytes += (u64)bytes;
		else
			g_ArrayCounters.m_ReleasedBytes += (u64)0 - (u64)bytes;
	}

	u64 CContainersMonitorTArrays::CopyConstructs() { return g_ArrayCounters.m_CopyConstructs; }
	u64 CContainersMonitorTArrays::CopyConstructBytes() { return g_ArrayCounters.m_CopyConstructBytes; }
	u64 CContainersMonitorTArrays::CopyAssigns() { return g_ArrayCounters.m_CopyAssigns; }
	u64 CContainersMonitorTArrays::CopyAssignBytes() { return g_ArrayCounters.m_CopyAssignBytes; }
	u64 CContainersMonitorTArrays::AllocatedBytes() { return g_ArrayCounters.m_AllocatedBytes; }
	u64 CContainersMonitorTArrays::ReleasedBytes() { return g_ArrayCounters.m_ReleasedBytes; }

	bool PerfMonitor::AddMemSources() { return AddSources(kMemSources); }
	void PerfMonitor::RemoveMemSources() { RemoveSources(kMemSources); }

	CPerfFlagsMonitorSource& PerfMonitor::MemMonitor_LocalProf() { return g_MemLocalProf; }
	CPerfFlagsMonitorSource& PerfMonitor::MemMonitor_MemDebugging() { return g_MemDebugging; }
	CPerfFlagsMonitorSource& PerfMonitor::MemMonitor_AllocCallTrace() { return g_MemAllocCallTrace; }
	CPerfFlagsMonitorSource& PerfMonitor::MemMonitor_AllocLogging() { return g_MemAllocLogging; }
	CPerfFlagsMonitorSource& PerfMonitor::ContainersMonitor_DebugItCheck() { return g_ContainersDebugItCheck; }
	CPerfFlagsMonitorSource& PerfMonitor::ContainersMonitor_Monitoring() { return g_ContainersMonitoring; }
	CPerfFlagsMonitorSource& PerfMonitor::ContainersMonitor_RefPtrUberDebug() { return g_ContainersRefPtrUberDebug; }
	CPerfFlagsMonitorSource& PerfMonitor::AssertMonitor_AssertsActive() { return g_AssertsActive; }
}
