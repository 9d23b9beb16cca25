//----------------------------------------------------------------------------
// RuntimeManager.cpp - the host singleton: runtime start-up and shutdown.
//----------------------------------------------------------------------------
#include "RuntimeManager.h"

#include "QZFXRuntimeStartup.h"
#include "StaticPlugins.h"
#include "UnityPseudoFileSystem.h"

#include "kr_config_flags.h"
#include "kr_main.h"
#include "layer_1/kr_file/kr_file.h"
#include "qz_base_object/hbo_handler.h"

using namespace QuarzelFX;

// The engine's graphics-device callback (exported by the plug-in).
extern "C" void OnGraphicsDeviceEvent(UnityGfxDeviceEventType eventType);

namespace QZFX
{
	const SQuarzelFxSettings* SQuarzelFXRuntimeData::m_Settings = nullptr;
	CRuntimeManager* CRuntimeManager::m_Instance = nullptr;

	namespace
	{
		// The integration's own build configuration, checked against the kernel's.
		const SKernelConfigFlags kHostStaticConfig = QZ_STATIC_CONFIG_FLAGS;

		// Installed by the kernel's log module in place of its default listeners: the log stack only.
		void AddDefaultLogListenersOverride(void* userHandle)
		{
			SQuarzelFXRuntimeData* data = (SQuarzelFXRuntimeData*)userHandle;
			CUnityLog* logger = QZ_NEW(CUnityLog)();
			data->m_UnityLogger = logger;
			if (logger != nullptr)
				CLog::AddGlobalListener(PLogListener(logger));
		}
	}

	bool SQuarzelFXRuntimeData::QuarzelFXStartup(IUnityInterfaces* unityInterfaces)
	{
		QZ_UNUSED(unityInterfaces);
		m_UnityLogger = nullptr;
		m_FileLogger = nullptr;
		if (m_Settings != nullptr)
		{
			m_GPUBillboarding = IsManagedTrue(m_Settings->m_EnableGPUBillboarding);
			m_LightRenderer = IsManagedTrue(m_Settings->m_LightRendererEnabled);
			m_SoundRenderer = IsManagedTrue(m_Settings->m_SoundRendererEnabled);
		}
		CQZKernelBase::Config kernelConfig(0x100000);
		kernelConfig.m_AssertCatcher = EngineAssertCatcher();
		kernelConfig.m_AddDefaultLogListeners = &AddDefaultLogListenersOverride;
		kernelConfig.m_UserHandle = this;
		kernelConfig.m_NewFileSystem = &CRuntimeManager::_CreateCustomFileSystem;
		kernelConfig.m_CreateThreadPool = &CRuntimeManager::_CreateCustomThreadPool;
		if (!TQZLibrary<CQZKernelBase>::Startup(kernelConfig))
			return false;
		if (!TQZLibrary<CQZBaseObjectBase>::Startup(CQZBaseObjectBase::Config()))
			return false;
		if (!Kernel::CheckStaticConfigFlags(Kernel::g_BaseStaticConfig, kHostStaticConfig))
			return false;
		// Whether each plug-in could be registered does not stop the start-up.
		RegisterPlugins(EPlugin_Editor);
		SetLogClass(CLog::RegisterLogClass("UnityPlugin"));
		CLog::LogModuleBootMessage(CLog::MBoot_StartupBegin, LogClass(), "UnityPlugin");
		CLog::LogModuleBootMessage(CLog::MBoot_StartupEnd, LogClass(), "UnityPlugin");
		CLog::Log(CLog::Level_Info, LogClass(), "QuarzelFX Runtime initialisation OK");
		return true;
	}

	bool SQuarzelFXRuntimeData::QuarzelFXShutdown()
	{
		UnregisterPlugins();
		if (LogClass() != CLog::kInvalidLogClass)
		{
			CLog::LogModuleBootMessage(CLog::MBoot_ShutdownBegin, LogClass(), "UnityPlugin");
			CLog::LogModuleBootMessage(CLog::MBoot_ShutdownEnd, LogClass(), "UnityPlugin");
			CLog::UnregisterLogClass(LogClass(), "UnityPlugin");
			SetLogClass(CLog::kInvalidLogClass);
		}
		// The logger holds the log listeners; they go with the kernel's log module.
		m_UnityLogger = nullptr;
		m_FileLogger = nullptr;
		TQZLibrary<CQZBaseObjectBase>::Shutdown();
		TQZLibrary<CQZKernelBase>::Shutdown();
		return true;
	}

