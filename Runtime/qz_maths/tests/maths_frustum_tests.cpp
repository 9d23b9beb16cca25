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
} // namespace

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
	EXPECT_TRUE(in.Touches(CFloat3(std::nanf(""), 0, 0))); // NaN distances never reject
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
	    {CAABB(CFloat3(-1, 1, 1), CFloat3(2)), 63, kTouch, kTouch}, // straddles plane 0
	    {CAABB(CFloat3(-5, 1, 1), CFloat3(-4, 2, 2)), 63, 0, 0},    // behind plane 0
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
	EXPECT_EQ(kTouch | kAContainsB,
	          Topology::GetRelationBetween(empty, CAABB(CFloat3(1), CFloat3(2)), 63).m_TopologicalRelation);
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

TEST(MathsFrustum, PointCloudBounds)
{
	// Every kernel route (unaligned, packed float3, float4 slots, other strides) and counts 1 to 9.
	alignas(16) float storage[4 * 10 + 4];
	for (u32 i = 0; i < QZ_ARRAY_COUNT(storage); i++)
		storage[i] = float((i * 37) % 23) - 11.0f;
	struct SRoute
	{
		u32 m_Offset; // floats from a 16-byte boundary
		u32 m_Stride;
	};
	const SRoute routes[] = {{0, 12}, {0, 16}, {0, 20}, {1, 12}, {1, 16}, {0, 0}};
	for (const SRoute& r : routes)
		for (u32 count = 1; count <= 9; count++)
		{
			SCOPED_TRACE(testing::Message()
			             << "offset " << r.m_Offset << " stride " << r.m_Stride << " count " << count);
			const CFloat3* pts = reinterpret_cast<const CFloat3*>(storage + r.m_Offset);
			const TStridedMemoryView<const CFloat3> view(pts, count, r.m_Stride);
			CFloat3 mn(1e30f), mx(-1e30f);
			for (u32 i = 0; i < count; i++)
			{
				mn = QZMin(mn, view[i]);
				mx = QZMax(mx, view[i]);
			}
			CFloat3 outMin(std::nanf(""), 100, -100), outMax(std::nanf(""), -100, 100);
			TPointCloudTools<CFloat3>::MergeMinMax(view, outMin, outMax);
			EXPECT_EQ(CFloat3(mn.x(), mn.y(), -100), outMin); // NaN bound: the points' bound
			EXPECT_EQ(CFloat3(mx.x(), mx.y(), 100), outMax);
		}
	// A single point equal to the current bounds leaves them unchanged.
	const CFloat3 p(1, 2, 3);
	CFloat3 a = p, b = p;
	TPointCloudTools<CFloat3>::MergeMinMax(TStridedMemoryView<const CFloat3>(&p, 1), a, b);
	EXPECT_EQ(p, a);
	EXPECT_EQ(p, b);

	CAABB box;
	const CFloat3 cloud[3] = {CFloat3(1, 0, 0), CFloat3(0, 2, 0), CFloat3(0, 0, -3)};
	CFloat4x4 shift = CFloat4x4::IDENTITY;
	shift.Translations() = CFloat4(10, 0, 0, 1);
	box.SetupFromPointCloud(TStridedMemoryView<const CFloat3>(cloud, 3), shift);
	EXPECT_EQ(CAABB(CFloat3(10, 0, -3), CFloat3(11, 2, 0)), box);
}
