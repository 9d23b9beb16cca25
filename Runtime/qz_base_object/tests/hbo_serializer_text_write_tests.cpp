//----------------------------------------------------------------------------
// hbo_serializer_text_write_tests.cpp - the text object file writer: a
// byte-exact fixture of every field type, the rules that leave fields out,
// float texts that read back bit for bit in the C library, locale
// independence under threads, and writes that must fail.
//----------------------------------------------------------------------------
#include "hbo_test_classes.h"
#include "qz_base_object/hbo_serializer_text.h"
#include "kr_messages.h"
#include "layer_0/kr_buffer/kr_numeric_scanner.h"
#include "kr_streams.h"
#include "layer_0/kr_string/kr_string_localized.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <thread>
#include <vector>

namespace QuarzelFX
{
	namespace TextWriteTest
	{
		// One field of every stored type, arrays, named values and serialization flags.
		class CTextAll : public CBaseObject
		{
			HBO_CLASS(CTextAll, CBaseObject);

		public:
			HBO_MEMBER(CString, S);
			HBO_MEMBER(bool, B1);
			HBO_MEMBER(CBool2, B2);
			HBO_MEMBER(CBool3, B3);
			HBO_MEMBER(CBool4, B4);
			HBO_MEMBER(s32, I1);
			HBO_MEMBER(CInt2, I2);
			HBO_MEMBER(CInt3, I3);
			HBO_MEMBER(CInt4, I4);
			HBO_MEMBER(u32, U1);
			HBO_MEMBER(CUint2, U2);
			HBO_MEMBER(CUint3, U3);
			HBO_MEMBER(CUint4, U4);
			HBO_MEMBER(float, F1);
			HBO_MEMBER(CFloat2, F2);
			HBO_MEMBER(CFloat3, F3);
			HBO_MEMBER(CFloat4, F4);
			HBO_MEMBER(HBO::CLink, L);
			HBO_MEMBER(HBO::TFieldArray<CString>, AS);
			HBO_MEMBER(HBO::TFieldArray<CBool2>, AB2);
			HBO_MEMBER(HBO::TFieldArray<s32>, AI);
			HBO_MEMBER(HBO::TFieldArray<CUint2>, AU2);
			HBO_MEMBER(HBO::TFieldArray<float>, AF);
			HBO_MEMBER(HBO::TFieldArray<CFloat3>, AF3);
			HBO_MEMBER(HBO::TFieldArray<HBO::CLink>, AL);
			HBO_MEMBER(u32, Wave);                    // named values
			HBO_MEMBER(u32, Mask);                    // named values, but a bit mask
			HBO_MEMBER(HBO::TFieldArray<u32>, AWave); // named values in an array
			HBO_MEMBER(CString, Named);               // named strings (the first is the default)
			HBO_MEMBER(s32, Never);                   // never serialized
			HBO_MEMBER(s32, Alias);                   // aliases another field
			HBO_MEMBER(s32, Always);                  // always serialized
			HBO_MEMBER(HBO::TFieldArray<s32>, Listed); // non-empty default
			HBO_MEMBER(CString, Text);                // non-empty default
		};

		// The 16-bit and localized strings.
		class CTextStrings : public CBaseObject
		{
			HBO_CLASS(CTextStrings, CBaseObject);

		public:
			HBO_MEMBER(CStringUnicode, U);
			HBO_MEMBER(CStringLocalized, Loc);
			HBO_MEMBER(HBO::TFieldArray<CStringUnicode>, AU);
			HBO_MEMBER(HBO::TFieldArray<CStringLocalized>, ALoc);
		};

		HBO_CLASS_DEFINITION_BEGIN(CTextStrings)
			HBO_FIELD(U);
			HBO_FIELD(Loc);
			HBO_FIELD(AU);
			HBO_FIELD(ALoc);
		HBO_CLASS_DEFINITION_END

		HBO::TFieldArray<s32> DefaultList()
		{
			HBO::TFieldArray<s32> list;
			list.PushBack(1);
			list.PushBack(2);
			return list;
		}

