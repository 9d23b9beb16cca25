#include "maths_simd_test_helpers.h"
#include "qz_maths/simd/simd_sse_exp_log.h"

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

	struct SUnary
	{
		const char* m_Name;
		Scalar (*m_One)(Scalar);
		Float4 (*m_Four)(Float4);
		void (*m_Stream)(const float*, float*, u32);
		bool m_AnyAlignment; // the stream accepts any alignment
	};

#define QZ_UNARY(ns, fn, anyAlign)                                                                                     \
	SUnary                                                                                                             \
	{                                                                                                                  \
#ns "::" #fn, static_cast < Scalar (*)(Scalar)>(&ns::fn), static_cast < Float4 (*)(Float4)>(&ns::fn),          \
		    &ns::fn##Stream_Aligned16, anyAlign                                                                        \
	}
	const SUnary kUnary[] = {
	    QZ_UNARY(FP, Exp2, true),  QZ_UNARY(LP, Exp2, true),  QZ_UNARY(FP, Exp, true),  QZ_UNARY(LP, Exp, true),
	    QZ_UNARY(FP, Log2, false), QZ_UNARY(LP, Log2, false), QZ_UNARY(FP, Log, false), QZ_UNARY(LP, Log, false),
	};
#undef QZ_UNARY

	const SUnary& Find(const char* name)
	{
		for (const SUnary& u : kUnary)
			if (strcmp(u.m_Name, name) == 0)
				return u;
		abort();
	}

	std::vector<float> MixedInputs(u32 count)
	{
		return Inputs(count,
		              [](std::mt19937& r)
		              {
			              // mostly the useful range, some arbitrary bit patterns
			              if (r() % 4 == 0)
				              return FromBits(r());
			              return std::uniform_real_distribution<float>(-140.0f, 140.0f)(r);
		              });
	}
} // namespace

// The values each form must give, on its one-value and its four-lane path.
TEST(MathsSimdExpLog, ExactValues)
{
	struct SCase
	{
		const char* m_Fn;
		float m_In;
		float m_Out;
	};
	const SCase kCases[] = {
	    {"FP::Exp2", 0, 1.0f},       {"FP::Exp2", 1, 2.0f},        {"FP::Exp2", -1, 0.5f},
	    {"FP::Exp2", 10, 1024.0f},   {"FP::Exp2", 128, kInf},      {"FP::Exp2", -126, 1.1754944e-38f},
	    {"FP::Exp2", -126.5f, 0.0f}, {"FP::Exp2", -200, 0.0f},     {"FP::Exp2", kNaN, kInf},
	    {"FP::Exp2", -kInf, 0.0f},   {"FP::Exp2", kInf, kInf},     {"LP::Exp2", 0, 0.9999252f},
	    {"LP::Exp2", 1, 1.9998504f}, {"LP::Exp2", 10, 1023.9234f}, {"LP::Exp2", kNaN, kInf},
	    {"FP::Exp", 1, 2.7182822f},  {"LP::Exp", 1, 2.7180817f},   {"FP::Log2", 1, 0.0f},
	    {"FP::Log2", 2, 1.0f},       {"FP::Log2", 0.5f, -1.0f},    {"FP::Log2", 0, -127.0f},
	    {"FP::Log2", -8, 3.0f},      {"FP::Log2", kInf, 128.0f},   {"FP::Log2", 3, 1.5849323f},
	    {"LP::Log2", 1, 0.0f},       {"LP::Log2", 2, 1.0f},        {"LP::Log2", 0.5f, -1.0f},
	    {"LP::Log2", 0, -127.0f},    {"LP::Log2", -8, 3.0f},       {"LP::Log2", kInf, 128.0f},
	    {"LP::Log2", 3, 1.5866388f}, {"FP::Log", 1, 0.0f},         {"FP::Log", 2, 0.6931472f},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(testing::Message() << c.m_Fn << "(" << c.m_In << ")");
		const SUnary& fn = Find(c.m_Fn);
		EXPECT_EQ(Bits(c.m_Out), Bits(fn.m_One(Scalar(c.m_In)).AsFloat()));
		const Float4 four = fn.m_Four(Float4(1.0f, c.m_In, 2.0f, c.m_In));
		EXPECT_EQ(Bits(c.m_Out), Bits(Lane(four, 1)));
		EXPECT_EQ(Bits(c.m_Out), Bits(Lane(four, 3)));
	}
	EXPECT_NEAR(2.40616e38f, FP::Exp2(Scalar(127.5f)).AsFloat(), 2.40616e38f * 1e-5f);
	// The log-based one-value forms clear lanes 1 to 3.
	EXPECT_EQ(0.0f, Lane(Float4(FP::Log2(Scalar(_mm_set1_ps(8.0f))).m_Value), 2));
}

