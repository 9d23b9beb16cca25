//----------------------------------------------------------------------------
// kr_caps_cpu_microbench.h - short SIMD benchmarks run during detection on
// packages that are not Intel: the AVX/AVX2 flags "AVX*", "AVX2*A", "AVX2*G"
// are set only when the wide path beats the 128-bit one.
// Threads: detection thread only.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"

namespace QuarzelFX
{
	namespace Microbench
	{
		bool Bench_AVX_betterThan_SSE_ALU(const CPU::SCapsCPUPackage& package);
		bool Bench_AVX2_betterThan_SSE2_ALU(const CPU::SCapsCPUPackage& package);
		bool Bench_AVX2_betterThan_SSE2_Gather(const CPU::SCapsCPUPackage& package);

		// The wide path wins when its smallest cycle count, x 0.95, is below the narrow one's.
		inline bool WidePathWins(u64 narrowCycles, u64 wideCycles) { return (double)narrowCycles > 0.95 * (double)wideCycles; }

		// Kernels: four views (or two for gathers) of `count` elements, a checksum back.
		float _RunFpALU_SSE(const float* v0, const float* v1, const float* v2, const float* v3, u32 count);
		float _RunFpALU_AVX(const float* v0, const float* v1, const float* v2, const float* v3, u32 count);
		s32 _RunIntALU_SSE2(const s32* v0, const s32* v1, const s32* v2, const s32* v3, u32 count);
		s32 _RunIntALU_AVX2(const s32* v0, const s32* v1, const s32* v2, const s32* v3, u32 count);
		float _RunGather_SSE(const float* v, const float* w, u32 count);
		float _RunGather_AVX2(const float* v, const float* w, u32 count);
	}
}
