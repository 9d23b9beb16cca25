//----------------------------------------------------------------------------
// QZFXRuntimeStartup.cpp - starting and stopping the runtime libraries without
// an engine (tools, samples, tests).
//----------------------------------------------------------------------------
#include "QZFXRuntimeStartup.h"

#include "kr_config_flags.h"
#include "kr_main.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_log/kr_log_listeners.h"
#include "layer_0/kr_thread/kr_thread.h"
#include "qz_base_object/hbo_handler.h"

using namespace QuarzelFX;

namespace QZFX
{
	namespace
	{
		const SKernelConfigFlags kStandaloneStaticConfig = QZ_STATIC_CONFIG_FLAGS;

		void AddFileLogListener()
		{
			CLogListenerFile* file = QZ_NEW(CLogListenerFile)("quarzel.htm", "quarzel-engine logfile");
			if (file != nullptr)
				CLog::AddGlobalListener(PLogListener(file));
		}

		// The catcher RuntimeStartup installs.
		Assert::CbCatcher ChooseCatcher(const char* assertScriptFilePath)
		{
			if (assertScriptFilePath != nullptr)
			{
				if (!_IsExecutableFile(assertScriptFilePath))
					fprintf(stderr, "QZFX: Assert script catcher \"%s\" not found or permission denied\n",
							assertScriptFilePath);
				else
				{
					// Called without argument, a valid script exits with 0.
					const SScriptRun probe = _RunScript(assertScriptFilePath, nullptr, 0);
					if (!probe.m_Ran || probe.m_Signaled || probe.m_ExitCode != 0)
						fprintf(stderr, "QZFX: Assert script catcher \"%s\" not valid\n", assertScriptFilePath);
					else
					{
						printf("QZFX: Assert script catcher \"%s\" enabled\n", assertScriptFilePath);
						return &AssertCatcher_ExecScript;
					}
				}
			}
			if (_StdInAndOutAreTerminals())
			{
				printf("QZFX: Assert Catcher will ask on the TTY !\n");
				return &AssertCatcher_AskTTY;
			}
			return &AssertCatcher_LogOnly;
		}

		bool StartLibraries(Assert::CbCatcher catcher, bool installDefaultLogger)
		{
			CQZKernelBase::Config kernelConfig(0x100000);
			kernelConfig.m_AssertCatcher = catcher;
			kernelConfig.m_AddDefaultLogListeners = installDefaultLogger ? &AddDefaultLogListenersOverride_DefaultLogger
																		 : &AddDefaultLogListenersOverride_NoDefaultLogger;
			if (!TQZLibrary<CQZKernelBase>::Startup(kernelConfig))
				return false;
			if (!TQZLibrary<CQZBaseObjectBase>::Startup(CQZBaseObjectBase::Config()))
				return false;
			if (!Kernel::CheckStaticConfigFlags(Kernel::g_BaseStaticConfig, kStandaloneStaticConfig))
				return false;
			g_LogModuleClass_Main = CLog::RegisterLogClass("Default");
			if (g_LogModuleClass_Main == CLog::kInvalidLogClass)
				return false;
			CLog::LogModuleBootMessage(CLog::MBoot_StartupBegin, g_LogModuleClass_Main, "Default");
			// Raising the priority needs a privilege the user may not have: not a failure.
			CThreadManager::SetProcessPriority(CThreadManager::Process_High);
			CLog::LogModuleBootMessage(CLog::MBoot_StartupEnd, g_LogModuleClass_Main, "Default");
			CLog::Log(CLog::Level_Info, g_LogModuleClass_Main, "Started");
			return true;
		}
	}

	void AddDefaultLogListenersOverride_DefaultLogger(void* userHandle)
	{
		QZ_UNUSED(userHandle);
		AddFileLogListener();
		if (CLogListenerDebug* debug = QZ_NEW(CLogListenerDebug)())
			CLog::AddGlobalListener(PLogListener(debug));
	}

	void AddDefaultLogListenersOverride_NoDefaultLogger(void* userHandle)
	{
		QZ_UNUSED(userHandle);
		AddFileLogListener();
	}

	bool RuntimeStartup(const char* assertScriptFilePath, bool installDefaultLogger)
	{
		g_AssertScriptFilePath = assertScriptFilePath;
		if (StartLibraries(ChooseCatcher(assertScriptFilePath), installDefaultLogger))
			return true;
		RuntimeShutdown();
		return false;
	}

	void RuntimeShutdown()
	{
		if (g_LogModuleClass_Main != CLog::kInvalidLogClass)
		{
			CLog::LogModuleBootMessage(CLog::MBoot_ShutdownBegin, g_LogModuleClass_Main, "Default");
			CLog::LogModuleBootMessage(CLog::MBoot_ShutdownEnd, g_LogModuleClass_Main, "Default");
			CLog::UnregisterLogClass(g_LogModuleClass_Main, "Default");
			g_LogModuleClass_Main = CLog::kInvalidLogClass;
		}
		// Libraries that are not running print their refusal and are passed over.
		TQZLibrary<CQZBaseObjectBase>::Shutdown();
		TQZLibrary<CQZKernelBase>::Shutdown();
	}
}
