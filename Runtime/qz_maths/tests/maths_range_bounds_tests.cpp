//----------------------------------------------------------------------------
// Value ranges: minimum, maximum, union, clamp, within, step, comparisons,
// all/any and the casts.
//----------------------------------------------------------------------------
#include "maths_range_test_helpers.h"

using namespace QuarzelFX;
using namespace QuarzelFX::RangeTest;
using Range::SConstantRange;
using Range::SRangeBound;

namespace
{
	const EBaseTypeID F4 = BaseType_Float4, I4 = BaseType_Int4, B4 = BaseType_Bool4;

	SRangeBound BoundOf(u32 value, u32 edge) { return Bits(value, value, edge, edge).m_BoundMin; }

	struct SCase
	{
		const char* m_Name;
		SConstantRange m_Result;
		SConstantRange m_Expected;
		EValueKind m_Kind;
	};

	void Check(const SCase* cases, u32 count)
	{
		for (u32 i = 0; i < count; ++i)
			EXPECT_EQ(Print(cases[i].m_Kind, cases[i].m_Expected), Print(cases[i].m_Kind, cases[i].m_Result))
				<< cases[i].m_Name;
	}
}

TEST(RangeBounds, BoundSelectionEdges)
{
	struct SBoundCase
	{
		u32 m_L, m_LE, m_R, m_RE;
		EBaseTypeID m_Type;
		bool m_Flag;
		u32 m_Value, m_Edge;  // of Min
	};
	const SBoundCase cases[] = {
		{3, X, 3, I, I4, true, 3, I},
		{3, X, 3, I, I4, false, 3, X},
		{kTrue, I, 0, X, B4, true, 0, X},
		{0, I, kTrue, X, B4, true, 0, I},
		{(u32)-2, X, 1, I, I4, false, (u32)-2, X},
		{FB(-0.0f), X, FB(0.0f), I, F4, true, FB(0.0f), I},  // equal values: rhs value, edges ORed
		{0x7FC00000u, I, FB(1.0f), X, F4, true, FB(1.0f), X},	 // NaN takes rhs
	};
	for (const SBoundCase& c : cases)
	{
		const SRangeBound m = Range::Min(BoundOf(c.m_L, c.m_LE), BoundOf(c.m_R, c.m_RE), c.m_Type, c.m_Flag);
		EXPECT_EQ(c.m_Value, m.m_Value.m_Data32u[0]) << c.m_L << " min " << c.m_R;
		EXPECT_EQ(c.m_Edge, (u32)m.m_Edge.m_Data[0]) << c.m_L << " min " << c.m_R;
	}
	const SRangeBound mx = Range::Max(BoundOf(5, I), BoundOf(5, X), I4, false);
	EXPECT_EQ(X, (u32)mx.m_Edge.m_Data[0]);
	EXPECT_EQ(0u, Range::Max(BoundOf(5, I), BoundOf(7, I), BaseType_U32, true).m_Value.m_Data32u[0]);
}

