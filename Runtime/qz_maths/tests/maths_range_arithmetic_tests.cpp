//----------------------------------------------------------------------------
// Value ranges: sums, products, quotients, remainders, absolute value, sign
// and the lane operations.
//----------------------------------------------------------------------------
#include "maths_range_test_helpers.h"

using namespace QuarzelFX;
using namespace QuarzelFX::RangeTest;
using Range::SConstantRange;

namespace
{
	const Range::ENaNOptions L = Range::NaN_PreferLHS;
	const EBaseTypeID F4 = BaseType_Float4, I4 = BaseType_Int4;
}

TEST(RangeArithmetic, IntSumsWidenOnOverflow)
{
	ExpectInt(Range::Add(Int(2147483600, INT32_MAX), Int(100, 100), I4, L), INT32_MIN, INT32_MAX);
	ExpectInt(Range::Add(Int(0, INT32_MAX), Int(1, 1), I4, L), INT32_MIN, INT32_MAX);
	ExpectInt(Range::Add(Int(-5, 5), Int(10, 20, X, I), I4, L), 5, 25, X, I);
	// Differences widen only when they wrap: the difference by -2^31 is not a sum with 2^31 - 1.
	ExpectInt(Range::Sub(Int(0, 0), Int(INT32_MIN, INT32_MIN), I4, L), INT32_MIN, INT32_MAX);
	ExpectInt(Range::Sub(Int(-1, -1), Int(INT32_MIN, INT32_MIN), I4, L), INT32_MAX, INT32_MAX);
	ExpectInt(Range::Sub(Int(10, 20), Int(1, 3), I4, L), 7, 19);
}

TEST(RangeArithmetic, FloatSumsReplaceInfinityMinusInfinity)
{
	const SConstantRange r = Range::Add(Flt(-INFINITY, 0.0f), Flt(INFINITY, INFINITY), F4, L);
	ExpectFlt(r, -INFINITY, INFINITY);
	const SConstantRange rr = Range::Add(Flt(-INFINITY, 0.0f), Flt(INFINITY, INFINITY), F4, Range::NaN_PreferRHS);
	ExpectFlt(rr, INFINITY, INFINITY);
	// An infinite bound passes its own edge.
	ExpectFlt(Range::Add(SConstantRange::kF32_Finite, Flt(1.0f, 2.0f), F4, L), -INFINITY, INFINITY, X, X);
	ExpectFlt(Range::Add(SConstantRange::kF32_Full, Flt(1.0f, 2.0f), F4, L), -INFINITY, INFINITY, I, I);
}

TEST(RangeArithmetic, FloatExclusiveEdgesSurviveOnlyWhenRoundingCannotReachThem)
{
	struct SCase
	{
		const char* m_Name;
		SConstantRange m_Result;
		float m_Lo, m_Hi;
		u32 m_LoE, m_HiE;
	};
	const SCase cases[] = {
		// 1.0000001 + 1e10 rounds to 1e10 + 1 exactly like 1.0 + 1e10.
		{"sum absorbs the exclusive operand", Range::Add(Flt(1.0f, 2.0f, X, X), Flt(1e10f, 1e10f), F4, L), 1e10f, 1e10f, I, I},
		{"sum keeps a visible exclusive edge", Range::Add(Flt(1.0f, 1.5f, X, X), Flt(0.25f, 0.25f), F4, L), 1.25f, 1.75f, X, X},
		// The floats next to 1.0 and 1.5, plus 1.0, tie back to 2.0 and 2.5.
		{"sum rounds onto the bound", Range::Add(Flt(1.0f, 1.5f, X, X), Flt(1.0f, 1.0f), F4, L), 2.0f, 2.5f, I, I},
		// Finite plus finite can overflow to infinity.
		{"finite sum reaches infinity", Range::Add(SConstantRange::kF32_Finite, SConstantRange::kF32_Finite, F4, L),
		 -INFINITY, INFINITY, I, I},
		// Tiny negatives times 0.25 underflow to -0.0, which equals the exclusive 0.0 maximum.
		{"product underflows onto zero", Range::Mul(Flt(-1.0f, 0.0f, I, X), Flt(0.25f, 1.0f), F4, L), -1.0f, 0.0f, I, I},
		{"product keeps exclusive zero", Range::Mul(Flt(-1.0f, 0.0f, I, X), Flt(1.0f, 2.0f), F4, L), -2.0f, 0.0f, I, X},
		{"reciprocal of an exclusive zero reaches infinity", Range::Rcp(Flt(0.0f, 2.0f, X, I), F4), 0.5f, INFINITY, I, I},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.m_Name);
		ExpectFlt(c.m_Result, c.m_Lo, c.m_Hi, c.m_LoE, c.m_HiE);
	}
}

