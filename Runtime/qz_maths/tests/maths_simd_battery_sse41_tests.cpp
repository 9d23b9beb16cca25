// The wrapper battery compiled with SSE4.1.
#include "maths_simd_wrapper_battery.h"
#include "qz_maths/simd/simd_sse.h"

#if !defined(__SSE4_1__)
#error "this unit must be built with SSE4.1"
#endif

namespace QuarzelFX
{
	namespace TestBattery
	{
#define QZ_BATTERY_FN RunBatterySse41
#include "maths_simd_wrapper_battery.inl"
#undef QZ_BATTERY_FN
	} // namespace TestBattery
} // namespace QuarzelFX
