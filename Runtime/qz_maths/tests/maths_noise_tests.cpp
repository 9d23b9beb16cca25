#include "qz_maths/noise/noise_simplex.h"
#include "qz_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace QuarzelFX;

namespace
{
	template <typename T> TStridedMemoryView<const T> ViewOf(const std::vector<T>& v, u32 stride = sizeof(T))
	{
		return TStridedMemoryView<const T>(v.data(), (u32)v.size(), stride);
	}

	// Simplex value at one point, one point at a time (a stride that is not packed).
	template <int N> float Simplex(const float* p)
	{
		float in[8] = {}, out[2] = {};
		memcpy(in, p, N * sizeof(float));
		const TStridedMemoryView<float> o(out, 1, 8);
		if (N == 1)
			Noise::SampleSimplexNoise1D(o, TStridedMemoryView<const float>(in, 1, 8));
		else if (N == 2)
			Noise::SampleSimplexNoise2D(o, TStridedMemoryView<const CFloat2>((const CFloat2*)in, 1, 16));
		else if (N == 3)
			Noise::SampleSimplexNoise3D(o, TStridedMemoryView<const CFloat3>((const CFloat3*)in, 1, 16));
		else
			Noise::SampleSimplexNoise4D(o, TStridedMemoryView<const CFloat4>((const CFloat4*)in, 1, 16));
		return out[0];
	}

	template <int N> void SimplexGradient(const float* p, float* grad)
	{
		float in[8] = {}, out[8] = {};
		memcpy(in, p, N * sizeof(float));
		if (N == 1)
			Noise::SampleSimplexNoiseDerivative1D(TStridedMemoryView<float>(out, 1, 16),
			                                      TStridedMemoryView<const float>(in, 1, 8));
		else if (N == 2)
			Noise::SampleSimplexNoiseDerivative2D(TStridedMemoryView<CFloat2>((CFloat2*)out, 1, 16),
			                                      TStridedMemoryView<const CFloat2>((const CFloat2*)in, 1, 16));
		else if (N == 3)
			Noise::SampleSimplexNoiseDerivative3D(TStridedMemoryView<CFloat3>((CFloat3*)out, 1, 16),
			                                      TStridedMemoryView<const CFloat3>((const CFloat3*)in, 1, 16));
		else
			Noise::SampleSimplexNoiseDerivative4D(TStridedMemoryView<CFloat4>((CFloat4*)out, 1, 16),
			                                      TStridedMemoryView<const CFloat4>((const CFloat4*)in, 1, 16));
		memcpy(grad, out, N * sizeof(float));
	}

	// Central differences of the noise against its gradient at random points. With the
	// falloff radius 0.6 of 3D and 4D a corner still contributes a little just outside its
	// simplex, so the field has tiny steps across simplex faces: there a difference that
	// straddles a face can miss; `allowedMisses` tolerates that many such points.
	template <int N> void CheckGradient(float range, int allowedMisses)
	{
		std::mt19937 rng(N);
		std::uniform_real_distribution<float> d(-range, range);
		int misses = 0;
		double worst = 0;
		const int kPoints = 2000;
		for (int i = 0; i < kPoints; ++i)
		{
			float p[4];
			for (int k = 0; k < N; ++k)
				p[k] = d(rng);
			float g[4];
			SimplexGradient<N>(p, g);
			bool miss = false;
			for (int k = 0; k < N; ++k)
			{
				const float h = 1.0f / 4096; // exact steps keep the offsets free of rounding
				float a[4], b[4];
				memcpy(a, p, sizeof(a));
				memcpy(b, p, sizeof(b));
				a[k] += h;
				b[k] -= h;
				const double fd = ((double)Simplex<N>(a) - (double)Simplex<N>(b)) / ((double)a[k] - (double)b[k]);
				const double err = std::fabs(fd - g[k]) / (1.0 + std::fabs(g[k]));
				if (err > 0.02)
					miss = true;
				else
					worst = std::max(worst, err);
			}
			misses += miss ? 1 : 0;
		}
		printf("simplex %dD gradient vs finite differences: worst relative difference %.3g, %d of %d points across a "
		       "face step\n",
		       N, worst, misses, kPoints);
		EXPECT_LE(misses, allowedMisses) << N << "D";
	}
} // namespace

