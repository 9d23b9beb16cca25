//----------------------------------------------------------------------------
// main.cpp - stand-alone host: loads libQZ-UnityPlugin.so with dlopen, hands it
// an interface registry (graphics renderer "null"), registers the managed
// callbacks (file reads and writes served from a folder on disk), starts it,
// runs a few frames, prints the plug-in's log stack and shuts it down.
//   qz_standalone_host [--check] [--data DIR] [--plugin PATH]
// With --check it verifies the plug-in's lifecycle answers and exits non-zero
// on the first mismatch.
//----------------------------------------------------------------------------
#include "UnityInterfaces.h"
#include "UnityPluginRecords.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace
{
	std::string g_DataDir = ".";
	std::vector<std::vector<char>> g_Loaded; // file bytes handed to the plug-in stay alive here

	// The managed side's file reads: the whole file, from the data folder.
	unsigned long long OnResourceLoad(const char* path, void** handler)
	{
		*handler = nullptr;
		if (path == nullptr || strstr(path, "..") != nullptr)
			return 0;
		FILE* f = fopen((g_DataDir + "/" + path).c_str(), "rb");
		if (f == nullptr)
			return 0;
		std::vector<char> bytes;
		char chunk[4096];
		size_t n;
		while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
			bytes.insert(bytes.end(), chunk, chunk + n);
		fclose(f);
		g_Loaded.push_back(bytes);
		*handler = g_Loaded.back().data();
		return bytes.size();
	}

	unsigned long long OnResourceWrite(const char* path, const void* data, unsigned long long offset,
									   unsigned long long size)
	{
		if (path == nullptr || strstr(path, "..") != nullptr)
			return 0;
		FILE* f = fopen((g_DataDir + "/" + path).c_str(), offset == 0 ? "wb" : "r+b");
		if (f == nullptr)
			return 0;
		fseek(f, (long)offset, SEEK_SET);
		const size_t written = fwrite(data, 1, (size_t)size, f);
		fclose(f);
		return written;
	}

	// The engine's interface registry: a graphics interface reporting the "null" renderer.
	IUnityGraphicsDeviceEventCallback g_DeviceCallbacks[8];
	int g_DeviceCallbackCount = 0;
	UnityGfxRenderer GetRenderer() { return kUnityGfxRendererNull; }
	void RegisterDeviceEventCallback(IUnityGraphicsDeviceEventCallback cb)
	{
		if (g_DeviceCallbackCount < 8)
			g_DeviceCallbacks[g_DeviceCallbackCount++] = cb;
	}
	void UnregisterDeviceEventCallback(IUnityGraphicsDeviceEventCallback cb)
	{
		for (int i = 0; i < g_DeviceCallbackCount; ++i)
			if (g_DeviceCallbacks[i] == cb)
				g_DeviceCallbacks[i--] = g_DeviceCallbacks[--g_DeviceCallbackCount];
	}
	int ReserveEventIDRange(int) { return 0; }
	IUnityGraphics g_Graphics = {&GetRenderer, &RegisterDeviceEventCallback, &UnregisterDeviceEventCallback,
								 &ReserveEventIDRange};
	IUnityInterface* GetInterfaceSplit(unsigned long long high, unsigned long long low)
	{
		if (high == kUnityGraphicsGUID.m_GUIDHigh && low == kUnityGraphicsGUID.m_GUIDLow)
			return (IUnityInterface*)&g_Graphics;
		return nullptr;
	}
	IUnityInterface* GetInterface(UnityInterfaceGUID guid) { return GetInterfaceSplit(guid.m_GUIDHigh, guid.m_GUIDLow); }
	IUnityInterfaces g_Interfaces = {&GetInterface, nullptr, &GetInterfaceSplit, nullptr};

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

	int g_Failures = 0;
	void Check(bool ok, const char* what)
	{
		if (!ok)
		{
			fprintf(stderr, "CHECK FAILED: %s\n", what);
			++g_Failures;
		}
	}
}

