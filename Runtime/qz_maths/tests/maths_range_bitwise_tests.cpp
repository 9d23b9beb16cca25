//----------------------------------------------------------------------------
// Value ranges: not, and, or, xor and shifts.
//----------------------------------------------------------------------------
#include "maths_range_test_helpers.h"

using namespace QuarzelFX;
using namespace QuarzelFX::RangeTest;
using Range::SConstantRange;

namespace
{
	const EBaseTypeID I4 = BaseType_Int4, B4 = BaseType_Bool4;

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

TEST(RangeBitwise, Table)
{
	const SConstantRange fullI = SConstantRange::kS32_Full, fullB = SConstantRange::kB32_false_true;
	const SCase cases[] = {
		{"or of single values", Range::BitOr(Int(5, 5), Int(3, 3), I4), Int(7, 7), VK_Int},
		{"or of a range", Range::BitOr(Int(0, 4), Int(3, 3), I4), Int(3, 7), VK_Int},
		{"or of [1, 2] with 1", Range::BitOr(Int(1, 2), Int(1, 1), I4), Int(1, 3), VK_Int},
		{"bool or true", Range::BitOr(Bool(false, true), Bool(true, true), B4), Bool(true, true), VK_Bool},
		{"bool or false", Range::BitOr(Bool(false, true), Bool(false, false), B4), Bool(false, true), VK_Bool},
		{"or with a range on the right", Range::BitOr(Int(1, 1), Int(1, 2), I4), fullI, VK_Int},
		{"or of a negative range", Range::BitOr(Int(-4, 2), Int(1, 1), I4), fullI, VK_Int},
		{"bool and true", Range::BitAnd(Bool(false, true), Bool(true, true), B4), Bool(false, true), VK_Bool},
		{"bool and false", Range::BitAnd(Bool(false, true), Bool(false, false), B4), Bool(false, false), VK_Bool},
		{"and with a range on the right", Range::BitAnd(Bool(true, true), Bool(false, true), B4), fullB, VK_Bool},
		{"and of a negative range", Range::BitAnd(Int(-4, 2), Int(1, 1), I4), fullI, VK_Int},
		{"not of int", Range::BitNot(Int(0, 5), I4), Int(-6, -1), VK_Int},
		{"not of bool maybe", Range::BitNot(Bool(false, true), B4), Bool(false, true), VK_Bool},
		{"not of bool true", Range::BitNot(Bool(true, true), B4), Bool(false, false), VK_Bool},
		{"not swaps edges", Range::BitNot(Int(0, 5, X, I), I4), Int(-6, -1, I, X), VK_Int},
		{"xor of single values", Range::BitXor(Int(6, 6), Int(3, 3), I4), Int(5, 5), VK_Int},
		{"xor of a range", Range::BitXor(Int(6, 7), Int(3, 3), I4), fullI, VK_Int},
		{"shift left by 33", Range::BitSLL(Int(1, 1), Int(33, 33), I4), Int(2, 2), VK_Int},
		{"shift left of a range", Range::BitSLL(Int(1, 2), Int(1, 1), I4), fullI, VK_Int},
		{"logical shift of a negative range", Range::BitSLR(Int(-8, 8), Int(1, 1), I4), Int(0, INT32_MAX), VK_Int},
		{"logical shift of a positive range", Range::BitSLR(Int(4, 8), Int(1, 1), I4), Int(2, 4), VK_Int},
		{"logical shift by 0", Range::BitSLR(Int(-8, 8), Int(0, 0), I4), Int(-8, 8), VK_Int},
		{"logical shift by a range", Range::BitSLR(Int(4, 8), Int(0, 1), I4), fullI, VK_Int},
		{"arithmetic shift of a single value", Range::BitSAR(Int(-8, -8), Int(1, 1), I4), Int(-4, -4), VK_Int},
		{"arithmetic shift of a range", Range::BitSAR(Int(-8, 8), Int(1, 1), I4), fullI, VK_Int},
	};
	Check(cases, QZ_ARRAY_COUNT(cases));
}

// Bounds of or and and over a range against a constant are exact: the minimum and maximum need not
// sit at the range's ends, and shifting merges neighbouring values.
TEST(RangeBitwise, BoundsInsideTheRange)
{
	const SCase cases[] = {
		{"or: 6 | 2 = 6 is below both ends' 7 and 10", Range::BitOr(Int(5, 8), Int(2, 2), I4), Int(6, 10), VK_Int},
		{"or: 3 | 4 = 7 is above both ends' 7 and 4", Range::BitOr(Int(3, 4), Int(4, 4), I4), Int(4, 7), VK_Int},
		{"and: inside values clear every bit of 6", Range::BitAnd(Int(0, 10), Int(6, 6), I4), Int(0, 6), VK_Int},
		{"and: 7 & 12 = 4 up to 12 & 12 = 12", Range::BitAnd(Int(7, 13), Int(12, 12), I4), Int(4, 12), VK_Int},
		{"and with a negative constant", Range::BitAnd(Int(3, 9), Int(-2, -2), I4), Int(2, 8), VK_Int},
		{"and: exclusive ends resolved first", Range::BitAnd(Int(0, 5, X, I), Int(1, 1), I4), Int(0, 1), VK_Int},
		{"logical shift: (4, 8] holds 5, and 5 >> 1 = 2", Range::BitSLR(Int(4, 8, X, I), Int(1, 1), I4), Int(2, 4), VK_Int},
	};
	Check(cases, QZ_ARRAY_COUNT(cases));

	// Against brute force over small ranges.
	for (s32 a0 = 0; a0 < 20; ++a0)
		for (s32 a1 = a0; a1 < 20; ++a1)
			for (s32 c = -3; c < 20; ++c)
			{
				s32 orLo = INT32_MAX, orHi = INT32_MIN, andLo = INT32_MAX, andHi = INT32_MIN;
				for (s32 x = a0; x <= a1; ++x)
				{
					orLo = std::min(orLo, x | c), orHi = std::max(orHi, x | c);
					andLo = std::min(andLo, x & c), andHi = std::max(andHi, x & c);
				}
				const SConstantRange o = Range::BitOr(Int(a0, a1), Int(c, c), I4);
				const SConstantRange n = Range::BitAnd(Int(a0, a1), Int(c, c), I4);
				if (c >= 0)
				{
					ASSERT_EQ(Print(VK_Int, Int(orLo, orHi)), Print(VK_Int, o)) << a0 << ".." << a1 << " | " << c;
				}
				ASSERT_EQ(Print(VK_Int, Int(andLo, andHi)), Print(VK_Int, n)) << a0 << ".." << a1 << " & " << c;
			}
}
