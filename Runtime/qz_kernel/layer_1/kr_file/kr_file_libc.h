//----------------------------------------------------------------------------
// kr_file_libc.h - the kernel's own file system over the C library and POSIX
// calls, and its stream over a C-library FILE.
//----------------------------------------------------------------------------
#pragma once

#include "layer_1/kr_file/kr_file.h"
#include "layer_1/kr_file/kr_file_stream.h"

#include <stdio.h>

namespace QuarzelFX
{
	class CFileStreamFS_LibC : public CFileStream
	{
	public:
		using CStream::Read;
		using CStream::Write;

		// Null (silently) when the file does not open.
		static CFileStreamFS_LibC* Open(IFileSystem* controller, const PFilePack& pack, const CString& path,
										IFileSystem::EAccessPolicy mode);
		~CFileStreamFS_LibC() override;

		u64 Read(void* targetBuffer, u64 byteCount) override;
		u64 Write(const void* sourceBuffer, u64 byteCount) override;
		bool Seek(s64 offset, ESeekMode whence) override;
		u64 Tell() const override;
		bool Eof() const override;
		bool Flush() override;
		void Close() override;
		u64 SizeInBytes() const override;
		bool Timestamps(SFileTimes& times) override;

	private:
		CFileStreamFS_LibC(IFileSystem* controller, const PFilePack& pack, const CString& path,
						   IFileSystem::EAccessPolicy mode, FILE* file);

		FILE* m_FileStream;
	};

	class CFileSystem_LibC : public CFileSystemBase
	{
	public:
		using CFileSystemBase::DirectoryDelete;
		using CFileSystemBase::Exists;
		using CFileSystemBase::FileCopy;
		using CFileSystemBase::FileDelete;
		using CFileSystemBase::OpenStream;
		using CFileSystemBase::Timestamps;

		PFileStream OpenStream(const CString& path, EAccessPolicy mode, bool pathNotVirtual) override;
		bool Exists(const CString& path, bool pathNotVirtual) override;
		bool FileDelete(const CString& path, bool pathNotVirtual) override;
		// Copies the whole source (any size); false when fewer bytes than the source holds were copied.
		bool FileCopy(const CString& source, const CString& target, bool pathNotVirtual) override;
		bool CreateDirectoryChainIFN(const CString& directoryPath, bool pathNotVirtual) override;
		bool DirectoryDelete(const CString& path, bool pathNotVirtual) override;
		void GetDirectoryContents(char* dpath, char* virtualPath, u32 pathLength, CFileDirectoryWalker* walker,
								  const CFilePack* pack) override;
		bool Timestamps(const CString& path, SFileTimes& times, bool pathNotVirtual) override;
		bool Timestamps(const CFilePackPath& path, SFileTimes& times) override;

	protected:
		// The physical path of `path` (resolved under `mode` when virtual); empty when it does not resolve.
		CString _Physical(const CString& path, EAccessPolicy mode, bool pathNotVirtual, PFilePack* outPack = nullptr);
	};
}
