#include "ManagedCallbacks.h"
#include "QZFXRuntimeStartup.h"
#include "RuntimeManager.h"
#include "SingleThreadedPool.h"
#include "StaticPlugins.h"
#include "UnityInterfaces.h"
#include "host_test_support.h"

#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"
#include "layer_1/kr_file/kr_file.h"
#include "layer_1/kr_plugins/kr_plugins.h"
#include "layer_1/kr_scheduler/kr_scheduler.h"

#include <string>
#include <thread>
#include <vector>

using namespace QuarzelFX;
using QZFX::CRuntimeManager;
using QZFX::SQuarzelFXRuntimeData;
using HostTests::PCapturedLog;
using HostTests::ReadFile;

QZ_EXPORT_C void UnityPluginLoad(IUnityInterfaces* unityInterfaces);
QZ_EXPORT_C void UnityPluginUnload();
QZ_EXPORT_C ManagedBool QuarzelFXStartup(const SQuarzelFxSettings* settings);
QZ_EXPORT_C void DeepReset();
QZ_EXPORT_C void Reset();
QZ_EXPORT_C void SetMaxCameraCount(int count);
QZ_EXPORT_C void SetCurrentQualityLevel(const char* qualityLvl);
QZ_EXPORT_C void SetQualityLevelSettings(const char** names, int count, int current, bool updateCookery);
QZ_EXPORT_C void TransformAllParticles(::CFloat3 worldOffset);
QZ_EXPORT_C void SetApplicationLoopbackAudioVolume(float volume);
QZ_EXPORT_C void OnRenderEvent(int renderEvent);

namespace
{
	std::string Str(const CString& s) { return s.Length() > 0 ? std::string(s.Data(), s.Length()) : std::string(); }

	size_t Occurrences(const std::string& text, const std::string& what)
	{
		size_t count = 0;
		for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
			++count;
		return count;
	}

	// Builds the pool the settings ask for, as the runtime manager does while applying them.
	TRefPtr<Threads::CAbstractPool> PoolFor(const SQuarzelFxSettings* settings)
	{
		SQuarzelFXRuntimeData::m_Settings = settings;
		TRefPtr<Threads::CAbstractPool> pool = CRuntimeManager::_CreateCustomThreadPool();
		SQuarzelFXRuntimeData::m_Settings = nullptr;
		return pool;
	}

	SQuarzelFxSettings MultiThreadedSettings()
	{
		SQuarzelFxSettings settings = {};
		settings.m_RaycastHitSize = 44;
		settings.m_RaycastCommandSize = 40;
		return settings;
	}

	u32 ProcessBlock() { return CPU::Caps()->m_ProcessAffinity.AffinityBlock32(0); }
}

TEST(HostWorkerPool, SingleThreadedBeforeSettingsAndWhenAsked)
{
	TRefPtr<Threads::CAbstractPool> startup = PoolFor(nullptr);
	ASSERT_NE(nullptr, startup);
	EXPECT_NE(nullptr, dynamic_cast<QZFX::CSingleThreadedPool*>(startup.Get()));
	EXPECT_STREQ("SingleThreaded", startup->ThreadPoolName());

	// Any non-zero value asks for it, not only the managed side's True; masks do not matter then.
	u32 masks[] = {3, 12};
	for (int value : {1, 2, -1})
	{
		SQuarzelFxSettings settings = MultiThreadedSettings();
		settings.m_SingleThreadedExecution = value;
		settings.m_OverrideThreadPool = ManagedBool_True;
		settings.m_WorkerCount = 2;
		settings.m_WorkerAffinities = masks;
		TRefPtr<Threads::CAbstractPool> pool = PoolFor(&settings);
		EXPECT_NE(nullptr, dynamic_cast<QZFX::CSingleThreadedPool*>(pool.Get())) << value;
	}
}

