//----------------------------------------------------------------------------
// range_bounds.cpp - bound selection (min, max, union, clamp, within, step),
// comparisons answering a bool range, all/any, and the two casts.
//----------------------------------------------------------------------------
#include "range_internal.h"

#include "qz_maths/ranges/range_operations.h"

namespace QuarzelFX
{
	namespace Range
	{
		using namespace Internal;

		namespace
		{
			// Shared body of the bound Min and Max: `takeLhs(l, r)` says when lhs's value wins.
			template <typename TTakeLhs>
			SRangeBound SelectBound(const SRangeBound& lhs, const SRangeBound& rhs, EBaseTypeID type, bool orEdges,
									TTakeLhs takeLhs)
			{
				const EKind kind = Kind(type);
				SRangeBound out;
				for (u32 i = 0; i < 4; ++i)
				{
					const u32 lv = lhs.m_Value.m_Data32u[i], rv = rhs.m_Value.m_Data32u[i];
					const u32 le = lhs.m_Edge.m_Data[i], re = rhs.m_Edge.m_Data[i];
					const u32 both = orEdges ? EdgeOr(le, re) : EdgeAnd(le, re);
					if (kind == Kind_Other)
					{
						out.m_Value.m_Data32u[i] = 0;
						out.m_Edge.m_Data[i] = E(both);
						continue;
					}
					const bool equal = Equal(kind, lv, rv);
					const bool fromLhs = takeLhs(kind, lv, rv);
					out.m_Value.m_Data32u[i] = fromLhs ? lv : rv;
					out.m_Edge.m_Data[i] = E(equal ? both : (fromLhs ? le : re));
				}
				return out;
			}


			u32 Cmp(Details::EBoundCmp cmp, const SRangeBound& a, const SRangeBound& b, EBaseTypeID type)
			{
				return Details::SBoundCmp::CompareBits(cmp, a, b, type);
			}

			// A bool range from two 4-bit masks: lane k min true when bit k of `always`, max true when
			// bit k of `maybe`.
			SConstantRange BoolRange(u32 always, u32 maybe)
			{
				SConstantRange r;
				for (u32 i = 0; i < 4; ++i)
					SetLane(r, i, (always >> i) & 1 ? kValue_B32_True : 0, kI, (maybe >> i) & 1 ? kValue_B32_True : 0, kI);
				return r;
			}

			EBaseTypeID BoolTypeOf(EBaseTypeID type)
			{
				const u32 lanes = LaneCount(type);
				return CBaseTypeTraits::Revectorize(BaseType_Bool, lanes == 0 ? 1 : lanes);
			}

			u32 TrailingZeros(u32 x) { return x == 0 ? 32u : (u32)__builtin_ctz(x); }
		}

		SRangeBound Min(const SRangeBound& lhs, const SRangeBound& rhs, EBaseTypeID type, bool isMin)
		{
			return SelectBound(lhs, rhs, type, isMin, [](EKind k, u32 l, u32 r) { return Less(k, l, r); });
		}

		SRangeBound Max(const SRangeBound& lhs, const SRangeBound& rhs, EBaseTypeID type, bool isMax)
		{
			return SelectBound(lhs, rhs, type, isMax, [](EKind k, u32 l, u32 r) { return Less(k, r, l); });
		}

		SConstantRange Min(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			return SConstantRange(Min(lhs.m_BoundMin, rhs.m_BoundMin, type, true),
								  Min(lhs.m_BoundMax, rhs.m_BoundMax, type, false));
		}

		SConstantRange Max(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			return SConstantRange(Max(lhs.m_BoundMin, rhs.m_BoundMin, type, false),
								  Max(lhs.m_BoundMax, rhs.m_BoundMax, type, true));
		}

		SConstantRange Union(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type, bool ignoreNaNs)
		{
			const EKind kind = Kind(type);
			if (kind == Kind_Other)
				return lhs;
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
			{
				u32 lmin = MinV(lhs, i), rmin = MinV(rhs, i), lmax = MaxV(lhs, i), rmax = MaxV(rhs, i);
				u32 lminE = MinE(lhs, i), rminE = MinE(rhs, i), lmaxE = MaxE(lhs, i), rmaxE = MaxE(rhs, i);
				if (kind == Kind_Float && ignoreNaNs)
				{
					if (IsNaN(lmin))
						lmin = rmin, lminE = rminE;
					else if (IsNaN(rmin))
						rmin = lmin, rminE = lminE;
					if (IsNaN(lmax))
						lmax = rmax, lmaxE = rmaxE;
					else if (IsNaN(rmax))
						rmax = lmax, rmaxE = lmaxE;
				}
				const bool takeLMin = Less(kind, lmin, rmin);
				const bool takeLMax = Less(kind, rmax, lmax);
				const u32 minE = Equal(kind, lmin, rmin) ? EdgeOr(lminE, rminE) : (takeLMin ? lminE : rminE);
				const u32 maxE = Equal(kind, lmax, rmax) ? EdgeOr(lmaxE, rmaxE) : (takeLMax ? lmaxE : rmaxE);
				SetLane(out, i, takeLMin ? lmin : rmin, minE, takeLMax ? lmax : rmax, maxE);
			}
			return out;
		}

