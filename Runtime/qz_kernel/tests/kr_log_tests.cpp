#include "layer_0/kr_containers/kr_delegates.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_log/kr_log_listeners.h"
#include "layer_0/kr_mem/kr_mem.h"
#include "layer_0/kr_string/kr_string.h"
#include "qz_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdio.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace QuarzelFX;

namespace
{
	struct SLine
	{
		CLog::ELogLevel m_Level;
		u32 m_Class;
		std::string m_Text;
	};

	class CCaptureListener : public ILogListener
	{
	public:
		void Notify(CLog::ELogLevel level, u32 logClass, const char* text) override
		{
			m_Lines.push_back({level, logClass, text != nullptr ? text : "<null>"});
		}
		std::vector<SLine> m_Lines;
	};

	// Adds a capturing global listener for the life of the scope.
	struct SCapture
	{
		SCapture() : m_Listener(QZ_NEW(CCaptureListener)()) { CLog::AddGlobalListener(PLogListener(m_Listener.Get())); }
		~SCapture() { CLog::RemoveGlobalListener(PLogListener(m_Listener.Get())); }
		std::vector<SLine>& Lines() { return m_Listener->m_Lines; }
		TRefPtr<CCaptureListener> m_Listener;
	};

	// Test trees and parallel runs share the temporary folder: each process gets its own names.
	std::string TempPath(const char* name)
	{
		return std::string(::testing::TempDir()) + "qz_" + std::to_string((long)getpid()) + "_" + name;
	}
}

TEST(Log, LevelFilterAndLongTexts)
{
	SCapture capture;
	const u32 cls = CLog::RegisterLogClass("Test|Log");
	CLog::SetGlobalLogLevel(CLog::Level_Warning);
	CLog::Log(CLog::Level_Info, cls, "dropped %d", 1);
	CLog::Log(CLog::Level_Warning, cls, "kept %d", 2);
	CLog::SetGlobalLogLevel(CLog::Level_Info);
	CLog::Log(CLog::Level_Info, cls, nullptr);
	ASSERT_EQ(1u, capture.Lines().size());
	EXPECT_EQ("kept 2", capture.Lines()[0].m_Text);
	EXPECT_EQ(cls, capture.Lines()[0].m_Class);

	// Texts that do not fit the 1024-byte stack buffer go through the 32 KiB block; longer
	// ones are cut at 32767 characters.
	const size_t kLengths[] = {1022, 1023, 5000, 32767, 40000};
	for (size_t length : kLengths)
	{
		SCOPED_TRACE(length);
		capture.Lines().clear();
		const std::string text(length, 'x');
		CLog::Log(CLog::Level_Info, cls, "%s", text.c_str());
		ASSERT_EQ(1u, capture.Lines().size());
		EXPECT_EQ(length < 32767 ? length : 32767, capture.Lines()[0].m_Text.size());
	}

	// Strings pass unformatted; an empty one passes no text.
	capture.Lines().clear();
	CLog::Log(CLog::Level_Info, cls, CString("100% %s"));
	CLog::Log(CLog::Level_Info, cls, CString());
	ASSERT_EQ(2u, capture.Lines().size());
	EXPECT_EQ("100% %s", capture.Lines()[0].m_Text);
	EXPECT_EQ("<null>", capture.Lines()[1].m_Text);
	CLog::UnregisterLogClass(cls, "Test|Log");
}

