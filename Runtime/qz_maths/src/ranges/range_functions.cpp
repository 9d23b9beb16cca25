//----------------------------------------------------------------------------
// range_functions.cpp - ranges of the script language's rounding, fractional
// part, roots, exponentials and logarithms, and of the dot product, squared
// length and full-rotation reductions.
// Every scalar function here is monotone on the values it sees, so the result
// bounds are the function of the operand bounds; exclusive edges survive only
// when the value nearest to the bound does not round onto the result bound.
//----------------------------------------------------------------------------
#include "range_internal.h"

#include "qz_maths/ranges/range_operations.h"

#include <math.h>

namespace QuarzelFX
{
	namespace Range
	{
		using namespace Internal;

		namespace
		{
			const float kThird = F(0x3EAAAAABu);  // the float nearest 1/3
			const float kLn2 = F(0x3F317218u);	  // the float nearest ln 2

			// Applies an increasing float function to both bounds of every lane.
			template <typename TFn>
			SConstantRange MonotoneFloat(const SConstantRange& r, TFn fn)
			{
				SConstantRange out;
				for (u32 i = 0; i < 4; ++i)
				{
					const u32 lo = MinV(r, i), hi = MaxV(r, i);
					const u32 loE = MinE(r, i), hiE = MaxE(r, i);
					const float flo = fn(F(lo)), fhi = fn(F(hi));
					SetLane(out, i, U(flo), SoundFloatEdge(loE, flo, fn(Inner(lo, loE, true)), true), U(fhi),
							SoundFloatEdge(hiE, fhi, fn(Inner(hi, hiE, false)), false));
				}
				return out;
			}

			template <typename TFn>
			SConstantRange Rounding(const SConstantRange& rhs, EBaseTypeID type, TFn fn)
			{
				if (Kind(type) != Kind_Float)
					return rhs;
				SConstantRange out;
				for (u32 i = 0; i < 4; ++i)
				{
					u32 bits[2] = {MinV(rhs, i), MaxV(rhs, i)};
					u32 edges[2] = {MinE(rhs, i), MaxE(rhs, i)};
					for (u32 side = 0; side < 2; ++side)
					{
						const u32 rounded = U(fn(F(bits[side])));
						// Values just inside an exclusive integral bound can round onto it; an
						// infinite bound keeps its edge (finite values round to finite values).
						if (rounded != bits[side] || !IsNonFinite(rounded))
							edges[side] = kI;
						bits[side] = rounded;
					}
					SetLane(out, i, bits[0], edges[0], bits[1], edges[1]);
				}
				return out;
			}

			float NonNegative(float v) { return v > 0.0f ? v : 0.0f; }  // NaN and -0.0 give 0.0
		}

		SConstantRange Ceil(const SConstantRange& rhs, EBaseTypeID type) { return Rounding(rhs, type, ceilf); }
		SConstantRange Floor(const SConstantRange& rhs, EBaseTypeID type) { return Rounding(rhs, type, floorf); }
		SConstantRange Trunc(const SConstantRange& rhs, EBaseTypeID type) { return Rounding(rhs, type, truncf); }
		SConstantRange Round(const SConstantRange& rhs, EBaseTypeID type) { return Rounding(rhs, type, rintf); }

		SConstantRange Frac(const SConstantRange& rhs, EBaseTypeID)
		{
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
			{
				const u32 lo = MinV(rhs, i), hi = MaxV(rhs, i);
				const u32 loE = MinE(rhs, i), hiE = MaxE(rhs, i);
				const float fl = floorf(F(lo)), fh = floorf(F(hi));
				if (fl == fh)
				{
					// One integer cell: x - floor(x) grows with x.
					auto frac = [fl](float x) { return fminf(fmaxf(x - fl, 0.0f), 1.0f); };
					const float rlo = frac(F(lo)), rhi = frac(F(hi));
					SetLane(out, i, U(rlo), SoundFloatEdge(loE, rlo, frac(Inner(lo, loE, true)), true), U(rhi),
							SoundFloatEdge(hiE, rhi, frac(Inner(hi, hiE, false)), false));
					continue;
				}
				// Several cells: [0, 1). A negative value within 2^-25 of zero gives x + 1 = 1.0
				// after rounding, so 1.0 itself is reached then.
				const bool reachesOne = F(lo) < 0.0f && F(hi) >= -2.98023224e-08f;
				SetLane(out, i, 0, kI, kF32_One, reachesOne ? kI : kE);
			}
			return out;
		}

