//----------------------------------------------------------------------------
// kr_file.cpp - packs, pack paths and the virtual-to-physical mapping shared by
// every file system; the default file system and the File kernel module.
//----------------------------------------------------------------------------
#include "kr_file.h"

#include "kr_file_libc.h"
#include "kr_file_stream.h"
#include "kr_file_walker.h"
#include "kr_main.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_1/kr_profiler/kr_profiler.h"

#include <string.h>
#include <strings.h>

namespace QuarzelFX
{
	u32 Kernel::g_LogModuleClass_File = CLog::kInvalidLogClass;
	std::atomic<u32> CFileStats::m_OpenedFileCountVFS{0};

	namespace
	{
		QZ_FORCEINLINE bool StartsWithCase(const CString& text, const CString& prefix)
		{
			return prefix.Length() <= text.Length() && strncasecmp(text.TextOrEmpty(), prefix.TextOrEmpty(), prefix.Length()) == 0;
		}

		CString Purified(const CString& path)
		{
			CString copy = path;
			CFilePath::Purify(copy);
			return copy;
		}

		CString WithSlash(const CString& path)
		{
			if (path.Length() == 0 || path.Last() == '/')
				return path;
			CString copy = path;
			copy.Append("/", 1);
			return copy;
		}

		// Mode bits by access policy: 1 read, 2 write, 4 create.
		const u32 kFileModeFlags[] = {1, 3, 6, 7, 0};
		enum : u32
		{
			kModeRead = 1,
			kModeWrite = 2,
			kModeCreate = 4,
		};

		// A pure virtual path that is absolute or climbs above its root would reach outside the packs.
		bool EscapesPackRoots(const CString& purePath)
		{
			const char* p = purePath.TextOrEmpty();
			if (CFilePath::IsAbsolute(CStringView(p, purePath.Length())))
				return true;
			return p[0] == '.' && p[1] == '.' && (p[2] == 0 || p[2] == '/');
		}

		constexpr Profiler::SColor kFileProfilerColor = {0.3f, 0.6f, 0.3f, 1.0f};

		IFileSystem* NewLibCFileSystem() { return QZ_NEW(CFileSystem_LibC)(); }

		File::FnNewFileSystem g_NewFileSystem = &NewLibCFileSystem;
		IFileSystem* g_Controller = nullptr;
		u32 g_FileMappingGranularity = 0;
	}

	//----------------------------------------------------------------------------
	// Packs and pack paths
	//----------------------------------------------------------------------------

	CFilePack::CFilePack(const CString& rawPath, const CString& virtualMountingPath, bool readOnly)
		: m_RawPath(Purified(rawPath)), m_VirtualMountPathSlash(WithSlash(virtualMountingPath)), m_ReadOnly(readOnly)
	{
		m_RawPathSlash = WithSlash(m_RawPath);
	}

	CFilePackPath::CFilePackPath(const PFilePack& pack, const CString& pathInPack)
		: m_Pack(pack), m_PathInPack(Purified(pathInPack))
	{
	}

	CFilePackPath CFilePackPath::FromVirtualPath(const CString& virtualPath, IFileSystem* controller)
	{
		const CString path = Purified(virtualPath);
		if (path.Length() == 0 || controller == nullptr)
			return CFilePackPath();
		PFilePack pack;
		controller->VirtualToPhysical_Pure(path, IFileSystem::Access_Read, &pack);
		if (pack == nullptr)
			return CFilePackPath();
		return CFilePackPath(pack, path);
	}

	CFilePackPath CFilePackPath::FromPhysicalPath(const CString& physicalPath, IFileSystem* controller)
	{
		const CString path = Purified(physicalPath);
		if (path.Length() == 0 || controller == nullptr)
			return CFilePackPath();
		PFilePack pack;
		const CString virtualPath = controller->PhysicalToVirtual_Pure(path, &pack);
		if (pack == nullptr)
			return CFilePackPath();
		return CFilePackPath(pack, virtualPath);
	}

	CString CFilePackPath::FullPath() const
	{
		if (m_Pack == nullptr)
			return m_PathInPack;
		return m_Pack->PathSlash() + m_PathInPack;
	}

