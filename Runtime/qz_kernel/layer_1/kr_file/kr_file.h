//----------------------------------------------------------------------------
// kr_file.h - the virtual file system.
// Every file the runtime reads or writes goes through the default IFileSystem.
// Packs are directory roots mounted into the virtual name space, optionally
// under a virtual mount path and optionally read-only; virtual paths resolve
// through the mounted packs, the most recently mounted first. Operations on a
// CString path take `pathNotVirtual` (true: a physical path used as given;
// false: a virtual path resolved through the packs first).
// Virtual paths come from outside (effects, the engine): one that is absolute
// or climbs above its root with '..' is refused and resolves to nothing.
// Threads: mounting, unmounting and resolution run on one thread at a time;
// the pack-notifier list is guarded by a reader/writer lock.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "kr_refptr.h"
#include "layer_0/kr_containers/kr_containers.h"
#include "layer_0/kr_string/kr_string.h"
#include "layer_0/kr_thread/kr_thread_locks.h"
#include "layer_1/kr_file/kr_file_path.h"

#include <atomic>

namespace QuarzelFX
{
	QZ_DECLARE_REFPTRCLASS(FileStream);
	QZ_DECLARE_REFPTRCLASS(FilePack);
	class CFileDirectoryWalker;
	class IFileSystem;

	struct SFileTimes
	{
		u64 m_CreationTime = 0; // milliseconds since 1970-01-01 UTC
		u64 m_LastAccessTime = 0;
		u64 m_LastWriteTime = 0;

		bool Empty() const { return m_CreationTime == 0 && m_LastAccessTime == 0 && m_LastWriteTime == 0; }
		void Clear() { *this = SFileTimes(); }
	};

	// A directory root mounted into the virtual name space.
	class CFilePack : public CRefCountedObject
	{
	public:
		CFilePack(const CString& rawPath, const CString& virtualMountingPath, bool readOnly);

		const CString& Path() const { return m_RawPath; }
		const CString& PathSlash() const { return m_RawPathSlash; }
		const CString& VirtualMountPathSlash() const { return m_VirtualMountPathSlash; }
		bool ReadOnly() const { return m_ReadOnly; }
		void SetReadOnly(bool readOnly) { m_ReadOnly = readOnly; }

	private:
		CString m_RawPath;               // physical root, purified
		CString m_RawPathSlash;          // with a trailing '/' (an empty root stays empty)
		CString m_VirtualMountPathSlash; // with a trailing '/' (usually empty)
		bool m_ReadOnly;
	};

	// A path inside a pack (the virtual path, purified).
	class CFilePackPath
	{
	public:
		CFilePackPath() {}
		CFilePackPath(const PFilePack& pack, const CString& pathInPack);

		static CFilePackPath FromVirtualPath(const CString& virtualPath, IFileSystem* controller);
		static CFilePackPath FromPhysicalPath(const CString& physicalPath, IFileSystem* controller);

		const PFilePack& Pack() const { return m_Pack; }
		const CString& Path() const { return m_PathInPack; }
		bool Empty() const { return m_PathInPack.Empty(); }
		// The pack's root followed by the path (the physical path for packs without a mount path).
		CString FullPath() const;

	private:
		PFilePack m_Pack;
		CString m_PathInPack;
	};

	class IFileSystem
	{
	public:
		enum EAccessPolicy
		{
			Access_Read = 0,
			Access_ReadWrite = 1,
			Access_WriteCreate = 2,
			Access_ReadWriteCreate = 3,
			__MaxAccessPolicies = 4,
		};

		enum EPackNotificationStatus
		{
			PackStatus_Loaded = 0,
			PackStatus_Unloaded = 1,
		};

		typedef void (*CbPackNotifier)(void* arg, CFilePack* pack, EPackNotificationStatus status);

		virtual ~IFileSystem() {}

