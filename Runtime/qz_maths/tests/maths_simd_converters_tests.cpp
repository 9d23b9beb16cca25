#include "maths_simd_test_helpers.h"
#include "qz_maths/simd/simd_sse_converters.h"

#include <climits>
#include <limits>

using namespace QuarzelFX;
using namespace QuarzelFX::SIMD_SSE;
using namespace QuarzelFX::TestSimd;
namespace Cv = QuarzelFX::SIMD_SSE::Converters;

namespace
{
	const float kNaN = std::numeric_limits<float>::quiet_NaN();
	const float kInf = std::numeric_limits<float>::infinity();

	// Truncation toward zero with the processor's answer for NaN and out-of-range values.
	s32 Trunc(float f)
	{
		if (!(f >= -2147483648.0f && f < 2147483648.0f))
			return INT_MIN;
		return (s32)f;
	}
	s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }
	float SseMax(float a, float b) { return a > b ? a : b; }

	// The formulas of the converters, written out one value at a time.
	struct SFloatToIntCase
	{
		const char* m_Name;
		s32 (*m_Formula)(float);
		u32 m_OutSize;
		void (*m_Run)(const float*, void*, u32);
	};
	const SFloatToIntCase kFloatToInt[] = {
	    {"Float_0_1::Ubyte", [](float x) { return Clamp(Trunc(256.0f * x), 0, 255); }, 1,
	     [](const float* s, void* d, u32 n) { Cv::Float_0_1::Ubyte_Stream(s, (u8*)d, n); }},
	    {"Float_0_1::Uword", [](float x) { return Clamp(Trunc(65536.0f * x), 0, 65535); }, 2,
	     [](const float* s, void* d, u32 n) { Cv::Float_0_1::Uword_Stream(s, (u16*)d, n); }},
	    {"Float_m1_1::Ubyte", [](float x) { return Clamp(Trunc(SseMax(128.0f * x + 128.5f, 1.0f)), 1, 255); }, 1,
	     [](const float* s, void* d, u32 n) { Cv::Float_m1_1::Ubyte_Stream(s, (u8*)d, n); }},
	    {"Float_m1_1::Byte", [](float x) { return Clamp(Trunc(128.0f * x), -128, 127); }, 1,
	     [](const float* s, void* d, u32 n) { Cv::Float_m1_1::Byte_Stream(s, (s8*)d, n); }},
	    {"Float_m1_1::Uword", [](float x) { return Clamp(Trunc(32768.0f * x + 32768.0f), 0, 65535); }, 2,
	     [](const float* s, void* d, u32 n) { Cv::Float_m1_1::Uword_Stream(s, (u16*)d, n); }},
	    {"Float_m1_1::Word", [](float x) { return Clamp(Trunc(32768.0f * x), -32768, 32767); }, 2,
	     [](const float* s, void* d, u32 n) { Cv::Float_m1_1::Word_Stream(s, (s16*)d, n); }},
	    {"FloatToInt", [](float x) { return Trunc(x); }, 4,
	     [](const float* s, void* d, u32 n) { Cv::FloatToIntStream(s, (s32*)d, n); }},
	};

	s32 ReadOut(const u8* p, u32 size, bool isSigned)
	{
		switch (size)
		{
		case 1:
			return isSigned ? (s32)(s8)p[0] : (s32)p[0];
		case 2:
		{
			u16 w;
			memcpy(&w, p, 2);
			return isSigned ? (s32)(s16)w : (s32)w;
		}
		default:
		{
			s32 v;
			memcpy(&v, p, 4);
			return v;
		}
		}
	}

	std::vector<float> ConverterInputs(u32 count, u32 seed)
	{
		return Inputs(
		    count,
		    [](std::mt19937& r)
		    {
			    switch (r() % 5)
			    {
			    case 0:
				    return std::uniform_real_distribution<float>(0.0f, 1.0f)(r);
			    case 1:
				    return std::uniform_real_distribution<float>(-1.0f, 1.0f)(r);
			    case 2:
				    return std::uniform_real_distribution<float>(-3.0f, 3.0f)(r);
			    case 3:
				    return std::uniform_real_distribution<float>(-1e10f, 1e10f)(r);
			    default:
				    return FromBits(r());
			    }
		    },
		    seed);
	}
} // namespace