TEST(MathsSimdExpLog, PowAndLogkValues)
{
	struct SCase
	{
		bool m_Full;
		float m_X, m_Y, m_Out;
	};
	const SCase kCases[] = {
	    {true, 2, 3, 8.0f},    {false, 2, 3, 7.9994016f}, {true, -2, 3, 8.0f},          {true, 0, 2, 0.0f},
	    {true, kNaN, 0, 1.0f}, {true, kInf, 0, 1.0f},     {false, kNaN, 0, 0.9999252f}, {false, 5, 0, 0.9999252f},
	    {true, 2, kNaN, kInf}, {false, 2, kNaN, kInf},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(testing::Message() << (c.m_Full ? "full" : "low") << " pow(" << c.m_X << ", " << c.m_Y << ")");
		const Scalar one = c.m_Full ? FP::Pow(Scalar(c.m_X), Scalar(c.m_Y)) : LP::Pow(Scalar(c.m_X), Scalar(c.m_Y));
		const Float4 four = c.m_Full ? FP::Pow(Float4(c.m_X), Float4(c.m_Y)) : LP::Pow(Float4(c.m_X), Float4(c.m_Y));
		EXPECT_EQ(Bits(c.m_Out), Bits(one.AsFloat()));
		EXPECT_EQ(Bits(c.m_Out), Bits(Lane(four, 2)));
	}
	EXPECT_NEAR(7.67e-20f, FP::Pow(Scalar(0.0f), Scalar(0.5f)).AsFloat(), 0.01e-20f);
	EXPECT_EQ(3.0f, FP::Logk(Scalar(2.0f), Scalar(8.0f)).AsFloat());
	EXPECT_EQ(3.0f, Lane(FP::Logk(Scalar(2.0f), Float4(8.0f)), 3));
	EXPECT_NEAR(2.0f, Lane(FP::Logk(Scalar(10.0f), Float4(1.0f, 100.0f, 0.0f, 0.0f)), 1), 2e-4f);
}

// Every stream, at counts 0 to 40, at every alignment it accepts, in place and
// out of place, gives each element the bits of the four-lane form; aligned-only
// streams refuse a misaligned pointer.
TEST(MathsSimdExpLog, StreamsMatchFourLaneForm)
{
	const std::vector<float> in = MixedInputs(48);
	for (const SUnary& fn : kUnary)
	{
		SCOPED_TRACE(fn.m_Name);
		std::vector<float> want(in.size());
		for (size_t i = 0; i < in.size(); i += 4)
			fn.m_Four(Lanes4(in, i)).StoreUnaligned(want.data() + i);
		for (u32 count = 0; count <= 40; ++count)
			for (u32 srcOff = 0; srcOff < 4; ++srcOff)
				for (u32 dstOff = 0; dstOff < 5; ++dstOff) // 4: in place
				{
					if (!fn.m_AnyAlignment && (srcOff != 0 || (dstOff != 0 && dstOff != 4)))
						continue;
					SCOPED_TRACE(testing::Message() << "count " << count << " src+" << srcOff << " dst+" << dstOff);
					SBuffer src(count + 4, srcOff), dst(count + 4, dstOff % 4);
					float* out = dstOff == 4 ? src.m_Data : dst.m_Data;
					std::copy(in.begin(), in.begin() + count, src.m_Data);
					out[count] = 12345.0f;
					fn.m_Stream(src.m_Data, out, count);
					ExpectSameBits(want.data(), out, count, fn.m_Name);
					EXPECT_EQ(12345.0f, out[count]) << "wrote past the end";
				}
		if (!fn.m_AnyAlignment)
		{
			Testing::CAssertThrowScope throwing;
			SBuffer src(8, 1), dst(8, 0);
			EXPECT_THROW(fn.m_Stream(src.m_Data, dst.m_Data, 4), Testing::SAssertFailure);
		}
	}
}

