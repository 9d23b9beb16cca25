#include "layer_1/kr_file/kr_file.h"
#include "layer_1/kr_file/kr_file_libc.h"
#include "layer_1/kr_file/kr_file_stream.h"
#include "layer_1/kr_file/kr_file_walker.h"
#include "qz_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <set>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace QuarzelFX;

namespace
{
	std::string Str(const CString& s) { return s.Length() > 0 ? std::string(s.Data(), s.Length()) : std::string(); }

	// A fresh temporary directory, removed with its content at the end of the test.
	class CTempDir
	{
	public:
		CTempDir()
		{
			char pattern[] = "/tmp/qz_file_XXXXXX";
			m_Path = mkdtemp(pattern);
		}
		~CTempDir() { (void)system(("rm -rf '" + m_Path + "'").c_str()); }
		const std::string& Path() const { return m_Path; }
		std::string operator/(const std::string& relative) const { return m_Path + "/" + relative; }

		void Write(const std::string& relative, const std::string& content) const
		{
			const std::string full = *this / relative;
			(void)system(("mkdir -p \"$(dirname '" + full + "')\"").c_str());
			FILE* f = fopen(full.c_str(), "wb");
			ASSERT_NE(nullptr, f) << full;
			fwrite(content.data(), 1, content.size(), f);
			fclose(f);
		}
		std::string Read(const std::string& relative) const
		{
			return Testing::ReadWholeFile(*this / relative, "<missing>");
		}
		bool Exists(const std::string& relative) const
		{
			struct stat st;
			return stat((*this / relative).c_str(), &st) == 0;
		}

	private:
		std::string m_Path;
	};

	CString C(const std::string& s) { return CString(s.c_str()); }

	// Records every file and directory a walk reports, as "pack-index:path".
	class CRecordingWalker : public CFileDirectoryWalker
	{
	public:
		CRecordingWalker(const CString& path, u32 flags, IFileSystem* fs, bool descend)
			: CFileDirectoryWalker(path, flags, fs), m_Descend(descend)
		{
		}
		void FileNotifier(const CFilePack* pack, const char* fullPath, u32 position) override
		{
			m_Files.push_back(Tag(pack) + fullPath);
			m_Positions.push_back(position);
		}
		bool DirectoryNotifier(const CFilePack* pack, const char* fullPath, u32) override
		{
			m_Directories.push_back(Tag(pack) + fullPath);
			return m_Descend;
		}
		std::string Tag(const CFilePack* pack) const { return pack == nullptr ? "" : Str(pack->Path()) + ":"; }

		bool m_Descend;
		std::vector<std::string> m_Files;
		std::vector<std::string> m_Directories;
		std::vector<u32> m_Positions;
	};

	// A file system whose deletes of names containing "locked" fail.
	class CLockingFileSystem : public CFileSystem_LibC
	{
	public:
		using CFileSystem_LibC::FileDelete;
		bool FileDelete(const CString& path, bool pathNotVirtual) override
		{
			if (Str(path).find("locked") != std::string::npos)
				return false;
			return CFileSystem_LibC::FileDelete(path, pathNotVirtual);
		}
	};

	struct SNotice
	{
		CFilePack* m_Pack;
		IFileSystem::EPackNotificationStatus m_Status;
	};
	void RecordNotice(void* arg, CFilePack* pack, IFileSystem::EPackNotificationStatus status)
	{
		((std::vector<SNotice>*)arg)->push_back({pack, status});
	}
}

TEST(FileSystem, DefaultFileSystemIsTheKernels)
{
	ASSERT_NE(nullptr, File::DefaultFileSystem());
	EXPECT_EQ(0u, File::DefaultFileSystem()->PrioritizedPacks().Count());
}