	//----------------------------------------------------------------------------
	// CFileSystemBase: pack-path forms forward to the string forms on the full path.
	//----------------------------------------------------------------------------

	CFileSystemBase::CFileSystemBase() {}

	CFileSystemBase::~CFileSystemBase() { UnmountAllPacks(); }

	PFileStream CFileSystemBase::OpenStream(const CFilePackPath& path, EAccessPolicy mode)
	{
		if (path.Path().Length() == 0)
			return nullptr;
		return OpenStream(path.FullPath(), mode, true);
	}

	u8* CFileSystemBase::Bufferize(const CString& path, u32* outSize, bool pathNotVirtual)
	{
		QZ_PROFILER_SCOPE("Bufferize", kFileProfilerColor, 0);
		PFileStream stream = OpenStream(CString(path), Access_Read, pathNotVirtual);
		if (stream == nullptr)
			return nullptr;
		u32 size = 0;
		u8* buffer = stream->Bufferize(size);
		if (buffer != nullptr && outSize != nullptr)
			*outSize = size;
		stream->Close();
		return buffer;
	}

	u8* CFileSystemBase::Bufferize(const CFilePackPath& path, u32* outSize)
	{
		return Bufferize(path.FullPath(), outSize, true);
	}

	CString CFileSystemBase::BufferizeToString(const CString& path, bool pathNotVirtual)
	{
		QZ_PROFILER_SCOPE("BufferizeToString", kFileProfilerColor, 0);
		PFileStream stream = OpenStream(CString(path), Access_Read, pathNotVirtual);
		if (stream == nullptr)
			return CString();
		CString result = stream->BufferizeToString();
		stream->Close();
		return result;
	}

	CString CFileSystemBase::BufferizeToString(const CFilePackPath& path) { return BufferizeToString(path.FullPath(), true); }

	bool CFileSystemBase::Timestamps(const CString& path, SFileTimes& times, bool pathNotVirtual)
	{
		PFileStream stream = OpenStream(path, Access_Read, pathNotVirtual);
		if (stream == nullptr)
			return false;
		const bool ok = stream->Timestamps(times);
		stream->Close();
		return ok;
	}

	bool CFileSystemBase::Timestamps(const CFilePackPath& path, SFileTimes& times)
	{
		return Timestamps(path.FullPath(), times, true);
	}

	bool CFileSystemBase::Exists(const CFilePackPath& path) { return Exists(path.FullPath(), true); }

	bool CFileSystemBase::FileDelete(const CFilePackPath& path) { return FileDelete(path.FullPath(), true); }

	bool CFileSystemBase::FileCopy(const CFilePackPath& source, const CFilePackPath& target)
	{
		return FileCopy(source.FullPath(), target.FullPath(), true);
	}

	bool CFileSystemBase::FileMove(const CString& source, const CString& target, bool pathNotVirtual)
	{
		if (source == target)
			return true;
		if (!FileCopy(source, target, pathNotVirtual))
			return false;
		if (FileDelete(source, pathNotVirtual))
			return true;
		// The source could not go: undo the copy so that the file exists once.
		FileDelete(target, pathNotVirtual);
		return false;
	}

	bool CFileSystemBase::FileMove(const CFilePackPath& source, const CFilePackPath& target)
	{
		return FileMove(source.FullPath(), target.FullPath(), true);
	}

	bool CFileSystemBase::DirectoryDelete(const CFilePackPath& path) { return DirectoryDelete(path.FullPath(), true); }

	bool CFileSystemBase::DirectoryDeleteRecursive(const CString& path, bool pathNotVirtual)
	{
		CRecursiveDirectoryDeleter deleter(path, this, pathNotVirtual);
		deleter.Walk();
		const bool removed = DirectoryDelete(path, pathNotVirtual);
		return removed && deleter.Success();
	}

	bool CFileSystemBase::DirectoryDeleteRecursive(const CFilePackPath& path)
	{
		return DirectoryDeleteRecursive(path.FullPath(), true);
	}

	//----------------------------------------------------------------------------
	// Path mapping
	//----------------------------------------------------------------------------