		HBO_CLASS_DEFINITION_BEGIN(CTextAll)
			using namespace HBO::Properties;
			HBO_FIELD(S);
			HBO_FIELD(B1);
			HBO_FIELD(B2);
			HBO_FIELD(B3);
			HBO_FIELD(B4);
			HBO_FIELD(I1);
			HBO_FIELD(I2);
			HBO_FIELD(I3);
			HBO_FIELD(I4);
			HBO_FIELD(U1);
			HBO_FIELD(U2);
			HBO_FIELD(U3);
			HBO_FIELD(U4);
			HBO_FIELD(F1)[DefaultValue(1.0f)];
			HBO_FIELD(F2);
			HBO_FIELD(F3);
			HBO_FIELD(F4);
			HBO_FIELD(L);
			HBO_FIELD(AS);
			HBO_FIELD(AB2);
			HBO_FIELD(AI);
			HBO_FIELD(AU2);
			HBO_FIELD(AF);
			HBO_FIELD(AF3);
			HBO_FIELD(AL);
			HBO_FIELD(Wave)[GTT("Noise", 3u), GTT("Saw", 5u)];
			HBO_FIELD(Mask)[GTT("Bit0", 1u), GTT("Bit2", 4u), Caracs(HBO::Caracs_BitMask)];
			HBO_FIELD(AWave)[GTT("Noise", 3u), GTT("Saw", 5u)];
			HBO_FIELD(Named)[GTT("Plain", "p"), GTT("Fancy", "x")];
			HBO_FIELD(Never)[NeverSerialize()];
			HBO_FIELD(Alias)[AliasesOtherField()];
			HBO_FIELD(Always)[AlwaysSerialize()];
			HBO_FIELD(Listed)[DefaultValue(DefaultList())];
			HBO_FIELD(Text)[DefaultValue("text")];
		HBO_CLASS_DEFINITION_END
	}
}

using namespace QuarzelFX;
using namespace QuarzelFX::TextWriteTest;

namespace
{
	class TextWriter : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			ASSERT_TRUE(CTextAll::RegisterHandler());
			ASSERT_TRUE(CTextStrings::RegisterHandler());
		}
		static void TearDownTestSuite()
		{
			CTextStrings::UnregisterHandler();
			CTextAll::UnregisterHandler();
		}

		HBO::CContext m_Context{nullptr};

		PBaseObjectFile File(const char* path) { return m_Context.FindFile_AndCreateIFN(CString(path)); }

		static CTextAll* New(CBaseObjectFile* file, u32 uid)
		{
			return static_cast<CTextAll*>(CTextAll::m_Handler->NewObject(nullptr, file, uid).Get());
		}

		template <typename T>
		static void Set(CBaseObject* object, const char* field, const T& value)
		{
			const CGuid index = object->GetFieldIndex(CStringView(field, (u32)strlen(field)));
			ASSERT_TRUE(index.Valid()) << field;
			ASSERT_TRUE(object->SetFieldValue<T>(index.Get(), value)) << field;
		}

		static u32 Index(const CBaseObject& object, const char* field)
		{
			return object.GetFieldIndex(CStringView(field, (u32)strlen(field))).Get();
		}

		struct SResult
		{
			bool m_Ok = false;
			std::string m_Text;
			std::vector<std::string> m_Errors;
			std::vector<std::string> m_Warnings;
		};

		// Runs one write with a fresh serializer into a growable stream.
		template <typename F>
		static SResult Run(F write)
		{
			HBO::CSerializerText serializer;
			CDynamicMemoryStream stream;
			CMessageStream messages;
			SResult out;
			out.m_Ok = write(serializer, stream, messages);
			out.m_Text.assign((const char*)stream.Buffer(), (size_t)stream.Tell());
			for (const CMessageStream::SMessage& m : messages.Messages())
				(m.m_Level == CMessageStream::Error ? out.m_Errors : out.m_Warnings).push_back(m.m_Message.Data());
			return out;
		}

		static SResult WriteFile(const CBaseObjectFile& file, bool forceDefaults = false)
		{
			return Run([&](HBO::CSerializerText& s, CStream& out, CMessageStream& m) {
				return s.WriteFile(out, file, m, forceDefaults);
			});
		}

		static SResult WriteObject(const CBaseObject& object, bool forceDefaults = false)
		{
			return Run([&](HBO::CSerializerText& s, CStream& out, CMessageStream& m) {
				return s.WriteObject(out, object, m, forceDefaults);
			});
		}

		static SResult WriteValue(const CBaseObject& object, const char* field)
		{
			return Run([&](HBO::CSerializerText& s, CStream& out, CMessageStream& m) {
				return s.WriteFieldValue(object, Index(object, field), out, m);
			});
		}

		static HBO::CLink LinkTo(CBaseObject* target) { return HBO::CLink(PBaseObject(target)); }
	};

	template <typename T>
	HBO::TFieldArray<T> Array(std::initializer_list<T> values)
	{
		HBO::TFieldArray<T> out;
		for (const T& v : values)
			out.PushBack(v);
		return out;
	}

	float FromBits(u32 bits)
	{
		float f;
		memcpy(&f, &bits, sizeof(f));
		return f;
	}
}