TEST(HostWorkerPool, OneWorkerPerNonZeroAffinityMask)
{
	if ((ProcessBlock() & 15u) != 15u)
		GTEST_SKIP() << "the process may not run on processors 0-3";
	u32 masks[] = {0, 3, 0, 12};
	SQuarzelFxSettings settings = MultiThreadedSettings();
	settings.m_OverrideThreadPool = ManagedBool_True;
	settings.m_WorkerCount = 4;
	settings.m_WorkerAffinities = masks;
	TRefPtr<Threads::CAbstractPool> pool = PoolFor(&settings);
	Threads::CWorkerThreadPool* workers = dynamic_cast<Threads::CWorkerThreadPool*>(pool.Get());
	ASSERT_NE(nullptr, workers);
	ASSERT_EQ(2u, workers->WorkerThreadsCount());
	TArray<Threads::CWorkerThreadPool::SSchedule> schedule;
	workers->GetWorkersSchedule(schedule);
	ASSERT_EQ(2u, schedule.Count());
	EXPECT_EQ(3u, schedule[0].m_Second.AffinityBlock32(0));
	EXPECT_EQ(12u, schedule[1].m_Second.AffinityBlock32(0));
}

TEST(HostWorkerPool, AutomaticCountWithoutUsableMasks)
{
	const u32 expected = QZFX::HostWorkerCountForProcessors(CPU::Caps()->m_ProcessAffinity.NumBitsSet());
	u32 zeros[] = {0, 0, 0};
	u32 masks[] = {0, 3};
	struct SCase
	{
		const char* m_What;
		ManagedBool m_Override;
		int m_Count;
		u32* m_Masks;
	};
	const SCase cases[] = {
		{"no override", ManagedBool_False, 2, masks},
		{"all masks zero", ManagedBool_True, 3, zeros},
		{"no mask array", ManagedBool_True, 2, nullptr},
		{"zero count", ManagedBool_True, 0, masks},
		{"negative count", ManagedBool_True, -4, masks},
		{"the only mask is past the count", ManagedBool_True, 1, masks},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.m_What);
		SQuarzelFxSettings settings = MultiThreadedSettings();
		settings.m_OverrideThreadPool = c.m_Override;
		settings.m_WorkerCount = c.m_Count;
		settings.m_WorkerAffinities = c.m_Masks;
		TRefPtr<Threads::CAbstractPool> pool = PoolFor(&settings);
		Threads::CWorkerThreadPool* workers = dynamic_cast<Threads::CWorkerThreadPool*>(pool.Get());
		ASSERT_NE(nullptr, workers);
		EXPECT_EQ(expected, workers->WorkerThreadsCount());
	}
}

TEST(HostWorkerPool, AutomaticCountLeavesTwoProcessorsToTheEngine)
{
	const u32 cases[][2] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 3}, {16, 14}, {32, 30}};
	for (const auto& c : cases)
		EXPECT_EQ(c[1], QZFX::HostWorkerCountForProcessors(c[0])) << c[0] << " processors";
}

namespace
{
	// Records its run; the first one submits two more.
	class CRecordingTask : public Threads::CAbstractTask
	{
	public:
		CRecordingTask(std::vector<int>* log, int id) : m_Log(log), m_Id(id) {}
		void _OnRefptrDestruct() override {}
		void Run(Threads::SThreadContext& context) override
		{
			m_Log->push_back(m_Id);
			m_Pools.push_back(context.m_ParentPool);
			for (CRecordingTask* child : m_Children)
			{
				child->m_ParentPool->SubmitTask(child);
				m_Log->push_back(-child->m_Id); // returned before the child ran
			}
		}
		std::vector<int>* m_Log;
		int m_Id;
		std::vector<CRecordingTask*> m_Children;
		std::vector<Threads::CAbstractPool*> m_Pools;
		Threads::CAbstractPool* m_ParentPool = nullptr;
	};
}

