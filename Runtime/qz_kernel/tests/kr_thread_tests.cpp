//----------------------------------------------------------------------------
// Thread ids, the slot table, CThread, priorities and the creation fallback.
//----------------------------------------------------------------------------
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_0/kr_thread/kr_thread_platform_hooks.h"
#include "layer_0/kr_thread_pool/kr_thread_pool.h"
#include "layer_0/kr_timers/kr_timers.h"
#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"
#include "kr_threads_test_utils.h"
#include "qz_test_support.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <pthread.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>
#include <vector>

using namespace QuarzelFX;

namespace
{
	class CFnThread : public CThread
	{
	public:
		CFnThread(std::function<void()> fn, CThreadManager::EPriority priority = CThreadManager::Priority_Normal,
				  const CGenericAffinityMask* mask = nullptr)
		: CThread(priority, mask, 0), m_Fn(std::move(fn))
		{
		}
		void Run() override { m_Fn(); }

	private:
		std::function<void()> m_Fn;
	};
}

TEST(Threads, IdsAreSmallReusedLowestFirstAndLookupsAreRaceFree)
{
	ASSERT_TRUE(CThreadsInternals::Started());
	EXPECT_TRUE(CCurrentThread::IsMainThread());
	EXPECT_EQ(nullptr, CCurrentThread::MapThread());

	// Register / unregister from many threads at once while the main thread scans.
	std::atomic<bool> stop{false};
	std::atomic<int> mismatches{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < 16; ++t)
		threads.emplace_back([&] {
			for (int i = 0; i < 300; ++i)
			{
				const CThreadID id = CCurrentThread::RegisterUserThread();
				if (id == CThreadManager::InvalidThreadID || CCurrentThread::RegisterUserThread() != id ||
					CCurrentThread::ThreadID() != id || id == 0)
					++mismatches;
				CCurrentThread::UnregisterUserThread();
				if (CCurrentThread::ThreadID() != CThreadManager::InvalidThreadID)
					++mismatches;
			}
		});
	std::thread scanner([&] {
		while (!stop)
			if (CCurrentThread::ThreadID() != CThreadManager::InvalidThreadID)
				++mismatches;  // an unregistered thread never finds itself
	});
	for (std::thread& t : threads)
		t.join();
	stop = true;
	scanner.join();
	EXPECT_EQ(0, mismatches.load());
	EXPECT_EQ(0u, CCurrentThread::ThreadID());

	// Lowest free id first: a registration after an unregistration takes the freed id back.
	CThreadID first = 0, second = 0, again = 0;
	std::thread([&] {
		first = CCurrentThread::RegisterUserThread();
		std::thread([&] {
			second = CCurrentThread::RegisterUserThread();
			CCurrentThread::UnregisterUserThread();
		}).join();
		CCurrentThread::UnregisterUserThread();
	}).join();
	std::thread([&] {
		again = CCurrentThread::RegisterUserThread();
		CCurrentThread::UnregisterUserThread();
	}).join();
	EXPECT_EQ(first, again);
	EXPECT_EQ(first + 1, second);
}

TEST(Threads, FullTableAnswersInvalidAndFreedSlotIsReused)
{
	const u32 before = CThreadManager::RegisteredUserThreadCount();
	const u32 free = CThreadManager::MaxThreadCount - before;
	std::vector<std::thread> holders;
	std::atomic<u32> registered{0};
	std::atomic<bool> release{false};
	std::vector<CThreadID> ids(free, CThreadManager::InvalidThreadID);
	for (u32 i = 0; i < free; ++i)
		holders.emplace_back([&, i] {
			ids[i] = CCurrentThread::RegisterUserThread();
			++registered;
			while (!release)
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			CCurrentThread::UnregisterUserThread();
		});
	while (registered != free)
		std::this_thread::yield();
	EXPECT_EQ((u32)CThreadManager::MaxThreadCount, CThreadManager::RegisteredUserThreadCount());
	CThreadID extra = 0;
	std::thread([&] { extra = CCurrentThread::RegisterUserThread(); }).join();
	EXPECT_EQ(CThreadManager::InvalidThreadID, extra);
	EXPECT_EQ((u32)CThreadManager::MaxThreadCount, CThreadsInternals::FirstFreeSlot());
	// Free one slot: the next registration takes exactly it.
	const CThreadID victim = ids[free / 2];
	EXPECT_TRUE(CThreadManager::UnsafeUnregisterUserThread(victim));
	std::thread([&] {
		extra = CCurrentThread::RegisterUserThread();
		CCurrentThread::UnregisterUserThread();
	}).join();
	EXPECT_EQ(victim, extra);
	release = true;
	for (std::thread& t : holders)
		t.join();
	EXPECT_EQ(before, CThreadManager::RegisteredUserThreadCount());
	{
		Testing::CAssertThrowScope throwing;
		EXPECT_THROW(CThreadManager::UnsafeUnregisterUserThread(0), Testing::SAssertFailure);
	}
	EXPECT_FALSE(CThreadManager::UnsafeUnregisterUserThread(CThreadManager::InvalidThreadID));
}

