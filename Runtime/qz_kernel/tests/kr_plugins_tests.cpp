#include "layer_1/kr_plugins/kr_plugins.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QuarzelFX;

namespace
{
	class CTestModule : public IPluginModule
	{
	public:
		CTestModule(const char* handler, const char* name, bool loads = true)
			: IPluginModule(handler, name, "test module", 1, 2), m_Loads(loads)
		{
		}
		int m_LoadCalls = 0;
		int m_UnloadCalls = 0;

	protected:
		bool _VirtualLoad() override
		{
			++m_LoadCalls;
			return m_Loads;
		}
		void _VirtualUnload() override { ++m_UnloadCalls; }

	private:
		bool m_Loads;
	};

	class CTestHandler : public CPluginHandler
	{
	public:
		explicit CTestHandler(const char* name) : CPluginHandler(CString(name)) {}
		std::vector<IPluginModule*> m_Added, m_Removed;

	protected:
		void _OnPluginAdded(IPluginModule* m) override { m_Added.push_back(m); }
		void _OnPluginRemoved(IPluginModule* m) override { m_Removed.push_back(m); }
	};
}

TEST(Plugins, ModulesWaitForTheirHandler)
{
	CTestModule codec("test_codec", "codec_a");
	ASSERT_TRUE(CPluginManager::PluginRegister(&codec, true, CString("Plugins/codec_a"), TModule::Invalid));
	EXPECT_EQ(Loaded, codec.Status());
	EXPECT_EQ(1u, CPluginManager::UnattachedPlugins().Count());
	EXPECT_FALSE(CPluginManager::PluginRegister(&codec, true, CString("Plugins/codec_a"), TModule::Invalid));

	TRefPtr<CTestHandler> handler = QZ_NEW(CTestHandler)("test_codec");
	ASSERT_TRUE(CPluginManager::HandlerRegister(handler));
	EXPECT_FALSE(CPluginManager::HandlerRegister(handler));
	EXPECT_EQ(2u, handler->RefCount()); // ours and the manager's
	EXPECT_EQ(0u, CPluginManager::UnattachedPlugins().Count());
	ASSERT_EQ(1u, handler->Plugins().Count());
	EXPECT_EQ(&codec, handler->m_Added[0]);
	EXPECT_EQ(handler.Get(), CPluginManager::HandlerByName(CString("test_codec")));

	// A second object equal by name, description and version is accepted.
	CTestModule twin("test_codec", "codec_a");
	EXPECT_TRUE(CPluginManager::PluginRegister(&twin, false, CString("Plugins/twin"), TModule::Invalid));
	EXPECT_EQ(NotLoaded, twin.Status());
	EXPECT_EQ(2u, handler->Plugins().Count());

	EXPECT_FALSE(CPluginManager::PluginRelease(CString("Plugins/unknown")));
	EXPECT_TRUE(CPluginManager::PluginRelease(CString("Plugins/twin")));
	EXPECT_EQ(1u, handler->m_Removed.size());
	// The released object leaves the handler, not its equal twin.
	ASSERT_EQ(1u, handler->Plugins().Count());
	EXPECT_EQ(&codec, handler->Plugins()[0]);

	// Releasing the handler releases its modules without the removal hook.
	EXPECT_TRUE(CPluginManager::HandlerRelease(CString("test_codec")));
	EXPECT_EQ(NotLoaded, codec.Status());
	EXPECT_EQ(1, codec.m_UnloadCalls);
	EXPECT_EQ(1u, handler->m_Removed.size());
	EXPECT_EQ(1u, handler->RefCount());
	EXPECT_EQ(0u, CPluginManager::Plugins().Count());
	EXPECT_FALSE(CPluginManager::HandlerRelease(CString("test_codec")));
}

TEST(Plugins, FailuresAreReportedByResults)
{
	TRefPtr<CTestHandler> handler = QZ_NEW(CTestHandler)("handler_x");
	CTestModule foreign("handler_y", "foreign");
	EXPECT_FALSE(handler->PluginRegister(&foreign));
	EXPECT_FALSE(handler->PluginUnregister(&foreign));

	CTestModule broken("handler_x", "broken", false);
	EXPECT_EQ(Error, broken.Load());
	EXPECT_EQ(1, broken.m_UnloadCalls);
	broken.Unload();
	EXPECT_EQ(1, broken.m_UnloadCalls); // only a loaded module is unloaded
	EXPECT_EQ(NotLoaded, broken.Status());

	// Library plug-ins need a matching file version, which this platform does not read: refused unopened.
	EXPECT_FALSE(CPluginManager::PluginRegister(CString("/usr/lib/x86_64-linux-gnu/libm.so.6"), true));
	CPluginManager::RegisterDirectory(CString(), true, true);
	CPluginManager::RegisterDirectory(CString("/usr/lib/x86_64-linux-gnu/gconv"), false, true);
	EXPECT_EQ(0u, CPluginManager::Plugins().Count());
}