TEST(HostSingleThreadedPool, TasksSubmittedByATaskRunAfterItInOrder)
{
	TRefPtr<QZFX::CSingleThreadedPool> pool(QZ_NEW(QZFX::CSingleThreadedPool)());
	std::vector<int> log;
	CRecordingTask outer(&log, 1), a(&log, 2), b(&log, 3);
	TRefPtr<Threads::CAbstractTask> keep[] = {TRefPtr<Threads::CAbstractTask>(&outer), TRefPtr<Threads::CAbstractTask>(&a),
											  TRefPtr<Threads::CAbstractTask>(&b)};
	a.m_ParentPool = pool.Get();
	b.m_ParentPool = pool.Get();
	outer.m_Children = {&a, &b};
	pool->SubmitTask(&outer);
	EXPECT_EQ((std::vector<int>{1, -2, -3, 2, 3}), log);
	ASSERT_EQ(1u, a.m_Pools.size());
	EXPECT_EQ(pool.Get(), a.m_Pools[0]);

	// The drain is over: the next submission runs at once, and a null task is ignored.
	log.clear();
	pool->SubmitTask(TRefPtr<Threads::CAbstractTask>(&b));
	pool->SubmitTask((Threads::CAbstractTask*)nullptr);
	EXPECT_EQ((std::vector<int>{3}), log);
	EXPECT_EQ(1u, outer.RefCount()); // the pool kept no reference
}

TEST(HostSingleThreadedPool, SubmissionFromAnotherThreadJoinsTheRunningDrain)
{
	TRefPtr<QZFX::CSingleThreadedPool> pool(QZ_NEW(QZFX::CSingleThreadedPool)());
	std::vector<int> log;
	CRecordingTask late(&log, 2);
	TRefPtr<Threads::CAbstractTask> keepLate(&late);
	// The first task has another thread submit while it runs: that submission returns at once and
	// the task runs here, after the first one.
	class CSubmitFromThread : public CRecordingTask
	{
	public:
		using CRecordingTask::CRecordingTask;
		void Run(Threads::SThreadContext& context) override
		{
			CRecordingTask::Run(context);
			std::thread([this] { m_Pool->SubmitTask(m_Late); }).join();
			m_Log->push_back(-2);
		}
		Threads::CAbstractPool* m_Pool = nullptr;
		CRecordingTask* m_Late = nullptr;
	};
	CSubmitFromThread first(&log, 1);
	TRefPtr<Threads::CAbstractTask> keepFirst(&first);
	first.m_Pool = pool.Get();
	first.m_Late = &late;
	pool->SubmitTask(&first);
	EXPECT_EQ((std::vector<int>{1, -2, 2}), log);
}

TEST(HostQualityLevels, SettersAndBounds)
{
	CRuntimeManager manager;
	EXPECT_EQ(0u, manager.GetCurrentQualityLevel());
	EXPECT_EQ("", Str(manager.GetCurrentQualityLevelName()));

	const char* names[] = {"Low", nullptr, "High", "Low", ""};
	manager.SetQualityLevelSettings(names, 5, 2);
	EXPECT_EQ(2u, manager.GetCurrentQualityLevel());
	EXPECT_EQ("High", Str(manager.GetCurrentQualityLevelName()));

	struct SCase
	{
		const char* m_Name;
		u32 m_Level;
	};
	const SCase cases[] = {
		{"Low", 3},     // listed twice: the later one
		{"High", 2},
		{"high", 0},    // case matters
		{"Ultra", 0},   // unknown
		{nullptr, 0},
		{"", 4},        // null and empty names are both empty; the last wins
	};
	for (const SCase& c : cases)
	{
		manager.SetCurrentQualityLevel("High");
		manager.SetCurrentQualityLevel(c.m_Name);
		EXPECT_EQ(c.m_Level, manager.GetCurrentQualityLevel()) << (c.m_Name != nullptr ? c.m_Name : "(null)");
	}

	// The current level is not checked against the list: outside it, the name is empty.
	manager.SetQualityLevelSettings(names, 3, 7);
	EXPECT_EQ(7u, manager.GetCurrentQualityLevel());
	EXPECT_EQ("", Str(manager.GetCurrentQualityLevelName()));
	manager.SetQualityLevelSettings(nullptr, 0, 0);
	EXPECT_EQ("", Str(manager.GetCurrentQualityLevelName()));
}