TEST(RangeArithmetic, Negation)
{
	// Negation wraps -2^31 onto itself, so a range reaching it holds both ends of the int range.
	ExpectInt(Range::Neg(Int(INT32_MIN, 5), I4), INT32_MIN, INT32_MAX);
	ExpectInt(Range::Neg(Int(INT32_MIN, INT32_MIN), I4), INT32_MIN, INT32_MIN);
	ExpectInt(Range::Neg(Int(INT32_MIN, 5, X, I), I4), -5, INT32_MAX);
	ExpectInt(Range::Neg(Int(INT32_MAX, INT32_MAX), I4), -INT32_MAX, -INT32_MAX);
	ExpectInt(Range::Neg(SConstantRange::kS32_Full, I4), INT32_MIN, INT32_MAX);
	ExpectInt(Range::Neg(Int(-3, 7, X, I), I4), -7, 3, I, X);
	ExpectFlt(Range::Neg(Flt(0.0f, 1.0f), F4), -1.0f, -0.0f);
	EXPECT_EQ(0x80000000u, Hi(Range::Neg(Flt(0.0f, 1.0f), F4)));
}

TEST(RangeArithmetic, Products)
{
	ExpectInt(Range::Mul(Int(100000, 100000), Int(100000, 100000), I4, L), 1410065408, 1410065408);
	// Values of the range wrap at run time too: a range whose products leave the int range holds any int.
	ExpectInt(Range::Mul(Int(100000, 100001), Int(100000, 100000), I4, L), INT32_MIN, INT32_MAX);
	ExpectInt(Range::Mul(Int(-3, 5), Int(-2, 4), I4, L), -12, 20);
	ExpectInt(Range::Mul(Int(0, 5, X, I), Int(2, 3), I4, L), 0, 15, X, I);
	ExpectFlt(Range::Mul(Flt(0.0f, 2.0f), Flt(3.0f, INFINITY), F4, L), 0.0f, INFINITY);

	// One corner: an exclusive zero maximum against +inf.
	const SConstantRange zeroMax = Flt(-1.0f, 0.0f, I, X);
	const Range::SRangeBound infI = Flt(INFINITY, INFINITY).m_BoundMin;
	const Range::SRangeBound infX = Flt(INFINITY, INFINITY, X, X).m_BoundMin;
	const Range::SRangeBound toInf = Range::Mul(zeroMax.m_BoundMax, infI, F4, L, 1, 0);
	EXPECT_EQ(kNegInf, toInf.m_Value.m_Data32u[0]) << "the inclusive infinite operand is chosen, sign flipped";
	EXPECT_EQ(I, toInf.m_Edge.m_Data[0]);
	const Range::SRangeBound toZero = Range::Mul(zeroMax.m_BoundMax, infX, F4, L, 1, 0);
	EXPECT_EQ(0u, toZero.m_Value.m_Data32u[0]) << "equal edges, lhs preferred: -0.0 stored as +0.0";
	EXPECT_EQ(X, toZero.m_Edge.m_Data[0]);
}

