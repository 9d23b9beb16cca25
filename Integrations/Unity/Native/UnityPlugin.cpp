//----------------------------------------------------------------------------
// UnityPlugin.cpp - exported lifecycle, frame, render-event and log functions.
// Every export checks the runtime state first and answers its default when
// the runtime (or the simulation) is not started:
//   runtime guard:    "QZ-Runtime not started before the call to %s"
//   simulation guard: "Simulation not started before the call to %s"
//----------------------------------------------------------------------------
#include "ManagedCallbacks.h"
#include "RuntimeManager.h"
#include "UnityInterfaces.h"

#include "layer_0/kr_thread/kr_thread.h"
#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"
#include "layer_1/kr_profiler/kr_profiler.h"

#include <string.h>

using namespace QuarzelFX;
using QZFX::CRuntimeManager;

namespace
{
	u32 g_RenderThreadID = 0xFFFFFFFFu;
	constexpr Profiler::SColor kExportColor = {0.9f, 0.5f, 0.1f, 1.0f};

	bool RuntimeGuard(const char* name)
	{
		if (CRuntimeManager::IsInstanceInitialized())
			return true;
		CLog::Log(CLog::Level_Warning, QZFX::LogClass(), "QZ-Runtime not started before the call to %s", name);
		return false;
	}

	bool SimulationGuard(const char* name)
	{
		if (CRuntimeManager::IsInstanceInitialized() && CRuntimeManager::Instance()->IsSimulationStarted())
			return true;
		CLog::Log(CLog::Level_Warning, QZFX::LogClass(), "Simulation not started before the call to %s", name);
		return false;
	}
}

QZ_EXPORT_C void OnGraphicsDeviceEvent(UnityGfxDeviceEventType eventType);
QZ_EXPORT_C void OnRenderEvent(int renderEvent);

QZ_EXPORT_C int QuarzelFXDllLoaded() { return 42; }

QZ_EXPORT_C void UnityPluginLoad(IUnityInterfaces* unityInterfaces)
{
	if (!CRuntimeManager::InitializeInstanceIFN(nullptr, unityInterfaces))
	{
		CLog::Log(CLog::Level_Error, QZFX::LogClass(), "InitializeInstanceIFN failed");
		return;
	}
	CLog::Log(CLog::Level_Info, QZFX::LogClass(), "UnityPluginLoad: Loading QuarzelFX Plugin, Initialization success");
	IUnityGraphics* graphics = CRuntimeManager::Instance()->GetUnityGraphics();
	if (graphics == nullptr && unityInterfaces->GetInterfaceSplit != nullptr)
		graphics = (IUnityGraphics*)unityInterfaces->GetInterfaceSplit(kUnityGraphicsGUID.m_GUIDHigh,
																		kUnityGraphicsGUID.m_GUIDLow);
	if (graphics != nullptr && graphics->RegisterDeviceEventCallback != nullptr)
		graphics->RegisterDeviceEventCallback(&OnGraphicsDeviceEvent);
	OnGraphicsDeviceEvent(kUnityGfxDeviceEventInitialize);
}

QZ_EXPORT_C void QuarzelFXShutdown()
{
	if (!RuntimeGuard("QuarzelFXShutdown"))
		return;
	CLog::Log(CLog::Level_Info, QZFX::LogClass(), "QuarzelFXShutdown");
	if (g_RenderThreadID != 0 && g_RenderThreadID != 0xFFFFFFFFu)
	{
		CThreadManager::UnsafeUnregisterUserThread(g_RenderThreadID);
		g_RenderThreadID = 0xFFFFFFFFu;
	}
	ClearNativeToManagedCallbacks();
	CRuntimeManager::QuarzelFXShutdown();
}

QZ_EXPORT_C void UnityPluginUnload()
{
	CLog::Log(CLog::Level_Info, QZFX::LogClass(), "UnityPluginUnload: Unloading QuarzelFX Plugin");
	if (CRuntimeManager::IsInstanceInitialized())
	{
		IUnityGraphics* graphics = CRuntimeManager::Instance()->GetUnityGraphics();
		if (graphics != nullptr && graphics->UnregisterDeviceEventCallback != nullptr)
			graphics->UnregisterDeviceEventCallback(&OnGraphicsDeviceEvent);
	}
	QuarzelFXShutdown();
}

