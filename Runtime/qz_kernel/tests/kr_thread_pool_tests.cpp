//----------------------------------------------------------------------------
// Worker pool, jobs and job graphs, execution filters, helping waits.
//----------------------------------------------------------------------------
#include "kr_threads_test_utils.h"
#include "qz_test_support.h"
#include "layer_0/kr_thread_pool/kr_async_job.h"
#include "layer_0/kr_thread_pool/kr_thread_pool.h"
#include "layer_0/kr_timers/kr_timers.h"
#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace QuarzelFX;
using namespace QuarzelFX::Threads;

namespace
{
	class CFnJob : public CAsynchronousJob
	{
	public:
		explicit CFnJob(std::function<void(SThreadContext&)> fn) : m_Fn(std::move(fn)) {}
		void _VirtualLaunch(SThreadContext& ctx) override { m_Fn(ctx); }

	private:
		std::function<void(SThreadContext&)> m_Fn;
	};

	TRefPtr<CFnJob> NewJob(std::function<void(SThreadContext&)> fn) { return TRefPtr<CFnJob>(QZ_NEW(CFnJob)(std::move(fn))); }

	TRefPtr<CWorkerThreadPool> NewPool(u32 workers)
	{
		TRefPtr<CWorkerThreadPool> pool(QZ_NEW(CWorkerThreadPool)());
		pool->SetWorkersCount(workers);
		pool->StartWorkers();
		return pool;
	}

	// Waits (without helping) until the pool's workers all sleep on the semaphore.
	bool WaitUntilAllAsleep(CWorkerThreadPool& pool)
	{
		for (int i = 0; i < 4000; ++i)
		{
			if (pool.NumWaitingThreads() == pool.WorkerThreadsCount())
				return true;
			std::this_thread::sleep_for(std::chrono::microseconds(500));
		}
		return false;
	}

	using Testing::UnderValgrind;

	class ThreadPoolTest : public ::testing::Test
	{
	protected:
		void SetUp() override { ASSERT_TRUE(CThreadsInternals::Started()); }
	};
}