TEST(MathsNoiseSimplex, ZerosAndKnownValues)
{
	// 1D noise vanishes at integers; every dimension vanishes at the origin.
	std::vector<float> ints;
	for (int i = -300; i <= 300; ++i)
		ints.push_back((float)i);
	std::vector<float> out(ints.size(), 1.0f);
	Noise::SampleSimplexNoise1D(TStridedMemoryView<float>(out.data(), (u32)out.size()), ViewOf(ints));
	for (float v : out)
		ASSERT_EQ(0.0f, v);
	const float origin[4] = {0, 0, 0, 0};
	EXPECT_EQ(0.0f, Simplex<2>(origin));
	EXPECT_EQ(0.0f, Simplex<3>(origin));
	EXPECT_EQ(0.0f, Simplex<4>(origin));

	// x = 0.5: gradients +8 (P[0] = 151) and +1 (P[1] = 160), unscaled sum 1.107421875.
	const float half = 0.5f;
	EXPECT_NEAR(0.4374317f, Simplex<1>(&half), 1e-7f); // the values are given to 7 digits
	alignas(16) float four[4] = {0.5f, 0.5f, 0.5f, 0.5f};
	alignas(16) float res[4];
	Noise::SampleSimplexNoise1D(TStridedMemoryView<float>(res, 4), TStridedMemoryView<const float>(four, 4));
	EXPECT_NEAR(0.4374992f, res[0], 1e-7f);
	EXPECT_EQ(res[0], res[3]);

	// Period 256 (exactly representable coordinates).
	for (float x : {0.25f, 3.75f, -7.5f, 100.125f})
	{
		const float y = x + 256.0f;
		EXPECT_EQ(Simplex<1>(&x), Simplex<1>(&y)) << x;
	}
}

TEST(MathsNoiseSimplex, StrideZeroAndFourWideRoutes)
{
	// An input stride of 0 repeats the first point.
	const float pts[3] = {1.3f, -2.1f, 0.7f};
	float out[5];
	Noise::SampleSimplexNoise3D(TStridedMemoryView<float>(out, 5),
	                            TStridedMemoryView<const CFloat3>((const CFloat3*)pts, 1, 0));
	for (float v : out)
		EXPECT_EQ(Simplex<3>(pts), v);

	// 2D: four at a time (aligned, packed) agrees with one at a time up to rounding, and
	// writes each output at its own stride.
	std::mt19937 rng(4);
	std::uniform_real_distribution<float> d(-50.0f, 50.0f);
	alignas(16) float xy[2 * 64];
	for (float& f : xy)
		f = d(rng);
	xy[0] = 0.0f, xy[1] = 0.0f; // a skewed coordinate of exactly 0 takes the cell below one at a time
	alignas(16) float wide[64 * 2];
	Noise::SampleSimplexNoise2D(TStridedMemoryView<float>(wide, 64, 8),
	                            TStridedMemoryView<const CFloat2>((const CFloat2*)xy, 64));
	for (u32 i = 0; i < 64; ++i)
		EXPECT_NEAR(Simplex<2>(xy + 2 * i), wide[2 * i], 2e-6f) << i;
	alignas(16) float grads[2 * 64];
	Noise::SampleSimplexNoiseDerivative2D(TStridedMemoryView<CFloat2>((CFloat2*)grads, 64),
	                                      TStridedMemoryView<const CFloat2>((const CFloat2*)xy, 64));
	for (u32 i = 0; i < 64; ++i)
	{
		float g[2];
		SimplexGradient<2>(xy + 2 * i, g);
		EXPECT_NEAR(g[0], grads[2 * i], 1e-4f);
		EXPECT_NEAR(g[1], grads[2 * i + 1], 1e-4f);
	}
	// 1D: the two routes differ only by their scale constants.
	alignas(16) float xs[16], r4[16];
	for (int i = 0; i < 16; ++i)
		xs[i] = d(rng);
	Noise::SampleSimplexNoise1D(TStridedMemoryView<float>(r4, 16), TStridedMemoryView<const float>(xs, 16));
	for (int i = 0; i < 16; ++i)
		EXPECT_NEAR(Simplex<1>(xs + i) / 0.395f * 0.395061f, r4[i], 1e-6f);
}