TEST(RangeBounds, Table)
{
	const SConstantRange nanMin = Bits(0x7FC00000u, FB(2.0f));
	const SCase cases[] = {
		{"min of ranges", Range::Min(Int(1, 5), Int(2, 3), I4), Int(1, 3), VK_Int},
		{"max of ranges", Range::Max(Int(1, 5), Int(2, 3), I4), Int(2, 5), VK_Int},
		{"union keeps NaN", Range::Union(Flt(0.0f, 1.0f), nanMin, F4, false), Bits(0x7FC00000u, FB(2.0f)), VK_Float},
		{"union drops NaN", Range::Union(Flt(0.0f, 1.0f), nanMin, F4, true), Flt(0.0f, 2.0f), VK_Float},
		{"union ORs equal edges", Range::Union(Int(0, 5, X, X), Int(0, 5, I, X), I4, false), Int(0, 5, I, X), VK_Int},
		{"clamp into", Range::Clamp(Int(-5, 20), Int(0, 10), I4), Int(0, 10), VK_Int},
		{"clamp inside", Range::Clamp(Int(3, 4), Int(0, 10), I4), Int(3, 4), VK_Int},
		{"clamp by ranges", Range::Clamp(Int(-5, 20), Int(0, 2), Int(8, 10), I4), Int(0, 10), VK_Int},
		{"within", Range::Within(Int(3, 4), Int(0, 1), Int(5, 6), B4), Bool(false, true), VK_Bool},
		{"step above", Range::Step(Flt(2.0f, 3.0f), Flt(0.0f, 1.0f), F4), Flt(1.0f, 1.0f), VK_Float},
		{"step below", Range::Step(Flt(0.0f, 1.0f, I, X), Flt(1.0f, 2.0f), F4), Flt(0.0f, 0.0f), VK_Float},
		{"step overlapping", Range::Step(Flt(0.0f, 1.5f), Flt(1.0f, 2.0f), F4), Flt(0.0f, 1.0f), VK_Float},
		{"step of ints", Range::Step(Int(3, 4), Int(3, 3), I4), Flt(1.0f, 1.0f), VK_Float},
		{"lt always", Range::CmpLT(Int(0, 1), Int(2, 3), I4), Bool(true, true), VK_Bool},
		{"lt maybe", Range::CmpLT(Int(0, 5), Int(2, 3), I4), Bool(false, true), VK_Bool},
		{"lt never at an exclusive edge", Range::CmpLT(Int(3, 5), Int(2, 3, I, X), I4), Bool(false, false), VK_Bool},
		// The bound order ranks edges the same on both sides: (3, 5] against [2, 3] reads as maybe.
		{"lt maybe at an exclusive minimum", Range::CmpLT(Int(3, 5, X, I), Int(2, 3), I4), Bool(false, true), VK_Bool},
		{"ge never", Range::CmpGE(Int(0, 1), Int(2, 3), I4), Bool(false, false), VK_Bool},
		{"gt always", Range::CmpGT(Flt(2.0f, 3.0f), Flt(1.0f, 2.0f, I, X), F4), Bool(true, true), VK_Bool},
		{"le maybe", Range::CmpLE(Flt(2.0f, 3.0f), Flt(1.0f, 2.0f), F4), Bool(false, true), VK_Bool},
		{"eq of equal single values", Range::CmpEQ(Int(2, 2), Int(2, 2), I4), Bool(true, true), VK_Bool},
		{"eq of +0.0 and -0.0", Range::CmpEQ(Flt(0.0f, 0.0f), Flt(-0.0f, -0.0f), F4), Bool(false, true), VK_Bool},
		{"eq never", Range::CmpEQ(Int(0, 1), Int(2, 3), I4), Bool(false, false), VK_Bool},
		{"ne always", Range::CmpNE(Int(0, 1), Int(2, 3), I4), Bool(true, true), VK_Bool},
		{"ne never", Range::CmpNE(Int(2, 2), Int(2, 2), I4), Bool(false, false), VK_Bool},
	};
	Check(cases, QZ_ARRAY_COUNT(cases));
}

TEST(RangeBounds, AllAndAnyReadTheUsedLanes)
{
	SConstantRange v = Bool(true, true);
	SetLane(v, 2, 0, I, kTrue, I);
	SetLane(v, 3, 0, I, 0, I);	// spare lane of a bool3
	ExpectBool(Range::All(v, BaseType_Bool3), false, true);
	ExpectBool(Range::Any(v, BaseType_Bool3), true, true);
	ExpectBool(Range::All(v, BaseType_Bool2), true, true);
	ExpectBool(Range::All(v, BaseType_Bool4), false, false);
	ExpectBool(Range::Any(Bool(false, false), BaseType_Bool4), false, false);
}

