//----------------------------------------------------------------------------
// RuntimeManager.h - the host integration's singleton: starts the runtime
// libraries with this integration's kernel configuration (assert catcher, log
// stack listener, worker-pool and file-system factories), registers the
// statically linked plug-ins, checks the build configuration, registers the
// log class "UnityPlugin", fetches the engine's graphics interface, applies
// the managed side's settings and quality levels, and stops it all.
// Threads: created, configured and destroyed on the engine's game thread.
//----------------------------------------------------------------------------
#pragma once

#include "UnityInterfaces.h"
#include "UnityPluginLog.h"
#include "UnityPluginRecords.h"

#include "layer_0/kr_containers/kr_containers.h"
#include "layer_0/kr_string/kr_string.h"

namespace QuarzelFX
{
	class IFileSystem;
	class CLogListenerFile;
	namespace Threads
	{
		class CAbstractPool;
	}
}

namespace QZFX
{
	// What the start-up installs and owns besides the manager.
	struct SQuarzelFXRuntimeData
	{
		static const SQuarzelFxSettings* m_Settings; // the record being applied, during a start-up only
		CUnityLog* m_UnityLogger = nullptr;          // held by the logger's listener list
		QuarzelFX::CLogListenerFile* m_FileLogger = nullptr; // "quarzel.htm" while the settings ask for it
		bool m_GPUBillboarding = false;
		bool m_LightRenderer = false;
		bool m_SoundRenderer = false;

		bool QuarzelFXStartup(IUnityInterfaces* unityInterfaces);
		bool QuarzelFXShutdown();
	};

	// Depth of the C++ markers sent to the engine profiler (the settings' m_CPPMarkerMaxDepth).
	extern int g_MaxDepthProfiling;

	// Workers of the automatic pool for `processorCount` processors of the process: one below
	// 4 processors, else two less than the processors.
	QuarzelFX::u32 HostWorkerCountForProcessors(QuarzelFX::u32 processorCount);

	// The render-event ids that draw: upper 16 bits 0x5AFE, lower 12 bits zero (bits 12-15 free).
	bool IsDrawRenderEvent(int renderEvent);

	// The text the settings are logged with (one info line of the class "UnityPlugin").
	QuarzelFX::CString SettingsText(const SQuarzelFxSettings& settings);

	class CRuntimeManager
	{
	public:
		static bool IsInstanceInitialized() { return m_Instance != nullptr; }
		static CRuntimeManager* Instance() { return m_Instance; }

		// Creates the singleton and starts the runtime when it does not exist yet.
		static bool InitializeInstanceIFN(const SQuarzelFxSettings* settings, IUnityInterfaces* unityInterfaces);
		// Stops the runtime and destroys the singleton (always true).
		static bool QuarzelFXShutdown();
		// The kernel's file-system factory: the pseudo file system over the managed side (null when it cannot
		// be allocated).
		static QuarzelFX::IFileSystem* _CreateCustomFileSystem();
		// The kernel's pool factory and the settings' pool: the single-threaded pool before any
		// settings and when they ask for it; otherwise workers on the explicit affinity masks, or
		// as many as HostWorkerCountForProcessors gives. Null when no pool could be built.
		static QuarzelFX::TRefPtr<QuarzelFX::Threads::CAbstractPool> _CreateCustomThreadPool();

		// Applies a settings record: log file, profiler depth, the scheduler's pool, audio loopback.
		// Returns false when the settings are refused.
		bool QuarzelFXChangeSettings(const SQuarzelFxSettings& settings);
		// Mounts the pack rooted at "./" on the default file system (always true).
		bool LoadPack();

		// Quality levels the effects are loaded with. `current` is not checked against the list:
		// a level outside it has an empty name.
		void SetQualityLevelSettings(const char** qualityLevelNames, QuarzelFX::u32 qualityLevelCount,
									 QuarzelFX::u32 current);
		// Selects the last level named exactly `qualityLvl`, or level 0 when none is.
		void SetCurrentQualityLevel(const char* qualityLvl);
		QuarzelFX::u32 GetCurrentQualityLevel() const { return m_CurrentQualityLevel; }
		QuarzelFX::CString GetCurrentQualityLevelName() const;

		IUnityInterfaces* GetUnityInterfaces() const { return m_UnityInterfaces; }
		IUnityGraphics* GetUnityGraphics() const { return m_UnityGraphics; }
		UnityGfxRenderer GetDeviceType() const { return m_DeviceType; }
		CUnityLog* GetLogger() const { return m_QuarzelFXRuntimeData != nullptr ? m_QuarzelFXRuntimeData->m_UnityLogger : nullptr; }
		bool IsUnitTesting() const { return m_IsUnitTesting; }
		bool ReadAudioFromProcessOutput() const { return m_ReadAudioFromProcessOutput; }
		SQuarzelFXRuntimeData* RuntimeData() const { return m_QuarzelFXRuntimeData; }
		// The scene does not exist in this build: the simulation never starts.
		bool IsSimulationStarted() const { return false; }

		bool UnityAPIDeviceInitialize();
		bool UnityAPIDeviceUnInitialize();

		QuarzelFX::u32 m_RenderThread = 0xFFFFFFFFu;
		bool m_RenderThreadIsSet = false;

		CRuntimeManager() {}
		~CRuntimeManager() {}

	private:
		static CRuntimeManager* m_Instance;
		SQuarzelFXRuntimeData* m_QuarzelFXRuntimeData = nullptr;
		IUnityInterfaces* m_UnityInterfaces = nullptr;
		IUnityGraphics* m_UnityGraphics = nullptr;
		UnityGfxRenderer m_DeviceType = kUnityGfxRendererNull;
		bool m_IsUnitTesting = false;
		bool m_ReadAudioFromProcessOutput = false;
		QuarzelFX::u32 m_CurrentQualityLevel = 0;
		QuarzelFX::TArray<QuarzelFX::CString> m_QualityLevelNames;
	};
}
