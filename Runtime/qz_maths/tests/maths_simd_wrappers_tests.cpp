#include "maths_simd_wrapper_battery.h"
#include "qz_maths/simd/simd_sse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace QuarzelFX;
using namespace QuarzelFX::SIMD_SSE;

namespace
{
	u32 Bits(float f)
	{
		u32 u;
		memcpy(&u, &f, 4);
		return u;
	}
	float FromBits(u32 u)
	{
		float f;
		memcpy(&f, &u, 4);
		return f;
	}
	std::vector<u32> Lanes(Float4 v)
	{
		u32 l[4];
		v.AsUint4(l);
		return std::vector<u32>(l, l + 4);
	}

	// Bit patterns that hit the special cases: zeros, denormals, integers, halves,
	// 2^23 boundaries, infinities, NaNs, plus random patterns.
	std::vector<u32> SampledPatterns(u32 randomCount)
	{
		std::vector<u32> v = {0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x3F000000u, 0xBF000000u, 0x3F800000u,
		                      0xBF800000u, 0x3FC00000u, 0xBFC00000u, 0x4AFFFFFFu, 0xCAFFFFFFu, 0x4B000000u, 0xCB000000u,
		                      0x4B000001u, 0x4EFFFFFFu, 0x4F000000u, 0xCF000000u, 0xCF000001u, 0x7F800000u, 0xFF800000u,
		                      0x7FC00000u, 0xFFC00001u, 0x7F800001u, 0x3EFFFFFFu, 0xBEFFFFFFu, 0x3F7FFFFFu, 0xBF7FFFFFu,
		                      0x40490FDBu, 0xC0490FDBu, 0x7F7FFFFFu, 0xFF7FFFFFu};
		std::mt19937 rng(1234);
		for (u32 i = 0; i < randomCount; ++i)
			v.push_back(rng());
		while (v.size() % 8)
			v.push_back(rng());
		return v;
	}
} // namespace

TEST(MathsSimdWrappers, ConstantBitsMatchTheirValues)
{
	struct SCase
	{
		const SConstant4* m_Constant;
		float m_Value;
	};
	const SCase kCases[] = {
	    {&Constants::_Constant_Fp32_OneOver_255, 1.0f / 255.0f},
	    {&Constants::_Constant_Fp32_OneOver_127, 1.0f / 127.0f},
	    {&Constants::_Constant_Fp32_OneOver_127_5, 1.0f / 127.5f},
	    {&Constants::_Constant_Fp32_OneOver_65535, 1.0f / 65535.0f},
	    {&Constants::_Constant_Fp32_OneOver_32767_5, 1.0f / 32767.5f},
	    {&Constants::_Constant_Fp32_HalfPi, (float)(M_PI / 2)},
	    {&Constants::_Constant_Fp32_Pi, (float)M_PI},
	    {&Constants::_Constant_Fp32_TwoPi, (float)(2 * M_PI)},
	    {&Constants::_Constant_Fp32_OneOver_TwoPi, (float)(1 / (2 * M_PI))},
	    {&Constants::_Constant_Fp32_TwoExp23, 8388608.0f},
	    {&Constants::_Constant_Fp32_TwoExp24, 16777216.0f},
	    {&Constants::_Constant_Fp32_025_025_025_025, 0.25f},
	    {&Constants::_Constant_Fp32_m1_m1_m1_m1, -1.0f},
	    {&Constants::_Constant_Infinity, std::numeric_limits<float>::infinity()},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Value);
		for (u32 lane = 0; lane < 4; ++lane)
			EXPECT_EQ(Bits(c.m_Value), c.m_Constant->m_Lanes[lane]);
		EXPECT_EQ(0u, (ureg)c.m_Constant % 16);
	}
	EXPECT_EQ(0u, (ureg)&Constants::_Constant8_Infinity % 32);
	const Float4x4 id = Float4x4::Identity();
	const Float4x4 fromMatrix(CFloat4x4::IDENTITY);
	for (int r = 0; r < 4; ++r)
		EXPECT_EQ(Lanes(id[r]), Lanes(fromMatrix[r]));
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			EXPECT_EQ(r == c ? 1.0f : 0.0f, FromBits(Lanes(id[r])[c]));
}