		virtual PFileStream OpenStream(const CString& path, EAccessPolicy mode, bool pathNotVirtual) = 0;
		virtual PFileStream OpenStream(const CFilePackPath& path, EAccessPolicy mode) = 0;
		// A new buffer of size + 1 bytes ending with a 0 (freed with Mem::_RawFree), or null.
		virtual u8* Bufferize(const CString& path, u32* outSize, bool pathNotVirtual) = 0;
		virtual u8* Bufferize(const CFilePackPath& path, u32* outSize) = 0;
		virtual CString BufferizeToString(const CString& path, bool pathNotVirtual) = 0;
		virtual CString BufferizeToString(const CFilePackPath& path) = 0;
		virtual bool Timestamps(const CString& path, SFileTimes& times, bool pathNotVirtual) = 0;
		virtual bool Timestamps(const CFilePackPath& path, SFileTimes& times) = 0;
		virtual bool Exists(const CString& path, bool pathNotVirtual) = 0;
		virtual bool Exists(const CFilePackPath& path) = 0;
		virtual bool FileDelete(const CString& path, bool pathNotVirtual) = 0;
		virtual bool FileDelete(const CFilePackPath& path) = 0;
		virtual bool FileCopy(const CString& source, const CString& target, bool pathNotVirtual) = 0;
		virtual bool FileCopy(const CFilePackPath& source, const CFilePackPath& target) = 0;
		virtual bool FileMove(const CString& source, const CString& target, bool pathNotVirtual) = 0;
		virtual bool FileMove(const CFilePackPath& source, const CFilePackPath& target) = 0;
		// One directory of a walk (see CFileDirectoryWalker).
		virtual void GetDirectoryContents(char* dpath, char* virtualPath, u32 pathLength, CFileDirectoryWalker* walker,
										  const CFilePack* pack) = 0;
		virtual bool CreateDirectoryChainIFN(const CString& directoryPath, bool pathNotVirtual) = 0;
		virtual bool DirectoryDelete(const CString& path, bool pathNotVirtual) = 0;
		virtual bool DirectoryDelete(const CFilePackPath& path) = 0;
		virtual bool DirectoryDeleteRecursive(const CString& path, bool pathNotVirtual) = 0;
		virtual bool DirectoryDeleteRecursive(const CFilePackPath& path) = 0;

		virtual CString PhysicalToVirtual(const CString& path, PFilePack* outPack) = 0;
		virtual CString PhysicalToVirtual_Pure(const CString& path, PFilePack* outPack) = 0;
		virtual CString VirtualToPhysical(const CString& path, EAccessPolicy mode, PFilePack* outPack) = 0;
		virtual CString VirtualToPhysical_Pure(const CString& virtualPath, EAccessPolicy mode, PFilePack* outPack) = 0;
		virtual TMemoryView<const PFilePack> PrioritizedPacks() const = 0;
		virtual PFilePack MountPack(const CString& path, const CString& virtualMountPath, bool readOnly) = 0;
		// Unmounts every top-level pack of that root; always answers false.
		virtual bool UnmountPack(const CString& path) = 0;
		virtual void UnmountPack(CFilePack* pack) = 0;
		virtual void UnmountAllPacks() = 0;
		virtual PFilePack FindPack(const CString& path) = 0;
		virtual PFilePack FindPackAndMountIFN(const CString& path, const CString& virtualMountPath, bool readOnly) = 0;
		virtual void AddPackNotifier(CbPackNotifier callback, void* arg) = 0;
		virtual void RemovePackNotifier(CbPackNotifier callback, void* arg) = 0;
		virtual PFilePack ForcedFileCreationPack() const = 0;
		virtual void SetForcedFileCreationPack(const PFilePack& pack) = 0;
	};

	// The pack machinery shared by every concrete file system.
	class CFileSystemBase : public IFileSystem
	{
	public:
		CFileSystemBase();
		~CFileSystemBase() override;

