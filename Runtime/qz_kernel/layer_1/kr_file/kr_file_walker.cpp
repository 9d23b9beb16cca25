//----------------------------------------------------------------------------
// kr_file_walker.cpp - walks over the packs or the physical file system, and
// the recursive directory deleter.
//----------------------------------------------------------------------------
#include "kr_file_walker.h"

#include <string.h>

namespace QuarzelFX
{
	CFileDirectoryWalker::CFileDirectoryWalker(const CString& path, u32 flags, IFileSystem* controller)
		: m_Controller(controller != nullptr ? controller : File::DefaultFileSystem())
		, m_Path(path)
		, m_Flags(flags)
		, m_FilePathValidator(&AlwaysValidate)
		, m_DirectoryPathValidator(&AlwaysValidate)
	{
	}

	void CFileDirectoryWalker::FileNotifier(const CFilePack*, const char*, u32) {}

	bool CFileDirectoryWalker::DirectoryNotifier(const CFilePack*, const char*, u32) { return false; }

	void CFileDirectoryWalker::SetFilePathValidator(const FnPathValidator& validator)
	{
		m_FilePathValidator = validator.Empty() ? FnPathValidator(&AlwaysValidate) : validator;
	}

	void CFileDirectoryWalker::SetDirectoryPathValidator(const FnPathValidator& validator)
	{
		m_DirectoryPathValidator = validator.Empty() ? FnPathValidator(&AlwaysValidate) : validator;
	}

	bool CFileDirectoryWalker::ValidateFilePath(const char* fullPath) const { return m_FilePathValidator(fullPath); }

	bool CFileDirectoryWalker::ValidateDirectoryPath(const char* fullPath) const
	{
		return m_DirectoryPathValidator(fullPath);
	}

	void CFileDirectoryWalker::Clear()
	{
		m_Path = CString();
		m_Flags = 0;
		m_FilePathValidator = FnPathValidator(&AlwaysValidate);
		m_DirectoryPathValidator = FnPathValidator(&AlwaysValidate);
	}

	void CFileDirectoryWalker::Walk()
	{
		if (m_Controller == nullptr)
			return;
		CString path = m_Path;
		CFilePath::Purify(path);
		const char* walkPath = path.Length() > 0 ? path.Data() : "";
		const u32 walkLength = path.Length();
		char buffer[kPathBufferSize];

		if ((m_Flags & IgnoreVirtualFS) != 0)
		{
			if (walkLength > kPathBufferSize - 4)
				return;
			u32 length = walkLength;
			if (length == 0)
			{
				// An empty physical path is the current directory, never the file-system root.
				memcpy(buffer, "./", 3);
				length = 2;
			}
			else
			{
				memcpy(buffer, walkPath, walkLength + 1);
				if (buffer[length - 1] != '/' && buffer[length - 1] != '\\')
				{
					buffer[length++] = '/';
					buffer[length] = 0;
				}
			}
			m_Controller->GetDirectoryContents(buffer, buffer, length, this, nullptr);
			return;
		}

		const TMemoryView<const PFilePack> packs = m_Controller->PrioritizedPacks();
		for (u32 p = 0; p < packs.Count(); ++p)
		{
			const CFilePack* pack = packs[p].Get();
			// A pack with an empty root is the current directory: its walk starts at "./", never at "/".
			const char* root = pack->Path().Length() > 0 ? pack->Path().Data() : ".";
			const u32 rootLength = pack->Path().Length() > 0 ? pack->Path().Length() : 1;
			const bool addWalkPath = walkLength > 0 && strcmp(walkPath, "/") != 0;
			u32 length = rootLength + 1 + (addWalkPath ? walkLength : 0);
			if (length + 2 > kPathBufferSize)
				continue;
			memcpy(buffer, root, rootLength);
			buffer[rootLength] = '/';
			u32 at = rootLength + 1;
			const u32 virtualStart = at;
			if (addWalkPath)
			{
				memcpy(buffer + at, walkPath, walkLength);
				at += walkLength;
			}
			if (buffer[at - 1] != '/' && buffer[at - 1] != '\\')
				buffer[at++] = '/';
			buffer[at] = 0;
			length = at;
			m_Controller->GetDirectoryContents(buffer, buffer + virtualStart, length, this, pack);
		}
	}

	//----------------------------------------------------------------------------

	CRecursiveDirectoryDeleter::CRecursiveDirectoryDeleter(const CString& path, IFileSystem* fs, bool pathNotVirtual)
		: CFileDirectoryWalker(path, pathNotVirtual ? (u32)IgnoreVirtualFS : 0u, fs)
		, m_FileSystem(fs)
		, m_PathNotVirtual(pathNotVirtual)
		, m_Success(true)
	{
	}

	void CRecursiveDirectoryDeleter::FileNotifier(const CFilePack*, const char* fullPath, u32)
	{
		m_Success &= m_FileSystem->FileDelete(CString(fullPath), m_PathNotVirtual);
	}

	bool CRecursiveDirectoryDeleter::DirectoryNotifier(const CFilePack*, const char* fullPath, u32)
	{
		const CString directory(fullPath);
		CRecursiveDirectoryDeleter nested(directory, m_FileSystem, m_PathNotVirtual);
		nested.Walk();
		const bool removed = m_FileSystem->DirectoryDelete(directory, m_PathNotVirtual);
		m_Success &= nested.Success() && removed;
		return false;
	}
}