TEST(MathsNoiseSimplex, RankTable)
{
	// 24 reachable entries, each a permutation of the ranks; equal coordinates rank in
	// order (the later one wins a tie); the rest are zeros.
	u32 reachable = 0;
	for (u32 bits = 0; bits < 64; ++bits)
	{
		const u32* r = Noise::kOrder4_Lookup[bits];
		const u32 mask = (1u << r[0]) | (1u << r[1]) | (1u << r[2]) | (1u << r[3]);
		if (mask == 0xF)
			++reachable;
		else
			EXPECT_TRUE(r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0) << bits;
	}
	EXPECT_EQ(24u, reachable);
	EXPECT_EQ(std::vector<u32>({0, 1, 2, 3}), std::vector<u32>(Noise::kOrder4_Lookup[0], Noise::kOrder4_Lookup[0] + 4));
	EXPECT_EQ(std::vector<u32>({3, 2, 1, 0}),
	          std::vector<u32>(Noise::kOrder4_Lookup[63], Noise::kOrder4_Lookup[63] + 4));
	// The permutation table: 0 to 255, twice, then 151.
	std::vector<int> seen(256);
	for (int i = 0; i < 256; ++i)
	{
		++seen[Noise::kNoisePermutations[i]];
		EXPECT_EQ(Noise::kNoisePermutations[i], Noise::kNoisePermutations[i + 256]);
	}
	EXPECT_EQ(std::vector<int>(256, 1), seen);
	EXPECT_EQ(151, Noise::kNoisePermutations[512]);
	EXPECT_EQ(91, Noise::kNoisePermutations[3]);
}

TEST(MathsNoiseSimplex, RangeAndGradients)
{
	std::mt19937 rng(8);
	std::uniform_real_distribution<float> d(-100.0f, 100.0f);
	float lo = 0, hi = 0;
	for (int i = 0; i < 20000; ++i)
	{
		const float p[4] = {d(rng), d(rng), d(rng), d(rng)};
		for (float v : {Simplex<1>(p), Simplex<2>(p), Simplex<3>(p), Simplex<4>(p)})
		{
			ASSERT_TRUE(std::isfinite(v));
			lo = std::min(lo, v), hi = std::max(hi, v);
		}
	}
	printf("simplex values over 80000 samples: [%g, %g]\n", lo, hi);
	EXPECT_GE(lo, -1.1f);
	EXPECT_LE(hi, 1.1f);
	CheckGradient<1>(50.0f, 0);
	CheckGradient<2>(50.0f, 0);
	CheckGradient<3>(50.0f, 4);
	CheckGradient<4>(50.0f, 4);
}

//----------------------------------------------------------------------------
// Fast lattice noise
//----------------------------------------------------------------------------
#include "qz_maths/noise/noise_fast.h"
#include "qz_maths/simd/simd_sse_trigonometry.h"

namespace
{
	using SIMD_SSE::Float4;

