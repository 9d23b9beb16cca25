//----------------------------------------------------------------------------
// StaticPlugins.h - plug-ins linked into the library (compiler backend, image
// and mesh codecs) registered with the kernel's plug-in manager at start-up
// instead of being loaded from files. One bit per plug-in; the start-up
// registers a mask of them and the shutdown unregisters the same set.
// Threads: the game thread, during the runtime start-up and shutdown.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	class IPluginModule;
}

namespace QZFX
{
	enum ERuntimePlugin : QuarzelFX::u32
	{
		EPlugin_CompilerBackendVM = 1,
		EPlugin_ImageCodecDDS = 2,
		EPlugin_ImageCodecPNG = 4,
		EPlugin_ImageCodecJPG = 8,
		EPlugin_ImageCodecTGA = 16,
		EPlugin_ImageCodecTIFF = 32,
		EPlugin_ImageCodecPKM = 64,
		EPlugin_ImageCodecPVR = 128,
		EPlugin_ImageCodecHDR = 256,
		EPlugin_ImageCodecEXR = 512,
		EPlugin_MeshCodecFBX = 1024,

		EPlugin_Editor = 2047, // all of them
		EPlugin_Runtime = 1,   // the compiler backend only
	};

	// One statically linked plug-in: its bit, the path it is recorded under, and its functions
	// (create or return its module, return the existing module or null, destroy it).
	struct SStaticPlugin
	{
		QuarzelFX::u32 m_Bit;
		const char* m_Path;
		QuarzelFX::IPluginModule* (*m_Startup)();
		QuarzelFX::IPluginModule* (*m_Get)();
		void (*m_Shutdown)();
	};

	// The mask of the last registration (0 after unregistration).
	extern QuarzelFX::u32 g_LoadedPlugins;

	// Registers, in table order, each plug-in whose bit is set in `mask`. True when every selected
	// plug-in was created and registered; one that fails (or is not linked into this build) does
	// not stop the others. g_LoadedPlugins becomes `mask` in every case.
	bool RegisterPlugins(QuarzelFX::u32 mask);
	// For each plug-in of g_LoadedPlugins, in table order: releases its module from the plug-in
	// manager when it has one, then calls its shutdown function. g_LoadedPlugins becomes 0.
	void UnregisterPlugins();

	// The same two walks over another table (tests).
	bool _RegisterPlugins(const SStaticPlugin* table, QuarzelFX::u32 count, QuarzelFX::u32 mask);
	void _UnregisterPlugins(const SStaticPlugin* table, QuarzelFX::u32 count);
}
