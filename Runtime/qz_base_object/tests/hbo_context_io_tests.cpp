//----------------------------------------------------------------------------
// hbo_context_io_tests.cpp - loading and writing object files through a
// context, with a small line-based test serializer over a temporary pack.
//----------------------------------------------------------------------------
#include "hbo_test_classes.h"
#include "kr_messages.h"
#include "kr_streams.h"
#include "layer_1/kr_file/kr_file.h"
#include "layer_1/kr_file/kr_file_libc.h"
#include "layer_1/kr_resources/kr_resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <unistd.h>

using namespace QuarzelFX;
using namespace QuarzelFX::Test;

namespace
{
	// Text form "QZTEST" then one line per object: class, UID, UID of its link target (0: none).
	// A line "FAIL" makes the read fail. The binary form is the same behind the magic "QZTB".
	class CTestSerializer : public HBO::ISerializer
	{
	public:
		explicit CTestSerializer(bool binary) : m_Binary(binary) {}

		u32 CanReadFile(HBO::CConstMemoryStream& stream) override
		{
			if (!m_Binary)
				return 10;
			char magic[4] = {};
			const u64 start = stream.Tell();
			const bool ok = stream.Read(magic, 4) == 4 && memcmp(magic, "QZTB", 4) == 0;
			stream.Seek((s64)start, CStreamReadOnly::SeekSet);
			return ok ? 1000 : 0;
		}

		bool ReadFile(HBO::SReadRawFile& raw, const SReadLocalContext&, HBO::CConstMemoryStream& stream,
					  CMessageStream& messages) override
		{
			std::string text((size_t)stream.SizeInBytes(), '\0');
			stream.Read(&text[0], text.size());
			std::istringstream in(text);
			std::string header;
			in >> header;
			if (header != (m_Binary ? "QZTB" : "QZTEST"))
			{
				messages.ThrowError("Test loader: bad header");
				return false;
			}
			raw.m_ReadMode = m_Binary ? HBO::Read_Binary : HBO::Read_Text;
			std::string name;
			while (in >> name)
			{
				if (name == "FAIL")
				{
					HBO::CInternals::Unlinked_RawClearAllLinks(raw.m_Objects.View());
					return false;
				}
				u32 uid = 0, target = 0;
				in >> uid >> target;
				HBO::CHandler* handler = HBO::LocateHandler(CStringView(name.data(), (u32)name.size()));
				if (handler == nullptr)
				{
					HBO::CInternals::Unlinked_RawClearAllLinks(raw.m_Objects.View());
					return false;
				}
				PBaseObject object = handler->NewBareObject();
				if (object == nullptr || !raw.m_Objects.PushBack(object).Valid())
				{
					HBO::CInternals::Unlinked_RawClearAllLinks(raw.m_Objects.View());
					return false;
				}
				HBO::CInternals::Unlinked_SetUID(object.Get(), uid);
				if (CTestDerived* derived = static_cast<CTestDerived*>(HBO::RawCast(object.Get(), CTestDerived::m_Handler)))
				{
					const u64 rawID = target;
					memcpy((void*)&derived->m_Link, &rawID, sizeof(rawID));
				}
			}
			return HBO::CInternals::ResolveLinksFromUIDs(raw.m_Objects.View());
		}

		bool WriteFile(CStream& out, const CBaseObjectFile& file, CMessageStream&, bool) override
		{
			std::string text = m_Binary ? "QZTB\n" : "QZTEST\n";
			for (const PBaseObject& object : file.ObjectList())
			{
				const CTestDerived* derived = static_cast<const CTestDerived*>(HBO::RawCast(object.Get(), CTestDerived::m_Handler));
				const u32 target = derived != nullptr && !derived->m_Link.Empty() ? derived->m_Link.m_DataFeed->UID() : 0;
				text += std::string(object->HandlerName().Data()) + " " + std::to_string(object->UID()) + " " +
						std::to_string(target) + "\n";
			}
			return out.Write(text.data(), text.size()) == text.size();
		}
		bool ReadObject(HBO::SReadRawFile&, const SReadLocalContext&, HBO::CConstMemoryStream&, CMessageStream&) override
		{
			return false;
		}
		bool WriteObject(CStream&, const CBaseObject&, CMessageStream&, bool) override { return false; }

	private:
		bool m_Binary;
	};

	HBO::ISerializer* NewTextSerializer() { return QZ_NEW(CTestSerializer)(false); }
	HBO::ISerializer* NewBinarySerializer() { return QZ_NEW(CTestSerializer)(true); }

