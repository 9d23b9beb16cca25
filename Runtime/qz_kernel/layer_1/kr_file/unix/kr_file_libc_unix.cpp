//----------------------------------------------------------------------------
// kr_file_libc_unix.cpp - C-library streams and the file operations that POSIX
// systems share (open, stat, remove, mkdir, rmdir).
//----------------------------------------------------------------------------
#include "layer_1/kr_file/kr_file_libc.h"

#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QuarzelFX
{
	namespace
	{
		const char* const kFileModeStrings[] = {"rb", "rb+", "wb", "wb+"};
	}

	//----------------------------------------------------------------------------
	// Streams
	//----------------------------------------------------------------------------

	CFileStreamFS_LibC::CFileStreamFS_LibC(IFileSystem* controller, const PFilePack& pack, const CString& path,
										   IFileSystem::EAccessPolicy mode, FILE* file)
		: CFileStream(controller, pack, path, mode), m_FileStream(file)
	{
	}

	CFileStreamFS_LibC* CFileStreamFS_LibC::Open(IFileSystem* controller, const PFilePack& pack, const CString& path,
												 IFileSystem::EAccessPolicy mode)
	{
		if ((u32)mode >= (u32)IFileSystem::__MaxAccessPolicies || path.Length() == 0)
			return nullptr;
		FILE* file = fopen(path.Data(), kFileModeStrings[mode]);
		if (file == nullptr)
			return nullptr;
		CFileStreamFS_LibC* stream = QZ_NEW(CFileStreamFS_LibC)(controller, pack, path, mode, file);
		if (stream == nullptr)
		{
			fclose(file);
			return nullptr;
		}
		CFileStats::m_OpenedFileCountVFS.fetch_add(1);
		return stream;
	}

	CFileStreamFS_LibC::~CFileStreamFS_LibC() { Close(); }

	u64 CFileStreamFS_LibC::Read(void* targetBuffer, u64 byteCount)
	{
		if (m_FileStream == nullptr)
			return 0;
		const u64 read = fread(targetBuffer, 1, (size_t)byteCount, m_FileStream);
		if (read < byteCount && !feof(m_FileStream))
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_File,
					  "error reading %llu bytes from file stream %p. %llu bytes read. (\"%s\")",
					  (unsigned long long)byteCount, (void*)this, (unsigned long long)read, m_Path.TextOrEmpty());
		return read;
	}

	u64 CFileStreamFS_LibC::Write(const void* sourceBuffer, u64 byteCount)
	{
		if (m_FileStream == nullptr)
			return 0;
		const u64 written = fwrite(sourceBuffer, 1, (size_t)byteCount, m_FileStream);
		if (written < byteCount)
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_File,
					  "error writing %llu bytes to file stream %p. %llu bytes written. (\"%s\")",
					  (unsigned long long)byteCount, (void*)this, (unsigned long long)written, m_Path.TextOrEmpty());
		return written;
	}

	bool CFileStreamFS_LibC::Seek(s64 offset, ESeekMode whence)
	{
		if (m_FileStream == nullptr)
			return false;
		return fseeko(m_FileStream, (off_t)offset, whence == SeekCur ? SEEK_CUR : SEEK_SET) == 0;
	}

	u64 CFileStreamFS_LibC::Tell() const
	{
		if (m_FileStream == nullptr)
			return 0;
		const off_t position = ftello(m_FileStream);
		return position < 0 ? 0 : (u64)position;
	}

	bool CFileStreamFS_LibC::Eof() const { return m_FileStream == nullptr || feof(m_FileStream) != 0; }

	bool CFileStreamFS_LibC::Flush() { return m_FileStream != nullptr && fflush(m_FileStream) == 0; }

	void CFileStreamFS_LibC::Close()
	{
		if (m_FileStream == nullptr)
			return;
		fclose(m_FileStream);
		m_FileStream = nullptr;
		CFileStats::m_OpenedFileCountVFS.fetch_sub(1);
	}

	u64 CFileStreamFS_LibC::SizeInBytes() const
	{
		if (m_FileStream == nullptr)
			return 0;
		const off_t position = ftello(m_FileStream);
		fseeko(m_FileStream, 0, SEEK_END);
		const off_t end = ftello(m_FileStream);
		fseeko(m_FileStream, position, SEEK_SET);
		return end < 0 ? 0 : (u64)end;
	}

	bool CFileStreamFS_LibC::Timestamps(SFileTimes& times)
	{
		return m_Controller != nullptr && m_Controller->Timestamps(m_Path, times, true);
	}

	//----------------------------------------------------------------------------
	// File system
	//----------------------------------------------------------------------------

	CString CFileSystem_LibC::_Physical(const CString& path, EAccessPolicy mode, bool pathNotVirtual, PFilePack* outPack)
	{
		if (pathNotVirtual)
			return path;
		return VirtualToPhysical(path, mode, outPack);
	}

	PFileStream CFileSystem_LibC::OpenStream(const CString& path, EAccessPolicy mode, bool pathNotVirtual)
	{
		PFilePack pack;
		const CString physical = _Physical(path, mode, pathNotVirtual, &pack);
		if (physical.Length() == 0)
			return nullptr;
		return CFileStreamFS_LibC::Open(this, pack, physical, mode);
	}

	bool CFileSystem_LibC::Exists(const CString& path, bool pathNotVirtual)
	{
		if (path.Length() == 0)
			return false;
		if (!pathNotVirtual)
			return VirtualToPhysical(path, Access_Read, nullptr).Length() > 0;
		struct stat st;
		return stat(path.Data(), &st) == 0;
	}

	bool CFileSystem_LibC::FileDelete(const CString& path, bool pathNotVirtual)
	{
		const CString physical = _Physical(path, Access_WriteCreate, pathNotVirtual);
		return physical.Length() > 0 && remove(physical.Data()) == 0;
	}

	bool CFileSystem_LibC::DirectoryDelete(const CString& path, bool pathNotVirtual)
	{
		const CString physical = _Physical(path, Access_WriteCreate, pathNotVirtual);
		return physical.Length() > 0 && rmdir(physical.Data()) == 0;
	}

	bool CFileSystem_LibC::CreateDirectoryChainIFN(const CString& directoryPath, bool pathNotVirtual)
	{
		const CString physical = _Physical(directoryPath, Access_ReadWriteCreate, pathNotVirtual);
		const u32 length = physical.Length();
		if (length == 0)
			return false;
		char* prefix = (char*)QZ_MALLOC(length + 1);
		if (prefix == nullptr)
			return false;
		memcpy(prefix, physical.Data(), length + 1);
		u32 i = 0;
		while (prefix[i] == '/')
			++i;
		bool ok = true;
		for (; ok && i <= length; ++i)
		{
			if (i < length && prefix[i] != '/')
				continue;
			const char saved = prefix[i];
			prefix[i] = 0;
			if (prefix[0] != 0 && (i == 0 || prefix[i - 1] != '/'))
			{
				struct stat st;
				if (stat(prefix, &st) != 0)
				{
					if (mkdir(prefix, 0777) != 0 && errno != EEXIST)
					{
						perror("mkdir");
						CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_File,
								  "CFileSystem::CreateDirectoryChainIFN: mkdir failed: \"%s\"", prefix);
						ok = false;
					}
				}
				else if (!S_ISDIR(st.st_mode))
				{
					CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_File,
							  "CFileSystem::CreateDirectoryChainIFN: not a directory: \"%s\"", prefix);
					ok = false;
				}
			}
			prefix[i] = saved;
		}
		QZ_FREE(prefix);
		return ok;
	}

	bool CFileSystem_LibC::Timestamps(const CFilePackPath& path, SFileTimes& times)
	{
		return Timestamps(path.FullPath(), times, true);
	}
}