TEST(MathsSimdConverters, EdgeValues)
{
	struct SCase
	{
		const char* m_Name;
		float m_In;
		s32 m_Out;
	};
	const SCase kCases[] = {
	    {"Float_0_1::Ubyte", 0.99f, 253},   {"Float_0_1::Ubyte", 1.0f, 255},    {"Float_0_1::Ubyte", -0.5f, 0},
	    {"Float_0_1::Ubyte", kNaN, 0},      {"Float_0_1::Ubyte", 2.0f, 255},    {"Float_0_1::Ubyte", 0.5f, 128},
	    {"Float_0_1::Uword", 1.0f, 65535},  {"Float_0_1::Uword", kNaN, 0},      {"Float_0_1::Uword", -1e10f, 0},
	    {"Float_m1_1::Ubyte", -1.0f, 1},    {"Float_m1_1::Ubyte", -2.0f, 1},    {"Float_m1_1::Ubyte", 0.0f, 128},
	    {"Float_m1_1::Ubyte", 1.0f, 255},   {"Float_m1_1::Ubyte", kNaN, 1},     {"Float_m1_1::Byte", 0.5f, 64},
	    {"Float_m1_1::Byte", -1.0f, -128},  {"Float_m1_1::Byte", 1.0f, 127},    {"Float_m1_1::Uword", -1.0f, 0},
	    {"Float_m1_1::Uword", 0.0f, 32768}, {"Float_m1_1::Uword", 1.0f, 65535}, {"Float_m1_1::Uword", kNaN, 0},
	    {"Float_m1_1::Uword", -1e10f, 0},   {"Float_m1_1::Word", 1.0f, 32767},  {"Float_m1_1::Word", -1.0f, -32768},
	    {"FloatToInt", kNaN, INT_MIN},      {"FloatToInt", 3e9f, INT_MIN},      {"FloatToInt", -2.7f, -2},
	};
	for (const SCase& c : kCases)
	{
		const SFloatToIntCase* fn = nullptr;
		for (const SFloatToIntCase& f : kFloatToInt)
			if (strcmp(f.m_Name, c.m_Name) == 0)
				fn = &f;
		ASSERT_NE(nullptr, fn);
		const bool isSigned = strstr(c.m_Name, "::Byte") || strstr(c.m_Name, "::Word") || fn->m_OutSize == 4;
		// one value at a time (tail) and inside a block of 16 (vector path)
		for (u32 count : {1u, 16u})
		{
			SCOPED_TRACE(testing::Message() << c.m_Name << "(" << c.m_In << ") count " << count);
			alignas(16) float in[16];
			alignas(16) u8 out[64];
			std::fill(in, in + 16, c.m_In);
			fn->m_Run(in, out, count);
			EXPECT_EQ(c.m_Out, ReadOut(out + (count - 1) * fn->m_OutSize, fn->m_OutSize, isSigned));
		}
	}
}

