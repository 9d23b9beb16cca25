//----------------------------------------------------------------------------
// RuntimeManager.h - the host integration's singleton: starts the runtime
// libraries with this integration's kernel configuration (assert catcher, log
// stack listener), checks the build configuration, registers the log class
// "UnityPlugin", fetches the engine's graphics interface, and stops it all.
// Threads: created and destroyed on the engine's game thread.
//----------------------------------------------------------------------------
#pragma once

#include "UnityInterfaces.h"
#include "UnityPluginLog.h"
#include "UnityPluginRecords.h"

namespace QuarzelFX
{
	class IFileSystem;
}

namespace QZFX
{
	// What the start-up installs and owns besides the manager.
	struct SQuarzelFXRuntimeData
	{
		static const SQuarzelFxSettings* m_Settings; // the record being applied, during a start-up only
		CUnityLog* m_UnityLogger = nullptr;          // held by the logger's listener list
		bool m_GPUBillboarding = false;
		bool m_LightRenderer = false;
		bool m_SoundRenderer = false;

		bool QuarzelFXStartup(IUnityInterfaces* unityInterfaces);
		bool QuarzelFXShutdown();
	};

	// Assertions in the engine: logged as errors under "UnityPlugin", then skipped (no dialog on this
	// platform).
	QuarzelFX::Assert::EResult AssertCatcher_LogOnly(const char* file, const char* function, int line,
													 const char* failed, const char* expanded, const char* message);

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

		IUnityInterfaces* GetUnityInterfaces() const { return m_UnityInterfaces; }
		IUnityGraphics* GetUnityGraphics() const { return m_UnityGraphics; }
		UnityGfxRenderer GetDeviceType() const { return m_DeviceType; }
		CUnityLog* GetLogger() const { return m_QuarzelFXRuntimeData != nullptr ? m_QuarzelFXRuntimeData->m_UnityLogger : nullptr; }
		bool IsUnitTesting() const { return m_IsUnitTesting; }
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
	};
}
