//----------------------------------------------------------------------------
// kr_file_libc_linux.cpp - Linux bodies of the C-library file system: copy
// through sendfile, time stamps through statx, directory listing by d_type.
//----------------------------------------------------------------------------
#include "layer_1/kr_file/kr_file_libc.h"
#include "layer_1/kr_file/kr_file_walker.h"

#include "layer_0/kr_log/kr_log.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace QuarzelFX
{
	namespace
	{
		QZ_FORCEINLINE u64 Milliseconds(s64 seconds, s64 nanoseconds) { return (u64)seconds * 1000 + (u64)nanoseconds / 1000000; }
	}

	bool CFileSystem_LibC::FileCopy(const CString& source, const CString& target, bool pathNotVirtual)
	{
		if (source == target)
			return true;
		const CString sourcePath = _Physical(source, Access_ReadWrite, pathNotVirtual);
		const CString targetPath = _Physical(target, Access_WriteCreate, pathNotVirtual);
		if (sourcePath.Length() == 0 || targetPath.Length() == 0)
			return false;
		struct stat st;
		if (stat(sourcePath.Data(), &st) != 0 || st.st_size < 0)
		{
			perror("stat");
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_File, "CFileSystem::FileCopy: stat failed on source \"%s\"",
					  sourcePath.Data());
			return false;
		}
		const int in = open(sourcePath.Data(), O_RDONLY);
		if (in < 0)
		{
			perror("open");
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_File, "CFileSystem::FileCopy: open failed on source \"%s\"",
					  sourcePath.Data());
			return false;
		}
		const int out = open(targetPath.Data(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (out < 0)
		{
			close(in);
			perror("open");
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_File,
					  "CFileSystem::FileCopy: open failed on destination \"%s\"", targetPath.Data());
			return false;
		}
		// One sendfile call moves at most about 2 GiB: loop until the whole source is copied.
		// A copy that ends short of the source's size (error, or the source shrank) is a failure.
		const u64 size = (u64)st.st_size;
		u64 copied = 0;
		bool ok = true;
		while (copied < size)
		{
			const ssize_t sent = sendfile(out, in, nullptr, (size_t)(size - copied));
			if (sent < 0 && errno == EINTR)
				continue;
			if (sent <= 0)
			{
				if (sent < 0)
					perror("sendfile");
				ok = false;
				break;
			}
			copied += (u64)sent;
		}
		if (!ok)
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_File,
					  "CFileSystem::FileCopy: sendfile failed: \"%s\" \"%s\" (%llu of %llu bytes copied)", sourcePath.Data(),
					  targetPath.Data(), (unsigned long long)copied, (unsigned long long)size);
		close(in);
		if (close(out) != 0)
			ok = false;
		return ok;
	}

	bool CFileSystem_LibC::Timestamps(const CString& path, SFileTimes& times, bool pathNotVirtual)
	{
		const CString physical = _Physical(path, Access_Read, pathNotVirtual);
		if (physical.Length() == 0)
			return false;
		struct statx stx;
		memset(&stx, 0, sizeof(stx));
		if (syscall(SYS_statx, AT_FDCWD, physical.Data(), AT_STATX_DONT_SYNC,
					STATX_ATIME | STATX_MTIME | STATX_BTIME, &stx) == 0)
		{
			if ((stx.stx_mask & (STATX_ATIME | STATX_MTIME)) != (STATX_ATIME | STATX_MTIME))
				return false;
			times.m_LastAccessTime = Milliseconds(stx.stx_atime.tv_sec, stx.stx_atime.tv_nsec);
			times.m_LastWriteTime = Milliseconds(stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec);
			times.m_CreationTime = (stx.stx_mask & STATX_BTIME) != 0
									   ? Milliseconds(stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec)
									   : times.m_LastWriteTime;
			return true;
		}
		struct stat st;
		if (stat(physical.Data(), &st) != 0)
			return false;
		times.m_LastAccessTime = Milliseconds(st.st_atim.tv_sec, st.st_atim.tv_nsec);
		times.m_LastWriteTime = Milliseconds(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
		times.m_CreationTime = times.m_LastWriteTime;
		return true;
	}

	void CFileSystem_LibC::GetDirectoryContents(char* dpath, char* virtualPath, u32 pathLength,
												CFileDirectoryWalker* walker, const CFilePack* pack)
	{
		DIR* directory = opendir(dpath);
		if (directory == nullptr)
		{
			CLog::Log(CLog::Level_Info, Kernel::g_LogModuleClass_File, "opendir failed on \"%s\" : %s", dpath,
					  strerror(errno));
			return;
		}
		dirent* entry = readdir(directory);
		if (entry == nullptr)
		{
			CLog::Log(CLog::Level_Info, Kernel::g_LogModuleClass_File, "readdir failed on \"%s\" : %s", dpath,
					  strerror(errno));
			closedir(directory);
			return;
		}
		const u32 virtualStart = (u32)(virtualPath - dpath);
		// The position of the '/' before the entry's name within the virtual path (all ones when the
		// name starts it).
		const u32 namePosition = pathLength - virtualStart - 1;
		for (; entry != nullptr; entry = readdir(directory))
		{
			const u32 nameLength = (u32)strlen(entry->d_name);
			if (pathLength + nameLength + 2 > CFileDirectoryWalker::kPathBufferSize)
				continue; // would not fit in the walk's buffer
			memcpy(dpath + pathLength, entry->d_name, nameLength + 1);
			if (entry->d_type == DT_REG)
			{
				if ((walker->Flags() & CFileDirectoryWalker::IgnoreFiles) == 0 && walker->ValidateFilePath(dpath))
					walker->FileNotifier(pack, virtualPath, namePosition);
			}
			else if (entry->d_type == DT_DIR)
			{
				if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
					continue;
				if (walker->ValidateDirectoryPath(dpath) && walker->DirectoryNotifier(pack, virtualPath, namePosition))
				{
					dpath[pathLength + nameLength] = '/';
					dpath[pathLength + nameLength + 1] = 0;
					GetDirectoryContents(dpath, virtualPath, pathLength + nameLength + 1, walker, pack);
				}
			}
		}
		dpath[pathLength] = 0;
		closedir(directory);
	}
}
