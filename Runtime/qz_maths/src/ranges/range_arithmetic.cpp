//----------------------------------------------------------------------------
// range_arithmetic.cpp - interval arithmetic on SConstantRange: sums,
// differences, negation, products, reciprocals, quotients, remainders,
// absolute value, sign and the lane operations.
//
// Float results: rounding is monotone, so a bound computed from operand bounds
// holds every rounded result; but values just inside an exclusive operand
// bound can round onto the result bound. An exclusive result edge is kept only
// when the operation of the admitted values nearest to the operand bounds
// lands strictly inside (Internal::SoundFloatEdge).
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
			SConstantRange FullRange(EBaseTypeID type)
			{
				SConstantRange r;
				r.SetFull(type);
				return r;
			}

			SConstantRange ZeroExclusive() { return MakeRange(0, kE, 0, kE); }

			bool AddOverflows(u32 a, u32 b, u32 sum) { return ((sum ^ a) & ~(a ^ b) & 0x80000000u) != 0; }
			bool SubOverflows(u32 a, u32 b, u32 diff) { return ((a ^ b) & (diff ^ a) & 0x80000000u) != 0; }

			// Float sum of two bounds of the same side, with the edge rounding check.
			void FloatAddLane(SConstantRange& out, const SConstantRange& lhs, const SConstantRange& rhs, u32 i)
			{
				const u32 lo = MinV(out, i), hi = MaxV(out, i);
				const float nearLo = Inner(MinV(lhs, i), MinE(lhs, i), true) + Inner(MinV(rhs, i), MinE(rhs, i), true);
				const float nearHi = Inner(MaxV(lhs, i), MaxE(lhs, i), false) + Inner(MaxV(rhs, i), MaxE(rhs, i), false);
				SetLane(out, i, lo, SoundFloatEdge(MinE(out, i), F(lo), nearLo, true), hi,
						SoundFloatEdge(MaxE(out, i), F(hi), nearHi, false));
			}

			// The float range of a monotone corner operation (product or quotient): `op` gives the value
			// of one pair of operand values, `corners` the four corner bounds. Exclusive extremes are
			// kept only when every corner of the box of admitted values nearest to the bounds maps
			// strictly inside.
			template <typename TOp>
			void CheckFloatCornerEdges(SConstantRange& out, const SConstantRange& lhs, const SConstantRange& rhs, u32 i,
									   TOp op)
			{
				float nearest[4];
				u32 c = 0;
				for (u32 ls = 0; ls < 2; ++ls)
					for (u32 rs = 0; rs < 2; ++rs)
					{
						const float l = ls ? Inner(MaxV(lhs, i), MaxE(lhs, i), false) : Inner(MinV(lhs, i), MinE(lhs, i), true);
						const float r = rs ? Inner(MaxV(rhs, i), MaxE(rhs, i), false) : Inner(MinV(rhs, i), MinE(rhs, i), true);
						nearest[c++] = op(l, r);
					}
				const float lo = F(MinV(out, i)), hi = F(MaxV(out, i));
				bool loInside = true, hiInside = true;
				for (u32 k = 0; k < 4; ++k)
				{
					loInside = loInside && nearest[k] > lo;
					hiInside = hiInside && nearest[k] < hi;
				}
				if (!loInside)
					out.m_BoundMin.m_Edge.m_Data[i] = SConstantEdge::Inclusive;
				if (!hiInside)
					out.m_BoundMax.m_Edge.m_Data[i] = SConstantEdge::Inclusive;
			}

			// Int negation of one lane; -(-2^31) wraps onto itself, so a lane reaching it holds both
			// ends of the int range.
			void NegIntLane(SConstantRange& out, const SConstantRange& rhs, u32 i)
			{
				const u32 lo = MinV(rhs, i), hi = MaxV(rhs, i);
				const u32 loE = MinE(rhs, i), hiE = MaxE(rhs, i);
				if (lo == kS32_Min && loE == kI)
				{
					if (hi == kS32_Min)
						SetLane(out, i, kS32_Min, hiE, kS32_Min, loE);
					else
						SetLaneS32Full(out, i);
					return;
				}
				if (lo == kS32_Min)  // exclusive: the values start at -2^31 + 1
					SetLane(out, i, 0u - hi, hiE, kS32_Max, kI);
				else
					SetLane(out, i, 0u - hi, hiE, 0u - lo, loE);
			}
		}

		//--------------------------------------------------------------------
		// Bound primitives
		//--------------------------------------------------------------------

		SRangeBound Add(const SRangeBound& lhs, const SRangeBound& rhs, EBaseTypeID type, ENaNOptions options)
		{
			const EKind kind = Kind(type);
			SRangeBound out;
			for (u32 i = 0; i < 4; ++i)
			{
				const u32 l = lhs.m_Value.m_Data32u[i], r = rhs.m_Value.m_Data32u[i];
				const u32 le = lhs.m_Edge.m_Data[i], re = rhs.m_Edge.m_Data[i];
				u32 value = 0;
				u32 edge = EdgeAnd(le, re);
				if (kind == Kind_Int)
					value = l + r;
				else if (kind == Kind_Float)
				{
					const bool ln = IsNonFinite(l), rn = IsNonFinite(r);
					if (ln && rn && ((l ^ r) & 0x80000000u))
						value = options == NaN_PreferRHS ? r : l;
					else
						value = U(F(l) + F(r));
					if (ln || rn)
						edge = EdgeOr(ln ? le : kE, rn ? re : kE);
				}
				out.m_Value.m_Data32u[i] = value;
				out.m_Edge.m_Data[i] = E(edge);
			}
			return out;
		}

		SRangeBound Mul(const SRangeBound& lhs, const SRangeBound& rhs, EBaseTypeID type, ENaNOptions options,
						u32 edgeSideMask, u32 constantMask)
		{
			const EKind kind = Kind(type);
			SRangeBound out;
			for (u32 i = 0; i < 4; ++i)
			{
				const u32 l = lhs.m_Value.m_Data32u[i], r = rhs.m_Value.m_Data32u[i];
				const u32 le = lhs.m_Edge.m_Data[i], re = rhs.m_Edge.m_Data[i];
				u32 value = 0;
				u32 edge = kE;
				if (kind == Kind_Int)
				{
					const s64 p = (s64)(s32)l * (s64)(s32)r;
					if ((constantMask >> i) & 1)
						value = (u32)p;
					else
						value = p > (s64)(s32)kS32_Max ? kS32_Max : (p < (s64)(s32)kS32_Min ? kS32_Min : (u32)p);
					edge = (l == 0 || r == 0) ? EdgeOr(l == 0 ? le : kE, r == 0 ? re : kE) : EdgeAnd(le, re);
				}
				else if (kind == Kind_Float)
				{
					const bool zL = IsZeroF(l), zR = IsZeroF(r);
					const bool nL = IsNonFinite(l), nR = IsNonFinite(r);
					const bool indeterminate = (nL && zR) || (nR && zL);
					const bool chooseRhs = (le == re) ? options == NaN_PreferRHS : re == kI;
					// An exclusive zero maximum stands for values just below zero.
					const bool flip = ((edgeSideMask & 2) && zR && re == kE) || ((edgeSideMask & 1) && zL && le == kE);
					if (indeterminate)
					{
						value = (chooseRhs ? r : l) ^ (flip ? 0x80000000u : 0u);
						edge = chooseRhs ? re : le;
					}
					else
					{
						value = U(F(l) * F(r));
						edge = (zL || nL || zR || nR) ? EdgeOr((zL || nL) ? le : kE, (zR || nR) ? re : kE) : EdgeAnd(le, re);
					}
					if (value == 0x80000000u)
						value = 0;
				}
				out.m_Value.m_Data32u[i] = value;
				out.m_Edge.m_Data[i] = E(edge);
			}
			return out;
		}

		SRangeBound Rcp(const SRangeBound& rhs, EBaseTypeID type)
		{
			SRangeBound out = rhs;
			const bool isFloat = Kind(type) == Kind_Float;
			for (u32 i = 0; i < 4; ++i)
				out.m_Value.m_Data32u[i] = isFloat ? U(1.0f / rhs.m_Value.m_Data32f[i]) : 0;
			return out;
		}

		void DetectAndPatchAdditiveOverflow_IFN(const SConstantRange& lhs, const SConstantRange& rhs, SConstantRange& bound)
		{
			for (u32 i = 0; i < 4; ++i)
			{
				if (AddOverflows(MinV(lhs, i), MinV(rhs, i), MinV(bound, i)) ||
					AddOverflows(MaxV(lhs, i), MaxV(rhs, i), MaxV(bound, i)))
					SetLaneS32Full(bound, i);
			}
		}

		//--------------------------------------------------------------------
		// Sums and differences
		//--------------------------------------------------------------------

		SConstantRange Add(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type, ENaNOptions options)
		{
			SConstantRange out(Add(lhs.m_BoundMin, rhs.m_BoundMin, type, options),
							   Add(lhs.m_BoundMax, rhs.m_BoundMax, type, options));
			const EKind kind = Kind(type);
			if (kind == Kind_Int)
				DetectAndPatchAdditiveOverflow_IFN(lhs, rhs, out);
			else if (kind == Kind_Float)
				for (u32 i = 0; i < 4; ++i)
					FloatAddLane(out, lhs, rhs, i);
			return out;
		}

		SConstantRange Neg(const SConstantRange& rhs, EBaseTypeID type)
		{
			const EKind kind = Kind(type);
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
			{
				if (kind == Kind_Int)
					NegIntLane(out, rhs, i);
				else
				{
					const u32 sign = kind == Kind_Float ? 0x80000000u : 0u;
					SetLane(out, i, MaxV(rhs, i) ^ sign, MaxE(rhs, i), MinV(rhs, i) ^ sign, MinE(rhs, i));
				}
			}
			return out;
		}

		SConstantRange Sub(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type, ENaNOptions options)
		{
			if (Kind(type) != Kind_Int)
			{
				// Float: lhs + (-rhs) is lhs - rhs bit for bit, the negation being exact.
				return Add(lhs, Neg(rhs, type), type, options);
			}
			// Int: the exact difference of the extremes, the lane widened when either wraps (negating
			// the operand first would lose -(-2^31)).
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
			{
				const u32 lo = MinV(lhs, i) - MaxV(rhs, i);
				const u32 hi = MaxV(lhs, i) - MinV(rhs, i);
				if (SubOverflows(MinV(lhs, i), MaxV(rhs, i), lo) || SubOverflows(MaxV(lhs, i), MinV(rhs, i), hi))
					SetLaneS32Full(out, i);
				else
					SetLane(out, i, lo, EdgeAnd(MinE(lhs, i), MaxE(rhs, i)), hi, EdgeAnd(MaxE(lhs, i), MinE(rhs, i)));
			}
			return out;
		}

		//--------------------------------------------------------------------
		// Products and quotients
		//--------------------------------------------------------------------

		SConstantRange Mul(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type, ENaNOptions options)
		{
			const EKind kind = Kind(type);
			u32 constantMask = 0;
			if (!IsFp(type))
			{
				for (u32 i = 0; i < 4; ++i)
					if (MinV(lhs, i) == MaxV(lhs, i) && MinV(rhs, i) == MaxV(rhs, i))
						constantMask |= 1u << i;
			}
			const SRangeBound p0 = Mul(lhs.m_BoundMin, rhs.m_BoundMin, type, options, 0, constantMask);
			const SRangeBound p1 = Mul(lhs.m_BoundMin, rhs.m_BoundMax, type, options, 2, constantMask);
			const SRangeBound p2 = Mul(lhs.m_BoundMax, rhs.m_BoundMin, type, options, 1, constantMask);
			const SRangeBound p3 = Mul(lhs.m_BoundMax, rhs.m_BoundMax, type, options, 3, constantMask);
			SConstantRange out(Min(Min(p0, p1, type, true), Min(p2, p3, type, true), type, true),
							   Max(Max(p0, p1, type, true), Max(p2, p3, type, true), type, true));
			for (u32 i = 0; i < 4; ++i)
			{
				if (kind == Kind_Int && !((constantMask >> i) & 1))
				{
					// Products wrap at run time: a lane whose extremes leave the int range can hold
					// any int.
					const s64 a[2] = {(s32)MinV(lhs, i), (s32)MaxV(lhs, i)};
					const s64 b[2] = {(s32)MinV(rhs, i), (s32)MaxV(rhs, i)};
					for (u32 k = 0; k < 4; ++k)
					{
						const s64 p = a[k >> 1] * b[k & 1];
						if (p != (s64)(s32)p)
						{
							SetLaneS32Full(out, i);
							break;
						}
					}
				}
				else if (kind == Kind_Float)
					CheckFloatCornerEdges(out, lhs, rhs, i, [](float l, float r) { return l * r; });
			}
			return out;
		}

		SConstantRange Rcp(const SConstantRange& rhs, EBaseTypeID type)
		{
			if (Kind(type) != Kind_Float)
				return ZeroExclusive();
			const bool positive = rhs.AllPositive(type);
			if (!positive && !rhs.AllNegative(type))
				return SConstantRange::kF32_Full;
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
			{
				u32 lo = MinV(rhs, i);
				const u32 hi = MaxV(rhs, i);
				const u32 loE = MinE(rhs, i), hiE = MaxE(rhs, i);
				if (positive && IsZeroF(lo))
				{
					// An admitted zero may be -0.0, whose reciprocal is -inf.
					if (loE == kI)
					{
						SetLaneF32Full(out, i);
						continue;
					}
					lo = 0;
				}
				const float newLo = 1.0f / F(hi), newHi = 1.0f / F(lo);
				SetLane(out, i, U(newLo), SoundFloatEdge(hiE, newLo, 1.0f / Inner(hi, hiE, false), true), U(newHi),
						SoundFloatEdge(loE, newHi, 1.0f / Inner(lo, loE, true), false));
			}
			return out;
		}

		SConstantRange Div(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type, ENaNOptions)
		{
			if (Kind(type) != Kind_Float)
				return SConstantRange::kS32_Full;
			const bool positive = rhs.AllPositive(type);
			if (!positive && !rhs.AllNegative(type))
				return SConstantRange::kF32_Full;
			// The quotient is monotone in each operand while the divisor keeps its sign: its extremes
			// are quotients of corners, each correctly rounded.
			SConstantRange divisor = rhs;
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
			{
				if (positive && IsZeroF(MinV(rhs, i)))
				{
					if (MinE(rhs, i) == kI)  // divides by an admitted zero of either sign
					{
						SetLaneF32Full(out, i);
						continue;
					}
					divisor.m_BoundMin.m_Value.m_Data32u[i] = 0;
				}
				u32 value[4];
				u32 edge[4];
				for (u32 k = 0; k < 4; ++k)
				{
					const bool lMax = k >> 1, rMax = k & 1;
					const u32 a = lMax ? MaxV(lhs, i) : MinV(lhs, i);
					const u32 b = rMax ? MaxV(divisor, i) : MinV(divisor, i);
					float q = F(a) / F(b);
					if (q != q && !IsNaN(a) && !IsNaN(b))
					{
						// 0 / 0 at an exclusive zero divisor: values near it divide 0 into 0; inf / inf:
						// the neighbouring corners span every quotient, either infinity stands in.
						q = IsZeroF(a) ? 0.0f : (((a ^ b) & 0x80000000u) ? -INFINITY : INFINITY);
					}
					value[k] = U(q);
					edge[k] = EdgeAnd(lMax ? MaxE(lhs, i) : MinE(lhs, i), rMax ? MaxE(divisor, i) : MinE(divisor, i));
				}
				SConstantRange corners[4];
				for (u32 k = 0; k < 4; ++k)
					corners[k] = MakeRange(value[k], edge[k], value[k], edge[k]);
				const EBaseTypeID f = BaseType_Float;
				const SRangeBound lo = Min(Min(corners[0].m_BoundMin, corners[1].m_BoundMin, f, true),
										   Min(corners[2].m_BoundMin, corners[3].m_BoundMin, f, true), f, true);
				const SRangeBound hi = Max(Max(corners[0].m_BoundMax, corners[1].m_BoundMax, f, true),
										   Max(corners[2].m_BoundMax, corners[3].m_BoundMax, f, true), f, true);
				SetLane(out, i, lo.m_Value.m_Data32u[0], lo.m_Edge.m_Data[0], hi.m_Value.m_Data32u[0], hi.m_Edge.m_Data[0]);
				CheckFloatCornerEdges(out, lhs, divisor, i, [](float l, float r) { return l / r; });
			}
			return out;
		}

		//--------------------------------------------------------------------
		// Remainder
		//--------------------------------------------------------------------

		namespace
		{
			struct SLaneRange
			{
				u32 m_Lo, m_LoE, m_Hi, m_HiE;  // int: s32 bits; float: float bits
			};

			// Int remainder magnitudes of x in [p0, p1] by divisor magnitudes y in [m0, m1] (all >= 1
			// except p0; up to 2^31). The quotient is increasing in x and decreasing in y: when it is
			// the same at (p0, m1) and (p1, m0) it is constant over the box, and x - k * y is exact.
			void RemIntMagnitude(s64 p0, s64 p1, s64 m0, s64 m1, s64& r0, s64& r1)
			{
				const s64 k0 = p0 / m1, k1 = p1 / m0;
				if (k0 == k1)
				{
					r0 = p0 - k0 * m1;
					r1 = p1 - k0 * m0;
				}
				else
				{
					r0 = 0;
					r1 = m1 - 1;
				}
			}

			// One int lane of Mod on canonical operands.
			void ModIntLane(s32 a0, s32 a1, s32 c0, s32 c1, s32& outLo, s32& outHi)
			{
				// Divisor magnitudes other than 0; a zero divisor gives remainder 0.
				const bool zeroDivisor = c0 <= 0 && c1 >= 0;
				s64 m0, m1;
				if (c0 > 0)
					m0 = c0, m1 = c1;
				else if (c1 < 0)
					m0 = -(s64)c1, m1 = -(s64)c0;
				else
					m0 = 1, m1 = (-(s64)c0 > (s64)c1) ? -(s64)c0 : (s64)c1;
				const bool anyDivisor = m1 >= 1;
				s64 lo = 0, hi = 0;
				bool any = false;
				auto merge = [&](s64 l, s64 h) {
					lo = any ? (l < lo ? l : lo) : l;
					hi = any ? (h > hi ? h : hi) : h;
					any = true;
				};
				if (zeroDivisor || !anyDivisor)
					merge(0, 0);
				if (anyDivisor && a1 > 0)
				{
					s64 r0, r1;
					RemIntMagnitude(a0 > 0 ? a0 : 0, a1, m0, m1, r0, r1);
					merge(r0, r1);
				}
				if (anyDivisor && a0 < 0)
				{
					s64 r0, r1;
					RemIntMagnitude(a1 < 0 ? -(s64)a1 : 0, -(s64)a0, m0, m1, r0, r1);
					merge(-r1, -r0);
				}
				if (anyDivisor && a0 == 0 && a1 == 0)
					merge(0, 0);
				outLo = (s32)lo;
				outHi = (s32)hi;
			}

			// Float remainder magnitudes of x in p by divisor magnitudes y in m (both non-negative).
			SLaneRange RemFloatMagnitude(const SLaneRange& p, const SLaneRange& m)
			{
				const SLaneRange wrap = {0, kI, m.m_Hi, kE};
				const float p0 = F(p.m_Lo), p1 = F(p.m_Hi), m0 = F(m.m_Lo), m1 = F(m.m_Hi);
				if (p.m_Lo == p.m_Hi && m.m_Lo == m.m_Hi && !IsNaN(U(fmodf(p0, m0))))
				{
					// Single values: the remainder itself (fmodf is exact).
					const u32 r = U(fmodf(p0, m0));
					const u32 e = EdgeAnd(EdgeAnd(p.m_LoE, p.m_HiE), EdgeAnd(m.m_LoE, m.m_HiE));
					return SLaneRange{r, e, r, e};
				}
				if (IsNonFinite(p.m_Lo) || IsNonFinite(p.m_Hi) || IsNonFinite(m.m_Lo) || IsNonFinite(m.m_Hi))
					return wrap;
				// Quotients of two floats are at least 2^-25 away from an integer they do not equal, so
				// the double quotient truncates exactly below 2^24.
				const double k0 = trunc((double)p0 / (double)m1);
				const double k1 = trunc((double)p1 / (double)m0);
				if (!(k0 == k1) || !(k0 < 16777216.0))
					return wrap;
				if (k0 == 0.0)
					return p;
				return SLaneRange{U(fmodf(p0, m1)), EdgeAnd(p.m_LoE, m.m_HiE), U(fmodf(p1, m0)), EdgeAnd(p.m_HiE, m.m_LoE)};
			}

			// Magnitude range of a float divisor lane (Abs of one lane).
			SLaneRange FloatMagnitude(u32 lo, u32 loE, u32 hi, u32 hiE)
			{
				const float l = F(lo), h = F(hi);
				if (l >= 0.0f)
					return SLaneRange{lo & 0x7FFFFFFFu, loE, hi, hiE};
				if (h <= 0.0f)
					return SLaneRange{hi & 0x7FFFFFFFu, hiE, lo & 0x7FFFFFFFu, loE};
				const float nl = -l;
				const u32 top = nl > h ? (lo ^ 0x80000000u) : hi;
				const u32 topE = nl > h ? loE : (nl < h ? hiE : EdgeOr(loE, hiE));
				return SLaneRange{0, kI, top, topE};
			}

			void MergeFloat(SLaneRange& acc, bool& any, const SLaneRange& r)
			{
				if (!any)
				{
					acc = r;
					any = true;
					return;
				}
				const float al = F(acc.m_Lo), rl = F(r.m_Lo), ah = F(acc.m_Hi), rh = F(r.m_Hi);
				if (rl < al)
					acc.m_Lo = r.m_Lo, acc.m_LoE = r.m_LoE;
				else if (rl == al)
					acc.m_LoE = EdgeOr(acc.m_LoE, r.m_LoE);
				if (rh > ah)
					acc.m_Hi = r.m_Hi, acc.m_HiE = r.m_HiE;
				else if (rh == ah)
					acc.m_HiE = EdgeOr(acc.m_HiE, r.m_HiE);
			}

			SLaneRange NegLane(const SLaneRange& r)
			{
				return SLaneRange{r.m_Hi ^ 0x80000000u, r.m_HiE, r.m_Lo ^ 0x80000000u, r.m_LoE};
			}

			SLaneRange ModFloatLane(const SConstantRange& lhs, const SConstantRange& rhs, u32 i)
			{
				const SLaneRange m = FloatMagnitude(MinV(rhs, i), MinE(rhs, i), MaxV(rhs, i), MaxE(rhs, i));
				const u32 a0 = MinV(lhs, i), a1 = MaxV(lhs, i);
				const u32 a0E = MinE(lhs, i), a1E = MaxE(lhs, i);
				SLaneRange acc = {0, kI, 0, kI};
				bool any = false;
				if (F(a1) > 0.0f)
				{
					// Positive part max(x, 0).
					const SLaneRange p = F(a0) < 0.0f ? SLaneRange{0, kI, a1, a1E} : SLaneRange{a0, a0E, a1, a1E};
					MergeFloat(acc, any, RemFloatMagnitude(p, m));
				}
				if (F(a0) < 0.0f)
				{
					// Magnitudes of the negative part min(x, 0).
					const SLaneRange n = F(a1) < 0.0f ? SLaneRange{a1 ^ 0x80000000u, a1E, a0 ^ 0x80000000u, a0E}
													  : SLaneRange{0, F(a1) > 0.0f ? kI : a1E, a0 ^ 0x80000000u, a0E};
					MergeFloat(acc, any, NegLane(RemFloatMagnitude(n, m)));
				}
				if (!any)  // the dividend is zero (or NaN): the remainder keeps it
				{
					const SLaneRange z = {a0, a0E, a1, a1E};
					MergeFloat(acc, any, RemFloatMagnitude(z, m));
				}
				return acc;
			}
		}

		SConstantRange _Mod_Impl_Positive(const SConstantRange& lhs, const SConstantRange&, const SConstantRange& rhsAbs,
										  EBaseTypeID type, ENaNOptions)
		{
			const EKind kind = Kind(type);
			if (kind != Kind_Int && kind != Kind_Float)
				return lhs;
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
			{
				if (kind == Kind_Float)
				{
					const SLaneRange r = RemFloatMagnitude(SLaneRange{MinV(lhs, i), MinE(lhs, i), MaxV(lhs, i), MaxE(lhs, i)},
														   SLaneRange{MinV(rhsAbs, i), MinE(rhsAbs, i), MaxV(rhsAbs, i),
																	  MaxE(rhsAbs, i)});
					SetLane(out, i, r.m_Lo, r.m_LoE, r.m_Hi, r.m_HiE);
				}
				else
				{
					s32 lo, hi;
					ModIntLane((s32)MinV(lhs, i), (s32)MaxV(lhs, i), (s32)MinV(rhsAbs, i), (s32)MaxV(rhsAbs, i), lo, hi);
					SetLane(out, i, (u32)lo, kI, (u32)hi, kI);
				}
			}
			return out;
		}

		SConstantRange Mod(const SConstantRange& lhs, const SConstantRange& rhs, EBaseTypeID type, ENaNOptions)
		{
			const EKind kind = Kind(type);
			if (kind == Kind_Bool)
				return FullRange(type);
			if (kind != Kind_Int && kind != Kind_Float)
				return lhs;
			SConstantRange dividend = lhs, divisor = rhs;
			dividend.Canonicalize(type);
			divisor.Canonicalize(type);
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
			{
				if (kind == Kind_Int)
				{
					s32 lo, hi;
					ModIntLane((s32)MinV(dividend, i), (s32)MaxV(dividend, i), (s32)MinV(divisor, i), (s32)MaxV(divisor, i),
							   lo, hi);
					SetLane(out, i, (u32)lo, kI, (u32)hi, kI);
				}
				else
				{
					const SLaneRange r = ModFloatLane(dividend, divisor, i);
					SetLane(out, i, r.m_Lo, r.m_LoE, r.m_Hi, r.m_HiE);
				}
			}
			out.Canonicalize(type);
			return out;
		}

		//--------------------------------------------------------------------
		// Absolute value and sign
		//--------------------------------------------------------------------

		SConstantRange Abs(const SConstantRange& rhs, EBaseTypeID type)
		{
			if (rhs.AllPositive(type))
				return rhs;
			if (rhs.AllNegative(type))
				return Neg(rhs, type);
			const SConstantRange& positive = IsFp(type) ? SConstantRange::kF32_Positive : SConstantRange::kS32_Positive;
			SConstantRange out = Union(Clamp(rhs, positive, type), Clamp(Neg(rhs, type), positive, type), type, false);
			if (Kind(type) == Kind_Int)
			{
				// |-2^31| wraps onto -2^31.
				for (u32 i = 0; i < 4; ++i)
					if (MinV(rhs, i) == kS32_Min && MinE(rhs, i) == kI)
						NegIntLane(out, rhs, i);
			}
			return out;
		}

		SConstantRange Sign(const SConstantRange& rhs, EBaseTypeID type)
		{
			const EKind kind = Kind(type);
			if (kind == Kind_Bool)
				return SConstantRange::kB32_true;
			if (kind == Kind_Other)
				return ZeroExclusive();
			const bool isInt = kind == Kind_Int;
			const u32 one = isInt ? 1u : kF32_One;
			const u32 minusOne = isInt ? 0xFFFFFFFFu : 0xBF800000u;
			if (rhs.AllPositive(type))
				return MakeRange(one, kI, one, kI);
			if (rhs.AllNegative(type))
				return MakeRange(minusOne, kI, minusOne, kI);
			return MakeRange(minusOne, kI, one, kI);
		}

		//--------------------------------------------------------------------
		// Lane operations
		//--------------------------------------------------------------------

		SConstantRange Broadcast(const SConstantRange& rhs, u32 lane, EBaseTypeID)
		{
			SConstantRange out;
			for (u32 i = 0; i < 4; ++i)
				SetLane(out, i, MinV(rhs, lane & 3u), MinE(rhs, lane & 3u), MaxV(rhs, lane & 3u), MaxE(rhs, lane & 3u));
			return out;
		}

		SConstantRange Select(const SConstantRange& lhs, const SConstantRange& rhs, const SConstantRange& selector,
							  EBaseTypeID type)
		{
			if (selector == SConstantRange::kX32_0)
				return lhs;
			if (selector == SConstantRange::kB32_true)
				return rhs;
			SConstantRange out = Union(lhs, rhs, type, false);
			for (u32 i = 0; i < 4; ++i)
			{
				if (MinE(selector, i) != kI || MaxE(selector, i) != kI)
					continue;
				if (MinV(selector, i) == 0 && MaxV(selector, i) == 0)
					CopyLane(out, lhs, i);
				else if (MinV(selector, i) == kValue_B32_True && MaxV(selector, i) == kValue_B32_True)
					CopyLane(out, rhs, i);
			}
			return out;
		}

		SConstantRange Permute(const SConstantRange& lhs, const SConstantRange& indices, EBaseTypeID type)
		{
			const EKind kind = Kind(type);
			const s64 last = (s64)(LaneCount(type) == 0 ? 1 : LaneCount(type)) - 1;
			SConstantRange out;
			for (u32 k = 0; k < 4; ++k)
			{
				s64 lo = (s32)MinV(indices, k) + (MinE(indices, k) == kE ? 1 : 0);
				s64 hi = (s32)MaxV(indices, k) - (MaxE(indices, k) == kE ? 1 : 0);
				lo = lo < 0 ? 0 : (lo > last ? last : lo);
				hi = hi < 0 ? 0 : (hi > last ? last : hi);
				const u32 first = (u32)lo;
				u32 mn = MinV(lhs, first), mnE = MinE(lhs, first), mx = MaxV(lhs, first), mxE = MaxE(lhs, first);
				for (s64 j = lo + 1; j <= hi; ++j)
				{
					const u32 jmn = MinV(lhs, (u32)j), jmx = MaxV(lhs, (u32)j);
					if (Less(kind, jmn, mn))
						mn = jmn, mnE = MinE(lhs, (u32)j);
					else if (Equal(kind, jmn, mn))
						mnE = EdgeOr(mnE, MinE(lhs, (u32)j));
					if (Less(kind, mx, jmx))
						mx = jmx, mxE = MaxE(lhs, (u32)j);
					else if (Equal(kind, jmx, mx))
						mxE = EdgeOr(mxE, MaxE(lhs, (u32)j));
				}
				SetLane(out, k, mn, mnE, mx, mxE);
			}
			return out;
		}

		SConstantRange Lerp(const SConstantRange& lhs, const SConstantRange& rhs, const SConstantRange& t, EBaseTypeID type)
		{
			return Add(lhs, Mul(Sub(rhs, lhs, type, NaN_PreferLHS), t, type, NaN_PreferLHS), type, NaN_PreferLHS);
		}
	}
}
