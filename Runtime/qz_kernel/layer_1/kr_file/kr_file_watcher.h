//----------------------------------------------------------------------------
// kr_file_watcher.h - watches directory trees and reports added, removed,
// modified and renamed files through callback chains.
// Threads: each watched root is served by a thread of its own; subscribers are
// called on those threads and must be thread-safe. AddWatch, RemoveWatch and
// RemoveAllWatches are called from one thread at a time.
//----------------------------------------------------------------------------
#pragma once

#include "kr_refptr.h"
#include "layer_0/kr_containers/kr_callbacks.h"
#include "layer_0/kr_string/kr_string.h"

namespace QuarzelFX
{
	class IFileSystem;
	QZ_DECLARE_REFPTRCLASS(FileSystemWatcher);

	class CFileSystemWatcher : public CRefCountedObject
	{
	public:
		// Paths are virtual (mapped through the watcher's file system) when it has one, physical otherwise.
		TCallbackChain<void(const CString&)> m_OnFileAdded;
		TCallbackChain<void(const CString&)> m_OnFileRemoved;
		TCallbackChain<void(const CString&)> m_OnFileModified;
		TCallbackChain<void(const CString&, const CString&)> m_OnFileRenamed; // old path, new path

		~CFileSystemWatcher() override {}

		// Watches the tree below `path` (one thread per root; a root already watched is left alone).
		virtual void AddWatch(const CString& path) = 0;
		// Stops watching that root; false when it was not watched.
		virtual bool RemoveWatch(const CString& path) = 0;
		// Number of watched roots.
		virtual u32 WatchCount() const = 0;
		virtual void RemoveAllWatches() = 0;

		// The platform's watcher (null when it cannot be created). `fs` may be null.
		static PFileSystemWatcher NewWatcher(IFileSystem* fs);
	};
}