TEST(HostSettings, PrintedRecord)
{
	SQuarzelFxSettings settings = MultiThreadedSettings();
	settings.m_EnableFileLog = ManagedBool_True;
	settings.m_EnableGPUBillboarding = 2; // not the managed side's True
	settings.m_FrameCountBeforeFreeingUnusedBatches = 120;
	const std::string plain = Str(QZFX::SettingsText(settings));
	EXPECT_EQ(0u, plain.find("QuarzelFX Unity plugin settings : \r\n"));
	EXPECT_NE(std::string::npos, plain.find("EnableFileLog: ...................... true\r\n"));
	EXPECT_NE(std::string::npos, plain.find("EnableGPUBillboard: ................. false\r\n"));
	EXPECT_EQ(plain.size() - 3, plain.rfind("120")); // the last line has no line break
	EXPECT_EQ(std::string::npos, plain.find("Explicit"));

	u32 masks[] = {1};
	settings.m_OverrideThreadPool = ManagedBool_True;
	settings.m_WorkerCount = 1;
	settings.m_WorkerAffinities = masks;
	const std::string withPool = Str(QZFX::SettingsText(settings));
	EXPECT_EQ(0u, withPool.find(plain.substr(0, plain.find("OverrideThreadPool"))));
	EXPECT_NE(std::string::npos, withPool.find("FrameCountBeforeFreeingUnusedBatches: 120\r\n[QZFX Unity Settings] "
											   "Explicit worker count: .............. 1\r\n"));
	EXPECT_EQ(withPool.size() - 4, withPool.rfind("true"));
}

TEST(HostRenderEvent, AcceptedIds)
{
	struct SCase
	{
		u32 m_Id;
		bool m_Draws;
	};
	const SCase cases[] = {
		{0x5AFE0000u, true},
		{0x5AFEF000u, true},  // bits 12-15 are not examined
		{0x5AFE1000u, true},
		{0x5AFE0001u, false}, // any of the low 12 bits
		{0x5AFE0800u, false},
		{0x5AFF0000u, false}, // another upper half
		{0x00000000u, false},
		{0xFFFFFFFFu, false},
	};
	for (const SCase& c : cases)
		EXPECT_EQ(c.m_Draws, QZFX::IsDrawRenderEvent((int)c.m_Id)) << std::hex << c.m_Id;
}

namespace
{
	// A module of the plug-in tests, and a record of the calls the plug-in walks make.
	class CTestModule : public IPluginModule
	{
	public:
		explicit CTestModule(const char* name) : IPluginModule("HostStaticPluginsTest", name, "test", 1, 0) {}
		bool _VirtualLoad() override { return true; }
		void _VirtualUnload() override {}
	};
	std::vector<std::string> g_PluginCalls;
	CTestModule* g_ModuleA = nullptr; // the test's own modules, alive while it runs
	CTestModule* g_ModuleC = nullptr;
	bool g_ModuleAAlive = false;

	IPluginModule* StartA()
	{
		g_PluginCalls.push_back("start A");
		g_ModuleAAlive = true;
		return g_ModuleA;
	}
	IPluginModule* GetA() { return g_ModuleAAlive ? g_ModuleA : nullptr; }
	void StopA()
	{
		g_PluginCalls.push_back(std::string("stop A ") + (CPluginManager::Plugins().Contains(g_ModuleA) ? "registered" : "released"));
		g_ModuleAAlive = false;
	}
	IPluginModule* StartB()
	{
		g_PluginCalls.push_back("start B");
		return nullptr; // cannot be created
	}
	IPluginModule* GetB() { return nullptr; }
	void StopB() { g_PluginCalls.push_back("stop B"); }
	IPluginModule* StartC()
	{
		g_PluginCalls.push_back("start C");
		return g_ModuleC;
	}
	IPluginModule* GetC() { return CPluginManager::Plugins().Contains(g_ModuleC) ? g_ModuleC : nullptr; }
	void StopC() { g_PluginCalls.push_back("stop C"); }