		using IFileSystem::OpenStream;
		PFileStream OpenStream(const CFilePackPath& path, EAccessPolicy mode) override;
		u8* Bufferize(const CString& path, u32* outSize, bool pathNotVirtual) override;
		u8* Bufferize(const CFilePackPath& path, u32* outSize) override;
		CString BufferizeToString(const CString& path, bool pathNotVirtual) override;
		CString BufferizeToString(const CFilePackPath& path) override;
		bool Timestamps(const CString& path, SFileTimes& times, bool pathNotVirtual) override;
		bool Timestamps(const CFilePackPath& path, SFileTimes& times) override;
		using IFileSystem::Exists;
		bool Exists(const CFilePackPath& path) override;
		using IFileSystem::FileDelete;
		bool FileDelete(const CFilePackPath& path) override;
		using IFileSystem::FileCopy;
		bool FileCopy(const CFilePackPath& source, const CFilePackPath& target) override;
		bool FileMove(const CString& source, const CString& target, bool pathNotVirtual) override;
		bool FileMove(const CFilePackPath& source, const CFilePackPath& target) override;
		using IFileSystem::DirectoryDelete;
		bool DirectoryDelete(const CFilePackPath& path) override;
		bool DirectoryDeleteRecursive(const CString& path, bool pathNotVirtual) override;
		bool DirectoryDeleteRecursive(const CFilePackPath& path) override;

		CString PhysicalToVirtual(const CString& path, PFilePack* outPack) override;
		CString PhysicalToVirtual_Pure(const CString& path, PFilePack* outPack) override;
		CString VirtualToPhysical(const CString& path, EAccessPolicy mode, PFilePack* outPack) override;
		CString VirtualToPhysical_Pure(const CString& virtualPath, EAccessPolicy mode, PFilePack* outPack) override;
		TMemoryView<const PFilePack> PrioritizedPacks() const override;
		PFilePack MountPack(const CString& path, const CString& virtualMountPath, bool readOnly) override;
		bool UnmountPack(const CString& path) override;
		void UnmountPack(CFilePack* pack) override;
		void UnmountAllPacks() override;
		PFilePack FindPack(const CString& path) override;
		PFilePack FindPackAndMountIFN(const CString& path, const CString& virtualMountPath, bool readOnly) override;
		void AddPackNotifier(CbPackNotifier callback, void* arg) override;
		void RemovePackNotifier(CbPackNotifier callback, void* arg) override;
		PFilePack ForcedFileCreationPack() const override { return m_ForcedFileCreationPack; }
		void SetForcedFileCreationPack(const PFilePack& pack) override { m_ForcedFileCreationPack = pack; }

		TMemoryView<const PFilePack> Packs() const { return m_Packs.View(); }
		void ReprioritizePacks();
		void NotifyPackChange(CFilePack* pack, EPackNotificationStatus status);

	protected:
		PFilePack _LoadPack(const CString& path, const CString& virtualMountPath, bool readOnly);
		void _UnloadPack(CFilePack* pack);

	private:
		struct SPackNotifier
		{
			CbPackNotifier m_Callback;
			void* m_Arg;
		};

		TArray<PFilePack> m_Packs;
		TArray<PFilePack> m_TopLevelPacks;
		TArray<PFilePack> m_PrioritizedPacks;
		PFilePack m_ForcedFileCreationPack;
		Threads::CRWLock m_BasePackNotifiersLock;
		TArray<SPackNotifier> m_BasePackNotifiers;
	};

	// Open-file accounting of the C-library file system.
	struct CFileStats
	{
		static std::atomic<u32> m_OpenedFileCountVFS;
	};

	namespace File
	{
		typedef IFileSystem* (*FnNewFileSystem)();

		// A null factory installs the built-in one (a C-library file system).
		void SetNewFileSystemCallback(FnNewFileSystem fn);
		IFileSystem* NewFileSystem();
		// Always a C-library file system, whatever the factory.
		IFileSystem* NewInternalFileSystem();
		// Null (with an error) outside the file module's life.
		IFileSystem* DefaultFileSystem();
		// Null installs NewFileSystem(); the previous default file system is destroyed.
		void SetDefaultFileSystem(IFileSystem* fs);
		// Destroys a file system made by a factory.
		void DeleteFileSystem(IFileSystem* fs);
	}

	namespace Kernel
	{
		// Log class "Kernel|Filesystem", registered by the file module.
		extern u32 g_LogModuleClass_File;
	}
}