TEST_F(TextWriter, WritesTheByteExactFixtureFile)
{
	PBaseObjectFile file = File("all.pkfx");
	file->SetGeneratorTag(HBO::Generator_Editor);
	CTextAll* a = New(file.Get(), 0x0A);
	CTextAll* b = New(file.Get(), 0x0B);
	Set(a, "S", CString("q\"b\\s'\a\b\f\tt\nn"));
	Set(a, "B1", true);
	Set(a, "B2", CBool2(true, false));
	Set(a, "B3", CBool3(false, true, false));
	Set(a, "B4", CBool4(true, true, false, true));
	Set(a, "I1", (s32)-7);
	Set(a, "I2", CInt2(1, -2));
	Set(a, "I3", CInt3(3, 4, -5));
	Set(a, "I4", CInt4(-2147483647 - 1, 0, 2147483647, 9));
	Set(a, "U1", 4294967295u);
	Set(a, "U2", CUint2(1u, 2u));
	Set(a, "U3", CUint3(3u, 4294967295u, 5u));
	Set(a, "U4", CUint4(0u, 1u, 2u, 3u));
	Set(a, "F1", 1.5f);
	Set(a, "F2", CFloat2(0.0f, -0.25f));
	Set(a, "F3", CFloat3(0.0f, 1.0f, -0.25f));
	Set(a, "F4", CFloat4(INFINITY, -INFINITY, FromBits(0x447A0001), FromBits(1)));
	Set(a, "L", LinkTo(b));
	Set(a, "AS", Array<CString>({CString("x"), CString()}));
	Set(a, "AB2", Array<CBool2>({CBool2(true, false)}));
	Set(a, "AI", Array<s32>({1, -2}));
	Set(a, "AU2", Array<CUint2>({CUint2(7u, 4294967295u)}));
	Set(a, "AF", Array<float>({1.0f}));
	Set(a, "AF3", Array<CFloat3>({CFloat3(1.0f, 2.0f, 3.0f)}));
	Set(a, "AL", Array<HBO::CLink>({LinkTo(b), HBO::CLink(), LinkTo(a)}));
	Set(a, "Wave", 5u);
	Set(a, "Mask", 5u);
	Set(a, "AWave", Array<u32>({3u, 4u}));
	Set(a, "Named", CString("x"));
	Set(a, "Never", (s32)3);
	Set(a, "Alias", (s32)4);
	Set(a, "Listed", HBO::TFieldArray<s32>());
	Set(a, "Text", CString());

	const SResult r = WriteFile(*file);
	EXPECT_TRUE(r.m_Ok);
	EXPECT_TRUE(r.m_Errors.empty());
	const char* const kExpected = "Version = 2.18.6.20573;\n"
								  "Generator = EDITOR;\n"
								  "CTextAll\t$0000000A\n"
								  "{\n"
								  "\tS = \"q\\\"b\\\\s\\'\\a\\b\\f\tt\nn\";\n"
								  "\tB1 = true;\n"
								  "\tB2 = bool2(true, false);\n"
								  "\tB3 = bool3(false, true, false);\n"
								  "\tB4 = bool4(true, true, false, true);\n"
								  "\tI1 = -7;\n"
								  "\tI2 = int2(1, -2);\n"
								  "\tI3 = int3(3, 4, -5);\n"
								  "\tI4 = int4(-2147483648, 0, 2147483647, 9);\n"
								  "\tU1 = -1;\n"
								  "\tU2 = uint2(1, 2);\n"
								  "\tU3 = uint3(3, -1, 5);\n"
								  "\tU4 = uint4(0, 1, 2, 3);\n"
								  "\tF1 = 1.5000000e+00;\n"
								  "\tF2 = float2(0.0000000e+00, -2.5000000e-01);\n"
								  "\tF3 = float3(0.0000000e+00, 1.0000000e+00, -2.5000000e-01);\n"
								  "\tF4 = float4(inf, -inf, 1.00000006e+03, 1.4012985e-45);\n"
								  "\tL = \"$0000000B\";\n"
								  "\tAS = {\n\t\t\"x\",\n\t\t\"\",\n\t};\n"
								  "\tAB2 = {\n\t\tbool2(true, false),\n\t};\n"
								  "\tAI = {\n\t\t1,\n\t\t-2,\n\t};\n"
								  "\tAU2 = {\n\t\tuint2(7, -1),\n\t};\n"
								  "\tAF = {\n\t\t1.0000000e+00,\n\t};\n"
								  "\tAF3 = {\n\t\tfloat3(1.0000000e+00, 2.0000000e+00, 3.0000000e+00),\n\t};\n"
								  "\tAL = {\n\t\t\"$0000000B\",\n\t\tnull,\n\t\t\"$0000000A\",\n\t};\n"
								  "\tWave = Saw;\n"
								  "\tMask = 5;\n"
								  "\tAWave = {\n\t\tNoise,\n\t\t4,\n\t};\n"
								  "\tNamed = Fancy;\n"
								  "\tAlways = 0;\n"
								  "\tListed = {\n\t};\n"
								  "\tText = \"\";\n"
								  "}\n"
								  "CTextAll\t$0000000B\n"
								  "{\n"
								  "\tAlways = 0;\n"
								  "}\n";
	EXPECT_EQ(std::string(kExpected), r.m_Text);
	file->DeleteAllObjects();
}