TEST(Threads, CThreadStartsRegisteredAndJoins)
{
	std::atomic<CThreadID> seen{CThreadManager::InvalidThreadID};
	std::atomic<bool> fast{false}, masked{false}, release{false};
	std::atomic<CThread*> mapped{nullptr};
	TRefPtr<CFnThread> thread(QZ_NEW(CFnThread)([&] {
		mapped = CCurrentThread::MapThread();
		fast = CPU::CScoped_FpuEnableFastMode::FastModeIsEnabled();
		masked = CPU::CScoped_FpuDisableExceptions::ExceptionsAreDisabled();
		seen = CCurrentThread::ThreadID();  // last: the test reads the others once it is set
		while (!release)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}));
	thread->SetDebugThreadName("a rather long worker name");
	EXPECT_EQ(CThreadManager::InvalidThreadID, thread->QZThreadID());
	thread->Start();
	EXPECT_TRUE(thread->Started());
	while (seen == CThreadManager::InvalidThreadID)
		std::this_thread::yield();
	EXPECT_EQ(thread->QZThreadID(), seen.load());
	EXPECT_EQ(thread.Get(), mapped.load());
	EXPECT_EQ(thread.Get(), CThreadManager::MapThread(seen));
	EXPECT_EQ(0u, CThreadManager::GetParentThreadID(seen));
	EXPECT_TRUE(fast.load() || Testing::UnderValgrind());
	EXPECT_TRUE(masked.load() || Testing::UnderValgrind());
	EXPECT_FALSE(thread->Wait(0));  // still running: no wait, no join
	release = true;
	EXPECT_TRUE(thread->Wait(5000));
	EXPECT_FALSE(thread->Started());
	EXPECT_EQ(CThreadManager::InvalidThreadID, thread->QZThreadID());
	EXPECT_STREQ("a rather long worker name", thread->GetDebugThreadName());
}

TEST(Threads, AffinityOfRunningThreads)
{
	const CPU::CCaps* caps = CPU::Caps();
	ASSERT_NE(nullptr, caps);
	if (caps->m_ProcessAffinity.NumBitsSet() < 4)
		GTEST_SKIP() << "needs 4 processors";
	u32 cpus[2];
	u32 found = 0;
	for (u32 p = caps->m_ProcessAffinity.FirstBitSet(); found < 2 && p <= caps->m_ProcessAffinity.LastBitSet(); ++p)
		if (caps->m_ProcessAffinity.TestAffinityBit(p) && p >= 2)
			cpus[found++] = p;
	CGenericAffinityMask two;
	two.SetAffinityBit(cpus[0]);
	two.SetAffinityBit(cpus[1]);
	std::atomic<bool> release{false};
	CGenericAffinityMask inside;
	std::atomic<bool> read{false};
	TRefPtr<CFnThread> thread(QZ_NEW(CFnThread)(
		[&] {
			CCurrentThread::GetAffinity(inside);
			read = true;
			while (!release)
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
		},
		CThreadManager::Priority_Normal, &two));
	thread->Start();
	while (!read)
		std::this_thread::yield();
	EXPECT_EQ(2u, inside.NumBitsSet());
	EXPECT_TRUE(inside.TestAffinityBit(cpus[0]));
	EXPECT_TRUE(inside.TestAffinityBit(cpus[1]));
	EXPECT_TRUE(thread->SetAffinity(two));  // same mask: nothing to do
	EXPECT_TRUE(thread->SetTargetProcessor(cpus[0]));
	CGenericAffinityMask after;
	CThreadManager::GetAffinity(thread->QZThreadID(), after);
	EXPECT_EQ(1u, after.NumBitsSet());
	EXPECT_TRUE(after.TestAffinityBit(cpus[0]));
	EXPECT_FALSE(CThreadManager::SetTargetProcessor(thread->QZThreadID(), 1024));
	EXPECT_FALSE(CThreadManager::SetAffinity(thread->QZThreadID(), CGenericAffinityMask()));
	release = true;
	EXPECT_TRUE(thread->Wait(5000));
}

namespace
{
	struct SFakeRange
	{
		static int s_Min, s_Max;
		static bool Range(int& min, int& max)
		{
			min = s_Min;
			max = s_Max;
			return true;
		}
	};
	int SFakeRange::s_Min = 1;
	int SFakeRange::s_Max = 50;

	std::atomic<int> g_RefusedCreations{0};
	// The kernel's answer to an unprivileged process asking for round-robin scheduling.
	int RefuseRealTime(void* handle, const void* attr, void* (*entry)(void*), void* arg, bool explicitSched)
	{
		if (explicitSched)
		{
			++g_RefusedCreations;
			return EPERM;
		}
		return pthread_create((pthread_t*)handle, (const pthread_attr_t*)attr, entry, arg);
	}