QZ_EXPORT_C void OnGraphicsDeviceEvent(UnityGfxDeviceEventType eventType)
{
	if (eventType == kUnityGfxDeviceEventInitialize)
	{
		if (!CRuntimeManager::IsInstanceInitialized())
			return;
		CLog::Log(CLog::Level_Info, QZFX::LogClass(),
				  "OnGraphicsDeviceEvent: UnityGfxDeviceEventType == kUnityGfxDeviceEventInitialize");
		CRuntimeManager::Instance()->UnityAPIDeviceInitialize();
	}
	else if (eventType == kUnityGfxDeviceEventShutdown)
	{
		CLog::Log(CLog::Level_Info, QZFX::LogClass(),
				  "OnGraphicsDeviceEvent: UnityGfxDeviceEventType == kUnityGfxDeviceEventShutdown");
		if (CRuntimeManager::IsInstanceInitialized())
			CRuntimeManager::Instance()->UnityAPIDeviceUnInitialize();
	}
}

QZ_EXPORT_C UnityRenderingEvent GetRenderEventFunc() { return &OnRenderEvent; }

QZ_EXPORT_C void OnRenderEvent(int renderEvent)
{
	if (!SimulationGuard("OnRenderEvent"))
		return;
	g_RenderThreadID = CCurrentThread::RegisterUserThread();
	CRuntimeManager* manager = CRuntimeManager::Instance();
	if (!manager->m_RenderThreadIsSet || manager->m_RenderThread != g_RenderThreadID)
	{
		manager->m_RenderThread = g_RenderThreadID;
		manager->m_RenderThreadIsSet = true;
	}
	QZ_PROFILER_SCOPE("OnRenderEvent", kExportColor, 0);
	// Draw calls are built only for ids 0x5AFE?000 once the scene holds a camera view.
	QZ_UNUSED(renderEvent);
}

// Settings need the scene, which this build does not have yet: the call reports failure.
QZ_EXPORT_C ManagedBool QuarzelFXStartup(const SQuarzelFxSettings* settings)
{
	if (settings == nullptr || !CRuntimeManager::IsInstanceInitialized())
		return ManagedBool_False;
	CLog::Log(CLog::Level_Error, QZFX::LogClass(), "Could not change the QuarzelFX settings");
	return ManagedBool_False;
}

QZ_EXPORT_C const char* GetRuntimeVersion()
{
	if (!RuntimeGuard("GetRuntimeVersion"))
		return "Runtime not started";
	return "2.18.6.20573";
}

QZ_EXPORT_C void ClearAllCallbacks() { ClearNativeToManagedCallbacks(); }

QZ_EXPORT_C void SetMaxLogStack(int maxLogStack)
{
	if (!RuntimeGuard("SetMaxLogStack"))
		return;
	if (QZFX::CUnityLog* log = CRuntimeManager::Instance()->GetLogger())
		log->SetMaxLogsCount(maxLogStack > 0 ? (u32)maxLogStack : 0u);
}

QZ_EXPORT_C int GetStackLogNumber()
{
	if (!CRuntimeManager::IsInstanceInitialized())
		return 0;
	QZFX::CUnityLog* log = CRuntimeManager::Instance()->GetLogger();
	return log != nullptr ? (int)log->Count() : 0;
}

QZ_EXPORT_C int UnstackLog(char* dstBuffer, int dstSize, int& logSeverity)
{
	if (!CRuntimeManager::IsInstanceInitialized())
		return -1;
	QZFX::CUnityLog* log = CRuntimeManager::Instance()->GetLogger();
	if (log == nullptr)
		return -1;
	QZFX::SQuarzelLogData line;
	const int left = log->PopFront(line);
	if (left < 0)
		return -1;
	logSeverity = (int)line.m_Level;
	if (dstBuffer != nullptr && dstSize > 0)
	{
		memset(dstBuffer, 0, (size_t)dstSize);
		const u32 length = line.m_Message.Length();
		const u32 copy = length < (u32)(dstSize - 1) ? length : (u32)(dstSize - 1);
		if (copy > 0)
			memcpy(dstBuffer, line.m_Message.Data(), copy);
	}
	return left;
}

QZ_EXPORT_C void UpdateCamDesc(int camID, const SCamDesc* desc, ManagedBool update)
{
	QZ_UNUSED(camID);
	QZ_UNUSED(desc);
	QZ_UNUSED(update);
	SimulationGuard("UpdateCamDesc");
}

QZ_EXPORT_C void UpdateParticles(float DT)
{
	QZ_UNUSED(DT);
	SimulationGuard("UpdateParticles");
}

QZ_EXPORT_C void SyncParticlesSimulation() { SimulationGuard("SyncParticlesSimulation"); }

QZ_EXPORT_C ManagedBool CanSkipUpdate()
{
	if (!RuntimeGuard("CanSkipUpdate"))
		return ManagedBool_True;
	return ManagedBool_True; // nothing is simulated without the scene
}