TEST_F(TextWriter, HeaderLinesFollowTheGeneratorTag)
{
	struct SCase
	{
		u32 m_Tag;
		const char* m_Text;
	};
	const SCase kCases[] = {
		{HBO::Generator_None, "Version = 2.18.6.20573;\n"},
		{HBO::Generator_Editor, "Version = 2.18.6.20573;\nGenerator = EDITOR;\n"},
		{HBO::Generator_Baker, "Version = 2.18.6.20573;\nGenerator = BAKER;\n"},
		{0x12345678, "Version = 2.18.6.20573;\n"},
	};
	PBaseObjectFile file = File("empty.pkfx");
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Tag);
		file->SetGeneratorTag(c.m_Tag);
		const SResult r = WriteFile(*file);
		EXPECT_TRUE(r.m_Ok);
		EXPECT_EQ(std::string(c.m_Text), r.m_Text);
	}
}

TEST_F(TextWriter, DefaultsAndFlagsDecideWhichFieldsAreWritten)
{
	PBaseObjectFile file = File("defaults.pkfx");
	CTextAll* a = New(file.Get(), 0x1234ABCD);
	// -0.0 equals its default 0.0 by value.
	Set(a, "F2", CFloat2(-0.0f, 0.0f));
	Set(a, "Never", (s32)3);
	EXPECT_EQ("CTextAll\t$1234ABCD\n{\n\tAlways = 0;\n}\n", WriteObject(*a).m_Text);

	// Forced defaults: every field but the never-serialized and aliasing ones, links as null.
	const SResult forced = WriteObject(*a, true);
	EXPECT_TRUE(forced.m_Ok);
	EXPECT_NE(std::string::npos, forced.m_Text.find("\tL = null;\n"));
	EXPECT_NE(std::string::npos, forced.m_Text.find("\tF2 = float2(-0.0000000e+00, 0.0000000e+00);\n"));
	EXPECT_NE(std::string::npos, forced.m_Text.find("\tAI = {\n\t};\n"));
	EXPECT_NE(std::string::npos, forced.m_Text.find("\tListed = {\n\t\t1,\n\t\t2,\n\t};\n"));
	EXPECT_EQ(std::string::npos, forced.m_Text.find("Never"));
	EXPECT_EQ(std::string::npos, forced.m_Text.find("Alias"));

	// A lone value includes them, at indentation 0.
	EXPECT_EQ("3", WriteValue(*a, "Never").m_Text);
	EXPECT_EQ("{\n}", WriteValue(*a, "AI").m_Text);
	EXPECT_EQ("{\n\t1,\n\t2,\n}", WriteValue(*a, "Listed").m_Text);
	EXPECT_EQ("1.0000000e+00", WriteValue(*a, "F1").m_Text);
	EXPECT_EQ("null", WriteValue(*a, "L").m_Text);
	file->DeleteAllObjects();
}

