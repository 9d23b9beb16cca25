//----------------------------------------------------------------------------
// kr_caps_cpu_microbench.cpp - the common frame of the SIMD micro-benchmarks.
//----------------------------------------------------------------------------
#include "kr_caps_cpu_microbench.h"

#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_0/kr_timers/kr_timers.h"

#include <math.h>

namespace QuarzelFX
{
	namespace Microbench
	{
		namespace
		{
			const u32 kElements = 4096;
			const u32 kRuns = 20;

			template <typename TElem, typename TSum, typename TNarrow, typename TWide>
			bool RunBench(const char* wideName, const char* narrowName, const char* label, const TElem* buffer,
						  TNarrow narrow, TWide wide)
			{
				const u64 wall0 = Timer::WallClockMicroseconds();
				u64 bestNarrow = ~0ull, bestWide = ~0ull;
				TSum sumNarrow = 0, sumWide = 0;
				double ratios[kRuns];
				for (u32 run = 0; run < kRuns; ++run)
				{
					if (run == 10)
						CCurrentThread::Sleep(1);
					u64 start = Timer::ReadCpuCycles();
					sumNarrow += narrow(buffer);
					const u64 n = Timer::ElapsedCycles(start);
					start = Timer::ReadCpuCycles();
					sumWide += wide(buffer);
					const u64 w = Timer::ElapsedCycles(start);
					bestNarrow = n < bestNarrow ? n : bestNarrow;
					bestWide = w < bestWide ? w : bestWide;
					ratios[run] = (double)n / (double)w;
				}
				const u64 wall1 = Timer::WallClockMicroseconds();
				double mean = 0.0;
				for (double r : ratios)
					mean += r;
				mean /= kRuns;
				double var = 0.0;
				for (double r : ratios)
					var += (r - mean) * (r - mean);
				const double d = sqrt(var / kRuns);
				const bool wideWins = WidePathWins(bestNarrow, bestWide);
				const double us = (double)(wall1 - wall0);
				const u32 usInt = (u32)us;
				CLog::Log(CLog::Level_Info, CCapsCpuInternals::LogClass(),
						  "Microbench: %-4s vs %-4s %7s: %d runs, time: %5d.%3d us, cycles: %5d vs %5d%s. Will use "
						  "%-4s path (x%.2f). (d = %.2f)",
						  wideName, narrowName, label, kRuns, usInt, (u32)((us - usInt) * 1000.0), (u32)bestWide,
						  (u32)bestNarrow, sumNarrow != sumWide ? " [checksum mismatch]" : "",
						  wideWins ? wideName : narrowName, (double)bestNarrow / (double)bestWide, d);
				return wideWins;
			}

			void FillFloats(float* buffer, const CPU::SCapsCPUPackage& package)
			{
				const u32 k = 100 + (package.m_Model >> 16);
				for (u32 i = 0; i < kElements; ++i)
					buffer[i] = (float)(k + i) / 4096.0f - 0.5f;
			}
		}

		bool Bench_AVX_betterThan_SSE_ALU(const CPU::SCapsCPUPackage& package)
		{
			if (!package.m_Extensions.Has(CPU::CCapsCPUExtensions::AVX))
				return false;
			alignas(32) static float buffer[kElements];
			FillFloats(buffer, package);
			return RunBench<float, float>(
				"AVX", "SSE", "Fp ALU", buffer,
				[](const float* b) { return _RunFpALU_SSE(b, b, b, b, kElements); },
				[](const float* b) { return _RunFpALU_AVX(b, b, b, b, kElements); });
		}

		bool Bench_AVX2_betterThan_SSE2_ALU(const CPU::SCapsCPUPackage& package)
		{
			if (!package.m_Extensions.Has(CPU::CCapsCPUExtensions::AVX2))
				return false;
			alignas(32) static s32 buffer[kElements];
			for (u32 i = 0; i < kElements; ++i)
				buffer[i] = (s32)i - 119 + (s32)(package.m_Model >> 16);
			return RunBench<s32, s32>(
				"AVX2", "SSE2", "Int ALU", buffer,
				[](const s32* b) { return _RunIntALU_SSE2(b, b, b, b, kElements); },
				[](const s32* b) { return _RunIntALU_AVX2(b, b, b, b, kElements); });
		}

		bool Bench_AVX2_betterThan_SSE2_Gather(const CPU::SCapsCPUPackage& package)
		{
			if (!package.m_Extensions.Has(CPU::CCapsCPUExtensions::AVX2))
				return false;
			alignas(32) static float buffer[kElements];
			FillFloats(buffer, package);
			return RunBench<float, float>(
				"AVX2", "SSE2", "Gather", buffer, [](const float* b) { return _RunGather_SSE(b, b, kElements); },
				[](const float* b) { return _RunGather_AVX2(b, b, kElements); });
		}
	}
}
