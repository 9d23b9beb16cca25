//----------------------------------------------------------------------------
// range_operations.h - ranges of the results of script operations, given the
// ranges of their operands (interval arithmetic over SConstantRange).
//
// Every function is pure: it maps operand ranges and the base type of the
// values to a range that holds every result the operation can produce from
// values the operands admit (NaN results aside: a float range describes
// numbers). Lane-wise operations compute all four lanes; the reductions read
// the used lanes and write their answer to all four.
//
// Result rules the callers can rely on beyond plain interval arithmetic:
//   - int sums and products that can overflow give the full int range for
//     the lane (single-valued products wrap as the runtime does);
//   - a float result bound is exclusive only when no admitted operands can
//     round onto it;
//   - a reciprocal or quotient whose divisor range reaches zero gives the
//     full float range;
//   - bool results read [true, true] always, [false, false] never,
//     [false, true] maybe.
//
// Threads: pure functions, any thread.
//----------------------------------------------------------------------------
#pragma once

#include "qz_maths/ranges/range_constant.h"

namespace QuarzelFX
{
	namespace Range
	{
		//--------------------------------------------------------------------
		// Arithmetic
		//--------------------------------------------------------------------

		// One bound of a sum (lane by lane, both bounds of the same side). Float infinities of
		// opposite signs give the operand's bound chosen by `options`.
		SRangeBound Add(const SRangeBound& lhs, const SRangeBound& rhs, EBaseTypeID type, ENaNOptions options);
		// One corner product. `edgeSideMask` bit 0: lhs is a maximum bound, bit 1: rhs is one;
		// `constantMask` bit k: lane k of both operand ranges is a single value (int products of
		// such lanes wrap, the others saturate).
		SRangeBound Mul(const SRangeBound& lhs, const SRangeBound& rhs, EBaseTypeID type, ENaNOptions options,
						u32 edgeSideMask, u32 constantMask);
		// Reciprocal of one float bound (other kinds: value 0).
		SRangeBound Rcp(const SRangeBound& rhs, EBaseTypeID type);
		// Widens to the full int range every lane of the int sum `bound` = lhs + rhs whose minimum or
		// maximum overflowed.
		void DetectAndPatchAdditiveOverflow_IFN(const SConstantRange& lhs, const SConstantRange& rhs,
												SConstantRange& bound);

