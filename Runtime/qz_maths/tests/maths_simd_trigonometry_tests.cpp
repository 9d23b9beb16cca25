#include "maths_simd_test_helpers.h"
#include "qz_maths/simd/simd_sse_trigonometry.h"

#include <cstdio>
#include <limits>

using namespace QuarzelFX;
using namespace QuarzelFX::SIMD_SSE;
using namespace QuarzelFX::TestSimd;

namespace
{
	namespace FP = SIMD_SSE::FullPrecision;
	namespace LP = SIMD_SSE::LowPrecision;

	const float kInf = std::numeric_limits<float>::infinity();
	const float kNaN = std::numeric_limits<float>::quiet_NaN();
	const float kPi = 3.14159265f, kHalfPi = 1.5707964f;

	typedef void (*FnStream)(const float*, float*, u32);

	struct SUnary
	{
		const char* m_Name;
		Scalar (*m_One)(Scalar);
		Float4 (*m_Four)(Float4); // null: no public four-lane form (tested through its stream)
		FnStream m_Stream;
	};

#define QZ_UNARY(ns, fn, streamName)                                                                                   \
	SUnary                                                                                                             \
	{                                                                                                                  \
#ns "::" #fn, static_cast < Scalar (*)(Scalar)>(&ns::fn), static_cast < Float4 (*)(Float4)>(&ns::fn),          \
		    &ns::streamName                                                                                            \
	}
#define QZ_UNARY_ONE(ns, fn, streamName)                                                                               \
	SUnary { #ns "::" #fn, static_cast < Scalar (*)(Scalar)>(&ns::fn), nullptr, &ns::streamName }
	const SUnary kUnary[] = {
	    QZ_UNARY(FP, Sin, SinStream_Aligned16),
	    QZ_UNARY(FP, Cos, CosStream_Aligned16),
	    QZ_UNARY(FP, Tan, TanStream_Aligned16),
	    QZ_UNARY_ONE(FP, ArcTan, ArcTanStream_Aligned16),
	    QZ_UNARY_ONE(FP, ArcSin, ArcSinStream_Aligned16),
	    QZ_UNARY_ONE(FP, ArcCos, ArcCosStream_Aligned16),
	    QZ_UNARY(LP, Sin, SinStream_Aligned16),
	    QZ_UNARY(LP, Cos, CosStream_Aligned16),
	    QZ_UNARY(LP, Tan, TanStream_Aligned16),
	    QZ_UNARY_ONE(LP, ArcTan, ArcTanStream_Aligned16),
	    QZ_UNARY(LP, ArcSin, ArcSinStream_Aligned16),
	    QZ_UNARY(LP, ArcCos, ArcCosStream_Aligned16),
	    QZ_UNARY(LP, SinRange_0_1, SinStreamRange_0_1_Aligned16),
	    QZ_UNARY(LP, CosRange_0_1, CosStreamRange_0_1_Aligned16),
	    QZ_UNARY(LP, SinRange_mPi_pPi, SinStreamRange_mPi_pPi_Aligned16),
	    QZ_UNARY(LP, CosRange_mPi_pPi, CosStreamRange_mPi_pPi_Aligned16),
	};
#undef QZ_UNARY
#undef QZ_UNARY_ONE

	const SUnary& Find(const char* name)
	{
		for (const SUnary& u : kUnary)
			if (strcmp(u.m_Name, name) == 0)
				return u;
		abort();
	}

	bool IsArcSinCos(const SUnary& fn) { return strstr(fn.m_Name, "ArcSin") || strstr(fn.m_Name, "ArcCos"); }

	// The four-lane result of a stream body: the public four-lane form, or the stream
	// itself over four aligned elements for the kernels that have no public one.
	Float4 FourLane(const SUnary& fn, Float4 x)
	{
		if (fn.m_Four)
			return fn.m_Four(x);
		alignas(16) float in[4], out[4];
		x.StoreAligned16(in);
		fn.m_Stream(in, out, 4);
		return Float4::LoadAligned16(out);
	}

	std::vector<float> TrigInputs(u32 count, u32 seed = 1)
	{
		return Inputs(
		    count,
		    [](std::mt19937& r)
		    {
			    switch (r() % 4)
			    {
			    case 0:
				    return std::uniform_real_distribution<float>(0.0f, 1.0f)(r);
			    case 1:
				    return std::uniform_real_distribution<float>(-1.5f, 1.5f)(r);
			    case 2:
				    return std::uniform_real_distribution<float>(-100.0f, 100.0f)(r);
			    default:
				    return FromBits(r());
			    }
		    },
		    seed);
	}
} // namespace

TEST(MathsSimdTrigonometry, ExactValues)
{
	struct SCase
	{
		const char* m_Fn;
		float m_In;
		float m_Out;
	};
	const SCase kCases[] = {
	    {"FP::Sin", 0.0f, 0.0f},
	    {"FP::Sin", -0.0f, -0.0f},
	    {"FP::Sin", 0.5f, 0.47942555f},
	    {"FP::Sin", 1.0f, 0.841471f},
	    {"FP::Sin", kHalfPi, 1.0f},
	    {"FP::Cos", kHalfPi, -4.371139e-08f},
	    {"FP::Cos", kPi, -1.0f},
	    {"FP::Sin", 1e7f, -0.0f},
	    {"FP::Cos", 1e7f, -1.0f},
	    {"FP::Sin", kNaN, 0.0f},
	    {"FP::Cos", kNaN, 1.0f},
	    {"FP::Sin", kInf, 0.0f},
	    {"FP::Cos", kInf, 1.0f},
	    {"FP::Sin", -kNaN, -0.0f},
	    {"LP::SinRange_0_1", 0.0f, 0.0f},
	    {"LP::SinRange_0_1", 0.25f, -1.0f},
	    {"LP::SinRange_0_1", 0.5f, 0.0f},
	    {"LP::SinRange_0_1", 0.75f, 1.0f},
	    {"LP::SinRange_0_1", 0.125f, -0.70799845f},
	    {"LP::CosRange_0_1", 0.0f, -1.0f},
	    {"LP::CosRange_0_1", 0.25f, 0.0f},
	    {"LP::CosRange_0_1", 0.5f, 1.0f},
	    {"LP::SinRange_mPi_pPi", kHalfPi, 1.0f},
	    {"LP::SinRange_mPi_pPi", 0.5f, 0.47957566f},
	    {"LP::CosRange_mPi_pPi", 0.0f, 1.0f},
	    {"LP::CosRange_mPi_pPi", kPi, -0.99999994f},
	    {"LP::Sin", 10.0f, -0.5444568f},
	    {"LP::Sin", 100.0f, -0.50664103f},
	    {"LP::Cos", 10.0f, -0.83988804f},
	    {"FP::ArcCos", 2.0f, 0.0f},
	    {"FP::ArcCos", -2.0f, kPi},
	    {"FP::ArcSin", 2.0f, kHalfPi},
	    {"LP::ArcCos", 2.0f, 0.0f},
	    {"LP::ArcCos", -2.0f, kPi},
	    {"LP::ArcSin", 2.0f, kHalfPi},
	    {"FP::Tan", kNaN, kNaN},
	    {"FP::ArcTan", kNaN, kNaN},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(testing::Message() << c.m_Fn << "(" << c.m_In << ")");
		const SUnary& fn = Find(c.m_Fn);
		const u32 want = std::isnan(c.m_Out) ? 0x7FC00000u : Bits(c.m_Out);
		const auto canon = [](float f) { return std::isnan(f) ? 0x7FC00000u : Bits(f); };
		EXPECT_EQ(want, canon(fn.m_One(Scalar(c.m_In)).AsFloat()));
		EXPECT_EQ(want, canon(Lane(FourLane(fn, Float4(0.25f, 0.5f, c.m_In, 0.75f)), 2)));
	}
}

TEST(MathsSimdTrigonometry, ArcTan2Quadrants)
{
	struct SCase
	{
		float m_Y, m_X, m_Out, m_Tolerance;
	};
	const SCase kCases[] = {
	    {0.0f, 0.0f, kHalfPi, 0},
	    {-0.0f, 0.0f, -kHalfPi, 0},
	    {0.0f, -0.0f, kHalfPi, 0},
	    {1.0f, -1.0f, 3 * kPi / 4, 1e-6f},
	    {-1.0f, -1.0f, -3 * kPi / 4, 1e-6f},
	    {1.0f, 1.0f, kPi / 4, 1e-6f},
	    {-1.0f, 1.0f, -kPi / 4, 1e-6f},
	    {0.0f, -1.0f, kPi, 0},
	    {-0.0f, -1.0f, -kPi, 0},
	    {5.0f, 0.0f, kHalfPi, 0},
	    {-5.0f, 0.0f, -kHalfPi, 0},
	};
	for (int full = 0; full < 2; ++full)
		for (const SCase& c : kCases)
		{
			SCOPED_TRACE(testing::Message() << (full ? "full" : "low") << " atan2(" << c.m_Y << ", " << c.m_X << ")");
			const float one =
			    (full ? FP::ArcTan2(Scalar(c.m_Y), Scalar(c.m_X)) : LP::ArcTan2(Scalar(c.m_Y), Scalar(c.m_X)))
			        .AsFloat();
			const float four =
			    Lane(full ? FP::ArcTan2(Float4(c.m_Y), Float4(c.m_X)) : LP::ArcTan2(Float4(c.m_Y), Float4(c.m_X)), 1);
			EXPECT_NEAR(c.m_Out, one, c.m_Tolerance + (full ? 0 : 2e-4f));
			EXPECT_EQ(Bits(one), Bits(four));
		}
	EXPECT_TRUE(std::isnan(FP::ArcTan2(Scalar(1.0f), Scalar(kNaN)).AsFloat()));
}

TEST(MathsSimdTrigonometry, TangentBranchesAndSinCos)
{
	// Either side of pi/4 the (p + 1) / (1 - p) and (p - 1) / (p + 1) branches apply.
	for (float x : {kPi / 4 + 0.1f, -kPi / 4 - 0.1f, 0.3f, 1.2f, -1.2f, 3.0f, 10.0f})
	{
		EXPECT_NEAR(std::tan((double)x), FP::Tan(Scalar(x)).AsFloat(),
		            3e-4 * std::max(1.0, std::fabs(std::tan((double)x))))
		    << x;
		EXPECT_NEAR(std::tan((double)x), LP::Tan(Scalar(x)).AsFloat(),
		            6e-3 * std::max(1.0, std::fabs(std::tan((double)x))))
		    << x;
	}
	// SinCos gives the bits of Sin and Cos.
	const Float4 x(0.1f, -2.0f, 100.0f, 0.7f);
	Float4 s, c;
	FP::SinCos(x, s, c);
	EXPECT_TRUE(MaskToImm4(MaskEqualInt(s, FP::Sin(x))) == 0xF && MaskToImm4(MaskEqualInt(c, FP::Cos(x))) == 0xF);
	LP::SinCosRange_0_1(x, s, c);
	EXPECT_TRUE(MaskToImm4(MaskEqualInt(s, LP::SinRange_0_1(x))) == 0xF &&
	            MaskToImm4(MaskEqualInt(c, LP::CosRange_0_1(x))) == 0xF);
	Scalar s1, c1;
	LP::SinCosRange_mPi_pPi(Scalar(0.5f), s1, c1);
	EXPECT_EQ(Bits(LP::SinRange_mPi_pPi(Scalar(0.5f)).AsFloat()), Bits(s1.AsFloat()));
	EXPECT_EQ(Bits(LP::CosRange_mPi_pPi(Scalar(0.5f)).AsFloat()), Bits(c1.AsFloat()));
}

// The inverse sine and cosine keep their path differences: a NaN without its sign
// bit and -0.0 reflect on the one-value path only or on the four-lane path only.
TEST(MathsSimdTrigonometry, ArcSinCosPathDifferences)
{
	EXPECT_EQ(kPi, FP::ArcCos(Scalar(kNaN)).AsFloat());
	EXPECT_EQ(-kHalfPi, FP::ArcSin(Scalar(kNaN)).AsFloat());
	EXPECT_EQ(0.0f, Lane(LP::ArcCos(Float4(kNaN)), 0));
	EXPECT_EQ(kHalfPi, Lane(LP::ArcSin(Float4(kNaN)), 0));
	EXPECT_EQ(Lane(LP::ArcCos(Float4(-1e-30f)), 0), Lane(LP::ArcCos(Float4(-0.0f)), 0)); // -0.0 reflects
	EXPECT_EQ(Bits(FP::ArcCos(Scalar(0.0f)).AsFloat()), Bits(FP::ArcCos(Scalar(-0.0f)).AsFloat()));
	// Stream: body four lanes, tail one value.
	alignas(16) float in[5] = {kNaN, kNaN, kNaN, kNaN, kNaN}, out[5];
	FP::ArcCosStream_Aligned16(in, out, 5);
	EXPECT_EQ(std::vector<float>({0, 0, 0, 0, kPi}), std::vector<float>(out, out + 5));
}

// Every stream at counts 0 to 40: each element has the bits of the four-lane
// form (ArcSin/ArcCos: the tail elements those of the one-value form); in place
// works; a misaligned pointer is refused.
TEST(MathsSimdTrigonometry, StreamsMatchFourLaneForm)
{
	const std::vector<float> in = TrigInputs(48);
	for (const SUnary& fn : kUnary)
	{
		SCOPED_TRACE(fn.m_Name);
		std::vector<float> four(in.size()), one(in.size());
		for (size_t i = 0; i < in.size(); i += 4)
			FourLane(fn, Lanes4(in, i)).StoreUnaligned(four.data() + i);
		for (size_t i = 0; i < in.size(); ++i)
			one[i] = fn.m_One(Scalar(in[i])).AsFloat();
		if (!IsArcSinCos(fn))
			ExpectSameBits(four.data(), one.data(), (u32)in.size(), "one-value form");
		for (u32 count = 0; count <= 40; ++count)
			for (int inPlace = 0; inPlace < 2; ++inPlace)
			{
				SCOPED_TRACE(testing::Message() << "count " << count << (inPlace ? " in place" : ""));
				SBuffer src(count + 1, 0), dst(count + 1, 0);
				float* out = inPlace ? src.m_Data : dst.m_Data;
				std::copy(in.begin(), in.begin() + count, src.m_Data);
				out[count] = 12345.0f;
				fn.m_Stream(src.m_Data, out, count);
				const u32 body = IsArcSinCos(fn) ? count & ~3u : count;
				ExpectSameBits(four.data(), out, body, "stream body");
				ExpectSameBits(one.data() + body, out + body, count - body, "stream tail");
				EXPECT_EQ(12345.0f, out[count]) << "wrote past the end";
			}
		Testing::CAssertThrowScope throwing;
		SBuffer src(8, 1), dst(8, 0);
		EXPECT_THROW(fn.m_Stream(src.m_Data, dst.m_Data, 4), Testing::SAssertFailure);
		EXPECT_THROW(fn.m_Stream(dst.m_Data, src.m_Data, 4), Testing::SAssertFailure);
	}
}

TEST(MathsSimdTrigonometry, TwoOutputAndTwoInputStreams)
{
	const std::vector<float> in = TrigInputs(48, 3), in2 = TrigInputs(48, 4);
	typedef void (*FnStream2)(const float*, float*, float*, u32);
	typedef void (*FnSinCos4)(Float4, Float4&, Float4&);
	struct SCase
	{
		const char* m_Name;
		FnStream2 m_Stream;
		FnSinCos4 m_Four;
	};
	const SCase kCases[] = {
	    {"FP::SinCos", &FP::SinCosStream_Aligned16, &FP::SinCos},
	    {"LP::SinCos", &LP::SinCosStream_Aligned16, &LP::SinCos},
	    {"LP::SinCosRange_0_1", &LP::SinCosStreamRange_0_1_Aligned16, &LP::SinCosRange_0_1},
	    {"LP::SinCosRange_mPi_pPi", &LP::SinCosStreamRange_mPi_pPi_Aligned16, &LP::SinCosRange_mPi_pPi},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Name);
		std::vector<float> wantS(48), wantC(48), pairs(96);
		for (size_t i = 0; i < 48; i += 4)
		{
			Float4 s, co;
			c.m_Four(Lanes4(in, i), s, co);
			s.StoreUnaligned(wantS.data() + i);
			co.StoreUnaligned(wantC.data() + i);
		}
		for (size_t i = 0; i < 48; ++i)
			pairs[2 * i] = wantS[i], pairs[2 * i + 1] = wantC[i];
		for (u32 count = 0; count <= 40; ++count)
		{
			SCOPED_TRACE(count);
			SBuffer src(count, 0), s(count, 0), co(count, 0);
			std::copy(in.begin(), in.begin() + count, src.m_Data);
			c.m_Stream(src.m_Data, s.m_Data, co.m_Data, count);
			ExpectSameBits(wantS.data(), s.m_Data, count, "sin");
			ExpectSameBits(wantC.data(), co.m_Data, count, "cos");
		}
	}
	// Interleaved streams, at any alignment, and in place in a buffer of 2 * count floats.
	typedef void (*FnInterleaved)(const float*, float*, u32);
	const FnInterleaved kInterleaved[] = {&FP::SinCosStream_Aligned16, &LP::SinCosStream_Aligned16};
	const FnSinCos4 kFour[] = {&FP::SinCos, &LP::SinCos};
	for (int k = 0; k < 2; ++k)
		for (u32 count = 0; count <= 40; ++count)
			for (u32 off = 0; off < 4; ++off)
			{
				SCOPED_TRACE(testing::Message() << "interleaved " << k << " count " << count << " +" << off);
				std::vector<float> want(2 * count);
				for (u32 i = 0; i < count; ++i)
				{
					Float4 s, co;
					kFour[k](Float4(in[i]), s, co);
					want[2 * i] = s.x(), want[2 * i + 1] = co.x();
				}
				SBuffer src(2 * count, off), dst(2 * count, (off + 1) % 4);
				std::copy(in.begin(), in.begin() + count, src.m_Data);
				kInterleaved[k](src.m_Data, dst.m_Data, count);
				ExpectSameBits(want.data(), dst.m_Data, 2 * count, "separate");
				kInterleaved[k](src.m_Data, src.m_Data, count);
				ExpectSameBits(want.data(), src.m_Data, 2 * count, "in place");
			}
	// atan2 stream
	for (int full = 0; full < 2; ++full)
		for (u32 count = 0; count <= 40; ++count)
		{
			SBuffer ys(count, 0), xs(count, 0), out(count, 0);
			std::copy(in.begin(), in.begin() + count, ys.m_Data);
			std::copy(in2.begin(), in2.begin() + count, xs.m_Data);
			(full ? FP::ArcTan2Stream_Aligned16 : LP::ArcTan2Stream_Aligned16)(ys.m_Data, xs.m_Data, out.m_Data, count);
			for (u32 i = 0; i < count; ++i)
			{
				const Float4 want =
				    full ? FP::ArcTan2(Lanes4(in, i), Lanes4(in2, i)) : LP::ArcTan2(Lanes4(in, i), Lanes4(in2, i));
				ASSERT_TRUE(SameBits(want.x(), out.m_Data[i])) << "atan2 count " << count << " element " << i;
			}
		}
}