TEST(FileSystem, PackPriorityReadOnlyAndCreation)
{
	CTempDir a, b;
	a.Write("fx/shared.txt", "from a");
	b.Write("fx/shared.txt", "from b");
	a.Write("only_a.txt", "a");
	CFileSystem_LibC fs;
	PFilePack packA = fs.MountPack(C(a.Path()), CString(), false);
	PFilePack packB = fs.MountPack(C(b.Path()), CString(), false);
	ASSERT_NE(nullptr, packA);
	ASSERT_NE(nullptr, packB);

	// The pack mounted last wins; mounting the first again does not move it.
	PFilePack found;
	EXPECT_EQ(b / "fx/shared.txt", Str(fs.VirtualToPhysical(C("fx\\.\\shared.txt"), IFileSystem::Access_Read, &found)));
	EXPECT_EQ(packB, found);
	EXPECT_EQ(packA, fs.MountPack(C(a.Path() + "/"), CString(), false));
	EXPECT_EQ(b / "fx/shared.txt", Str(fs.VirtualToPhysical(C("fx/shared.txt"), IFileSystem::Access_Read, nullptr)));
	EXPECT_EQ("from b", Str(fs.BufferizeToString(C("fx/shared.txt"), false)));
	EXPECT_EQ(a / "only_a.txt", Str(fs.VirtualToPhysical(C("only_a.txt"), IFileSystem::Access_Read, nullptr)));

	// Reading a missing file resolves to nothing; creating it goes into the creation pack (the last).
	EXPECT_EQ("", Str(fs.VirtualToPhysical(C("fx/new.txt"), IFileSystem::Access_Read, nullptr)));
	EXPECT_EQ(b / "fx/new.txt", Str(fs.VirtualToPhysical(C("fx/new.txt"), IFileSystem::Access_WriteCreate, &found)));
	EXPECT_EQ(packB, found);
	EXPECT_EQ(b / "deep/dir/new.txt",
			  Str(fs.VirtualToPhysical(C("deep/dir/new.txt"), IFileSystem::Access_WriteCreate, nullptr)));
	fs.SetForcedFileCreationPack(packA);
	EXPECT_EQ(a / "fx/new.txt", Str(fs.VirtualToPhysical(C("fx/new.txt"), IFileSystem::Access_WriteCreate, nullptr)));
	EXPECT_EQ(b / "fx/shared.txt", Str(fs.VirtualToPhysical(C("fx/shared.txt"), IFileSystem::Access_Read, nullptr)));
	fs.SetForcedFileCreationPack(nullptr);

	// A read-only pack serves reads but no writes.
	fs.MountPack(C(b.Path()), CString(), true);
	EXPECT_TRUE(packB->ReadOnly());
	EXPECT_EQ("", Str(fs.VirtualToPhysical(C("fx/shared.txt"), IFileSystem::Access_ReadWrite, nullptr)));
	EXPECT_EQ(b / "fx/shared.txt", Str(fs.VirtualToPhysical(C("fx/shared.txt"), IFileSystem::Access_Read, nullptr)));
	EXPECT_FALSE(fs.FileDelete(C("fx/shared.txt"), false));
	EXPECT_TRUE(b.Exists("fx/shared.txt"));

	// Physical to virtual, and pack paths.
	EXPECT_EQ("fx/shared.txt", Str(fs.PhysicalToVirtual(C(a / "fx//shared.txt"), &found)));
	EXPECT_EQ(packA, found);
	const CFilePackPath packPath = CFilePackPath::FromVirtualPath(C("only_a.txt"), &fs);
	EXPECT_EQ(packA, packPath.Pack());
	EXPECT_EQ(a / "only_a.txt", Str(packPath.FullPath()));
	EXPECT_TRUE(CFilePackPath::FromVirtualPath(C("missing.txt"), &fs).Empty());
	EXPECT_EQ(packB, CFilePackPath::FromPhysicalPath(C(b / "fx/shared.txt"), &fs).Pack());

	// Unmounting by path answers false even when it unmounted.
	EXPECT_FALSE(fs.UnmountPack(C(b.Path())));
	EXPECT_EQ(1u, fs.PrioritizedPacks().Count());
	EXPECT_EQ(a / "fx/shared.txt", Str(fs.VirtualToPhysical(C("fx/shared.txt"), IFileSystem::Access_Read, nullptr)));
}

