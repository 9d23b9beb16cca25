//----------------------------------------------------------------------------
// main.cpp - stand-alone host: loads libQZ-UnityPlugin.so with dlopen, hands it
// an interface registry (graphics renderer "null"), registers the managed
// callbacks (file reads and writes served from a folder on disk), starts it,
// runs a few frames, prints the plug-in's log stack and shuts it down.
//   qz_standalone_host [--check] [--data DIR] [--plugin PATH]
// With --check it loads, starts and shuts the plug-in down twice in the same
// process, verifies the lifecycle answers, the log stack's first-in first-out
// unstacking and the managed callbacks' wiring, and exits non-zero when any
// check fails.
//----------------------------------------------------------------------------
#include "HostEngine.h"
#include "UnityPluginRecords.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

using namespace QuarzelFX::StandaloneHost;

namespace
{
	struct SPlugin
	{
		void* m_Handle = nullptr;
		template <typename F>
		F Get(const char* name)
		{
			void* symbol = dlsym(m_Handle, name);
			if (symbol == nullptr)
			{
				fprintf(stderr, "missing export %s\n", name);
				exit(2);
			}
			return (F)symbol;
		}
	};

	// The exports the host calls.
	struct SExports
	{
		int (*m_DllLoaded)();
		void (*m_Load)(IUnityInterfaces*);
		void (*m_Unload)();
		ManagedBool (*m_Startup)(const SQuarzelFxSettings*);
		const char* (*m_Version)();
		int (*m_LogCount)();
		int (*m_Unstack)(char*, int, int&);
		void (*m_SetMaxLogStack)(int);
		void (*m_DeviceEvent)(UnityGfxDeviceEventType);
		void (*m_UpdateCam)(int, const SCamDesc*, ManagedBool);
		void (*m_Update)(float);
		void (*m_Sync)();
		UnityRenderingEvent (*m_RenderFunc)();
		void (*m_SetLoad)(void*);
		void (*m_SetWrite)(void*);
		QuarzelFX::u64 (*m_InvokeLoad)(const char*, void**);
		void (*m_InvokeFxStopped)(int);

		explicit SExports(SPlugin& plugin)
		{
			m_DllLoaded = plugin.Get<int (*)()>("QuarzelFXDllLoaded");
			m_Load = plugin.Get<void (*)(IUnityInterfaces*)>("UnityPluginLoad");
			m_Unload = plugin.Get<void (*)()>("UnityPluginUnload");
			m_Startup = plugin.Get<ManagedBool (*)(const SQuarzelFxSettings*)>("QuarzelFXStartup");
			m_Version = plugin.Get<const char* (*)()>("GetRuntimeVersion");
			m_LogCount = plugin.Get<int (*)()>("GetStackLogNumber");
			m_Unstack = plugin.Get<int (*)(char*, int, int&)>("UnstackLog");
			m_SetMaxLogStack = plugin.Get<void (*)(int)>("SetMaxLogStack");
			m_DeviceEvent = plugin.Get<void (*)(UnityGfxDeviceEventType)>("OnGraphicsDeviceEvent");
			m_UpdateCam = plugin.Get<void (*)(int, const SCamDesc*, ManagedBool)>("UpdateCamDesc");
			m_Update = plugin.Get<void (*)(float)>("UpdateParticles");
			m_Sync = plugin.Get<void (*)()>("SyncParticlesSimulation");
			m_RenderFunc = plugin.Get<UnityRenderingEvent (*)()>("GetRenderEventFunc");
			m_SetLoad = plugin.Get<void (*)(void*)>("SetDelegateOnResourceLoad");
			m_SetWrite = plugin.Get<void (*)(void*)>("SetDelegateOnResourceWrite");
			m_InvokeLoad = plugin.Get<QuarzelFX::u64 (*)(const char*, void**)>("OnResourceLoad");
			m_InvokeFxStopped = plugin.Get<void (*)(int)>("OnFxStopped");
		}
	};

	int g_Failures = 0;
	void Check(bool ok, const char* what)
	{
		if (!ok)
		{
			fprintf(stderr, "CHECK FAILED: %s\n", what);
			++g_Failures;
		}
	}

	void PrintLog(SExports& qz)
	{
		char line[4096];
		int severity = 0;
		static const char* const kLevels[] = {"_DBG", "INFO", "WARN", "ERR1", "ERRC", "ERIN"};
		while (qz.m_Unstack(line, sizeof(line), severity) >= 0)
			printf("[%s] %s\n", severity >= 0 && severity < 6 ? kLevels[severity] : "????", line);
	}

	bool UnstackIsEmpty(SExports& qz)
	{
		char untouched[8] = "xxxxxxx";
		int severity = 77;
		return qz.m_Unstack(untouched, sizeof(untouched), severity) == -1 && severity == 77 &&
			   strcmp(untouched, "xxxxxxx") == 0;
	}

