//----------------------------------------------------------------------------
// maths_integer_tools.h - signed division by a divisor known in advance.
// ComputeMul32Divisor(d) gives the magic multiplier M and post-shift s of
// Hacker's Delight (section 10-4). Quotient of n by d (|d| >= 2):
//   q = high 32 bits of the signed 64-bit n*M; q += n when d > 0 and M < 0;
//   q -= n when d < 0 and M > 0; q >>= s (arithmetic); q += 1 when q < 0.
// d = 1 and d = -1 do not divide through this sequence; callers handle them
// (and, for speed, powers of two) themselves. d = 0 gives (0, 0).
// Threads: any.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	namespace IntegerTools
	{
		struct SMulDivisor
		{
			s32 m_Multiplier;
			u32 m_Shifter;
		};

		SMulDivisor ComputeMul32Divisor(s32 d);

		// The quotient n / d (truncated toward zero) through a pair of ComputeMul32Divisor(d).
		inline s32 DivideByMul32Divisor(s32 n, s32 d, const SMulDivisor& div)
		{
			s32 q = s32((s64(n) * s64(div.m_Multiplier)) >> 32);
			if (d > 0 && div.m_Multiplier < 0)
				q = s32(u32(q) + u32(n));
			else if (d < 0 && div.m_Multiplier > 0)
				q = s32(u32(q) - u32(n));
			q >>= div.m_Shifter;
			return q + (q < 0 ? 1 : 0);
		}
	} // namespace IntegerTools
} // namespace QuarzelFX