// Every SSE4.1 instruction the wrappers use against its SSE2 replacement, bit for bit.
TEST(MathsSimdWrappers, Sse2ReplacementsMatchSse41)
{
	const std::vector<u32> in = SampledPatterns(200000);
	const u32 count = (u32)in.size();
	std::vector<u32> a(TestBattery::kBatteryOps * count / 2), b(a.size());
	TestBattery::RunBatterySse41(in.data(), count, a.data());
	TestBattery::RunBatterySse2(in.data(), count, b.data());
	u32 mismatches = 0;
	for (size_t i = 0; i < a.size() && mismatches < 10; ++i)
	{
		// Which NaN payload a dot product passes on is the processor's choice.
		const bool bothNan = std::isnan(FromBits(a[i])) && std::isnan(FromBits(b[i]));
		if (a[i] != b[i] && !bothNan)
		{
			++mismatches;
			const size_t op = i / (count / 2), idx = i % (count / 2);
			ADD_FAILURE() << "op " << op << " block lane " << idx << ": sse41 " << std::hex << a[i] << " sse2 " << b[i]
			              << " input " << in[(idx / 4) * 8 + idx % 4] << " / " << in[(idx / 4) * 8 + 4 + idx % 4];
		}
	}
}

TEST(MathsSimdWrappers, RoundingAgreesWithTheCLibrary)
{
	for (u32 u : SampledPatterns(20000))
	{
		const float f = FromBits(u);
		if (std::isnan(f))
			continue;
		SCOPED_TRACE(f);
		EXPECT_EQ(Bits(std::floor(f)), Lanes(Floor(Float4(f)))[0]);
		EXPECT_EQ(Bits(std::ceil(f)), Lanes(Ceil(Float4(f)))[0]);
		EXPECT_EQ(Bits(std::trunc(f)), Lanes(Truncate(Float4(f)))[0]);
	}
}

TEST(MathsSimdWrappers, IntegerLanes)
{
	std::mt19937 rng(7);
	for (int i = 0; i < 10000; ++i)
	{
		const s32 a = (s32)rng(), b = (s32)rng();
		const Float4 va = Float4::FromInt(a), vb = Float4::FromInt(b);
		EXPECT_EQ((s32)(((s64)a * b) >> 32), IntMulHi(va, vb).IntLane(2));
		EXPECT_EQ((s32)((u32)a * (u32)b), IntMul(va, vb).IntLane(1));
		const u32 ua = (u32)a;
		EXPECT_EQ((float)ua, FromBits((u32)Float4::FromInt(a).UintToFloat().IntLane(3)));
	}
	const Float4 v = Float4::FromInt(-16, 16, 0x40000000, -1);
	const Float4 counts = Float4::FromInt(1, 2, 30, 31);
	EXPECT_EQ(std::vector<u32>({0xFFFFFFE0u, 64u, 0u, 0x80000000u}), Lanes(ShiftLeft(v, counts)));
	EXPECT_EQ(std::vector<u32>({0x7FFFFFF8u, 4u, 1u, 1u}), Lanes(ShiftRight(v, counts)));
	EXPECT_EQ(std::vector<u32>({0xFFFFFFF8u, 4u, 1u, 0xFFFFFFFFu}), Lanes(ShiftRightSigned(v, counts)));
	EXPECT_EQ(std::vector<u32>({0xFFFFFFF0u, 16u, 0x40000000u, 0xFFFFFFFFu}), Lanes(ShiftRight(ShiftLeft(v, 0), 0)));
	EXPECT_EQ(-2147483647 - 1, Float4(std::nanf("")).FloatToInt_Truncate().IntLane(0));
	EXPECT_EQ(-2, Float4(-1.5f).FloatToInt_Floor().IntLane(0));
	EXPECT_EQ(-1, Float4(-1.5f).FloatToInt_Ceil().IntLane(0));
}