	const QZFX::SStaticPlugin kTestPlugins[] = {
		{4, "Plugins/a", &StartA, &GetA, &StopA},
		{1, "Plugins/b", &StartB, &GetB, &StopB},
		{2, "Plugins/c", &StartC, &GetC, &StopC},
	};
}

TEST(HostStaticPlugins, RegistrationFollowsTheTableAndTheMask)
{
	CTestModule moduleA("A"), moduleC("C");
	g_ModuleA = &moduleA;
	g_ModuleC = &moduleC;
	g_PluginCalls.clear();
	EXPECT_TRUE(QZFX::_RegisterPlugins(kTestPlugins, 3, 0));
	EXPECT_EQ(0u, QZFX::g_LoadedPlugins);
	QZFX::_UnregisterPlugins(kTestPlugins, 3);
	EXPECT_TRUE(g_PluginCalls.empty());

	// Table order whatever the bit values; a plug-in that cannot be created fails the result only.
	EXPECT_FALSE(QZFX::_RegisterPlugins(kTestPlugins, 3, 7));
	EXPECT_EQ((std::vector<std::string>{"start A", "start B", "start C"}), g_PluginCalls);
	EXPECT_EQ(7u, QZFX::g_LoadedPlugins);
	EXPECT_TRUE(CPluginManager::Plugins().Contains(&moduleA));
	EXPECT_EQ("Plugins/a", Str(moduleA.Path()));
	EXPECT_EQ(Loaded, moduleC.Status());

	// Registered twice: the plug-in manager refuses it.
	EXPECT_FALSE(QZFX::_RegisterPlugins(kTestPlugins, 3, 2));
	EXPECT_EQ(2u, QZFX::g_LoadedPlugins);
	QZFX::g_LoadedPlugins = 7;

	// Same order on the way out; each module is released before its shutdown, and a plug-in
	// without module is still shut down.
	g_PluginCalls.clear();
	QZFX::_UnregisterPlugins(kTestPlugins, 3);
	EXPECT_EQ((std::vector<std::string>{"stop A released", "stop B", "stop C"}), g_PluginCalls);
	EXPECT_FALSE(CPluginManager::Plugins().Contains(&moduleC));
	EXPECT_EQ(0u, QZFX::g_LoadedPlugins);
	g_PluginCalls.clear();
	QZFX::_UnregisterPlugins(kTestPlugins, 3);
	EXPECT_TRUE(g_PluginCalls.empty());

	// None of the built-in plug-ins is linked into this build yet: selecting one fails.
	EXPECT_TRUE(QZFX::RegisterPlugins(0));
	EXPECT_FALSE(QZFX::RegisterPlugins(QZFX::EPlugin_Runtime));
	EXPECT_EQ(1u, QZFX::g_LoadedPlugins);
	QZFX::UnregisterPlugins();
	EXPECT_EQ(0u, QZFX::g_LoadedPlugins);
}

TEST(HostExports, GuardAnswersBeforeTheRuntimeStarts)
{
	ASSERT_FALSE(CRuntimeManager::IsInstanceInitialized());
	PCapturedLog log(QZ_NEW(HostTests::CCapturedLog)(CLog::Level_Warning));
	CLog::AddGlobalListener(PLogListener(log.Get()));
	DeepReset();
	Reset();
	SetApplicationLoopbackAudioVolume(0.5f);
	SetMaxCameraCount(4);
	TransformAllParticles({1.0f, 2.0f, 3.0f});
	OnRenderEvent(0x5AFE0000);
	const size_t warnings = log->Lines().size();
	// No guard: nothing kept, nothing said.
	const char* names[] = {"Low"};
	SetQualityLevelSettings(names, 1, 0, true);
	SetCurrentQualityLevel("Low");
	EXPECT_EQ(ManagedBool_False, QuarzelFXStartup(nullptr));
	CLog::RemoveGlobalListener(PLogListener(log.Get()));

	for (const char* line : {"QZ-Runtime not started before the call to DeepReset",
							 "QZ-Runtime not started before the call to Reset",
							 "QZ-Runtime not started before the call to SetApplicationLoopbackAudioVolume",
							 "Simulation not started before the call to SetMaxCameraCount",
							 "Simulation not started before the call to TransformAllParticles",
							 "Simulation not started before the call to OnRenderEvent"})
		EXPECT_TRUE(log->Has(line)) << line;
	EXPECT_EQ(6u, warnings);
	EXPECT_EQ(warnings, log->Lines().size());
}