	CString CFileSystemBase::PhysicalToVirtual(const CString& path, PFilePack* outPack)
	{
		return PhysicalToVirtual_Pure(Purified(path), outPack);
	}

	CString CFileSystemBase::PhysicalToVirtual_Pure(const CString& path, PFilePack* outPack)
	{
		if (outPack != nullptr)
			*outPack = nullptr;
		if (path.Length() == 0)
			return CString();
		const CString slashed = WithSlash(path);
		for (u32 i = m_PrioritizedPacks.Count(); i > 0; --i)
		{
			const PFilePack& pack = m_PrioritizedPacks[i - 1];
			if (!StartsWithCase(slashed, pack->PathSlash()))
				continue;
			if (outPack != nullptr)
				*outPack = pack;
			CString result = pack->VirtualMountPathSlash();
			result.Append(slashed.TextOrEmpty() + pack->PathSlash().Length());
			CFilePath::Purify(result);
			return result;
		}
		return CString();
	}

	CString CFileSystemBase::VirtualToPhysical(const CString& path, EAccessPolicy mode, PFilePack* outPack)
	{
		return VirtualToPhysical_Pure(Purified(path), mode, outPack);
	}

	CString CFileSystemBase::VirtualToPhysical_Pure(const CString& virtualPath, EAccessPolicy mode, PFilePack* outPack)
	{
		if (outPack != nullptr)
			*outPack = nullptr;
		if ((u32)mode >= (u32)__MaxAccessPolicies)
			return CString();
		if (virtualPath.Length() > 0 && EscapesPackRoots(virtualPath))
		{
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_File,
					  "refusing virtual path \"%s\": it leads outside the mounted packs", virtualPath.TextOrEmpty());
			return CString();
		}
		const u32 flags = kFileModeFlags[mode];
		PFilePack creationPack = ForcedFileCreationPack();
		if (creationPack == nullptr && m_PrioritizedPacks.Count() > 0)
			creationPack = m_PrioritizedPacks.Last();

