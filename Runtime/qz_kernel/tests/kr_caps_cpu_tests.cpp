//----------------------------------------------------------------------------
// Processor capabilities against /proc/cpuinfo and nproc; floating-point scopes;
// the scheduler's pool-size rules.
//----------------------------------------------------------------------------
#include "kr_threads_test_utils.h"
#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"
#include "layer_1/kr_caps_cpu/kr_caps_cpu_microbench.h"
#include "layer_1/kr_scheduler/kr_scheduler.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <stdio.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

using namespace QuarzelFX;
typedef CPU::CCapsCPUExtensions E;

namespace
{
	std::set<std::string> CpuInfoFlags()
	{
		std::ifstream in("/proc/cpuinfo");
		std::string line;
		std::set<std::string> flags;
		while (std::getline(in, line))
		{
			if (line.compare(0, 5, "flags") != 0)
				continue;
			std::istringstream words(line.substr(line.find(':') + 1));
			std::string w;
			while (words >> w)
				flags.insert(w);
			break;
		}
		return flags;
	}

	unsigned NProc()
	{
		FILE* p = popen("nproc", "r");
		unsigned n = 0;
		if (p != nullptr)
		{
			if (fscanf(p, "%u", &n) != 1)
				n = 0;
			pclose(p);
		}
		return n;
	}
}

TEST(CapsCpu, MatchesProcCpuInfoAndNProc)
{
	const CPU::CCaps* caps = CPU::Caps();
	ASSERT_NE(nullptr, caps);
	const std::set<std::string> flags = CpuInfoFlags();
	ASSERT_FALSE(flags.empty());
	struct SFlag
	{
		const char* m_Linux;
		E::ECapability m_Cap;
	};
	const SFlag kFlags[] = {{"sse4_1", E::SSE4_1}, {"sse4_2", E::SSE4_2}, {"avx", E::AVX},   {"avx2", E::AVX2},
							{"f16c", E::F16C},	   {"fma", E::FMA3},	 {"bmi1", E::BMI1}, {"bmi2", E::BMI2},
							{"sse2", E::SSE2},	   {"ssse3", E::SSSE3},	 {"popcnt", E::POPCNT}};
	for (const SFlag& f : kFlags)
	{
		SCOPED_TRACE(f.m_Linux);
		EXPECT_EQ(flags.count(f.m_Linux) != 0, caps->CommonExtensionsOverride().Has(f.m_Cap));
	}
	EXPECT_EQ(NProc(), caps->m_ProcessAffinity.NumBitsSet());
	cpu_set_t set;
	sched_getaffinity(0, sizeof(set), &set);
	EXPECT_EQ((u32)CPU_COUNT(&set), caps->m_ProcessAffinity.NumBitsSet());
	EXPECT_GE(caps->m_LogicalProcessorsCount, caps->m_ProcessAffinity.NumBitsSet());
	EXPECT_GE(caps->m_CoreCount, 1u);
	ASSERT_GE(caps->m_ProcessorPackagesCount, 1u);
	const CPU::SCapsCPUPackage& pkg = caps->m_ProcessorPackages[0];
	EXPECT_GT(pkg.m_Frequency, 1.0e8f);
	EXPECT_NEAR(1.0f, pkg.m_Frequency * pkg.m_CyclesToSeconds, 1.0e-4f);
	EXPECT_EQ(0xFFFFFFFFu, caps->PackageIndexFromID(0xABCDu));
	EXPECT_EQ(0u, caps->PackageIndexFromID(pkg.m_PackageID));
	// Intel packages get the "worth using" flags without benchmarks.
	if (pkg.m_Vendor == CPU::Vendor_Intel && pkg.m_Extensions.Has(E::AVX2))
	{
		EXPECT_TRUE(pkg.m_Extensions.Has(E::AVX_Fast));
		EXPECT_TRUE(pkg.m_Extensions.Has(E::AVX2_FastALU));
		EXPECT_TRUE(pkg.m_Extensions.Has(E::AVX2_FastGather));
	}
	EXPECT_STREQ("AVX2*G ", E::Name(E::AVX2_FastGather));
	EXPECT_STREQ("SSE4_1 ", E::Name(E::SSE4_1));
}

TEST(CapsCpu, FrequencyRoundsToTenMegahertz)
{
	CPU::SCapsCPUPackage pkg;
	pkg.m_Frequency = 2994.8e6f;
	EXPECT_FLOAT_EQ(2990.0e6f, pkg.Frequency());
	pkg.m_Frequency = 2995.1e6f;
	EXPECT_FLOAT_EQ(3000.0e6f, pkg.Frequency());
}