TEST_F(TextWriter, NaNIsWrittenAsZeroWithOneWarningPerComponent)
{
	PBaseObjectFile file = File("nan.pkfx");
	CTextAll* a = New(file.Get(), 1);
	Set(a, "F3", CFloat3(FromBits(0x7FC00000), 1.0f, FromBits(0xFF800001)));
	const SResult r = WriteObject(*a);
	EXPECT_TRUE(r.m_Ok);
	EXPECT_NE(std::string::npos, r.m_Text.find("\tF3 = float3(0.0000000e+00, 1.0000000e+00, 0.0000000e+00);\n"));
	ASSERT_EQ(2u, r.m_Warnings.size());
	EXPECT_EQ("Cannot serialize NaN value: Using zero instead (raw NaN = 7FC00000)", r.m_Warnings[0]);
	EXPECT_EQ("Cannot serialize NaN value: Using zero instead (raw NaN = FF800001)", r.m_Warnings[1]);

	// A NaN equals no default, so the field is written even when its default is zero.
	Set(a, "F3", CFloat3(0.0f, 0.0f, 0.0f));
	Set(a, "F2", CFloat2(FromBits(0x7FC00000), 0.0f));
	EXPECT_NE(std::string::npos, WriteObject(*a).m_Text.find("\tF2 = float2(0.0000000e+00, 0.0000000e+00);\n"));
	file->DeleteAllObjects();
}

TEST_F(TextWriter, FloatTextsReadBackBitForBit)
{
	PBaseObjectFile file = File("floats.pkfx");
	CTextAll* a = New(file.Get(), 1);
	struct SCase
	{
		u32 m_Bits;
		const char* m_Text;
	};
	const SCase kCases[] = {
		{0x3F800000, "1.0000000e+00"},   // 1.0 keeps the eight-digit form
		{0x3DCCCCCD, "1.0000000e-01"},   // 0.1
		{0x447A0001, "1.00000006e+03"},  // eight digits give back 1000.0000
		{0x447A000C, "1.00000073e+03"},  //
		{0x00000001, "1.4012985e-45"},   // smallest denormal
		{0x007FFFFF, "1.1754942e-38"},   // largest denormal
		{0x7F7FFFFF, "3.4028235e+38"},   // largest float
		{0x7F800000, "inf"},             //
		{0xFF800000, "-inf"},            //
		{0x80000000, "-0.0000000e+00"},  //
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Text);
		Set(a, "F1", FromBits(c.m_Bits));
		const std::string text = WriteValue(*a, "F1").m_Text;
		EXPECT_EQ(std::string(c.m_Text), text);
		const float back = strtof(text.c_str(), nullptr);
		u32 bits;
		memcpy(&bits, &back, 4);
		EXPECT_EQ(c.m_Bits, bits);
	}

	// Sampled bit patterns of every finite float: the text reads back as the same bits in
	// the C library, and has nine digits only when eight do not.
	u32 state = 12345;
	u32 nineDigits = 0;
	for (u32 i = 0; i < 20000; ++i)
	{
		state = state * 1664525u + 1013904223u;
		const u32 bits = state;
		if ((bits & 0x7F800000u) == 0x7F800000u)
			continue;
		Set(a, "F1", FromBits(bits));
		const std::string text = WriteValue(*a, "F1").m_Text;
		const float back = strtof(text.c_str(), nullptr);
		u32 backBits;
		memcpy(&backBits, &back, 4);
		ASSERT_EQ(bits, backBits) << text;
		char eight[32];
		snprintf(eight, sizeof(eight), "%.7e", (double)FromBits(bits));
		const float backEight = strtof(eight, nullptr);
		// Eight digits are enough when both the C library and the text reader's scanner give
		// back the same bits.
		float scanned = 0.0f;
		CNumericScanner::UnsafeScanFloat(scanned, eight, eight + strlen(eight));
		const bool eightEnough = memcmp(&backEight, &bits, 4) == 0 && memcmp(&scanned, &bits, 4) == 0;
		ASSERT_EQ(eightEnough ? std::string(eight) : text, text);
		if (!eightEnough)
			++nineDigits;
	}
	EXPECT_GT(nineDigits, 0u); // the sample does hit values that need the ninth digit
	file->DeleteAllObjects();
}