	// Lines the host can make the started runtime log, one per level it reaches.
	const char* const kInfoLine = "OnGraphicsDeviceEvent: UnityGfxDeviceEventType == kUnityGfxDeviceEventInitialize";
	const char* const kWarningLine = "Simulation not started before the call to UpdateParticles";
	const char* const kErrorLine = "OnFxStopped not called on main thread: callback ignored";

	void LogInfo(SExports& qz) { qz.m_DeviceEvent(kUnityGfxDeviceEventInitialize); }
	void LogWarning(SExports& qz) { qz.m_Update(0.0f); }
	void LogError(SExports& qz) { std::thread([&qz] { qz.m_InvokeFxStopped(1); }).join(); }

	// UnstackLog: first in, first out, with the level of each line; truncation to the buffer; the bound.
	void CheckLogStack(SExports& qz)
	{
		qz.m_SetMaxLogStack(512); // empties the stack
		Check(qz.m_LogCount() == 0 && UnstackIsEmpty(qz), "SetMaxLogStack empties the log stack");

		LogInfo(qz);
		LogWarning(qz);
		LogError(qz);
		Check(qz.m_LogCount() == 3, "three lines wait in the log stack");
		struct SLine
		{
			int m_Level;
			const char* m_Text;
		};
		const SLine expected[] = {{1, kInfoLine}, {2, kWarningLine}, {3, kErrorLine}};
		for (int i = 0; i < 3; ++i)
		{
			char line[256];
			int severity = -1;
			const int left = qz.m_Unstack(line, sizeof(line), severity);
			Check(left == 2 - i, "UnstackLog returns the number of lines left (2, 1, 0)");
			Check(severity == expected[i].m_Level, "UnstackLog gives each line's level");
			Check(strcmp(line, expected[i].m_Text) == 0, "UnstackLog gives the lines oldest first");
		}
		Check(UnstackIsEmpty(qz), "UnstackLog on an empty stack returns -1 and writes nothing");

		// Buffer sizes: at most size - 1 characters and a zero, the rest of the buffer zero-filled; a
		// buffer of size 0 or none at all still takes the line off the stack.
		struct SBufferCase
		{
			bool m_NullBuffer;
			int m_Size;
			const char* m_Text; // null: the buffer is left untouched
		};
		const SBufferCase cases[] = {
			{false, 8, "Simulat"}, {false, 1, ""}, {false, 0, nullptr}, {true, 64, nullptr}, {false, 128, kWarningLine},
		};
		const int caseCount = (int)(sizeof(cases) / sizeof(cases[0]));
		for (int i = 0; i < caseCount; ++i)
			LogWarning(qz);
		int left = caseCount;
		for (const SBufferCase& test : cases)
		{
			char buffer[160];
			memset(buffer, 'x', sizeof(buffer));
			int severity = -1;
			Check(qz.m_Unstack(test.m_NullBuffer ? nullptr : buffer, test.m_Size, severity) == --left,
				  "UnstackLog takes the line off whatever the buffer");
			Check(severity == 2, "UnstackLog gives the level whatever the buffer");
			if (test.m_Text == nullptr)
			{
				Check(buffer[0] == 'x', "UnstackLog writes nothing without a buffer");
				continue;
			}
			const size_t length = strlen(test.m_Text);
			Check(memcmp(buffer, test.m_Text, length) == 0, "UnstackLog copies the start of the line");
			bool zeroTail = true;
			for (int i = (int)length; i < test.m_Size; ++i)
				zeroTail = zeroTail && buffer[i] == 0;
			Check(zeroTail, "UnstackLog ends the text with zeros up to the buffer size");
			Check(buffer[test.m_Size] == 'x', "UnstackLog writes nothing past the buffer size");
		}
		Check(UnstackIsEmpty(qz), "every line was taken off");

		// The bound keeps the newest lines; 0 (or less) keeps nothing.
		qz.m_SetMaxLogStack(2);
		LogInfo(qz);
		LogWarning(qz);
		LogError(qz);
		Check(qz.m_LogCount() == 2, "a bound of 2 keeps two lines");
		char line[256];
		int severity = -1;
		Check(qz.m_Unstack(line, sizeof(line), severity) == 1 && severity == 2 && strcmp(line, kWarningLine) == 0,
			  "the bound drops the oldest line");
		LogInfo(qz);
		qz.m_SetMaxLogStack(-3);
		LogWarning(qz);
		Check(qz.m_LogCount() == 0 && UnstackIsEmpty(qz), "a bound below 1 drops every line and keeps none");
		qz.m_SetMaxLogStack(512);
	}

