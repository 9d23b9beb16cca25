#include "maths_simd_test_helpers.h"
#include "qz_maths/simd/simd_sse_streams.h"

#include <limits>

using namespace QuarzelFX;
using namespace QuarzelFX::SIMD_SSE;
using namespace QuarzelFX::TestSimd;

namespace
{
	// A matrix whose products round, so the sum orders tell apart.
	CFloat4x4 OddMatrix()
	{
		CFloat4x4 m;
		const float v[16] = {0.1f,  1.3f, -2.7f, 0.01f, 3.3f,  -0.7f,  1.9f,  0.02f,
		                     -1.1f, 2.3f, 0.9f,  0.03f, 10.1f, -20.3f, 30.7f, 1.0f};
		memcpy(&m, v, sizeof(v));
		return m;
	}

	// The transform of (x, y, z[, w]) written out in the sum orders each path promises.
	struct SRef
	{
		const float* m;
		float Lane(const float* p, int k, int lane) const { return p[k] * m[4 * k + lane]; }
		float PointSingle(const float* p, int l) const
		{
			return (Lane(p, 1, l) + m[12 + l]) + (Lane(p, 2, l) + Lane(p, 0, l));
		}
		float PointPair(const float* p, int l) const
		{
			return ((Lane(p, 0, l) + Lane(p, 1, l)) + Lane(p, 2, l)) + m[12 + l];
		}
		float DirSingle(const float* p, int l) const { return (Lane(p, 2, l) + Lane(p, 0, l)) + Lane(p, 1, l); }
		float DirPair(const float* p, int l) const { return (Lane(p, 0, l) + Lane(p, 1, l)) + Lane(p, 2, l); }
		float Vec4Single(const float* p, int l) const
		{
			return (Lane(p, 3, l) + Lane(p, 1, l)) + (Lane(p, 2, l) + Lane(p, 0, l));
		}
		float Vec4Pair(const float* p, int l) const
		{
			return ((Lane(p, 0, l) + Lane(p, 1, l)) + Lane(p, 2, l)) + Lane(p, 3, l);
		}
	};

	std::vector<float> RandomFloats(u32 count, u32 seed, float lo = -100.0f, float hi = 100.0f)
	{
		std::mt19937 rng(seed);
		std::uniform_real_distribution<float> d(lo, hi);
		std::vector<float> v(count);
		for (float& f : v)
			f = d(rng);
		return v;
	}
} // namespace

TEST(MathsSimdStreams, TranslationAndRotationExamples)
{
	CFloat4x4 t = CFloat4x4::IDENTITY;
	t.m_Axes[3] = CFloat4(10, 20, 30, 1);
	const Float4x4 m(t);
	CFloat3 p[1] = {CFloat3(1, 2, 3)};
	TransformFloat3Stream(m, p, 12, 1);
	EXPECT_TRUE(p[0] == CFloat3(11, 22, 33));
	p[0] = CFloat3(1, 2, 3);
	RotateFloat3Stream(m, p, 12, 1);
	EXPECT_TRUE(p[0] == CFloat3(1, 2, 3));
	alignas(16) float slots[8] = {1, 2, 3, -7, 1, 2, 3, -7};
	TransformFloat3Stream_Aligned16(m, slots, 2);
	EXPECT_EQ(std::vector<float>({11, 22, 33, 1, 11, 22, 33, 1}), std::vector<float>(slots, slots + 8));
}

