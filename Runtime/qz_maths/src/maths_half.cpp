//----------------------------------------------------------------------------
// maths_half.cpp - the half-to-float lookup table.
//----------------------------------------------------------------------------
#include "qz_maths/maths_half.h"

namespace QuarzelFX
{
	u32 CFp16LookupAccessor::_Fp16ToFp32ExponentAndMantissa(u16 h)
	{
		u32 m = h & 0x3FFu;
		u32 e;
		if ((h & 0x7C00u) != 0)
			e = (h >> 10) & 0x1Fu;
		else if (m == 0)
			e = u32(-112); // (e << 23) + 0x38000000 wraps to 0: the signed zero
		else
		{
			// Subnormal: shift the leading one out of the mantissa, lowering the exponent.
			e = 1;
			u32 previous;
			do
			{
				previous = m;
				e--;
				m <<= 1;
			} while ((previous & 0x200u) == 0);
			m &= 0x3FEu;
		}
		return ((u32(h) << 16) & 0x80000000u) | ((e << 23) + 0x38000000u) | (m << 13);
	}

	CFp16LookupAccessor::CFp16LookupAccessor()
	{
		for (u32 i = 0; i < 0x8000u; i++)
			m_Fp16ToFp32_7FFF[i] = _Fp16ToFp32ExponentAndMantissa(u16(i));
	}

	const CFp16LookupAccessor g_Fp16Lookup;
} // namespace QuarzelFX