TEST(CapsCpu, OverrideMasksTheCommonSetAndNotifies)
{
	CPU::CCaps* caps = CPU::CapsForWriting();
	ASSERT_NE(nullptr, caps);
	const CPU::CCapsCPUExtensions saved = caps->CommonExtensionsOverride();
	static int s_Notified = 0;
	s_Notified = 0;
	caps->AddCapsChangedCallback([] { ++s_Notified; });
	CPU::CCapsCPUExtensions sseOnly;
	sseOnly.Set(E::SSE2);
	caps->OverrideCommonExtensions(sseOnly, true);
	EXPECT_EQ(1, s_Notified);
	EXPECT_EQ(caps->m_CommonExtensions.Has(E::SSE2) ? 1u : 0u, caps->CommonExtensionsOverride().CapSetCount());
	CPU::CCapsCPUExtensions all;
	all.m_Extensions[0] = all.m_Extensions[1] = 0xFFFFFFFFu;
	caps->OverrideCommonExtensions(all, false);
	EXPECT_EQ(1, s_Notified);
	EXPECT_TRUE(saved == caps->CommonExtensionsOverride());
}

TEST(CapsCpu, FloatingPointScopes)
{
	if (Testing::UnderValgrind())
		GTEST_SKIP() << "valgrind does not model the SSE control register";
	const bool before = CPU::CScoped_FpuEnableFastMode::FastModeIsEnabled();
	{
		CPU::CScoped_FpuEnableFastMode fast;
		EXPECT_TRUE(CPU::CScoped_FpuEnableFastMode::FastModeIsEnabled());
		volatile float tiny = 1.0e-38f;
		volatile float product = tiny * 0.01f;  // a denormal result flushes to zero
		EXPECT_EQ(0.0f, product);
	}
	EXPECT_EQ(before, CPU::CScoped_FpuEnableFastMode::FastModeIsEnabled());
	{
		CPU::CScoped_FpuEnableExceptions enabled;
		EXPECT_FALSE(CPU::CScoped_FpuDisableExceptions::ExceptionsAreDisabled());
		{
			CPU::CScoped_FpuDisableExceptions disabled;
			EXPECT_TRUE(CPU::CScoped_FpuDisableExceptions::ExceptionsAreDisabled());
			volatile float zero = 0.0f;
			volatile float inf = 1.0f / zero;  // masked: no trap
			EXPECT_TRUE(inf > 1.0f);
		}
		EXPECT_FALSE(CPU::CScoped_FpuDisableExceptions::ExceptionsAreDisabled());
	}
	EXPECT_TRUE(CPU::CScoped_FpuDisableExceptions::ExceptionsAreDisabled());  // the default state
}

TEST(CapsCpu, MicrobenchDecisionAndKernelsAgree)
{
	EXPECT_TRUE(Microbench::WidePathWins(96, 100));
	EXPECT_FALSE(Microbench::WidePathWins(95, 100));
	const CPU::CCaps* caps = CPU::Caps();
	ASSERT_NE(nullptr, caps);
	alignas(32) float f[4096];
	alignas(32) s32 n[4096];
	for (u32 i = 0; i < 4096; ++i)
	{
		f[i] = (float)(100 + i) / 4096.0f - 0.5f;
		n[i] = (s32)i - 119;
	}
	if (caps->CommonExtensionsOverride().Has(E::AVX))
	{
		EXPECT_NEAR(Microbench::_RunFpALU_SSE(f, f, f, f, 4096), Microbench::_RunFpALU_AVX(f, f, f, f, 4096), 1.0f);
	}
	if (caps->CommonExtensionsOverride().Has(E::AVX2))
	{
		EXPECT_EQ(Microbench::_RunIntALU_SSE2(n, n, n, n, 4096), Microbench::_RunIntALU_AVX2(n, n, n, n, 4096));
		EXPECT_NEAR(Microbench::_RunGather_SSE(f, f, 4096), Microbench::_RunGather_AVX2(f, f, 4096), 1.0e-2f);
	}
	EXPECT_EQ(0, Microbench::_RunIntALU_SSE2(n, n, n, n, 3));
	// A package without AVX runs no benchmark.
	CPU::SCapsCPUPackage none;
	EXPECT_FALSE(Microbench::Bench_AVX_betterThan_SSE_ALU(none));
	EXPECT_FALSE(Microbench::Bench_AVX2_betterThan_SSE2_Gather(none));
}

//----------------------------------------------------------------------------
// Scheduler pool-size rules
//----------------------------------------------------------------------------

