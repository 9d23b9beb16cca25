//----------------------------------------------------------------------------
// range_bitwise.cpp - ranges of not, and, or, xor and the three shifts on int
// and bool ranges.
// The and/or bounds of a range against a constant are the exact minimum and
// maximum over the range (H. S. Warren, "Hacker's Delight", section 4-3,
// unsigned bounds of a | b and a & b over two intervals).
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
			SConstantRange Full(EBaseTypeID type)
			{
				SConstantRange r;
				r.SetFull(type);
				return r;
			}

			SConstantRange Canonical(const SConstantRange& r, EBaseTypeID type)
			{
				SConstantRange c = r;
				c.Canonicalize(type);
				return c;
			}

			// Bounds of x | y and x & y for x in [a, b], y in [c, d], all unsigned.
			u32 MinOr(u32 a, u32 b, u32 c, u32 d)
			{
				for (u32 m = 0x80000000u; m != 0; m >>= 1)
				{
					if (~a & c & m)
					{
						const u32 t = (a | m) & (0u - m);
						if (t <= b)
						{
							a = t;
							break;
						}
					}
					else if (a & ~c & m)
					{
						const u32 t = (c | m) & (0u - m);
						if (t <= d)
						{
							c = t;
							break;
						}
					}
				}
				return a | c;
			}
			u32 MaxOr(u32 a, u32 b, u32 c, u32 d)
			{
				for (u32 m = 0x80000000u; m != 0; m >>= 1)
				{
					if (b & d & m)
					{
						u32 t = (b - m) | (m - 1);
						if (t >= a)
						{
							b = t;
							break;
						}
						t = (d - m) | (m - 1);
						if (t >= c)
						{
							d = t;
							break;
						}
					}
				}
				return b | d;
			}
			u32 MinAnd(u32 a, u32 b, u32 c, u32 d)
			{
				for (u32 m = 0x80000000u; m != 0; m >>= 1)
				{
					if (~a & ~c & m)
					{
						u32 t = (a | m) & (0u - m);
						if (t <= b)
						{
							a = t;
							break;
						}
						t = (c | m) & (0u - m);
						if (t <= d)
						{
							c = t;
							break;
						}
					}
				}
				return a & c;
			}
			u32 MaxAnd(u32 a, u32 b, u32 c, u32 d)
			{
				for (u32 m = 0x80000000u; m != 0; m >>= 1)
				{
					if (b & ~d & m)
					{
						const u32 t = (b & ~m) | (m - 1);
						if (t >= a)
						{
							b = t;
							break;
						}
					}
					else if (~b & d & m)
					{
						const u32 t = (d & ~m) | (m - 1);
						if (t >= c)
						{
							d = t;
							break;
						}
					}
				}
				return b & d;
			}

			// An inclusive range `lhs` against the single-valued `rhs`, through the exact bound
			// functions of an operation (unsigned intervals).
			SConstantRange AgainstConstant(const SConstantRange& lhs, const SConstantRange& rhs, u32 (*lower)(u32, u32, u32, u32),
										   u32 (*upper)(u32, u32, u32, u32))
			{
				SConstantRange out;
				for (u32 i = 0; i < 4; ++i)
				{
					const u32 c = MinV(rhs, i);
					const u32 e = EdgeAnd(MinE(rhs, i), MaxE(rhs, i));
					SetLane(out, i, lower(MinV(lhs, i), MaxV(lhs, i), c, c), e, upper(MinV(lhs, i), MaxV(lhs, i), c, c), e);
				}
				return out;
			}

			// Both operands single-valued: `op` applied to the minima and to the maxima, edges ANDed.
			template <typename TOp>
			SConstantRange SingleValued(const SConstantRange& lhs, const SConstantRange& rhs, TOp op)
			{
				SConstantRange out;
				for (u32 i = 0; i < 4; ++i)
					SetLane(out, i, op(MinV(lhs, i), MinV(rhs, i)), EdgeAnd(MinE(lhs, i), MinE(rhs, i)),
							op(MaxV(lhs, i), MaxV(rhs, i)), EdgeAnd(MaxE(lhs, i), MaxE(rhs, i)));
				return out;
			}
		}

		SConstantRange BitNot(const SConstantRange& rhs, EBaseTypeID type)
		{
			const bool isBool = Kind(type) == Kind_Bool;
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
			{
				const u32 lo = MinV(rhs, i), hi = MaxV(rhs, i);
				const u32 newLo = isBool ? (hi == 0 ? kValue_B32_True : 0) : ~hi;
				const u32 newHi = isBool ? (lo == 0 ? kValue_B32_True : 0) : ~lo;
				SetLane(out, i, newLo, MaxE(rhs, i), newHi, MinE(rhs, i));
			}
			return out;
		}

		SConstantRange BitAnd(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			if (!rhs.Singular())
				return Full(type);
			const EKind kind = Kind(type);
			if (lhs.Singular() || kind == Kind_Bool)
			{
				// Bool values are 0 or all ones: and-ing with a constant is monotone.
				return SingleValued(lhs, rhs, [](u32 a, u32 b) { return a & b; });
			}
			if (kind != Kind_Int || !lhs.AllPositive(type))
				return Full(type);
			// Non-negative int range against a constant: exact bounds of the inclusive form.
			return AgainstConstant(Canonical(lhs, type), rhs, MinAnd, MaxAnd);
		}

		SConstantRange BitOr(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			if (!rhs.Singular())
				return Full(type);
			if (lhs.Singular())
			{
				SConstantRange out;
				for (u32 i = 0; i < 4; ++i)
				{
					const u32 v = MinV(lhs, i) | MinV(rhs, i);
					SetLane(out, i, v, kI, v, kI);
				}
				return out;
			}
			const EKind kind = Kind(type);
			if ((kind != Kind_Int && kind != Kind_Bool) || !lhs.AllPositive(type) || !rhs.AllPositive(type))
				return Full(type);
			// Non-negative operands: unsigned order is the value order, and the bounds are exact.
			return AgainstConstant(Canonical(lhs, type), rhs, MinOr, MaxOr);
		}

		SConstantRange BitXor(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			if (!lhs.Singular() || !rhs.Singular())
				return Full(type);
			return SingleValued(lhs, rhs, [](u32 a, u32 b) { return a ^ b; });
		}

		SConstantRange BitSLL(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			if (!lhs.Singular() || !rhs.Singular())
				return Full(type);
			return SingleValued(lhs, rhs, [](u32 a, u32 s) { return a << (s & 31u); });
		}

		SConstantRange BitSAR(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			if (!lhs.Singular() || !rhs.Singular())
				return Full(type);
			return SingleValued(lhs, rhs, [](u32 a, u32 s) { return (u32)((s32)a >> (s & 31u)); });
		}

		SConstantRange BitSLR(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type)
		{
			if (!rhs.Singular())
				return Full(type);
			// A shift merges neighbouring values: exclusive int edges are resolved first.
			const SConstantRange l = Canonical(lhs, type);
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
			{
				const u32 s = MinV(rhs, i) & 31u;
				const u32 loE = EdgeAnd(MinE(l, i), MinE(rhs, i));
				const u32 hiE = EdgeAnd(MaxE(l, i), MaxE(rhs, i));
				if ((s32)MinV(l, i) < 0 && s != 0)
					SetLane(out, i, 0, kI, 0xFFFFFFFFu >> s, kI);
				else
					SetLane(out, i, MinV(l, i) >> s, loE, MaxV(l, i) >> s, hiE);
			}
			return out;
		}
	}
}
