//----------------------------------------------------------------------------
// kr_file_walker.h - directory walks: a tree in the physical file system or
// inside every mounted pack, handed file by file and directory by directory to
// overridable notifiers (depth first, in the order the system lists entries).
// Threads: a walk runs on the calling thread, notifiers and validators too.
//----------------------------------------------------------------------------
#pragma once

#include "layer_0/kr_containers/kr_delegates.h"
#include "layer_1/kr_file/kr_file.h"

namespace QuarzelFX
{
	class CFileDirectoryWalker
	{
	public:
		enum EFlags : u32
		{
			IgnoreFiles = 1,     // files are not reported
			IgnoreVirtualFS = 8, // the path is physical; packs are not used
		};
		// Takes the full physical path; false skips the entry.
		typedef FastDelegate<bool(const char*)> FnPathValidator;

		// Longest path text a walk handles (the buffer is 2048 bytes).
		static const u32 kPathBufferSize = 2048;

		CFileDirectoryWalker(const CString& path, u32 flags, IFileSystem* controller = nullptr);
		virtual ~CFileDirectoryWalker() {}

		// `fullPath` is the path relative to the pack root (virtual walk) or the full physical path;
		// `firstCharPos` is the index of the '/' before the entry's name (all ones when the name starts it).
		virtual void FileNotifier(const CFilePack* pack, const char* fullPath, u32 fileFirstCharPos);
		// True descends into the directory.
		virtual bool DirectoryNotifier(const CFilePack* pack, const char* fullPath, u32 directoryFirstCharPos);

		void SetFilePathValidator(const FnPathValidator& validator);
		void SetDirectoryPathValidator(const FnPathValidator& validator);
		bool ValidateFilePath(const char* fullPath) const;
		bool ValidateDirectoryPath(const char* fullPath) const;
		void Clear();

		const CString& Path() const { return m_Path; }
		u32 Flags() const { return m_Flags; }
		IFileSystem* Controller() const { return m_Controller; }

		void Walk();

		static bool AlwaysValidate(const char*) { return true; }

	private:
		IFileSystem* m_Controller;
		CString m_Path;
		u32 m_Flags;
		FnPathValidator m_FilePathValidator;
		FnPathValidator m_DirectoryPathValidator;
	};

	// Deletes a tree: every file, then each directory once it is empty.
	class CRecursiveDirectoryDeleter : public CFileDirectoryWalker
	{
	public:
		CRecursiveDirectoryDeleter(const CString& path, IFileSystem* fs, bool pathNotVirtual);

		void FileNotifier(const CFilePack* pack, const char* fullPath, u32 fileFirstCharPos) override;
		bool DirectoryNotifier(const CFilePack* pack, const char* fullPath, u32 directoryFirstCharPos) override;

		bool Success() const { return m_Success; }

	private:
		IFileSystem* m_FileSystem;
		bool m_PathNotVirtual;
		bool m_Success;
	};
}