TEST(FileSystem, MountPathAndNotifiers)
{
	CTempDir a, b;
	a.Write("x.txt", "x");
	CFileSystem_LibC fs;
	PFilePack pack = fs.MountPack(C(a.Path()), C("fx"), false);
	EXPECT_EQ("fx/", Str(pack->VirtualMountPathSlash()));
	EXPECT_EQ(a / "x.txt", Str(fs.VirtualToPhysical(C("FX/x.txt"), IFileSystem::Access_Read, nullptr)));
	EXPECT_EQ("", Str(fs.VirtualToPhysical(C("x.txt"), IFileSystem::Access_Read, nullptr)));
	EXPECT_EQ("fx/x.txt", Str(fs.PhysicalToVirtual(C(a / "x.txt"), nullptr)));

	// A mismatching mount path keeps the loaded pack.
	EXPECT_EQ(pack, fs.FindPackAndMountIFN(C(a.Path()), C("other"), false));
	EXPECT_EQ("fx/", Str(pack->VirtualMountPathSlash()));

	PFilePack second = fs.FindPackAndMountIFN(C(b.Path()), CString(), false);
	ASSERT_NE(nullptr, second);
	std::vector<SNotice> notices;
	fs.AddPackNotifier(&RecordNotice, &notices);
	ASSERT_EQ(2u, notices.size());
	EXPECT_EQ(pack.Get(), notices[0].m_Pack);
	EXPECT_EQ(second.Get(), notices[1].m_Pack);
	fs.UnmountPack(second.Get());
	ASSERT_EQ(3u, notices.size());
	EXPECT_EQ(IFileSystem::PackStatus_Unloaded, notices[2].m_Status);
	fs.RemovePackNotifier(&RecordNotice, &notices);
	ASSERT_EQ(4u, notices.size());
	EXPECT_EQ(IFileSystem::PackStatus_Unloaded, notices[3].m_Status);
	fs.RemovePackNotifier(&RecordNotice, &notices); // unknown pair: nothing
	EXPECT_EQ(4u, notices.size());
}

TEST(FileSystem, VirtualPathsCannotLeaveThePacks)
{
	CTempDir root;
	root.Write("pack/in.txt", "in");
	root.Write("outside.txt", "secret");
	CFileSystem_LibC fs;
	fs.MountPack(C(root / "pack"), CString(), false);
	const char* kEscapes[] = {"../outside.txt", "a/../../outside.txt", "..", "/etc/passwd", "C:/x",
							  "\\..\\outside.txt"};
	for (const char* path : kEscapes)
	{
		SCOPED_TRACE(path);
		EXPECT_EQ("", Str(fs.VirtualToPhysical(C(path), IFileSystem::Access_Read, nullptr)));
		EXPECT_EQ("", Str(fs.VirtualToPhysical(C(path), IFileSystem::Access_WriteCreate, nullptr)));
		EXPECT_EQ(nullptr, fs.OpenStream(C(path), IFileSystem::Access_Read, false));
		EXPECT_EQ(nullptr, fs.OpenStream(C(path), IFileSystem::Access_WriteCreate, false));
	}
	EXPECT_EQ("secret", root.Read("outside.txt"));
	EXPECT_EQ(root / "pack/in.txt", Str(fs.VirtualToPhysical(C("x/../in.txt"), IFileSystem::Access_Read, nullptr)));
}

TEST(FileSystem, EmptyRootPackIsTheCurrentDirectory)
{
	CTempDir dir;
	dir.Write("sub/a.txt", "a");
	char previous[4096];
	ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
	ASSERT_EQ(0, chdir(dir.Path().c_str()));
	{
		CFileSystem_LibC fs;
		PFilePack pack = fs.MountPack(C("./"), CString(), false);
		EXPECT_EQ(0u, pack->Path().Length());
		EXPECT_EQ("sub/a.txt", Str(fs.VirtualToPhysical(C("sub/a.txt"), IFileSystem::Access_Read, nullptr)));
		CRecordingWalker walker(CString(), 0, &fs, true);
		walker.Walk();
		EXPECT_EQ(std::vector<std::string>{":sub/a.txt"}, walker.m_Files);
		EXPECT_EQ(std::vector<std::string>{":sub"}, walker.m_Directories);
		// A recursive delete of the whole pack stays inside the current directory.
		CLockingFileSystem guarded;
		guarded.MountPack(C("./"), CString(), false);
		EXPECT_FALSE(guarded.DirectoryDeleteRecursive(CString(), false));
		EXPECT_FALSE(dir.Exists("sub"));
	}
	ASSERT_EQ(0, chdir(previous));
}