	// A context over its own file system whose only pack is a temporary directory.
	struct SDiskFixture
	{
		std::string m_Dir;
		IFileSystem* m_FileSystem;
		CResourceManager* m_Resources;
		HBO::CContext* m_Context;
		CRecorder m_Recorder;

		SDiskFixture()
		{
			char pattern[] = "/tmp/qz_hbo_XXXXXX";
			m_Dir = mkdtemp(pattern);
			m_FileSystem = File::NewInternalFileSystem();
			m_FileSystem->MountPack(CString(m_Dir.c_str()), CString(), false);
			m_Resources = QZ_NEW(CResourceManager)(m_FileSystem);
			m_Context = QZ_NEW(HBO::CContext)(m_Resources);
			m_Context->AddModificationCallbacks(&m_Recorder, false);
			HBO::SetSerializerFactory(HBO::Read_Text, &NewTextSerializer);
			HBO::SetSerializerFactory(HBO::Read_Binary, &NewBinarySerializer);
		}
		~SDiskFixture()
		{
			QZ_DELETE(m_Context);
			QZ_DELETE(m_Resources);
			File::DeleteFileSystem(m_FileSystem);
			HBO::SetSerializerFactory(HBO::Read_Text, nullptr);
			HBO::SetSerializerFactory(HBO::Read_Binary, nullptr);
			(void)system(("rm -rf '" + m_Dir + "'").c_str());
		}
		void Write(const char* name, const std::string& content)
		{
			std::ofstream(m_Dir + "/" + name, std::ios::binary) << content;
		}
		std::string Read(const char* name)
		{
			std::ifstream in(m_Dir + "/" + name, std::ios::binary);
			return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		}
		void Remove(const char* name) { unlink((m_Dir + "/" + name).c_str()); }
		PBaseObjectFile Load(const char* name, bool reload, CMessageStream* messages = nullptr, bool* already = nullptr)
		{
			return m_Context->LoadFile(CString(name), reload, already, messages);
		}
	};

	u32 FirstTarget(const PBaseObjectFile& file)
	{
		const CTestDerived* first = static_cast<const CTestDerived*>(file->ObjectList()[0].Get());
		return first->m_Link.Empty() ? 0 : first->m_Link.m_DataFeed->UID();
	}
}

TEST(BaseObjectContextIO, LoadFindAndReload)
{
	SDiskFixture disk;
	disk.Write("a.qzt", "QZTEST\nCTestDerived 1 2\nCTestDerived 2 0\n");
	const u32 filesLoaded = HBO::Stats()->m_FilesLoaded, objectsLoaded = HBO::Stats()->m_ObjectsLoaded;
	bool already = true;
	CMessageStream messages;
	PBaseObjectFile file = disk.Load("a.qzt", false, &messages, &already);
	ASSERT_NE(file, nullptr);
	EXPECT_FALSE(already);
	EXPECT_TRUE(messages.Empty());
	ASSERT_EQ(file->ObjectList().Count(), 2u);
	EXPECT_EQ(FirstTarget(file), 2u);
	EXPECT_TRUE(file->ObjectList()[0]->Linked());
	EXPECT_FALSE(file->Binary());
	EXPECT_EQ(disk.m_Recorder.m_Events, (std::vector<std::string>{"AboutToLoad:a.qzt", "Loaded:a.qzt"}));
	EXPECT_EQ(disk.Load("a.qzt", false, nullptr, &already), file);
	EXPECT_TRUE(already);
	EXPECT_EQ(HBO::Stats()->m_FilesLoaded, filesLoaded + 2);
	EXPECT_EQ(HBO::Stats()->m_ObjectsLoaded, objectsLoaded + 2);

	// A reload gives a new file; the old one is emptied and unregistered.
	disk.Write("a.qzt", "QZTB\nCTestDerived 7 0\n");
	PBaseObjectFile reloaded = disk.Load("a.qzt", true);
	ASSERT_NE(reloaded, nullptr);
	EXPECT_NE(reloaded, file);
	EXPECT_TRUE(reloaded->Binary()) << "the binary serializer wins on its magic";
	EXPECT_EQ(file->ObjectList().Count(), 0u);
	EXPECT_EQ(file->Context(), nullptr);

	// The source disappears: a reload keeps the file as it is.
	disk.Remove("a.qzt");
	EXPECT_EQ(disk.Load("a.qzt", true), reloaded);
	EXPECT_EQ(reloaded->ObjectList().Count(), 1u);
	EXPECT_EQ(disk.Load("missing.qzt", false), nullptr);
	EXPECT_EQ(disk.m_Context->FindFile(CString("missing.qzt")), nullptr);
}

