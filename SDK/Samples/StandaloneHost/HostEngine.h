//----------------------------------------------------------------------------
// HostEngine.h - the engine side of the stand-alone host: what the engine
// hands the plug-in. An interface registry holding a graphics interface that
// reports the "null" renderer, and the managed side's file callbacks, which
// serve reads from a folder on disk and store writes into it.
// Threads: the plug-in calls the file callbacks on the main thread only; the
// registry's device-callback list is touched by the game thread only.
//----------------------------------------------------------------------------
#pragma once

#include "UnityInterfaces.h"

#include <string>
#include <vector>

namespace QuarzelFX
{
	namespace StandaloneHost
	{
		// The interface registry handed to UnityPluginLoad.
		IUnityInterfaces* EngineInterfaces();
		// Device-event callbacks the plug-in has registered and not unregistered yet.
		int RegisteredDeviceCallbackCount();

		// The folder the file callbacks serve (default "."). Paths holding ".." are refused.
		void SetDataFolder(const std::string& folder);
		const std::string& DataFolder();

		struct SFileCall
		{
			std::string m_Path;
			u64 m_Offset = 0;
			u64 m_Size = 0;
		};
		// Every call the plug-in made to the file callbacks since the last ClearFileCalls.
		const std::vector<SFileCall>& LoadCalls();
		const std::vector<SFileCall>& WriteCalls();
		void ClearFileCalls();

		// Whole-file helpers on the local disk: false when the file cannot be opened.
		bool ReadDiskFile(const std::string& path, std::string& content);
		bool WriteDiskFile(const std::string& path, const std::string& content);

		// The managed side's OnResourceLoad: the whole file, in a buffer that stays valid until the next
		// load; 0 (handler null) for a file it does not have. Empty files count as missing, as the plug-in
		// reads a size of 0 as "no file".
		u64 OnResourceLoad(const char* path, void** handler);
		// The managed side's OnResourceWrite: stores `size` bytes at `offset` of the file (offset 0 creates
		// or empties it); the number of bytes stored.
		u64 OnResourceWrite(const char* path, const void* data, u64 offset, u64 size);
	}
}
