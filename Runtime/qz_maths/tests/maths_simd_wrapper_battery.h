// The wrapper battery built twice: with the SSE4.1 instructions and with their
// SSE2 replacements (see maths_simd_wrapper_battery.inl).
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	namespace TestBattery
	{
		constexpr u32 kBatteryOps = 19;
		void RunBatterySse41(const u32* in, u32 count, u32* out);
		void RunBatterySse2(const u32* in, u32 count, u32* out);
	} // namespace TestBattery
} // namespace QuarzelFX
