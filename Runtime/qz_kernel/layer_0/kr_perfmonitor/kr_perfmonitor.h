//----------------------------------------------------------------------------
// kr_perfmonitor.h - what the build's debugging features cost, where the runtime
// took slow paths, and the copy counters of the containers.
// The perf-flags monitor lists sources, one per build-time debugging feature
// (asserts, memory debugging, container checks), each telling whether it is
// active and how much it slows the runtime down. Runtime code reports a slow
// path with CPerfHotspotsRegistry::Registry()->Touch(location, message).
// Threads: sources are added and removed during kernel start-up and shutdown;
// the hotspots registry may be touched from any thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_log/kr_log.h"

namespace QuarzelFX
{
	class CPerfFlagsMonitorSource
	{
	public:
		virtual ~CPerfFlagsMonitorSource() {}
		virtual bool IsDynamic() const { return false; }
		virtual bool IsActive() const = 0;
		// A source fixed at build time reports whether the request matches its state.
		virtual bool Enable() { return IsActive(); }
		virtual bool Disable() { return !IsActive(); }
		virtual float EstimatedImpact() const = 0; // relative slowdown factor
		virtual const char* ModuleName() const = 0;
		virtual const char* Name() const = 0;
		virtual const char* Description() const = 0;
	};

	// A source whose state is fixed at build time.
	class CPerfFlagsMonitorStaticSource : public CPerfFlagsMonitorSource
	{
	public:
		constexpr CPerfFlagsMonitorStaticSource(const char* moduleName, const char* name, const char* description,
												bool active, float impact)
		: m_ModuleName(moduleName), m_Name(name), m_Description(description), m_Active(active), m_Impact(impact)
		{
		}
		bool IsActive() const override { return m_Active; }
		float EstimatedImpact() const override { return m_Impact; }
		const char* ModuleName() const override { return m_ModuleName; }
		const char* Name() const override { return m_Name; }
		const char* Description() const override { return m_Description; }

	private:
		const char* m_ModuleName;
		const char* m_Name;
		const char* m_Description;
		bool m_Active;
		float m_Impact;
	};

	class CPerfFlagsMonitor
	{
	public:
		static bool Startup();
		static void Shutdown(); // frees the list
		// Appends (no duplicate test); false when the list cannot grow.
		static bool AddSource(CPerfFlagsMonitorSource* source);
		// Removes the first occurrence, the last source taking its place; false when not listed.
		static bool RemoveSource(CPerfFlagsMonitorSource* source);
		static CPerfFlagsMonitorSource* const* SourcesList();
		static u32 SourcesCount();
	};

	class CPerfHotspotsRegistry
	{
	public:
		static bool Startup(); // false when the collection cannot be allocated
		static void Shutdown();
		static CLogUniqueCollection* Registry(); // null outside the perf-monitor module's life
	};

	// Copy and memory-movement counters of the arrays (plain counters, not atomic; used only
	// when container monitoring is built in).
	class CContainersMonitorTArrays
	{
	public:
		static void Reset();
		static void RegisterNewCopyConstructor(u32 count, u32 elementSize);
		static void RegisterNewCopyAssignment(u32 unused, u32 count, u32 elementSize);
		static void RegisterNewMemoryMovement(s64 bytes); // > 0 allocated, < 0 released
		static u64 CopyConstructs();
		static u64 CopyConstructBytes();
		static u64 CopyAssigns();
		static u64 CopyAssignBytes();
		static u64 AllocatedBytes();
		static u64 ReleasedBytes();
	};

	// The kernel's sources, registered by their modules.
	namespace PerfMonitor
	{
		CPerfFlagsMonitorSource& MemMonitor_LocalProf();
		CPerfFlagsMonitorSource& MemMonitor_MemDebugging();
		CPerfFlagsMonitorSource& MemMonitor_AllocCallTrace();
		CPerfFlagsMonitorSource& MemMonitor_AllocLogging();
		CPerfFlagsMonitorSource& ContainersMonitor_DebugItCheck();
		CPerfFlagsMonitorSource& ContainersMonitor_Monitoring();
		CPerfFlagsMonitorSource& ContainersMonitor_RefPtrUberDebug();
		CPerfFlagsMonitorSource& AssertMonitor_AssertsActive();
		// The four "Kernel|Mem" sources, in their order.
		bool AddMemSources();
		void RemoveMemSources();
	}

	extern u32 g_LogModuleClass_PerfMonitor; // "Kernel|PerfMonitor"
	extern u32 g_LogModuleClass_Mem;         // "Kernel|Mem"
	extern u32 g_LogModuleClass_Containers;  // "Kernel|Containers"
	extern u32 g_LogModuleClass_Assert;      // "Kernel|Asserts"
}