// The writer never touches the process locale: a thread that formats numbers with the C
// library under a comma locale keeps seeing commas, and the writer keeps writing points.
TEST_F(TextWriter, FloatsIgnoreAndKeepTheLocaleWhileAnotherThreadFormats)
{
	char dir[] = "/tmp/qz_locale_XXXXXX";
	ASSERT_NE(nullptr, mkdtemp(dir));
	const std::string command = "localedef -i de_DE -f UTF-8 " + std::string(dir) + "/de_DE.UTF-8 >/dev/null 2>&1";
	const bool built = system(command.c_str()) == 0;
	const std::string previous = setlocale(LC_ALL, nullptr);
	// The locale is found through LOCPATH, read when a locale is set.
	setenv("LOCPATH", dir, 1);
	const bool set = built && setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
	unsetenv("LOCPATH");
	if (!set)
	{
		system((std::string("rm -rf ") + dir).c_str());
		GTEST_SKIP() << "no comma locale could be built (the 'locales' package provides its sources)";
	}
	const std::string global = setlocale(LC_ALL, nullptr);

	PBaseObjectFile file = File("locale.pkfx");
	CTextAll* a = New(file.Get(), 1);
	Set(a, "F3", CFloat3(1.5f, -0.25f, FromBits(0x447A0001)));

	std::atomic<bool> stop{false};
	std::atomic<u32> wrongTexts{0};
	std::atomic<u32> rounds{0};
	std::thread other([&]() {
		char text[32];
		while (!stop.load())
		{
			snprintf(text, sizeof(text), "%.1f", 1.5);
			if (strcmp(text, "1,5") != 0 || global != setlocale(LC_ALL, nullptr))
				++wrongTexts;
			++rounds;
		}
	});
	u32 badWrites = 0;
	for (u32 i = 0; i < 2000 || rounds.load() < 1000; ++i)
	{
		if (WriteValue(*a, "F3").m_Text != "float3(1.5000000e+00, -2.5000000e-01, 1.00000006e+03)")
			++badWrites;
	}
	stop = true;
	other.join();
	EXPECT_EQ(0u, badWrites);
	EXPECT_EQ(0u, wrongTexts.load());
	EXPECT_EQ(global, std::string(setlocale(LC_ALL, nullptr)));
	setlocale(LC_ALL, previous.c_str());
	system((std::string("rm -rf ") + dir).c_str());
	file->DeleteAllObjects();
}

TEST_F(TextWriter, LinksThatCannotBeWrittenFailTheWrite)
{
	// A target in another file would not resolve when the file is read back.
	PBaseObjectFile file = File("one.pkfx");
	PBaseObjectFile other = File("two.pkfx");
	CTextAll* a = New(file.Get(), 1);
	CTextAll* b = New(other.Get(), 2);
	Set(a, "L", LinkTo(b));
	Set(a, "I1", (s32)5);
	SResult r = WriteFile(*file);
	EXPECT_FALSE(r.m_Ok);
	ASSERT_EQ(1u, r.m_Errors.size());
	EXPECT_EQ("Text writer: cannot write field \"L\" of object 00000001", r.m_Errors[0]);
	// The statement is erased: the next one follows the previous line directly.
	EXPECT_EQ("Version = 2.18.6.20573;\nCTextAll\t$00000001\n{\n\tI1 = 5;\n\tAlways = 0;\n}\n", r.m_Text);
	// Outside a file write (copy and paste), the UID is what the text carries.
	EXPECT_TRUE(WriteObject(*a).m_Ok);

	// A target without a UID cannot be named at all; arrays fail the same way.
	PBaseObject bare = CTextAll::m_Handler->NewBareObject();
	Set(a, "L", HBO::CLink());
	Set(a, "AL", Array<HBO::CLink>({LinkTo(b), HBO::CLink(bare)}));
	r = WriteObject(*a);
	EXPECT_FALSE(r.m_Ok);
	EXPECT_EQ(std::string::npos, r.m_Text.find("AL"));
	EXPECT_FALSE(WriteValue(*a, "AL").m_Ok);
	Set(a, "AL", HBO::TFieldArray<HBO::CLink>());
	file->DeleteAllObjects();
	other->DeleteAllObjects();
}