		SConstantRange Clamp(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			return Clamp(lhs, SConstantRange(rhs.m_BoundMin, rhs.m_BoundMin), SConstantRange(rhs.m_BoundMax, rhs.m_BoundMax),
						 type);
		}

		SConstantRange Clamp(const SConstantRange& lhs, const SConstantRange& rhsMin, const SConstantRange& rhsMax,
							 EBaseTypeID type)
		{
			// clamp(x, lo, hi) = min(max(x, lo), hi) grows with each argument.
			const SRangeBound lo = Min(Max(lhs.m_BoundMin, rhsMin.m_BoundMin, type, false), rhsMax.m_BoundMin, type, true);
			const SRangeBound hi = Min(Max(lhs.m_BoundMax, rhsMin.m_BoundMax, type, true), rhsMax.m_BoundMax, type, false);
			return SConstantRange(lo, hi);
		}

		SConstantRange Within(const SConstantRange& lhs, const SConstantRange&, const SConstantRange&, EBaseTypeID type)
		{
			SConstantRange out = lhs;
			out.SetFull(type);
			return out;
		}

		SConstantRange Step(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			const u32 always = Cmp(Details::BoundCmp_GreaterEqual, lhs.m_BoundMin, rhs.m_BoundMax, type);
			const u32 never = Cmp(Details::BoundCmp_Lower, lhs.m_BoundMax, rhs.m_BoundMin, type);
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
			{
				if ((always >> i) & 1)
					SetLane(out, i, kF32_One, kI, kF32_One, kI);
				else if ((never >> i) & 1)
					SetLane(out, i, 0, kI, 0, kI);
				else
					SetLane(out, i, 0, kI, kF32_One, kI);
			}
			return out;
		}

		//--------------------------------------------------------------------
		// Comparisons
		//--------------------------------------------------------------------

		SConstantRange CmpEQ(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			const u32 always = EqualBits(lhs.m_BoundMax, rhs.m_BoundMin) & EqualBits(lhs.m_BoundMin, rhs.m_BoundMax);
			const u32 never = Cmp(Details::BoundCmp_Lower, lhs.m_BoundMax, rhs.m_BoundMin, type) |
							  Cmp(Details::BoundCmp_Greater, lhs.m_BoundMin, rhs.m_BoundMax, type);
			return BoolRange(always, ~never);
		}

		SConstantRange CmpNE(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			const u32 always = Cmp(Details::BoundCmp_Lower, lhs.m_BoundMax, rhs.m_BoundMin, type) |
							   Cmp(Details::BoundCmp_Greater, lhs.m_BoundMin, rhs.m_BoundMax, type);
			const u32 neverDiffer = EqualBits(lhs.m_BoundMax, rhs.m_BoundMin) & EqualBits(lhs.m_BoundMin, rhs.m_BoundMax);
			return BoolRange(always, ~neverDiffer);
		}

		SConstantRange CmpLT(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			return BoolRange(Cmp(Details::BoundCmp_Lower, lhs.m_BoundMax, rhs.m_BoundMin, type),
							 Cmp(Details::BoundCmp_Lower, lhs.m_BoundMin, rhs.m_BoundMax, type));
		}

		SConstantRange CmpGT(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			return BoolRange(Cmp(Details::BoundCmp_Lower, rhs.m_BoundMax, lhs.m_BoundMin, type),
							 Cmp(Details::BoundCmp_Lower, rhs.m_BoundMin, lhs.m_BoundMax, type));
		}

		SConstantRange CmpGE(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			return BitNot(CmpLT(lhs, rhs, type), BoolTypeOf(type));
		}

		SConstantRange CmpLE(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			return BitNot(CmpGT(lhs, rhs, type), BoolTypeOf(type));
		}

		SConstantRange All(const SConstantRange& rhs, EBaseTypeID type)
		{
			const u32 lanes = LaneCount(type);
			bool always = true, maybe = true;
			for (u32 i = 0; i < lanes; ++i)
			{
				always = always && MinV(rhs, i) != 0;
				maybe = maybe && MaxV(rhs, i) != 0;
			}
			return BoolRange(always ? 0xFu : 0, maybe ? 0xFu : 0);
		}

		SConstantRange Any(const SConstantRange& rhs, EBaseTypeID type)
		{
			const u32 lanes = LaneCount(type);
			bool always = false, maybe = false;
			for (u32 i = 0; i < lanes; ++i)
			{
				always = always || MinV(rhs, i) != 0;
				maybe = maybe || MaxV(rhs, i) != 0;
			}
			return BoolRange(always ? 0xFu : 0, maybe ? 0xFu : 0);
		}

		//--------------------------------------------------------------------
		// Casts
		//--------------------------------------------------------------------