TEST(FileSystem, StreamsAndWholeFileReads)
{
	CTempDir dir;
	dir.Write("data.bin", "0123456789abcdef");
	dir.Write("empty.bin", "");
	CFileSystem_LibC fs;
	const u32 openBefore = CFileStats::m_OpenedFileCountVFS.load();

	PFileStream stream = fs.OpenStream(C(dir / "data.bin"), IFileSystem::Access_Read, true);
	ASSERT_NE(nullptr, stream);
	EXPECT_EQ(openBefore + 1, CFileStats::m_OpenedFileCountVFS.load());
	EXPECT_EQ(16u, stream->SizeInBytes());
	ASSERT_TRUE(stream->Seek(10, CStream::SeekSet));
	u32 size = 0;
	u8* whole = stream->Bufferize(size);
	ASSERT_NE(nullptr, whole);
	EXPECT_EQ(16u, size);
	EXPECT_EQ(0, memcmp(whole, "0123456789abcdef", 17));
	EXPECT_EQ(10u, stream->Tell());
	Mem::_RawFree(whole);
	PRefCountedMemoryBuffer buffer = stream->BufferizeToRefCountedMemoryBuffer();
	ASSERT_NE(nullptr, buffer);
	EXPECT_EQ(0u, (ureg)buffer->Data() % 64);
	EXPECT_EQ(16u, buffer->DataSizeInBytes());
	stream->Close();
	stream->Close();
	EXPECT_EQ(openBefore, CFileStats::m_OpenedFileCountVFS.load());
	stream = nullptr;

	u8* empty = fs.Bufferize(C(dir / "empty.bin"), &size, true);
	ASSERT_NE(nullptr, empty);
	EXPECT_EQ(0u, size);
	EXPECT_EQ(0, empty[0]);
	Mem::_RawFree(empty);
	EXPECT_EQ(nullptr, fs.Bufferize(C(dir / "missing.bin"), &size, true));

	// Write-create empties an existing file.
	PFileStream writer = fs.OpenStream(C(dir / "data.bin"), IFileSystem::Access_WriteCreate, true);
	ASSERT_NE(nullptr, writer);
	EXPECT_EQ(3u, writer->Write("xyz", 3));
	EXPECT_TRUE(writer->Flush());
	writer = nullptr;
	EXPECT_EQ("xyz", dir.Read("data.bin"));
	EXPECT_EQ(openBefore, CFileStats::m_OpenedFileCountVFS.load());

	SFileTimes times;
	ASSERT_TRUE(fs.Timestamps(C(dir / "data.bin"), times, true));
	EXPECT_GT(times.m_LastWriteTime, 1600000000000ull);
	EXPECT_GE(times.m_LastWriteTime, times.m_CreationTime);
	EXPECT_FALSE(fs.Timestamps(C(dir / "missing.bin"), times, true));
}

TEST(FileSystem, DirectoriesCopiesAndMoves)
{
	CTempDir dir;
	CFileSystem_LibC fs;
	EXPECT_TRUE(fs.CreateDirectoryChainIFN(C(dir / "a/b/c/"), true));
	EXPECT_TRUE(dir.Exists("a/b/c"));
	EXPECT_TRUE(fs.CreateDirectoryChainIFN(C(dir / "a/b/c"), true));
	EXPECT_TRUE(fs.Exists(C(dir / "a/b"), true));
	dir.Write("f/file", "x");
	EXPECT_FALSE(fs.CreateDirectoryChainIFN(C(dir / "f/file/sub"), true));

	dir.Write("src.txt", "payload");
	EXPECT_TRUE(fs.FileCopy(C(dir / "src.txt"), C(dir / "src.txt"), true));
	EXPECT_TRUE(fs.FileCopy(C(dir / "src.txt"), C(dir / "copy.txt"), true));
	EXPECT_EQ("payload", dir.Read("copy.txt"));
	dir.Write("empty.txt", "");
	EXPECT_TRUE(fs.FileCopy(C(dir / "empty.txt"), C(dir / "empty_copy.txt"), true));
	EXPECT_EQ("", dir.Read("empty_copy.txt"));
	EXPECT_FALSE(fs.FileCopy(C(dir / "missing.txt"), C(dir / "never.txt"), true));
	EXPECT_FALSE(dir.Exists("never.txt"));
	// A source that cannot be read as a file fails instead of reporting success.
	EXPECT_FALSE(fs.FileCopy(C(dir / "a"), C(dir / "dir_copy"), true));

	EXPECT_TRUE(fs.FileMove(C(dir / "copy.txt"), C(dir / "moved.txt"), true));
	EXPECT_FALSE(dir.Exists("copy.txt"));
	EXPECT_EQ("payload", dir.Read("moved.txt"));

	// A move whose source cannot be deleted leaves the source and no second copy.
	CLockingFileSystem locking;
	dir.Write("locked.txt", "keep");
	EXPECT_FALSE(locking.FileMove(C(dir / "locked.txt"), C(dir / "target.txt"), true));
	EXPECT_EQ("keep", dir.Read("locked.txt"));
	EXPECT_FALSE(dir.Exists("target.txt"));
}