int main(int argc, char** argv)
{
	bool check = false;
	std::string pluginPath = QZ_PLUGIN_PATH;
	for (int i = 1; i < argc; ++i)
	{
		if (strcmp(argv[i], "--check") == 0)
			check = true;
		else if (strcmp(argv[i], "--data") == 0 && i + 1 < argc)
			g_DataDir = argv[++i];
		else if (strcmp(argv[i], "--plugin") == 0 && i + 1 < argc)
			pluginPath = argv[++i];
	}

	SPlugin plugin;
	plugin.m_Handle = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (plugin.m_Handle == nullptr)
	{
		fprintf(stderr, "could not load %s: %s\n", pluginPath.c_str(), dlerror());
		return 2;
	}
	auto dllLoaded = plugin.Get<int (*)()>("QuarzelFXDllLoaded");
	auto load = plugin.Get<void (*)(IUnityInterfaces*)>("UnityPluginLoad");
	auto unload = plugin.Get<void (*)()>("UnityPluginUnload");
	auto startup = plugin.Get<ManagedBool (*)(const SQuarzelFxSettings*)>("QuarzelFXStartup");
	auto version = plugin.Get<const char* (*)()>("GetRuntimeVersion");
	auto logCount = plugin.Get<int (*)()>("GetStackLogNumber");
	auto unstack = plugin.Get<int (*)(char*, int, int&)>("UnstackLog");
	auto updateCam = plugin.Get<void (*)(int, const SCamDesc*, ManagedBool)>("UpdateCamDesc");
	auto update = plugin.Get<void (*)(float)>("UpdateParticles");
	auto sync = plugin.Get<void (*)()>("SyncParticlesSimulation");
	auto renderFunc = plugin.Get<UnityRenderingEvent (*)()>("GetRenderEventFunc");
	auto setLoad = plugin.Get<void (*)(void*)>("SetDelegateOnResourceLoad");
	auto setWrite = plugin.Get<void (*)(void*)>("SetDelegateOnResourceWrite");

	auto printLog = [&]() {
		char line[4096];
		int severity = 0;
		static const char* const kLevels[] = {"_DBG", "INFO", "WARN", "ERR1", "ERRC", "ERIN"};
		while (unstack(line, sizeof(line), severity) >= 0)
			printf("[%s] %s\n", severity >= 0 && severity < 6 ? kLevels[severity] : "????", line);
	};

	Check(dllLoaded() == 42, "QuarzelFXDllLoaded() is 42");
	Check(strcmp(version(), "Runtime not started") == 0, "GetRuntimeVersion before load");
	for (int round = 0; round < (check ? 2 : 1); ++round)
	{
		setLoad((void*)&OnResourceLoad);
		setWrite((void*)&OnResourceWrite);
		load(&g_Interfaces);
		Check(strcmp(version(), "2.18.6.20573") == 0, "GetRuntimeVersion after load");
		Check(logCount() > 0, "the start-up logged lines");

		SQuarzelFxSettings settings = {};
		settings.m_SingleThreadedExecution = ManagedBool_True;
		settings.m_RaycastHitSize = 44;
		settings.m_RaycastCommandSize = 40;
		const ManagedBool started = startup(&settings);
		printf("QuarzelFXStartup: %s\n", started == ManagedBool_True ? "True" : "False");

		SCamDesc camera = {};
		camera.m_ViewportWidth = 1280;
		camera.m_ViewportHeight = 720;
		for (int frame = 0; frame < 3; ++frame)
		{
			updateCam(0, &camera, ManagedBool_True);
			update(1.0f / 60.0f);
			sync();
			renderFunc()(0x5AFE0000);
		}
		printLog();
		Check(logCount() == 0, "the log stack is empty once unstacked");
		char untouched[8] = "xxxxxxx";
		int severity = 77;
		Check(unstack(untouched, sizeof(untouched), severity) == -1 && severity == 77 &&
				  strcmp(untouched, "xxxxxxx") == 0,
			  "UnstackLog on an empty stack returns -1 and writes nothing");
		unload();
		Check(strcmp(version(), "Runtime not started") == 0, "GetRuntimeVersion after unload");
	}
	dlclose(plugin.m_Handle);
	if (g_Failures != 0)
	{
		fprintf(stderr, "%d check(s) failed\n", g_Failures);
		return 1;
	}
	printf(check ? "all host checks passed\n" : "done\n");
	return 0;
}