TEST_F(ThreadPoolTest, SubmissionDoesNotWakeButKicksDo)
{
	TRefPtr<CWorkerThreadPool> pool = NewPool(3);
	ASSERT_TRUE(WaitUntilAllAsleep(*pool));
	// An empty queue: KickTasks wakes nobody, KickWorkers wakes everybody.
	pool->KickTasks(false);
	EXPECT_EQ(3u, pool->NumWaitingThreads());
	pool->KickWorkers(false);
	EXPECT_TRUE(WaitUntilAllAsleep(*pool));

	std::atomic<int> ran{0};
	TRefPtr<CFnJob> job = NewJob([&](SThreadContext&) { ++ran; });
	pool->SubmitTask(job.Get());
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	EXPECT_EQ(0, ran.load());
	EXPECT_EQ(1u, pool->QueuedJobsCount());
	pool->KickTasks(false);
	for (int i = 0; i < 2000 && ran.load() == 0; ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	EXPECT_EQ(1, ran.load());
}

// The window of the sleep protocol, held open: the worker has found the queue empty
// and is about to announce its sleep when a job is queued and the pool kicked (the
// kick finds no sleeper). The worker must still see the job instead of sleeping
// until the 5 s watchdog.
TEST_F(ThreadPoolTest, NoLostWakeUp_JobQueuedBetweenEmptyPopAndSleep)
{
	struct SWindow
	{
		std::atomic<int> m_Phase{0};  // 1: worker in the window, 2: job queued
	};
	SWindow window;
	TRefPtr<CWorkerThreadPool> pool(QZ_NEW(CWorkerThreadPool)());
	pool->_SetBeforeSleepHook(
		[](void* arg) {
			SWindow& w = *(SWindow*)arg;
			int expected = 0;
			if (!w.m_Phase.compare_exchange_strong(expected, 1))
				return;
			while (w.m_Phase.load() != 2)
				std::this_thread::yield();
		},
		&window);
	pool->SetWorkersCount(1);
	pool->StartWorkers();
	TRefPtr<CAbstractPool> abstractPool(pool.Get());
	while (window.m_Phase.load() != 1)
		std::this_thread::yield();
	CEvent done(false);
	TRefPtr<CFnJob> job = NewJob([&](SThreadContext&) { done.Trigger(); });
	job->AddToPool(abstractPool, nullptr);  // queued and kicked: no sleeper announced yet
	window.m_Phase = 2;
	const auto t0 = std::chrono::steady_clock::now();
	EXPECT_TRUE(done.TimedWait(3000));
	EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
}

// A job released to a sleeping pool must start at once, never after the 5 s
// watchdog kick of a long helping wait. Submissions are timed to land in every
// phase of the workers' spin-then-sleep transition (about 5 us of spinning).
TEST_F(ThreadPoolTest, NoLostWakeUp_WorstWakeLatencyFarBelowWatchdog)
{
	// One worker: no other worker can pick the job up while it misses a wake-up.
	TRefPtr<CWorkerThreadPool> pool = NewPool(1);
	TRefPtr<CAbstractPool> abstractPool(pool.Get());
	std::mt19937 rng(1234);
	std::uniform_int_distribution<int> delayNs(0, 15000);
	u64 worst = 0;
	const int kRounds = UnderValgrind() ? 200 : 5000;
	for (int round = 0; round < kRounds; ++round)
	{
		// Let the workers run out of work and go through their spin phase into sleep.
		const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(delayNs(rng));
		while (std::chrono::steady_clock::now() < until)
		{
		}
		CEvent done(false);
		std::atomic<u64> startedAt{0};
		TRefPtr<CFnJob> job = NewJob([&](SThreadContext&) {
			startedAt = Timer::MonotonicNanoseconds();
			done.Trigger();
		});
		const u64 submittedAt = Timer::MonotonicNanoseconds();
		job->AddToPool(abstractPool, nullptr);
		ASSERT_TRUE(done.TimedWait(10000)) << "round " << round << ": job never started";
		const u64 latency = startedAt.load() - submittedAt;
		worst = latency > worst ? latency : worst;
	}
	RecordProperty("worst_wake_latency_us", (int)(worst / 1000));
	EXPECT_LT(worst, 1000000000ull) << "worst wake latency " << worst / 1000 << " us";
}

TEST_F(ThreadPoolTest, ExecutionFiltersKeepJobsOffThreads)
{
	TRefPtr<CWorkerThreadPool> pool = NewPool(4);
	TRefPtr<CAbstractPool> abstractPool(pool.Get());
	EXPECT_EQ(0u, pool->ReadExecutionFilter(CThreadManager::InvalidThreadID));
	pool->WriteExecutionFilter(0xFF, 128);  // out of range: nothing
	for (u32 i = 0; i < CThreadManager::MaxThreadCount; ++i)
		EXPECT_EQ(0u, pool->ReadExecutionFilter(i));

	// Workers 0 and 1 refuse bit 1, workers 2 and 3 refuse bit 2; the main thread refuses bit 4.
	for (u32 w = 0; w < 4; ++w)
		pool->WriteExecutionFilter(w < 2 ? 1u : 2u, pool->Worker(w)->QZThreadID());
	const CThreadID self = CCurrentThread::ThreadID();
	pool->WriteExecutionFilter(4u, self);

	std::atomic<int> violations{0}, ran{0};
	const int kJobs = 3000;
	CEvent allDone(false);
	std::vector<TRefPtr<CFnJob>> jobs;
	for (int i = 0; i < kJobs; ++i)
	{
		const u32 filter = 1u << (i % 3);
		TRefPtr<CFnJob> job = NewJob([&, filter](SThreadContext&) {
			if ((pool->ReadExecutionFilter(CCurrentThread::ThreadID()) & filter) != 0)
				++violations;
			if (++ran == kJobs)
				allDone.Trigger();
		});
		job->m_ExecutionFilter = filter;
		jobs.push_back(job);
	}
	CAsynchronousJob::AddToPool(abstractPool, reinterpret_cast<const TRefPtr<CAsynchronousJob>*>(jobs.data()),
								(u32)jobs.size(), nullptr);
	CWaitObject_Event waitObject(&allDone, "filtered jobs");
	EXPECT_TRUE(pool->WaitForObject(waitObject));  // the main thread helps with jobs 1 and 2
	EXPECT_EQ(kJobs, ran.load());
	EXPECT_EQ(0, violations.load());
	pool->WriteExecutionFilter(0, self);

	// Popping skips refused jobs and keeps them first in line.
	CLockedJobQueue queue;
	TRefPtr<CFnJob> a = NewJob([](SThreadContext&) {}), b = NewJob([](SThreadContext&) {});
	a->m_ExecutionFilter = 1;
	a->AddReference();
	queue.Push(a.Get());
	b->AddReference();
	queue.Push(b.Get());
	TRefPtr<CAsynchronousJob> popped;
	queue.PopInto(popped, 1);
	EXPECT_EQ(b.Get(), popped.Get());
	queue.PopInto(popped, 0);
	EXPECT_EQ(a.Get(), popped.Get());
	queue.PopInto(popped, 0);
	EXPECT_EQ(nullptr, popped.Get());
	EXPECT_EQ(0u, queue.Count());
}

TEST_F(ThreadPoolTest, HelpingWaitRunsQueuedJobs)
{
	// A pool without workers: only the waiting thread can run the jobs.
	TRefPtr<CWorkerThreadPool> pool(QZ_NEW(CWorkerThreadPool)());
	TRefPtr<CAbstractPool> abstractPool(pool.Get());
	CEvent done(false);
	CWaitObject_Event waitObject(&done, "helped");
	std::atomic<int> ran{0};
	std::thread::id ranOn;
	bool fastMode = false;
	std::vector<TRefPtr<CFnJob>> jobs;
	for (int i = 0; i < 10; ++i)
		jobs.push_back(NewJob([&, i](SThreadContext& ctx) {
			EXPECT_EQ(pool.Get(), ctx.m_ParentPool);
			ranOn = std::this_thread::get_id();
			fastMode = CPU::CScoped_FpuEnableFastMode::FastModeIsEnabled();
			if (++ran == 10)
				done.Trigger();
			QZ_UNUSED(i);
		}));
	for (TRefPtr<CFnJob>& job : jobs)
		job->AddToPool(abstractPool, nullptr);
	EXPECT_TRUE(pool->WaitForObject(waitObject));
	EXPECT_EQ(10, ran.load());
	EXPECT_EQ(std::this_thread::get_id(), ranOn);
	EXPECT_TRUE(fastMode || UnderValgrind());

	// Timed wait of 0: runs the queued job first, then answers false (not signalled).
	ran = 0;
	TRefPtr<CFnJob> one = NewJob([&](SThreadContext&) { ++ran; });
	one->AddToPool(abstractPool, nullptr);
	EXPECT_FALSE(pool->TimedWaitForObject(waitObject, 0));
	EXPECT_EQ(1, ran.load());
	// Empty queue, not signalled, short limit.
	EXPECT_FALSE(pool->TimedWaitForObject(waitObject, 20));

	// Only jobs the waiting thread may not run: it blocks in the plain wait.
	pool->WriteExecutionFilter(8, CCurrentThread::ThreadID());
	TRefPtr<CFnJob> refused = NewJob([&](SThreadContext&) { ++ran; });
	refused->m_ExecutionFilter = 8;
	refused->AddToPool(abstractPool, nullptr);
	std::thread signaller([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
		done.Trigger();
	});
	EXPECT_TRUE(pool->TimedWaitForObject(waitObject, 5000));
	signaller.join();
	EXPECT_EQ(1, ran.load());
	EXPECT_EQ(1u, pool->QueuedJobsCount());
	pool->WriteExecutionFilter(0, CCurrentThread::ThreadID());

	// A pool that does not help never runs jobs on the waiting thread.
	pool->SetWaitsProcessesTasks(false);
	EXPECT_FALSE(pool->TimedWaitForObject(waitObject, 10));
	EXPECT_EQ(1u, pool->QueuedJobsCount());
	pool->SetWaitsProcessesTasks(true);
	EXPECT_FALSE(pool->TimedWaitForObject(waitObject, 10));
	EXPECT_EQ(0u, pool->QueuedJobsCount());
}

TEST_F(ThreadPoolTest, JobDependencies)
{
	TRefPtr<CWorkerThreadPool> pool(QZ_NEW(CWorkerThreadPool)());  // no workers: we drive it
	TRefPtr<CAbstractPool> abstractPool(pool.Get());
	SThreadContext ctx(pool.Get(), 0);
	std::vector<char> order;
	TRefPtr<CFnJob> a = NewJob([&](SThreadContext&) { order.push_back('a'); });
	TRefPtr<CFnJob> b = NewJob([&](SThreadContext&) { order.push_back('b'); });
	TRefPtr<CFnJob> c = NewJob([&](SThreadContext&) { order.push_back('c'); });
	a->WaitFor(b.Get());
	a->WaitFor(c.Get());
	a->WaitFor(nullptr);
	EXPECT_EQ(3u, a->Dependencies());
	a->m_IsExecutedInline = true;
	b->AddToPool(abstractPool, &ctx);
	c->AddToPool(abstractPool, &ctx);
	EXPECT_EQ(2u, pool->QueuedJobsCount());
	CEvent never(false);
	CWaitObject_Event w(&never, "never");
	EXPECT_FALSE(pool->TimedWaitForObject(w, 0));  // runs b (queued), then answers
	EXPECT_TRUE(pool->TimedWaitForObject(w, 0) == false);
	EXPECT_EQ((std::vector<char>{'b', 'c'}), order);
	// Both prerequisites done, but a has not been added yet: it waits for its own AddToPool.
	EXPECT_EQ(1u, a->Dependencies());
	a->AddToPool(abstractPool, &ctx);  // inline with a context: runs before returning
	EXPECT_EQ((std::vector<char>{'b', 'c', 'a'}), order);
	EXPECT_EQ(0x80000001u, a->Dependencies());
	EXPECT_EQ(0u, a->DependentCount());
	EXPECT_EQ(0u, b->DependentCount());

	{
		Testing::CAssertThrowScope throwing;
		EXPECT_THROW(a->AddToPool(abstractPool, &ctx), Testing::SAssertFailure);
	}
	EXPECT_EQ(0u, pool->QueuedJobsCount());
	a->_Reset();
	EXPECT_EQ(1u, a->Dependencies());
}

// Thousands of random DAGs: every job runs exactly once and after all of its prerequisites.
TEST_F(ThreadPoolTest, RandomJobGraphsStress)
{
	TRefPtr<CWorkerThreadPool> pool = NewPool(8);
	TRefPtr<CAbstractPool> abstractPool(pool.Get());
	SThreadContext* ctx = pool->_GetWaitForObject_ThreadContext();
	ASSERT_NE(nullptr, ctx);
	std::mt19937 rng(42);
	const int kGraphs = UnderValgrind() ? 60 : 2000;
	struct SGraph
	{
		explicit SGraph(int n) : m_Runs(n), m_Prereqs(n), m_Jobs(n) {}
		std::vector<std::atomic<int>> m_Runs;
		std::vector<std::vector<int>> m_Prereqs;
		std::vector<TRefPtr<CFnJob>> m_Jobs;
		std::atomic<int> m_Failures{0}, m_Finished{0};
		CEvent m_Done{false};
	};
	for (int g = 0; g < kGraphs; ++g)
	{
		const int n = 1 + (int)(rng() % 200);
		// On a stall the graph is leaked on purpose: its jobs may still run later.
		std::unique_ptr<SGraph> graph(new SGraph(n));
		SGraph& G = *graph;
		for (int j = 0; j < n; ++j)
		{
			G.m_Jobs[j] = NewJob([&G, j, n](SThreadContext&) {
				for (int p : G.m_Prereqs[j])
					if (G.m_Runs[p].load() != 1)
						++G.m_Failures;
				if (G.m_Runs[j].fetch_add(1) != 0)
					++G.m_Failures;
				if (++G.m_Finished == n)
					G.m_Done.Trigger();
			});
			G.m_Jobs[j]->m_IsExecutedInline = (rng() % 4) == 0;
		}
		for (int j = 1; j < n; ++j)
		{
			const int edges = (int)(rng() % 4);
			for (int e = 0; e < edges; ++e)
			{
				const int p = (int)(rng() % j);
				G.m_Prereqs[j].push_back(p);
				G.m_Jobs[j]->WaitFor(G.m_Jobs[p].Get());
			}
		}
		std::vector<int> order(n);
		for (int j = 0; j < n; ++j)
			order[j] = j;
		std::shuffle(order.begin(), order.end(), rng);
		const int mode = g % 3;  // single form with a context, pointer batch with / without
		if (mode == 0)
		{
			for (int j : order)
				G.m_Jobs[j]->AddToPool(abstractPool, ctx);
		}
		else
		{
			std::vector<CAsynchronousJob*> raw;
			for (int j : order)
				raw.push_back(G.m_Jobs[j].Get());
			CAsynchronousJob::AddToPool(abstractPool, raw.data(), (u32)raw.size(), mode == 1 ? ctx : nullptr);
		}
		CWaitObject_Event waitObject(&G.m_Done, "graph");
		if (!pool->TimedWaitForObject(waitObject, 20000))
		{
			int notRun = 0;
			for (int j = 0; j < n; ++j)
				notRun += G.m_Runs[j].load() == 0;
			graph.release();
			FAIL() << "graph " << g << " (mode " << mode << ") stalled: " << notRun << " of " << n
				   << " jobs never ran; queued " << pool->QueuedJobsCount() << ", sleeping workers "
				   << pool->NumWaitingThreads();
		}
		ASSERT_EQ(0, G.m_Failures.load()) << "graph " << g;
		for (int j = 0; j < n; ++j)
			ASSERT_EQ(1, G.m_Runs[j].load()) << "graph " << g << " job " << j;
		// Jobs may still be releasing dependents on workers: wait until they let go.
		for (int j = 0; j < n; ++j)
			while (G.m_Jobs[j]->RefCount() != 1)
				std::this_thread::yield();
	}
}

TEST_F(ThreadPoolTest, WorkersCountAndSchedules)
{
	TRefPtr<CWorkerThreadPool> pool = NewPool(4);
	EXPECT_EQ(4u, pool->ActiveWorkerThreadsCount());
	EXPECT_STREQ("Worker3", pool->Worker(3)->GetDebugThreadName());
	pool->SetWorkersCount(2);
	EXPECT_EQ(2u, pool->WorkerThreadsCount());
	EXPECT_EQ(2u, pool->ActiveWorkerThreadsCount());
	pool->SetWorkersCount(4);
	EXPECT_EQ(4u, pool->WorkerThreadsCount());
	EXPECT_EQ(2u, pool->ActiveWorkerThreadsCount());  // new workers are not started
	EXPECT_STREQ("Worker2", pool->Worker(2)->GetDebugThreadName());
	pool->StartWorkers();
	EXPECT_EQ(4u, pool->ActiveWorkerThreadsCount());

	SWorkerThreadStats stats[8];
	u32 count = 0;
	pool->FillWorkerThreadsStats(stats, 8, count);
	EXPECT_EQ(4u, count);

	// Dump: affinity blocks 1:0 as one hex number, then the priority letter.
	TRefPtr<CWorkerThreadPool> dumped(QZ_NEW(CWorkerThreadPool)());
	CGenericAffinityMask cpu0, cpu1;
	cpu0.SetAffinityBit(0);
	cpu1.SetAffinityBit(1);
	dumped->AddWorker(CThreadManager::Priority_High, &cpu0, true);
	dumped->AddWorker(CThreadManager::Priority_High, &cpu1, true);
	char text[128] = "";
	dumped->DumpThreadPool(text, sizeof(text));
	EXPECT_STREQ("[1 H] [2 H] ", text);

	// NUMA layout on {0,1,2,3}, main thread on 0, one extra worker per processor, restrained.
	CGenericAffinityMask four;
	four.SetAffinityBlock32(0, 0xF);
	CWorkerThreadPool::SNumaWorkersConfig numa;
	numa.m_Affinity = &four;
	numa.m_WorkersPriorities = CThreadManager::Priority_High;
	numa.m_MainThreadCpuId = 0;
	numa.m_AdditionalWorkersPerLogicalProcessor = 1;
	numa.m_RestrainAdditionalWorkersPriorities = true;
	TRefPtr<CWorkerThreadPool> numaPool(QZ_NEW(CWorkerThreadPool)());
	EXPECT_TRUE(numaPool->AddNUMAWorkers(numa));
	ASSERT_EQ(8u, numaPool->WorkerThreadsCount());
	const u32 expectedCpu[] = {0, 0, 1, 1, 2, 2, 3, 3};
	for (u32 i = 0; i < 8; ++i)
	{
		EXPECT_EQ(1u, numaPool->Worker(i)->Affinity().NumBitsSet());
		EXPECT_TRUE(numaPool->Worker(i)->Affinity().TestAffinityBit(expectedCpu[i]));
	}
	// Priorities of unstarted workers are the requested ones.
	EXPECT_EQ(CThreadManager::Priority_BackgroundHigh, numaPool->Worker(0)->Priority());
	EXPECT_EQ(CThreadManager::Priority_Normal, numaPool->Worker(1)->Priority());
	EXPECT_EQ(CThreadManager::Priority_High, numaPool->Worker(2)->Priority());
	EXPECT_EQ(CThreadManager::Priority_Normal, numaPool->Worker(3)->Priority());

	CGenericAffinityMask two;
	two.SetAffinityBlock32(0, 0x3);
	numa.m_Affinity = &two;
	EXPECT_TRUE(numaPool->AddNUMAWorkers(numa));
	EXPECT_EQ(2u, numaPool->WorkerThreadsCount());
	numa.m_DisableWorkerOnMainThread = true;
	EXPECT_TRUE(numaPool->AddNUMAWorkers(numa));
	EXPECT_EQ(1u, numaPool->WorkerThreadsCount());
}

namespace
{
	class CRackJob : public CAsynchronousPooledJob
	{
	public:
		void _VirtualLaunch(SThreadContext&) override {}
	};
}

TEST_F(ThreadPoolTest, JobRacks)
{
	TAsynchronousJobPool<CRackJob, 4> racks;
	std::vector<TRefPtr<CRackJob>> taken;
	for (int i = 0; i < 4; ++i)
		taken.push_back(racks.PullJob());
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ((u32)(3 - i), taken[i]->m_SelfIndex);
	TRefPtr<CRackJob> fifth = racks.PullJob();
	ASSERT_NE(nullptr, fifth.Get());
	EXPECT_NE(taken[0]->m_EntryPoint, fifth->m_EntryPoint);  // a second rack
	CRackJob* two = taken[1].Get();
	taken[1].Clear();  // back to its rack
	TRefPtr<CRackJob> again = racks.PullJob();
	EXPECT_EQ(two, again.Get());
	// A thread without id pulls from the shared chain.
	TRefPtr<CRackJob> shared;
	std::thread([&] { shared = racks.PullJob(); }).join();
	ASSERT_NE(nullptr, shared.Get());
	EXPECT_NE(taken[0]->m_EntryPoint, shared->m_EntryPoint);
	shared.Clear();
	taken.clear();
	fifth.Clear();
	again.Clear();
}

TEST_F(ThreadPoolTest, ThreadContextSeedsItsGenerators)
{
	SThreadContext ctx(nullptr, 3);
	const u32 seed = (3u | (3u << 16)) * 1812433253u;
	Random::RNG::CMersenneTwisterU32 u32Rng, floatRng;
	u32Rng.Seed(seed);
	floatRng.Seed(seed + 17001);
	for (int i = 0; i < 8; ++i)
	{
		EXPECT_EQ(u32Rng.Random(), ctx.m_RandomContext.RandomU32());
		EXPECT_EQ(floatRng.Random(), ctx.m_RandomContext.m_FloatRNG.Random());
	}
	// Workers get contexts from their index: two pools' worker 1 draw the same sequence.
	TRefPtr<CWorkerThreadPool> a(QZ_NEW(CWorkerThreadPool)()), b(QZ_NEW(CWorkerThreadPool)());
	a->SetWorkersCount(2);
	b->SetWorkersCount(2);
	EXPECT_EQ(a->Worker(1)->m_ThreadContext.m_RandomContext.RandomU32(),
			  b->Worker(1)->m_ThreadContext.m_RandomContext.RandomU32());
	EXPECT_EQ(a.Get(), a->Worker(0)->m_ThreadContext.m_ParentPool);
}

TEST_F(ThreadPoolTest, WorkerSchedulesReadAndApplied)
{
	TRefPtr<CWorkerThreadPool> pool(QZ_NEW(CWorkerThreadPool)());  // unstarted: priorities are the requested ones
	CGenericAffinityMask cpu0, cpu1;
	cpu0.SetAffinityBit(0);
	cpu1.SetAffinityBit(1);
	pool->AddWorker(CThreadManager::Priority_High, &cpu0, true);
	pool->AddWorker(CThreadManager::Priority_Normal, &cpu1, true);
	TArray<CWorkerThreadPool::SSchedule> schedules;
	pool->GetWorkersSchedule(schedules);
	ASSERT_EQ(2u, schedules.Count());
	EXPECT_EQ(CThreadManager::Priority_High, schedules[0].m_First);
	EXPECT_TRUE(schedules[1].m_Second == cpu1);

	const CThreadManager::EPriority swapped[] = {CThreadManager::Priority_Normal, CThreadManager::Priority_High};
	pool->ScheduleWorkers(TStridedMemoryView<const CThreadManager::EPriority>(swapped, 2, sizeof(swapped[0])));
	TArray<CThreadManager::EPriority> priorities;
	pool->GetWorkersSchedule(priorities);
	ASSERT_EQ(2u, priorities.Count());
	EXPECT_EQ(CThreadManager::Priority_Normal, priorities[0]);
	EXPECT_EQ(CThreadManager::Priority_High, priorities[1]);

	const CGenericAffinityMask reversed[] = {cpu1, cpu0};
	pool->ScheduleWorkers(TStridedMemoryView<const CGenericAffinityMask>(reversed, 2, sizeof(reversed[0])));
	TArray<CGenericAffinityMask> masks;
	pool->GetWorkersSchedule(masks);
	ASSERT_EQ(2u, masks.Count());
	EXPECT_TRUE(masks[0] == cpu1);
	EXPECT_TRUE(masks[1] == cpu0);

	// A view of the wrong size is refused and changes nothing.
	{
		Testing::CAssertThrowScope throwing;
		EXPECT_THROW(pool->ScheduleWorkers(TStridedMemoryView<const CThreadManager::EPriority>(swapped, 1, sizeof(swapped[0]))),
					 Testing::SAssertFailure);
	}
	pool->GetWorkersSchedule(priorities);
	EXPECT_EQ(CThreadManager::Priority_Normal, priorities[0]);
}