// Every float-to-integer converter, at counts 0 to 40 and every 4-byte misalignment of
// input and output, gives each element the value of its formula (so every path agrees).
TEST(MathsSimdConverters, FloatToIntegerStreamsFollowTheFormula)
{
	const std::vector<float> in = ConverterInputs(48, 7);
	for (const SFloatToIntCase& fn : kFloatToInt)
	{
		SCOPED_TRACE(fn.m_Name);
		const bool isSigned = strstr(fn.m_Name, "::Byte") || strstr(fn.m_Name, "::Word") || fn.m_OutSize == 4;
		for (u32 count = 0; count <= 40; ++count)
			for (u32 srcOff = 0; srcOff < 4; ++srcOff)
				for (u32 dstOff = 0; dstOff < 16; dstOff += fn.m_OutSize)
				{
					SBuffer src(count, srcOff);
					std::copy(in.begin(), in.begin() + count, src.m_Data);
					alignas(16) u8 out[64 + 4 * 48];
					memset(out, 0xCD, sizeof(out));
					fn.m_Run(src.m_Data, out + dstOff, count);
					for (u32 i = 0; i < count; ++i)
						ASSERT_EQ(fn.m_Formula(in[i]), ReadOut(out + dstOff + i * fn.m_OutSize, fn.m_OutSize, isSigned))
						    << "count " << count << " src+" << srcOff << " dst+" << dstOff << " element " << i
						    << " input " << in[i];
					ASSERT_EQ(0xCD, out[dstOff + count * fn.m_OutSize]) << "wrote past the end";
				}
	}
}

TEST(MathsSimdConverters, NaNGivesZeroInEveryUnsignedWordPath)
{
	for (u32 count = 1; count <= 24; ++count)
	{
		alignas(16) float in[24];
		alignas(16) u16 a[24], b[24];
		std::fill(in, in + 24, kNaN);
		Cv::Float_0_1::Uword_Stream(in, a, count);
		Cv::Float_m1_1::Uword_Stream(in, b, count);
		for (u32 i = 0; i < count; ++i)
		{
			ASSERT_EQ(0, a[i]) << count << " " << i;
			ASSERT_EQ(0, b[i]) << count << " " << i;
		}
	}
}

TEST(MathsSimdConverters, Ubyte4AndIntegerToFloat)
{
	const std::vector<float> in = ConverterInputs(4 * 20, 9);
	for (u32 stride : {16u, 20u})
	{
		std::vector<float> src(stride / 4 * 20);
		for (u32 i = 0; i < 20; ++i)
			memcpy(&src[i * stride / 4], &in[4 * i], 16);
		std::vector<u8> out(6 * 20, 0xCD);
		Cv::Float_0_1::Ubyte4_Stream((const CFloat4*)src.data(), stride, (CUbyte4*)out.data(), 6, 20);
		for (u32 i = 0; i < 20; ++i)
		{
			for (u32 l = 0; l < 4; ++l)
				ASSERT_EQ(kFloatToInt[0].m_Formula(in[4 * i + l]), out[6 * i + l]) << i << " " << l;
			ASSERT_EQ(0xCD, out[6 * i + 4]);
		}
	}
	// bytes and words to floats, every value
	std::vector<u8> bytes(256);
	for (u32 i = 0; i < 256; ++i)
		bytes[i] = (u8)i;
	SBuffer f(65536, 0);
	Cv::Ubyte::Float_m1_1_Stream(bytes.data() + 1, f.m_Data, 255); // misaligned source
	for (u32 i = 1; i < 256; ++i)
		ASSERT_EQ(Bits((float)i * (1.0f / 127.0f) + FromBits(0xBF810204u)), Bits(f.m_Data[i - 1])) << i;
	Cv::Ubyte::Float_m1_1_Stream(bytes.data(), f.m_Data, 256);
	EXPECT_EQ(-1.007874f, f.m_Data[0]);
	EXPECT_EQ(-1.0f, f.m_Data[1]);
	EXPECT_EQ(0.0f, f.m_Data[128]);
	EXPECT_EQ(1.0f, f.m_Data[255]);
	std::vector<u16> words(65536);
	for (u32 i = 0; i < 65536; ++i)
		words[i] = (u16)i;
	for (u32 count : {65536u, 65535u, 3u})
	{
		Cv::Uword::Float_0_1_Stream(words.data(), f.m_Data, count);
		for (u32 i = 0; i < count; ++i)
			ASSERT_EQ(Bits((float)i * FromBits(0x37800080u)), Bits(f.m_Data[i])) << i;
	}
	EXPECT_EQ(1.0f, (float)65535 * FromBits(0x37800080u));
	// s32 <-> float
	const s32 ints[] = {0, 1, -1, 16777217, -16777217, INT_MAX, INT_MIN, 123456789};
	float fl[8];
	Cv::IntToFloatStream(ints, fl, 8);
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ((float)ints[i], fl[i]);
	{
		Testing::CAssertThrowScope throwing;
		EXPECT_THROW(Cv::Uword::Float_0_1_Stream(words.data(), f.m_Data + 1, 4), Testing::SAssertFailure);
	}
}

