//----------------------------------------------------------------------------
// bench_mem.cpp - the kernel allocator (default hooks) against glibc malloc and
// mimalloc: allocation and release of mixed sizes, on 1 and 32 threads. Each
// thread keeps a window of live blocks and replaces one per operation, so the
// allocators see interleaved sizes and lifetimes. Prints the time ratios after
// the Google Benchmark table; the kernel allocator should stay within 1.3x of
// glibc malloc.
//----------------------------------------------------------------------------
#include "layer_0/kr_mem/kr_mem.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <map>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	const u32 kWindow = 512;     // live blocks per thread
	const u32 kSizeCount = 4096; // pre-drawn sizes, cycled

	// Sizes from 8 bytes to 32 KiB, mostly small (a log-uniform draw), from a fixed LCG.
	const std::vector<u32>& Sizes()
	{
		static const std::vector<u32> s_Sizes = [] {
			std::vector<u32> sizes(kSizeCount);
			u32 state = 12345;
			for (u32& s : sizes)
			{
				state = state * 1664525u + 1013904223u;
				const u32 shift = 3 + (state >> 28) % 13; // 8 .. 32768
				state = state * 1664525u + 1013904223u;
				s = (1u << shift) + (state >> 16) % (1u << shift);
				if (s > 32768)
					s = 32768;
			}
			return sizes;
		}();
		return s_Sizes;
	}

	struct SKernelAllocator
	{
		static void* Alloc(size_t size) { return Mem::_RawAlloc(size, 0); }
		static void Free(void* p) { Mem::_RawFree(p); }
	};
	struct SMallocAllocator
	{
		static void* Alloc(size_t size) { return malloc(size); }
		static void Free(void* p) { free(p); }
	};
	// mimalloc's own entry points, from the library opened with local symbols.
	void* (*g_MiMalloc)(size_t) = nullptr;
	void (*g_MiFree)(void*) = nullptr;

	bool LoadMimalloc()
	{
		void* library = dlopen(QZ_MIMALLOC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
		if (library == nullptr)
			return false;
		g_MiMalloc = (void* (*)(size_t))dlsym(library, "mi_malloc");
		g_MiFree = (void (*)(void*))dlsym(library, "mi_free");
		return g_MiMalloc != nullptr && g_MiFree != nullptr;
	}

	struct SMimallocAllocator
	{
		static void* Alloc(size_t size) { return g_MiMalloc(size); }
		static void Free(void* p) { g_MiFree(p); }
	};

	template <typename TAllocator>
	void BM_MixedSizes(benchmark::State& state)
	{
		const std::vector<u32>& sizes = Sizes();
		std::vector<void*> live(kWindow, nullptr);
		u32 next = (u32)state.thread_index() * 977;
		for (u32 i = 0; i < kWindow; ++i)
			live[i] = TAllocator::Alloc(sizes[next++ % kSizeCount]);
		u32 slot = 0;
		for (auto _ : state)
		{
			TAllocator::Free(live[slot]);
			void* p = TAllocator::Alloc(sizes[next++ % kSizeCount]);
			*(volatile u8*)p = 1; // touch it, as a user would
			live[slot] = p;
			slot = (slot + 1) % kWindow;
		}
		for (void* p : live)
			TAllocator::Free(p);
		state.SetItemsProcessed(state.iterations());
	}

	BENCHMARK_TEMPLATE(BM_MixedSizes, SKernelAllocator)->Name("kernel")->Threads(1)->Threads(32)->UseRealTime()->Repetitions(5);
	BENCHMARK_TEMPLATE(BM_MixedSizes, SMallocAllocator)->Name("malloc")->Threads(1)->Threads(32)->UseRealTime()->Repetitions(5);
	BENCHMARK_TEMPLATE(BM_MixedSizes, SMimallocAllocator)->Name("mimalloc")->Threads(1)->Threads(32)->UseRealTime()->Repetitions(5);

	// Keeps the console table and notes the best time per operation of each run over its
	// repetitions (the least disturbed by other work on the machine).
	class CRatioReporter : public benchmark::ConsoleReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			for (const Run& run : runs)
				if (run.run_type == Run::RT_Iteration && run.iterations > 0)
				{
					const std::string name = run.run_name.function_name + "/threads:" + std::to_string(run.threads);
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
	if (!LoadMimalloc())
	{
		fprintf(stderr, "cannot load %s\n", QZ_MIMALLOC_LIBRARY);
		return 1;
	}
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	CRatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	auto ratio = [&](const char* a, const char* b, int threads) {
		const std::string suffix = "/threads:" + std::to_string(threads);
		const auto ia = reporter.m_Times.find(std::string(a) + suffix);
		const auto ib = reporter.m_Times.find(std::string(b) + suffix);
		if (ia == reporter.m_Times.end() || ib == reporter.m_Times.end() || ib->second <= 0)
			return -1.0;
		return ia->second / ib->second;
	};
	printf("\nTime ratios (below 1 is faster):\n");
	for (int threads : {1, 32})
		printf("  %2d thread(s): kernel / malloc %.2f   kernel / mimalloc %.2f   mimalloc / malloc %.2f\n", threads,
			   ratio("kernel", "malloc", threads), ratio("kernel", "mimalloc", threads),
			   ratio("mimalloc", "malloc", threads));
	const double k1 = ratio("kernel", "malloc", 1);
	const double k32 = ratio("kernel", "malloc", 32);
	const bool within = k1 > 0 && k1 <= 1.3 && k32 > 0 && k32 <= 1.3;
	printf("  kernel allocator within 1.3x of glibc malloc: %s\n", within ? "yes" : "NO");
	return 0;
}