TEST(BaseObjectContextIO, FailuresKeepWhatWasLoaded)
{
	SDiskFixture disk;
	// Empty content: an empty registered file and one warning.
	disk.Write("empty.qzt", "");
	CMessageStream messages;
	PBaseObjectFile empty = disk.Load("empty.qzt", false, &messages);
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(empty->ObjectList().Count(), 0u);
	EXPECT_TRUE(messages.HasWarnings());
	EXPECT_EQ(messages.Messages().Count(), 1u);

	// A first load that fails to parse leaves nothing registered.
	disk.Write("bad.qzt", "QZTEST\nCTestDerived 1 0\nFAIL\n");
	messages.Clear();
	EXPECT_EQ(disk.Load("bad.qzt", false, &messages), nullptr);
	EXPECT_TRUE(messages.HasErrors());
	EXPECT_EQ(disk.m_Context->FindFile(CString("bad.qzt")), nullptr);

	// No serializer accepts the content.
	HBO::SetSerializerFactory(HBO::Read_Text, nullptr);
	disk.Write("alien.qzt", "????");
	messages.Clear();
	EXPECT_EQ(disk.Load("alien.qzt", false, &messages), nullptr);
	ASSERT_TRUE(messages.HasErrors());
	EXPECT_NE(strstr(messages.Messages()[0].m_Message.Data(), "no appropriate serializer found"), nullptr);
	HBO::SetSerializerFactory(HBO::Read_Text, &NewTextSerializer);

	// A reload whose new content fails to parse keeps the file that was loaded.
	disk.Write("keep.qzt", "QZTEST\nCTestDerived 1 2\nCTestDerived 2 0\n");
	PBaseObjectFile kept = disk.Load("keep.qzt", false);
	ASSERT_NE(kept, nullptr);
	disk.Write("keep.qzt", "QZTEST\nCTestDerived 5 0\nFAIL\n");
	messages.Clear();
	EXPECT_EQ(disk.Load("keep.qzt", true, &messages), kept);
	EXPECT_TRUE(messages.HasErrors());
	EXPECT_EQ(disk.m_Context->FindFile(CString("keep.qzt")), kept);
	ASSERT_EQ(kept->ObjectList().Count(), 2u);
	EXPECT_EQ(FirstTarget(kept), 2u);
	EXPECT_TRUE(kept->ObjectList()[1]->Linked());
}

namespace
{
	int g_AllocsBeforeFailure = -1;
	int g_Failures = 0;
	bool FailNow()
	{
		if (g_AllocsBeforeFailure < 0)
			return false;
		if (g_AllocsBeforeFailure-- == 0)
		{
			++g_Failures;
			return true;
		}
		return false;
	}
	void* FailingAlloc(u64 size, Mem::EAllocType) { return FailNow() ? nullptr : malloc((size_t)size); }
	void* FailingRealloc(void* ptr, u64 size, Mem::EAllocType) { return FailNow() ? nullptr : realloc(ptr, (size_t)size); }
	void SysFree(void* ptr, Mem::EAllocType) { free(ptr); }
}

TEST(BaseObjectContextIO, AFailureIsNeverReportedAsSuccess)
{
	// Each allocation of a load fails in turn: a file returned holds every object, linked;
	// otherwise the caller got null (and a file left loaded carries an error in the messages).
	SDiskFixture disk;
	std::string content = "QZTEST\n";
	for (u32 uid = 1; uid <= 12; ++uid)
		content += "CTestDerived " + std::to_string(uid) + " " + std::to_string(uid % 12 + 1) + "\n";
	disk.Write("many.qzt", content);
	Mem::SHooks hooks;
	hooks.m_SysAlloc = &FailingAlloc;
	hooks.m_SysRealloc = &FailingRealloc;
	hooks.m_SysFree = &SysFree;
	const u32 live = CBaseObjectStats::m_HBO_RawCount;
	u32 failures = 0;
	for (int n = 0; n < 2000; ++n)
	{
		CMessageStream messages;
		g_Failures = 0;
		g_AllocsBeforeFailure = n;
		Mem::_InstallHooks(hooks);
		PBaseObjectFile file = disk.Load("many.qzt", true, &messages);
		g_AllocsBeforeFailure = -1;
		Mem::_InstallHooks(Mem::SHooks());
		if (file != nullptr)
		{
			ASSERT_EQ(file->ObjectList().Count(), 12u) << n;
			for (const PBaseObject& object : file->ObjectList())
			{
				ASSERT_TRUE(object->Linked() && object->Context() == disk.m_Context) << n;
			}
		}
		else
		{
			++failures;
			PBaseObjectFile left = disk.m_Context->FindFile(CString("many.qzt"));
			if (left != nullptr && left->ObjectList().Count() != 12u)
			{
				EXPECT_TRUE(messages.HasErrors()) << n;
			}
		}
		disk.m_Context->UnloadAllFiles();
		ASSERT_EQ(CBaseObjectStats::m_HBO_RawCount, live) << n;
		if (g_Failures == 0)
			break;
	}
	EXPECT_GT(failures, 0u);
}