	float Lattice1D(const CFastNoise3& n, ENoiseInterpolator fade, float x)
	{
		float out = 0;
		const TStridedMemoryView<float> o(&out, 1);
		const TStridedMemoryView<const float> in(&x, 1);
		switch (fade)
		{
		case InterpolatorLinear:
			n.SampleLinear1D(o, in);
			break;
		case InterpolatorCubic:
			n.SampleCubic1D(o, in);
			break;
		default:
			n.SampleQuintic1D(o, in);
			break;
		}
		return out;
	}
	float Lattice3D(const CFastNoise3& n, ENoiseInterpolator fade, const float* p)
	{
		const Float4 v(p[0], p[1], p[2], 0.0f);
		switch (fade)
		{
		case InterpolatorLinear:
			return n.SampleLinear(v).AsFloat();
		case InterpolatorCubic:
			return n.SampleCubic(v).AsFloat();
		default:
			return n.SampleQuintic(v).AsFloat();
		}
	}
	Float4 Lattice3DDerivatives(const CFastNoise3& n, ENoiseInterpolator fade, const float* p)
	{
		const Float4 v(p[0], p[1], p[2], 0.0f);
		switch (fade)
		{
		case InterpolatorLinear:
			return n.Sample1stOrderDerivativesLinear(v);
		case InterpolatorCubic:
			return n.Sample1stOrderDerivativesCubic(v);
		default:
			return n.Sample1stOrderDerivativesQuintic(v);
		}
	}
	const ENoiseInterpolator kFades[] = {InterpolatorLinear, InterpolatorCubic, InterpolatorQuintic};

	struct SSeeded
	{
		CRandomGenerator_MT m_Rng;
		explicit SSeeded(u32 seed) { m_Rng.Seed(seed); }
	};
} // namespace

TEST(MathsNoiseFast, DeterministicForASeed)
{
	SSeeded a(42), b(42), c(43);
	CFastNoise3 na(&a.m_Rng), nb(&b.m_Rng), nc(&c.m_Rng);
	ASSERT_TRUE(na.Valid() && nb.Valid() && nc.Valid());
	EXPECT_EQ(0, memcmp(na.Gradients(), nb.Gradients(), 513 * sizeof(float)));
	EXPECT_NE(0, memcmp(na.Gradients(), nc.Gradients(), 256 * sizeof(float)));
	const float* G = na.Gradients();
	for (int i = 0; i < 256; ++i)
	{
		ASSERT_GE(G[i], -1.0f);
		ASSERT_LT(G[i], 1.0f);
		ASSERT_EQ(G[i], G[i + 256]);
	}
	EXPECT_EQ(G[0], G[512]);
	const CFastNoise3 copy(na);
	std::mt19937 rng(1);
	std::uniform_real_distribution<float> d(-300.0f, 300.0f);
	for (int i = 0; i < 1000; ++i)
	{
		const float p[3] = {d(rng), d(rng), d(rng)};
		for (ENoiseInterpolator f : kFades)
		{
			ASSERT_EQ(Lattice3D(na, f, p), Lattice3D(nb, f, p));
			ASSERT_EQ(Lattice3D(na, f, p), Lattice3D(copy, f, p));
		}
	}
}