TEST_F(TextWriter, AStreamThatRefusesBytesFailsTheWrite)
{
	PBaseObjectFile file = File("short.pkfx");
	CTextAll* a = New(file.Get(), 1);
	Set(a, "S", CString("a long enough string value"));
	for (u32 size : {0u, 10u, 30u, 60u})
	{
		SCOPED_TRACE(size);
		std::vector<u8> buffer(size + 1);
		HBO::CSerializerText serializer;
		CMessageStream messages;
		CMemoryStream stream(buffer.data(), size);
		EXPECT_FALSE(serializer.WriteFile(stream, *file, messages, false));
		CMemoryStream objectStream(buffer.data(), size);
		EXPECT_FALSE(serializer.WriteObject(objectStream, *a, messages, false));
	}
	file->DeleteAllObjects();
}

TEST_F(TextWriter, UnicodeAndLocalizedStringsAreWrittenAsUTF8)
{
	PBaseObjectFile file = File("strings.pkfx");
	CBaseObject* o = CTextStrings::m_Handler->NewObject(nullptr, file.Get(), 3).Get();
	// An empty localized string equals its default: left out.
	EXPECT_EQ("CTextStrings\t$00000003\n{\n}\n", WriteObject(*o).m_Text);

	Set(o, "U", CStringUnicode::FromUTF8("caf\xC3\xA9 \"\\\tx"));
	CStringLocalized loc;
	ASSERT_TRUE(loc.Insert(CStringLocalized::MakeKey("fra"), CStringUnicode::FromUTF8("\xC3\xA9t\xC3\xA9 'x'")));
	ASSERT_TRUE(loc.Insert(CStringLocalized::MakeKey("eng"), CStringUnicode::FromUTF8("summer")));
	Set(o, "Loc", loc);
	HBO::TFieldArray<CStringUnicode> texts;
	texts.PushBack(CStringUnicode::FromUTF8("a"));
	texts.PushBack(CStringUnicode());
	Set(o, "AU", texts);
	HBO::TFieldArray<CStringLocalized> locs;
	locs.PushBack(loc);
	Set(o, "ALoc", locs);

	// Entries in stored order (increasing code); arrays of localized strings are never written.
	const SResult r = WriteObject(*o);
	EXPECT_TRUE(r.m_Ok);
	EXPECT_EQ("CTextStrings\t$00000003\n{\n"
			  "\tU = \"caf\xC3\xA9 \\\"\\\\\tx\";\n"
			  "\tLoc = {\n\t\t\"@eng:summer\",\n\t\t\"@fra:\xC3\xA9t\xC3\xA9 \\'x\\'\",\n\t};\n"
			  "\tAU = {\n\t\t\"a\",\n\t\t\"\",\n\t};\n"
			  "}\n",
			  r.m_Text);
	// A lone value stands at indentation 0; an array of localized strings cannot be written.
	EXPECT_EQ("{\n\t\"@eng:summer\",\n\t\"@fra:\xC3\xA9t\xC3\xA9 \\'x\\'\",\n}", WriteValue(*o, "Loc").m_Text);
	EXPECT_FALSE(WriteValue(*o, "ALoc").m_Ok);
	Set(o, "Loc", CStringLocalized());
	EXPECT_EQ("{\n}", WriteValue(*o, "Loc").m_Text);
	file->DeleteAllObjects();
}
