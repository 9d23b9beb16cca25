//----------------------------------------------------------------------------
// UnityPseudoFileSystem.cpp - files fetched from and handed to the managed side.
//----------------------------------------------------------------------------
#include "UnityPseudoFileSystem.h"

#include "ManagedCallbacks.h"
#include "UnityPluginLog.h"

#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <string.h>

using namespace QuarzelFX;

namespace QZFX
{
	//----------------------------------------------------------------------------
	// CFileStreamFS_Unity
	//----------------------------------------------------------------------------

	CFileStreamFS_Unity* CFileStreamFS_Unity::Open(const PFilePack& pack, const CString& path,
												   IFileSystem::EAccessPolicy mode)
	{
		switch (mode)
		{
		case IFileSystem::Access_Read:
		case IFileSystem::Access_ReadWrite:
		case IFileSystem::Access_ReadWriteCreate:
		{
			void* bytes = nullptr;
			const u64 size = OnResourceLoad(path.Data() != nullptr ? path.Data() : "", &bytes);
			if (size == 0)
			{
				CLog::Log(CLog::Level_Error, LogClass(), "_OnResourceLoad could not read '%s'",
						  path.Data() != nullptr ? path.Data() : "");
				return nullptr;
			}
			return QZ_NEW(CFileStreamFS_Unity)(pack, path, mode, bytes, size, true);
		}
		case IFileSystem::Access_WriteCreate:
			return QZ_NEW(CFileStreamFS_Unity)(pack, path, mode, nullptr, 0, true);
		default:
			return nullptr;
		}
	}

	CFileStreamFS_Unity::CFileStreamFS_Unity(const PFilePack& pack, const CString& path,
											 IFileSystem::EAccessPolicy mode, const void* bytes, u64 size, bool own)
		: CFileStream(File::DefaultFileSystem(), pack, path, mode), m_OwnBuffer(own)
	{
		if (mode == IFileSystem::Access_WriteCreate || (u32)mode >= (u32)IFileSystem::__MaxAccessPolicies)
			return;
		if (bytes == nullptr)
		{
			CLog::Log(CLog::Level_Error, LogClass(), "File handler is null for '%s'",
					  path.Data() != nullptr ? path.Data() : "");
			return;
		}
		if (!own)
		{
			m_PseudoFileHandle = (u8*)const_cast<void*>(bytes);
			m_Size = size;
			return;
		}
		u8* copy = (u8*)QZ_MALLOC(size);
		if (copy == nullptr)
		{
			CLog::Log(CLog::Level_Error, LogClass(), "Alloc failed on CFileStreamFS_Unity");
			return;
		}
		memcpy(copy, bytes, (size_t)size);
		m_PseudoFileHandle = copy;
		m_Size = size;
	}

	CFileStreamFS_Unity::~CFileStreamFS_Unity()
	{
		if (!m_Closed)
			Close();
	}

	bool CFileStreamFS_Unity::_WriteMode() const
	{
		return m_Mode == IFileSystem::Access_ReadWrite || m_Mode == IFileSystem::Access_WriteCreate ||
			   m_Mode == IFileSystem::Access_ReadWriteCreate;
	}

	void CFileStreamFS_Unity::_ReleaseBytes()
	{
		if (m_OwnBuffer && m_PseudoFileHandle != nullptr)
			QZ_FREE(m_PseudoFileHandle);
		m_PseudoFileHandle = nullptr;
		m_Cursor = 0;
		m_Size = 0;
	}

	bool CFileStreamFS_Unity::Timestamps(SFileTimes& times)
	{
		QZ_UNUSED(times);
		return true;
	}

	u64 CFileStreamFS_Unity::Read(void* targetBuffer, u64 byteCount)
	{
		if (m_Mode == IFileSystem::Access_WriteCreate || m_PseudoFileHandle == nullptr || targetBuffer == nullptr)
			return 0;
		const u64 left = m_Size - m_Cursor;
		const u64 n = left < byteCount ? left : byteCount;
		memcpy(targetBuffer, m_PseudoFileHandle + m_Cursor, (size_t)n);
		m_Cursor += n;
		return n;
	}

