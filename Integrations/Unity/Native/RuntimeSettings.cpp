//----------------------------------------------------------------------------
// RuntimeSettings.cpp - how the runtime manager applies the managed side's
// settings record (log file, profiler depth, worker pool, audio loopback),
// the pool factory, the pack mount and the quality levels.
//----------------------------------------------------------------------------
#include "RuntimeManager.h"
#include "SingleThreadedPool.h"

#include "layer_0/kr_log/kr_log_listeners.h"
#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"
#include "layer_1/kr_file/kr_file.h"
#include "layer_1/kr_scheduler/kr_scheduler.h"

#include <stdio.h>

using namespace QuarzelFX;

namespace QZFX
{
	int g_MaxDepthProfiling = 2;

	namespace
	{
		// Threads the automatic pool leaves to the engine's game and render threads.
		const u32 kReservedEngineThreads = 2;

		const char* TrueFalse(ManagedBool value) { return IsManagedTrue(value) ? "true" : "false"; }
	}

	u32 HostWorkerCountForProcessors(u32 processorCount)
	{
		return CSchedulerInternals::HardwareWorkerCount(processorCount, kReservedEngineThreads);
	}

	CString SettingsText(const SQuarzelFxSettings& settings)
	{
		CString text = CString::Format(
			"QuarzelFX Unity plugin settings : \r\n"
			"[QZFX Unity Settings] EnableFileLog: ...................... %s\r\n"
			"[QZFX Unity Settings] EnableRaycastForCollisions: ......... %s\r\n"
			"[QZFX Unity Settings] DisableDynamicEffectBounds: ......... %s\r\n"
			"[QZFX Unity Settings] EnableGPUBillboard: ................. %s\r\n"
			"[QZFX Unity Settings] SingleThreadedExecution: ............ %s\r\n"
			"[QZFX Unity Settings] OverrideThreadPool: ................. %s\r\n"
			"[QZFX Unity Settings] LocalizedPages: ..................... %s, %s\r\n"
			"[QZFX Unity Settings] FreeUnusedBatches: ...................%s\r\n"
			"[QZFX Unity Settings] FrameCountBeforeFreeingUnusedBatches: %u",
			TrueFalse(settings.m_EnableFileLog), TrueFalse(settings.m_EnableRaycastForCollisions),
			TrueFalse(settings.m_DisableDynamicEffectBounds), TrueFalse(settings.m_EnableGPUBillboarding),
			TrueFalse(settings.m_SingleThreadedExecution), TrueFalse(settings.m_OverrideThreadPool),
			TrueFalse(settings.m_EnableLocalizedPages), TrueFalse(settings.m_EnableLocalizedByDefault),
			TrueFalse(settings.m_FreeUnusedBatches), settings.m_FrameCountBeforeFreeingUnusedBatches);
		if (IsManagedTrue(settings.m_OverrideThreadPool))
			text += CString::Format("\r\n"
									"[QZFX Unity Settings] Explicit worker count: .............. %u\r\n"
									"[QZFX Unity Settings] Explicit worker affinities: ......... %s",
									(u32)settings.m_WorkerCount, settings.m_WorkerAffinities != nullptr ? "true" : "false");
		return text;
	}

}

void SQuarzelFxSettings::PrettyPrintSettings() const { CLog::Log(CLog::Level_Info, QZFX::LogClass(), QZFX::SettingsText(*this)); }

namespace QZFX
{
	TRefPtr<Threads::CAbstractPool> CRuntimeManager::_CreateCustomThreadPool()
	{
		const SQuarzelFxSettings* settings = SQuarzelFXRuntimeData::m_Settings;
		// Kernel start-up (no settings yet) and single-threaded execution: tasks run where submitted.
		if (settings == nullptr || settings->m_SingleThreadedExecution != 0)
			return TRefPtr<Threads::CAbstractPool>(QZ_NEW(CSingleThreadedPool)());

		// Explicit masks cover the first 32 processors; each is kept within the process affinity.
		// A negative count from the managed side counts as no mask.
		const u32 processBlock = CPU::Caps() != nullptr ? CPU::Caps()->m_ProcessAffinity.AffinityBlock32(0) : ~0u;
		TArray<u32> masks;
		bool explicitMasks = false;
		if (settings->m_OverrideThreadPool != 0 && settings->m_WorkerAffinities != nullptr && settings->m_WorkerCount > 0)
		{
			for (u32 i = 0; i < (u32)settings->m_WorkerCount; ++i)
			{
				const u32 mask = settings->m_WorkerAffinities[i];
				explicitMasks |= mask != 0;
				if (!masks.PushBack(mask & processBlock).Valid())
					return TRefPtr<Threads::CAbstractPool>();
			}
		}
		if (explicitMasks)
		{
			bool withinProcess = false;
			for (u32 mask : masks)
				withinProcess |= mask != 0;
			// Masks that name no processor of the process would give workers that cannot run.
			if (!withinProcess)
			{
				CLog::Log(CLog::Level_Error, LogClass(),
						  "Could not create some of the explicitely affinitized worker-threads.");
				masks.Clear();
			}
		}
		else
			masks.Clear();
		// One worker per non-zero mask, or the automatic count on the whole process affinity.
		return TRefPtr<Threads::CAbstractPool>(CSchedulerInternals::_CreateThreadPoolFromHardwareProcessors(
			masks.Data(), masks.Count(), kReservedEngineThreads, CThreadManager::Priority_High));
	}

