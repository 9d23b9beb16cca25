//----------------------------------------------------------------------------
// bench_maths_simd.cpp - the SSE exp, log, pow, sin and cos streams against
// SLEEF's four-lane functions and glibc's libm on the same inputs, and against
// a memcpy of the same bytes for large streams; lattice and simplex noise
// points per second against libnoise's Perlin module. Prints time ratios.
//----------------------------------------------------------------------------
#include "qz_maths/maths_random.h"
#include "qz_maths/noise/noise_fast.h"
#include "qz_maths/noise/noise_simplex.h"
#include "qz_maths/simd/simd_sse_exp_log.h"
#include "qz_maths/simd/simd_sse_trigonometry.h"

#include <benchmark/benchmark.h>
#include <noise.h> // libnoise
#include <sleef.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	const int kSizes[] = {1024, 1 << 16, 1 << 22}; // 4 KiB (L1), 256 KiB (L2), 16 MiB (memory)

	struct SBuffers
	{
		float* m_In;
		float* m_In2;
		float* m_Out;
		explicit SBuffers(int n)
		{
			m_In = static_cast<float*>(aligned_alloc(64, n * sizeof(float)));
			m_In2 = static_cast<float*>(aligned_alloc(64, n * sizeof(float)));
			m_Out = static_cast<float*>(aligned_alloc(64, n * sizeof(float)));
			std::mt19937 rng(1);
			std::uniform_real_distribution<float> d(0.01f, 10.0f), e(-3.0f, 3.0f);
			for (int i = 0; i < n; ++i)
				m_In[i] = d(rng), m_In2[i] = e(rng);
		}
		~SBuffers()
		{
			free(m_In);
			free(m_In2);
			free(m_Out);
		}
	};

	enum EFn
	{
		Fn_Exp,
		Fn_Log,
		Fn_Pow,
		Fn_Sin,
		Fn_Cos
	};
	const char* kFnNames[] = {"exp", "log", "pow", "sin", "cos"};

	enum EImpl
	{
		Impl_Full,
		Impl_Low,
		Impl_Sleef,
		Impl_Libm,
		Impl_Memcpy
	};
	const char* kImplNames[] = {"qz_full", "qz_low", "sleef_u10", "libm", "memcpy"};

	void RunStream(EFn fn, EImpl impl, SBuffers& b, int n)
	{
		namespace FP = SIMD_SSE::FullPrecision;
		namespace LP = SIMD_SSE::LowPrecision;
		const u32 c = (u32)n;
		switch (impl)
		{
		case Impl_Full:
		case Impl_Low:
		{
			const bool full = impl == Impl_Full;
			switch (fn)
			{
			case Fn_Exp:
				(full ? FP::ExpStream_Aligned16 : LP::ExpStream_Aligned16)(b.m_In2, b.m_Out, c);
				break;
			case Fn_Log:
				(full ? FP::LogStream_Aligned16 : LP::LogStream_Aligned16)(b.m_In, b.m_Out, c);
				break;
			case Fn_Pow:
				if (full)
					FP::PowStream_Aligned16(b.m_In, b.m_In2, b.m_Out, c);
				else
					LP::PowStream_Aligned16(b.m_In, b.m_In2, b.m_Out, c);
				break;
			case Fn_Sin:
				(full ? FP::SinStream_Aligned16 : LP::SinStream_Aligned16)(b.m_In2, b.m_Out, c);
				break;
			case Fn_Cos:
				(full ? FP::CosStream_Aligned16 : LP::CosStream_Aligned16)(b.m_In2, b.m_Out, c);
				break;
			}
			break;
		}
		case Impl_Sleef:
			for (int i = 0; i < n; i += 4)
			{
				const __m128 x = _mm_load_ps(b.m_In + i), y = _mm_load_ps(b.m_In2 + i);
				__m128 r;
				switch (fn)
				{
				case Fn_Exp:
					r = Sleef_expf4_u10(y);
					break;
				case Fn_Log:
					r = Sleef_logf4_u10(x);
					break;
				case Fn_Pow:
					r = Sleef_powf4_u10(x, y);
					break;
				case Fn_Sin:
					r = Sleef_sinf4_u10(y);
					break;
				default:
					r = Sleef_cosf4_u10(y);
					break;
				}
				_mm_store_ps(b.m_Out + i, r);
			}
			break;
		case Impl_Libm:
			for (int i = 0; i < n; ++i)
			{
				switch (fn)
				{
				case Fn_Exp:
					b.m_Out[i] = expf(b.m_In2[i]);
					break;
				case Fn_Log:
					b.m_Out[i] = logf(b.m_In[i]);
					break;
				case Fn_Pow:
					b.m_Out[i] = powf(b.m_In[i], b.m_In2[i]);
					break;
				case Fn_Sin:
					b.m_Out[i] = sinf(b.m_In2[i]);
					break;
				default:
					b.m_Out[i] = cosf(b.m_In2[i]);
					break;
				}
			}
			break;
		case Impl_Memcpy:
			memcpy(b.m_Out, b.m_In, (size_t)n * sizeof(float));
			if (fn == Fn_Pow) // pow reads two streams
				memcpy(b.m_Out, b.m_In2, (size_t)n * sizeof(float));
			break;
		}
	}

	void BM_Stream(benchmark::State& state, EFn fn, EImpl impl)
	{
		const int n = (int)state.range(0);
		SBuffers b(n);
		for (auto _ : state)
		{
			RunStream(fn, impl, b, n);
			benchmark::ClobberMemory();
		}
		state.SetItemsProcessed(state.iterations() * n);
	}

	//------------------------------------------------------------------------
	// Noise: 3D points per second
	//------------------------------------------------------------------------
	const int kNoisePoints = 1 << 14;

	std::vector<CFloat3> NoisePoints()
	{
		std::vector<CFloat3> p(kNoisePoints);
		std::mt19937 rng(2);
		std::uniform_real_distribution<float> d(-100.0f, 100.0f);
		for (CFloat3& v : p)
			v = CFloat3(d(rng), d(rng), d(rng));
		return p;
	}

	void BM_NoiseLattice(benchmark::State& state)
	{
		CRandomGenerator_MT rng;
		rng.Seed(1);
		const CFastNoise3 noise(&rng);
		const std::vector<CFloat3> pts = NoisePoints();
		std::vector<float> out(pts.size());
		for (auto _ : state)
		{
			noise.SampleQuintic3D(TStridedMemoryView<float>(out.data(), (u32)out.size()),
			                      TStridedMemoryView<const CFloat3>(pts.data(), (u32)pts.size()));
			benchmark::ClobberMemory();
		}
		state.SetItemsProcessed(state.iterations() * kNoisePoints);
	}

	void BM_NoiseSimplex(benchmark::State& state)
	{
		const std::vector<CFloat3> pts = NoisePoints();
		std::vector<float> out(pts.size());
		for (auto _ : state)
		{
			Noise::SampleSimplexNoise3D(TStridedMemoryView<float>(out.data(), (u32)out.size()),
			                            TStridedMemoryView<const CFloat3>(pts.data(), (u32)pts.size()));
			benchmark::ClobberMemory();
		}
		state.SetItemsProcessed(state.iterations() * kNoisePoints);
	}

	// libnoise's Perlin module at one octave and standard quality: one gradient-noise
	// evaluation per point, the closest match of a single lattice noise call.
	void BM_NoiseLibnoise(benchmark::State& state)
	{
		noise::module::Perlin perlin;
		perlin.SetOctaveCount(1);
		const std::vector<CFloat3> pts = NoisePoints();
		std::vector<float> out(pts.size());
		for (auto _ : state)
		{
			for (size_t i = 0; i < pts.size(); ++i)
				out[i] = (float)perlin.GetValue(pts[i].x(), pts[i].y(), pts[i].z());
			benchmark::ClobberMemory();
		}
		state.SetItemsProcessed(state.iterations() * kNoisePoints);
	}

	class CRatioReporter : public benchmark::ConsoleReporter
	{
	  public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			for (const Run& run : runs)
				if (run.run_type == Run::RT_Iteration && run.iterations > 0)
				{
					const std::string name =
					    run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
					const double t = run.GetAdjustedRealTime();
					const auto found = m_Times.find(name);
					if (found == m_Times.end() || t < found->second)
						m_Times[name] = t;
				}
			ConsoleReporter::ReportRuns(runs);
		}
		double Time(const std::string& name) const
		{
			const auto it = m_Times.find(name);
			return it == m_Times.end() ? -1.0 : it->second;
		}
		std::map<std::string, double> m_Times;
	};
} // namespace

