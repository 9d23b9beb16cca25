#include "kr_config_flags.h"
#include "kr_main.h"
#include "layer_0/kr_log/kr_log.h"
#include "qz_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	std::vector<std::string> g_Calls;

	class CFakeModule : public CKernelBootableModuleBase
	{
	public:
		explicit CFakeModule(int index) : m_Index(index) {}
		bool Startup(const CQZKernelBase::Config&) override
		{
			g_Calls.push_back("start " + std::to_string(m_Index));
			return !m_Fails;
		}
		void Shutdown() override { g_Calls.push_back("stop " + std::to_string(m_Index)); }
		int m_Index;
		bool m_Fails = false;
	};

	class CBootCapture : public ILogListener
	{
	public:
		void Notify(CLog::ELogLevel, u32 logClass, const char* text) override
		{
			if (logClass == CLog::kLogClassBoot)
				m_Lines.push_back(text);
		}
		std::vector<std::string> m_Lines;
	};

	struct SCaptureScope
	{
		SCaptureScope() : m_Capture(QZ_NEW(CBootCapture)()) { CLog::AddGlobalListener(PLogListener(m_Capture.Get())); }
		~SCaptureScope() { CLog::RemoveGlobalListener(PLogListener(m_Capture.Get())); }
		TRefPtr<CBootCapture> m_Capture;
	};

	bool Contains(const std::vector<std::string>& lines, const std::string& what)
	{
		for (const std::string& l : lines)
			if (l == what)
				return true;
		return false;
	}
}

// The table walk on a table of six fake modules, the first three before the banner.
TEST(KernelStartup, ModuleTableWalk)
{
	struct SCase
	{
		int m_Failing; // -1: none
		bool m_Result;
		std::vector<std::string> m_Calls;
		bool m_Banner;
		bool m_FailedLine;
	};
	const SCase kCases[] = {
		{-1, true, {"start 0", "start 1", "start 2", "start 3", "start 4", "start 5"}, true, false},
		{0, false, {"start 0", "stop 0"}, false, false},
		{2, false, {"start 0", "start 1", "start 2", "stop 2", "stop 1", "stop 0"}, false, false},
		{3, false, {"start 0", "start 1", "start 2", "start 3", "stop 3", "stop 2", "stop 1", "stop 0"}, true, false},
		{4,
		 false,
		 {"start 0", "start 1", "start 2", "start 3", "start 4", "stop 4", "stop 3", "stop 2", "stop 1", "stop 0"},
		 true,
		 true},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Failing);
		CFakeModule modules[6] = {CFakeModule(0), CFakeModule(1), CFakeModule(2),
								  CFakeModule(3), CFakeModule(4), CFakeModule(5)};
		CKernelBootableModuleBase* const table[] = {&modules[0], &modules[1], &modules[2], &modules[3],
													&modules[4], &modules[5], nullptr};
		if (c.m_Failing >= 0)
			modules[c.m_Failing].m_Fails = true;
		const Kernel::SModuleTable fake = {table, 3, "Fake", "1.0"};
		SCaptureScope capture;
		g_Calls.clear();
		bool active = false;
		EXPECT_EQ(c.m_Result, Kernel::StartupModuleTable(fake, Testing::KernelTestConfig(), active, nullptr));
		EXPECT_EQ(c.m_Result, active);
		EXPECT_EQ(c.m_Calls, g_Calls);
		const std::vector<std::string>& lines = capture.m_Capture->m_Lines;
		EXPECT_EQ(c.m_Banner, Contains(lines, "| ... BOOTING Fake v1.0 ..."));
		EXPECT_EQ(c.m_FailedLine, Contains(lines, "FAILED BOOTING Fake"));
		if (!c.m_Result)
			continue;
		// Started twice: nothing more happens; stopped: reverse order, then nothing more.
		g_Calls.clear();
		EXPECT_TRUE(Kernel::StartupModuleTable(fake, Testing::KernelTestConfig(), active, nullptr));
		EXPECT_TRUE(g_Calls.empty());
		EXPECT_TRUE(Kernel::ShutdownModuleTable(fake, active));
		EXPECT_EQ((std::vector<std::string>{"stop 5", "stop 4", "stop 3", "stop 2", "stop 1", "stop 0"}), g_Calls);
		EXPECT_FALSE(active);
		EXPECT_TRUE(Contains(lines, "| ... SHUTTING DOWN Fake ..."));
		g_Calls.clear();
		EXPECT_TRUE(Kernel::ShutdownModuleTable(fake, active));
		EXPECT_TRUE(g_Calls.empty());
	}
}

