#include "qz_maths/maths_primitives.h"
#include "qz_maths/maths_quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace QuarzelFX;

static u32 Bits(float f)
{
	u32 u;
	memcpy(&u, &f, 4);
	return u;
}

TEST(MathsTypes, PackedLayouts)
{
	CFloat3 a3[4];
	CFloat4 a4[4];
	CQuaternion aq[4];
	EXPECT_EQ(12 * 3, (const char*)&a3[3] - (const char*)&a3[0]);
	EXPECT_EQ(16 * 3, (const char*)&a4[3] - (const char*)&a4[0]);
	EXPECT_EQ(16 * 3, (const char*)&aq[3] - (const char*)&aq[0]);
	const CQuaternion q(1, 2, 3, 4);
	float raw[4];
	memcpy(raw, &q, 16);
	EXPECT_EQ(1.0f, raw[0]);
	EXPECT_EQ(4.0f, raw[3]);
	EXPECT_EQ(0.0f, CQuaternion::IDENTITY.x());
	EXPECT_EQ(1.0f, CQuaternion::IDENTITY.w());
}

TEST(MathsTypes, VectorConstructorsSwizzlesAndRuns)
{
	const CFloat4 v(CFloat2(1, 2), 3, 4);
	EXPECT_EQ(CFloat4(1, 2, 3, 4), v);
	EXPECT_EQ(CFloat4(1, 2, 3, 4), CFloat4(1, CFloat3(2, 3, 4)));
	EXPECT_EQ(CFloat4(1, 2, 3, 4), CFloat4(CFloat2(1, 2), CFloat2(3, 4)));
	EXPECT_EQ(CFloat3(1, 2, 3), v.__xyz());
	EXPECT_EQ(CFloat4(1, 2, 3, 0), v.xyz0());
	EXPECT_EQ(CFloat4(1, 2, 3, 1), CFloat3(1, 2, 3).xyz1());
	EXPECT_EQ(CFloat4(0, 1, 2, 3), v._0xyz());
	EXPECT_EQ(CFloat4(1, 1, 1, 1), v._1xxx().xxxx() * 0 + CFloat4(1));
	EXPECT_EQ(CFloat4(1, 1, 2, 2), v.xxyy());
	EXPECT_EQ(CInt2(5, 3), CInt3(3, 4, 5).zx());
	CFloat4 w = v;
	w.yz() = CFloat2(8, 9); // runs are references into the storage
	EXPECT_EQ(CFloat4(1, 8, 9, 4), w);
	w.xyz() += CFloat3(1, 1, 1);
	EXPECT_EQ(CFloat4(2, 9, 10, 4), w);
	EXPECT_EQ(CFloat3(0, 0, 1), CFloat3::ZAXIS);
	EXPECT_EQ(CFloat3(1, 0, 0), CFloat3::UnitAxis(0));
	EXPECT_EQ(CFloat2(0, 0), CFloat2::ZERO);
}

TEST(MathsTypes, VectorMasksAndQueries)
{
	const float nan = std::nanf("");
	const float inf = INFINITY;
	const CFloat4 v(1, nan, inf, -2);
	EXPECT_EQ(CInt4(-1, 0, 0, -1), v.MaskFinite());
	EXPECT_EQ(CInt4(0, 0, -1, 0), v.MaskInfinite());
	EXPECT_EQ(CInt4(0, -1, 0, 0), v.MaskNan());
	EXPECT_EQ(CInt4(0, 0, -1, 0), v > 1.0f);
	EXPECT_TRUE(v.IsNan() && v.IsInfinite() && !v.IsFinite());
	const CFloat3 c(3, -7, 5);
	EXPECT_EQ(2u, c.HighestComponentId());
	EXPECT_EQ(1u, c.LowestComponentId());
	EXPECT_EQ(1.0f, c.AxialSum());
	EXPECT_EQ(-105.0f, c.AxialProduct());
	EXPECT_FLOAT_EQ(5.0f, CFloat2(3, 4).Length());
	EXPECT_TRUE(CFloat2(3, 4).Normalized().IsNormalized(1e-6f));
	EXPECT_EQ(CFloat2(0, 0), CFloat2(0, 0).Normalized());
	EXPECT_EQ(CFloat2(2, 3), CFloat2(0, 2).Lerp(CFloat2(4, 4), 0.5f));
	CUint2 u(0x01020304u, 0xA0B0C0D0u);
	u.ConvertBigEndian();
	EXPECT_EQ(CUint2(0x04030201u, 0xD0C0B0A0u), u);
	CInt3 i(7, 8, 9);
	i %= 4;
	i <<= 1;
	EXPECT_EQ(CInt3(6, 0, 2), i);
	EXPECT_EQ(CInt3(~6, ~0, ~2), ~i);
}