namespace
{
	// The engine's interface registry: a graphics interface reporting the "null" renderer.
	UnityGfxRenderer NullRenderer() { return kUnityGfxRendererNull; }
	void DeviceCallback(IUnityGraphicsDeviceEventCallback) {}
	IUnityGraphics g_Graphics = {&NullRenderer, &DeviceCallback, &DeviceCallback, nullptr};
	IUnityInterface* GetInterfaceSplit(unsigned long long high, unsigned long long low)
	{
		if (high == kUnityGraphicsGUID.m_GUIDHigh && low == kUnityGraphicsGUID.m_GUIDLow)
			return (IUnityInterface*)&g_Graphics;
		return nullptr;
	}
	IUnityInterfaces g_Interfaces = {nullptr, nullptr, &GetInterfaceSplit, nullptr};

	// Runs the plug-in's own start-up on the stopped test kernel.
	class HostRuntime : public HostTests::CStoppedTestKernel
	{
	protected:
		void SetUp() override
		{
			CStoppedTestKernel::SetUp();
			UnityPluginLoad(&g_Interfaces);
			ASSERT_TRUE(CRuntimeManager::IsInstanceInitialized());
			m_Log = PCapturedLog(QZ_NEW(HostTests::CCapturedLog)(CLog::Level_Warning));
			CLog::AddGlobalListener(PLogListener(m_Log.Get()));
		}
		void TearDown() override
		{
			if (CRuntimeManager::IsInstanceInitialized())
			{
				CLog::RemoveGlobalListener(PLogListener(m_Log.Get()));
				UnityPluginUnload();
			}
			m_Log.Clear();
			EXPECT_FALSE(CRuntimeManager::IsInstanceInitialized());
			CStoppedTestKernel::TearDown();
		}
		PCapturedLog m_Log;
	};
}

