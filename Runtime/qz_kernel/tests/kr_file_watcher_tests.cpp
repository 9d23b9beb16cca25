#include "layer_1/kr_file/kr_file_libc.h"
#include "layer_1/kr_file/kr_file_watcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QuarzelFX;

namespace
{
	std::string Str(const CString& s) { return s.Length() > 0 ? std::string(s.Data(), s.Length()) : std::string(); }

	// Collects the watcher's calls as "added:path", "removed:path", "modified:path", "renamed:old>new".
	class CRecorder
	{
	public:
		void Added(const CString& path) { Push("added:" + Str(path)); }
		void Removed(const CString& path) { Push("removed:" + Str(path)); }
		void Modified(const CString& path) { Push("modified:" + Str(path)); }
		void Renamed(const CString& from, const CString& to) { Push("renamed:" + Str(from) + ">" + Str(to)); }

		void Subscribe(CFileSystemWatcher& watcher)
		{
			watcher.m_OnFileAdded += FastDelegate<void(const CString&)>(this, &CRecorder::Added);
			watcher.m_OnFileRemoved += FastDelegate<void(const CString&)>(this, &CRecorder::Removed);
			watcher.m_OnFileModified += FastDelegate<void(const CString&)>(this, &CRecorder::Modified);
			watcher.m_OnFileRenamed += FastDelegate<void(const CString&, const CString&)>(this, &CRecorder::Renamed);
		}

		// Waits (up to 10 s) until `event` has been seen; returns whether it was.
		bool WaitFor(const std::string& event)
		{
			const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
			while (std::chrono::steady_clock::now() < deadline)
			{
				{
					std::lock_guard<std::mutex> lock(m_Mutex);
					for (const std::string& e : m_Events)
						if (e == event)
							return true;
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(5));
			}
			return false;
		}

		std::vector<std::string> Events()
		{
			std::lock_guard<std::mutex> lock(m_Mutex);
			return m_Events;
		}

		size_t Count(const std::string& prefix)
		{
			std::lock_guard<std::mutex> lock(m_Mutex);
			size_t n = 0;
			for (const std::string& e : m_Events)
				n += e.compare(0, prefix.size(), prefix) == 0;
			return n;
		}

	private:
		void Push(const std::string& e)
		{
			std::lock_guard<std::mutex> lock(m_Mutex);
			m_Events.push_back(e);
		}
		std::mutex m_Mutex;
		std::vector<std::string> m_Events;
	};

	void WriteFile(const std::string& path, const char* text)
	{
		FILE* f = fopen(path.c_str(), "wb");
		ASSERT_NE(nullptr, f);
		fputs(text, f);
		fclose(f);
	}
}

TEST(FileWatcher, ScriptedSequence)
{
	char pattern[] = "/tmp/qz_watch_XXXXXX";
	const std::string root = mkdtemp(pattern);
	char outPattern[] = "/tmp/qz_watch_out_XXXXXX";
	const std::string outside = mkdtemp(outPattern);

	PFileSystemWatcher watcher = CFileSystemWatcher::NewWatcher(nullptr);
	ASSERT_NE(nullptr, watcher);
	CRecorder recorder;
	recorder.Subscribe(*watcher);
	watcher->AddWatch(CString(root.c_str()));
	watcher->AddWatch(CString((root + "/").c_str()));
	EXPECT_EQ(1u, watcher->WatchCount());
	// The thread sets its watches asynchronously: a probe file tells when it listens.
	for (int i = 0; i < 200 && recorder.Count("added:") == 0; ++i)
	{
		WriteFile(root + "/probe", "p");
		unlink((root + "/probe").c_str());
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	ASSERT_GT(recorder.Count("added:"), 0u);

	WriteFile(root + "/a.txt", "1");
	EXPECT_TRUE(recorder.WaitFor("added:" + root + "/a.txt"));
	EXPECT_TRUE(recorder.WaitFor("modified:" + root + "/a.txt"));

	ASSERT_EQ(0, mkdir((root + "/dir").c_str(), 0755));
	EXPECT_TRUE(recorder.WaitFor("added:" + root + "/dir"));
	std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the new directory's watch is set on the watcher thread
	WriteFile(root + "/dir/inner.txt", "2");
	EXPECT_TRUE(recorder.WaitFor("added:" + root + "/dir/inner.txt"));

	ASSERT_EQ(0, rename((root + "/a.txt").c_str(), (root + "/b.txt").c_str()));
	EXPECT_TRUE(recorder.WaitFor("renamed:" + root + "/a.txt>" + root + "/b.txt"));

	ASSERT_EQ(0, rename((root + "/b.txt").c_str(), (outside + "/b.txt").c_str()));
	EXPECT_TRUE(recorder.WaitFor("removed:" + root + "/b.txt"));
	WriteFile(outside + "/in.txt", "3");
	ASSERT_EQ(0, rename((outside + "/in.txt").c_str(), (root + "/in.txt").c_str()));
	EXPECT_TRUE(recorder.WaitFor("added:" + root + "/in.txt"));

	ASSERT_EQ(0, system(("rm -rf '" + root + "/dir'").c_str()));
	EXPECT_TRUE(recorder.WaitFor("removed:" + root + "/dir/inner.txt"));
	EXPECT_TRUE(recorder.WaitFor("removed:" + root + "/dir"));

	// One rename call, never a removal plus an addition, for the rename inside the tree.
	EXPECT_EQ(0u, recorder.Count("added:" + root + "/b.txt"));
	EXPECT_EQ(0u, recorder.Count("removed:" + root + "/a.txt"));

	EXPECT_TRUE(watcher->RemoveWatch(CString(root.c_str())));
	EXPECT_FALSE(watcher->RemoveWatch(CString(root.c_str())));
	EXPECT_EQ(0u, watcher->WatchCount());
	const size_t before = recorder.Events().size();
	WriteFile(root + "/after.txt", "4");
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_EQ(before, recorder.Events().size());
	(void)system(("rm -rf '" + root + "' '" + outside + "'").c_str());
}

TEST(FileWatcher, ReportsVirtualPathsAndStopsWithTheWatcher)
{
	char pattern[] = "/tmp/qz_watch_XXXXXX";
	const std::string root = mkdtemp(pattern);
	CFileSystem_LibC fs;
	fs.MountPack(CString(root.c_str()), CString(), false);
	CRecorder recorder;
	{
		PFileSystemWatcher watcher = CFileSystemWatcher::NewWatcher(&fs);
		recorder.Subscribe(*watcher);
		watcher->AddWatch(CString(root.c_str()));
		watcher->AddWatch(CString((root + "/../" + root.substr(5)).c_str()));
		EXPECT_EQ(1u, watcher->WatchCount());
		for (int i = 0; i < 200 && recorder.Count("added:probe") == 0; ++i)
		{
			WriteFile(root + "/probe", "p");
			unlink((root + "/probe").c_str());
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		EXPECT_GT(recorder.Count("added:probe"), 0u);
		// Dropping the last reference stops and joins the watcher threads.
	}
	(void)system(("rm -rf '" + root + "'").c_str());
}