TEST(KernelStartup, CheckStaticConfigFlags)
{
	const SKernelConfigFlags& kernel = Kernel::g_BaseStaticConfig;
	EXPECT_STREQ(QZ_COMPILER_NAME, kernel.m_CompilerName);
	EXPECT_TRUE(kernel.Has(SKernelConfigFlags::Flag_IsLinux));
	EXPECT_FALSE(kernel.Has(SKernelConfigFlags::Flag_IsMacOS));
	EXPECT_TRUE(kernel.Has(SKernelConfigFlags::Flag_Is64bits));
	struct SCase
	{
		const char* m_Name;
		SKernelConfigFlags m_Other;
		bool m_Result;
		std::vector<std::string> m_Lines;
	};
	const u64 k = kernel.m_FlagsBitmask;
	const SCase kCases[] = {
		{"same", QZ_STATIC_CONFIG_FLAGS, true, {}},
		{"bit 5 only", {kernel.m_CompilerName, k ^ (1ull << 5)}, true,
		 {"Static Config Flags : Mismatching flag 'HasAnonymousAsserts': { 0, 1 }"}},
		{"bit 14", {kernel.m_CompilerName, k ^ (1ull << 14)}, false,
		 {"Static Config Flags : Mismatching flag 'IsMacOS': { 0, 1 }"}},
		{"bits 9 and 25", {kernel.m_CompilerName, k ^ (1ull << 9) ^ (1ull << 25)}, false,
		 {"Static Config Flags : Mismatching flag 'MemNoDefaultAllocators': { 0, 1 }",
		  "Static Config Flags : Mismatching flag 'IsNX': { 0, 1 }"}},
		{"compiler", {"othercc", k}, true,
		 {std::string("Static Config Flags : Mismatching compiler names: { \"") + kernel.m_CompilerName +
		  "\", \"othercc\" }"}},
		{"no compiler", {nullptr, k}, false, {"Static Config Flags : Invalid compiler names: {"}},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Name);
		struct SCapture : public ILogListener
		{
			void Notify(CLog::ELogLevel, u32 logClass, const char* text) override
			{
				if (std::string(text).find("Static Config Flags") == 0)
				{
					m_Lines.push_back(text);
					m_Classes.push_back(logClass);
				}
			}
			std::vector<std::string> m_Lines;
			std::vector<u32> m_Classes;
		};
		TRefPtr<SCapture> capture(QZ_NEW(SCapture)());
		CLog::AddGlobalListener(PLogListener(capture.Get()));
		EXPECT_EQ(c.m_Result, Kernel::CheckStaticConfigFlags(kernel, c.m_Other));
		CLog::RemoveGlobalListener(PLogListener(capture.Get()));
		ASSERT_EQ(c.m_Lines.size(), capture->m_Lines.size());
		for (size_t i = 0; i < c.m_Lines.size(); ++i)
		{
			EXPECT_EQ(0u, capture->m_Lines[i].find(c.m_Lines[i])) << capture->m_Lines[i];
			EXPECT_STREQ("???", CLog::LogClassToString(capture->m_Classes[i]));
		}
	}
}

namespace
{
	std::vector<std::string> g_BootLines;

	class CAllBootLines : public ILogListener
	{
	public:
		void Notify(CLog::ELogLevel, u32 logClass, const char* text) override
		{
			if (logClass == CLog::kLogClassBoot)
				g_BootLines.push_back(text);
		}
	};

	void AddBootCapture(void*) { CLog::AddGlobalListener(PLogListener(QZ_NEW(CAllBootLines)())); }

	std::string Boot(const char* module, const char* phase)
	{
		char text[64];
		snprintf(text, sizeof(text), "[%-25s]:%s ", module, phase);
		return text;
	}