TEST(BaseObjectContextIO, WriteAndLoadFromStream)
{
	SDiskFixture disk;
	PBaseObjectFile file = disk.m_Context->FindFile_AndCreateIFN(CString("out/w.qzt"));
	{
		PBaseObject a = CTestDerived::m_Handler->NewObject(nullptr, file.Get(), 3);
		PBaseObject b = CTestDerived::m_Handler->NewObject(nullptr, file.Get(), 4);
		ASSERT_TRUE(a->SetFieldValue(CTestDerived::_GetFieldID_Link(), HBO::CLink(b)));
	}
	const u32 saved = HBO::Stats()->m_ObjectsSaved;
	mkdir((disk.m_Dir + "/out").c_str(), 0755);
	ASSERT_TRUE(file->Write(CString(), false));
	EXPECT_EQ(disk.Read("out/w.qzt"), "QZTEST\nCTestDerived 3 4\nCTestDerived 4 0\n");
	EXPECT_EQ(HBO::Stats()->m_ObjectsSaved, saved + 2);

	file->SetSerializable(false);
	EXPECT_TRUE(disk.m_Context->WriteFile(file.Get(), CString("out/never.qzt"), false, nullptr));
	EXPECT_EQ(access((disk.m_Dir + "/out/never.qzt").c_str(), F_OK), -1);
	file->SetSerializable(true);
	CMessageStream messages;
	EXPECT_FALSE(disk.m_Context->WriteFile(file.Get(), CString("/nonexistent-dir/x.qzt"), true, &messages));
	EXPECT_TRUE(messages.HasErrors());

	const std::string text = "QZTEST\nCTestDerived 8 9\nCTestDerived 9 8\n";
	HBO::CConstMemoryStream stream(text.data(), (u32)text.size());
	const u32 filesLoaded = HBO::Stats()->m_FilesLoaded, objectsLoaded = HBO::Stats()->m_ObjectsLoaded;
	PBaseObjectFile fromStream = disk.m_Context->LoadFileFromStream(stream, CString("mem/s.qzt"), false, nullptr);
	ASSERT_NE(fromStream, nullptr);
	EXPECT_EQ(FirstTarget(fromStream), 9u);
	EXPECT_EQ(HBO::Stats()->m_FilesLoaded, filesLoaded + 1);
	EXPECT_EQ(HBO::Stats()->m_ObjectsLoaded, objectsLoaded);
}

TEST(BaseObjectContextIO, UnmountingAPackUnloadsItsFiles)
{
	SDiskFixture disk;
	char pattern[] = "/tmp/qz_hbo_pack_XXXXXX";
	const std::string packDir = mkdtemp(pattern);
	std::ofstream(packDir + "/p.qzt") << "QZTEST\nCTestDerived 1 0\n";
	disk.Write("stays.qzt", "QZTEST\nCTestDerived 2 0\n");
	PFilePack pack = disk.m_FileSystem->MountPack(CString(packDir.c_str()), CString(), false);
	ASSERT_NE(pack, nullptr);
	PBaseObjectFile fromPack = disk.Load("p.qzt", false);
	PBaseObjectFile stays = disk.Load("stays.qzt", false);
	ASSERT_NE(fromPack, nullptr);
	ASSERT_NE(stays, nullptr);
	disk.m_FileSystem->UnmountPack(pack.Get());
	EXPECT_EQ(disk.m_Context->FindFile(CString("p.qzt")), nullptr);
	EXPECT_EQ(fromPack->ObjectList().Count(), 0u);
	EXPECT_EQ(disk.m_Context->FindFile(CString("stays.qzt")), stays);
	(void)system(("rm -rf '" + packDir + "'").c_str());
}
