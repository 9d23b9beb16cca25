//----------------------------------------------------------------------------
// UnityPseudoFileSystem.h - the file system installed in the kernel inside the
// engine: every file belongs to the engine's asset system, so a file opened
// for reading is fetched whole from the managed side (OnResourceLoad) and read
// from the stream's own copy; a file opened for writing is collected in memory
// and handed to the managed side (OnResourceWrite) once, when the stream
// closes. There are no directories and no file management: those operations
// answer false, and every file is said to exist.
// Threads: the managed side is reached on the main thread only; elsewhere an
// open fails and a written file is lost. A stream is used by one thread at a
// time.
//----------------------------------------------------------------------------
#pragma once

#include "layer_1/kr_file/kr_file.h"
#include "layer_1/kr_file/kr_file_stream.h"

namespace QZFX
{
	class CFileStreamFS_Unity : public QuarzelFX::CFileStream
	{
	public:
		using QuarzelFX::CStream::Read;
		using QuarzelFX::CStream::Write;
		using QuarzelFX::CStreamReadOnly::ReadPString;

		// Read modes fetch the whole file from the managed side (null, with an error, when it answers
		// nothing); write-create starts empty; any other mode gives null.
		static CFileStreamFS_Unity* Open(const QuarzelFX::PFilePack& pack, const QuarzelFX::CString& path,
										 QuarzelFX::IFileSystem::EAccessPolicy mode);
		// Hands a written file over when the stream was not closed.
		~CFileStreamFS_Unity() override;

		bool Flush() override { return false; }
		// No times are known: `times` is left as given.
		bool Timestamps(QuarzelFX::SFileTimes& times) override;
		QuarzelFX::u64 Read(void* targetBuffer, QuarzelFX::u64 byteCount) override;
		// Overwrites in place, growing the file when the write reaches its end.
		QuarzelFX::u64 Write(const void* sourceBuffer, QuarzelFX::u64 byteCount) override;
		// False (cursor at the end) past the end; false (cursor kept) before the start.
		bool Seek(QuarzelFX::s64 offset, ESeekMode whence) override;
		QuarzelFX::u64 Tell() const override { return m_Cursor; }
		bool Eof() const override { return m_Cursor >= m_Size; }
		// In a write mode the whole content goes to OnResourceWrite; then the bytes are released.
		void Close() override;
		QuarzelFX::u64 SizeInBytes() const override { return m_Size; }

	private:
		// Copies `bytes` when `own` (the caller's buffer is not used afterwards).
		CFileStreamFS_Unity(const QuarzelFX::PFilePack& pack, const QuarzelFX::CString& path,
							QuarzelFX::IFileSystem::EAccessPolicy mode, const void* bytes, QuarzelFX::u64 size, bool own);

		bool _WriteMode() const;
		void _ReleaseBytes();

		bool m_OwnBuffer = false;
		QuarzelFX::u8* m_PseudoFileHandle = nullptr;
		QuarzelFX::u64 m_Cursor = 0;
		QuarzelFX::u64 m_Size = 0;
		bool m_Closed = false; // the content was handed over: never twice
	};

	class CUnityPseudoFileSystem : public QuarzelFX::CFileSystemBase
	{
	public:
		using QuarzelFX::CFileSystemBase::DirectoryDelete;
		using QuarzelFX::CFileSystemBase::Exists;
		using QuarzelFX::CFileSystemBase::FileCopy;
		using QuarzelFX::CFileSystemBase::FileDelete;
		using QuarzelFX::CFileSystemBase::OpenStream;

		~CUnityPseudoFileSystem() override {}

		// `pathNotVirtual` is ignored: the managed side receives the path as given.
		QuarzelFX::PFileStream OpenStream(const QuarzelFX::CString& path, EAccessPolicy mode, bool pathNotVirtual) override;
		bool Exists(const QuarzelFX::CString& path, bool pathNotVirtual) override;
		bool FileDelete(const QuarzelFX::CString& path, bool pathNotVirtual) override;
		bool FileCopy(const QuarzelFX::CString& source, const QuarzelFX::CString& target, bool pathNotVirtual) override;
		void GetDirectoryContents(char* dpath, char* virtualPath, QuarzelFX::u32 pathLength,
								  QuarzelFX::CFileDirectoryWalker* walker, const QuarzelFX::CFilePack* pack) override;
		bool CreateDirectoryChainIFN(const QuarzelFX::CString& directoryPath, bool pathNotVirtual) override;
		bool DirectoryDelete(const QuarzelFX::CString& path, bool pathNotVirtual) override;
	};
}