TEST(MathsNoiseFast, LatticeValuesCellsAndFades)
{
	SSeeded s(7);
	const CFastNoise3 n(&s.m_Rng);
	const float* G = n.Gradients();
	const u32* P = Internal::kFastNoisePermutations;
	for (ENoiseInterpolator f : kFades)
	{
		SCOPED_TRACE((int)f);
		EXPECT_EQ(G[91], Lattice1D(n, f, 3.0f)); // G[P[3]]
		EXPECT_EQ(G[P[P[5] + 7] + 9], Lattice3D(n, f, std::vector<float>({5, 7, 9}).data()));
		for (float x : {0.25f, 3.75f, -7.5f, 100.125f})
			EXPECT_EQ(Lattice1D(n, f, x), Lattice1D(n, f, x + 256.0f)) << x;
		EXPECT_EQ(Lattice1D(n, f, -1.0f), G[P[255]]);
		EXPECT_EQ(0.0f, Lattice1D(n, f, 0.0f) - G[P[0]]);
	}
	// Linear: halfway between G[P[0]] = G[151] and G[P[1]] = G[160]; -0.25 is cell 255 with fraction 0.75.
	EXPECT_EQ((G[160] - G[151]) * 0.5f + G[151], Lattice1D(n, InterpolatorLinear, 0.5f));
	EXPECT_EQ((G[P[256]] - G[P[255]]) * 0.75f + G[P[255]], Lattice1D(n, InterpolatorLinear, -0.25f));
	// Fades: 0 at 0, 0.5 at 0.5, no slope at 0.
	EXPECT_EQ(0.0f, Noise::CInterpolatorCubic::Fade(0.0f));
	EXPECT_EQ(0.5f, Noise::CInterpolatorCubic::Fade(0.5f));
	EXPECT_EQ(0.0f, Noise::CInterpolatorQuintic::Fade(0.0f));
	EXPECT_EQ(0.5f, Noise::CInterpolatorQuintic::Fade(0.5f));
	EXPECT_EQ(0.0f, Noise::CInterpolatorCubic::Derivative(0.0f));
	EXPECT_EQ(0.0f, Noise::CInterpolatorQuintic::Derivative(0.0f));
	EXPECT_EQ(1.5f, Noise::CInterpolatorCubic::Derivative(0.5f));
	EXPECT_EQ(1.875f, Noise::CInterpolatorQuintic::Derivative(0.5f));
}

