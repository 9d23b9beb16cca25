//----------------------------------------------------------------------------
// StaticPlugins.cpp - the table of statically linked plug-ins.
//----------------------------------------------------------------------------
#include "StaticPlugins.h"

#include "layer_1/kr_plugins/kr_plugins.h"

using namespace QuarzelFX;

namespace QZFX
{
	u32 g_LoadedPlugins = 0;

	namespace
	{
		// Registration order. Each plug-in library, once linked into this build, fills its row with
		// its QuarzelFX::StartupPlugin_<Name>, GetPlugin_<Name> and ShutdownPlugin_<Name>; a row
		// without functions is a plug-in this build does not contain.
		const SStaticPlugin kStaticPlugins[] = {
			{EPlugin_CompilerBackendVM, "Plugins/CBCPU_VM_Win32", nullptr, nullptr, nullptr},  // CCompilerBackendCPU_VM
			{EPlugin_ImageCodecDDS, "Plugins/image_codec_dds", nullptr, nullptr, nullptr},     // CImageDDSCodec
			{EPlugin_ImageCodecPNG, "Plugins/image_codec_png", nullptr, nullptr, nullptr},     // CImagePNGCodec
			{EPlugin_ImageCodecJPG, "Plugins/image_codec_jpeg", nullptr, nullptr, nullptr},    // CImageJPEGCodec
			{EPlugin_ImageCodecTGA, "Plugins/image_codec_tga", nullptr, nullptr, nullptr},     // CImageTGACodec
			{EPlugin_ImageCodecTIFF, "Plugins/image_codec_tiff", nullptr, nullptr, nullptr},   // CImageTIFFCodec
			{EPlugin_ImageCodecPKM, "Plugins/image_codec_pkm", nullptr, nullptr, nullptr},     // CImagePKMCodec
			{EPlugin_ImageCodecPVR, "Plugins/image_codec_pvr", nullptr, nullptr, nullptr},     // CImagePVRCodec
			{EPlugin_ImageCodecHDR, "Plugins/image_codec_hdr", nullptr, nullptr, nullptr},     // CImageHDRCodec
			{EPlugin_ImageCodecEXR, "Plugins/image_codec_exr", nullptr, nullptr, nullptr},     // CImageEXRCodec
			{EPlugin_MeshCodecFBX, "Plugins/MeshCodecFBX", nullptr, nullptr, nullptr},         // CMeshCodecFBX
		};
		const u32 kStaticPluginCount = sizeof(kStaticPlugins) / sizeof(kStaticPlugins[0]);
	}

	bool _RegisterPlugins(const SStaticPlugin* table, u32 count, u32 mask)
	{
		bool all = true;
		for (u32 i = 0; i < count; ++i)
		{
			const SStaticPlugin& plugin = table[i];
			if ((mask & plugin.m_Bit) == 0)
				continue;
			IPluginModule* module = plugin.m_Startup != nullptr ? plugin.m_Startup() : nullptr;
			if (module == nullptr)
			{
				all = false;
				continue;
			}
			all &= CPluginManager::PluginRegister(module, true, CString(plugin.m_Path), TModule::Invalid);
		}
		g_LoadedPlugins = mask;
		return all;
	}

	void _UnregisterPlugins(const SStaticPlugin* table, u32 count)
	{
		for (u32 i = 0; i < count; ++i)
		{
			const SStaticPlugin& plugin = table[i];
			if ((g_LoadedPlugins & plugin.m_Bit) == 0)
				continue;
			if (IPluginModule* module = plugin.m_Get != nullptr ? plugin.m_Get() : nullptr)
				CPluginManager::PluginRelease(module);
			if (plugin.m_Shutdown != nullptr)
				plugin.m_Shutdown();
		}
		g_LoadedPlugins = 0;
	}

	bool RegisterPlugins(u32 mask) { return _RegisterPlugins(kStaticPlugins, kStaticPluginCount, mask); }

	void UnregisterPlugins() { _UnregisterPlugins(kStaticPlugins, kStaticPluginCount); }
}
