// The wrapper battery compiled without SSE4.1 (the SSE2 replacements).
#include "maths_simd_wrapper_battery.h"
#include "qz_maths/simd/simd_sse.h"

#if defined(__SSE4_1__)
#error "this unit must be built without SSE4.1"
#endif

namespace QuarzelFX
{
	namespace TestBattery
	{
#define QZ_BATTERY_FN RunBatterySse2
#include "maths_simd_wrapper_battery.inl"
#undef QZ_BATTERY_FN
	} // namespace TestBattery
} // namespace QuarzelFX