TEST(MathsTypes, MatrixTransformsProductsAndInverse)
{
	const CFloat4x4 m(CFloat4(1, 0, 0, 0), CFloat4(0, 1, 0, 0), CFloat4(0, 0, 1, 0), CFloat4(10, 20, 30, 1));
	EXPECT_EQ(CFloat3(11, 22, 33), m.TransformVector(CFloat3(1, 2, 3)));
	EXPECT_EQ(CFloat3(1, 2, 3), m.RotateVector(CFloat3(1, 2, 3)));
	EXPECT_EQ(CFloat4(11, 22, 33, 1), m.TransformVector(CFloat4(1, 2, 3, 1)));

	CFloat4x4 translate = CFloat4x4::IDENTITY;
	translate.Translations() = CFloat4(1, 0, 0, 1);
	const CFloat4x4 scale = CFloat4x4::BuildDiagonalMatrix(2.0f);
	CFloat4x4 uniformScale = scale;
	uniformScale[3][3] = 1.0f;
	EXPECT_EQ(CFloat3(2, 0, 0), (translate * uniformScale).TransformVector(CFloat3(0, 0, 0)));
	EXPECT_EQ(CFloat3(1, 0, 0), (uniformScale * translate).TransformVector(CFloat3(0, 0, 0)));

	EXPECT_EQ(CFloat4x4::IDENTITY, CFloat4x4::IDENTITY.Inverse());
	const CFloat4x4 zeroInv = CFloat4x4::ZERO.Inverse();
	for (u32 r = 0; r < 4; r++)
		for (u32 c = 0; c < 4; c++)
			EXPECT_TRUE(std::isnan(zeroInv[r][c]));

	// A general matrix times its inverse is the identity; determinant against a known value.
	const CFloat4x4 g(2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 1, 5, -2, 3, 1);
	EXPECT_TRUE((g * g.Inverse()).IsIdentity(1e-5f));
	EXPECT_TRUE((g.Inverse() * g).IsIdentity(1e-5f));
	EXPECT_NEAR(-6.0f, g.Determinant(), 1e-4f);
	CFloat4x4 inPlace = g;
	inPlace.Invert();
	EXPECT_EQ(g.Inverse(), inPlace);
	const CFloat3x3 g3(CFloat3(2, 1, 0), CFloat3(1, 3, 1), CFloat3(0, 1, 4));
	EXPECT_TRUE((g3 * g3.Inverse()).IsIdentity(1e-5f));

	// A rigid transform's fast inverse matches the general one.
	const CQuaternion q = CQuaternion::FromAxisAngle(CFloat3(1, 2, 3), 0.7f);
	CFloat4x4 rigid = CFloat4x4::IDENTITY;
	for (u32 i = 0; i < 3; i++)
		rigid[i] = CFloat4(q.RotateVector(CFloat3::UnitAxis(i)), 0);
	rigid.Translations() = CFloat4(4, -5, 6, 1);
	EXPECT_TRUE(rigid.InversePureTransforms().Equals(rigid.Inverse(), 1e-5f));
}

