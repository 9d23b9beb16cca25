#include "ManagedCallbacks.h"
#include "RuntimeManager.h"
#include "UnityPseudoFileSystem.h"
#include "host_test_support.h"

#include "layer_0/kr_log/kr_log.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

using namespace QuarzelFX;
using QZFX::CUnityPseudoFileSystem;

namespace
{
	std::string Str(const CString& s) { return s.Length() > 0 ? std::string(s.Data(), s.Length()) : std::string(); }

	// The managed side of these tests: files served from and stored into a temporary folder.
	struct SManagedSide
	{
		std::string m_Dir;
		std::vector<char> m_Loaded; // the bytes of the last load, overwritten by the next one
		bool m_SizeWithoutBytes = false;
		struct SWrite
		{
			std::string m_Path;
			std::string m_Data;
			u64 m_Offset;
		};
		std::vector<SWrite> m_Writes;
	};
	SManagedSide* g_Managed = nullptr;

	std::string ReadFile(const std::string& path) { return Testing::ReadWholeFile(path, "<missing>"); }

	void WriteFile(const std::string& path, const std::string& content)
	{
		FILE* f = fopen(path.c_str(), "wb");
		ASSERT_NE(nullptr, f) << path;
		fwrite(content.data(), 1, content.size(), f);
		fclose(f);
	}

	u64 ManagedLoad(const char* path, void** handler)
	{
		*handler = nullptr;
		if (g_Managed->m_SizeWithoutBytes)
			return 16;
		const std::string content = ReadFile(g_Managed->m_Dir + "/" + path);
		if (content == "<missing>" || content.empty())
			return 0;
		g_Managed->m_Loaded.assign(content.begin(), content.end());
		*handler = g_Managed->m_Loaded.data();
		return g_Managed->m_Loaded.size();
	}

	u64 ManagedWrite(const char* path, const void* data, u64 offset, u64 size)
	{
		const std::string bytes = size > 0 ? std::string((const char*)data, (size_t)size) : std::string();
		g_Managed->m_Writes.push_back({path, bytes, offset});
		WriteFile(g_Managed->m_Dir + "/" + path, bytes);
		return size;
	}

	class HostPseudoFS : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			char pattern[] = "/tmp/qz_pseudo_fs_XXXXXX";
			m_Managed.m_Dir = mkdtemp(pattern);
			g_Managed = &m_Managed;
			SetDelegateOnResourceLoad((void*)&ManagedLoad);
			SetDelegateOnResourceWrite((void*)&ManagedWrite);
			m_Log = HostTests::PCapturedLog(QZ_NEW(HostTests::CCapturedLog)(CLog::Level_Error));
			CLog::AddGlobalListener(PLogListener(m_Log.Get()));
		}
		void TearDown() override
		{
			CLog::RemoveGlobalListener(PLogListener(m_Log.Get()));
			ClearNativeToManagedCallbacks();
			g_Managed = nullptr;
			(void)system(("rm -rf '" + m_Managed.m_Dir + "'").c_str());
		}
		std::string Path(const char* name) const { return m_Managed.m_Dir + "/" + name; }
		size_t ErrorsMentioning(const std::string& text)
		{
			size_t count = 0;
			for (const std::string& line : m_Log->Lines())
				count += line.find(text) != std::string::npos ? 1 : 0;
			return count;
		}

		SManagedSide m_Managed;
		HostTests::PCapturedLog m_Log;
		CUnityPseudoFileSystem m_FS;
	};

	std::string ReadAll(CFileStream& stream)
	{
		std::string out;
		char chunk[3];
		u64 n;
		while ((n = stream.Read(chunk, sizeof(chunk))) > 0)
			out.append(chunk, (size_t)n);
		return out;
	}
}

