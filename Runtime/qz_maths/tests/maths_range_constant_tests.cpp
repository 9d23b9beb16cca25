//----------------------------------------------------------------------------
// Value ranges: constants, bound order, validity, canonical form, containment
// and sign tests.
//----------------------------------------------------------------------------
#include "maths_range_test_helpers.h"

using namespace QuarzelFX;
using namespace QuarzelFX::RangeTest;
using Range::SConstantRange;
using Range::SRangeBound;
using Range::Details::SBoundCmp;

namespace
{
	SRangeBound BoundOf(u32 value, u32 edge) { return Bits(value, value, edge, edge).m_BoundMin; }

	u32 CmpBits(Range::Details::EBoundCmp k, const SRangeBound& a, const SRangeBound& b, EBaseTypeID type)
	{
		return SBoundCmp::CompareBits(k, a, b, type);
	}
}

TEST(RangeConstant, BoundOrderPutsExclusiveBeforeInclusive)
{
	using namespace Range::Details;
	struct SCase
	{
		u32 m_L, m_LE, m_R, m_RE;
		EBaseTypeID m_Type;
		u32 m_Lower, m_LowerEqual;
	};
	const SCase cases[] = {
		{5, X, 5, I, BaseType_Int4, 1, 1},
		{5, I, 5, X, BaseType_Int4, 0, 0},
		{5, I, 5, I, BaseType_Int4, 0, 1},
		{(u32)-3, I, 2, I, BaseType_Int4, 1, 1},  // signed for int
		{0, I, kTrue, I, BaseType_Bool4, 1, 1},	  // false before true
		{FB(-0.0f), I, FB(0.0f), I, BaseType_Float4, 0, 1},  // the zeros are equal
		{FB(-1.0f), I, FB(0.5f), X, BaseType_Float4, 1, 1},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.m_L << "/" << c.m_LE << " vs " << c.m_R << "/" << c.m_RE);
		const SRangeBound l = BoundOf(c.m_L, c.m_LE), r = BoundOf(c.m_R, c.m_RE);
		EXPECT_EQ(c.m_Lower ? 0xFu : 0u, CmpBits(BoundCmp_Lower, l, r, c.m_Type));
		EXPECT_EQ(c.m_LowerEqual ? 0xFu : 0u, CmpBits(BoundCmp_LowerEqual, l, r, c.m_Type));
		EXPECT_EQ(c.m_LowerEqual ? 0u : 0xFu, CmpBits(BoundCmp_Greater, l, r, c.m_Type));
		EXPECT_EQ(c.m_Lower ? 0u : 0xFu, CmpBits(BoundCmp_GreaterEqual, l, r, c.m_Type));
		EXPECT_EQ(c.m_Lower ? 0xFu : 0u, MaskBits(l.MaskLower(r, c.m_Type)));
		EXPECT_EQ(c.m_LowerEqual ? 0u : 0xFu, MaskBits(l.MaskGreater(r, c.m_Type)));
	}
}

TEST(RangeConstant, SpareLanesRepeatTheLastUsedLaneAndOtherKindsAnswerFalse)
{
	SConstantRange a = Int(0, 0), b = Int(0, 0);
	SetLane(a, 1, 7, I, 7, I);	// lane 1: 7 < 0 is false; lanes 2, 3 garbage that would say true
	SetLane(a, 2, (u32)-9, I, 0, I);
	SetLane(a, 3, (u32)-9, I, 0, I);
	EXPECT_EQ(0u, MaskBits(a.m_BoundMin.MaskLower(b.m_BoundMin, BaseType_Int2)));
	EXPECT_EQ(0xCu, MaskBits(a.m_BoundMin.MaskLower(b.m_BoundMin, BaseType_Int4)));
	EXPECT_EQ(0u, MaskBits(a.m_BoundMin.MaskLowerOrEqual(b.m_BoundMin, BaseType_U32)));
	EXPECT_EQ(0u, MaskBits(a.m_BoundMin.MaskGreater(b.m_BoundMin, BaseType_Double)));
}

TEST(RangeConstant, SignedZerosAndNaNBounds)
{
	const SConstantRange zeros = Flt(-0.0f, 0.0f);
	EXPECT_TRUE(zeros.Valid(BaseType_Float4));
	EXPECT_TRUE(zeros.Zero(BaseType_Float4));
	EXPECT_EQ(0u, MaskBits(zeros.m_BoundMin.MaskEqual(zeros.m_BoundMax, BaseType_Float4)));
	EXPECT_EQ(0xFu, MaskBits(zeros.m_BoundMin.MaskNotEqual(zeros.m_BoundMax, BaseType_Float4)));

	const SConstantRange nan = Bits(0x7FC00000u, FB(1.0f));
	const SRangeBound any = Flt(0.0f, 0.0f).m_BoundMin;
	EXPECT_EQ(0u, MaskBits(nan.m_BoundMin.MaskLower(any, BaseType_Float4)));
	EXPECT_EQ(0u, MaskBits(nan.m_BoundMin.MaskLowerOrEqual(any, BaseType_Float4)));
	EXPECT_EQ(0xFu, MaskBits(nan.m_BoundMin.MaskGreater(any, BaseType_Float4)));
	EXPECT_EQ(0xFu, MaskBits(nan.m_BoundMin.MaskGreaterOrEqual(any, BaseType_Float4)));
	EXPECT_EQ(0xFu, MaskBits(nan.m_BoundMin.MaskEqual(nan.m_BoundMin, BaseType_Float4)));	// same bits
	EXPECT_FALSE(nan.Valid(BaseType_Float4));
}