// Every transform path against the sums written out in its order, at counts 0 to 40,
// in place and out of place: the strided kernels and the odd first aligned element
// use the single order, the aligned pairs the pair order (and fill the padding).
TEST(MathsSimdStreams, TransformsFollowTheirSumOrders)
{
	const CFloat4x4 mat = OddMatrix();
	const Float4x4 m(mat);
	const SRef ref{&mat.m_Axes[0].x()};
	const std::vector<float> in = RandomFloats(4 * 41, 1);
	for (u32 count = 0; count <= 40; ++count)
		for (int inPlace = 0; inPlace < 2; ++inPlace)
		{
			SCOPED_TRACE(testing::Message() << "count " << count << (inPlace ? " in place" : ""));
			// strided float3, stride 20 bytes
			for (int rotate = 0; rotate < 2; ++rotate)
			{
				std::vector<float> src(5 * count + 1, 777.0f), dst(5 * count + 1, 777.0f);
				for (u32 i = 0; i < count; ++i)
					memcpy(&src[5 * i], &in[4 * i], 12);
				float* out = inPlace ? src.data() : dst.data();
				if (rotate)
					inPlace ? RotateFloat3Stream(m, (CFloat3*)src.data(), 20, count)
					        : RotateFloat3Stream(m, (const CFloat3*)src.data(), 20, (CFloat3*)dst.data(), 20, count);
				else
					inPlace ? TransformFloat3Stream(m, (CFloat3*)src.data(), 20, count)
					        : TransformFloat3Stream(m, (const CFloat3*)src.data(), 20, (CFloat3*)dst.data(), 20, count);
				for (u32 i = 0; i < count; ++i)
				{
					for (int l = 0; l < 3; ++l)
						ASSERT_EQ(Bits(rotate ? ref.DirSingle(&in[4 * i], l) : ref.PointSingle(&in[4 * i], l)),
						          Bits(out[5 * i + l]))
						    << "strided element " << i << " lane " << l;
					ASSERT_EQ(777.0f, out[5 * i + 3]) << "strided kernels write 12 bytes";
				}
			}
			// aligned slots (float3) and float4
			for (int kind = 0; kind < 3; ++kind) // 0 point, 1 direction, 2 float4
			{
				SBuffer src(4 * count + 4, 0), dst(4 * count + 4, 0);
				std::copy(in.begin(), in.begin() + 4 * count, src.m_Data);
				std::fill(dst.m_Data, dst.m_Data + 4 * count, 555.0f);
				src.m_Data[4 * count] = dst.m_Data[4 * count] = 999.0f;
				float* out = inPlace ? src.m_Data : dst.m_Data;
				if (kind == 0)
					inPlace ? TransformFloat3Stream_Aligned16(m, src.m_Data, count)
					        : TransformFloat3Stream_Aligned16(m, src.m_Data, dst.m_Data, count);
				else if (kind == 1)
					inPlace ? RotateFloat3Stream_Aligned16(m, src.m_Data, count)
					        : RotateFloat3Stream_Aligned16(m, src.m_Data, dst.m_Data, count);
				else
					inPlace
					    ? TransformFloat4Stream_Aligned16(m, (CFloat4*)src.m_Data, count)
					    : TransformFloat4Stream_Aligned16(m, (const CFloat4*)src.m_Data, (CFloat4*)dst.m_Data, count);
				for (u32 i = 0; i < count; ++i)
				{
					const bool single = (count & 1) && i == 0;
					const float* p = &in[4 * i];
					for (int l = 0; l < 4; ++l)
					{
						float want;
						if (kind == 0)
							want = single ? ref.PointSingle(p, l) : ref.PointPair(p, l);
						else if (kind == 1)
							want = single ? ref.DirSingle(p, l) : ref.DirPair(p, l);
						else
							want = single ? ref.Vec4Single(p, l) : ref.Vec4Pair(p, l);
						if (l == 3 && single && kind != 2)
							want = inPlace ? p[3] : 555.0f; // the padding is kept
						ASSERT_EQ(Bits(want), Bits(out[4 * i + l]))
						    << "kind " << kind << " element " << i << " lane " << l;
					}
				}
				EXPECT_EQ(999.0f, out[4 * count]);
			}
		}
}

TEST(MathsSimdStreams, Bounds)
{
	const float kMax = std::numeric_limits<float>::max();
	const std::vector<float> in = RandomFloats(4 * 41, 2);
	alignas(16) CFloat4 mn, mx;
	for (u32 count : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 12u, 13u, 16u, 17u, 40u})
	{
		SCOPED_TRACE(count);
		float lo[4] = {kMax, kMax, kMax, kMax}, hi[4] = {-kMax, -kMax, -kMax, -kMax};
		for (u32 i = 0; i < count; ++i)
			for (int l = 0; l < 4; ++l)
				lo[l] = std::min(lo[l], in[4 * i + l]), hi[l] = std::max(hi[l], in[4 * i + l]);
		// strided float3 (stride 16, lane 3 bounds z)
		FindMinMaxFloat3Stream((const CFloat3*)in.data(), 16, count, mn, mx);
		for (int l = 0; l < 3; ++l)
		{
			EXPECT_EQ(lo[l], mn.m_Data[l]);
			EXPECT_EQ(hi[l], mx.m_Data[l]);
		}
		EXPECT_EQ(count ? lo[2] : kMax, mn.w());
		// float4
		SBuffer f4(4 * count + 4, 0);
		std::copy(in.begin(), in.begin() + 4 * count, f4.m_Data);
		FindMinMaxFloat4Stream_Aligned16((const CFloat4*)f4.m_Data, count, mn, mx);
		for (int l = 0; l < 4; ++l)
		{
			EXPECT_EQ(lo[l], mn.m_Data[l]);
			EXPECT_EQ(hi[l], mx.m_Data[l]);
		}
		// packed float3, aligned
		SBuffer p3(3 * count + 4, 0);
		for (u32 i = 0; i < count; ++i)
			memcpy(p3.m_Data + 3 * i, &in[4 * i], 12);
		mn.w() = mx.w() = 42.0f;
		FindMinMaxFloat3Stream_Aligned16((const CFloat3*)p3.m_Data, count, mn, mx);
		for (int l = 0; l < 3; ++l)
		{
			EXPECT_EQ(lo[l], mn.m_Data[l]);
			EXPECT_EQ(hi[l], mx.m_Data[l]);
		}
		if (count >= 1 && count <= 3)
		{
			EXPECT_EQ(42.0f, mn.w()); // untouched
		}
	}
	// NaN lanes: the later operand is kept (a NaN in the last element wins).
	alignas(16) float withNaN[8] = {1, 2, 3, 4, 5, std::nanf(""), 7, 8};
	FindMinMaxFloat4Stream_Aligned16((const CFloat4*)withNaN, 2, mn, mx);
	EXPECT_TRUE(std::isnan(mn.y()) && std::isnan(mx.y()));
	{
		Testing::CAssertThrowScope throwing;
		alignas(16) float buf[12] = {};
		EXPECT_THROW(FindMinMaxFloat4Stream_Aligned16((const CFloat4*)(buf + 1), 1, mn, mx), Testing::SAssertFailure);
	}
}

