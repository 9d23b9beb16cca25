//----------------------------------------------------------------------------
// kr_plugins.cpp - plug-in modules, handlers, the manager and the Plugins
// kernel module.
//----------------------------------------------------------------------------
#include "kr_plugins.h"

#include "kr_main.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_1/kr_file/kr_file_path.h"
#include "layer_1/kr_file/kr_file_walker.h"

#include <string.h>
#include <strings.h>

namespace QuarzelFX
{
	u32 Kernel::g_LogModuleClass_Plugins = CLog::kInvalidLogClass;

	namespace
	{
		QZ_FORCEINLINE const char* Text(const char* s) { return s != nullptr ? s : ""; }
		bool SameText(const char* a, const char* b) { return a == b || (a != nullptr && b != nullptr && strcmp(a, b) == 0); }

		template <typename T>
		bool RemoveFirst(TArray<T>& array, const T& value)
		{
			for (u32 i = 0; i < array.Count(); ++i)
			{
				if (array[i] == value)
				{
					array.Remove(i);
					return true;
				}
			}
			return false;
		}

		struct SManager
		{
			TArray<PPluginHandler> m_Handlers;
			TArray<IPluginModule*> m_Plugins;
			TArray<IPluginModule*> m_PluginsUnattached;
			bool m_Initialized = false;
		};
		SManager* g_Manager = nullptr;

		// Attaches the module to its handler, or keeps it aside until that handler registers.
		bool LinkHandler(IPluginModule* module)
		{
			for (u32 i = 0; i < g_Manager->m_Handlers.Count(); ++i)
			{
				if (g_Manager->m_Handlers[i]->HandlerName() == module->HandlerName())
				{
					g_Manager->m_Handlers[i]->PluginRegister(module);
					return true;
				}
			}
			g_Manager->m_PluginsUnattached.PushBack(module);
			return false;
		}

		// Detaches, unloads and forgets a registered module, and unloads its library.
		void DropPlugin(IPluginModule* module)
		{
			CPluginManager::HandlerModuleUnregister(module);
			module->Unload();
			RemoveFirst(g_Manager->m_Plugins, module);
			TModule library = module->Module();
			if (library.Valid())
				library.Destroy();
		}

		class CPluginDirectoryRegistrar : public CFileDirectoryWalker
		{
		public:
			CPluginDirectoryRegistrar(const CString& dir, bool recursive, bool initModules)
				: CFileDirectoryWalker(dir, IgnoreVirtualFS, nullptr), m_Recursive(recursive), m_InitModules(initModules)
			{
			}
			void FileNotifier(const CFilePack*, const char* fullPath, u32) override
			{
				const char* extension = CFilePath::ExtractExtension(fullPath);
				if (extension != nullptr && strcasecmp(extension, "so") == 0)
					CPluginManager::PluginRegister(CString(fullPath), m_InitModules);
			}
			bool DirectoryNotifier(const CFilePack*, const char*, u32) override { return m_Recursive; }

		private:
			bool m_Recursive;
			bool m_InitModules;
		};
	}

	//----------------------------------------------------------------------------
	// Modules
	//----------------------------------------------------------------------------

	IPluginModule::IPluginModule(const char* handlerName, const char* name, const char* description, u32 vMaj, u32 vMin)
		: m_HandlerName(handlerName != nullptr && handlerName[0] != 0 ? CString(handlerName) : CString())
		, m_StaticName(name)
		, m_StaticDescription(description)
		, m_VersionMajor(vMaj)
		, m_VersionMinor(vMin)
		, m_Status(NotLoaded)
	{
	}

	EModuleStatus IPluginModule::Load()
	{
		if (_VirtualLoad())
			m_Status = Loaded;
		else
		{
			_VirtualUnload();
			m_Status = Error;
		}
		return m_Status;
	}

	void IPluginModule::Unload()
	{
		if (m_Status == Loaded)
			_VirtualUnload();
		m_Status = NotLoaded;
	}

	void IPluginModule::SetupRuntime(const CString& path, TModule module)
	{
		m_Path = path;
		m_Module = module;
	}

	bool IPluginModule::operator==(const IPluginModule& other) const
	{
		return SameText(m_StaticName, other.m_StaticName) && SameText(m_StaticDescription, other.m_StaticDescription) &&
			   m_VersionMajor == other.m_VersionMajor && m_VersionMinor == other.m_VersionMinor;
	}

	//----------------------------------------------------------------------------
	// Handlers
	//----------------------------------------------------------------------------

	CPluginHandler::CPluginHandler(const CString& name) : m_HandlerName(name) { QZ_ASSERT(!m_HandlerName.Empty()); }

	void CPluginHandler::_OnPluginAdded(IPluginModule*) {}

