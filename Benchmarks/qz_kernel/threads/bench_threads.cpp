//----------------------------------------------------------------------------
// bench_threads.cpp - the worker pool against oneTBB on 32 threads:
//   empty-job throughput   100000 empty jobs submitted in batches, waited for
//   fork-join latency      32 tiny jobs (one per thread) forked and joined
//   job graph              a fixed random DAG of 1000 small jobs (up to 3
//                          prerequisites each), wall time
// The pool runs 31 workers plus the helping main thread; TBB runs in an arena of
// 32 threads. Prints the ratios (kernel throughput / TBB throughput, TBB time /
// kernel time: above 1 means the kernel is faster). Jobs are reused across
// iterations once their launch is over, as pooled frame jobs are.
//----------------------------------------------------------------------------
#include "kr_main.h"
#include "layer_0/kr_thread_pool/kr_async_job.h"
#include "layer_0/kr_thread_pool/kr_thread_pool.h"

#include <benchmark/benchmark.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace QuarzelFX;
using namespace QuarzelFX::Threads;

namespace
{
	const int kThreads = 32;
	const int kEmptyJobs = 100000;
	const int kGraphJobs = 1000;

	// A small amount of arithmetic, the same in both systems.
	QZ_NOINLINE u32 Work(u32 seed)
	{
		u32 x = seed | 1;
		for (int i = 0; i < 64; ++i)
			x = x * 1664525u + 1013904223u;
		return x;
	}

	//------------------------------------------------------------------------
	// Kernel side
	//------------------------------------------------------------------------

	struct SKernel
	{
		TRefPtr<CWorkerThreadPool> m_Pool;
		TRefPtr<CAbstractPool> m_AbstractPool;
		SThreadContext* m_Context = nullptr;

		static SKernel& Get()
		{
			static SKernel s;
			if (s.m_Pool == nullptr)
			{
				s.m_Pool = QZ_NEW(CWorkerThreadPool)();
				s.m_Pool->SetWorkersCount(kThreads - 1);
				s.m_Pool->StartWorkers();
				s.m_AbstractPool = s.m_Pool.Get();
				s.m_Context = s.m_Pool->_GetWaitForObject_ThreadContext();
			}
			return s;
		}
	};

	struct SCounter
	{
		std::atomic<int> m_Left{0};
		CEvent m_Done{false};
	};

	class CEmptyJob : public CAsynchronousJob
	{
	public:
		SCounter* m_Counter = nullptr;
		void _VirtualLaunch(SThreadContext&) override
		{
			if (m_Counter->m_Left.fetch_sub(1, std::memory_order_acq_rel) == 1)
				m_Counter->m_Done.Trigger();
		}
	};

	class CGraphJob : public CAsynchronousJob
	{
	public:
		SCounter* m_Counter = nullptr;
		u32 m_Seed = 0;
		std::atomic<u32>* m_Sink = nullptr;
		void _VirtualLaunch(SThreadContext&) override
		{
			m_Sink->fetch_add(Work(m_Seed), std::memory_order_relaxed);
			if (m_Counter->m_Left.fetch_sub(1, std::memory_order_acq_rel) == 1)
				m_Counter->m_Done.Trigger();
		}
	};

	// Jobs are allocated once and reset between iterations, as frame jobs are.
	template <typename TJob>
	std::vector<TRefPtr<TJob>> MakeJobs(int count, SCounter& counter)
	{
		std::vector<TRefPtr<TJob>> jobs;
		for (int i = 0; i < count; ++i)
		{
			jobs.emplace_back(QZ_NEW(TJob)());
			jobs.back()->m_Counter = &counter;
		}
		return jobs;
	}

	// A job may be reused only once its launch is over (the worker that ran it may still be
	// releasing it after the counter reached 0): wait for that, then make it reusable.
	template <typename TJob>
	void ResetJobs(std::vector<TRefPtr<TJob>>& jobs)
	{
		for (auto& j : jobs)
		{
			while (j->Dependencies() != CAsynchronousJob::JF_Done + 1 || j->RefCount() != 1)
				CCurrentThread::Yield(16);
			j->_Reset();
		}
	}