TEST(RangeConstant, Validity)
{
	struct SCase
	{
		const char* m_Name;
		SConstantRange m_Range;
		EBaseTypeID m_Type;
		bool m_Valid;
	};
	SConstantRange boolOne = Bool(false, true);
	SetLane(boolOne, 1, 0, I, 1, I);
	SConstantRange boolInverted = Bool(false, true);
	SetLane(boolInverted, 2, kTrue, I, 0, I);
	const SCase cases[] = {
		{"bool holding 1", boolOne, BaseType_Bool4, false},
		{"bool holding 1 in a spare lane", boolOne, BaseType_Bool, true},
		{"bool true..false", boolInverted, BaseType_Bool3, false},
		{"int inverted", Int(3, 2), BaseType_Int4, false},
		{"equal values (E, E)", Int(3, 3, X, X), BaseType_Int4, true},
		{"equal values (E, I)", Int(3, 3, X, I), BaseType_Int4, true},
		{"equal values (I, E)", Int(3, 3, I, X), BaseType_Int4, false},
		{"float full", SConstantRange::kF32_Full, BaseType_Float4, true},
		{"quaternion identity", SConstantRange::kQ32_Identity, BaseType_Quaternion, true},
		{"evolved", Int(3, 2), BaseType_Evolved, true},
		{"outside the model", Int(0, 1), BaseType_U32, false},
	};
	for (const SCase& c : cases)
		EXPECT_EQ(c.m_Valid, c.m_Range.Valid(c.m_Type)) << c.m_Name;
}

TEST(RangeConstant, CanonicalForm)
{
	SConstantRange r = Int(INT32_MIN, INT32_MAX, X, X);
	r.Canonicalize(BaseType_Int4);
	ExpectInt(r, INT32_MIN + 1, INT32_MAX - 1);
	EXPECT_TRUE(r.IsCanonical(BaseType_Int4));

	r = Int(INT32_MAX, INT32_MAX, X, X);
	r.Canonicalize(BaseType_Int4);
	ExpectInt(r, INT32_MAX, INT32_MAX, X, X);
	EXPECT_FALSE(r.IsCanonical(BaseType_Int4));

	r = Int(3, 4, X, X);  // holds no value: ends inverted
	r.Canonicalize(BaseType_Int4);
	ExpectInt(r, 4, 3);
	EXPECT_FALSE(r.Valid(BaseType_Int4));

	r = Bits(0, kTrue, X, I);
	r.Canonicalize(BaseType_Bool4);
	ExpectBool(r, true, true);
	r = Bits(0, kTrue, I, X);
	r.Canonicalize(BaseType_Bool4);
	ExpectBool(r, false, false);

	r = Flt(1.0f, 2.0f, X, X);
	r.Canonicalize(BaseType_Float2);
	ExpectFlt(r, 1.0f, 2.0f, X, X);

	r = Int(5, 9, X, I);
	r.Canonicalize(BaseType_Int2);
	for (u32 i = 0; i < 2; ++i)
		ExpectLane(VK_Int, r, i, 6, I, 9, I);
	for (u32 i = 2; i < 4; ++i)
		ExpectLane(VK_Int, r, i, 0, I, 0, I);
	EXPECT_TRUE(Flt(1.0f, 2.0f, X, I).IsCanonical(BaseType_Float));  // float ranges keep their edges
}

TEST(RangeConstant, Containment)
{
	struct SCase
	{
		const char* m_Name;
		SConstantRange m_Outer, m_Inner;
		EBaseTypeID m_Type;
		bool m_Contains;
	};
	const SCase cases[] = {
		{"full holds finite", SConstantRange::kF32_Full, SConstantRange::kF32_Finite, BaseType_Float4, true},
		{"finite misses the infinities", SConstantRange::kF32_Finite, SConstantRange::kF32_Full, BaseType_Float4, false},
		{"int nested", Int(0, 10), Int(2, 3), BaseType_Int4, true},
		{"int wider", Int(2, 3), Int(0, 10), BaseType_Int4, false},
		{"same values, exclusive inner", Int(0, 10, I, I), Int(0, 10, X, X), BaseType_Int4, true},
		{"NaN never fails the order test", Flt(0.0f, 1.0f), Bits(0x7FC00000u, FB(0.5f)), BaseType_Float4, true},
		{"quaternion as float", SConstantRange::kF32_m1p1, SConstantRange::kQ32_Identity, BaseType_Quaternion, true},
		{"outside the model", Int(0, 10), Int(2, 3), BaseType_I16, false},
	};
	for (const SCase& c : cases)
		EXPECT_EQ(c.m_Contains, SConstantRange::Contains(c.m_Type, c.m_Outer, c.m_Inner)) << c.m_Name;
}