	void CPluginHandler::_OnPluginRemoved(IPluginModule*) {}

	bool CPluginHandler::PluginRegister(IPluginModule* module)
	{
		if (module != nullptr && (module->HandlerName() == m_HandlerName) && m_PluginList.PushBack(module).Valid())
		{
			CLog::Log(CLog::Level_Info, Kernel::g_LogModuleClass_Plugins, "Registering module \"%s\" to handler \"%s\".",
					  Text(module->Name()), m_HandlerName.TextOrEmpty());
			_OnPluginAdded(module);
			return true;
		}
		CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_Plugins,
				  "Failed to register module \"%s\" for handler \"%s\". module has handler \"%s\".",
				  module != nullptr ? Text(module->Name()) : "", m_HandlerName.TextOrEmpty(),
				  module != nullptr ? module->HandlerName().TextOrEmpty() : "");
		return false;
	}

	bool CPluginHandler::PluginUnregister(IPluginModule* module)
	{
		// The module object itself first: removing an equal twin instead would leave the released
		// object in the list. Then any module equal by name, description and version.
		u32 found = m_PluginList.IndexOf(module).Get();
		for (u32 i = 0; module != nullptr && found == CGuid::INVALID && i < m_PluginList.Count(); ++i)
			if (*m_PluginList[i] == *module)
				found = i;
		if (module != nullptr && found != CGuid::INVALID)
		{
			m_PluginList.Remove(found);
			_OnPluginRemoved(module);
			return true;
		}
		CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_Plugins,
				  "Failed to unregister module \"%s\". not found within handler \"%s\"'s modules. module has handler \"%s\"",
				  module != nullptr ? Text(module->Name()) : "", m_HandlerName.TextOrEmpty(),
				  module != nullptr ? module->HandlerName().TextOrEmpty() : "");
		return false;
	}

	IPluginModule* CPluginHandler::_PopLastPlugin() { return m_PluginList.Empty() ? nullptr : m_PluginList.PopBack(); }

	//----------------------------------------------------------------------------
	// Manager
	//----------------------------------------------------------------------------

	bool CPluginManager::HandlerRegister(const PPluginHandler& handler)
	{
		QZ_ASSERT(g_Manager != nullptr);
		if (g_Manager == nullptr || handler == nullptr)
			return false;
		if (g_Manager->m_Handlers.Contains(handler))
		{
			CLog::Log(CLog::Level_Warning, Kernel::g_LogModuleClass_Plugins, "\"%s\" already registered ....",
					  handler->HandlerName().TextOrEmpty());
			return false;
		}
		if (!g_Manager->m_Handlers.PushBack(handler).Valid())
			return false;
		for (u32 i = g_Manager->m_PluginsUnattached.Count(); i-- > 0;)
		{
			IPluginModule* module = g_Manager->m_PluginsUnattached[i];
			if (module->HandlerName() == handler->HandlerName())
			{
				handler->PluginRegister(module);
				g_Manager->m_PluginsUnattached.Remove(i);
			}
		}
		return true;
	}

	bool CPluginManager::HandlerRelease(const CString& name)
	{
		CPluginHandler* handler = HandlerByName(name);
		return handler != nullptr && HandlerRelease(PPluginHandler(handler));
	}

	bool CPluginManager::HandlerRelease(const PPluginHandler& handler)
	{
		QZ_ASSERT(g_Manager != nullptr);
		if (g_Manager == nullptr || handler == nullptr)
			return false;
		PPluginHandler keepAlive = handler;
		if (!RemoveFirst(g_Manager->m_Handlers, keepAlive))
			return false;
		while (IPluginModule* module = keepAlive->_PopLastPlugin())
			PluginRelease(module);
		return true;
	}

	CPluginHandler* CPluginManager::HandlerByName(const CString& name)
	{
		if (g_Manager == nullptr)
			return nullptr;
		for (u32 i = 0; i < g_Manager->m_Handlers.Count(); ++i)
			if (g_Manager->m_Handlers[i]->HandlerName() == name)
				return g_Manager->m_Handlers[i].Get();
		return nullptr;
	}

	bool CPluginManager::PluginRegister(IPluginModule* plugin, bool initModules, const CString& path, TModule module)
	{
		QZ_ASSERT(g_Manager != nullptr);
		if (g_Manager == nullptr || plugin == nullptr)
			return false;
		if (g_Manager->m_Plugins.Contains(plugin))
		{
			CLog::Log(CLog::Level_Warning, Kernel::g_LogModuleClass_Plugins, "Plugin %s version %d.%d already loaded.",
					  Text(plugin->Name()), (int)plugin->VersionMajor(), (int)plugin->VersionMinor());
			return false;
		}
		plugin->SetupRuntime(path, module);
		if (initModules)
			plugin->Load();
		LinkHandler(plugin);
		g_Manager->m_Plugins.PushBack(plugin);
		return true;
	}

	bool CPluginManager::PluginRegister(const CString& path, bool initModules)
	{
		const SDllVersion runtime;
		const SDllVersion file = QZTKGetFileVersionInfo(path.TextOrEmpty());
		if (runtime.Major != file.Major || runtime.Minor != file.Minor || runtime.Debug != file.Debug)
			return false;
		TModule library = TModule::Load(path.TextOrEmpty());
		if (!library.Valid())
		{
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_Plugins, "Skipping plugin %s : TModule::Load() returns null...",
					  path.TextOrEmpty());
			return false;
		}
		FnPluginEntryPoint entry = library.GetSymbolPtr<FnPluginEntryPoint>("qz_plugin");
		if (entry == nullptr)
		{
			CLog::Log(CLog::Level_Warning, Kernel::g_LogModuleClass_Plugins,
					  "\"%s\" doesn't seem to be an qz_plugin, could not find qz_plugin base...", path.TextOrEmpty());
			library.Destroy();
			return false;
		}
		IPluginModule* plugin = entry();
		if (plugin == nullptr)
		{
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_Plugins,
					  "\"%s\" has an invalid entry point : returned a null plugin", path.TextOrEmpty());
			library.Destroy();
			return false;
		}
		return PluginRegister(plugin, initModules, path, library);
	}

	bool CPluginManager::PluginRelease(const CString& path)
	{
		if (g_Manager == nullptr)
			return false;
		for (u32 i = 0; i < g_Manager->m_Plugins.Count(); ++i)
			if (g_Manager->m_Plugins[i]->Path() == path)
				return PluginRelease(g_Manager->m_Plugins[i]);
		return false;
	}

	bool CPluginManager::PluginRelease(IPluginModule* module)
	{
		if (g_Manager == nullptr || module == nullptr || !g_Manager->m_Plugins.Contains(module))
			return false;
		DropPlugin(module);
		return true;
	}

	bool CPluginManager::HandlerModuleUnregister(IPluginModule* module)
	{
		if (g_Manager == nullptr || module == nullptr)
			return false;
		for (u32 i = 0; i < g_Manager->m_Handlers.Count(); ++i)
		{
			if (g_Manager->m_Handlers[i]->HandlerName() == module->HandlerName())
			{
				g_Manager->m_Handlers[i]->PluginUnregister(module);
				return true;
			}
		}
		for (u32 i = 0; i < g_Manager->m_PluginsUnattached.Count(); ++i)
		{
			if (*g_Manager->m_PluginsUnattached[i] == *module)
			{
				RemoveFirst(g_Manager->m_PluginsUnattached, module);
				return true;
			}
		}
		return false;
	}

	void CPluginManager::RegisterDirectory(const CString& dir, bool recursive, bool initModules)
	{
		if (dir.Length() == 0)
			return;
		CPluginDirectoryRegistrar registrar(dir, recursive, initModules);
		registrar.Walk();
	}

	TMemoryView<const PPluginHandler> CPluginManager::Handlers()
	{
		return g_Manager != nullptr ? g_Manager->m_Handlers.View() : TMemoryView<const PPluginHandler>();
	}

	TMemoryView<IPluginModule* const> CPluginManager::Plugins()
	{
		return g_Manager != nullptr ? g_Manager->m_Plugins.View() : TMemoryView<IPluginModule* const>();
	}

	TMemoryView<IPluginModule* const> CPluginManager::UnattachedPlugins()
	{
		return g_Manager != nullptr ? g_Manager->m_PluginsUnattached.View() : TMemoryView<IPluginModule* const>();
	}

	//----------------------------------------------------------------------------
	// The Plugins kernel module
	//----------------------------------------------------------------------------

	namespace
	{
		bool PluginsStart(const CQZKernelBase::Config&)
		{
			g_Manager = QZ_NEW(SManager)();
			if (g_Manager == nullptr)
				return false;
			g_Manager->m_Initialized = true;
			return true;
		}

		void PluginsStop()
		{
			if (g_Manager == nullptr)
				return;
			g_Manager->m_Initialized = false;
			while (!g_Manager->m_Plugins.Empty())
				DropPlugin(g_Manager->m_Plugins.Last());
			QZ_DELETE(g_Manager);
			g_Manager = nullptr;
		}
	}

	CKernelBootableModule g_BootableModule_Plugins("Kernel|Plugins", &Kernel::g_LogModuleClass_Plugins, &PluginsStart,
												   &PluginsStop);
}