	// The managed callbacks are reached through the plug-in's invokers on the main thread only, and
	// the shutdown clears them.
	void CheckCallbacks(SExports& qz, bool started)
	{
		ClearFileCalls();
		void* handler = nullptr;
		const QuarzelFX::u64 size = qz.m_InvokeLoad("host-check.txt", &handler);
		if (started)
		{
			Check(size == 11 && handler != nullptr && memcmp(handler, "host check\n", 11) == 0,
				  "OnResourceLoad reaches the host's file callback");
			QuarzelFX::u64 offThread = 1;
			std::thread([&] {
				void* ignored = nullptr;
				offThread = qz.m_InvokeLoad("host-check.txt", &ignored);
			}).join();
			Check(offThread == 0 && LoadCalls().size() == 1, "OnResourceLoad off the main thread is refused");
		}
		else
			Check(size == 0 && LoadCalls().empty(), "the shutdown clears the managed callbacks");
	}
}

int main(int argc, char** argv)
{
	bool check = false;
	std::string pluginPath = QZ_PLUGIN_PATH;
	std::string dataFolder;
	for (int i = 1; i < argc; ++i)
	{
		if (strcmp(argv[i], "--check") == 0)
			check = true;
		else if (strcmp(argv[i], "--data") == 0 && i + 1 < argc)
			dataFolder = argv[++i];
		else if (strcmp(argv[i], "--plugin") == 0 && i + 1 < argc)
			pluginPath = argv[++i];
	}
	char tempFolder[] = "/tmp/qz_standalone_host_XXXXXX";
	if (dataFolder.empty() && check)
	{
		if (mkdtemp(tempFolder) == nullptr)
		{
			perror("mkdtemp");
			return 2;
		}
		dataFolder = tempFolder;
	}
	SetDataFolder(dataFolder.empty() ? "." : dataFolder);
	if (check)
	{
		WriteDiskFile(DataFolder() + "/host-check.txt", "host check\n");
	}

	SPlugin plugin;
	plugin.m_Handle = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (plugin.m_Handle == nullptr)
	{
		fprintf(stderr, "could not load %s: %s\n", pluginPath.c_str(), dlerror());
		return 2;
	}
	SExports qz(plugin);

	Check(qz.m_DllLoaded() == 42, "QuarzelFXDllLoaded() is 42");
	Check(strcmp(qz.m_Version(), "Runtime not started") == 0, "GetRuntimeVersion before load");
	Check(qz.m_LogCount() == 0 && UnstackIsEmpty(qz), "no log stack before load");
	SQuarzelFxSettings settings = {};
	settings.m_SingleThreadedExecution = ManagedBool_True;
	settings.m_RaycastHitSize = 44;
	settings.m_RaycastCommandSize = 40;
	Check(qz.m_Startup(&settings) == ManagedBool_False, "QuarzelFXStartup before load is False");

	for (int round = 0; round < (check ? 2 : 1); ++round)
	{
		qz.m_SetLoad((void*)&OnResourceLoad);
		qz.m_SetWrite((void*)&OnResourceWrite);
		qz.m_Load(EngineInterfaces());
		Check(strcmp(qz.m_Version(), "2.18.6.20573") == 0, "GetRuntimeVersion after load");
		Check(qz.m_LogCount() > 0, "the start-up logged lines");
		Check(RegisteredDeviceCallbackCount() > 0, "the plug-in registered its device-event callback");

		const ManagedBool started = qz.m_Startup(&settings);
		printf("QuarzelFXStartup: %s\n", started == ManagedBool_True ? "True" : "False");
		Check(started == ManagedBool_True, "QuarzelFXStartup applies a settings record");

		SCamDesc camera = {};
		camera.m_ViewportWidth = 1280;
		camera.m_ViewportHeight = 720;
		for (int frame = 0; frame < 3; ++frame)
		{
			qz.m_UpdateCam(0, &camera, ManagedBool_True);
			qz.m_Update(1.0f / 60.0f);
			qz.m_Sync();
			qz.m_RenderFunc()(0x5AFE0000);
		}
		PrintLog(qz);
		Check(qz.m_LogCount() == 0, "the log stack is empty once unstacked");
		Check(UnstackIsEmpty(qz), "UnstackLog on an empty stack returns -1 and writes nothing");
		if (check)
		{
			CheckLogStack(qz);
			CheckCallbacks(qz, true);
			PrintLog(qz);
		}
		qz.m_Unload();
		Check(strcmp(qz.m_Version(), "Runtime not started") == 0, "GetRuntimeVersion after unload");
		Check(RegisteredDeviceCallbackCount() == 0, "the plug-in unregistered its device-event callback");
		Check(UnstackIsEmpty(qz), "UnstackLog after unload returns -1 and writes nothing");
		if (check)
			CheckCallbacks(qz, false);
	}
	dlclose(plugin.m_Handle);
	if (dataFolder == tempFolder)
	{
		remove((dataFolder + "/host-check.txt").c_str());
		rmdir(tempFolder);
	}
	if (g_Failures != 0)
	{
		fprintf(stderr, "%d check(s) failed\n", g_Failures);
		return 1;
	}
	printf(check ? "all host checks passed\n" : "done\n");
	return 0;
}