TEST(MathsNoiseFast, BatchesCoherentPointsAndRange)
{
	SSeeded s(11);
	const CFastNoise3 n(&s.m_Rng);
	std::mt19937 rng(2);
	std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
	// Batches in every dimension: values in [-1, 1); a stride of 0 repeats the first point;
	// the 3D batch equals the single-point sampler.
	std::vector<CFloat4> pts(500);
	for (CFloat4& p : pts)
		p = CFloat4(d(rng), d(rng), d(rng), d(rng));
	std::vector<float> out(pts.size());
	const TStridedMemoryView<float> o(out.data(), (u32)out.size());
	for (ENoiseInterpolator f : kFades)
	{
		SCOPED_TRACE((int)f);
		const TStridedMemoryView<const CFloat4> v4(pts.data(), (u32)pts.size());
		const TStridedMemoryView<const CFloat3> v3((const CFloat3*)pts.data(), (u32)pts.size(), 16);
		const TStridedMemoryView<const CFloat2> v2((const CFloat2*)pts.data(), (u32)pts.size(), 16);
		const TStridedMemoryView<const float> v1((const float*)pts.data(), (u32)pts.size(), 16);
		for (int dim = 1; dim <= 4; ++dim)
		{
			if (f == InterpolatorLinear)
				dim == 1   ? n.SampleLinear1D(o, v1)
				: dim == 2 ? n.SampleLinear2D(o, v2)
				: dim == 3 ? n.SampleLinear3D(o, v3)
				           : n.SampleLinear4D(o, v4);
			else if (f == InterpolatorCubic)
				dim == 1   ? n.SampleCubic1D(o, v1)
				: dim == 2 ? n.SampleCubic2D(o, v2)
				: dim == 3 ? n.SampleCubic3D(o, v3)
				           : n.SampleCubic4D(o, v4);
			else
				dim == 1   ? n.SampleQuintic1D(o, v1)
				: dim == 2 ? n.SampleQuintic2D(o, v2)
				: dim == 3 ? n.SampleQuintic3D(o, v3)
				           : n.SampleQuintic4D(o, v4);
			for (size_t i = 0; i < out.size(); ++i)
			{
				ASSERT_GE(out[i], -1.0f) << dim;
				ASSERT_LT(out[i], 1.0f) << dim;
				if (dim == 3)
				{
					ASSERT_EQ(Lattice3D(n, f, &pts[i].x()), out[i]);
				}
				if (dim == 1)
				{
					ASSERT_EQ(Lattice1D(n, f, pts[i].x()), out[i]);
				}
			}
		}
		n.SampleQuintic3D(TStridedMemoryView<float>(out.data(), 5),
		                  TStridedMemoryView<const CFloat3>((const CFloat3*)pts.data(), 1, 0));
		for (int i = 0; i < 5; ++i)
			EXPECT_EQ(Lattice3D(n, InterpolatorQuintic, &pts[0].x()), out[i]);
	}
	// Packed, 16-byte aligned views take four points per step: the same values as one
	// point at a time, at every count (blocks of four and the rest).
	alignas(16) static float packed[3 * 64];
	for (float& f : packed)
		f = d(rng);
	alignas(16) float res[64 * 2];
	for (u32 count : {1u, 4u, 7u, 64u})
		for (ENoiseInterpolator f : kFades)
		{
			const TStridedMemoryView<float> ov(res, count, 8);
			const TStridedMemoryView<const CFloat3> v3((const CFloat3*)packed, count);
			const TStridedMemoryView<const CFloat2> v2((const CFloat2*)packed, count);
			const TStridedMemoryView<const float> v1(packed, count);
			for (int dim = 1; dim <= 3; ++dim)
			{
				if (f == InterpolatorLinear)
					dim == 1   ? n.SampleLinear1D(ov, v1)
					: dim == 2 ? n.SampleLinear2D(ov, v2)
					           : n.SampleLinear3D(ov, v3);
				else if (f == InterpolatorCubic)
					dim == 1 ? n.SampleCubic1D(ov, v1) : dim == 2 ? n.SampleCubic2D(ov, v2) : n.SampleCubic3D(ov, v3);
				else
					dim == 1   ? n.SampleQuintic1D(ov, v1)
					: dim == 2 ? n.SampleQuintic2D(ov, v2)
					           : n.SampleQuintic3D(ov, v3);
				for (u32 i = 0; i < count; ++i)
				{
					float one;
					const TStridedMemoryView<float> o1(&one, 1);
					if (dim == 1)
						one = Lattice1D(n, f, packed[i]);
					else if (dim == 3)
						one = Lattice3D(n, f, packed + 3 * i);
					else if (f == InterpolatorLinear)
						n.SampleLinear2D(o1, TStridedMemoryView<const CFloat2>((const CFloat2*)(packed + 2 * i), 1));
					else if (f == InterpolatorCubic)
						n.SampleCubic2D(o1, TStridedMemoryView<const CFloat2>((const CFloat2*)(packed + 2 * i), 1));
					else
						n.SampleQuintic2D(o1, TStridedMemoryView<const CFloat2>((const CFloat2*)(packed + 2 * i), 1));
					ASSERT_EQ(one, res[2 * i])
					    << "dim " << dim << " fade " << (int)f << " count " << count << " point " << i;
				}
			}
		}
	// Coherent: four points of one cell (exact eighths), and four copies of one point.
	const Float4 cell[4] = {Float4(10.125f, -3.5f, 7.25f, 0), Float4(10.5f, -3.25f, 7.75f, 0),
	                        Float4(10.875f, -3.875f, 7.0f, 0), Float4(10.0f, -3.0f, 7.5f, 0)};
	const Float4 same[4] = {cell[1], cell[1], cell[1], cell[1]};
	for (ENoiseInterpolator f : kFades)
	{
		const Float4 r = f == InterpolatorLinear  ? n.CoherentSampleLinear(cell)
		                 : f == InterpolatorCubic ? n.CoherentSampleCubic(cell)
		                                          : n.CoherentSampleQuintic(cell);
		const Float4 r2 = f == InterpolatorLinear  ? n.CoherentSampleLinear(same)
		                  : f == InterpolatorCubic ? n.CoherentSampleCubic(same)
		                                           : n.CoherentSampleQuintic(same);
		float l[4], l2[4];
		r.AsFloat4(l);
		r2.AsFloat4(l2);
		for (int k = 0; k < 4; ++k)
		{
			float p[4];
			cell[k].AsFloat4(p);
			EXPECT_EQ(Lattice3D(n, f, p), l[k]) << (int)f << " " << k;
			float q[4];
			cell[1].AsFloat4(q);
			EXPECT_EQ(Lattice3D(n, f, q), l2[k]);
		}
	}
}