TEST(MathsSimdTrigonometry, SinCosOffAligned)
{
	const std::vector<float> in = TrigInputs(48, 5);
	Testing::CAssertThrowScope throwing; // an aligned stream called on these pointers would throw
	for (u32 off = 0; off < 4; ++off)
		for (u32 count = 0; count <= 40; ++count)
		{
			SCOPED_TRACE(testing::Message() << "+" << off << " count " << count);
			SBuffer src(count, off), s(count, off), c(count, off);
			std::copy(in.begin(), in.begin() + count, src.m_Data);
			SIMD_Common::LowPrecision::SinCosStream_OffAligned16(src.m_Data, s.m_Data, c.m_Data, count);
			for (u32 i = 0; i < count; ++i)
			{
				Scalar ws, wc;
				LP::SinCos(Scalar(in[i]), ws, wc);
				ASSERT_TRUE(SameBits(ws.AsFloat(), s.m_Data[i])) << i;
				ASSERT_TRUE(SameBits(wc.AsFloat(), c.m_Data[i])) << i;
			}
		}
	// src at 8 mod 16 with one element: computed alone, no aligned stream with the
	// outputs at 8 mod 16 (which it would refuse).
	SBuffer src(4, 2), s(4, 2), c(4, 2);
	src.m_Data[0] = 0.5f;
	EXPECT_NO_THROW(SIMD_Common::LowPrecision::SinCosStream_OffAligned16(src.m_Data, s.m_Data, c.m_Data, 1));
	EXPECT_EQ(Bits(LP::Sin(Scalar(0.5f)).AsFloat()), Bits(s.m_Data[0]));
}