TEST(MathsSimdStreams, Normalisation)
{
	// (3, 0, 4) -> about (0.6, 0, 0.8); zero -> NaN lanes.
	CFloat3 v[2] = {CFloat3(3, 0, 4), CFloat3(0, 0, 0)};
	NormalizeFloat3Stream(v, 12, v, 12, 2);
	EXPECT_NEAR(0.6f, v[0].x(), 0.6f * 4e-4f);
	EXPECT_EQ(0.0f, v[0].y());
	EXPECT_NEAR(0.8f, v[0].z(), 0.8f * 4e-4f);
	EXPECT_TRUE(std::isnan(v[1].x()) && std::isnan(v[1].y()) && std::isnan(v[1].z()));

	// Every path against its definition: one vector times the estimate of its squared
	// length summed as each path does.
	const std::vector<float> in = RandomFloats(4 * 41, 3, -10.0f, 10.0f);
	const auto one3 = [](const float* p)
	{ return Float4(p[0], p[1], p[2], p[3]) * RsqrtEstimate(Float4((p[0] * p[0] + p[1] * p[1]) + p[2] * p[2])); };
	// float3 groups sum z^2 + (y^2 + x^2), the same value as (x^2 + y^2) + z^2
	const auto one4 = [](const float* p)
	{
		return Float4(p[0], p[1], p[2], p[3]) *
		       RsqrtEstimate(Float4((p[0] * p[0] + p[1] * p[1]) + (p[2] * p[2] + p[3] * p[3])));
	};
	const auto group4 = [](const float* p)
	{
		return Float4(p[0], p[1], p[2], p[3]) *
		       RsqrtEstimate(Float4(p[3] * p[3] + (p[2] * p[2] + (p[1] * p[1] + p[0] * p[0]))));
	};
	for (u32 count = 0; count <= 40; ++count)
	{
		SCOPED_TRACE(count);
		// float3 slots, starting at every 16-byte offset of a 64-byte line
		for (u32 off = 0; off < 16; off += 4)
		{
			SBuffer src(4 * count + 4, off), dst(4 * count + 4, off);
			std::copy(in.begin(), in.begin() + 4 * count, src.m_Data);
			NormalizeFloat3Stream_Aligned16(src.m_Data, dst.m_Data, count);
			for (u32 i = 0; i < count; ++i)
			{
				const Float4 want = one3(&in[4 * i]);
				for (int l = 0; l < 3; ++l)
					ASSERT_EQ(Bits(Lane(want, l)), Bits(dst.m_Data[4 * i + l])) << "slot " << i;
			}
		}
		// float4, aligned and strided
		SBuffer src(4 * count + 4, 0), dst(4 * count + 4, 0);
		std::copy(in.begin(), in.begin() + 4 * count, src.m_Data);
		NormalizeFloat4Stream_Aligned16((const CFloat4*)src.m_Data, (CFloat4*)dst.m_Data, count);
		std::vector<float> strided(5 * count + 5);
		for (u32 i = 0; i < count; ++i)
			memcpy(&strided[5 * i], &in[4 * i], 16);
		NormalizeFloat4Stream((const CFloat4*)strided.data(), 20, (CFloat4*)strided.data(), 20, count);
		for (u32 i = 0; i < count; ++i)
		{
			const bool grouped = i < (count & ~3u);
			const Float4 want = grouped ? group4(&in[4 * i]) : one4(&in[4 * i]);
			for (int l = 0; l < 4; ++l)
			{
				ASSERT_EQ(Bits(Lane(want, l)), Bits(dst.m_Data[4 * i + l])) << "aligned " << i;
				ASSERT_EQ(Bits(Lane(want, l)), Bits(strided[5 * i + l])) << "strided " << i;
			}
		}
		// float3 strided: one vector at a time, 12 bytes written
		std::vector<float> s3(4 * count + 1, 321.0f);
		for (u32 i = 0; i < count; ++i)
			memcpy(&s3[4 * i], &in[4 * i], 12);
		NormalizeFloat3Stream((const CFloat3*)s3.data(), 16, (CFloat3*)s3.data(), 16, count);
		for (u32 i = 0; i < count; ++i)
		{
			float p[4] = {in[4 * i], in[4 * i + 1], in[4 * i + 2], 0.0f};
			const Float4 want = one3(p);
			for (int l = 0; l < 3; ++l)
				ASSERT_EQ(Bits(Lane(want, l)), Bits(s3[4 * i + l]));
			ASSERT_EQ(321.0f, s3[4 * i + 3]);
		}
	}
}
