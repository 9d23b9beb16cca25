//----------------------------------------------------------------------------
// bench_containers.cpp - TArray append and hash-map insert/find against the
// standard containers. Prints the time ratios (ours / standard; below 1 means
// faster) after the Google Benchmark table.
//----------------------------------------------------------------------------
#include "layer_0/kr_containers/kr_containers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace QuarzelFX;

namespace
{
	// Nanoseconds per operation of each named run (the last repetition wins).
	std::map<std::string, double>& Times()
	{
		static std::map<std::string, double> s_Times;
		return s_Times;
	}

	struct SScopedTimer
	{
		const char* m_Name;
		benchmark::State& m_State;
		u64 m_OpsPerIteration;
		std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
		~SScopedTimer()
		{
			const double ns =
				std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - m_Start).count();
			const double ops = (double)m_State.iterations() * (double)m_OpsPerIteration;
			Times()[m_Name] = ops > 0 ? ns / ops : 0.0;
			m_State.SetItemsProcessed((int64_t)ops);
		}
	};

	const std::vector<u32>& Keys(u32 count)
	{
		static std::map<u32, std::vector<u32>> s_Keys;
		std::vector<u32>& keys = s_Keys[count];
		if (keys.empty())
		{
			std::mt19937 rng(1234);
			keys.resize(count);
			for (u32& k : keys)
				k = rng() & 0x7FFFFFFFu; // never the reserved values of the fast map
		}
		return keys;
	}

	// Key/value entry of the fast map (the key identifies it).
	struct SEntry
	{
		u32 m_Key;
		u32 m_Value;
	};
	struct SEntryTraits
	{
		typedef TFastHashMapDefaultController<CFastHashMapProbe_PseudoQuadratic, 32, 16> Controller;
		static constexpr SEntry Invalid = {0xFFFFFFFFu, 0};
		static constexpr SEntry Probe = {0xFFFFFFFEu, 0};
		static u32 Hash(const SEntry& e) { return TTypeHasher<u32>::Hash(e.m_Key); }
		static bool Equal(const SEntry& a, const SEntry& b) { return a.m_Key == b.m_Key; }
	};
	typedef TFastHashMap<SEntry, SEntryTraits> CFastMap;

	constexpr u32 kAppendCount = 100000;
}

static void BM_Append_TArray(benchmark::State& state)
{
	SScopedTimer timer{"append_ours", state, kAppendCount};
	for (auto _ : state)
	{
		TArray<u32> a;
		for (u32 i = 0; i < kAppendCount; ++i)
			a.PushBack(i);
		benchmark::DoNotOptimize(a.Data());
	}
}

static void BM_Append_Vector(benchmark::State& state)
{
	SScopedTimer timer{"append_std", state, kAppendCount};
	for (auto _ : state)
	{
		std::vector<u32> a;
		for (u32 i = 0; i < kAppendCount; ++i)
			a.push_back(i);
		benchmark::DoNotOptimize(a.data());
	}
}

template <u32 kCount>
static void BM_Insert_FastHashMap(benchmark::State& state)
{
	const std::vector<u32>& keys = Keys(kCount);
	SScopedTimer timer{kCount < 100000 ? "insert_fast_small" : "insert_fast_large", state, kCount};
	for (auto _ : state)
	{
		CFastMap map;
		for (u32 k : keys)
			map.Insert(SEntry{k, k});
		benchmark::DoNotOptimize(map.Count());
	}
}

template <u32 kCount>
static void BM_Insert_HashMap(benchmark::State& state)
{
	const std::vector<u32>& keys = Keys(kCount);
	SScopedTimer timer{kCount < 100000 ? "insert_chained_small" : "insert_chained_large", state, kCount};
	for (auto _ : state)
	{
		THashMap<u32, u32> map(kCount);
		for (u32 k : keys)
			map.Insert(k, k);
		benchmark::DoNotOptimize(map.Count());
	}
}

template <u32 kCount>
static void BM_Insert_UnorderedMap(benchmark::State& state)
{
	const std::vector<u32>& keys = Keys(kCount);
	SScopedTimer timer{kCount < 100000 ? "insert_std_small" : "insert_std_large", state, kCount};
	for (auto _ : state)
	{
		std::unordered_map<u32, u32> map;
		for (u32 k : keys)
			map.insert({k, k});
		benchmark::DoNotOptimize(map.size());
	}
}