	// Positions of `wanted` (prefixes) in `lines`, in order; -1 for a missing one.
	std::vector<int> Positions(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
	{
		std::vector<int> at;
		for (const std::string& w : wanted)
		{
			int found = -1;
			for (size_t i = 0; i < lines.size(); ++i)
				if (lines[i].compare(0, w.size(), w) == 0)
				{
					found = (int)i;
					break;
				}
			at.push_back(found);
		}
		return at;
	}
}

// Stops the test binary's kernel, runs it twice with memory tracking, and restarts it.
TEST(KernelStartup, StartStopTwice)
{
	typedef TQZLibrary<CQZKernelBase> CKernel;
	ASSERT_TRUE(CKernel::Started());
	ASSERT_TRUE(CKernel::Shutdown());
	EXPECT_FALSE(CQZKernelBase::Active());

	CQZKernelBase::Config config = Testing::KernelTestConfig();
	config.m_AddDefaultLogListeners = &AddBootCapture;
	CMemStats::EnableCounterTracking(true);
	for (int round = 0; round < 2; ++round)
	{
		SCOPED_TRACE(round);
		g_BootLines.clear();
		::testing::internal::CaptureStderr();
		ASSERT_TRUE(CKernel::Startup(config));
		EXPECT_FALSE(CKernel::Startup(config));
		const std::string refusal = ::testing::internal::GetCapturedStderr();
		EXPECT_EQ("QZ-Kernel ALREADY INITIALIZED: Cannot call Startup() multiple times without calling Shutdown() "
				  "in-between !\n",
				  refusal);
		::testing::internal::CaptureStdout();
		ASSERT_TRUE(CKernel::Shutdown());
		const std::string out = ::testing::internal::GetCapturedStdout();
		EXPECT_NE(std::string::npos, out.find("Releasing kr_mem: Clean memory state.\n")) << out;

		const std::vector<std::string> order = {
			Boot("Kernel|Log", "Startup "),
			"QuarzelFX SDK build config: ...... RELEASE",
			"Has debug asserts: .................... NO",
			"Has release asserts: ................. YES",
			"Has default mem allocators: .......... YES",
			"|",
			"| ... BOOTING Kernel v2.18.6.20573 ...",
			Boot("Kernel|PerfMonitor", "Startup "),
			Boot("Kernel|Mem", "Startup "),
			Boot("Kernel|Containers", "Startup "),
			Boot("Kernel|Asserts", "Startup "),
			"| ... SHUTTING DOWN Kernel ...",
			Boot("Kernel|Asserts", "Shutdown"),
			Boot("Kernel|Containers", "Shutdown"),
			Boot("Kernel|Mem", "Shutdown"),
			Boot("Kernel|PerfMonitor", "Shutdown"),
			Boot("Kernel|Log", "Shutdown"),
		};
		const std::vector<int> at = Positions(g_BootLines, order);
		for (size_t i = 0; i < at.size(); ++i)
		{
			EXPECT_GE(at[i], 0) << order[i];
			if (i > 0)
			{
				EXPECT_LT(at[i - 1], at[i]) << order[i];
			}
		}
	}
	CMemStats::EnableCounterTracking(false);
	::testing::internal::CaptureStderr();
	EXPECT_FALSE(CKernel::Shutdown());
	EXPECT_EQ("QZ-Kernel ALREADY RELEASED, OR NOT YET INITIALIZED: Cannot call Shutdown() multiple times without "
			  "calling Startup() in-between !\n",
			  ::testing::internal::GetCapturedStderr());
	ASSERT_TRUE(CKernel::Startup(Testing::KernelTestConfig()));
}

namespace
{
	int g_SysCalls = 0;
	int g_RawCalls = 0;
	void* CountingSysAlloc(u64 size, Mem::EAllocType)
	{
		++g_SysCalls;
		return malloc((size_t)size);
	}
	void* CountingSysRealloc(void* p, u64 size, Mem::EAllocType)
	{
		++g_SysCalls;
		return realloc(p, (size_t)size);
	}
	void CountingSysFree(void* p, Mem::EAllocType)
	{
		++g_SysCalls;
		free(p);
	}
	void* CountingRawAlloc(u64 size, u32 alignment, Mem::EAllocType)
	{
		++g_RawCalls;
		void* p = nullptr;
		return posix_memalign(&p, alignment < sizeof(void*) ? sizeof(void*) : alignment, (size_t)size) == 0 ? p : nullptr;
	}
	void* CountingRawRealloc(void* p, u64 size, u32, Mem::EAllocType)
	{
		++g_RawCalls;
		return realloc(p, (size_t)size); // 16-byte aligned by glibc, enough for the kernel's own blocks
	}
	void CountingRawFree(void* p, Mem::EAllocType)
	{
		++g_RawCalls;
		free(p);
	}
}

// The Config's allocation hooks are installed by the first module, before anything allocates.
TEST(KernelStartup, ConfigAllocationHooks)
{
	typedef TQZLibrary<CQZKernelBase> CKernel;
	ASSERT_TRUE(CKernel::Shutdown());
	struct SCase
	{
		bool m_Raw;
	};
	for (const SCase& c : {SCase{false}, SCase{true}})
	{
		SCOPED_TRACE(c.m_Raw);
		CQZKernelBase::Config config = Testing::KernelTestConfig();
		if (c.m_Raw)
		{
			config.m_Allocator_Alloc = &CountingRawAlloc;
			config.m_Allocator_Realloc = &CountingRawRealloc;
			config.m_Allocator_Free = &CountingRawFree;
		}
		else
		{
			config.m_DefaultAllocator_Alloc = &CountingSysAlloc;
			config.m_DefaultAllocator_Realloc = &CountingSysRealloc;
			config.m_DefaultAllocator_Free = &CountingSysFree;
		}
		g_SysCalls = g_RawCalls = 0;
		ASSERT_TRUE(CKernel::Startup(config));
		EXPECT_GT(c.m_Raw ? g_RawCalls : g_SysCalls, 0);
		EXPECT_EQ(0, c.m_Raw ? g_SysCalls : g_RawCalls);
		::testing::internal::CaptureStdout();
		ASSERT_TRUE(CKernel::Shutdown());
		::testing::internal::GetCapturedStdout();
	}
	ASSERT_TRUE(CKernel::Startup(Testing::KernelTestConfig()));
	// Back on the default allocator.
	g_SysCalls = g_RawCalls = 0;
	QZ_FREE(QZ_MALLOC(32));
	EXPECT_EQ(0, g_SysCalls + g_RawCalls);
}