TEST(Log, ClassSlots)
{
	EXPECT_STREQ("???", CLog::LogClassToString(CLog::kInvalidLogClass));
	EXPECT_STREQ("BOOT", CLog::LogClassToString(CLog::kLogClassBoot));
	EXPECT_EQ(nullptr, CLog::LogClassToString(100000));
	EXPECT_FALSE(CLog::UnregisterLogClass(CLog::kInvalidLogClass, nullptr));

	u32 ids[4];
	const char* const kNames[] = {"Test|A", "Test|B", "Test|C", "Test|D"};
	for (int i = 0; i < 4; ++i)
		ids[i] = CLog::RegisterLogClass(kNames[i]);
	for (int i = 0; i < 4; ++i)
		EXPECT_STREQ(kNames[i], CLog::LogClassToString(ids[i]));
	EXPECT_TRUE(CLog::UnregisterLogClass(ids[1], kNames[1]));
	EXPECT_EQ(nullptr, CLog::LogClassToString(ids[1]));
	EXPECT_EQ(ids[1], CLog::RegisterLogClass("Test|Reused"));
	EXPECT_STREQ("Test|Reused", CLog::LogClassToString(ids[1]));
	// Many classes grow the slot array and keep the earlier names.
	std::vector<u32> more;
	for (int i = 0; i < 40; ++i)
		more.push_back(CLog::RegisterLogClass(("Test|Many" + std::to_string(i)).c_str()));
	EXPECT_STREQ("Test|A", CLog::LogClassToString(ids[0]));
	EXPECT_STREQ("Test|Many39", CLog::LogClassToString(more.back()));
	for (u32 id : more)
		CLog::UnregisterLogClass(id, nullptr);
	for (int i = 0; i < 4; ++i)
		CLog::UnregisterLogClass(ids[i], nullptr);
}

TEST(Log, BootMessages)
{
	SCapture capture;
	CLog::SetGlobalLogLevel(CLog::Level_None);
	CLog::LogCoreDllBootMessage("| hello");
	CLog::SetGlobalLogLevel(CLog::Level_Info);
	ASSERT_EQ(1u, capture.Lines().size());
	EXPECT_EQ("| hello", capture.Lines()[0].m_Text);
	EXPECT_EQ(CLog::kLogClassBoot, capture.Lines()[0].m_Class);

	// The bytes figure is the change of the real footprint: only counted while tracking.
	struct SCase
	{
		bool m_Tracking;
		int m_Bytes;
	};
	const SCase kCases[] = {{false, 0}, {true, 4096 + 16 + 23}};
	for (const SCase& c : kCases)
	{
		capture.Lines().clear();
		CMemStats::EnableCounterTracking(c.m_Tracking);
		CLog::LogModuleBootMessage(CLog::MBoot_StartupBegin, 0, "Test|Module");
		void* block = QZ_MALLOC(4096);
		CLog::LogModuleBootMessage(CLog::MBoot_StartupEnd, 0, "Test|Module");
		QZ_FREE(block);
		CLog::LogModuleBootMessage((CLog::EModuleBootMode)4, 0, "ignored");
		CMemStats::EnableCounterTracking(false);
		ASSERT_EQ(1u, capture.Lines().size());
		int usec = -1, bytes = -1, kb = -1;
		char name[64];
		ASSERT_EQ(4, sscanf(capture.Lines()[0].m_Text.c_str(), "[%63[^]]]:Startup  %d usec %d bytes %d KbTotal", name,
							&usec, &bytes, &kb))
			<< capture.Lines()[0].m_Text;
		EXPECT_EQ("Test|Module              ", std::string(name));
		EXPECT_GE(usec, 0);
		EXPECT_EQ(c.m_Bytes, bytes);
	}
}

namespace
{
	struct SEntries
	{
		void Add(const SLogUniqueEntry& e) { m_Entries.push_back({e.m_Name.Data(), e.m_HitCount}); }
		std::vector<std::pair<std::string, int>> m_Entries;
	};
}