TEST(MathsNoiseFast, DerivativesAgreeWithFiniteDifferences)
{
	SSeeded s(5);
	const CFastNoise3 n(&s.m_Rng);
	std::mt19937 rng(3);
	std::uniform_real_distribution<float> d(-200.0f, 200.0f);
	for (ENoiseInterpolator f : kFades)
	{
		double worst = 0;
		std::vector<TPair<CFloat4, CInt4>> src;
		std::vector<Float4> want;
		for (int i = 0; i < 3000; ++i)
		{
			float p[3] = {d(rng), d(rng), d(rng)};
			// keep away from cell faces, where the linear fade's slope jumps
			for (float& c : p)
			{
				const float fr = c - std::floor(c);
				if (fr < 0.01f || fr > 0.99f)
					c += 0.5f;
			}
			const Float4 g = Lattice3DDerivatives(n, f, p);
			float gl[4];
			g.AsFloat4(gl);
			for (int k = 0; k < 3; ++k)
			{
				const float h = 1.0f / 1024;
				float a[3] = {p[0], p[1], p[2]}, b[3] = {p[0], p[1], p[2]};
				a[k] += h;
				b[k] -= h;
				const double fd = ((double)Lattice3D(n, f, a) - Lattice3D(n, f, b)) / ((double)a[k] - b[k]);
				const double err = std::fabs(fd - gl[k]) / (1.0 + std::fabs(gl[k]));
				worst = std::max(worst, err);
				ASSERT_LT(err, 0.01) << "fade " << (int)f << " axis " << k;
			}
			CFloat4 frac;
			CInt4 cells;
			for (int k = 0; k < 3; ++k)
			{
				const float fl = std::floor(p[k]);
				frac.m_Data[k] = p[k] - fl;
				cells.m_Data[k] = (int)fl & 255;
			}
			frac.w() = 0;
			cells.w() = 0;
			src.push_back(TPair<CFloat4, CInt4>(frac, cells));
			want.push_back(g);
		}
		printf("lattice noise fade %d: derivative vs finite differences, worst relative difference %.3g\n", (int)f,
		       worst);
		// The batch form from fractions and cells equals the single-point form.
		std::vector<CFloat4> dst(src.size());
		const TMemoryView<const TPair<CFloat4, CInt4>> sv(src.data(), (u32)src.size());
		const TMemoryView<CFloat4> dv(dst.data(), (u32)dst.size());
		f == InterpolatorLinear  ? n.Sample1stOrderDerivativesLinear(sv, dv)
		: f == InterpolatorCubic ? n.Sample1stOrderDerivativesCubic(sv, dv)
		                         : n.Sample1stOrderDerivativesQuintic(sv, dv);
		for (size_t i = 0; i < dst.size(); ++i)
		{
			float gl[4];
			want[i].AsFloat4(gl);
			for (int k = 0; k < 3; ++k)
				ASSERT_EQ(gl[k], dst[i].m_Data[k]) << i;
		}
	}
}