	u64 CFileStreamFS_Unity::Write(const void* sourceBuffer, u64 byteCount)
	{
		if (!_WriteMode() || m_Closed || sourceBuffer == nullptr || byteCount == 0)
			return 0;
		if (m_Size - m_Cursor < byteCount)
		{
			const u64 newSize = m_Cursor + byteCount;
			if (newSize < m_Cursor || newSize != (u64)(size_t)newSize)
				return 0;
			// A borrowed buffer is never resized: the grown file moves into a buffer of its own.
			u8* grown = m_OwnBuffer ? (u8*)QZ_REALLOC(m_PseudoFileHandle, newSize) : (u8*)QZ_MALLOC(newSize);
			if (grown == nullptr)
			{
				CLog::Log(CLog::Level_Error, LogClass(), "Alloc failed on CFileStreamFS_Unity");
				return 0;
			}
			if (!m_OwnBuffer && m_PseudoFileHandle != nullptr)
				memcpy(grown, m_PseudoFileHandle, (size_t)m_Size);
			m_PseudoFileHandle = grown;
			m_OwnBuffer = true;
			m_Size = newSize;
		}
		memcpy(m_PseudoFileHandle + m_Cursor, sourceBuffer, (size_t)byteCount);
		m_Cursor += byteCount;
		return byteCount;
	}

	bool CFileStreamFS_Unity::Seek(s64 offset, ESeekMode whence)
	{
		s64 target;
		if (whence == SeekSet)
			target = offset;
		else if (whence == SeekCur)
			target = (s64)m_Cursor + offset;
		else
			return m_Cursor <= m_Size;
		if (target < 0)
			return false;
		if ((u64)target > m_Size)
		{
			m_Cursor = m_Size;
			return false;
		}
		m_Cursor = (u64)target;
		return true;
	}

	void CFileStreamFS_Unity::Close()
	{
		if (m_Closed)
			return;
		m_Closed = true;
		if (_WriteMode())
			OnResourceWrite(m_Path.Data() != nullptr ? m_Path.Data() : "", m_PseudoFileHandle, 0, m_Size);
		_ReleaseBytes();
	}

	//----------------------------------------------------------------------------
	// CUnityPseudoFileSystem
	//----------------------------------------------------------------------------

	PFileStream CUnityPseudoFileSystem::OpenStream(const CString& path, EAccessPolicy mode, bool pathNotVirtual)
	{
		QZ_UNUSED(pathNotVirtual);
		return CFileStreamFS_Unity::Open(PFilePack(), path, mode);
	}

	bool CUnityPseudoFileSystem::Exists(const CString& path, bool pathNotVirtual)
	{
		QZ_UNUSED(path);
		QZ_UNUSED(pathNotVirtual);
		return true;
	}

	bool CUnityPseudoFileSystem::FileDelete(const CString& path, bool pathNotVirtual)
	{
		QZ_UNUSED(path);
		QZ_UNUSED(pathNotVirtual);
		return false;
	}

	bool CUnityPseudoFileSystem::FileCopy(const CString& source, const CString& target, bool pathNotVirtual)
	{
		QZ_UNUSED(source);
		QZ_UNUSED(target);
		QZ_UNUSED(pathNotVirtual);
		return false;
	}

	void CUnityPseudoFileSystem::GetDirectoryContents(char* dpath, char* virtualPath, u32 pathLength,
													  CFileDirectoryWalker* walker, const CFilePack* pack)
	{
		QZ_UNUSED(dpath);
		QZ_UNUSED(virtualPath);
		QZ_UNUSED(pathLength);
		QZ_UNUSED(walker);
		QZ_UNUSED(pack);
	}

	bool CUnityPseudoFileSystem::CreateDirectoryChainIFN(const CString& directoryPath, bool pathNotVirtual)
	{
		QZ_UNUSED(directoryPath);
		QZ_UNUSED(pathNotVirtual);
		return false;
	}

	bool CUnityPseudoFileSystem::DirectoryDelete(const CString& path, bool pathNotVirtual)
	{
		QZ_UNUSED(path);
		QZ_UNUSED(pathNotVirtual);
		return false;
	}
}