	void RunAndWait(SKernel& k, std::vector<CAsynchronousJob*>& raw, SCounter& counter)
	{
		counter.m_Left.store((int)raw.size());
		CAsynchronousJob::AddToPool(k.m_AbstractPool, raw.data(), (u32)raw.size(), k.m_Context);
		CWaitObject_Event wait(&counter.m_Done, "bench");
		k.m_Pool->WaitForObject(wait);
	}

	void BM_Kernel_EmptyJobs(benchmark::State& state)
	{
		SKernel& k = SKernel::Get();
		SCounter counter;
		std::vector<TRefPtr<CEmptyJob>> jobs = MakeJobs<CEmptyJob>(kEmptyJobs, counter);
		std::vector<CAsynchronousJob*> raw;
		for (auto& j : jobs)
			raw.push_back(j.Get());
		for (auto _ : state)
		{
			RunAndWait(k, raw, counter);
			ResetJobs(jobs);
		}
		state.SetItemsProcessed(state.iterations() * kEmptyJobs);
	}

	void BM_Kernel_ForkJoin(benchmark::State& state)
	{
		SKernel& k = SKernel::Get();
		SCounter counter;
		std::vector<TRefPtr<CEmptyJob>> jobs = MakeJobs<CEmptyJob>(kThreads, counter);
		std::vector<CAsynchronousJob*> raw;
		for (auto& j : jobs)
			raw.push_back(j.Get());
		for (auto _ : state)
		{
			RunAndWait(k, raw, counter);
			ResetJobs(jobs);
		}
		state.SetItemsProcessed(state.iterations());
	}

	// The fixed DAG: prerequisites of each node (indices below it).
	const std::vector<std::vector<int>>& Graph()
	{
		static const std::vector<std::vector<int>> graph = [] {
			std::mt19937 rng(7);
			std::vector<std::vector<int>> g(kGraphJobs);
			for (int j = 1; j < kGraphJobs; ++j)
			{
				const int edges = (int)(rng() % 4);
				for (int e = 0; e < edges; ++e)
					g[j].push_back((int)(rng() % j));
			}
			return g;
		}();
		return graph;
	}

	void BM_Kernel_Graph(benchmark::State& state)
	{
		SKernel& k = SKernel::Get();
		SCounter counter;
		std::atomic<u32> sink{0};
		const auto& graph = Graph();
		for (auto _ : state)
		{
			// Dependencies are recorded anew each frame (the dependents lists are consumed).
			std::vector<TRefPtr<CGraphJob>> jobs = MakeJobs<CGraphJob>(kGraphJobs, counter);
			std::vector<CAsynchronousJob*> raw;
			for (int j = 0; j < kGraphJobs; ++j)
			{
				jobs[j]->m_Seed = (u32)j;
				jobs[j]->m_Sink = &sink;
				for (int p : graph[j])
					jobs[j]->WaitFor(jobs[p].Get());
				raw.push_back(jobs[j].Get());
			}
			RunAndWait(k, raw, counter);
		}
		benchmark::DoNotOptimize(sink.load());
		state.SetItemsProcessed(state.iterations() * kGraphJobs);
	}

	//------------------------------------------------------------------------
	// TBB side
	//------------------------------------------------------------------------

	tbb::task_arena& Arena()
	{
		static tbb::task_arena arena(kThreads);
		return arena;
	}

	void BM_TBB_EmptyJobs(benchmark::State& state)
	{
		for (auto _ : state)
		{
			Arena().execute([] {
				tbb::task_group tg;
				for (int i = 0; i < kEmptyJobs; ++i)
					tg.run([] {});
				tg.wait();
			});
		}
		state.SetItemsProcessed(state.iterations() * kEmptyJobs);
	}

	void BM_TBB_EmptyParallelFor(benchmark::State& state)
	{
		for (auto _ : state)
		{
			Arena().execute([] {
				tbb::parallel_for(0, kEmptyJobs, [](int i) { benchmark::DoNotOptimize(i); }, tbb::simple_partitioner());
			});
		}
		state.SetItemsProcessed(state.iterations() * kEmptyJobs);
	}

	void BM_TBB_ForkJoin(benchmark::State& state)
	{
		for (auto _ : state)
		{
			Arena().execute([] {
				tbb::parallel_for(0, kThreads, [](int i) { benchmark::DoNotOptimize(i); }, tbb::simple_partitioner());
			});
		}
		state.SetItemsProcessed(state.iterations());
	}