TEST_F(HostPseudoFS, ReadsAFileFetchedFromTheManagedSide)
{
	WriteFile(Path("fx.txt"), "particles!");
	PFileStream stream = m_FS.OpenStream(CString("fx.txt"), IFileSystem::Access_Read, false);
	ASSERT_NE(nullptr, stream.Get());
	// The stream reads its own copy: the managed buffer may be reused once the open returned.
	memset(m_Managed.m_Loaded.data(), '#', m_Managed.m_Loaded.size());
	EXPECT_EQ(10u, stream->SizeInBytes());
	EXPECT_EQ("particles!", ReadAll(*stream));
	EXPECT_TRUE(stream->Eof());
	EXPECT_EQ(0u, stream->Write("x", 1)); // read-only

	// Seek: inside the file, then past its end (cursor left at the end), then before its start.
	EXPECT_TRUE(stream->Seek(4, CStreamReadOnly::SeekSet));
	EXPECT_FALSE(stream->Eof());
	EXPECT_TRUE(stream->Seek(2, CStreamReadOnly::SeekCur));
	EXPECT_EQ(6u, stream->Tell());
	char tail[8] = {};
	EXPECT_EQ(4u, stream->Read(tail, sizeof(tail)));
	EXPECT_STREQ("les!", tail);
	EXPECT_FALSE(stream->Seek(11, CStreamReadOnly::SeekSet));
	EXPECT_EQ(10u, stream->Tell());
	EXPECT_TRUE(stream->Eof());
	EXPECT_TRUE(stream->Seek(-10, CStreamReadOnly::SeekCur));
	EXPECT_FALSE(stream->Seek(-1, CStreamReadOnly::SeekCur));
	EXPECT_EQ(0u, stream->Tell());
	EXPECT_EQ(0u, stream->Read(nullptr, 4));
	EXPECT_FALSE(stream->Flush());
	SFileTimes times;
	times.m_LastWriteTime = 42;
	stream->Timestamps(times);
	EXPECT_EQ(42u, times.m_LastWriteTime);
	stream->Close();
	EXPECT_EQ(0u, stream->SizeInBytes());
	stream = nullptr;
	EXPECT_TRUE(m_Managed.m_Writes.empty()); // reading never writes back

	// The base's whole-file readers go through the same path.
	u32 size = 0;
	u8* bytes = m_FS.Bufferize(CString("fx.txt"), &size, false);
	ASSERT_NE(nullptr, bytes);
	EXPECT_EQ(10u, size);
	EXPECT_EQ(0, memcmp(bytes, "particles!", 11));
	Mem::_RawFree(bytes);
	EXPECT_EQ("particles!", Str(m_FS.BufferizeToString(CString("fx.txt"), false)));
	EXPECT_TRUE(m_Managed.m_Writes.empty());
}

TEST_F(HostPseudoFS, NoFileManagementAndEveryFileExists)
{
	EXPECT_TRUE(m_FS.Exists(CString("nowhere/at/all.pkfx"), false));
	EXPECT_FALSE(m_FS.FileDelete(CString("a"), false));
	EXPECT_FALSE(m_FS.FileCopy(CString("a"), CString("b"), false));
	EXPECT_FALSE(m_FS.CreateDirectoryChainIFN(CString("d/e"), false));
	EXPECT_FALSE(m_FS.DirectoryDelete(CString("d"), false));
	EXPECT_TRUE(m_Managed.m_Writes.empty());
}

TEST_F(HostPseudoFS, OpenFailures)
{
	// A file the managed side does not know: null, the path logged once.
	EXPECT_EQ(nullptr, m_FS.OpenStream(CString("missing.pkfx"), IFileSystem::Access_Read, false).Get());
	EXPECT_EQ(1u, ErrorsMentioning("_OnResourceLoad could not read 'missing.pkfx'"));
	// Read-write needs the file too.
	EXPECT_EQ(nullptr, m_FS.OpenStream(CString("missing.pkfx"), IFileSystem::Access_ReadWrite, false).Get());
	EXPECT_EQ(nullptr, m_FS.OpenStream(CString("x"), (IFileSystem::EAccessPolicy)7, false).Get());

	// The managed side answers a size with no bytes: an empty stream.
	m_Managed.m_SizeWithoutBytes = true;
	PFileStream empty = m_FS.OpenStream(CString("nobytes"), IFileSystem::Access_Read, false);
	ASSERT_NE(nullptr, empty.Get());
	EXPECT_EQ(1u, ErrorsMentioning("File handler is null for 'nobytes'"));
	EXPECT_EQ(0u, empty->SizeInBytes());
	EXPECT_TRUE(empty->Eof());
	char c;
	EXPECT_EQ(0u, empty->Read(&c, 1));
	m_Managed.m_SizeWithoutBytes = false;

	// Off the main thread the managed side is not reached: the open fails.
	WriteFile(Path("here.txt"), "here");
	PFileStream fromWorker;
	std::thread([&] { fromWorker = m_FS.OpenStream(CString("here.txt"), IFileSystem::Access_Read, false); }).join();
	EXPECT_EQ(nullptr, fromWorker.Get());

	// No callback registered: the open fails.
	ClearNativeToManagedCallbacks();
	EXPECT_EQ(nullptr, m_FS.OpenStream(CString("here.txt"), IFileSystem::Access_Read, false).Get());
}