	bool CRuntimeManager::QuarzelFXChangeSettings(const SQuarzelFxSettings& settings)
	{
		settings.PrettyPrintSettings();

		SQuarzelFXRuntimeData* data = m_QuarzelFXRuntimeData;
		SQuarzelFXRuntimeData::m_Settings = &settings;
		data->m_GPUBillboarding = IsManagedTrue(settings.m_EnableGPUBillboarding);
		data->m_LightRenderer = IsManagedTrue(settings.m_LightRendererEnabled);
		data->m_SoundRenderer = IsManagedTrue(settings.m_SoundRendererEnabled);
		g_MaxDepthProfiling = (int)settings.m_CPPMarkerMaxDepth;
		// A null pool makes the scheduler build its own from the hardware.
		Scheduler::SetThreadPool(_CreateCustomThreadPool());
		SQuarzelFXRuntimeData::m_Settings = nullptr;

		m_IsUnitTesting = IsManagedTrue(settings.m_IsUnitTesting);

		if (IsManagedTrue(settings.m_EnableFileLog))
		{
			if (data->m_FileLogger == nullptr)
			{
				// The log file is only added when it can be written here.
				if (FILE* probe = fopen("quarzel.htm", "a+"))
				{
					fclose(probe);
					CLogListenerFile* fileLogger = QZ_NEW(CLogListenerFile)("quarzel.htm", "quarzel-engine logfile");
					if (fileLogger != nullptr)
					{
						data->m_FileLogger = fileLogger;
						CLog::AddGlobalListener(PLogListener(fileLogger));
					}
				}
			}
		}
		else if (data->m_FileLogger != nullptr)
		{
			// The logger holds the last reference: removing the listener closes the file.
			CLog::RemoveGlobalListener(PLogListener(data->m_FileLogger));
			data->m_FileLogger = nullptr;
		}

		// This build has no capture of the application's audio output: audio samplers read what
		// the managed side hands over.
		m_ReadAudioFromProcessOutput = false;

		// The scene takes its settings here once it exists; until then nothing refuses them.
		return true;
	}

	bool CRuntimeManager::LoadPack()
	{
		if (IFileSystem* fs = File::DefaultFileSystem())
			fs->MountPack(CString("./"), CString(), false);
		return true;
	}

	void CRuntimeManager::SetQualityLevelSettings(const char** qualityLevelNames, u32 qualityLevelCount, u32 current)
	{
		m_CurrentQualityLevel = current;
		m_QualityLevelNames.Clear();
		for (u32 i = 0; i < qualityLevelCount; ++i)
		{
			const char* name = qualityLevelNames != nullptr ? qualityLevelNames[i] : nullptr;
			m_QualityLevelNames.PushBack(name != nullptr ? CString(name) : CString());
		}
	}

	void CRuntimeManager::SetCurrentQualityLevel(const char* qualityLvl)
	{
		m_CurrentQualityLevel = 0;
		if (qualityLvl == nullptr)
			return;
		for (u32 i = 0; i < m_QualityLevelNames.Count(); ++i)
		{
			if (m_QualityLevelNames[i].Compare(qualityLvl, CaseSensitive))
				m_CurrentQualityLevel = i;
		}
	}

	CString CRuntimeManager::GetCurrentQualityLevelName() const
	{
		return m_CurrentQualityLevel < m_QualityLevelNames.Count() ? m_QualityLevelNames[m_CurrentQualityLevel]
																	: CString();
	}
}