TEST(Log, LogOnce)
{
	SCapture capture;
	struct SCase
	{
		bool m_LogFirst;
		size_t m_Lines;
	};
	const SCase kCases[] = {{false, 0}, {true, 2}};
	for (const SCase& c : kCases)
	{
		capture.Lines().clear();
		CLogUniqueCollection collection(c.m_LogFirst);
		collection.Touch("file.cpp(12)", "slow path");
		collection.Touch("file.cpp(40)", "slow path");
		collection.Touch("file.cpp(12)")("slow path %d", 2);
		ASSERT_EQ(c.m_Lines, capture.Lines().size());
		if (c.m_Lines != 0)
		{
			EXPECT_EQ("file.cpp(12) : slow path", capture.Lines()[0].m_Text);
		}
		SEntries visitor;
		collection.MapAll(CLogUniqueCollection::CbMapEntry(&visitor, &SEntries::Add));
		std::vector<std::pair<std::string, int>>& entries = visitor.m_Entries;
		std::sort(entries.begin(), entries.end());
		ASSERT_EQ(2u, entries.size());
		EXPECT_EQ(std::make_pair(std::string("slow path"), 2), entries[0]);
		EXPECT_EQ(std::make_pair(std::string("slow path 2"), 1), entries[1]);
	}
	// Growth past the initial 32 slots keeps every entry and its count.
	CLogUniqueCollection big(false);
	for (int round = 0; round < 2; ++round)
		for (int i = 0; i < 100; ++i)
			big.Touch("here", ("name " + std::to_string(i)).c_str());
	EXPECT_EQ(100u, big.Count());
	SEntries all;
	big.MapAll(CLogUniqueCollection::CbMapEntry(&all, &SEntries::Add));
	int total = 0;
	for (const auto& e : all.m_Entries)
		total += e.second;
	EXPECT_EQ(200, total);
	big.ClearAll();
	EXPECT_EQ(0u, big.Count());
	ASSERT_NE(nullptr, CLogReportsRegistry::Registry());
}

TEST(LogListeners, FileFormats)
{
	const u32 memClass = CLog::RegisterLogClass("Test|Mem");
	struct SCase
	{
		CLogListenerFile::EFormat m_Format;
		CLog::ELogLevel m_Level;
		const char* m_Text;
		const char* m_Expected;
	};
	const SCase kCases[] = {
		{CLogListenerFile::Format_HTML, CLog::Level_Warning, "low memory", "<div class=W>[Test|Mem]> low memory</div>\n"},
		{CLogListenerFile::Format_HTML, CLog::Level_Info, "info", "<div class=M>[Test|Mem]> info</div>\n"},
		{CLogListenerFile::Format_HTML, CLog::Level_ErrorCritical, "x", "<div class=EC>[Test|Mem]> x</div>\n"},
		{CLogListenerFile::Format_HTML, CLog::Level_None, "none", "<div class=EF>[Test|Mem]> none</div>\n"},
		// Markup in a message is escaped in HTML, so it cannot inject elements or scripts.
		{CLogListenerFile::Format_HTML, CLog::Level_Error, "<script>alert('x')</script> & \"q\"",
		 "<div class=E>[Test|Mem]> &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;</div>\n"},
		// The plain-text form writes the text as it is.
		{CLogListenerFile::Format_PlainText, CLog::Level_Error, "<b>&</b>", "[Test|Mem]> <b>&</b>\n"},
	};
	const std::string path = TempPath("kr_log_listener_test.htm");
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Text);
		{
			TRefPtr<CLogListenerFile> file(QZ_NEW(CLogListenerFile)(path.c_str(), "title <x>", c.m_Format));
			ASSERT_TRUE(file->Opened());
			file->Notify(c.m_Level, memClass, c.m_Text);
		}
		const std::string text = Testing::ReadWholeFile(path);
		EXPECT_NE(std::string::npos, text.find(c.m_Expected)) << text;
		if (c.m_Format == CLogListenerFile::Format_HTML)
		{
			EXPECT_EQ(0u, text.find("<html><head><title>title &lt;x&gt;</title>\n<style>"));
			const std::string footer = "<div class=M><center>... SHUTDOWN ...</center></div></body></html>\n";
			EXPECT_EQ(67u, footer.size());
			EXPECT_EQ(text.size() - footer.size(), text.rfind(footer));
		}
		else
		{
			EXPECT_EQ(0u, text.find("----------------------------------------------------------------------\n- QuarzelFX "
									"title <x>\n- Build Version: "));
			EXPECT_EQ(163u, text.size() - text.rfind("----------------------------------------------------------------------\n- logging"));
		}
	}
	remove(path.c_str());

	// A path that cannot be created: silent, no footer, no file.
	const std::string bad = TempPath("no_such_dir/sub/quarzel.htm");
	{
		TRefPtr<CLogListenerFile> file(QZ_NEW(CLogListenerFile)(bad.c_str(), nullptr));
		EXPECT_FALSE(file->Opened());
		file->Notify(CLog::Level_Error, memClass, "lost");
		file->WriteFooter();
	}
	EXPECT_EQ(nullptr, fopen(bad.c_str(), "rb"));
	CLog::UnregisterLogClass(memClass, nullptr);
}