TEST(MathsSimdConverters, HalfDecodingEveryCode)
{
	// All 65536 halves, packed (vector path) and strided (one at a time), equal the
	// one-value decoding bit for bit.
	std::vector<u16> codes(65536 + 8);
	for (u32 i = 0; i < 65536; ++i)
		codes[i] = (u16)i;
	alignas(16) static u16 aligned[65536];
	memcpy(aligned, codes.data(), sizeof(aligned));
	SBuffer packed(65536, 0);
	Cv::Fp16ToFp32Stream((const f16*)aligned, 2, packed.m_Data, 4, 65536);
	std::vector<float> strided(2 * 65536);
	Cv::Fp16ToFp32Stream((const f16*)aligned, 2, strided.data() + 1, 8, 65536);
	for (u32 i = 0; i < 65536; ++i)
	{
		const u32 want = Bits(f16::_ConvertBitsToFp32((u16)i));
		ASSERT_EQ(want, Bits(packed.m_Data[i])) << std::hex << i;
		ASSERT_EQ(want, Bits(strided[1 + 2 * i])) << std::hex << i;
	}
	// 0x0001 among normal halves: the group goes through the table, same results
	alignas(16) u16 group[8] = {0x3C00, 0x0001, 0xBC00, 0x7BFF, 0x8000, 0x0000, 0x7C00, 0xFFFF};
	Float4 lo, hi;
	Cv::Internal::HandleGenericFp16ToFp32(Float4::LoadAligned16(group), lo, hi);
	for (int k = 0; k < 8; ++k)
		EXPECT_EQ(Bits(f16::_ConvertBitsToFp32(group[k])), Bits(Lane(k < 4 ? lo : hi, k & 3)));
	EXPECT_EQ(5.9604645e-08f, Lane(lo, 1));
}

TEST(MathsSimdConverters, HalfStreamEncoding)
{
	struct SCase
	{
		float m_In;
		u16 m_Out;
	};
	const SCase kCases[] = {
	    {1.0f, 0x3C00},           {1.0f + 1.0f / 2048, 0x3C01},
	    {100000.0f, 0x7E1B},      {131040.0f, 0x7FFF},
	    {kInf, 0x7FFF},           {-kInf, 0xFFFF},
	    {kNaN, 0x7FFF},           {65504.0f, 0x7BFF},
	    {-0.0f, 0x8000},          {5.9604645e-08f, 0x0001},
	    {2.9802322e-08f, 0x0001}, {1e-5f, 0x00A8},
	    {6.1035156e-05f, 0x0400},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_In);
		f16 one;
		Cv::Fp32ToFp16Stream(&c.m_In, 4, &one, 2, 1);
		EXPECT_EQ(c.m_Out, one.m_Bits);
	}
	// Packed groups of 8: 2^-25 is a signed zero among normal values and 0x0001 when the
	// group also holds a value in [2^-24, 2^-14) (1e-5), which sends it to the generic handler.
	alignas(16) float in[16] = {1, 2, 3, 4, 5, 6, 7, 2.9802322e-08f, 1, 2, 3, 4, 5, 1e-5f, 7, 2.9802322e-08f};
	alignas(16) f16 out[16];
	Cv::Fp32ToFp16Stream(in, 4, out, 2, 16);
	EXPECT_EQ(0x0000, out[7].m_Bits);
	EXPECT_EQ(0x0001, out[15].m_Bits);
	EXPECT_EQ(0x3C00, out[8].m_Bits);

	// Any stream against the one-value stream encoding, except that rule.
	const std::vector<float> vals = Inputs(
	    48,
	    [](std::mt19937& r)
	    {
		    const float mag = std::exp2(std::uniform_real_distribution<float>(-30.0f, 18.0f)(r));
		    return r() % 2 ? mag : -mag;
	    },
	    13);
	for (u32 count = 0; count <= 40; ++count)
	{
		SBuffer src(count, 0);
		std::copy(vals.begin(), vals.begin() + count, src.m_Data);
		alignas(16) f16 packed[48], generic[48], strided[96];
		Cv::Fp32ToFp16Stream(src.m_Data, 4, packed, 2, count);
		Cv::Internal::HandleGenericFp32ToFp16(src.m_Data, generic, count);
		Cv::Fp32ToFp16Stream(src.m_Data, 4, strided + 1, 4, count);
		for (u32 i = 0; i < count; ++i)
		{
			ASSERT_EQ(generic[i].m_Bits, strided[1 + 2 * i].m_Bits) << i;
			const float a = std::fabs(vals[i]);
			const bool zeroedInGroup = a < 5.9604645e-08f;
			if (!zeroedInGroup || i >= (count & ~7u))
			{
				ASSERT_EQ(generic[i].m_Bits, packed[i].m_Bits) << count << " " << i;
			}
		}
	}
}

