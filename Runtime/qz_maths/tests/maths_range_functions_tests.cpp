//----------------------------------------------------------------------------
// Value ranges: rounding, fractional parts, roots, exponentials, logarithms
// and the vector reductions.
//----------------------------------------------------------------------------
#include "maths_range_test_helpers.h"

using namespace QuarzelFX;
using namespace QuarzelFX::RangeTest;
using Range::SConstantRange;

namespace
{
	const EBaseTypeID F4 = BaseType_Float4, I4 = BaseType_Int4;

	struct SCase
	{
		const char* m_Name;
		SConstantRange m_Result;
		SConstantRange m_Expected;
	};
}

TEST(RangeFunctions, Table)
{
	const SCase cases[] = {
		{"floor", Range::Floor(Flt(0.5f, 2.5f), F4), Flt(0.0f, 2.0f)},
		{"round ties to even", Range::Round(Flt(0.5f, 1.5f), F4), Flt(0.0f, 2.0f)},
		{"trunc", Range::Trunc(Flt(-1.5f, 1.5f), F4), Flt(-1.0f, 1.0f)},
		{"ceil", Range::Ceil(Flt(-1.5f, 1.25f, X, X), F4), Flt(-1.0f, 2.0f)},
		// Values just above an exclusive 1.0 floor onto 1.0.
		{"floor of an exclusive integral bound", Range::Floor(Flt(1.0f, 2.5f, X, I), F4), Flt(1.0f, 2.0f)},
		{"rounding keeps exclusive infinities", Range::Floor(SConstantRange::kF32_Finite, F4), SConstantRange::kF32_Finite},
		{"frac in one cell", Range::Frac(Flt(1.25f, 1.75f), F4), Flt(0.25f, 0.75f)},
		{"frac of negatives", Range::Frac(Flt(-0.25f, -0.125f), F4), Flt(0.75f, 0.875f)},
		{"frac across cells", Range::Frac(Flt(0.5f, 1.5f), F4), Flt(0.0f, 1.0f, I, X)},
		// -1e-10 - floor(-1e-10) rounds to 1.0.
		{"frac of tiny negatives reaches 1", Range::Frac(Flt(-0.5f, 0.5f), F4), Flt(0.0f, 1.0f)},
		{"frac keeps exclusive edges it can", Range::Frac(Flt(1.25f, 1.75f, X, X), F4), Flt(0.25f, 0.75f, X, X)},
		{"frac sign", Range::FracSign(Flt(0.25f, 0.75f), F4), Flt(0.25f, 0.75f)},
		{"frac sign of negatives", Range::FracSign(Flt(-2.75f, -2.5f), F4), Flt(-0.75f, -0.5f)},
		{"sqrt of the magnitude", Range::Sqrt(Flt(-4.0f, 9.0f), F4), Flt(0.0f, 3.0f)},
		{"rsqrt", Range::RSqrt(Flt(4.0f, 16.0f, I, X), F4), Flt(0.25f, 0.5f, X, I)},
		// sqrtf of the float next to 4.0 ties back to 2.0.
		{"rsqrt rounding onto the bound", Range::RSqrt(Flt(4.0f, 16.0f, X, I), F4), Flt(0.25f, 0.5f)},
		{"rsqrt of zero", Range::RSqrt(Flt(0.0f, 4.0f), F4), Flt(0.5f, INFINITY)},
		{"cbrt of the magnitude", Range::Cbrt(Flt(-8.0f, -8.0f), F4), Flt(2.0f, 2.0f)},
		{"exp", Range::Exp(Flt(0.0f, 1.0f), F4), Flt(1.0f, expf(1.0f))},
		// expf of every float next to 0.0 rounds to 1.0.
		{"exp of exclusive zero", Range::Exp(Flt(0.0f, 1.0f, X, I), F4), Flt(1.0f, expf(1.0f))},
		{"exp2", Range::Exp2(Flt(-1.0f, 3.0f), F4), Flt(0.5f, 8.0f)},
		{"log of the magnitude", Range::Log(Flt(-4.0f, -1.0f), F4), Flt(0.0f, logf(4.0f))},
		{"log reaching zero", Range::Log(Flt(-1.0f, 1.0f), F4), Flt(-INFINITY, 0.0f)},
		{"log2", Range::Log2(Flt(1.0f, 8.0f), F4), Flt(0.0f, logf(8.0f) / 0.693147182f)},
		{"int rounding passes through", Range::Ceil(Int(1, 3), I4), Int(1, 3)},
		{"int sqrt is the magnitude", Range::Sqrt(Int(-3, 2), I4), Int(0, 3)},
		{"int exp passes through", Range::Exp(Int(-3, 2, X, I), I4), Int(-3, 2, X, I)},
		{"int rsqrt", Range::RSqrt(Int(1, 4), I4), SConstantRange::kS32_Full},
	};
	for (const SCase& c : cases)
		EXPECT_EQ(Print(VK_Float, c.m_Expected), Print(VK_Float, c.m_Result)) << c.m_Name;
	EXPECT_NEAR(3.0f, BF(Hi(Range::Log2(Flt(1.0f, 8.0f), F4))), 1e-6f);
}

TEST(RangeFunctions, Reductions)
{
	ExpectFlt(Range::Dot(Flt(1.0f, 2.0f), Flt(1.0f, 1.0f), BaseType_Float3), 3.0f, 6.0f);

	SConstantRange v = Flt(-1.0f, 2.0f);
	SetLane(v, 1, 0, I, FB(1.0f), I);
	SetLane(v, 2, FB(-100.0f), I, FB(100.0f), I);  // spare lane of a float2
	ExpectFlt(Range::LengthSq(v, BaseType_Float2), 0.0f, 5.0f);

	const SConstantRange rot = Range::FullRotation(Flt(1.0f, 1.0f), BaseType_Float3);
	ExpectFlt(rot, -sqrtf(3.0f), sqrtf(3.0f));

	SConstantRange d = Int(1, 2);
	SetLane(d, 1, (u32)-3, I, 4, I);
	ExpectInt(Range::Dot(d, Int(2, 2), BaseType_Int2), -4, 12);
	ExpectInt(Range::LengthSq(Int(46341, 46341), BaseType_Int2), INT32_MIN, INT32_MAX);  // 2 * 46341^2 wraps
}