TEST_F(HostRuntime, StartupAppliesTheSettings)
{
	// The engine start-up installs this platform's catcher, the single-threaded pool (no settings
	// yet) and every statically linked plug-in.
	EXPECT_EQ(QZFX::EngineAssertCatcher(), Assert::Catcher());
	EXPECT_EQ(&QZFX::AssertCatcher_LogOnly, Assert::Catcher());
	EXPECT_NE(nullptr, dynamic_cast<QZFX::CSingleThreadedPool*>(Scheduler::ThreadPool().Get()));
	EXPECT_EQ((u32)QZFX::EPlugin_Editor, QZFX::g_LoadedPlugins);

	EXPECT_EQ(ManagedBool_False, QuarzelFXStartup(nullptr));
	EXPECT_EQ(0u, m_Log->Lines().size());
	IFileSystem* fs = File::DefaultFileSystem();
	ASSERT_NE(nullptr, fs);
	EXPECT_EQ(0u, fs->PrioritizedPacks().Count());

	u32 masks[] = {0, 3, 0, 12};
	SQuarzelFxSettings settings = MultiThreadedSettings();
	settings.m_OverrideThreadPool = ManagedBool_True;
	settings.m_WorkerCount = 4;
	settings.m_WorkerAffinities = masks;
	settings.m_IsUnitTesting = ManagedBool_True;
	settings.m_CPPMarkerMaxDepth = 5;
	ASSERT_EQ(ManagedBool_True, QuarzelFXStartup(&settings));
	EXPECT_EQ(1u, fs->PrioritizedPacks().Count()); // the pack "./"
	EXPECT_NE(nullptr, fs->FindPack(CString("./")));
	CRuntimeManager* manager = CRuntimeManager::Instance();
	EXPECT_TRUE(manager->IsUnitTesting());
	EXPECT_EQ(5, QZFX::g_MaxDepthProfiling);
	EXPECT_EQ(nullptr, SQuarzelFXRuntimeData::m_Settings);
	Threads::CWorkerThreadPool* workers = dynamic_cast<Threads::CWorkerThreadPool*>(Scheduler::ThreadPool().Get());
	ASSERT_NE(nullptr, workers);
	if ((ProcessBlock() & 15u) == 15u)
	{
		EXPECT_EQ(2u, workers->WorkerThreadsCount());
	}
	EXPECT_EQ(0u, m_Log->Lines().size());

	// Settings may change: back to the single-threaded pool.
	settings.m_SingleThreadedExecution = ManagedBool_True;
	settings.m_IsUnitTesting = ManagedBool_False;
	ASSERT_EQ(ManagedBool_True, QuarzelFXStartup(&settings));
	EXPECT_NE(nullptr, dynamic_cast<QZFX::CSingleThreadedPool*>(Scheduler::ThreadPool().Get()));
	EXPECT_FALSE(manager->IsUnitTesting());
	EXPECT_EQ(1u, fs->PrioritizedPacks().Count()); // mounted once

	// The scene does not take settings yet: the exports that need it still answer the guard.
	SetMaxCameraCount(2);
	TransformAllParticles({0.0f, 1.0f, 0.0f});
	OnRenderEvent(0x5AFE0000);
	EXPECT_TRUE(m_Log->Has("Simulation not started before the call to SetMaxCameraCount"));
	EXPECT_TRUE(m_Log->Has("Simulation not started before the call to TransformAllParticles"));
	EXPECT_TRUE(m_Log->Has("Simulation not started before the call to OnRenderEvent"));
	const size_t warnings = m_Log->Lines().size();
	DeepReset();
	Reset();
	SetApplicationLoopbackAudioVolume(1.0f);
	EXPECT_EQ(warnings, m_Log->Lines().size());

	// Quality levels through the exports; a negative count names no level.
	const char* names[] = {"Low", "Medium", "High"};
	SetQualityLevelSettings(names, 3, 1, false);
	EXPECT_EQ("Medium", Str(manager->GetCurrentQualityLevelName()));
	SetCurrentQualityLevel("High");
	EXPECT_EQ(2u, manager->GetCurrentQualityLevel());
	SetQualityLevelSettings(names, -3, 0, false);
	EXPECT_EQ("", Str(manager->GetCurrentQualityLevelName()));

	UnityPluginUnload();
	EXPECT_EQ(0u, QZFX::g_LoadedPlugins);
}

TEST_F(HostRuntime, FileLogFollowsTheSettings)
{
	SQuarzelFxSettings settings = MultiThreadedSettings();
	settings.m_SingleThreadedExecution = ManagedBool_True;
	ASSERT_EQ(ManagedBool_True, QuarzelFXStartup(&settings));
	CLog::Log(CLog::Level_Info, QZFX::LogClass(), "before the log file");
	EXPECT_EQ("", ReadFile("quarzel.htm"));

	// Enabled twice: one listener.
	settings.m_EnableFileLog = ManagedBool_True;
	ASSERT_EQ(ManagedBool_True, QuarzelFXStartup(&settings));
	ASSERT_EQ(ManagedBool_True, QuarzelFXStartup(&settings));
	CLog::Log(CLog::Level_Info, QZFX::LogClass(), "while-the-file-log-is-on");
	settings.m_EnableFileLog = 2; // not True: off
	ASSERT_EQ(ManagedBool_True, QuarzelFXStartup(&settings));
	EXPECT_EQ(nullptr, CRuntimeManager::Instance()->RuntimeData()->m_FileLogger);
	CLog::Log(CLog::Level_Info, QZFX::LogClass(), "after-the-file-log");

	const std::string file = ReadFile("quarzel.htm");
	EXPECT_NE(std::string::npos, file.find("quarzel-engine logfile"));
	EXPECT_EQ(1u, Occurrences(file, "while-the-file-log-is-on"));
	EXPECT_EQ(0u, Occurrences(file, "after-the-file-log"));
	EXPECT_EQ(0u, Occurrences(file, "before the log file"));
}