TEST_F(HostPseudoFS, WriteCreateHandsTheWholeFileOverOnce)
{
	PFileStream stream = m_FS.OpenStream(CString("out.bin"), IFileSystem::Access_WriteCreate, false);
	ASSERT_NE(nullptr, stream.Get());
	EXPECT_EQ(0u, stream->SizeInBytes());
	EXPECT_EQ(5u, stream->Write("hello", 5));
	EXPECT_EQ(6u, stream->Write(" world", 6));
	EXPECT_TRUE(stream->Seek(0, CStreamReadOnly::SeekSet));
	EXPECT_EQ(1u, stream->Write("H", 1));
	char c;
	EXPECT_EQ(0u, stream->Read(&c, 1)); // write-create streams are not read
	EXPECT_TRUE(m_Managed.m_Writes.empty()); // nothing is seen before the close
	EXPECT_EQ("<missing>", ReadFile(Path("out.bin")));
	stream->Close();
	stream->Close();
	EXPECT_EQ(0u, stream->Write("late", 4));
	stream = nullptr;
	ASSERT_EQ(1u, m_Managed.m_Writes.size());
	EXPECT_EQ("out.bin", m_Managed.m_Writes[0].m_Path);
	EXPECT_EQ(0u, m_Managed.m_Writes[0].m_Offset);
	EXPECT_EQ("Hello world", ReadFile(Path("out.bin")));

	// Released without a close: the destructor hands the file over, also an empty one.
	m_FS.OpenStream(CString("dropped.bin"), IFileSystem::Access_WriteCreate, false)->Write("abc", 3);
	stream = m_FS.OpenStream(CString("empty.bin"), IFileSystem::Access_WriteCreate, false);
	stream = nullptr;
	ASSERT_EQ(3u, m_Managed.m_Writes.size());
	EXPECT_EQ("abc", ReadFile(Path("dropped.bin")));
	EXPECT_EQ("empty.bin", m_Managed.m_Writes[2].m_Path);
	EXPECT_EQ("", m_Managed.m_Writes[2].m_Data);
}

TEST_F(HostPseudoFS, ReadWriteEditsTheFetchedFile)
{
	struct SCase
	{
		IFileSystem::EAccessPolicy m_Mode;
		s64 m_At;
		const char* m_Write; // null: closed without writing
		const char* m_Result;
	};
	const SCase cases[] = {
		{IFileSystem::Access_ReadWrite, 0, nullptr, "abcd"},
		{IFileSystem::Access_ReadWrite, 0, "0123456789", "0123456789"},
		{IFileSystem::Access_ReadWrite, 0, "XY", "XYcd"},
		{IFileSystem::Access_ReadWrite, 2, "XY", "abXY"},
		{IFileSystem::Access_ReadWriteCreate, 3, "XYZ", "abcXYZ"},
		{IFileSystem::Access_ReadWriteCreate, 4, "ef", "abcdef"},
	};
	for (const SCase& test : cases)
	{
		SCOPED_TRACE(std::string(test.m_Write != nullptr ? test.m_Write : "(none)") + " at " +
					 std::to_string(test.m_At));
		WriteFile(Path("rw.txt"), "abcd");
		m_Managed.m_Writes.clear();
		PFileStream stream = m_FS.OpenStream(CString("rw.txt"), test.m_Mode, false);
		ASSERT_NE(nullptr, stream.Get());
		EXPECT_TRUE(stream->Seek(test.m_At, CStreamReadOnly::SeekSet));
		if (test.m_Write != nullptr)
		{
			const u64 length = strlen(test.m_Write);
			EXPECT_EQ(length, stream->Write(test.m_Write, length));
			EXPECT_EQ((u64)test.m_At + length, stream->Tell());
		}
		EXPECT_EQ(strlen(test.m_Result), stream->SizeInBytes());
		stream->Close();
		ASSERT_EQ(1u, m_Managed.m_Writes.size());
		EXPECT_EQ(test.m_Result, m_Managed.m_Writes[0].m_Data);
		EXPECT_EQ(test.m_Result, ReadFile(Path("rw.txt")));
	}
}

TEST(HostPseudoFSFactory, RuntimeManagerInstallsThePseudoFileSystem)
{
	IFileSystem* fs = QZFX::CRuntimeManager::_CreateCustomFileSystem();
	ASSERT_NE(nullptr, fs);
	EXPECT_NE(nullptr, dynamic_cast<CUnityPseudoFileSystem*>(fs));
	File::DeleteFileSystem(fs);
}