	bool CRuntimeManager::InitializeInstanceIFN(const SQuarzelFxSettings* settings, IUnityInterfaces* unityInterfaces)
	{
		if (m_Instance != nullptr)
			return true;
		if (unityInterfaces == nullptr)
			return false;
		SQuarzelFXRuntimeData* data = QZ_NEW(SQuarzelFXRuntimeData)();
		if (data == nullptr)
			return false;
		SQuarzelFXRuntimeData::m_Settings = settings;
		const bool started = data->QuarzelFXStartup(unityInterfaces);
		SQuarzelFXRuntimeData::m_Settings = nullptr;
		if (!started)
		{
			// A runtime that could not start entirely is stopped again rather than half used.
			data->QuarzelFXShutdown();
			QZ_DELETE(data);
			return false;
		}
		CRuntimeManager* manager = QZ_NEW(CRuntimeManager)();
		if (manager == nullptr)
		{
			CLog::Log(CLog::Level_Error, LogClass(), "Could not allocate CRuntimeManager");
			data->QuarzelFXShutdown();
			QZ_DELETE(data);
			return false;
		}
		m_Instance = manager;
		manager->m_QuarzelFXRuntimeData = data;
		manager->m_UnityInterfaces = unityInterfaces;
		manager->m_UnityGraphics = unityInterfaces->GetInterfaceSplit != nullptr
									   ? (IUnityGraphics*)unityInterfaces->GetInterfaceSplit(kUnityGraphicsGUID.m_GUIDHigh,
																							 kUnityGraphicsGUID.m_GUIDLow)
									   : nullptr;
		if (settings != nullptr)
			manager->m_IsUnitTesting = IsManagedTrue(settings->m_IsUnitTesting);
		if (manager->m_UnityGraphics == nullptr)
		{
			CLog::Log(CLog::Level_Error, LogClass(), "m_UnityInterfaces->Get<IUnityGraphics>() returned null");
			return false;
		}
		if (manager->m_UnityGraphics->RegisterDeviceEventCallback != nullptr)
			manager->m_UnityGraphics->RegisterDeviceEventCallback(&OnGraphicsDeviceEvent);
		return true;
	}

	bool CRuntimeManager::QuarzelFXShutdown()
	{
		CRuntimeManager* manager = m_Instance;
		if (manager == nullptr)
			return true;
		if (manager->m_UnityGraphics != nullptr && manager->m_UnityGraphics->UnregisterDeviceEventCallback != nullptr)
			manager->m_UnityGraphics->UnregisterDeviceEventCallback(&OnGraphicsDeviceEvent);
		if (IFileSystem* fs = File::DefaultFileSystem())
			fs->UnmountAllPacks();
		SQuarzelFXRuntimeData* data = manager->m_QuarzelFXRuntimeData;
		QZ_DELETE(manager);
		m_Instance = nullptr;
		if (data != nullptr)
		{
			data->QuarzelFXShutdown();
			QZ_DELETE(data);
		}
		return true;
	}

	IFileSystem* CRuntimeManager::_CreateCustomFileSystem() { return QZ_NEW(CUnityPseudoFileSystem)(); }

	bool CRuntimeManager::UnityAPIDeviceInitialize()
	{
		if (m_UnityGraphics != nullptr && m_UnityGraphics->GetRenderer != nullptr)
			m_DeviceType = m_UnityGraphics->GetRenderer();
		return true;
	}

	bool CRuntimeManager::UnityAPIDeviceUnInitialize()
	{
		if (m_UnityGraphics != nullptr && m_UnityGraphics->GetRenderer != nullptr)
			m_DeviceType = m_UnityGraphics->GetRenderer();
		return m_DeviceType != kUnityGfxRendererNull;
	}
}