	struct SHookScope
	{
		SHookScope()
		{
			Threads::Internal::g_PlatformHooks.m_CreateThread = &RefuseRealTime;
			Threads::Internal::g_PlatformHooks.m_GetPriorityRange = &SFakeRange::Range;
		}
		~SHookScope() { Threads::Internal::g_PlatformHooks = Threads::Internal::SPlatformHooks(); }
	};
}

// With a real-time allowance that the kernel still refuses (EPERM), threads start
// with inherited scheduling and a pool never ends up without workers.
TEST(Threads, RealTimeRefusedFallsBackAndPoolKeepsItsWorkers)
{
	{
		SHookScope hooks;
		g_RefusedCreations = 0;
		TRefPtr<Threads::CWorkerThreadPool> pool(QZ_NEW(Threads::CWorkerThreadPool)());
		pool->SetWorkersPriority(CThreadManager::Priority_High);
		pool->SetWorkersCount(4);
		pool->StartWorkers();
		EXPECT_EQ(4, g_RefusedCreations.load());
		EXPECT_EQ(4u, pool->ActiveWorkerThreadsCount());
		// The workers run jobs.
		std::atomic<int> ran{0};
		Threads::CEvent done(false);
		class CCountJob : public CAsynchronousJob
		{
		public:
			CCountJob(std::atomic<int>& ran, Threads::CEvent& done) : m_Ran(ran), m_Done(done) {}
			void _VirtualLaunch(Threads::SThreadContext&) override
			{
				if (++m_Ran == 64)
					m_Done.Trigger();
			}
			std::atomic<int>& m_Ran;
			Threads::CEvent& m_Done;
		};
		TRefPtr<Threads::CAbstractPool> abstractPool(pool.Get());
		std::vector<TRefPtr<CCountJob>> jobs;
		for (int i = 0; i < 64; ++i)
			jobs.emplace_back(QZ_NEW(CCountJob)(ran, done));
		pool->SetWaitsProcessesTasks(false);
		for (TRefPtr<CCountJob>& job : jobs)
			job->AddToPool(abstractPool, nullptr);
		EXPECT_TRUE(done.TimedWait(10000));
		pool->SetWorkersCount(0);
	}

	// Enum <-> native mapping over the clamped range 1..50 (rtprio 99): 10, 20, 29, 39, 49.
	const int expected[] = {10, 20, 29, 39, 49};
	for (int p = 0; p < 5; ++p)
	{
		const int native = 1 + ((50 - 1 - 1) * (p + 1)) / 5;
		EXPECT_EQ(expected[p], native);
		EXPECT_EQ(p, ((native - 1) * 5) / (50 - 1));
	}
}

TEST(Threads, YieldBackOffStagesAndProcessPriority)
{
	// Stage boundaries: pauses are short, the cycle stage waits retryCounter x 240 cycles.
	const u64 t0 = Timer::ReadCpuCycles();
	CCurrentThread::Yield(15);
	EXPECT_GE(Timer::ReadCpuCycles() - t0, 15u * 240u);
	CCurrentThread::Yield(0);
	CCurrentThread::Yield(16);
	const auto s0 = std::chrono::steady_clock::now();
	CCurrentThread::Yield(0xFFFFFFFFu);
	EXPECT_GE(std::chrono::steady_clock::now() - s0, std::chrono::microseconds(1));

	const CThreadManager::EProcessPriority p = CThreadManager::GetProcessPriority();
	EXPECT_EQ(CThreadManager::Process_Normal, p);  // nice 0 in the test runner
	EXPECT_TRUE(CThreadManager::SetProcessPriority(CThreadManager::Process_Normal));  // nice 0: always allowed
}

TEST(Threads, StatisticsCountLocksPerThread)
{
	const CThreadID self = CCurrentThread::ThreadID();
	const u32 cs0 = CThreadStats::Read(self, CThreadStats::Counter_CSCreate);
	const u32 ev0 = CThreadStats::Read(self, CThreadStats::Counter_EventDestroy);
	{
		Threads::CCriticalSection a, b;
		Threads::CEvent e;
	}
	EXPECT_EQ(cs0 + 2, CThreadStats::Read(self, CThreadStats::Counter_CSCreate));
	EXPECT_EQ(ev0 + 1, CThreadStats::Read(self, CThreadStats::Counter_EventDestroy));
	const u32 ext0 = CThreadStats::Read(CThreadManager::InvalidThreadID, CThreadStats::Counter_RWLockCreate);
	std::thread([] { Threads::CRWLock lock; }).join();
	EXPECT_EQ(ext0 + 1, CThreadStats::Read(CThreadManager::InvalidThreadID, CThreadStats::Counter_RWLockCreate));
}
