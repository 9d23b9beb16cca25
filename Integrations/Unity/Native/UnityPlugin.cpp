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
#include "qz_base_object/hbo_context.h"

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
QZ_EXPORT_C void DeepReset();

namespace QZFX
{
	bool IsDrawRenderEvent(int renderEvent)
	{
		const u32 id = (u32)renderEvent;
		return (id & 0xFFFF0000u) == 0x5AFE0000u && (id & 0xFFFu) == 0;
	}
}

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
	DeepReset();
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
	// Registering an already registered thread gives its id back.
	g_RenderThreadID = CCurrentThread::RegisterUserThread();
	CPU::CScoped_FpuEnableFastMode fastMode;
	CPU::CScoped_FpuDisableExceptions noExceptions;
	CRuntimeManager* manager = CRuntimeManager::Instance();
	if (!manager->m_RenderThreadIsSet || manager->m_RenderThread != g_RenderThreadID)
	{
		manager->m_RenderThread = g_RenderThreadID;
		manager->m_RenderThreadIsSet = true;
	}
	QZ_PROFILER_SCOPE("OnRenderEvent", kExportColor, 0);
	// Draw calls are built for the ids 0x5AFE?000 once the scene holds a camera view; the
	// simulation guard above holds until the scene has taken its first settings.
	if (!QZFX::IsDrawRenderEvent(renderEvent))
		return;
}

QZ_EXPORT_C ManagedBool QuarzelFXStartup(const SQuarzelFxSettings* settings)
{
	if (settings == nullptr || !CRuntimeManager::IsInstanceInitialized())
		return ManagedBool_False;
	CRuntimeManager* manager = CRuntimeManager::Instance();
	if (!manager->QuarzelFXChangeSettings(*settings))
	{
		CLog::Log(CLog::Level_Error, QZFX::LogClass(), "Could not change the QuarzelFX settings");
		return ManagedBool_False;
	}
	manager->LoadPack();
	return ManagedBool_True;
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

QZ_EXPORT_C void DeepReset()
{
	if (!RuntimeGuard("DeepReset"))
		return;
	QZ_PROFILER_SCOPE("DeepReset", kExportColor, 0);
	// Effects, scene meshes and the scene itself are reset with the scene; the loaded object
	// files go here.
	if (HBO::g_Context != nullptr)
		HBO::g_Context->UnloadAllFiles();
}

QZ_EXPORT_C void Reset()
{
	if (!RuntimeGuard("Reset"))
		return;
	QZ_PROFILER_SCOPE("Reset", kExportColor, 0);
	// Effects, scene meshes and the scene are reset with the scene; files stay loaded.
}

QZ_EXPORT_C void SetMaxCameraCount(int count)
{
	QZ_UNUSED(count);
	SimulationGuard("SetMaxCameraCount");
}

// Quality levels have no runtime guard: before the runtime starts they are not kept.
QZ_EXPORT_C void SetCurrentQualityLevel(const char* qualityLvl)
{
	if (CRuntimeManager* manager = CRuntimeManager::Instance())
		manager->SetCurrentQualityLevel(qualityLvl);
}

QZ_EXPORT_C void SetQualityLevelSettings(const char** qualityLevelNames, int qualityLevelCount, int current,
										 bool updateCookery)
{
	// The editor's effect baker, which re-targets its cookery here, is not part of this library.
	QZ_UNUSED(updateCookery);
	CRuntimeManager* manager = CRuntimeManager::Instance();
	if (manager == nullptr)
		return;
	// A negative count from the managed side names no level.
	manager->SetQualityLevelSettings(qualityLevelNames, qualityLevelCount > 0 ? (u32)qualityLevelCount : 0u,
									 (u32)current);
}

QZ_EXPORT_C void TransformAllParticles(::CFloat3 worldOffset)
{
	QZ_UNUSED(worldOffset);
	SimulationGuard("TransformAllParticles");
}

QZ_EXPORT_C void SetApplicationLoopbackAudioVolume(float volume)
{
	QZ_UNUSED(volume);
	if (!RuntimeGuard("SetApplicationLoopbackAudioVolume"))
		return;
	QZ_PROFILER_SCOPE("SetApplicationLoopbackAudioVolume", kExportColor, 0);
	// This build has no capture of the application's audio output to pass the volume to.
}