TEST(LogListeners, ConsoleLine)
{
	struct SCase
	{
		bool m_Colour;
		CLog::ELogLevel m_Level;
		const char* m_Expected;
	};
	const SCase kCases[] = {
		{false, CLog::Level_Warning, "[WARN][Kernel|Mem]> text\n"},
		{false, CLog::Level_Debug, "[_DBG][Kernel|Mem]> text\n"},
		{true, CLog::Level_Warning, "\033[1;33m[WARN][Kernel|Mem]>\033[00m text\n"},
		{true, CLog::Level_ErrorInternal, "\033[1;31m[ERIN][Kernel|Mem]>\033[00m text\n"},
	};
	for (const SCase& c : kCases)
	{
		FILE* f = tmpfile();
		ASSERT_NE(nullptr, f);
		CLogListenerDebug::WriteLine(f, c.m_Colour, c.m_Level, "Kernel|Mem", "text");
		rewind(f);
		char buffer[256] = {};
		const size_t n = fread(buffer, 1, sizeof(buffer) - 1, f);
		fclose(f);
		EXPECT_EQ(std::string(c.m_Expected), std::string(buffer, n));
	}
}

namespace
{
	class CCountingLogger : public CBaseLogger
	{
	public:
		void Log(CLog::ELogLevel level, u32 logClass, const char* text) override
		{
			++m_Messages;
			CBaseLogger::Log(level, logClass, text);
		}
		int m_Messages = 0;
	};
}

TEST(Log, GlobalLoggerAndListeners)
{
	const PLogger original = CLog::GlobalLogger();
	TRefPtr<CCountingLogger> mine(QZ_NEW(CCountingLogger)());
	CLog::SetGlobalLogger(PLogger(mine.Get()));
	EXPECT_EQ(mine.Get(), CLog::GlobalLogger().Get());
	// The logger's own listeners come first, then the global ones; removal keeps the order.
	TRefPtr<CCaptureListener> own(QZ_NEW(CCaptureListener)());
	mine->AddListener(PLogListener(own.Get()));
	SCapture global;
	CLog::Log(CLog::Level_Warning, CLog::kLogClassBoot, "to both");
	EXPECT_EQ(1, mine->m_Messages);
	ASSERT_EQ(1u, own->m_Lines.size());
	ASSERT_EQ(1u, global.Lines().size());
	mine->RemoveListener(PLogListener(own.Get()));
	CLog::Log(CLog::Level_Warning, CLog::kLogClassBoot, "global only");
	EXPECT_EQ(1u, own->m_Lines.size());
	EXPECT_EQ(2u, global.Lines().size());
	// Null goes back to the default logger.
	CLog::SetGlobalLogger(nullptr);
	EXPECT_EQ(original.Get(), CLog::GlobalLogger().Get());
	CLog::Log(CLog::Level_Warning, CLog::kLogClassBoot, "default");
	EXPECT_EQ(2, mine->m_Messages);
	EXPECT_EQ(3u, global.Lines().size());
}