		SConstantRange FracSign(const SConstantRange& rhs, EBaseTypeID type)
		{
			SConstantRange one;
			switch (Kind(type))
			{
			case Kind_Float:
				one = SConstantRange::kF32_1;
				break;
			case Kind_Int:
				one = MakeRange(1, kI, 1, kI);
				break;
			case Kind_Bool:
				one = SConstantRange::kB32_true;
				break;
			default:
				one = MakeRange(0, kE, 0, kE);
				break;
			}
			return Mod(rhs, one, type, NaN_PreferLHS);
		}

		SConstantRange Sqrt(const SConstantRange& rhs, EBaseTypeID type)
		{
			const SConstantRange a = Abs(rhs, type);
			if (Kind(type) != Kind_Float)
				return a;
			return MonotoneFloat(a, [](float v) { return sqrtf(NonNegative(v)); });
		}

		SConstantRange RSqrt(const SConstantRange& rhs, EBaseTypeID type)
		{
			if (Kind(type) != Kind_Float)
				return SConstantRange::kS32_Full;  // an int reciprocal root has no natural range
			const SConstantRange a = Abs(rhs, type);
			// Decreasing: the bounds exchange places with their edges.
			const SConstantRange s = MonotoneFloat(a, [](float v) { return sqrtf(NonNegative(v)); });
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
			{
				const float lo = 1.0f / F(MaxV(s, i)), hi = 1.0f / F(MinV(s, i));
				const float nearLo = 1.0f / sqrtf(NonNegative(Inner(MaxV(a, i), MaxE(a, i), false)));
				const float nearHi = 1.0f / sqrtf(NonNegative(Inner(MinV(a, i), MinE(a, i), true)));
				SetLane(out, i, U(lo), SoundFloatEdge(MaxE(a, i), lo, nearLo, true), U(hi),
						SoundFloatEdge(MinE(a, i), hi, nearHi, false));
			}
			return out;
		}

		SConstantRange Cbrt(const SConstantRange& rhs, EBaseTypeID type)
		{
			const SConstantRange a = Abs(rhs, type);
			if (Kind(type) != Kind_Float)
				return a;
			return MonotoneFloat(a, [](float v) { return powf(NonNegative(v), kThird); });
		}

		SConstantRange Exp(const SConstantRange& rhs, EBaseTypeID type)
		{
			if (Kind(type) != Kind_Float)
				return rhs;
			return MonotoneFloat(rhs, [](float v) { return expf(v); });
		}

		SConstantRange Exp2(const SConstantRange& rhs, EBaseTypeID type)
		{
			if (Kind(type) != Kind_Float)
				return rhs;
			return MonotoneFloat(rhs, [](float v) { return exp2f(v); });
		}

		SConstantRange Log(const SConstantRange& rhs, EBaseTypeID type)
		{
			const SConstantRange a = Abs(rhs, type);
			if (Kind(type) != Kind_Float)
				return a;
			return MonotoneFloat(a, [](float v) { return logf(v); });
		}

		SConstantRange Log2(const SConstantRange& rhs, EBaseTypeID type)
		{
			const SConstantRange a = Abs(rhs, type);
			if (Kind(type) != Kind_Float)
				return a;
			return MonotoneFloat(a, [](float v) { return logf(fabsf(v)) / kLn2; });
		}

		namespace
		{
			// Sum of the used lanes of M, lane 0 first, in every lane.
			SConstantRange LaneSum(const SConstantRange& m, EBaseTypeID type)
			{
				SConstantRange r = Broadcast(m, 0, type);
				const u32 lanes = LaneCount(type);
				for (u32 i = 1; i < lanes; ++i)
					r = Add(r, Broadcast(m, i, type), type, NaN_PreferLHS);
				return r;
			}
		}

		SConstantRange Dot(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			return LaneSum(Mul(lhs, rhs, type, NaN_PreferLHS), type);
		}

		SConstantRange LengthSq(const SConstantRange& rhs, EBaseTypeID type)
		{
			const SConstantRange a = Abs(rhs, type);
			return LaneSum(Mul(a, a, type, NaN_PreferLHS), type);
		}

		SConstantRange FullRotation(const SConstantRange& rhs, EBaseTypeID type)
		{
			if (Kind(type) != Kind_Float)
			{
				SConstantRange full = rhs;
				full.SetFull(type);
				return full;
			}
			const SConstantRange s = LengthSq(rhs, type);
			const SConstantRange l = Sqrt(Broadcast(s, 0, type), BaseType_Float4);
			const u32 len = MaxV(l, 0), lenE = MaxE(l, 0);
			return MakeRange(len ^ 0x80000000u, lenE, len, lenE);
		}
	}
}
