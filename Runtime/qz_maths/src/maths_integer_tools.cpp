//----------------------------------------------------------------------------
// maths_integer_tools.cpp - magic numbers for signed division (Hacker's
// Delight, section 10-4), in unsigned 32-bit arithmetic.
//----------------------------------------------------------------------------
#include "qz_maths/maths_integer_tools.h"

namespace QuarzelFX
{
	namespace IntegerTools
	{
		SMulDivisor ComputeMul32Divisor(s32 d)
		{
			if (d == 0)
				return SMulDivisor{0, 0};
			const u32 two31 = 0x80000000u;
			const u32 ad = d < 0 ? 0u - u32(d) : u32(d); // 2^31 for d = -2^31
			const u32 t = two31 + (d < 0 ? 1u : 0u);
			const u32 anc = t - 1 - t % ad;
			u32 p = 31;
			u32 q1 = two31 / anc;
			u32 r1 = two31 - q1 * anc;
			u32 q2 = two31 / ad;
			u32 r2 = two31 - q2 * ad;
			u32 delta;
			do
			{
				p++;
				q1 = 2 * q1;
				r1 = 2 * r1;
				if (r1 >= anc)
				{
					q1++;
					r1 -= anc;
				}
				q2 = 2 * q2;
				r2 = 2 * r2;
				if (r2 >= ad)
				{
					q2++;
					r2 -= ad;
				}
				delta = ad - r2;
			} while (q1 < delta || (q1 == delta && r1 == 0));
			u32 m = q2 + 1;
			if (d < 0)
				m = 0u - m;
			return SMulDivisor{s32(m), p - 32};
		}
	} // namespace IntegerTools
} // namespace QuarzelFX