		SConstantRange Add(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type, ENaNOptions options);
		SConstantRange Sub(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type, ENaNOptions options);
		SConstantRange Neg(const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange Mul(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type, ENaNOptions options);
		SConstantRange Div(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type, ENaNOptions options);
		SConstantRange Rcp(const SConstantRange& rhs, EBaseTypeID type);
		// Remainder of the truncated division: its sign is the dividend's. An int division by zero
		// counts as remainder 0.
		SConstantRange Mod(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type, ENaNOptions options);
		// Remainder step of Mod for a non-negative dividend `lhs` and divisor magnitude `rhsAbs`.
		SConstantRange _Mod_Impl_Positive(const SConstantRange& lhs, const SConstantRange& rhs,
										  const SConstantRange& rhsAbs, EBaseTypeID type, ENaNOptions options);
		SConstantRange Abs(const SConstantRange& rhs, EBaseTypeID type);
		// Sign of the value; the sign of 0 is +1.
		SConstantRange Sign(const SConstantRange& rhs, EBaseTypeID type);

		// Lane `lane` of rhs (values and edges) in all four lanes.
		SConstantRange Broadcast(const SConstantRange& rhs, u32 lane, EBaseTypeID srcType);
		// Per lane: selector ? rhs : lhs, `selector` being a bool range.
		SConstantRange Select(const SConstantRange& lhs, const SConstantRange& rhs, const SConstantRange& selector,
							  EBaseTypeID type);
		// Per lane k: lane indices[k] of lhs, `indices` being an int range, clamped to the lanes of `type`.
		SConstantRange Permute(const SConstantRange& lhs, const SConstantRange& indices, EBaseTypeID type);
		// lhs + (rhs - lhs) * t.
		SConstantRange Lerp(const SConstantRange& lhs, const SConstantRange& rhs, const SConstantRange& t,
							EBaseTypeID type);

		//--------------------------------------------------------------------
		// Bitwise (int and bool). Except for BitNot, an operand that must be single-valued
		// (SConstantRange::Singular) and is not gives the full range of the type.
		//--------------------------------------------------------------------

		SConstantRange BitNot(const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange BitAnd(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange BitOr(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange BitXor(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		// Shifts: `rhs` is the shift count, taken modulo 32.
		SConstantRange BitSLL(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange BitSLR(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange BitSAR(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);

		//--------------------------------------------------------------------
		// Bound selection, comparisons and casts
		//--------------------------------------------------------------------

		// The lower / higher of two bounds. On equal values the edges are ORed when the flag is set
		// (the side the operation keeps: a value either operand reaches is reached), ANDed otherwise.
		SRangeBound Min(const SRangeBound& lhs, const SRangeBound& rhs, EBaseTypeID type, bool isMin);
		SRangeBound Max(const SRangeBound& lhs, const SRangeBound& rhs, EBaseTypeID type, bool isMax);

		SConstantRange Min(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange Max(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		// The smallest range holding both; `ignoreNaNs` drops a NaN bound in favour of the other operand's.
		SConstantRange Union(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type, bool ignoreNaNs);
		// Each value of lhs clamped to [rhs min, rhs max].
		SConstantRange Clamp(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		// clamp(x, lo, hi) for x in lhs, lo in rhsMin, hi in rhsMax.
		SConstantRange Clamp(const SConstantRange& lhs, const SConstantRange& rhsMin, const SConstantRange& rhsMax,
							 EBaseTypeID type);
		// Whether x lies within [lo, hi]; `type` is the result type (always the full range of it).
		SConstantRange Within(const SConstantRange& lhs, const SConstantRange& rhsMin, const SConstantRange& rhsMax,
							  EBaseTypeID type);
		// 1.0 where lhs >= rhs, else 0.0 (float values whatever the type).
		SConstantRange Step(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);

		SConstantRange CmpEQ(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange CmpNE(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange CmpLT(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange CmpGE(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange CmpGT(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange CmpLE(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		// Whether all / any used lanes are true (a lane is true when not 0); answer in all four lanes.
		SConstantRange All(const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange Any(const SConstantRange& rhs, EBaseTypeID type);

		// Value conversion between bool, int and float: float to int truncates toward zero and
		// saturates (NaN gives -2^31), bool true is 1, int to bool is "not zero", float to bool goes
		// through int. Conversion between types of the same scalar kind leaves the values.
		SConstantRange Convert(const SConstantRange& rhs, EBaseTypeID srcType, EBaseTypeID dstType);
		// The same bits read as the other kind (float bits as int, or int bits as float).
		SConstantRange Reinterpret(const SConstantRange& rhs, EBaseTypeID dstType);

		//--------------------------------------------------------------------
		// Functions (float; int ranges pass through as documented per function)
		//--------------------------------------------------------------------

		SConstantRange Ceil(const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange Floor(const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange Trunc(const SConstantRange& rhs, EBaseTypeID type);
		// Round to nearest, ties to even.
		SConstantRange Round(const SConstantRange& rhs, EBaseTypeID type);
		// x - floor(x), the lanes read as float whatever the type.
		SConstantRange Frac(const SConstantRange& rhs, EBaseTypeID type);
		// Fractional part with the sign of the value: Mod(rhs, 1).
		SConstantRange FracSign(const SConstantRange& rhs, EBaseTypeID type);
		// Roots and logarithms are taken of the absolute value; int ranges give Abs(rhs), except
		// RSqrt, whose int result is the full int range.
		SConstantRange Sqrt(const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange RSqrt(const SConstantRange& rhs, EBaseTypeID type);
		// powf(|x|, 0.333333343).
		SConstantRange Cbrt(const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange Exp(const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange Exp2(const SConstantRange& rhs, EBaseTypeID type);
		SConstantRange Log(const SConstantRange& rhs, EBaseTypeID type);
		// logf(|x|) / 0.693147182.
		SConstantRange Log2(const SConstantRange& rhs, EBaseTypeID type);
		// Dot product of the used lanes, in every lane.
		SConstantRange Dot(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type);
		// Squared length of the used lanes, in every lane.
		SConstantRange LengthSq(const SConstantRange& rhs, EBaseTypeID type);
		// Range of any single coordinate of the vector after an arbitrary rotation: [-|v|, |v|].
		SConstantRange FullRotation(const SConstantRange& rhs, EBaseTypeID type);
	}
}
