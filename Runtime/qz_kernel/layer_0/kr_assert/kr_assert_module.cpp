//----------------------------------------------------------------------------
// kr_assert_module.cpp - the Assert kernel module: marks the kernel handler
// initialised and registers the assert perf monitor. Assertions are reported
// before and after the module's life as well.
//----------------------------------------------------------------------------
#include "kr_assert_internal.h"
#include "kr_main.h"
#include "layer_0/kr_perfmonitor/kr_perfmonitor.h"

namespace QuarzelFX
{
	u32 g_LogModuleClass_Assert = CLog::kInvalidLogClass;

	namespace
	{
		bool AssertStart(const CQZKernelBase::Config&)
		{
			Assert::Internal::SetInitialized(true);
			return CPerfFlagsMonitor::AddSource(&PerfMonitor::AssertMonitor_AssertsActive());
		}

		void AssertStop()
		{
			CPerfFlagsMonitor::RemoveSource(&PerfMonitor::AssertMonitor_AssertsActive());
			Assert::Internal::SetInitialized(false);
		}
	}

	CKernelBootableModule g_BootableModule_Assert("Kernel|Asserts", &g_LogModuleClass_Assert, &AssertStart,
												  &AssertStop);
}
