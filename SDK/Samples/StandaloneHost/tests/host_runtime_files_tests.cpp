// The runtime started through the plug-in's entry points, as the engine starts it: every file it
// opens is fetched from and handed to the host's file callbacks.
#include "HostEngine.h"
#include "ManagedCallbacks.h"
#include "UnityPseudoFileSystem.h"

#include "layer_1/kr_file/kr_file.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>

extern "C" void UnityPluginLoad(IUnityInterfaces* unityInterfaces);
extern "C" void UnityPluginUnload();

using namespace QuarzelFX;
namespace Host = QuarzelFX::StandaloneHost;

namespace
{
	std::string ReadDisk(const std::string& path)
	{
		std::string content;
		return Host::ReadDiskFile(path, content) ? content : "<missing>";
	}

	void WriteDisk(const std::string& path, const std::string& content)
	{
		ASSERT_TRUE(Host::WriteDiskFile(path, content)) << path;
	}

	std::string Str(const CString& s) { return s.Length() > 0 ? std::string(s.Data(), s.Length()) : std::string(); }

	class HostRuntimeFiles : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			char pattern[] = "/tmp/qz_host_files_XXXXXX";
			ASSERT_NE(nullptr, mkdtemp(pattern));
			m_Folder = pattern;
			Host::SetDataFolder(m_Folder);
			Host::ClearFileCalls();
		}
		void TearDown() override
		{
			UnityPluginUnload();
			Host::SetDataFolder(".");
			(void)system(("rm -rf '" + m_Folder + "'").c_str());
		}
		void Start()
		{
			SetDelegateOnResourceLoad((void*)&Host::OnResourceLoad);
			SetDelegateOnResourceWrite((void*)&Host::OnResourceWrite);
			UnityPluginLoad(Host::EngineInterfaces());
			ASSERT_NE(nullptr, File::DefaultFileSystem());
		}
		std::string m_Folder;
	};
}

TEST_F(HostRuntimeFiles, ReadsAndWritesGoThroughTheHostCallbacks)
{
	Start();
	IFileSystem* fs = File::DefaultFileSystem();
	EXPECT_NE(nullptr, dynamic_cast<QZFX::CUnityPseudoFileSystem*>(fs));

	// A file of every byte value, larger than one read chunk of the host, read whole.
	std::string binary;
	for (int i = 0; i < 20000; ++i)
		binary.push_back((char)(i * 7 + i / 256));
	WriteDisk(m_Folder + "/effect.bin", binary);
	u32 size = 0;
	u8* bytes = fs->Bufferize(CString("effect.bin"), &size, false);
	ASSERT_NE(nullptr, bytes);
	EXPECT_EQ(binary, std::string((const char*)bytes, size));
	Mem::_RawFree(bytes);
	ASSERT_EQ(1u, Host::LoadCalls().size());
	EXPECT_EQ("effect.bin", Host::LoadCalls()[0].m_Path);
	EXPECT_TRUE(Host::WriteCalls().empty());

	// A file the host does not have.
	EXPECT_EQ(nullptr, fs->OpenStream(CString("missing.txt"), IFileSystem::Access_Read, false).Get());
	EXPECT_EQ("", Str(fs->BufferizeToString(CString("missing.txt"), false)));

	// A written file reaches the host once, whole, when the stream closes.
	Host::ClearFileCalls();
	PFileStream out = fs->OpenStream(CString("baked.txt"), IFileSystem::Access_WriteCreate, false);
	ASSERT_NE(nullptr, out.Get());
	std::string written;
	for (int i = 0; i < 300; ++i)
	{
		const std::string piece = "line " + std::to_string(i) + "\n";
		EXPECT_EQ(piece.size(), out->Write(piece.data(), piece.size()));
		written += piece;
	}
	EXPECT_TRUE(Host::WriteCalls().empty());
	out->Close();
	out = nullptr;
	ASSERT_EQ(1u, Host::WriteCalls().size());
	EXPECT_EQ("baked.txt", Host::WriteCalls()[0].m_Path);
	EXPECT_EQ(0u, Host::WriteCalls()[0].m_Offset);
	EXPECT_EQ(written.size(), Host::WriteCalls()[0].m_Size);
	EXPECT_EQ(written, ReadDisk(m_Folder + "/baked.txt"));
	// ...and is read back through the host as it was stored.
	EXPECT_EQ(written, Str(fs->BufferizeToString(CString("baked.txt"), false)));
}

TEST_F(HostRuntimeFiles, EveryStartNeedsTheCallbacksAgain)
{
	WriteDisk(m_Folder + "/a.txt", "first");
	Start();
	EXPECT_EQ("first", Str(File::DefaultFileSystem()->BufferizeToString(CString("a.txt"), false)));
	UnityPluginUnload();

	// The shutdown cleared the callbacks: a runtime started without them reads nothing.
	Host::ClearFileCalls();
	UnityPluginLoad(Host::EngineInterfaces());
	ASSERT_NE(nullptr, File::DefaultFileSystem());
	EXPECT_EQ("", Str(File::DefaultFileSystem()->BufferizeToString(CString("a.txt"), false)));
	EXPECT_TRUE(Host::LoadCalls().empty());
	UnityPluginUnload();

	Start();
	EXPECT_EQ("first", Str(File::DefaultFileSystem()->BufferizeToString(CString("a.txt"), false)));
}
