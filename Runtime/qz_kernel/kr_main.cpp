//----------------------------------------------------------------------------
// kr_main.cpp - the kernel library's start-up and shutdown: the module table
// walks, the boot banner and the build-configuration report.
//----------------------------------------------------------------------------
#include "kr_main.h"

#include "kr_config_flags.h"
#include "kr_version.h"
#include "layer_0/kr_log/kr_log.h"

#include <stdio.h>

namespace QuarzelFX
{
	namespace
	{
		bool g_KernelActive = false;

		const char* YesNo(u64 flags, SKernelConfigFlags::EFlags flag)
		{
			return ((flags >> flag) & 1u) != 0 ? " YES" : ". NO";
		}

		void ReportKernelBuildConfig()
		{
			const u32 boot = CLog::kLogClassBoot;
			const u64 flags = Kernel::g_BaseStaticConfig.m_FlagsBitmask;
			const char* build = ((flags >> SKernelConfigFlags::Flag_IsDebug) & 1u)    ? ".. DEBUG"
								: ((flags >> SKernelConfigFlags::Flag_IsRetail) & 1u) ? ". RETAIL"
																					  : " RELEASE";
			CLog::Log(CLog::Level_Info, boot, "QuarzelFX SDK build config: ......%s", build);
			CLog::Log(CLog::Level_Info, boot, "Has debug asserts: ...................%s",
					  YesNo(flags, SKernelConfigFlags::Flag_HasDebugAsserts));
			CLog::Log(CLog::Level_Info, boot, "Has release asserts: .................%s",
					  YesNo(flags, SKernelConfigFlags::Flag_HasReleaseAsserts));
			CLog::Log(CLog::Level_Info, boot, "Has anonymous asserts: ...............%s",
					  YesNo(flags, SKernelConfigFlags::Flag_HasAnonymousAsserts));
			CLog::Log(CLog::Level_Info, boot, "Has containers monitoring: ...........%s",
					  YesNo(flags, SKernelConfigFlags::Flag_HasContainersMonitoring));
			CLog::Log(CLog::Level_Info, boot, "Has iterators debug checks: ..........%s",
					  YesNo(flags, SKernelConfigFlags::Flag_IteratorDebugChecks));
			CLog::Log(CLog::Level_Info, boot, "Mem debug level: .....................%s",
					  YesNo(flags, SKernelConfigFlags::Flag_MemHasDebug));
			CLog::Log(CLog::Level_Info, boot, "Has default mem allocators: ..........%s",
					  ((flags >> SKernelConfigFlags::Flag_MemNoDefaultAllocators) & 1u) != 0 ? ". NO" : " YES");
		}

		bool FailStartup(const Kernel::SModuleTable& table, u32 failed, bool& active)
		{
			if (failed > table.m_PreLogCount)
			{
				char text[128];
				snprintf(text, sizeof(text), "FAILED BOOTING %s", table.m_DisplayName);
				CLog::LogCoreDllBootMessage(text);
			}
			for (u32 i = failed + 1; i-- > 0;)
			{
				if (table.m_Modules[i] != nullptr)
					table.m_Modules[i]->Shutdown();
			}
			active = false;
			return false;
		}
	}

	void _PlatformErrorVPrint(const char* format, va_list args) { vfprintf(stderr, format, args); }

	bool Kernel::StartupModuleTable(const SModuleTable& table, const CQZKernelBase::Config& config, bool& active,
									void (*reportBuildConfig)())
	{
		if (active)
			return true;
		active = true;
		if (config.m_AssertCatcher != nullptr)
			Assert::SetCatcher(config.m_AssertCatcher);
		u32 i = 0;
		for (; i < table.m_PreLogCount && table.m_Modules[i] != nullptr; ++i)
		{
			if (!table.m_Modules[i]->Startup(config))
				return FailStartup(table, i, active);
		}
		if (reportBuildConfig != nullptr)
			reportBuildConfig();
		char text[128];
		CLog::LogCoreDllBootMessage("|");
		snprintf(text, sizeof(text), "| ... BOOTING %s v%s ...", table.m_DisplayName, table.m_Version);
		CLog::LogCoreDllBootMessage(text);
		if (i < table.m_PreLogCount)
			return true; // the table ended among the first modules
		for (; i < kMaxModules && table.m_Modules[i] != nullptr; ++i)
		{
			if (!table.m_Modules[i]->Startup(config))
				return FailStartup(table, i, active);
		}
		return true;
	}

	bool Kernel::ShutdownModuleTable(const SModuleTable& table, bool& active)
	{
		if (!active)
			return true;
		char text[128];
		CLog::LogCoreDllBootMessage("|");
		snprintf(text, sizeof(text), "| ... SHUTTING DOWN %s ...", table.m_DisplayName);
		CLog::LogCoreDllBootMessage(text);
		u32 count = 0;
		while (count < kMaxModules && table.m_Modules[count] != nullptr)
			++count;
		while (count-- > 0)
			table.m_Modules[count]->Shutdown();
		active = false;
		return true;
	}

	bool CQZKernelBase::InternalStartup(const Config& config)
	{
		return Kernel::StartupModuleTable(Kernel::KernelModuleTable(), config, g_KernelActive, &ReportKernelBuildConfig);
	}

	bool CQZKernelBase::InternalShutdown() { return Kernel::ShutdownModuleTable(Kernel::KernelModuleTable(), g_KernelActive); }

	bool CQZKernelBase::Active() { return g_KernelActive; }

	const char* Kernel::KernelVersion() { return BuildInfo().m_VersionName; }

	bool CKernelBootableModule::Startup(const CQZKernelBase::Config& config)
	{
		if (m_LogClassName == nullptr)
			return m_Start == nullptr || m_Start(config);
		const u32 logClass = CLog::RegisterLogClass(m_LogClassName);
		if (m_LogClassId != nullptr)
			*m_LogClassId = logClass;
		CLog::LogModuleBootMessage(CLog::MBoot_StartupBegin, logClass, m_LogClassName);
		if (m_Start != nullptr && !m_Start(config))
			return false;
		CLog::LogModuleBootMessage(CLog::MBoot_StartupEnd, logClass, m_LogClassName);
		return true;
	}

	void CKernelBootableModule::Shutdown()
	{
		if (m_LogClassName == nullptr)
		{
			if (m_Stop != nullptr)
				m_Stop();
			return;
		}
		const u32 logClass = m_LogClassId != nullptr ? *m_LogClassId : CLog::kInvalidLogClass;
		CLog::LogModuleBootMessage(CLog::MBoot_ShutdownBegin, logClass, m_LogClassName);
		if (m_Stop != nullptr)
			m_Stop();
		CLog::LogModuleBootMessage(CLog::MBoot_ShutdownEnd, logClass, m_LogClassName);
		CLog::UnregisterLogClass(logClass, m_LogClassName);
		if (m_LogClassId != nullptr)
			*m_LogClassId = CLog::kInvalidLogClass;
	}
}
