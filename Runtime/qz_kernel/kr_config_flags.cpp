//----------------------------------------------------------------------------
// kr_config_flags.cpp - the kernel's static build configuration and its check.
//----------------------------------------------------------------------------
#include "kr_config_flags.h"

#include "layer_0/kr_log/kr_log.h"

#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		// Never registered: the check's messages show the class of slot 0, "???".
		const u32 g_LogModuleClass_QZKernel = CLog::kInvalidLogClass;

		const char* const kFlagNames[] = {
			"IsDebug",       "IsRetail",    "Is64bits",        "HasDebugAsserts", "HasReleaseAsserts",
			"HasAnonymousAsserts", "HasContainersMonitoring", "IteratorDebugChecks", "MemHasDebug",
			"MemNoDefaultAllocators", "IsDesktop", "IsConsole", "IsMobile", "IsWindows", "IsMacOS", "IsLinux",
			"IsPS4",         "IsPS5",       "IsXboxOne",       "IsXboxX",         "IsWinAPI",
			"IsGDK",         "IsGGP",       "IsAndroid",       "IsIOS",           "IsNX",
		};
		static_assert(QZ_ARRAY_COUNT(kFlagNames) == SKernelConfigFlags::__MaxFlags, "one name per flag");

		// Flags whose mismatch is only logged.
		const u64 kLoggedOnlyFlags = (1ull << SKernelConfigFlags::Flag_HasReleaseAsserts) |
									 (1ull << SKernelConfigFlags::Flag_HasAnonymousAsserts) |
									 (1ull << SKernelConfigFlags::Flag_HasContainersMonitoring);
	}

	const SKernelConfigFlags Kernel::g_BaseStaticConfig = QZ_STATIC_CONFIG_FLAGS;

	const char* SKernelConfigFlags::FlagName(EFlags flag)
	{
		return (u32)flag < QZ_ARRAY_COUNT(kFlagNames) ? kFlagNames[flag] : "";
	}

	bool Kernel::CheckStaticConfigFlags(const SKernelConfigFlags& kernel, const SKernelConfigFlags& other)
	{
		bool result = true;
		if (kernel.m_CompilerName == nullptr || other.m_CompilerName == nullptr)
		{
			CLog::Log(CLog::Level_Error, g_LogModuleClass_QZKernel,
					  "Static Config Flags : Invalid compiler names: { %p, %p }", (const void*)kernel.m_CompilerName,
					  (const void*)other.m_CompilerName);
			result = false;
		}
		else if (strcmp(kernel.m_CompilerName, other.m_CompilerName) != 0)
			CLog::Log(CLog::Level_Warning, g_LogModuleClass_QZKernel,
					  "Static Config Flags : Mismatching compiler names: { \"%s\", \"%s\" }", kernel.m_CompilerName,
					  other.m_CompilerName);
		if (kernel.m_FlagsBitmask == other.m_FlagsBitmask)
			return result;
		for (u32 bit = 0; bit < SKernelConfigFlags::__MaxFlags; ++bit)
		{
			const u32 a = (u32)((kernel.m_FlagsBitmask >> bit) & 1u);
			const u32 b = (u32)((other.m_FlagsBitmask >> bit) & 1u);
			if (a == b)
				continue;
			CLog::Log(CLog::Level_Error, g_LogModuleClass_QZKernel, "Static Config Flags : Mismatching flag '%s': { %d, %d }",
					  kFlagNames[bit], (int)a, (int)b);
			if ((kLoggedOnlyFlags & (1ull << bit)) == 0)
				result = false;
		}
		return result;
	}
}
