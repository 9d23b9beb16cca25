#include "layer_1/kr_resources/kr_resources.h"

#include "qz_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace QuarzelFX;

namespace
{
	struct CFakeMesh : public CRefCountedObject
	{
		std::string m_Path;
	};
	struct CFakeImage : public CRefCountedObject
	{
	};
	struct CUnhandled : public CRefCountedObject
	{
	};

	// Loads one CFakeMesh per path and counts uses.
	class CFakeHandler : public IResourceHandler
	{
	public:
		explicit CFakeHandler(bool bindResult = true) : m_BindResult(bindResult) {}
		~CFakeHandler() override
		{
			for (auto& it : m_Loaded)
				it.second->_RemoveReference() == 0 ? QZ_DELETE(it.second) : (void)0;
		}

		void* Load(const CResourceManager*, u32, const CString& path, bool pathNotVirtual, const SResourceLoadCtl&,
				   CMessageStream&, SAsyncLoadStatus*) override
		{
			const std::string key = std::string(path.Length() > 0 ? path.Data() : "") + (pathNotVirtual ? "!" : "");
			m_LastPath = key;
			if (key.find("missing") != std::string::npos)
				return nullptr;
			CFakeMesh*& mesh = m_Loaded[key];
			if (mesh == nullptr)
			{
				mesh = QZ_NEW(CFakeMesh)();
				mesh->m_Path = key;
				mesh->AddReference();
			}
			++m_Uses;
			return mesh;
		}
		void* Load(const CResourceManager*, u32, const CFilePackPath&, const SResourceLoadCtl&, CMessageStream&,
				   SAsyncLoadStatus*) override
		{
			return nullptr;
		}
		void Unload(const CResourceManager*, u32, void*) override { --m_Uses; }
		void AppendDependencies(const CResourceManager*, u32, void*, TArray<CString>&) override {}
		void AppendDependencies(const CResourceManager*, u32, const CString&, bool, TArray<CString>&) override {}
		void AppendDependencies(const CResourceManager*, u32, const CFilePackPath&, TArray<CString>&) override {}
		bool BindGPUContext(const SGPUContext&) override
		{
			m_Bound = m_BindResult;
			return m_BindResult;
		}

		std::map<std::string, CFakeMesh*> m_Loaded;
		std::string m_LastPath;
		int m_Uses = 0;
		bool m_BindResult;
		bool m_Bound = false;
	};

	void RemapToLowerCase(CString& path, bool& pathNotVirtual, CMessageStream&)
	{
		std::string s(path.Length() > 0 ? path.Data() : "");
		for (char& c : s)
			c = (char)tolower(c);
		path = CString(s.c_str());
		pathNotVirtual = true;
	}
}

TEST(Resources, TypeIdsFollowFirstUse)
{
	const u32 mesh = TResourceRouter<CFakeMesh>::ResourceTypeID();
	const u32 image = TResourceRouter<CFakeImage>::ResourceTypeID();
	EXPECT_GT(mesh, 0u);
	EXPECT_EQ(mesh + 1, image);
	EXPECT_EQ(mesh, TResourceRouter<CFakeMesh>::ResourceTypeID());
}

TEST(Resources, LoadUnloadAndHandles)
{
	ASSERT_NE(nullptr, Resource::DefaultManager());
	CResourceManager manager(File::DefaultFileSystem());
	CFakeHandler handler;
	// No handler for the type yet: its id lies beyond the table.
	{
		Testing::CAssertThrowScope throwing;
		EXPECT_THROW(manager.Load<CFakeMesh>(CString("a/b.mesh")), Testing::SAssertFailure);
	}
	ASSERT_TRUE(manager.RegisterHandler<CFakeMesh>(&handler));
	{
		Testing::CAssertThrowScope throwing;
		EXPECT_THROW(manager.RegisterHandler<CFakeMesh>(&handler), Testing::SAssertFailure);
	}
	{
		TResourcePtr<CFakeMesh> first(manager.Load<CFakeMesh>(CString("a\\.\\b.mesh")));
		ASSERT_FALSE(first.Empty());
		EXPECT_EQ("a/b.mesh", first->m_Path); // purified before it reaches the handler
		TResourcePtr<CFakeMesh> second(manager.Load<CFakeMesh>(CString("a/b.mesh")));
		EXPECT_EQ(first.Get(), second.Get());
		EXPECT_EQ(2, handler.m_Uses);
		TResourcePtr<CFakeMesh> moved(std::move(second));
		EXPECT_TRUE(second.Empty());
		moved.Clear();
		EXPECT_EQ(1, handler.m_Uses);
		TResourcePtr<CFakeMesh> missing(manager.Load<CFakeMesh>(CString("missing.mesh")));
		EXPECT_TRUE(missing.Empty());
	}
	EXPECT_EQ(0, handler.m_Uses);

	// A remapping delegate rewrites every path; its flag is written back.
	manager.SetRemapResourcePath(CResourceManager::FnRemapResourcePath(&RemapToLowerCase));
	TResourcePtr<CFakeMesh> remapped(manager.Load<CFakeMesh>(CString("FX/Mesh.MESH")));
	EXPECT_EQ("fx/mesh.mesh!", handler.m_LastPath);
	remapped.Clear();
	CString path("same");
	bool notVirtual = false;
	manager.RemapAndPurifyPathIFN(path, notVirtual);
	EXPECT_TRUE(notVirtual);

	manager.UnregisterHandler<CFakeMesh>(&handler);
	EXPECT_TRUE(TResourcePtr<CFakeMesh>(manager.Load<CFakeMesh>(CString("a/b.mesh"))).Empty());
}

TEST(Resources, GPUBindingStopsAtTheFirstRefusal)
{
	struct CA : CRefCountedObject
	{
	};
	struct CB : CRefCountedObject
	{
	};
	struct CC : CRefCountedObject
	{
	};
	CResourceManager manager(nullptr);
	CFakeHandler first, refusing(false), third;
	manager.RegisterHandler<CA>(&first);
	manager.RegisterHandler<CB>(&refusing);
	manager.RegisterHandler<CC>(&third);
	EXPECT_FALSE(manager.BindGPUContext(SGPUContext()));
	EXPECT_TRUE(first.m_Bound);
	EXPECT_FALSE(third.m_Bound);
}