int main(int argc, char** argv)
{
	for (int fn = 0; fn < 5; ++fn)
		for (int impl = 0; impl < 5; ++impl)
		{
			auto* b = benchmark::RegisterBenchmark((std::string(kFnNames[fn]) + "/" + kImplNames[impl]).c_str(),
			                                       BM_Stream, (EFn)fn, (EImpl)impl);
			for (int n : kSizes)
				b->Arg(n);
			b->Repetitions(3);
		}
	benchmark::RegisterBenchmark("noise/lattice_quintic3d", BM_NoiseLattice)->Repetitions(3);
	benchmark::RegisterBenchmark("noise/simplex3d", BM_NoiseSimplex)->Repetitions(3);
	benchmark::RegisterBenchmark("noise/libnoise_perlin3d", BM_NoiseLibnoise)->Repetitions(3);

	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	CRatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();

	printf("\nTime ratios, best of 3 (below 1: ours is faster):\n");
	printf("%-5s %9s  %-26s %-26s %s\n", "fn", "floats", "full / sleef  low / sleef", "full / libm  low / libm",
	       "full / memcpy");
	for (int fn = 0; fn < 5; ++fn)
		for (int n : kSizes)
		{
			const auto time = [&](int impl)
			{ return reporter.Time(std::string(kFnNames[fn]) + "/" + kImplNames[impl] + "/" + std::to_string(n)); };
			const double full = time(Impl_Full), low = time(Impl_Low), sleef = time(Impl_Sleef), libm = time(Impl_Libm),
			             mem = time(Impl_Memcpy);
			printf("%-5s %9d  %6.2f       %6.2f        %6.2f      %6.2f       %6.2f\n", kFnNames[fn], n, full / sleef,
			       low / sleef, full / libm, low / libm, full / mem);
		}
	const double lattice = reporter.Time("noise/lattice_quintic3d"), simplex = reporter.Time("noise/simplex3d"),
	             libnoise = reporter.Time("noise/libnoise_perlin3d");
	printf("\nNoise, %d 3D points per call: lattice %.1f Mpoints/s, simplex %.1f Mpoints/s, libnoise Perlin %.1f "
	       "Mpoints/s\n",
	       kNoisePoints, kNoisePoints / lattice * 1e3, kNoisePoints / simplex * 1e3, kNoisePoints / libnoise * 1e3);
	printf("  lattice / libnoise time %.2f   simplex / libnoise time %.2f\n", lattice / libnoise, simplex / libnoise);
	return 0;
}
