#include "qz_maths/maths_frustum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace QuarzelFX;
using Topology::CTopologicalRelation;

namespace
{
	const u8 kTouch = CTopologicalRelation::ATouchesBMask;
	const u8 kAContainsB = CTopologicalRelation::AContainsBMask;
	const u8 kBContainsA = CTopologicalRelation::BContainsAMask;

	CFrustum BoxFrustum(const CAABB& box, bool inwards = true)
	{
		CFrustum f;
		f.SetupFromBox(box, inwards);
		return f;
	}
	u32 Bits(float f)
	{
		u32 u;
		memcpy(&u, &f, 4);
		return u;
	}
}

TEST(MathsFrustum, PlanesFromBox)
{
	const CAABB box(CFloat3(-1, -2, -3), CFloat3(4, 5, 6));
	const CFrustum in = BoxFrustum(box, true);
	ASSERT_EQ(6u, in.Count());
	EXPECT_EQ(CFloat4(1, 0, 0, 1), in.Plane(0).m_PlaneEquation);
	EXPECT_EQ(CFloat4(-1, 0, 0, 4), in.Plane(1).m_PlaneEquation);
	EXPECT_EQ(CFloat4(0, -1, 0, 5), in.Plane(3).m_PlaneEquation);
	EXPECT_EQ(CFloat4(0, 0, -1, 6), in.Plane(5).m_PlaneEquation);
	const CFrustum out = BoxFrustum(box, false);
	for (u32 i = 0; i < 6; i++)
		for (u32 c = 0; c < 4; c++)
			EXPECT_EQ(Bits(in.Plane(i).m_PlaneEquation[c]) ^ 0x80000000u, Bits(out.Plane(i).m_PlaneEquation[c]));

	// The centre touches; a point on a face does not; the box itself does.
	EXPECT_TRUE(in.Touches(box.Center()));
	EXPECT_FALSE(in.Touches(CFloat3(4, 0, 0)));
	EXPECT_TRUE(in.Touches(box));
	EXPECT_TRUE(in.Touches(CFloat3(100, 0, 0), 0u)); // selector 0: nothing rejects
	EXPECT_TRUE(in.Touches(CFloat3(100, 0, 0), CFrustum::PlaneSelector_AllExceptNear & ~2u));
	EXPECT_TRUE(in.Touches(CFloat3(std::nanf(""), 0, 0)));    // NaN distances never reject
	// Spheres: tangent from outside does not touch, overlapping does.
	EXPECT_FALSE(in.Touches(CSphere(CFloat3(6, 0, 0), 2)));
	EXPECT_TRUE(in.Touches(CSphere(CFloat3(6, 0, 0), 2.01f)));
	// Boxes just touching a face touch.
	EXPECT_TRUE(in.Touches(CAABB(CFloat3(4, 0, 0), CFloat3(5, 1, 1))));
	EXPECT_FALSE(in.Touches(CAABB(CFloat3(4.01f, 0, 0), CFloat3(5, 1, 1))));
}

TEST(MathsFrustum, Relations)
{
	const CFrustum f = BoxFrustum(CAABB(CFloat3(0), CFloat3(10)));
	struct SCase
	{
		CAABB m_Box;
		u32 m_Selector;
		u8 m_Relation;
		u8 m_Reversed;
	};
	const SCase cases[] = {
		{CAABB(CFloat3(1), CFloat3(2)), 63, kTouch | kAContainsB, kTouch | kBContainsA},
		{CAABB(CFloat3(-1, 1, 1), CFloat3(2)), 63, kTouch, kTouch},              // straddles plane 0
		{CAABB(CFloat3(-5, 1, 1), CFloat3(-4, 2, 2)), 63, 0, 0},                 // behind plane 0
		{CAABB(CFloat3(-5, 1, 1), CFloat3(-4, 2, 2)), 62, kTouch | kAContainsB, kTouch | kBContainsA},
		{CAABB(CFloat3(-1), CFloat3(11)), 63, kTouch | kBContainsA, kTouch | kAContainsB}, // all six cut
		{CAABB(CFloat3(-1), CFloat3(11)), 31, kTouch, kTouch},
	};
	for (const SCase& c : cases)
	{
		EXPECT_EQ(c.m_Relation, Topology::GetRelationBetween(f, c.m_Box, c.m_Selector).m_TopologicalRelation);
		EXPECT_EQ(c.m_Reversed, Topology::GetRelationBetween(c.m_Box, f, c.m_Selector).m_TopologicalRelation);
	}
	const CFrustum empty;
	EXPECT_TRUE(empty.Touches(CFloat3(1e30f)));
	EXPECT_EQ(kTouch | kAContainsB, Topology::GetRelationBetween(empty, CAABB(CFloat3(1), CFloat3(2)), 63).m_TopologicalRelation);
	EXPECT_EQ(22, Topology::GetRelationBetween(f, empty).m_TopologicalRelation);
}

TEST(MathsFrustum, PlanesFromMatrix)
{
	// Identity "clip" matrix with limits [-1, 1]^3: the planes of that box, normalised.
	CFrustum f;
	f.SetupFromMatrix(CFloat4x4::IDENTITY, CAABB::NORMALIZED_M1P1);
	const CFrustum box = BoxFrustum(CAABB::NORMALIZED_M1P1);
	for (u32 i = 0; i < 6; i++)
		EXPECT_TRUE(f.Plane(i).m_PlaneEquation.Equals(box.Plane(i).m_PlaneEquation, 1e-6f)) << i;

	// A scaled, translated "projection": x' = 2x + 4, w' = 1; limits x' in [-1, 1] means x in [-2.5, -1.5].
	CFloat4x4 m = CFloat4x4::IDENTITY;
	m[0][0] = 2;
	m[3][0] = 4;
	f.SetupFromMatrix(m, CAABB::NORMALIZED_M1P1);
	EXPECT_TRUE(f.Touches(CFloat3(-2, 0, 0)));
	EXPECT_FALSE(f.Touches(CFloat3(-1.4f, 0, 0)));
	EXPECT_FALSE(f.Touches(CFloat3(-2.6f, 0, 0)));
	for (u32 i = 0; i < 6; i++)
		EXPECT_NEAR(1.0f, f.Plane(i).m_PlaneEquation.__xyz().Length(), 1e-6f);
	// A zero-length axis is not detected: the plane is left unnormalisable.
	const CFloat4 degenerate = SPlaneCollectionHelper::NormalizePlane(CFloat4(0, 0, 0, 1));
	EXPECT_FALSE(degenerate.IsFinite());
}
