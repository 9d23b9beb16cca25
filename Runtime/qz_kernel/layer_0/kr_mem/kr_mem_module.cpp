//----------------------------------------------------------------------------
// kr_mem_module.cpp - the memory pre-init module (first kernel module: installs
// the hooks of the Config, resets the statistics, starts virtual memory, prints
// the leak report at shutdown) and the Mem module (log class and perf monitors).
//----------------------------------------------------------------------------
#include "kr_main.h"
#include "layer_0/kr_mem/kr_mem.h"
#include "layer_0/kr_mem/kr_mem_utils.h"
#include "layer_0/kr_perfmonitor/kr_perfmonitor.h"

#include <stdio.h>

namespace QuarzelFX
{
	u32 g_LogModuleClass_Mem = CLog::kInvalidLogClass;

	namespace
	{
		bool MemPreInitStart(const CQZKernelBase::Config& config)
		{
			Mem::_SetInitialized(true);
			Mem::SHooks hooks;
			hooks.m_RawAlloc = config.m_Allocator_Alloc;
			hooks.m_RawRealloc = config.m_Allocator_Realloc;
			hooks.m_RawFree = config.m_Allocator_Free;
			hooks.m_OutOfMemory = config.m_DefaultAllocator_OutOfMemory;
			if (config.m_DefaultAllocator_Alloc != nullptr)
			{
				hooks.m_SysAlloc = config.m_DefaultAllocator_Alloc;
				hooks.m_SysRealloc = config.m_DefaultAllocator_Realloc;
				hooks.m_SysFree = config.m_DefaultAllocator_Free;
			}
			Mem::_InstallHooks(hooks);
			CMemStats::Reset();
			Mem::Internal::VirtualMemoryStartup();
			return true;
		}

		void MemPreInitStop()
		{
			char text[1024];
			const u64 footprint = CMemStats::Footprint();
			const u64 realFootprint = CMemStats::RealFootprint();
			if (footprint != 0 || realFootprint != 0)
				snprintf(text, sizeof(text), "Releasing kr_mem: %d (%d) bytes still allocated\n", (int)footprint,
						 (int)realFootprint);
			else
				snprintf(text, sizeof(text), "Releasing kr_mem: Clean memory state.\n");
			fputs(text, stdout);
			fflush(stdout);
			Mem::Internal::VirtualMemoryShutdown();
			Mem::_SetInitialized(false);
		}

		bool MemStart(const CQZKernelBase::Config&) { return PerfMonitor::AddMemSources(); }
		void MemStop() { PerfMonitor::RemoveMemSources(); }
	}

	CKernelBootableModule g_BootableModule_MemPreInit(nullptr, nullptr, &MemPreInitStart, &MemPreInitStop);
	CKernelBootableModule g_BootableModule_Mem("Kernel|Mem", &g_LogModuleClass_Mem, &MemStart, &MemStop);
}
