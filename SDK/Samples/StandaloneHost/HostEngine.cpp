//----------------------------------------------------------------------------
// HostEngine.cpp - interface registry and file callbacks of the stand-alone host.
//----------------------------------------------------------------------------
#include "HostEngine.h"

#include <stdio.h>
#include <string.h>

namespace QuarzelFX
{
	namespace StandaloneHost
	{
		namespace
		{
			std::string g_DataFolder = ".";
			std::string g_LastLoad; // handed to the plug-in, which copies it before the next load
			std::vector<SFileCall> g_LoadCalls;
			std::vector<SFileCall> g_WriteCalls;

			bool AcceptedPath(const char* path) { return path != nullptr && path[0] != '\0' && strstr(path, "..") == nullptr; }

			std::string FullPath(const char* path) { return g_DataFolder + "/" + path; }

			IUnityGraphicsDeviceEventCallback g_DeviceCallbacks[8];
			int g_DeviceCallbackCount = 0;

			UnityGfxRenderer GetRenderer() { return kUnityGfxRendererNull; }

			void RegisterDeviceEventCallback(IUnityGraphicsDeviceEventCallback callback)
			{
				if (g_DeviceCallbackCount < 8)
					g_DeviceCallbacks[g_DeviceCallbackCount++] = callback;
			}

			// The engine removes every registration of the callback.
			void UnregisterDeviceEventCallback(IUnityGraphicsDeviceEventCallback callback)
			{
				for (int i = 0; i < g_DeviceCallbackCount; ++i)
					if (g_DeviceCallbacks[i] == callback)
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
		}

		IUnityInterfaces* EngineInterfaces() { return &g_Interfaces; }

		int RegisteredDeviceCallbackCount() { return g_DeviceCallbackCount; }

		void SetDataFolder(const std::string& folder) { g_DataFolder = folder; }

		const std::string& DataFolder() { return g_DataFolder; }

		const std::vector<SFileCall>& LoadCalls() { return g_LoadCalls; }

		const std::vector<SFileCall>& WriteCalls() { return g_WriteCalls; }

		void ClearFileCalls()
		{
			g_LoadCalls.clear();
			g_WriteCalls.clear();
		}

		bool ReadDiskFile(const std::string& path, std::string& content)
		{
			content.clear();
			FILE* f = fopen(path.c_str(), "rb");
			if (f == nullptr)
				return false;
			char chunk[4096];
			size_t n;
			while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
				content.append(chunk, n);
			fclose(f);
			return true;
		}

		bool WriteDiskFile(const std::string& path, const std::string& content)
		{
			FILE* f = fopen(path.c_str(), "wb");
			if (f == nullptr)
				return false;
			const bool ok = fwrite(content.data(), 1, content.size(), f) == content.size();
			return fclose(f) == 0 && ok;
		}

		u64 OnResourceLoad(const char* path, void** handler)
		{
			*handler = nullptr;
			SFileCall call;
			call.m_Path = path != nullptr ? path : "";
			g_LoadCalls.push_back(call);
			if (!AcceptedPath(path))
				return 0;
			std::string bytes;
			if (!ReadDiskFile(FullPath(path), bytes) || bytes.empty())
				return 0;
			g_LastLoad.swap(bytes);
			*handler = &g_LastLoad[0];
			g_LoadCalls.back().m_Size = g_LastLoad.size();
			return g_LastLoad.size();
		}

		u64 OnResourceWrite(const char* path, const void* data, u64 offset, u64 size)
		{
			SFileCall call;
			call.m_Path = path != nullptr ? path : "";
			call.m_Offset = offset;
			call.m_Size = size;
			g_WriteCalls.push_back(call);
			if (!AcceptedPath(path) || (data == nullptr && size != 0))
				return 0;
			FILE* f = fopen(FullPath(path).c_str(), offset == 0 ? "wb" : "r+b");
			if (f == nullptr)
				return 0;
			size_t written = 0;
			if (fseek(f, (long)offset, SEEK_SET) == 0 && size > 0)
				written = fwrite(data, 1, (size_t)size, f);
			fclose(f);
			return written;
		}
	}
}