TEST(MathsTypes, QuaternionLanesAndRotation)
{
	const float nan = std::nanf("");
	const CQuaternion mn = QZMin(CQuaternion(1, nan, 3, 4), CQuaternion(2, 5, nan, 0));
	EXPECT_EQ(1.0f, mn.x());
	EXPECT_EQ(5.0f, mn.y());
	EXPECT_TRUE(std::isnan(mn.z()));
	EXPECT_EQ(0.0f, mn.w());
	const CQuaternion mx = QZMax(CQuaternion(1, nan, 3, 4), CQuaternion(2, 5, nan, 0));
	EXPECT_EQ(2.0f, mx.x());
	EXPECT_EQ(5.0f, mx.y());
	EXPECT_EQ(4.0f, mx.w());

	const CQuaternion r = CQuaternion::FromUnitAxisAngle(CFloat3(0, 0, 1), float(M_PI / 2));
	EXPECT_TRUE(r.RotateVector(CFloat3(1, 0, 0)).Equals(CFloat3(0, 1, 0), 1e-6f));
	EXPECT_TRUE((r * r.Inverse()).AsVector().Equals(CQuaternion::IDENTITY.AsVector(), 1e-6f));
	// Composition: (a*b) rotates by b, then by a.
	const CQuaternion rx = CQuaternion::FromUnitAxisAngle(CFloat3(1, 0, 0), float(M_PI / 2));
	const CFloat3 v(0, 1, 0);
	EXPECT_TRUE((r * rx).RotateVector(v).Equals(r.RotateVector(rx.RotateVector(v)), 1e-6f));
	EXPECT_NEAR(float(M_PI / 2), r.Angle(), 1e-6f);
	const CQuaternion align = CQuaternion::AlignWith(CFloat3(1, 0, 0), CFloat3(0, 0, 2));
	EXPECT_TRUE(align.RotateVector(CFloat3(1, 0, 0)).Equals(CFloat3(0, 0, 1), 1e-6f));
	const CQuaternion opposite = CQuaternion::AlignWith(CFloat3(1, 0, 0), CFloat3(-1, 0, 0));
	EXPECT_TRUE(opposite.RotateVector(CFloat3(1, 0, 0)).Equals(CFloat3(-1, 0, 0), 1e-6f));
	EXPECT_TRUE(CQuaternion::IDENTITY.Slerp(r, 0.5f).AsVector().Equals(
	    CQuaternion::FromUnitAxisAngle(CFloat3(0, 0, 1), float(M_PI / 4)).AsVector(), 1e-6f));
}

TEST(MathsTypes, BoxConstantsAndQueries)
{
	EXPECT_EQ(0x7F7FFFFFu, Bits(CAABB::DEGENERATED.Min().x()));
	EXPECT_EQ(0xFF7FFFFFu, Bits(CAABB::DEGENERATED.Max().z()));
	EXPECT_EQ(0x7F800000u, Bits(CFp32Traits::kPositiveInfinity));
	EXPECT_EQ(0xFF800000u, Bits(CFp32Traits::kNegativeInfinity));
	EXPECT_EQ(0xFF7FFFFFu, Bits(CFp32Traits::kMin));
	EXPECT_EQ(0x7F7FFFFFu, Bits(CFp32Traits::kMax));

	CAABB box = CAABB::DEGENERATED;
	EXPECT_FALSE(box.Valid());
	box.Add(CFloat3(1, 2, 3));
	EXPECT_EQ(CAABB(CFloat3(1, 2, 3), CFloat3(1, 2, 3)), box);
	box.Add(CFloat3(-1, 4, 0));
	EXPECT_EQ(CFloat3(-1, 2, 0), box.Min());
	EXPECT_EQ(CFloat3(1, 4, 3), box.Max());
	EXPECT_EQ(12.0f, box.Volume());
	EXPECT_EQ(2.0f * (4 + 6 + 6), box.Area());
	EXPECT_TRUE(box.Contains(CFloat3(1, 4, 3)));
	EXPECT_FALSE(box.Contains(CFloat3(1.5f, 3, 1)));
	EXPECT_TRUE(box.Overlaps(CAABB(CFloat3(1, 4, 3), CFloat3(5, 5, 5))));
	EXPECT_EQ(CFloat3(1, 2, 3), box.ExtractCorner(5));
	box *= -1.0f;
	EXPECT_EQ(CFloat3(-1, -4, -3), box.Min());

	CAABB obb;
	CFloat4x4 rot = CFloat4x4::IDENTITY; // 90 degrees around z: x -> y
	rot[0] = CFloat4(0, 1, 0, 0);
	rot[1] = CFloat4(-1, 0, 0, 0);
	rot.Translations() = CFloat4(10, 0, 0, 1);
	obb.SetupFromOBB(CAABB(CFloat3(0, 0, 0), CFloat3(2, 1, 1)), rot);
	EXPECT_TRUE(obb.Min().Equals(CFloat3(9, 0, 0), 1e-6f));
	EXPECT_TRUE(obb.Max().Equals(CFloat3(10, 2, 1), 1e-6f));
}