TEST(RangeConstant, SignTestsAndConstants)
{
	EXPECT_FALSE(SConstantRange::kF32_Negative.AllNegative(BaseType_Float4));  // max 0.0 exclusive still reads 0
	EXPECT_FALSE(SConstantRange::kF32_NegativeX.AllPositive(BaseType_Float4));
	EXPECT_TRUE(SConstantRange::kF32_Positive.AllPositive(BaseType_Float4));
	EXPECT_TRUE(Flt(-0.0f, 1.0f).AllPositive(BaseType_Float4));
	EXPECT_TRUE(Bool(false, true).AllPositive(BaseType_Bool));
	EXPECT_FALSE(Flt(1.0f, 2.0f).AllPositive(BaseType_Quaternion));
	EXPECT_TRUE(Int(-5, -1).AllNegative(BaseType_Int4));
	EXPECT_FALSE(Bool(false, false).AllNegative(BaseType_Bool));

	// AllPositive reads all four lanes: an int1 range depends on its spare lanes.
	SConstantRange r = Int(1, 5);
	SetLane(r, 3, (u32)-1, I, 0, I);
	EXPECT_FALSE(r.AllPositive(BaseType_I32));
	r.Canonicalize(BaseType_I32);
	EXPECT_TRUE(r.AllPositive(BaseType_I32));

	ExpectFlt(SConstantRange::kF32_Finite, -INFINITY, INFINITY, X, X);
	ExpectFlt(SConstantRange::kF32_PositiveX, 0.0f, INFINITY, I, X);
	ExpectInt(SConstantRange::kS32_Negative, INT32_MIN, -1);
	ExpectBool(SConstantRange::kB32_true, true, true);
	for (u32 i = 0; i < 4; ++i)
		ExpectLane(VK_Float, SConstantRange::kQ32_Identity, i, i == 3 ? FB(1.0f) : 0, I, i == 3 ? FB(1.0f) : 0, I);
}

TEST(RangeConstant, SetFullAndQueries)
{
	struct SCase
	{
		EBaseTypeID m_Type;
		u32 m_Lo, m_Hi;
	};
	const SCase cases[] = {
		{BaseType_Bool2, 0, kTrue},
		{BaseType_Int3, 0x80000000u, 0x7FFFFFFFu},
		{BaseType_Float, kNegInf, kPosInf},
		{BaseType_Quaternion, kNegInf, kPosInf},
		{BaseType_U16, 5, 6},  // keeps its values
	};
	for (const SCase& c : cases)
	{
		SConstantRange r = Bits(5, 6, X, X);
		r.SetFull(c.m_Type);
		ExpectAll(VK_Int, r, c.m_Lo, I, c.m_Hi, I);
	}

	SConstantRange r = Int(4, 4);
	EXPECT_TRUE(r.Singular());
	EXPECT_TRUE(r.Constant(BaseType_Int4));
	EXPECT_TRUE(r.SingleValue(BaseType_Int4));
	SetLane(r, 3, 9, I, 9, I);
	EXPECT_TRUE(r.Singular());
	EXPECT_FALSE(r.SingleValue(BaseType_Int4));
	EXPECT_TRUE(r.SingleValue(BaseType_Int3));
	SetLane(r, 2, 1, I, 2, I);
	EXPECT_FALSE(r.Singular());
	EXPECT_FALSE(r.Constant(BaseType_Int3));
	EXPECT_TRUE(r.Constant(BaseType_Int2));

	EXPECT_TRUE(Int(3, 4, X, X).Empty(BaseType_Int4));
	EXPECT_TRUE(Flt(1.0f, 1.0f, I, X).Empty(BaseType_Float4));
	EXPECT_FALSE(Flt(1.0f, 1.5f, X, X).Empty(BaseType_Float4));

	r = Int(1, 9);
	r.Clear();
	EXPECT_TRUE(r.Zero(BaseType_Int4));
	EXPECT_TRUE(r == SConstantRange::kX32_0);

	const SRangeBound lo = Int(1, 1).m_BoundMin, hi = Int(5, 5).m_BoundMin;
	EXPECT_TRUE(lo.AllLower(hi, BaseType_Int4));
	EXPECT_FALSE(lo.AnyGreaterOrEqual(hi, BaseType_Int4));
	EXPECT_TRUE(hi.AllGreater(lo, BaseType_Int2));
}
