//----------------------------------------------------------------------------
// bench_strings.cpp - string-id interning on 1 and 32 threads, and CString
// formatting against the C library's snprintf. Prints the ratios after the
// Google Benchmark table.
//----------------------------------------------------------------------------
#include "kr_main.h"
#include "layer_0/kr_string/kr_string.h"
#include "layer_0/kr_string/kr_string_id.h"

#include <benchmark/benchmark.h>

#include <stdarg.h>
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	typedef std::chrono::steady_clock Clock;

	// Wall-clock nanoseconds per operation of each named run, over all its threads.
	struct SRunTimes
	{
		std::mutex m_Lock;
		std::map<std::string, double> m_NsPerOp;
		std::map<std::string, std::pair<double, double>> m_Pending;  // longest thread time, total ops
	};
	SRunTimes& Times()
	{
		static SRunTimes s_Times;
		return s_Times;
	}

	void Record(const std::string& name, double ns, double ops, bool lastThread)
	{
		SRunTimes& t = Times();
		std::lock_guard<std::mutex> lock(t.m_Lock);
		std::pair<double, double>& p = t.m_Pending[name];
		p.first = std::max(p.first, ns);
		p.second += ops;
		if (lastThread)
		{
			t.m_NsPerOp[name] = p.second > 0 ? p.first / p.second : 0.0;
			p = std::make_pair(0.0, 0.0);
		}
	}

	const std::vector<std::string>& KnownTexts()
	{
		static std::vector<std::string> s_Texts = [] {
			std::vector<std::string> texts;
			for (int i = 0; i < 4096; ++i)
				texts.push_back("Layer_" + std::to_string(i) + ".Attributes.Color");
			return texts;
		}();
		return s_Texts;
	}

	std::atomic<u32> g_Epoch{0};
	std::atomic<int> g_Finished{0};

	// Records one thread's share of a multi-threaded run; the last thread to finish closes it.
	void FinishThreadedRun(benchmark::State& state, const std::string& name, Clock::time_point start)
	{
		const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
		state.SetItemsProcessed(state.iterations());
		const bool last = g_Finished.fetch_add(1) + 1 == state.threads();
		Record(name, ns, (double)state.iterations(), last);
		if (last)
			g_Finished = 0;
	}

	// Every thread interns the same 4096 known texts: the read-locked lookup path.
	void BM_InternKnown(benchmark::State& state)
	{
		const std::vector<std::string>& texts = KnownTexts();
		for (const std::string& t : texts)
			benchmark::DoNotOptimize(CStringId(t.c_str()).Id());
		const std::string name = "known_" + std::to_string(state.threads());
		const Clock::time_point start = Clock::now();
		u32 i = (u32)state.thread_index() * 131;
		for (auto _ : state)
		{
			benchmark::DoNotOptimize(CStringId(texts[i & 4095].c_str()).Id());
			++i;
		}
		FinishThreadedRun(state, name, start);
	}

	// Every thread interns texts nobody has seen: the write-locked insertion path. Half of them
	// are shared between threads (racing to add the same text), half are the thread's own.
	void BM_InternNew(benchmark::State& state)
	{
		const u32 epoch = g_Epoch.fetch_add(1);
		const std::string name = "new_" + std::to_string(state.threads());
		char text[96];
		const Clock::time_point start = Clock::now();
		u32 i = 0;
		for (auto _ : state)
		{
			if ((i & 1) != 0)
				snprintf(text, sizeof(text), "new.%u.t%d.%u", epoch, state.thread_index(), i);
			else
				snprintf(text, sizeof(text), "new.%u.shared.%u", epoch, i);
			benchmark::DoNotOptimize(CStringId(text).Id());
			++i;
		}
		FinishThreadedRun(state, name, start);
	}

	template <typename Fn>
	void TimeSingle(benchmark::State& state, const char* name, Fn fn)
	{
		const Clock::time_point start = Clock::now();
		for (auto _ : state)
			fn();
		const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
		state.SetItemsProcessed(state.iterations());
		Record(name, ns, (double)state.iterations(), true);
	}

	void BM_FormatCString(benchmark::State& state)
	{
		int i = 0;
		TimeSingle(state, "format_cstring", [&] {
			CString s = CString::Format("Layer %d: %s at %.3f (%08x)", i, "Spawner", i * 0.25, i * 2654435761u);
			benchmark::DoNotOptimize(s.Data());
			++i;
		});
	}

	void BM_FormatSnprintf(benchmark::State& state)
	{
		int i = 0;
		char buffer[3200];
		TimeSingle(state, "format_snprintf", [&] {
			snprintf(buffer, sizeof(buffer), "Layer %d: %s at %.3f (%08x)", i, "Spawner", i * 0.25, i * 2654435761u);
			benchmark::DoNotOptimize(buffer);
			++i;
		});
	}

	CString KernelFormat(const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		CString result = CString::VAFormat(format, args);
		va_end(args);
		return result;
	}

	void BM_FormatKernelEngine(benchmark::State& state)
	{
		int i = 0;
		TimeSingle(state, "format_engine", [&] {
			CString s = KernelFormat("Layer %d: %s at %.3f (%08x)", i, "Spawner", i * 0.25, i * 2654435761u);
			benchmark::DoNotOptimize(s.Data());
			++i;
		});
	}
}

BENCHMARK(BM_InternKnown)->Threads(1)->Threads(32)->UseRealTime();
BENCHMARK(BM_InternNew)->Threads(1)->Threads(32)->UseRealTime();
BENCHMARK(BM_FormatCString);
BENCHMARK(BM_FormatSnprintf);
BENCHMARK(BM_FormatKernelEngine);

int main(int argc, char** argv)
{
	if (!TQZLibrary<CQZKernelBase>::Startup(CQZKernelBase::Config(0x100000)))
	{
		fprintf(stderr, "The kernel did not start\n");
		return 1;
	}
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::map<std::string, double>& t = Times().m_NsPerOp;
	auto ratio = [&](const std::string& a, const std::string& b) {
		return t.count(a) && t.count(b) && t[b] > 0 ? t[a] / t[b] : 0.0;
	};
	printf("\nString ids, wall-clock time per interning (32 threads / 1 thread; below 1 scales):\n");
	printf("  known texts (read lock): %.2f\n", ratio("known_32", "known_1"));
	printf("  new texts (write lock):  %.2f\n", ratio("new_32", "new_1"));
	printf("Formatting, time ratios (below 1 is faster):\n");
	printf("  CString::Format / snprintf:           %.2f\n", ratio("format_cstring", "format_snprintf"));
	printf("  CString::VAFormat (engine) / snprintf: %.2f\n", ratio("format_engine", "format_snprintf"));
	TQZLibrary<CQZKernelBase>::Shutdown();
	return 0;
}
