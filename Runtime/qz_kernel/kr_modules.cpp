//----------------------------------------------------------------------------
// kr_modules.cpp - the kernel module table, in start-up order (shutdown runs it
// in reverse). The full order, each module defined as g_BootableModule_<Name>
// in its component's own .cpp:
//
//    0 MemPreInit      allocation hooks, memory statistics, virtual memory; leak report
//    1 BufferPreInit   power-of-ten tables of the number scanner
//    2 Log             log classes, default logger and listeners, log-reports registry
//    3 Callstack       call-stack services
//    4 PerfMonitor     perf-flags monitor and hotspots registry
//    5 Mem             memory log class and memory perf monitors
//    6 Containers      container perf monitors
//    7 Assert          assert lock and assert perf monitor
//    8 Timers          timer calibration
//    9 Buffer          character-set tables, number scanner, base64
//   10 String          string containers and string-id dictionary
//   11 Threads         thread manager, default stack size, thread callbacks
//   12 ThreadPool      worker thread pool services
//   13 CallContext     call contexts
//   14 CapsCpu         processor capabilities
//   15 CapsMem         memory capabilities
//   16 Profiler        main profiler and its recorders
//   17 Checksum        checksum services
//   18 Compression     buffer compression
//   19 File            default file system
//   20 Plugins         plug-in manager
//   21 Scheduler       scheduler and its worker pool
//   22 Resources       default resource manager
//
// Only the modules whose component is built are listed; to add one, declare it
// below and insert it in the table at its place in this order. The modules up to
// and including Log start before the build report and the boot banner.
//----------------------------------------------------------------------------
#include "kr_main.h"

namespace QuarzelFX
{
	extern CKernelBootableModule g_BootableModule_MemPreInit;
	extern CKernelBootableModule g_BootableModule_BufferPreInit;
	extern CKernelBootableModule g_BootableModule_Log;
	extern CKernelBootableModule g_BootableModule_Callstack;
	extern CKernelBootableModule g_BootableModule_PerfMonitor;
	extern CKernelBootableModule g_BootableModule_Mem;
	extern CKernelBootableModule g_BootableModule_Containers;
	extern CKernelBootableModule g_BootableModule_Assert;
	extern CKernelBootableModule g_BootableModule_Timers;
	extern CKernelBootableModule g_BootableModule_Buffer;
	extern CKernelBootableModule g_BootableModule_String;
	extern CKernelBootableModule g_BootableModule_Threads;
	extern CKernelBootableModule g_BootableModule_ThreadPool;
	extern CKernelBootableModule g_BootableModule_CallContext;
	extern CKernelBootableModule g_BootableModule_CapsCpu;
	extern CKernelBootableModule g_BootableModule_CapsMem;
	extern CKernelBootableModule g_BootableModule_Profiler;
	extern CKernelBootableModule g_BootableModule_Checksum;
	extern CKernelBootableModule g_BootableModule_Compression;
	extern CKernelBootableModule g_BootableModule_File;
	extern CKernelBootableModule g_BootableModule_Plugins;
	extern CKernelBootableModule g_BootableModule_Scheduler;
	extern CKernelBootableModule g_BootableModule_Resources;

	namespace
	{
		CKernelBootableModuleBase* const kr_modules[] = {
			&g_BootableModule_MemPreInit,
			&g_BootableModule_BufferPreInit,
			&g_BootableModule_Log,
			&g_BootableModule_Callstack,
			&g_BootableModule_PerfMonitor,
			&g_BootableModule_Mem,
			&g_BootableModule_Containers,
			&g_BootableModule_Assert,
			&g_BootableModule_Timers,
			&g_BootableModule_Buffer,
			&g_BootableModule_String,
			&g_BootableModule_Threads,
			&g_BootableModule_ThreadPool,
			&g_BootableModule_CallContext,
			&g_BootableModule_CapsCpu,
			&g_BootableModule_CapsMem,
			&g_BootableModule_Profiler,
			&g_BootableModule_Checksum,
			&g_BootableModule_Compression,
			&g_BootableModule_File,
			&g_BootableModule_Plugins,
			&g_BootableModule_Scheduler,
			&g_BootableModule_Resources,
			nullptr,
		};
		static_assert(QZ_ARRAY_COUNT(kr_modules) <= Kernel::kMaxModules + 1, "at most 42 kernel modules");

		u32 PreLogCount()
		{
			for (u32 i = 0; kr_modules[i] != nullptr; ++i)
				if (kr_modules[i] == &g_BootableModule_Log)
					return i + 1;
			return 0;
		}
	}

	const Kernel::SModuleTable& Kernel::KernelModuleTable()
	{
		static const SModuleTable table = {kr_modules, PreLogCount(), "Kernel", KernelVersion()};
		return table;
	}
}