TEST(RangeArithmetic, ReciprocalsAndQuotients)
{
	ExpectFlt(Range::Rcp(Flt(2.0f, 4.0f), F4), 0.25f, 0.5f);
	ExpectFlt(Range::Rcp(Flt(-4.0f, -2.0f, X, I), F4), -0.5f, -0.25f, I, X);
	EXPECT_EQ(SConstantRange::kF32_Full, Range::Rcp(Flt(-1.0f, 1.0f), F4));
	// An admitted 0.0 may be -0.0, whose reciprocal is -inf.
	ExpectFlt(Range::Rcp(Flt(0.0f, 1.0f), F4), -INFINITY, INFINITY);
	ExpectAll(VK_Float, Range::Rcp(Int(1, 2), I4), 0, X, 0, X);

	EXPECT_EQ(SConstantRange::kS32_Full, Range::Div(Int(5, 6), Int(2, 3), I4, L));
	ExpectFlt(Range::Div(Flt(1.0f, 3.0f), Flt(2.0f, 4.0f), F4, L), 0.25f, 1.5f);
	// Quotients are correctly rounded, not products with a rounded reciprocal: 10 / 3 and tiny / tiny.
	ExpectFlt(Range::Div(Flt(10.0f, 10.0f), Flt(3.0f, 3.0f), F4, L), 10.0f / 3.0f, 10.0f / 3.0f);
	ExpectFlt(Range::Div(Flt(1e-40f, 1e-40f), Flt(1e-40f, 1e-40f), F4, L), 1.0f, 1.0f);
	EXPECT_EQ(SConstantRange::kF32_Full, Range::Div(Flt(1.0f, 1.0f), Flt(-1.0f, 1.0f), F4, L));
}

TEST(RangeArithmetic, Remainders)
{
	struct SCase
	{
		const char* m_Name;
		SConstantRange m_Result;
		SConstantRange m_Expected;
	};
	const SCase cases[] = {
		{"float, one quotient", Range::Mod(Flt(0.5f, 0.7f), Flt(1.0f, 1.0f), F4, L), Flt(0.5f, 0.7f)},
		{"float, wraps", Range::Mod(Flt(0.5f, 1.5f), Flt(1.0f, 1.0f), F4, L), Flt(0.0f, 1.0f, I, X)},
		{"float, negative dividend", Range::Mod(Flt(-1.75f, -1.25f), Flt(1.0f, 1.0f), F4, L), Flt(-0.75f, -0.25f)},
		{"int, negative dividend", Range::Mod(Int(-7, -5), Int(3, 3), I4, L), Int(-2, 0)},
		{"int, both signs", Range::Mod(Int(-7, 8), Int(-3, -3), I4, L), Int(-2, 2)},
		// 10 mod 3..7 takes 1, 2, 0, 4, 3: the quotient differs across the divisor range.
		{"int, divisor range", Range::Mod(Int(10, 10), Int(3, 7), I4, L), Int(0, 6)},
		// One quotient (2) over the box: 10 - 2 * 4.5 to 10 - 2 * 4.
		{"float, divisor range with one quotient", Range::Mod(Flt(10.0f, 10.0f), Flt(4.0f, 4.5f), F4, L), Flt(1.0f, 2.0f)},
		{"int, divisor reaching zero", Range::Mod(Int(5, 6), Int(0, 10), I4, L), Int(0, 9)},
		{"int, zero divisor", Range::Mod(Int(5, 6), Int(0, 0), I4, L), Int(0, 0)},
		{"int, -2^31 dividend", Range::Mod(Int(INT32_MIN, INT32_MIN), Int(3, 3), I4, L), Int(-2, -2)},
		{"int, -2^31 divisor", Range::Mod(Int(5, 5), Int(INT32_MIN, INT32_MIN), I4, L), Int(5, 5)},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.m_Name);
		EXPECT_EQ(Print(c.m_Name[0] == 'i' ? VK_Int : VK_Float, c.m_Expected), Print(c.m_Name[0] == 'i' ? VK_Int : VK_Float, c.m_Result));
	}
	EXPECT_EQ(SConstantRange::kB32_false_true, Range::Mod(Bool(true, true), Bool(true, true), BaseType_Bool4, L));
}

