//----------------------------------------------------------------------------
// bench_maths_core.cpp - curve evaluation and random fills against baselines.
// Curves: samples/s of a float1 Linear curve (3, 8, 64 keys) against a scalar
// std::upper_bound evaluation. Random: SFMT batch fill GB/s against
// std::mt19937 and memset. Prints the ratios (ours / baseline) at the end.
//----------------------------------------------------------------------------
#include "qz_maths/maths_interpolable.h"
#include "qz_maths/maths_random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	std::map<std::string, double>& Rates()
	{
		static std::map<std::string, double> r;
		return r;
	}

	struct SCurveData
	{
		std::vector<float> m_Keys;
		std::vector<CFloat1> m_Values;
		std::vector<float> m_Times;
		explicit SCurveData(u32 keys)
		{
			std::mt19937 rng(keys);
			float t = 0;
			for (u32 k = 0; k < keys; k++)
			{
				m_Keys.push_back(t);
				m_Values.push_back(CFloat1(float(rng() % 1000) * 0.01f));
				t += 0.1f + float(rng() % 100) * 0.01f;
			}
			for (u32 i = 0; i < 4096; i++)
				m_Times.push_back(float(rng() % 100000) * 1e-5f * t);
		}
	};

	template <typename TBody>
	void Measure(benchmark::State& state, const std::string& name, double unitsPerIteration, TBody body)
	{
		const auto start = std::chrono::steady_clock::now();
		for (auto _ : state)
			body();
		const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		Rates()[name] = seconds > 0 ? double(state.iterations()) * unitsPerIteration / seconds : 0.0;
	}

	void BM_Curve_Ours(benchmark::State& state)
	{
		const u32 keys = u32(state.range(0));
		const SCurveData d(keys);
		const CInterpolableVectorArray::EInterpolator mode = CInterpolableVectorArray::Interpolator_Linear;
		const float inf = std::numeric_limits<float>::infinity();
		const TInterpolableVectorArrayView<const CFloat1> view(
		    TMemoryView<const float>(d.m_Keys.data(), keys), TMemoryView<const CFloat1>(d.m_Values.data(), keys),
		    TMemoryView<const CFloat1>(), &mode, CFloat1(-inf), CFloat1(inf));
		std::vector<CFloat1> out(d.m_Times.size());
		Measure(state, "curve_ours_" + std::to_string(keys), double(out.size()),
		        [&]
		        {
			        view.EvalArray(TStridedMemoryView<CFloat1, -1>(out.data(), u32(out.size())),
			                       TMemoryView<const float>(d.m_Times.data(), u32(d.m_Times.size())));
			        benchmark::DoNotOptimize(out.data());
		        });
		state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(out.size()));
	}

	void BM_Curve_UpperBound(benchmark::State& state)
	{
		const u32 keys = u32(state.range(0));
		const SCurveData d(keys);
		std::vector<float> out(d.m_Times.size());
		Measure(state, "curve_ub_" + std::to_string(keys), double(out.size()),
		        [&]
		        {
			        const float* k = d.m_Keys.data();
			        for (size_t i = 0; i < d.m_Times.size(); i++)
			        {
				        const float t = std::min(std::max(d.m_Times[i], k[0]), k[keys - 1]);
				        size_t s = size_t(std::upper_bound(k, k + keys, t) - k);
				        s = s == 0 ? 0 : std::min<size_t>(s - 1, keys - 2);
				        const float f = (t - k[s]) / (k[s + 1] - k[s]);
				        out[i] = (d.m_Values[s + 1].x() - d.m_Values[s].x()) * f + d.m_Values[s].x();
			        }
			        benchmark::DoNotOptimize(out.data());
		        });
		state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(out.size()));
	}

	const size_t kFillBytes = 256 * 1024;

	void BM_Fill_Sfmt(benchmark::State& state)
	{
		Random::RNG::CMersenneTwisterU32 g;
		std::vector<u32> buf(kFillBytes / 4);
		Measure(state, "fill_sfmt", double(kFillBytes),
		        [&]
		        {
			        g.BatchRandom(TMemoryView<u32>(buf.data(), u32(buf.size())));
			        benchmark::DoNotOptimize(buf.data());
		        });
		state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFillBytes));
	}

	void BM_Fill_StdMt19937(benchmark::State& state)
	{
		std::mt19937 g(5489);
		std::vector<u32> buf(kFillBytes / 4);
		Measure(state, "fill_std", double(kFillBytes),
		        [&]
		        {
			        for (u32& w : buf)
				        w = u32(g());
			        benchmark::DoNotOptimize(buf.data());
		        });
		state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFillBytes));
	}

	void BM_Fill_Memset(benchmark::State& state)
	{
		std::vector<u8> buf(kFillBytes);
		u8 v = 0;
		Measure(state, "fill_memset", double(kFillBytes),
		        [&]
		        {
			        memset(buf.data(), v++, buf.size());
			        benchmark::DoNotOptimize(buf.data());
		        });
		state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFillBytes));
	}
} // namespace

BENCHMARK(BM_Curve_Ours)->Arg(3)->Arg(8)->Arg(64);
BENCHMARK(BM_Curve_UpperBound)->Arg(3)->Arg(8)->Arg(64);
BENCHMARK(BM_Fill_Sfmt);
BENCHMARK(BM_Fill_StdMt19937);
BENCHMARK(BM_Fill_Memset);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::map<std::string, double>& r = Rates();
	auto ratio = [&](const std::string& a, const std::string& b)
	{ return r.count(a) && r.count(b) && r[b] > 0 ? r[a] / r[b] : 0.0; };
	printf("\nCurve evaluation, samples/s ratio (ours / scalar upper_bound): 3 keys %.2f, 8 keys %.2f, 64 keys %.2f\n",
	       ratio("curve_ours_3", "curve_ub_3"), ratio("curve_ours_8", "curve_ub_8"),
	       ratio("curve_ours_64", "curve_ub_64"));
	printf("Random fill, GB/s: SFMT %.2f, std::mt19937 %.2f, memset %.2f; ratios SFMT/mt19937 %.2f, SFMT/memset %.2f\n",
	       r["fill_sfmt"] * 1e-9, r["fill_std"] * 1e-9, r["fill_memset"] * 1e-9, ratio("fill_sfmt", "fill_std"),
	       ratio("fill_sfmt", "fill_memset"));
	return 0;
}