// Ten million samples per function against the C library in double precision.
// The Part gives no accuracy figures; the bounds are what these polynomials reach
// with a small margin (absolute error, relative for the tangent); the tangent and
// arctangent polynomials are the short ones, good to about 2e-4 in full precision.
TEST(MathsSimdTrigonometry, AccuracySweep)
{
	const u32 kSamples = 10000000, kChunk = 1 << 16;
	struct SSweep
	{
		const char* m_Name;
		float m_Lo, m_Hi;
		double (*m_Ref)(double);
		double m_Bound;
		bool m_Relative;
	};
	const SSweep kSweeps[] = {
	    {"FP::Sin", -1000.0f, 1000.0f, [](double x) { return std::sin(x); }, 2e-7, false},
	    {"FP::Cos", -1000.0f, 1000.0f, [](double x) { return std::cos(x); }, 2e-7, false},
	    {"FP::Tan", -1.5f, 1.5f, [](double x) { return std::tan(x); }, 3e-4, true},
	    {"FP::ArcTan", -100.0f, 100.0f, [](double x) { return std::atan(x); }, 2.5e-4, false},
	    {"FP::ArcSin", -1.0f, 1.0f, [](double x) { return std::asin(x); }, 2e-6, false},
	    {"FP::ArcCos", -1.0f, 1.0f, [](double x) { return std::acos(x); }, 2e-6, false},
	    {"LP::Sin", -1000.0f, 1000.0f, [](double x) { return std::sin(x); }, 2e-3, false},
	    {"LP::Cos", -1000.0f, 1000.0f, [](double x) { return std::cos(x); }, 2e-3, false},
	    {"LP::Tan", -1.5f, 1.5f, [](double x) { return std::tan(x); }, 6e-3, true},
	    {"LP::ArcTan", -100.0f, 100.0f, [](double x) { return std::atan(x); }, 2e-3, false},
	    {"LP::ArcSin", -1.0f, 1.0f, [](double x) { return std::asin(x); }, 2e-3, false},
	    {"LP::ArcCos", -1.0f, 1.0f, [](double x) { return std::acos(x); }, 2e-3, false},
	    {"LP::SinRange_0_1", 0.0f, 1.0f, [](double x) { return std::sin(2 * M_PI * x - M_PI); }, 2e-3, false},
	    {"LP::CosRange_0_1", 0.0f, 1.0f, [](double x) { return std::cos(2 * M_PI * x - M_PI); }, 2e-3, false},
	    {"LP::SinRange_mPi_pPi", -3.1415926f, 3.1415926f, [](double x) { return std::sin(x); }, 2e-3, false},
	    {"LP::CosRange_mPi_pPi", -3.1415926f, 3.1415926f, [](double x) { return std::cos(x); }, 2e-3, false},
	};
	SBuffer in(kChunk, 0), out(kChunk, 0);
	for (const SSweep& s : kSweeps)
	{
		const SUnary& fn = Find(s.m_Name);
		std::mt19937 rng(11);
		std::uniform_real_distribution<float> d(s.m_Lo, s.m_Hi);
		double maxErr = 0, worstIn = 0;
		for (u32 done = 0; done < kSamples; done += kChunk)
		{
			for (u32 i = 0; i < kChunk; ++i)
				in.m_Data[i] = d(rng);
			fn.m_Stream(in.m_Data, out.m_Data, kChunk);
			for (u32 i = 0; i < kChunk; ++i)
			{
				const double ref = s.m_Ref(in.m_Data[i]);
				double err = std::fabs((double)out.m_Data[i] - ref);
				if (s.m_Relative)
					err /= std::max(1.0, std::fabs(ref));
				if (err > maxErr)
					maxErr = err, worstIn = in.m_Data[i];
			}
		}
		printf("%-22s max %s error %.3g (at %.9g), bound %.3g\n", s.m_Name, s.m_Relative ? "relative" : "absolute",
		       maxErr, worstIn, s.m_Bound);
		EXPECT_LE(maxErr, s.m_Bound) << s.m_Name << " at " << worstIn;
	}
}