TEST(MathsSimdWrappers, MasksAndBitMasks)
{
	for (u32 m = 0; m < 16; ++m)
	{
		EXPECT_EQ(m, MaskToImm4(Float4::FromBitMask(m)));
		EXPECT_EQ(m, MaskToImm4(Float4::FromNzMasks(m & 1, m & 2, m & 4, m & 8)));
	}
	const float inf = std::numeric_limits<float>::infinity();
	const Float4 v(1.0f, -inf, std::nanf(""), -0.0f);
	EXPECT_EQ(0x9u, MaskToImm4(MaskFinite(v)));
	EXPECT_EQ(0x6u, MaskToImm4(MaskNotFinite(v)));
	EXPECT_EQ(0x2u, MaskToImm4(MaskInfinite(v)));
	EXPECT_EQ(0xAu, MaskToImm4(MaskNegative(v)));
	EXPECT_EQ(0x8u, MaskEqual_Imm4(v, Float4::Zero()));
	EXPECT_EQ(0x7u, MaskNotEqual_Imm4(v, Float4::Zero()));
	EXPECT_EQ(0x2u, MaskLower_Imm4(v, Float4::Zero()));
	EXPECT_EQ(0x1u, MaskGreater_Imm4(v, Float4::Zero()));
	EXPECT_FALSE(v.IsFinite());
	EXPECT_TRUE(Float4(1, 2, 3, 4).IsFinite());
	EXPECT_TRUE(Float4(1, 2, 3, 4) < Float4(2, 3, 4, 5));
	EXPECT_FALSE(Float4(1, 2, 3, 4) < Float4(2, 3, 4, 4));
	EXPECT_EQ(0x5u, MaskToImm4(MaskGreaterInt(Float4::FromInt(1, -1, 3, 0), Float4::FromInt(0, 0, 2, 0))));
}

TEST(MathsSimdWrappers, FuzzyUlpComparison)
{
	struct SCase
	{
		u32 m_A, m_B, m_Ulps;
		bool m_Equal;
	};
	const SCase kCases[] = {
	    {0x3F800000u, 0x3F800001u, 1, true},
	    {0x3F800000u, 0x3F800002u, 1, false},
	    {0x3F800000u, 0x3F800000u, 0, true},
	    {0x00000000u, 0x80000000u, 0, true},
	    {0x00000001u, 0x80000001u, 2, true},
	    {0x00000001u, 0x80000001u, 1, false},
	    {0x7FC00000u, 0x7FC00000u, 100, false},
	    {0x7F7FFFFFu, 0x7F800000u, 1, true},
	    {0xBF800000u, 0x3F800000u, 0x7EFFFFFFu, false},
	    {0xBF800000u, 0x3F800000u, 0x7F000000u, true},
	    {0xBF800001u, 0xBF800000u, 1, true},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(testing::Message() << std::hex << c.m_A << " " << c.m_B << " " << c.m_Ulps);
		const Float4 a(FromBits(c.m_A)), b(FromBits(c.m_B));
		EXPECT_EQ(c.m_Equal ? 0xFu : 0u, MaskToImm4(MaskFuzzyEqual_ULPs(a, b, c.m_Ulps)));
		EXPECT_EQ(c.m_Equal ? 0u : 0xFu, MaskToImm4(MaskFuzzyNotEqual_ULPs(a, b, c.m_Ulps)));
	}
}