TEST(Scheduler, HardwarePoolSizeRules)
{
	struct SCase
	{
		u32 m_Processors, m_Reserved, m_Workers;
	};
	const SCase kCases[] = {
		{8, 0, 8}, {8, 6, 2}, {8, 7, 1}, {8, 8, 1}, {8, 20, 1}, {1, 0, 1}, {32, 0, 32}, {32, 4, 28}, {0, 0, 1},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(testing::Message() << c.m_Processors << " processors, " << c.m_Reserved << " reserved");
		EXPECT_EQ(c.m_Workers, CSchedulerInternals::HardwareWorkerCount(c.m_Processors, c.m_Reserved));
	}
}

TEST(Scheduler, PoolFromHardwareAndFromMasks)
{
	const CPU::CCaps* caps = CPU::Caps();
	ASSERT_NE(nullptr, caps);
	const u32 p = caps->m_ProcessAffinity.NumBitsSet();
	struct SCase
	{
		const char* m_Name;
		u32 m_Masks[4];
		u32 m_MaskCount;
		u32 m_Reserved;
		u32 m_Workers;                // ~0u: P - reserved, at least 1
		u32 m_WorkerMasks[4];         // expected block 0 of each worker (0: the process affinity)
	};
	const SCase kCases[] = {
		{"no masks", {0}, 0, 0, ~0u, {0}},
		{"reserved threads", {0}, 0, 2, ~0u, {0}},
		{"all masks zero", {0, 0}, 2, 0, ~0u, {0}},
		{"explicit masks", {0x1, 0x0, 0x6}, 3, 0, 2, {0x1, 0x6}},
		{"explicit masks ignore reserved", {0x3, 0x4, 0x8, 0x10}, 4, 30, 4, {0x3, 0x4, 0x8, 0x10}},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Name);
		TRefPtr<Threads::CWorkerThreadPool> pool = CSchedulerInternals::_CreateThreadPoolFromHardwareProcessors(
			c.m_Masks, c.m_MaskCount, c.m_Reserved, CThreadManager::Priority_Normal, false);
		ASSERT_NE(nullptr, pool.Get());
		const u32 expected = c.m_Workers != ~0u ? c.m_Workers : CSchedulerInternals::HardwareWorkerCount(p, c.m_Reserved);
		ASSERT_EQ(expected, pool->WorkerThreadsCount());
		for (u32 w = 0; w < expected; ++w)
		{
			const CGenericAffinityMask& mask = pool->Worker(w)->Affinity();
			if (c.m_Workers == ~0u)
			{
				EXPECT_TRUE(mask == caps->m_ProcessAffinity);
				EXPECT_EQ(CThreadManager::Priority_High, pool->Worker(w)->Priority());  // hardware pool
			}
			else
			{
				EXPECT_EQ(c.m_WorkerMasks[w], mask.AffinityBlock32(0));
				EXPECT_EQ(CThreadManager::Priority_Normal, pool->Worker(w)->Priority());  // configured priority
			}
		}
	}
}

namespace
{
	class CUserPool : public Threads::CAbstractPool
	{
	public:
		void SubmitTask(Threads::CAbstractTask*) override {}
		using Threads::CAbstractPool::SubmitTask;
		const char* ThreadPoolName() const override { return "user"; }
	};
}

TEST(Scheduler, SetThreadPoolReplacesAndFallsBackToItsOwnPool)
{
	TRefPtr<Threads::CAbstractPool> initial = Scheduler::ThreadPool();
	ASSERT_NE(nullptr, initial.Get());
	const bool ownedInitially = CSchedulerInternals::OwnsThreadPool();
	TRefPtr<Threads::CAbstractPool> user(QZ_NEW(CUserPool)());
	Scheduler::SetThreadPool(user);
	EXPECT_EQ(user.Get(), Scheduler::ThreadPool().Get());
	EXPECT_FALSE(CSchedulerInternals::OwnsThreadPool());
	Scheduler::SetThreadPool(user);  // same pool: nothing
	EXPECT_EQ(user.Get(), Scheduler::ThreadPool().Get());
	Scheduler::SetThreadPool(TRefPtr<Threads::CAbstractPool>());  // drops the user pool, builds its own
	TRefPtr<Threads::CAbstractPool> own = Scheduler::ThreadPool();
	ASSERT_NE(nullptr, own.Get());
	EXPECT_NE(user.Get(), own.Get());
	EXPECT_TRUE(CSchedulerInternals::OwnsThreadPool());
	EXPECT_EQ(1u, user->RefCount());
	Scheduler::SetThreadPool(TRefPtr<Threads::CAbstractPool>());  // keeps its own pool
	EXPECT_EQ(own.Get(), Scheduler::ThreadPool().Get());
	if (!ownedInitially)
		Scheduler::SetThreadPool(initial);
}
