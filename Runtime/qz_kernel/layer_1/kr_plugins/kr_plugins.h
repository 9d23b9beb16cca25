//----------------------------------------------------------------------------
// kr_plugins.h - the plug-in manager. A plug-in module names the handler it
// belongs to; handlers are registered by the libraries that consume a kind of
// module (image codecs, mesh codecs, compiler backends). The manager links each
// module to its handler, or keeps it aside until that handler is registered.
// Threads: none; registration happens during library start-up and shutdown.
//----------------------------------------------------------------------------
#pragma once

#include "kr_refptr.h"
#include "layer_0/kr_containers/kr_containers.h"
#include "layer_0/kr_string/kr_string.h"
#include "qz_toolkit/tk_toolkit.h"

namespace QuarzelFX
{
	enum EModuleStatus : u32
	{
		NotLoaded = 0,
		Loaded = 1,
		Error = 2,
	};

	class IPluginModule
	{
	public:
		IPluginModule(const char* handlerName, const char* name, const char* description, u32 vMaj, u32 vMin);
		virtual ~IPluginModule() {}

		EModuleStatus Load();
		void Unload();
		void SetupRuntime(const CString& path, TModule module);

		EModuleStatus Status() const { return m_Status; }
		const char* Name() const { return m_StaticName; }
		const char* Description() const { return m_StaticDescription; }
		u32 VersionMajor() const { return m_VersionMajor; }
		u32 VersionMinor() const { return m_VersionMinor; }
		const CString& HandlerName() const { return m_HandlerName; }
		const CString& Path() const { return m_Path; }
		TModule Module() const { return m_Module; }

		// Same name and description texts and the same version.
		bool operator==(const IPluginModule& other) const;
		bool operator!=(const IPluginModule& other) const { return !(*this == other); }

	protected:
		virtual bool _VirtualLoad() = 0;
		virtual void _VirtualUnload() = 0;

	private:
		CString m_HandlerName;
		const char* m_StaticName;
		const char* m_StaticDescription;
		u32 m_VersionMajor;
		u32 m_VersionMinor;
		TModule m_Module;
		CString m_Path;
		EModuleStatus m_Status;
	};

	QZ_DECLARE_REFPTRCLASS(PluginHandler);

	class CPluginHandler : public CRefCountedObject
	{
	public:
		explicit CPluginHandler(const CString& name);
		~CPluginHandler() override {}

		bool PluginRegister(IPluginModule* module);
		bool PluginUnregister(IPluginModule* module);

		TMemoryView<IPluginModule* const> Plugins() const { return m_PluginList.View(); }
		const CString& HandlerName() const { return m_HandlerName; }

		// The manager releases a handler's modules itself, without these hooks.
		IPluginModule* _PopLastPlugin();

	protected:
		virtual void _OnPluginAdded(IPluginModule* module);
		virtual void _OnPluginRemoved(IPluginModule* module);

	private:
		CString m_HandlerName;
		TArray<IPluginModule*> m_PluginList;
	};

	// Entry point exported by plug-in shared libraries.
	typedef IPluginModule* (*FnPluginEntryPoint)();

	class CPluginManager
	{
	public:
		static bool HandlerRegister(const PPluginHandler& handler);
		static bool HandlerRelease(const CString& name);
		static bool HandlerRelease(const PPluginHandler& handler);
		static CPluginHandler* HandlerByName(const CString& name);
		// Registers a live module object (statically linked modules pass an invalid TModule).
		static bool PluginRegister(IPluginModule* plugin, bool initModules, const CString& path, TModule module);
		// Loads a module from a shared library exporting "qz_plugin" (its version must match the runtime's).
		static bool PluginRegister(const CString& path, bool initModules);
		static bool PluginRelease(const CString& path);
		static bool PluginRelease(IPluginModule* module);
		static bool HandlerModuleUnregister(IPluginModule* module);
		// Registers every ".so" file below `dir` (its subdirectories too when `recursive`).
		static void RegisterDirectory(const CString& dir, bool recursive, bool initModules);

		static TMemoryView<const PPluginHandler> Handlers();
		static TMemoryView<IPluginModule* const> Plugins();
		static TMemoryView<IPluginModule* const> UnattachedPlugins();
	};

	namespace Kernel
	{
		// Log class "Kernel|Plugins", registered by the plug-ins module.
		extern u32 g_LogModuleClass_Plugins;
	}
}