TEST(MathsSimdConverters, PackedHalf3)
{
	const float kTie = 1.0f + 1.0f / 2048;
	// 3 elements: one at a time, ties to even, w ignored
	alignas(16) float in[4 * 16];
	for (u32 i = 0; i < 16; ++i)
	{
		in[4 * i] = kTie;
		in[4 * i + 1] = -2.5f + (float)i;
		in[4 * i + 2] = i == 9 ? kInf : 0.1f * (float)i;
		in[4 * i + 3] = 12345.0f;
	}
	for (u32 count = 0; count <= 16; ++count)
	{
		SCOPED_TRACE(count);
		alignas(16) f16 out[3 * 16 + 8];
		memset(out, 0xCD, sizeof(out));
		Cv::Fp32ToFp16Stream_Pack4x3((const CFloat4*)in, out, count);
		const u32 vectorCount = count >= 8 ? (count >= 12 ? 12 : 8) : (count >= 4 ? 4 : 0);
		for (u32 i = 0; i < count; ++i)
			for (u32 k = 0; k < 3; ++k)
			{
				const float v = in[4 * i + k];
				u16 want = f16::_ConvertFp32ToBits(v);
				if (i < vectorCount && std::fabs(v) >= 131040.0f)
					want = (u16)((want & 0x8000) | 0x7FFF);
				ASSERT_EQ(want, out[3 * i + k].m_Bits) << i << " " << k;
			}
		EXPECT_EQ(0xCDCD, out[3 * count].m_Bits);
		if (count == 3)
		{
			EXPECT_EQ(0x3C00, out[0].m_Bits); // tie to even
		}
	}
	// Unpack: w = 0.0, values equal the one-value decoding, a group holding 0x0001 too.
	alignas(16) u16 halves[3 * 20];
	std::mt19937 rng(3);
	for (u16& h : halves)
		h = (u16)rng();
	halves[4] = 0x0001;
	for (u32 count = 0; count <= 20; ++count)
	{
		alignas(16) CFloat4 out[21];
		out[count] = CFloat4(9.0f);
		Cv::Fp16ToFp32Stream_Unpack3x4((const f16*)halves, out, count);
		for (u32 i = 0; i < count; ++i)
		{
			for (u32 k = 0; k < 3; ++k)
				ASSERT_EQ(Bits(f16::_ConvertBitsToFp32(halves[3 * i + k])), Bits(out[i].m_Data[k]))
				    << count << " " << i;
			ASSERT_EQ(0u, Bits(out[i].w()));
		}
		EXPECT_EQ(9.0f, out[count].x());
	}
}