	// The same DAG on a task_group: each node counts its prerequisites; the node that
	// brings a successor to 0 runs it.
	void BM_TBB_Graph(benchmark::State& state)
	{
		const auto& graph = Graph();
		std::vector<std::vector<int>> successors(kGraphJobs);
		for (int j = 0; j < kGraphJobs; ++j)
			for (int p : graph[j])
				successors[p].push_back(j);
		std::vector<std::atomic<int>> pending(kGraphJobs);
		std::atomic<u32> sink{0};
		for (auto _ : state)
		{
			for (int j = 0; j < kGraphJobs; ++j)
				pending[j].store((int)graph[j].size());
			Arena().execute([&] {
				tbb::task_group tg;
				std::function<void(int)> node = [&](int j) {
					sink.fetch_add(Work((u32)j), std::memory_order_relaxed);
					for (int s : successors[j])
						if (pending[s].fetch_sub(1, std::memory_order_acq_rel) == 1)
							tg.run([&node, s] { node(s); });
				};
				for (int j = 0; j < kGraphJobs; ++j)
					if (graph[j].empty())
						tg.run([&node, j] { node(j); });
				tg.wait();
			});
		}
		benchmark::DoNotOptimize(sink.load());
		state.SetItemsProcessed(state.iterations() * kGraphJobs);
	}

	BENCHMARK(BM_Kernel_EmptyJobs)->Name("kernel/empty_jobs")->UseRealTime()->Repetitions(3);
	BENCHMARK(BM_TBB_EmptyJobs)->Name("tbb/empty_jobs")->UseRealTime()->Repetitions(3);
	BENCHMARK(BM_TBB_EmptyParallelFor)->Name("tbb/empty_parallel_for")->UseRealTime()->Repetitions(3);
	BENCHMARK(BM_Kernel_ForkJoin)->Name("kernel/fork_join")->UseRealTime()->Repetitions(3);
	BENCHMARK(BM_TBB_ForkJoin)->Name("tbb/fork_join")->UseRealTime()->Repetitions(3);
	BENCHMARK(BM_Kernel_Graph)->Name("kernel/graph_1000")->UseRealTime()->Repetitions(3);
	BENCHMARK(BM_TBB_Graph)->Name("tbb/graph_1000")->UseRealTime()->Repetitions(3);

	// Best time per iteration of each benchmark over its repetitions.
	class CRatioReporter : public benchmark::ConsoleReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			for (const Run& run : runs)
				if (run.run_type == Run::RT_Iteration && run.iterations > 0)
				{
					const std::string name = run.run_name.function_name;
					const double t = run.GetAdjustedRealTime();
					const auto found = m_Times.find(name);
					if (found == m_Times.end() || t < found->second)
						m_Times[name] = t;
				}
			ConsoleReporter::ReportRuns(runs);
		}
		std::map<std::string, double> m_Times;
	};
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	CQZKernelBase::Config config(0x100000);
	if (!TQZLibrary<CQZKernelBase>::Startup(config))
		return 1;
	CRatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	auto speedup = [&](const char* kernel, const char* tbb) {
		const auto k = reporter.m_Times.find(kernel);
		const auto t = reporter.m_Times.find(tbb);
		if (k == reporter.m_Times.end() || t == reporter.m_Times.end() || k->second <= 0)
			return -1.0;
		return t->second / k->second;
	};
	printf("\nKernel pool against oneTBB, %d threads (above 1: the kernel is faster):\n", kThreads);
	printf("  empty-job throughput   kernel / task_group    %.2f\n", speedup("kernel/empty_jobs", "tbb/empty_jobs"));
	printf("  empty-job throughput   kernel / parallel_for  %.2f\n",
		   speedup("kernel/empty_jobs", "tbb/empty_parallel_for"));
	printf("  fork-join latency      tbb time / kernel time %.2f\n", speedup("kernel/fork_join", "tbb/fork_join"));
	printf("  1000-job DAG wall time tbb time / kernel time %.2f\n", speedup("kernel/graph_1000", "tbb/graph_1000"));
	SKernel::Get().m_Pool.Clear();
	SKernel::Get().m_AbstractPool.Clear();
	TQZLibrary<CQZKernelBase>::Shutdown();
	return 0;
}