TEST(RangeBounds, Convert)
{
	const SCase cases[] = {
		{"float to int truncates", Range::Convert(Flt(0.5f, 2.5f), F4, I4), Int(0, 2), VK_Int},
		{"float to int saturates", Range::Convert(Flt(-1e10f, 1e10f), F4, I4), Int(INT32_MIN, INT32_MAX), VK_Int},
		{"exclusive float edge truncates onto the bound", Range::Convert(Flt(1.0f, 3.0f, X, X), F4, I4), Int(1, 3),
		 VK_Int},
		{"negative int to bool", Range::Convert(Int(-3, -1), I4, B4), Bool(true, true), VK_Bool},
		{"int through zero to bool", Range::Convert(Int(-3, 5), I4, B4), Bool(false, true), VK_Bool},
		{"int ending at zero to bool", Range::Convert(Int(-5, 0), I4, B4), Bool(false, true), VK_Bool},
		{"zero to bool", Range::Convert(Int(0, 0), I4, B4), Bool(false, false), VK_Bool},
		{"float to bool through int", Range::Convert(Flt(0.25f, 0.75f), F4, B4), Bool(false, false), VK_Bool},
		{"bool to int", Range::Convert(Bool(false, true), B4, I4), Int(0, 1), VK_Int},
		{"bool to float", Range::Convert(Bool(true, true), B4, F4), Flt(1.0f, 1.0f), VK_Float},
		{"int to float rounds", Range::Convert(Int(16777217, 16777219), I4, F4), Flt(16777216.0f, 16777220.0f), VK_Float},
		{"exclusive int edges resolved", Range::Convert(Int(1, 5, X, X), I4, F4), Flt(2.0f, 4.0f), VK_Float},
		{"float to float keeps the values", Range::Convert(Flt(0.5f, 2.5f, X, I), F4, BaseType_Quaternion),
		 Flt(0.5f, 2.5f, X, I), VK_Float},
	};
	Check(cases, QZ_ARRAY_COUNT(cases));
	SConstantRange r = Range::Convert(Flt(0.5f, 2.5f), BaseType_Float2, BaseType_Int2);
	ExpectLane(VK_Int, r, 3, 0, I, 0, I);  // spare lanes of the canonical int2
}

TEST(RangeBounds, Reinterpret)
{
	const SCase cases[] = {
		{"int bits to float snap to 1.0", Range::Reinterpret(Int(0, 0x3F7FFFFF), F4), Flt(0.0f, 1.0f, I, X), VK_Float},
		{"float bits of both signs", Range::Reinterpret(Flt(-1.0f, 2.0f), I4), Int(INT32_MIN, INT32_MAX), VK_Int},
		{"positive float bits", Range::Reinterpret(Flt(0.5f, 2.0f), I4), Int(0, INT32_MAX), VK_Int},
		// 0.0 admits -0.0, whose bits are -2^31.
		{"float range from zero", Range::Reinterpret(Flt(0.0f, 2.0f), I4), Int(INT32_MIN, INT32_MAX), VK_Int},
		{"float range from an exclusive zero", Range::Reinterpret(Flt(0.0f, 2.0f, X, I), I4), Int(0, INT32_MAX, X, I),
		 VK_Int},
		{"single float zero", Range::Reinterpret(Flt(0.0f, 0.0f), I4), Int(INT32_MIN, 0), VK_Int},
		{"single float value", Range::Reinterpret(Flt(1.0f, 1.0f), I4), Flt(1.0f, 1.0f), VK_Float},
		{"negative int bits reach -inf", Range::Reinterpret(Int(-5, 0x3F800000, X, I), F4), Flt(-INFINITY, 1.0f), VK_Float},
		{"int bits up to -2^31 hold -0.0", Range::Reinterpret(Int(INT32_MIN, 0, I, X), F4), Flt(-INFINITY, 0.0f), VK_Float},
		{"int bits beyond infinity", Range::Reinterpret(Int(0x3F800000, 0x7F800005), F4), Flt(1.0f, INFINITY), VK_Float},
		// 0x3F800001 exclusive: values from 0x3F800002 on, no rounder float nearby.
		{"no snap far from a round float", Range::Reinterpret(Int(0x3F800001, 0x3F800010, X, I), F4),
		 Bits(0x3F800001u, 0x3F800010u, X, I), VK_Float},
		{"exclusive min snaps up", Range::Reinterpret(Int(0x3F7FFFFF, 0x3F800010, X, I), F4),
		 Bits(0x3F800000u, 0x3F800010u, I, I), VK_Float},
	};
	Check(cases, QZ_ARRAY_COUNT(cases));
}