		namespace
		{
			s32 FloatToS32(u32 bits)
			{
				const float f = F(bits);
				if (f != f || f <= -2147483648.0f)
					return (s32)kS32_Min;
				if (f >= 2147483648.0f)
					return (s32)kS32_Max;
				return (s32)f;
			}
		}

		SConstantRange Convert(const SConstantRange& rhs, EBaseTypeID srcType, EBaseTypeID dstType)
		{
			SConstantRange src = rhs;
			src.Canonicalize(srcType);
			const EKind from = Kind(srcType);
			const EKind to = Kind(dstType);
			if (from == Kind_Other || to == Kind_Other)
			{
				src.SetFull(dstType);
				return src;
			}
			if (from == to)
			{
				src.Canonicalize(dstType);
				return src;
			}
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
			{
				// Through int: monotone, so bounds map onto bounds.
				s32 lo = (s32)MinV(src, i), hi = (s32)MaxV(src, i);
				u32 loE = MinE(src, i), hiE = MaxE(src, i);
				if (from == Kind_Float)
				{
					// Truncation maps values just inside an exclusive bound onto the bound's own
					// truncation: the int bounds are inclusive.
					lo = FloatToS32(MinV(src, i));
					hi = FloatToS32(MaxV(src, i));
					loE = hiE = kI;
				}
				else if (from == Kind_Bool)
				{
					lo = lo != 0 ? 1 : 0;
					hi = hi != 0 ? 1 : 0;
				}
				if (to == Kind_Float)
					SetLane(out, i, U((float)lo), loE, U((float)hi), hiE);
				else if (to == Kind_Bool)
				{
					// "Not zero" is not monotone: a range that reaches zero from either side holds
					// both answers.
					const bool holdsZero = lo <= 0 && hi >= 0;
					const bool onlyZero = lo == 0 && hi == 0;
					SetLane(out, i, holdsZero ? 0 : kValue_B32_True, kI, onlyZero ? 0 : kValue_B32_True, kI);
				}
				else
					SetLane(out, i, (u32)lo, loE, (u32)hi, hiE);
			}
			out.Canonicalize(dstType);
			return out;
		}

		SConstantRange Reinterpret(const SConstantRange& rhs, EBaseTypeID dstType)
		{
			const bool toFloat = IsFp(dstType);
			bool single = true;
			for (u32 i = 0; i < 4; ++i)
				single = single && MinV(rhs, i) == MaxV(rhs, i) && MinE(rhs, i) == MaxE(rhs, i);
			if (single)
			{
				if (toFloat)
					return rhs;
				// A float zero admits both zeros: +0.0 reads as 0, -0.0 as -2^31.
				SConstantRange out = rhs;
				for (u32 i = 0; i < 4; ++i)
					if (IsZeroF(MinV(rhs, i)) && MinE(rhs, i) == kI)
						SetLane(out, i, kS32_Min, kI, 0, kI);
				return out;
			}
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
			{
				const u32 lo = MinV(rhs, i), hi = MaxV(rhs, i);
				const u32 loE = MinE(rhs, i), hiE = MaxE(rhs, i);
				if (!toFloat)
				{
					// Float bits as int: negative floats (and -0.0, admitted wherever 0.0 is) read as
					// negative ints, positive ones as positive ints.
					const bool reachesNegative = (lo & 0x80000000u) || (IsZeroF(lo) && loE == kI);
					const bool positiveMax = !(hi & 0x80000000u) && (hi & 0x7FFFFFFFu) != 0;
					SetLane(out, i, reachesNegative ? kS32_Min : 0, reachesNegative ? kI : loE,
							positiveMax ? kS32_Max : 0, hiE);
					continue;
				}
				// Int bits as float.
				u32 newLo = lo, newLoE = loE, newHi = hi, newHiE = hiE;
				if ((s32)lo < 0)
					newLo = kF32_NegInf, newLoE = kI;
				else if (lo >= kF32_PosInf)
					newLo = kF32_PosInf;
				if ((s32)hi < 0 || (hi == 0 && (s32)lo < 0))
					newHi = 0, newHiE = kI;  // negative floats and -0.0 (bits -2^31), all <= +0.0
				else if (hi >= kF32_PosInf)
				{
					newHiE = hi == kF32_PosInf ? hiE : kI;
					newHi = kF32_PosInf;
				}
				// A bound one unit in the last place away from a rounder float becomes that float with
				// the opposite edge (the same set of values).
				u32* bits[2] = {&newLo, &newHi};
				u32* edges[2] = {&newLoE, &newHiE};
				for (u32 side = 0; side < 2; ++side)
				{
					u32& b = *bits[side];
					u32& e = *edges[side];
					if (b == 0)
						continue;
					const bool isMin = side == 0;
					const u32 step = (isMin == (e == kE)) ? 1u : 0xFFFFFFFFu;
					const u32 m = b & 0x007FFFFFu;
					if (TrailingZeros(m + step) > TrailingZeros(m) + 4)
					{
						b += step;
						e ^= 1u;
					}
				}
				SetLane(out, i, newLo, newLoE, newHi, newHiE);
			}
			return out;
		}
	}
}