// Finds: half hits, half misses, in a shuffled order.
template <u32 kCount>
static std::vector<u32> Probes()
{
	const std::vector<u32>& keys = Keys(kCount);
	std::vector<u32> probes;
	std::mt19937 rng(99);
	for (u32 i = 0; i < kCount; ++i)
		probes.push_back((i & 1) ? keys[rng() % kCount] : (rng() | 0x80000000u) - 2); // misses: top bit set
	return probes;
}

template <u32 kCount>
static void BM_Find_FastHashMap(benchmark::State& state)
{
	CFastMap map;
	for (u32 k : Keys(kCount))
		map.Insert(SEntry{k, k});
	const std::vector<u32> probes = Probes<kCount>();
	SScopedTimer timer{kCount < 100000 ? "find_fast_small" : "find_fast_large", state, kCount};
	for (auto _ : state)
	{
		u32 found = 0;
		for (u32 k : probes)
			found += map.IndexOf(SEntry{k, 0}).Valid();
		benchmark::DoNotOptimize(found);
	}
}

template <u32 kCount>
static void BM_Find_HashMap(benchmark::State& state)
{
	THashMap<u32, u32> map(kCount);
	for (u32 k : Keys(kCount))
		map.Insert(k, k);
	const std::vector<u32> probes = Probes<kCount>();
	SScopedTimer timer{kCount < 100000 ? "find_chained_small" : "find_chained_large", state, kCount};
	for (auto _ : state)
	{
		u32 found = 0;
		for (u32 k : probes)
			found += map.Find(k) != nullptr;
		benchmark::DoNotOptimize(found);
	}
}

template <u32 kCount>
static void BM_Find_UnorderedMap(benchmark::State& state)
{
	std::unordered_map<u32, u32> map;
	for (u32 k : Keys(kCount))
		map.insert({k, k});
	const std::vector<u32> probes = Probes<kCount>();
	SScopedTimer timer{kCount < 100000 ? "find_std_small" : "find_std_large", state, kCount};
	for (auto _ : state)
	{
		u32 found = 0;
		for (u32 k : probes)
			found += map.find(k) != map.end();
		benchmark::DoNotOptimize(found);
	}
}

BENCHMARK(BM_Append_TArray);
BENCHMARK(BM_Append_Vector);
BENCHMARK_TEMPLATE(BM_Insert_FastHashMap, 1000);
BENCHMARK_TEMPLATE(BM_Insert_HashMap, 1000);
BENCHMARK_TEMPLATE(BM_Insert_UnorderedMap, 1000);
BENCHMARK_TEMPLATE(BM_Insert_FastHashMap, 1000000);
BENCHMARK_TEMPLATE(BM_Insert_HashMap, 1000000);
BENCHMARK_TEMPLATE(BM_Insert_UnorderedMap, 1000000);
BENCHMARK_TEMPLATE(BM_Find_FastHashMap, 1000);
BENCHMARK_TEMPLATE(BM_Find_HashMap, 1000);
BENCHMARK_TEMPLATE(BM_Find_UnorderedMap, 1000);
BENCHMARK_TEMPLATE(BM_Find_FastHashMap, 1000000);
BENCHMARK_TEMPLATE(BM_Find_HashMap, 1000000);
BENCHMARK_TEMPLATE(BM_Find_UnorderedMap, 1000000);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::map<std::string, double>& t = Times();
	auto ratio = [&](const std::string& a, const std::string& b) {
		return t.count(a) && t.count(b) && t[b] > 0 ? t[a] / t[b] : 0.0;
	};
	printf("\nTime ratios (ours / standard, below 1 is faster):\n");
	printf("  TArray append / std::vector: %.2f\n", ratio("append_ours", "append_std"));
	for (const char* size : {"small", "large"})
	{
		const std::string s = size;
		printf("  %s maps (%s keys): insert TFastHashMap %.2f, THashMap %.2f; find TFastHashMap %.2f, THashMap %.2f "
			   "(vs std::unordered_map)\n",
			   size, s == "small" ? "1000" : "1000000", ratio("insert_fast_" + s, "insert_std_" + s),
			   ratio("insert_chained_" + s, "insert_std_" + s), ratio("find_fast_" + s, "find_std_" + s),
			   ratio("find_chained_" + s, "find_std_" + s));
	}
	return 0;
}