		CString result;
		PFilePack found;
		if (virtualPath.Length() > 0)
		{
			for (u32 i = m_PrioritizedPacks.Count(); i > 0; --i)
			{
				const PFilePack& pack = m_PrioritizedPacks[i - 1];
				const char* relative = virtualPath.TextOrEmpty();
				if (pack->VirtualMountPathSlash().Length() > 0)
				{
					if (!StartsWithCase(virtualPath, pack->VirtualMountPathSlash()))
						continue;
					relative += pack->VirtualMountPathSlash().Length();
				}
				CString candidate = pack->Path();
				candidate.AppendSlashAnd(relative);
				bool matches;
				if ((flags & kModeCreate) != 0 && creationPack != nullptr && (pack->Path() == creationPack->Path()))
				{
					const CStringView directory = CFilePath::StripFilename(CStringView(candidate));
					matches = directory.Length() == 0 || Exists(directory.ToString(), true);
				}
				else
					matches = Exists(candidate, true);
				if (matches)
				{
					result = candidate;
					found = pack;
					break;
				}
			}
			if (result.Length() == 0 && (flags & kModeCreate) != 0 && creationPack != nullptr)
			{
				result = creationPack->Path();
				result.AppendSlashAnd(virtualPath.TextOrEmpty());
				found = creationPack;
			}
			if (result.Length() > 0 && found != nullptr && (flags & kModeWrite) != 0 && found->ReadOnly())
			{
				result = CString();
				found = nullptr;
			}
		}
		if (outPack != nullptr)
			*outPack = found;
		return result;
	}

	//----------------------------------------------------------------------------
	// Mounting
	//----------------------------------------------------------------------------

	TMemoryView<const PFilePack> CFileSystemBase::PrioritizedPacks() const { return m_PrioritizedPacks.View(); }

	PFilePack CFileSystemBase::_LoadPack(const CString& path, const CString& virtualMountPath, bool readOnly)
	{
		const CString rawPath = Purified(path);
		const CString mountPath = WithSlash(virtualMountPath);
		for (u32 i = 0; i < m_Packs.Count(); ++i)
		{
			if (m_Packs[i]->Path() == rawPath && m_Packs[i]->VirtualMountPathSlash() == mountPath)
				return m_Packs[i];
		}
		PFilePack pack = QZ_NEW(CFilePack)(path, virtualMountPath, readOnly);
		if (pack == nullptr || !m_Packs.PushBack(pack).Valid())
			return nullptr;
		NotifyPackChange(pack.Get(), PackStatus_Loaded);
		return pack;
	}

	void CFileSystemBase::_UnloadPack(CFilePack* pack)
	{
		NotifyPackChange(pack, PackStatus_Unloaded);
		for (u32 i = 0; i < m_Packs.Count(); ++i)
		{
			if (m_Packs[i] == pack)
			{
				m_Packs.Remove(i);
				break;
			}
		}
	}

	void CFileSystemBase::ReprioritizePacks()
	{
		m_PrioritizedPacks.Clear();
		for (u32 i = 0; i < m_TopLevelPacks.Count(); ++i)
		{
			if (!m_PrioritizedPacks.Contains(m_TopLevelPacks[i]))
				m_PrioritizedPacks.PushBack(m_TopLevelPacks[i]);
		}
	}

	void CFileSystemBase::NotifyPackChange(CFilePack* pack, EPackNotificationStatus status)
	{
		m_BasePackNotifiersLock.LockRead();
		for (u32 i = 0; i < m_BasePackNotifiers.Count(); ++i)
			m_BasePackNotifiers[i].m_Callback(m_BasePackNotifiers[i].m_Arg, pack, status);
		m_BasePackNotifiersLock.UnlockRead();
	}

	PFilePack CFileSystemBase::MountPack(const CString& path, const CString& virtualMountPath, bool readOnly)
	{
		PFilePack pack = _LoadPack(path, virtualMountPath, readOnly);
		if (pack == nullptr)
			return nullptr;
		if (!m_TopLevelPacks.Contains(pack) && !m_TopLevelPacks.PushBack(pack).Valid())
			return nullptr;
		if (pack->ReadOnly() != readOnly)
			pack->SetReadOnly(readOnly);
		ReprioritizePacks();
		return pack;
	}

	void CFileSystemBase::UnmountPack(CFilePack* pack)
	{
		if (pack == nullptr)
			return;
		PFilePack keepAlive = pack;
		for (u32 i = 0; i < m_TopLevelPacks.Count(); ++i)
		{
			if (m_TopLevelPacks[i] == pack)
			{
				m_TopLevelPacks.Remove_AndKeepOrder(i);
				break;
			}
		}
		_UnloadPack(pack);
		ReprioritizePacks();
	}

	bool CFileSystemBase::UnmountPack(const CString& path)
	{
		const CString rawPath = Purified(path);
		for (u32 i = m_TopLevelPacks.Count(); i > 0; --i)
		{
			if (i <= m_TopLevelPacks.Count() && m_TopLevelPacks[i - 1]->Path() == rawPath)
			{
				PFilePack pack = m_TopLevelPacks[i - 1];
				UnmountPack(pack.Get());
			}
		}
		return false;
	}

	void CFileSystemBase::UnmountAllPacks()
	{
		m_ForcedFileCreationPack = nullptr;
		while (m_TopLevelPacks.Count() > 0)
		{
			PFilePack pack = m_TopLevelPacks.Last();
			UnmountPack(pack.Get());
		}
		m_Packs.Clean();
		m_PrioritizedPacks.Clean();
		m_TopLevelPacks.Clean();
	}

	PFilePack CFileSystemBase::FindPack(const CString& path)
	{
		const CString rawPath = Purified(path);
		for (u32 i = 0; i < m_Packs.Count(); ++i)
		{
			if (m_Packs[i]->Path() == rawPath)
				return m_Packs[i];
		}
		return nullptr;
	}

	PFilePack CFileSystemBase::FindPackAndMountIFN(const CString& path, const CString& virtualMountPath, bool readOnly)
	{
		PFilePack pack = FindPack(path);
		if (pack == nullptr)
			return MountPack(path, virtualMountPath, readOnly);
		const CString mountPath = WithSlash(virtualMountPath);
		if (pack->VirtualMountPathSlash() != mountPath)
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_File,
					  "mismatching virtual mount paths between already loaded pack and load request: \"%s\"(loaded) "
					  "vs \"%s\"(request)",
					  pack->VirtualMountPathSlash().TextOrEmpty(), mountPath.TextOrEmpty());
		return pack;
	}

	void CFileSystemBase::AddPackNotifier(CbPackNotifier callback, void* arg)
	{
		m_BasePackNotifiersLock.LockWrite();
		const bool added = m_BasePackNotifiers.PushBack(SPackNotifier{callback, arg}).Valid();
		m_BasePackNotifiersLock.UnlockWrite();
		if (!added)
			return;
		// A late subscriber learns of the packs already mounted.
		for (u32 i = 0; i < m_PrioritizedPacks.Count(); ++i)
			callback(arg, m_PrioritizedPacks[i].Get(), PackStatus_Loaded);
	}

	void CFileSystemBase::RemovePackNotifier(CbPackNotifier callback, void* arg)
	{
		bool removed = false;
		m_BasePackNotifiersLock.LockWrite();
		for (u32 i = 0; i < m_BasePackNotifiers.Count(); ++i)
		{
			if (m_BasePackNotifiers[i].m_Callback == callback && m_BasePackNotifiers[i].m_Arg == arg)
			{
				m_BasePackNotifiers.Remove(i);
				removed = true;
				break;
			}
		}
		m_BasePackNotifiersLock.UnlockWrite();
		if (!removed)
			return;
		for (u32 i = 0; i < m_PrioritizedPacks.Count(); ++i)
			callback(arg, m_PrioritizedPacks[i].Get(), PackStatus_Unloaded);
	}

	//----------------------------------------------------------------------------
	// Default file system
	//----------------------------------------------------------------------------

	void File::SetNewFileSystemCallback(FnNewFileSystem fn) { g_NewFileSystem = fn != nullptr ? fn : &NewLibCFileSystem; }

	IFileSystem* File::NewFileSystem() { return g_NewFileSystem(); }

	IFileSystem* File::NewInternalFileSystem() { return NewLibCFileSystem(); }

	IFileSystem* File::DefaultFileSystem()
	{
		if (g_Controller == nullptr)
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_File,
					  "Accessing file system controller outside kr_file's valid initialization scope.");
		return g_Controller;
	}

	void File::SetDefaultFileSystem(IFileSystem* fs)
	{
		if (fs == nullptr)
			fs = NewFileSystem();
		IFileSystem* previous = g_Controller;
		g_Controller = fs;
		if (previous != nullptr && previous != fs)
			DeleteFileSystem(previous);
	}

	void File::DeleteFileSystem(IFileSystem* fs) { QZ_DELETE(fs); }

	//----------------------------------------------------------------------------
	// The File kernel module
	//----------------------------------------------------------------------------

	namespace
	{
		bool FileModuleStart(const CQZKernelBase::Config& config)
		{
			g_FileMappingGranularity = 65536;
			g_Controller = nullptr;
			File::SetNewFileSystemCallback(config.m_NewFileSystem);
			IFileSystem* fs = File::NewFileSystem();
			if (fs == nullptr)
			{
				CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_File, "Could not create default file-system");
				return false;
			}
			File::SetDefaultFileSystem(fs);
			CFileStats::m_OpenedFileCountVFS.store(0);
			return true;
		}

		void FileModuleStop()
		{
			if (g_Controller != nullptr)
				g_Controller->UnmountAllPacks();
			const u32 openedFiles = CFileStats::m_OpenedFileCountVFS.load();
			QZ_ASSERT_MESSAGE(openedFiles == 0, "there are still %d files opened in kr_file", (int)openedFiles);
			File::DeleteFileSystem(g_Controller);
			g_Controller = nullptr;
			g_FileMappingGranularity = 0;
		}
	}

	CKernelBootableModule g_BootableModule_File("Kernel|Filesystem", &Kernel::g_LogModuleClass_File, &FileModuleStart,
												&FileModuleStop);
}