TEST(FileSystem, CopiesFilesLargerThanOneSendfileCall)
{
	CTempDir dir;
	const std::string source = dir / "big.bin";
	const u64 size = (2ull << 30) + 4096 + 17; // past the 2 GiB that one sendfile call moves
	const int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(0, ftruncate(fd, (off_t)size)); // sparse: costs no disk until copied
	ASSERT_EQ(4, pwrite(fd, "tail", 4, (off_t)size - 4));
	close(fd);
	CFileSystem_LibC fs;
	ASSERT_TRUE(fs.FileCopy(C(source), C(dir / "big_copy.bin"), true));
	struct stat st;
	ASSERT_EQ(0, stat((dir / "big_copy.bin").c_str(), &st));
	EXPECT_EQ(size, (u64)st.st_size);
	char tail[4] = {};
	const int copy = open((dir / "big_copy.bin").c_str(), O_RDONLY);
	ASSERT_EQ(4, pread(copy, tail, 4, (off_t)size - 4));
	close(copy);
	EXPECT_EQ(0, memcmp(tail, "tail", 4));
}

TEST(FileWalker, PhysicalWalkEqualsFind)
{
	CTempDir dir;
	dir.Write("a.txt", "");
	dir.Write("sub/b.txt", "");
	dir.Write("sub/deeper/c.bin", "");
	dir.Write("other/d", "");
	ASSERT_EQ(0, symlink((dir / "sub").c_str(), (dir / "link").c_str()));
	CFileSystem_LibC fs;
	CRecordingWalker walker(C(dir.Path()), CFileDirectoryWalker::IgnoreVirtualFS, &fs, true);
	walker.Walk();
	std::vector<std::string> ours = walker.m_Files;
	std::sort(ours.begin(), ours.end());

	std::vector<std::string> found;
	FILE* pipe = popen(("find '" + dir.Path() + "' -type f | sort").c_str(), "r");
	ASSERT_NE(nullptr, pipe);
	char line[4096];
	while (fgets(line, sizeof(line), pipe) != nullptr)
	{
		std::string s(line);
		s.erase(s.find_last_not_of('\n') + 1);
		found.push_back(s);
	}
	pclose(pipe);
	EXPECT_EQ(found, ours);
	EXPECT_EQ(4u, ours.size()); // the link is neither reported nor followed

	// Positions point at the '/' before each name.
	for (size_t i = 0; i < walker.m_Files.size(); ++i)
		EXPECT_EQ('/', walker.m_Files[i][walker.m_Positions[i]]);

	CRecordingWalker shallow(C(dir.Path()), CFileDirectoryWalker::IgnoreVirtualFS, &fs, false);
	shallow.Walk();
	EXPECT_EQ(1u, shallow.m_Files.size());
	EXPECT_EQ(2u, shallow.m_Directories.size());

	CRecordingWalker directoriesOnly(C(dir.Path()),
									 CFileDirectoryWalker::IgnoreVirtualFS | CFileDirectoryWalker::IgnoreFiles, &fs,
									 true);
	directoriesOnly.Walk();
	EXPECT_TRUE(directoriesOnly.m_Files.empty());
	EXPECT_EQ(3u, directoriesOnly.m_Directories.size());
}

TEST(FileWalker, VirtualWalkVisitsEveryPack)
{
	CTempDir a, b;
	a.Write("fx/a.qzfx", "");
	b.Write("fx/a.qzfx", "");
	b.Write("fx/b.qzfx", "");
	CFileSystem_LibC fs;
	fs.MountPack(C(a.Path()), CString(), false);
	fs.MountPack(C(b.Path()), CString(), false);
	CRecordingWalker walker(C("fx"), 0, &fs, true);
	walker.Walk();
	std::vector<std::string> files = walker.m_Files;
	std::sort(files.begin(), files.end());
	std::vector<std::string> expected = {a.Path() + ":fx/a.qzfx", b.Path() + ":fx/a.qzfx", b.Path() + ":fx/b.qzfx"};
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(expected, files);
}

TEST(FileWalker, RecursiveDeleteReportsWhatStays)
{
	CTempDir dir;
	dir.Write("tree/a.txt", "");
	dir.Write("tree/sub/b.txt", "");
	dir.Write("tree/keep/locked.txt", "");
	CLockingFileSystem fs;
	EXPECT_FALSE(fs.DirectoryDeleteRecursive(C(dir / "tree"), true));
	EXPECT_FALSE(dir.Exists("tree/a.txt"));
	EXPECT_FALSE(dir.Exists("tree/sub"));
	EXPECT_TRUE(dir.Exists("tree/keep/locked.txt"));

	CFileSystem_LibC plain;
	dir.Write("gone/x/y.txt", "");
	EXPECT_TRUE(plain.DirectoryDeleteRecursive(C(dir / "gone"), true));
	EXPECT_FALSE(dir.Exists("gone"));
}
