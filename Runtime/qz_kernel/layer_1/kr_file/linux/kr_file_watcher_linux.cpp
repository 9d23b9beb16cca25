//----------------------------------------------------------------------------
// kr_file_watcher_linux.cpp - the file watcher on inotify: one thread per
// watched root sleeps in poll() on the inotify descriptor and an eventfd used
// to wake it for stopping, watches every directory of the tree, and turns
// kernel events into calls of the watcher's chains.
//----------------------------------------------------------------------------
#include "layer_1/kr_file/kr_file_watcher.h"

#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_1/kr_file/kr_file.h"

#include <atomic>
#include <dirent.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace QuarzelFX
{
	namespace
	{
		const u32 kWatchMask = IN_DONT_FOLLOW | IN_DELETE | IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY;
		const u32 kEventBufferSize = 16384;

		CString NormalizedRoot(const CString& path)
		{
			CString root = path;
			CFilePath::Purify(root);
			root.AppendSlash();
			return root;
		}

		// `path` is `directory` or lies below it.
		bool IsInside(const CString& path, const CString& directory)
		{
			const u32 length = directory.Length();
			if (path.Length() < length || length == 0 || memcmp(path.Data(), directory.Data(), length) != 0)
				return false;
			return path.Length() == length || path.Data()[length] == '/';
		}
	}

	class CFileSystemWatcherImpl;

	class CWatcherThreadLinux : public CThread
	{
	public:
		CWatcherThreadLinux(IFileSystem* fs, const CString& root, CFileSystemWatcherImpl* owner)
			: CThread(CThreadManager::Priority_Normal, nullptr, 0)
			, m_FileSystem(fs)
			, m_Root(root)
			, m_Owner(owner)
			, m_Stop(false)
			, m_Notifier(inotify_init1(IN_NONBLOCK))
			, m_Awakener(eventfd(0, 0))
		{
			if (m_Notifier == -1)
				CLog::Log(CLog::Level_Warning, Kernel::g_LogModuleClass_File,
						  "File-watcher: Error in init of notifier file descriptor in file watcher thread.");
			SetDebugThreadName("File watcher");
		}

		~CWatcherThreadLinux() override
		{
			if (m_Notifier != -1 && close(m_Notifier) != 0)
				CLog::Log(CLog::Level_Warning, Kernel::g_LogModuleClass_File,
						  "File-watcher: error in close of notifier file descriptor in file watcher thread.");
			if (m_Awakener != -1 && close(m_Awakener) != 0)
				CLog::Log(CLog::Level_Warning, Kernel::g_LogModuleClass_File,
						  "File-watcher: error in close of awakener file descriptor in file watcher thread.");
		}

		bool Valid() const override { return m_Notifier != -1; }
		const CString& Root() const { return m_Root; }

		// Sets the stop flag, wakes the thread and joins it.
		void Stop()
		{
			m_Stop.store(true);
			if (m_Awakener != -1)
			{
				const u64 wake = 1;
				(void)!write(m_Awakener, &wake, sizeof(wake));
			}
			WaitForCompletion();
		}

		void Run() override;

	private:
		struct SWatch
		{
			s32 m_Descriptor;
			CString m_Directory;
		};

		bool _WatchRecursive(const CString& directory);
		void _UnwatchInside(const CString& directory);
		const SWatch* _Find(s32 descriptor) const;
		CString _EventPath(const inotify_event* event, CString* outPhysical) const;
		void _Dispatch(const u8* buffer, u32 size);

		IFileSystem* m_FileSystem;
		CString m_Root;
		CFileSystemWatcherImpl* m_Owner;
		std::atomic<bool> m_Stop;
		int m_Notifier;
		int m_Awakener;
		TArray<SWatch> m_Watches;
	};

	class CFileSystemWatcherImpl : public CFileSystemWatcher
	{
	public:
		explicit CFileSystemWatcherImpl(IFileSystem* fs) : m_FileSystem(fs) {}
		~CFileSystemWatcherImpl() override
		{
			RemoveAllWatches();
			m_Threads.Clean();
		}

		void AddWatch(const CString& path) override
		{
			const CString root = NormalizedRoot(path);
			for (u32 i = 0; i < m_Threads.Count(); ++i)
				if (m_Threads[i]->Root() == root)
					return;
			CWatcherThreadLinux* thread = QZ_NEW(CWatcherThreadLinux)(m_FileSystem, root, this);
			if (thread != nullptr && thread->Valid() && m_Threads.PushBack(thread).Valid())
			{
				thread->Start();
				return;
			}
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_File,
					  "File-watcher: Failed creating watcher thread for path \"%s\"", path.TextOrEmpty());
			QZ_DELETE(thread);
		}

		bool RemoveWatch(const CString& path) override
		{
			const CString root = NormalizedRoot(path);
			for (u32 i = 0; i < m_Threads.Count(); ++i)
			{
				if (m_Threads[i]->Root() != root)
					continue;
				CWatcherThreadLinux* thread = m_Threads[i];
				m_Threads.Remove(i);
				thread->Stop();
				QZ_DELETE(thread);
				return true;
			}
			return false;
		}

		u32 WatchCount() const override { return m_Threads.Count(); }

		void RemoveAllWatches() override
		{
			while (m_Threads.Count() > 0)
			{
				CWatcherThreadLinux* thread = m_Threads.Last();
				m_Threads.PopBack();
				thread->Stop();
				QZ_DELETE(thread);
			}
		}

	private:
		IFileSystem* m_FileSystem;
		TArray<CWatcherThreadLinux*> m_Threads;
	};

	PFileSystemWatcher CFileSystemWatcher::NewWatcher(IFileSystem* fs) { return QZ_NEW(CFileSystemWatcherImpl)(fs); }

	//----------------------------------------------------------------------------

	bool CWatcherThreadLinux::_WatchRecursive(const CString& directory)
	{
		const char* path = directory.Length() > 0 ? directory.Data() : ".";
		const int descriptor = inotify_add_watch(m_Notifier, path, kWatchMask);
		if (descriptor < 0)
		{
			fprintf(stderr, "CWatcherThreadLinux::Run : failed add watch event for directory %s\n", path);
			return false;
		}
		if (!m_Watches.PushBack(SWatch{descriptor, directory}).Valid())
		{
			inotify_rm_watch(m_Notifier, descriptor);
			return false;
		}
		DIR* dir = opendir(path);
		if (dir == nullptr)
			return true;
		bool ok = true;
		while (dirent* entry = readdir(dir))
		{
			if (entry->d_type != DT_DIR || strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
				continue;
			CString child = directory;
			child.AppendSlashAnd(entry->d_name);
			if (!_WatchRecursive(child))
			{
				ok = false;
				break;
			}
		}
		closedir(dir);
		return ok;
	}

	void CWatcherThreadLinux::_UnwatchInside(const CString& directory)
	{
		for (u32 i = m_Watches.Count(); i-- > 0;)
		{
			if (IsInside(m_Watches[i].m_Directory, directory))
			{
				inotify_rm_watch(m_Notifier, m_Watches[i].m_Descriptor);
				m_Watches.Remove(i);
			}
		}
	}

	const CWatcherThreadLinux::SWatch* CWatcherThreadLinux::_Find(s32 descriptor) const
	{
		for (u32 i = 0; i < m_Watches.Count(); ++i)
			if (m_Watches[i].m_Descriptor == descriptor)
				return &m_Watches[i];
		return nullptr;
	}

	// The reported path of an event (mapped to virtual when the watcher has a file system), and its
	// physical path; empty when its directory is not watched.
	CString CWatcherThreadLinux::_EventPath(const inotify_event* event, CString* outPhysical) const
	{
		const SWatch* watch = _Find(event->wd);
		if (watch == nullptr)
			return CString();
		CString physical = watch->m_Directory;
		physical.AppendSlashAnd(event->name);
		if (outPhysical != nullptr)
			*outPhysical = physical;
		if (m_FileSystem != nullptr)
			return m_FileSystem->PhysicalToVirtual(physical, nullptr);
		return physical;
	}

	void CWatcherThreadLinux::_Dispatch(const u8* buffer, u32 size)
	{
		CFileSystemWatcherImpl& owner = *m_Owner;
		u32 offset = 0;
		while (offset + sizeof(inotify_event) <= size)
		{
			const inotify_event* event = (const inotify_event*)(const void*)(buffer + offset);
			offset += (u32)sizeof(inotify_event) + event->len;
			if (event->wd < 0)
			{
				fprintf(stderr, "CWatcherThreadLinux::Run : event system overflow\n");
				continue;
			}
			if (event->len == 0)
				continue; // about the watched directory itself
			CString physical;
			const CString path = _EventPath(event, &physical);
			if (physical.Length() == 0)
				continue;
			const bool isDirectory = (event->mask & IN_ISDIR) != 0;
			if ((event->mask & IN_CREATE) != 0)
			{
				if (isDirectory)
					_WatchRecursive(physical);
				if (!owner.m_OnFileAdded.Empty())
					owner.m_OnFileAdded(path);
			}
			else if ((event->mask & IN_DELETE) != 0)
			{
				if (isDirectory)
					_UnwatchInside(physical);
				if (!owner.m_OnFileRemoved.Empty())
					owner.m_OnFileRemoved(path);
			}
			else if ((event->mask & IN_MODIFY) != 0)
			{
				if (!owner.m_OnFileModified.Empty())
					owner.m_OnFileModified(path);
			}
			else if ((event->mask & IN_MOVED_FROM) != 0)
			{
				if (isDirectory)
					_UnwatchInside(physical);
				// A rename inside the tree is a moved-from directly followed by its moved-to (same cookie).
				const inotify_event* next = nullptr;
				if (offset + sizeof(inotify_event) <= size)
					next = (const inotify_event*)(const void*)(buffer + offset);
				CString nextPhysical;
				const CString nextPath = next != nullptr && (next->mask & IN_MOVED_TO) != 0 &&
												 next->cookie == event->cookie && next->len > 0
											 ? _EventPath(next, &nextPhysical)
											 : CString();
				if (nextPhysical.Length() > 0)
				{
					offset += (u32)sizeof(inotify_event) + next->len;
					if ((next->mask & IN_ISDIR) != 0)
						_WatchRecursive(nextPhysical);
					if (!owner.m_OnFileRenamed.Empty())
						owner.m_OnFileRenamed(path, nextPath);
				}
				else if (!owner.m_OnFileRemoved.Empty())
					owner.m_OnFileRemoved(path);
			}
			else if ((event->mask & IN_MOVED_TO) != 0)
			{
				if (isDirectory)
					_WatchRecursive(physical);
				if (!owner.m_OnFileAdded.Empty())
					owner.m_OnFileAdded(path);
			}
		}
	}

	void CWatcherThreadLinux::Run()
	{
		pollfd fds[2] = {{m_Notifier, POLLIN, 0}, {m_Awakener, POLLIN, 0}};
		const nfds_t count = m_Awakener != -1 ? 2 : 1;
		const int timeout = m_Awakener != -1 ? -1 : 1000;
		if (_WatchRecursive(m_Root.Length() > 1 ? CString(m_Root.Data(), m_Root.Length() - 1) : m_Root))
		{
			alignas(inotify_event) u8 buffer[kEventBufferSize];
			while (!m_Stop.load())
			{
				const int ready = poll(fds, count, timeout);
				if (ready < 0)
				{
					fprintf(stderr, "CWatcherThreadLinux::Run : poll error\n");
					break;
				}
				if (ready == 0)
					continue;
				if (count == 2 && (fds[1].revents & POLLIN) != 0)
					break;
				const ssize_t bytes = read(m_Notifier, buffer, sizeof(buffer));
				if (bytes < 0)
				{
					fprintf(stderr, "CWatcherThreadLinux::Run : read error\n");
					break;
				}
				if (bytes < (ssize_t)sizeof(inotify_event))
				{
					fprintf(stderr, "CWatcherThreadLinux::Run : not enough data\n");
					continue;
				}
				_Dispatch(buffer, (u32)bytes);
			}
		}
		for (u32 i = 0; i < m_Watches.Count(); ++i)
			inotify_rm_watch(m_Notifier, m_Watches[i].m_Descriptor);
		m_Watches.Clean();
	}
}