TEST(RangeArithmetic, AbsoluteValueAndSign)
{
	ExpectInt(Range::Abs(Int(-3, 5), I4), 0, 5);
	ExpectInt(Range::Abs(Int(-7, -2, X, I), I4), 2, 7, I, X);
	ExpectFlt(Range::Abs(Flt(-3.0f, 2.0f, X, I), F4), 0.0f, 3.0f, I, X);
	EXPECT_EQ(Bool(false, true), Range::Abs(Bool(false, true), BaseType_Bool4));
	// |-2^31| wraps onto itself.
	ExpectInt(Range::Abs(Int(INT32_MIN, 5), I4), INT32_MIN, INT32_MAX);
	ExpectInt(Range::Abs(Int(INT32_MIN, INT32_MIN), I4), INT32_MIN, INT32_MIN);

	ExpectInt(Range::Sign(Int(0, 5), I4), 1, 1);
	ExpectInt(Range::Sign(Int(-5, -1), I4), -1, -1);
	ExpectFlt(Range::Sign(Flt(-2.0f, 3.0f), F4), -1.0f, 1.0f);
	ExpectFlt(Range::Sign(Flt(1.0f, 3.0f), BaseType_Quaternion), -1.0f, 1.0f);
	ExpectBool(Range::Sign(Bool(false, true), BaseType_Bool4), true, true);
	ExpectAll(VK_Int, Range::Sign(Int(1, 2), BaseType_U8), 0, X, 0, X);
}

TEST(RangeArithmetic, LaneOperations)
{
	SConstantRange v = Int(0, 0);
	for (u32 i = 0; i < 4; ++i)
		SetLane(v, i, i * 10, i & 1 ? X : I, i * 10 + 5, i == 2 ? X : I);
	const SConstantRange b = Range::Broadcast(v, 2, I4);
	ExpectInt(b, 20, 25, I, X);

	// Permute: indices [0, 2] merge lanes 0 to 2; (0, 2) exclusive is lane 1 alone.
	SConstantRange idx = Int(0, 2);
	SetLane(idx, 1, 0, X, 2, X);
	SetLane(idx, 2, 3, I, 9, I);   // clamped to lane 3
	SetLane(idx, 3, 2, I, 1, I);   // inverted: lane 2
	const SConstantRange p = Range::Permute(v, idx, I4);
	ExpectLane(VK_Int, p, 0, 0, I, 25, X);
	ExpectLane(VK_Int, p, 1, 10, X, 15, I);
	ExpectLane(VK_Int, p, 2, 30, X, 35, I);
	ExpectLane(VK_Int, p, 3, 20, I, 25, X);

	// Select: a maybe selector gives the union, a certain lane its operand.
	const SConstantRange lhs = Int(0, 1), rhs = Int(10, 11);
	ExpectInt(Range::Select(lhs, rhs, Bool(false, true), I4), 0, 11);
	EXPECT_EQ(lhs, Range::Select(lhs, rhs, SConstantRange::kX32_0, I4));
	EXPECT_EQ(rhs, Range::Select(lhs, rhs, SConstantRange::kB32_true, I4));
	SConstantRange sel = Bool(false, true);
	SetLane(sel, 0, 0, I, 0, I);
	SetLane(sel, 1, kTrue, I, kTrue, I);
	const SConstantRange s = Range::Select(lhs, rhs, sel, I4);
	ExpectLane(VK_Int, s, 0, 0, I, 1, I);
	ExpectLane(VK_Int, s, 1, 10, I, 11, I);
	ExpectLane(VK_Int, s, 2, 0, I, 11, I);

	ExpectFlt(Range::Lerp(Flt(0.0f, 0.0f), Flt(10.0f, 10.0f), Flt(0.0f, 0.5f), F4), 0.0f, 5.0f);
}