TEST(MathsSimdExpLog, PowStreamsMatchFourLaneForm)
{
	const std::vector<float> xs = Inputs(
	    48, [](std::mt19937& r) { return std::uniform_real_distribution<float>(-20, 20)(r); }, 2);
	const std::vector<float> ys = Inputs(
	    48, [](std::mt19937& r) { return std::uniform_real_distribution<float>(-8, 8)(r); }, 3);
	for (int full = 0; full < 2; ++full)
	{
		auto four = full ? static_cast<Float4 (*)(Float4, Float4)>(&FP::Pow)
		                 : static_cast<Float4 (*)(Float4, Float4)>(&LP::Pow);
		auto stream2 = full ? static_cast<void (*)(const float*, const float*, float*, u32)>(&FP::PowStream_Aligned16)
		                    : static_cast<void (*)(const float*, const float*, float*, u32)>(&LP::PowStream_Aligned16);
		auto streamY = full ? static_cast<void (*)(const float*, Scalar, float*, u32)>(&FP::PowStream_Aligned16)
		                    : static_cast<void (*)(const float*, Scalar, float*, u32)>(&LP::PowStream_Aligned16);
		std::vector<float> want(48), wantY(48);
		for (size_t i = 0; i < 48; i += 4)
		{
			four(Lanes4(xs, i), Lanes4(ys, i)).StoreUnaligned(want.data() + i);
			four(Lanes4(xs, i), Float4(ys[5])).StoreUnaligned(wantY.data() + i);
		}
		for (u32 count = 0; count <= 40; ++count)
		{
			SCOPED_TRACE(testing::Message() << (full ? "full" : "low") << " count " << count);
			SBuffer x(count, 0), y(count, 0), out(count + 1, 0);
			std::copy(xs.begin(), xs.begin() + count, x.m_Data);
			std::copy(ys.begin(), ys.begin() + count, y.m_Data);
			out.m_Data[count] = 12345.0f;
			stream2(x.m_Data, y.m_Data, out.m_Data, count);
			ExpectSameBits(want.data(), out.m_Data, count, "pow(xs, ys)");
			streamY(x.m_Data, Scalar(ys[5]), out.m_Data, count);
			ExpectSameBits(wantY.data(), out.m_Data, count, "pow(xs, y)");
			stream2(x.m_Data, y.m_Data, x.m_Data, count); // in place
			ExpectSameBits(want.data(), x.m_Data, count, "pow in place");
			EXPECT_EQ(12345.0f, out.m_Data[count]);
		}
	}
}