TEST(MathsSimdWrappers, LanesLoadsAndStores)
{
	const Float4 v(1, 2, 3, 4);
	EXPECT_EQ(std::vector<float>({1, 2, 3, 4}), std::vector<float>({v.x(), v.y(), v.z(), v.w()}));
	EXPECT_EQ(Lanes(Float4(2, 3, 4, 1)), Lanes(v.Rotl()));
	EXPECT_EQ(Lanes(Float4(4, 1, 2, 3)), Lanes(v.Rotr()));
	EXPECT_EQ(Lanes(Float4(3, 4, 4, 4)), Lanes(v.SmearLeft<2>()));
	EXPECT_EQ(Lanes(Float4(1, 1, 2, 3)), Lanes(v.SmearRight<1>()));
	const CFloat3 v3 = v.AsFloat3();
	EXPECT_TRUE(v3 == CFloat3(1, 2, 3));
	EXPECT_EQ(4, Float4::FromInt(1, 2, 3, 4).AsInt4().w());
	EXPECT_EQ(3u, Float4::FromInt(1, 2, 3, 4).AsUint3().z());
	Float4 s = v;
	s.SetX(9);
	s.SetW(7);
	s.ClearY();
	EXPECT_EQ(Lanes(Float4(9, 0, 3, 7)), Lanes(s));
	s.ClearX();
	s.ClearZ();
	s.ClearW();
	EXPECT_EQ(Lanes(Float4::Zero()), Lanes(s));

	// Float3 and Float2 loads and stores touch exactly their bytes (ASan sees an overrun).
	std::unique_ptr<float[]> three(new float[3]{5, 6, 7});
	const Float4 l3 = Float4::LoadFloat3(three.get());
	EXPECT_EQ(Lanes(Float4(5, 6, 7, 0)), Lanes(l3));
	v.StoreFloat3(three.get());
	EXPECT_EQ(3.0f, three[2]);
	v.StreamFloat3(three.get());
	std::unique_ptr<float[]> two(new float[2]{8, 9});
	EXPECT_EQ(Lanes(Float4(8, 9, 0, 0)), Lanes(Float4::LoadFloat2(two.get())));
	v.StoreFloat2(two.get());
	EXPECT_EQ(2.0f, two[1]);
	alignas(16) float buf[8] = {0, 1, 2, 3, 4, 5, 6, 7};
	EXPECT_EQ(Lanes(Float4(4, 5, 6, 0)), Lanes(Float4::LoadAligned16_ClearW(buf, 16)));
	EXPECT_EQ(Lanes(Float4(1, 2, 3, 0)), Lanes(Float4::LoadUnaligned_ClearW(buf, 4)));
	EXPECT_EQ(Lanes(Float4(0, 1, 6, 7)), Lanes(Float4::LoadUnaligned_LoHi(buf, buf + 6)));
	v.StreamAligned16(buf, 16);
	v.StoreScalar(buf, 4);
	_mm_sfence();
	EXPECT_EQ(std::vector<float>({0, 1, 2, 3, 1, 2, 3, 4}), std::vector<float>(buf, buf + 8));
}

TEST(MathsSimdWrappers, ReductionsAndGeometry)
{
	const Float4 a(1, 2, 3, 4), b(5, 6, 7, 8);
	EXPECT_EQ(10.0f, HorizontalSum(a).AsFloat());
	EXPECT_EQ(6.0f, HorizontalSum3(a).AsFloat());
	EXPECT_EQ(1.0f, HorizontalMin(a).AsFloat());
	EXPECT_EQ(4.0f, HorizontalMax(a).AsFloat());
	EXPECT_EQ(3.0f, HorizontalMax3(a).AsFloat());
	EXPECT_EQ(70.0f, Dot(a, b).AsFloat());
	EXPECT_EQ(38.0f, Dot3(a, b).AsFloat());
	EXPECT_EQ(Lanes(Float4(70.0f)), Lanes(DotBroadcasted(a, b)));
	EXPECT_EQ(Lanes(Float4(-4, 8, -4, 0)), Lanes(Cross3(a, b)));
	EXPECT_EQ(14.0f, Length3Squared(a).AsFloat());
	EXPECT_FLOAT_EQ(5.0f, Length3(Float4(3, 0, 4, 9)).AsFloat());
	EXPECT_EQ(Lanes(Float4(0.6f, 0, 0.8f, 1.8f)), Lanes(Normalized3(Float4(3, 0, 4, 9))));
	EXPECT_EQ(Lanes(Float4(-1, 2, -3, 4)), Lanes(CopySign(a, Float4(-0.0f, 1, -5, 0))));
	EXPECT_EQ(Lanes(Float4(-1, 2, -3, -4)), Lanes(MulSign(Float4(1, 2, 3, -4), Float4(-1, 1, -1, 1))));
	EXPECT_EQ(Lanes(Float4(-1, 2, -3, -4)), Lanes(OrSign(Float4(1, 2, 3, -4), Float4(-1, 1, -1, 1))));
	EXPECT_EQ(Lanes(Float4(7, 14, 21, 28)), Lanes(Madd(a, Float4(7.0f), Float4::Zero())));
	EXPECT_EQ(Lanes(Float4(-2, -9, -16, -23)), Lanes(Nmsub(a, Float4(7.0f), Float4(5.0f))));
}