TEST(MathsNoiseFast, RotatableLattice)
{
	SSeeded s(9);
	CRotatableFastNoise3 n(&s.m_Rng);
	ASSERT_TRUE(n.Valid());
	EXPECT_EQ(0.2f, n.SpinVariation());
	EXPECT_EQ(0.0f, n.CurrentBasisRotation());
	const std::vector<float> lattice0(n.Gradients(), n.Gradients() + 256);
	// Base angles: sin(theta) gives the lattice value; odd entries are pi - asin.
	for (int i = 0; i < 256; ++i)
		EXPECT_NEAR(lattice0[i], std::sin((double)n.BaseAngles()[i]), 2e-6) << i;
	EXPECT_GT(n.BaseAngles()[1], 1.5f);
	// Spin rates in [2pi - 0.2pi, 2pi + 0.2pi).
	for (int i = 0; i < 256; ++i)
	{
		EXPECT_GE(n.SpinRates()[i], 6.2831855f - 0.2f * 3.1415927f - 1e-5f);
		EXPECT_LT(n.SpinRates()[i], 6.2831855f + 0.2f * 3.1415927f + 1e-5f);
	}
	// Doubling the variation doubles every rate's distance from 2pi.
	const std::vector<float> rates(n.SpinRates(), n.SpinRates() + 256);
	n.SetSpinVariation(0.4f);
	EXPECT_EQ(0.4f, n.SpinVariation());
	for (int i = 0; i < 256; ++i)
		EXPECT_NEAR(2.0f * (rates[i] - 6.2831855f), n.SpinRates()[i] - 6.2831855f, 2e-6f) << i;
	// A tiny variation sets the ignore flag and keeps the variation.
	n.SetSpinVariation(0.000001f);
	EXPECT_EQ(0.4f, n.SpinVariation());
	// With the flag, t = 1 advances every angle by one float turn.
	n.RotateBasis(1.0f);
	EXPECT_EQ(1.0f, n.CurrentBasisRotation());
	for (int i = 0; i < 256; ++i)
	{
		const float want = SIMD_SSE::LowPrecision::Sin(SIMD_SSE::Scalar(n.BaseAngles()[i] + 6.2831855f)).AsFloat();
		ASSERT_EQ(want, n.Gradients()[i]) << i;
		ASSERT_EQ(n.Gradients()[i], n.Gradients()[i + 256]);
		ASSERT_NEAR(lattice0[i], n.Gradients()[i], 2e-3f); // one turn: about the same value
	}
	// The same time again changes nothing; the spin rates move the lattice otherwise.
	const std::vector<float> rotated(n.Gradients(), n.Gradients() + 513);
	n.RotateBasis(1.0f);
	EXPECT_EQ(rotated, std::vector<float>(n.Gradients(), n.Gradients() + 513));
	n.SetSpinVariation(0.3f);
	n.RotateBasis(0.25f);
	for (int i = 0; i < 256; ++i)
		ASSERT_EQ(SIMD_SSE::LowPrecision::Sin(SIMD_SSE::Scalar(n.SpinRates()[i] * 0.25f + n.BaseAngles()[i])).AsFloat(),
		          n.Gradients()[i]);
	// Copies carry the whole state; a generator-less reset keeps the lattice and sets every rate to 2pi.
	const CRotatableFastNoise3 copy(n);
	EXPECT_EQ(std::vector<float>(n.Gradients(), n.Gradients() + 513),
	          std::vector<float>(copy.Gradients(), copy.Gradients() + 513));
	EXPECT_EQ(std::vector<float>(n.SpinRates(), n.SpinRates() + 256),
	          std::vector<float>(copy.SpinRates(), copy.SpinRates() + 256));
	EXPECT_EQ(0.25f, copy.CurrentBasisRotation());
	n.ResetSampler(nullptr);
	for (int i = 0; i < 256; ++i)
		ASSERT_EQ(6.2831855f, n.SpinRates()[i]);
	// Two rotatable samplers seeded alike agree.
	SSeeded s2(9);
	const CRotatableFastNoise3 twin(&s2.m_Rng);
	EXPECT_EQ(lattice0, std::vector<float>(twin.Gradients(), twin.Gradients() + 256));
}