// Ten million samples per function against the C library in double precision.
// The bounds are the accuracy these polynomials reach, with a small margin:
// relative for the exponentials, absolute for the logarithms.
TEST(MathsSimdExpLog, AccuracySweep)
{
	const u32 kSamples = 10000000, kChunk = 1 << 16;
	struct SSweep
	{
		const char* m_Name;
		float m_Lo, m_Hi;
		bool m_Relative;
		double (*m_Ref)(double);
		double m_Bound;
	};
	const SSweep kSweeps[] = {
	    {"FP::Exp2", -125.0f, 127.0f, true, [](double x) { return std::exp2(x); }, 3e-7},
	    {"LP::Exp2", -125.0f, 127.0f, true, [](double x) { return std::exp2(x); }, 1e-4},
	    {"FP::Exp", -86.0f, 88.0f, true, [](double x) { return std::exp(x); }, 1e-5},
	    {"LP::Exp", -86.0f, 88.0f, true, [](double x) { return std::exp(x); }, 1e-4},
	    {"FP::Log2", 1e-30f, 1e30f, false, [](double x) { return std::log2(x); }, 2e-4},
	    {"LP::Log2", 1e-30f, 1e30f, false, [](double x) { return std::log2(x); }, 1e-2},
	    {"FP::Log", 1e-30f, 1e30f, false, [](double x) { return std::log(x); }, 1.5e-4},
	    {"LP::Log", 1e-30f, 1e30f, false, [](double x) { return std::log(x); }, 1e-2},
	};
	SBuffer in(kChunk, 0), out(kChunk, 0);
	for (const SSweep& s : kSweeps)
	{
		const SUnary& fn = Find(s.m_Name);
		std::mt19937 rng(99);
		// logarithms: log-uniform inputs, so every exponent gets its share
		const bool logUniform = !s.m_Relative;
		std::uniform_real_distribution<float> d(logUniform ? std::log2(s.m_Lo) : s.m_Lo,
		                                        logUniform ? std::log2(s.m_Hi) : s.m_Hi);
		double maxErr = 0, worstIn = 0;
		for (u32 done = 0; done < kSamples; done += kChunk)
		{
			for (u32 i = 0; i < kChunk; ++i)
				in.m_Data[i] = logUniform ? std::exp2(d(rng)) : d(rng);
			fn.m_Stream(in.m_Data, out.m_Data, kChunk);
			for (u32 i = 0; i < kChunk; ++i)
			{
				const double ref = s.m_Ref(in.m_Data[i]);
				double err = std::fabs((double)out.m_Data[i] - ref);
				if (s.m_Relative)
					err /= std::fabs(ref);
				if (err > maxErr)
					maxErr = err, worstIn = in.m_Data[i];
			}
		}
		printf("%-10s max %s error %.3g (at %.9g), bound %.3g\n", s.m_Name, s.m_Relative ? "relative" : "absolute",
		       maxErr, worstIn, s.m_Bound);
		EXPECT_LE(maxErr, s.m_Bound) << s.m_Name << " at " << worstIn;
	}
}

TEST(MathsSimdExpLog, PowAccuracySweep)
{
	const u32 kSamples = 10000000, kChunk = 1 << 16;
	SBuffer xs(kChunk, 0), ys(kChunk, 0), out(kChunk, 0);
	for (int full = 1; full >= 0; --full)
	{
		std::mt19937 rng(5);
		std::uniform_real_distribution<float> dx(0.01f, 100.0f), dy(-8.0f, 8.0f);
		double maxErr = 0;
		for (u32 done = 0; done < kSamples; done += kChunk)
		{
			for (u32 i = 0; i < kChunk; ++i)
				xs.m_Data[i] = dx(rng), ys.m_Data[i] = dy(rng);
			typedef void (*FnPow)(const float*, const float*, float*, u32);
			(full ? static_cast<FnPow>(FP::PowStream_Aligned16)
			      : static_cast<FnPow>(LP::PowStream_Aligned16))(xs.m_Data, ys.m_Data, out.m_Data, kChunk);
			for (u32 i = 0; i < kChunk; ++i)
			{
				const double ref = std::pow((double)xs.m_Data[i], (double)ys.m_Data[i]);
				maxErr = std::max(maxErr, std::fabs(out.m_Data[i] - ref) / ref);
			}
		}
		const double bound = full ? 3e-3 : 6e-2;
		printf("%s Pow max relative error %.3g over x in [0.01, 100], y in [-8, 8], bound %.3g\n", full ? "FP" : "LP",
		       maxErr, bound);
		EXPECT_LE(maxErr, bound);
	}
}
