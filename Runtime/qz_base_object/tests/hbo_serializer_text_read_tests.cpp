//----------------------------------------------------------------------------
// hbo_serializer_text_read_tests.cpp - reading the text object format: the
// value scanners of every field type with their messages, the header lines,
// object blocks and whole files, and reads over buffers that end exactly at
// the last byte of the text (no terminator after it).
//----------------------------------------------------------------------------
#include "hbo_test_classes.h"
#include "../testing/hbo_all_types.h"
#include "qz_base_object/hbo_serializer_text.h"
#include "qz_base_object/hbo_serializer_text_read.h"
#include "kr_messages.h"
#include "kr_streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace QuarzelFX
{
	namespace TextReadTest
	{
		enum EOp : u32
		{
			Op_AddSub = 1,
			Op_Add = 2,
		};

		class CValues : public CBaseObject
		{
			HBO_CLASS(CValues, CBaseObject);

		public:
			HBO_MEMBER(CString, S);
			HBO_MEMBER(bool, B1);
			HBO_MEMBER(CBool2, B2);
			HBO_MEMBER(CBool3, B3);
			HBO_MEMBER(s32, I1);
			HBO_MEMBER(CInt2, I2);
			HBO_MEMBER(u32, U1);
			HBO_MEMBER(CUint2, U2);
			HBO_MEMBER(float, F1);
			HBO_MEMBER(CFloat3, F3);
			HBO_MEMBER(HBO::CLink, L);
			HBO_MEMBER(HBO::TFieldArray<CString>, AS);
			HBO_MEMBER(HBO::TFieldArray<s32>, AI);
			HBO_MEMBER(HBO::TFieldArray<CFloat3>, AF3);
			HBO_MEMBER(HBO::TFieldArray<CBool2>, AB2);
			HBO_MEMBER(HBO::TFieldArray<HBO::CLink>, AL);
			HBO_MEMBER(EOp, OpLong);  // AddSub listed before Add
			HBO_MEMBER(EOp, OpShort); // Add listed before AddSub
			HBO_MEMBER(u32, Mask);    // named values, but a bit mask: numbers only
			HBO_MEMBER(CString, Mode); // named strings
			HBO_MEMBER(HBO::TFieldArray<u32>, AOp);
			HBO_MEMBER(s32, Hidden);   // never serialized
			HBO_MEMBER(CStringUnicode, SU);
			HBO_MEMBER(CStringLocalized, SL);
			HBO_MEMBER(HBO::TFieldArray<CStringUnicode>, ASU);
			HBO_MEMBER(HBO::TFieldArray<CStringLocalized>, ASL);
			HBO_MEMBER(CStringLocalized, Greeting); // named localized values
		};
		HBO_CLASS_DEFINITION_BEGIN(CValues)
			using namespace HBO::Properties;
			HBO_FIELD(S);
			HBO_FIELD(B1);
			HBO_FIELD(B2);
			HBO_FIELD(B3);
			HBO_FIELD(I1);
			HBO_FIELD(I2);
			HBO_FIELD(U1);
			HBO_FIELD(U2);
			HBO_FIELD(F1)[DefaultValue(1.0f)];
			HBO_FIELD(F3);
			HBO_FIELD(L);
			HBO_FIELD(AS);
			HBO_FIELD(AI);
			HBO_FIELD(AF3);
			HBO_FIELD(AB2);
			HBO_FIELD(AL);
			HBO_FIELD(OpLong)[GTT("AddSub", Op_AddSub), GTT("Add", Op_Add)];
			HBO_FIELD(OpShort)[GTT("Add", Op_Add), GTT("AddSub", Op_AddSub)];
			HBO_FIELD(Mask)[GTT("Low", 1u), GTT("High", 2u), Caracs(HBO::Caracs_BitMask)];
			HBO_FIELD(Mode)[GTT("Fast", "fast"), GTT("Slow", "slow")];
			HBO_FIELD(AOp)[GTT("One", 1u), GTT("Two", 2u)];
			HBO_FIELD(Hidden)[NeverSerialize()];
			HBO_FIELD(SU);
			HBO_FIELD(SL)[DefaultValue(CStringLocalized::kKeyEnglish, L"default")];
			HBO_FIELD(ASU);
			HBO_FIELD(ASL);
			HBO_FIELD(Greeting)[GTT("Hello", CStringLocalized(CStringLocalized::kKeyEnglish, CStringUnicode::FromAscii("hello"))),
								GTT("Bye", CStringLocalized(CStringLocalized::MakeKey("fra"), CStringUnicode::FromAscii("salut")))];
		HBO_CLASS_DEFINITION_END
	}
}

using namespace QuarzelFX;
using namespace QuarzelFX::TextReadTest;

namespace
{
	typedef std::vector<std::string> Lines;

	// Messages as "I:", "W:" or "E:" followed by the text.
	Lines MessagesOf(const CMessageStream& messages)
	{
		Lines out;
		for (const CMessageStream::SMessage& m : messages.Messages())
		{
			const char* level = m.m_Level == CMessageStream::Error ? "E:" : m.m_Level == CMessageStream::Warning ? "W:" : "I:";
			out.push_back(level + std::string(m.m_Message.Data() != nullptr ? m.m_Message.Data() : ""));
		}
		return out;
	}

	u32 RawUID(const HBO::CLink& link)
	{
		u64 raw = 0;
		memcpy(&raw, (const void*)&link, sizeof(link));
		return (u32)raw;
	}

	std::string Num(float f)
	{
		char text[32];
		snprintf(text, sizeof(text), "%.9g", f);
		return text;
	}

	template <typename V>
	std::string Lanes(const V& v, u32 n)
	{
		std::string out;
		const auto* lanes = reinterpret_cast<const typename HBO::TFieldTypeTraits<V>::LaneType*>(&v);
		for (u32 i = 0; i < n; ++i)
		{
			if (i != 0)
				out += ",";
			if constexpr (std::is_same<typename HBO::TFieldTypeTraits<V>::LaneType, float>::value)
				out += Num(lanes[i]);
			else
				out += std::to_string(lanes[i]);
		}
		return out;
	}

	std::string ShowElement(const CString& v) { return v.Data() != nullptr ? v.Data() : ""; }
	std::string ShowElement(bool v) { return v ? "1" : "0"; }
	std::string ShowElement(s32 v) { return std::to_string(v); }
	std::string ShowElement(u32 v) { return std::to_string(v); }
	std::string ShowElement(float v) { return Num(v); }
	std::string ShowElement(const CBool2& v) { return Lanes(v, 2); }
	std::string ShowElement(const CBool3& v) { return Lanes(v, 3); }
	std::string ShowElement(const CInt2& v) { return Lanes(v, 2); }
	std::string ShowElement(const CUint2& v) { return Lanes(v, 2); }
	std::string ShowElement(const CFloat3& v) { return Lanes(v, 3); }
	std::string ShowElement(const CStringUnicode& v) { return ShowElement(v.ToUTF8()); }
	// Mappings as "xyz:text" joined by ";".
	std::string ShowElement(const CStringLocalized& v)
	{
		std::string out;
		for (u32 i = 0; i < v.Count(); ++i)
		{
			const u32 key = v.MappingAt(i).m_Key;
			out += (i != 0 ? ";" : "") + std::string(1, (char)(key >> 16)) + (char)(key >> 8) + (char)key + ":" +
				   ShowElement(v.MappingAt(i).m_String);
		}
		return out;
	}
	std::string ShowElement(const HBO::CLink& v)
	{
		char text[16];
		snprintf(text, sizeof(text), "$%08X", RawUID(v));
		return text;
	}

	template <typename T>
	std::string ShowAs(const void* storage, bool isArray)
	{
		if (!isArray)
			return ShowElement(*static_cast<const T*>(storage));
		const HBO::TFieldArray<T>& array = *static_cast<const HBO::TFieldArray<T>*>(storage);
		std::string out = "[";
		for (u32 i = 0; i < array.Count(); ++i)
			out += (i != 0 ? "|" : "") + ShowElement(array[i]);
		return out + "]";
	}

	// The value of a field as compact text: lanes joined by ",", array elements in [a|b],
	// links as their raw UID.
	std::string Show(const CBaseObject* object, u32 field)
	{
		const HBO::SGenericType type = object->GetFieldType(field);
		const void* v = object->_UnsafeGetField(field);
		switch (type.SubType())
		{
		case HBO::GenericType_String: return ShowAs<CString>(v, type.IsArray());
		case HBO::GenericType_StringUnicode: return ShowAs<CStringUnicode>(v, type.IsArray());
		case HBO::GenericType_StringLocalized: return ShowAs<CStringLocalized>(v, type.IsArray());
		case HBO::GenericType_Bool: return ShowAs<bool>(v, type.IsArray());
		case HBO::GenericType_Bool2: return ShowAs<CBool2>(v, type.IsArray());
		case HBO::GenericType_Bool3: return ShowAs<CBool3>(v, type.IsArray());
		case HBO::GenericType_Int: return ShowAs<s32>(v, type.IsArray());
		case HBO::GenericType_Int2: return ShowAs<CInt2>(v, type.IsArray());
		case HBO::GenericType_Uint: return ShowAs<u32>(v, type.IsArray());
		case HBO::GenericType_Uint2: return ShowAs<CUint2>(v, type.IsArray());
		case HBO::GenericType_Float: return ShowAs<float>(v, type.IsArray());
		case HBO::GenericType_Float3: return ShowAs<CFloat3>(v, type.IsArray());
		case HBO::GenericType_Link: return ShowAs<HBO::CLink>(v, type.IsArray());
		default: return "?";
		}
	}

	// A copy of `text` in a heap block of exactly its length: any read past the last byte is
	// caught by AddressSanitizer.
	struct SExactBuffer
	{
		explicit SExactBuffer(const std::string& text) : m_Size(text.size())
		{
			m_Data = static_cast<char*>(malloc(m_Size != 0 ? m_Size : 1));
			memcpy(m_Data, text.data(), m_Size);
		}
		~SExactBuffer() { free(m_Data); }
		SExactBuffer(const SExactBuffer&) = delete;
		SExactBuffer& operator=(const SExactBuffer&) = delete;
		char* m_Data;
		size_t m_Size;
	};

	class TextReader : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite() { ASSERT_TRUE(CValues::RegisterHandler()); }
		static void TearDownTestSuite() { CValues::UnregisterHandler(); }
		void SetUp() override { HBO::SetSerializerFactory(HBO::Read_Text, &HBO::CSerializerText::New); }

		static u32 Field(const char* name)
		{
			PBaseObject object = New();
			return object->GetFieldIndex(CStringView(name, (u32)strlen(name))).Get();
		}
		static PBaseObject New() { return CValues::m_Handler->NewBareObject(); }

		struct SParse
		{
			bool m_Ok;
			std::string m_Value;
			Lines m_Messages;
		};
		// Parses `text` into `field` of a fresh object, from an exact-size buffer.
		static SParse Parse(const char* field, const std::string& text)
		{
			PBaseObject object = New();
			const u32 id = object->GetFieldIndex(CStringView(field, (u32)strlen(field))).Get();
			CMessageStream messages;
			SExactBuffer buffer(text);
			SParse out;
			out.m_Ok = HBO::ParseField(object.Get(), id, buffer.m_Data, (u32)buffer.m_Size, 0, messages);
			out.m_Value = Show(object.Get(), id);
			out.m_Messages = MessagesOf(messages);
			HBO::CInternals::Unlinked_RawClearAllLinks(TMemoryView<const PBaseObject>(&object, 1));
			return out;
		}

		// Holds the objects read with their links until it goes (links are then dropped, so
		// that link cycles do not keep the objects alive).
		struct SRead
		{
			SRead() {}
			SRead(SRead&&) = default;
			~SRead()
			{
				HBO::CInternals::Unlinked_DropAllLinks(TMemoryView<const PBaseObject>(m_Objects.data(), (u32)m_Objects.size()));
			}
			bool m_Ok = false;
			Lines m_Messages;
			std::vector<PBaseObject> m_Objects;
			SEngineVersion m_Version;
			u32 m_Generator = 0;
		};
		// Reads a whole text with a fresh serializer, from an exact-size buffer.
		static SRead Read(const std::string& text)
		{
			SRead out;
			HBO::CSerializerText serializer;
			HBO::SReadRawFile raw;
			HBO::ISerializer::SReadLocalContext local;
			local.m_LocalFilePath = "test.pkfx";
			CMessageStream messages;
			SExactBuffer buffer(text);
			HBO::CConstMemoryStream stream(buffer.m_Data, (u32)buffer.m_Size);
			out.m_Ok = serializer.ReadFile(raw, local, stream, messages);
			out.m_Messages = MessagesOf(messages);
			out.m_Version = raw.m_FileVersion;
			out.m_Generator = raw.m_Generator;
			if (!out.m_Ok)
				HBO::CInternals::Unlinked_RawClearAllLinks(raw.m_Objects.View());
			for (u32 i = 0; i < raw.m_Objects.Count(); ++i)
				out.m_Objects.push_back(raw.m_Objects[i]);
			raw.m_Objects.Clean();
			return out;
		}

		static bool Has(const Lines& lines, const std::string& line)
		{
			for (const std::string& l : lines)
			{
				if (l == line)
					return true;
			}
			return false;
		}
		static bool HasErrors(const Lines& lines)
		{
			for (const std::string& l : lines)
			{
				if (l.compare(0, 2, "E:") == 0)
					return true;
			}
			return false;
		}
		static std::string Join(const Lines& lines)
		{
			std::string out;
			for (const std::string& l : lines)
				out += l + "\n";
			return out;
		}
	};
}

namespace
{
	// One value text parsed into a field: the result, the value (as Show prints it) and the
	// messages; kAnyMessages leaves the messages unchecked.
	const char* const kAnyMessages = "*";
	struct SValueCase
	{
		const char* m_Field;
		std::string m_Text;
		bool m_Ok;
		const char* m_Value;
		const char* m_Messages; // every message, one per line; null for none
	};

	class TextReaderValues : public TextReader
	{
	protected:
		template <size_t N>
		static void Check(const SValueCase (&cases)[N])
		{
			for (const SValueCase& c : cases)
			{
				SCOPED_TRACE(std::string(c.m_Field) + " <- " + c.m_Text);
				const SParse r = Parse(c.m_Field, c.m_Text);
				EXPECT_EQ(r.m_Ok, c.m_Ok);
				EXPECT_EQ(r.m_Value, c.m_Value);
				if (c.m_Messages != kAnyMessages)
				{
					EXPECT_EQ(Join(r.m_Messages), c.m_Messages != nullptr ? std::string(c.m_Messages) + "\n" : std::string());
				}
			}
		}
	};
}

//----------------------------------------------------------------------------
// Value scanners

TEST_F(TextReaderValues, ScalarValues)
{
	static const SValueCase kCases[] = {
		// numbers: the kernel's scanners, whatever follows a complete value is ignored
		{"F1", "1.5abc", true, "1.5", nullptr},
		{"F1", " -2.5e3 ", true, "-2500", nullptr},
		{"F1", ".25", true, "0.25", nullptr},
		{"F1", "-inf", true, "-inf", nullptr},
		{"F1", "x", false, "1", "E:Text loader: Syntax error in [float]: \"x\", expecting \"f0\", with 'f0' a floating-point number"},
		{"I1", "0x10", true, "16", nullptr},
		{"I1", "0b101", true, "5", nullptr},
		{"I1", "  -7  ", true, "-7", nullptr},
		{"I1", "abc", false, "0", "E:Text loader: Syntax error in [int]: \"abc\", expecting \"i0\", with 'i0' a 32-bits integer"},
		{"U1", "-1", true, "4294967295", nullptr},
		{"U1", "", false, "0", "E:Text loader: Syntax error in [unsigned int]: \"\", expecting \"u0\", with 'u0' a 32-bits unsigned integer"},
		// booleans: words in any case; 0 and 1 only before ")"
		{"B1", "TRUE", true, "1", nullptr},
		{"B1", "fAlSe", true, "0", nullptr},
		{"B1", "1", false, "0", nullptr},
		{"B1", "1 )", true, "1", nullptr},
		{"B1", "2)", false, "0", "W:unexpected expression: \"2)\", expecting [bool]"},
		{"B1", "tru", false, "0", nullptr},
		// strings: quoted or bare, unescaped
		{"S", "\"a\\tb\\\"c\\\\\"", true, "a\tb\"c\\", nullptr},
		{"S", "\"line\nbreak\" trailing", true, "line\nbreak", nullptr},
		{"S", "bare\\;word;", true, "bare;word", nullptr},
		{"S", "\"\"", true, "", nullptr},
		{"S", "\"abc", true, "abc", "W:parse error (c4): unexpected end of file, missing \""},
		{"S", "(x)", false, "", nullptr},
		// links: raw UIDs until resolution
		{"L", "null", true, "$00000000", nullptr},
		{"L", "$0A1B2C3D", true, "$0A1B2C3D", nullptr},
		{"L", "\"$0a1b2c3d\"", true, "$0A1B2C3D", nullptr},
		{"L", "$12 ", true, "$00000012", nullptr},
		{"L", "$00000000", false, "$00000000", "W:Link parse error: 00000000 is not a valid object UID"},
		{"L", "$FFFFFFFF", false, "$00000000", "W:Link parse error: FFFFFFFF is not a valid object UID"},
		{"L", "$G1", false, "$00000000", "W:Link parse error: ill-formed UID"},
		{"L", "\"$\"", false, "$00000000", "W:Link parse error: ill-formed UID"},
		{"L", "$,", false, "$00000000", "W:syntax error (c1): invalid character for a block link: ','"},
		{"L", "$", false, "$00000000", "W:parse error (c1): unexpected end of file"},
		{"L", "00000001", false, "$00000000", "W:Link parse error: expecting '$'"},
		{"L", "\"$00000001", false, "$00000000", "W:Link parse error: mismatching quote: \""},
		{"L", "Null", false, "$00000000", "W:Link parse error: expecting '$'"},
	};
	Check(kCases);
}

TEST_F(TextReaderValues, VectorValues)
{
	static const SValueCase kCases[] = {
		{"F3", "float3( 1 , 2.5 ,-3e2 )", true, "1,2.5,-300", nullptr},
		{"F3", "float3(1,2,3)junk", true, "1,2,3", nullptr},
		{"F3", "float3(1,2)", false, "0,0,0",
		 "W:syntax error in [float3(]: \"float3(1,2)\", expecting \"float3((i0,i1)\", with 'i0' and 'i1' two 32-bits integers"},
		{"F3", "Float3(1,2,3)", false, "0,0,0", "W:unexpected expression: \"Float3(1,2,3)\", expecting [float3(];"},
		{"F3", "flo", false, "0,0,0", "W:unexpected expression: \"flo\", expecting [float3(];"},
		{"I2", "int2( -1,0x10 )", true, "-1,16", nullptr},
		{"I2", "int2(1,2", false, "0,0",
		 "W:syntax error in [int2(]: \"int2(1,2\", expecting \"int2((i0,i1)\", with 'i0' and 'i1' two 32-bits integers"},
		{"U2", "uint2(1, -1)", true, "1,4294967295", nullptr},
		{"U2", "int2(1, 2)", false, "0,0", "W:unexpected expression: \"int2(1, 2)\", expecting [uint2(];"},
		// bool components: words, or a number followed by ")"
		{"B2", "bool2(true, 1)", true, "1,1", nullptr},
		{"B2", "bool2(TRUE ,false )", true, "1,0", nullptr},
		{"B2", "bool2(1, true)", false, "0,0",
		 "W:syntax error in [bool2(]: \"bool2(1, true)\", expecting \"bool2((i0,i1)\", with 'i0' and 'i1' two 32-bits integers"},
		{"B2", "bool2( true, true)", false, "0,0",
		 "W:syntax error in [bool2(]: \"bool2( true, true)\", expecting \"bool2((i0,i1)\", with 'i0' and 'i1' two 32-bits integers"},
		{"B3", "bool3(false,\ttrue, 0)", true, "0,1,0", nullptr},
	};
	Check(kCases);
	// The vector syntax warning quotes at most 63 characters of the text.
	const std::string longText = "int2(1," + std::string(100, ' ') + "x)";
	const SParse r = Parse("I2", longText);
	ASSERT_EQ(r.m_Messages.size(), 1u);
	EXPECT_NE(r.m_Messages[0].find("\"" + longText.substr(0, 63) + "\""), std::string::npos);
}

TEST_F(TextReaderValues, ArrayValues)
{
	static const SValueCase kCases[] = {
		{"AI", "{1 2,3 ,\n}", true, "[1|2|3]", nullptr},
		{"AI", "{}", true, "[]", nullptr},
		{"AI", "{ \t }", true, "[]", nullptr},
		{"AI", "{1, x}", false, "[1]", kAnyMessages},
		{"AI", "{1,,2}", false, "[1]", kAnyMessages},
		{"AI", "1, 2", false, "[]", kAnyMessages},
		{"AI", "{1, 2", true, "[1|2]", nullptr},
		// a bare string element keeps a comma written right after it
		{"AS", "{abc, def}", true, "[abc,|def]", nullptr},
		{"AS", "{\"abc\", \"d\\\"ef\",}", true, "[abc|d\"ef]", nullptr},
		{"AF3", "{float3(1,2,3), float3(4, 5, 6)}", true, "[1,2,3|4,5,6]", nullptr},
		{"AB2", "{bool2(true, 1), bool2(false,false)}", true, "[1,1|0,0]", nullptr},
		// named elements
		{"AOp", "{One, 2, Two}", true, "[1|2|2]", nullptr},
		{"AOp", "{One, 3}", false, "[1]", kAnyMessages},
		// link elements hold raw UIDs; after a failure the remaining ones are cleared
		{"AL", "{$00000001, null, \"$00000002\"}", true, "[$00000001|$00000000|$00000002]", nullptr},
		{"AL", "{$00000001, $00000000}", false, "[$00000000]", kAnyMessages},
	};
	Check(kCases);
}

TEST_F(TextReaderValues, UnicodeAndLocalizedStrings)
{
	static const SValueCase kCases[] = {
		// 16-bit strings: unescaped, then decoded from UTF-8
		{"SU", "\"h\xC3\xA9llo\\n\xF0\x9F\x98\x80\"", true, "h\xC3\xA9llo\n\xF0\x9F\x98\x80", nullptr},
		{"SU", "bare\\;", true, "bare;", nullptr},
		{"SU", "\"\"", true, "", nullptr},
		{"ASU", "{a, \"b c\"}", true, "[a,|b c]", nullptr},
		// localized strings: "@xyz:" entries, codes lower-cased, a later entry of a code wins
		{"SL", "{\n\t\t\"@eng:hello\",\n\t\t\"@FRA:bonjour \\\"toi\\\"\",\n\t}", true, "eng:hello;fra:bonjour \"toi\"", nullptr},
		{"SL", "{@eng:abc, @fra:x}", true, "eng:abc,;fra:x", nullptr},
		{"SL", "{\"@eng:one\" \"@eng:two\"}", true, "eng:two", nullptr},
		{"SL", "{\"@eng:one\", \"@eng:\"}", true, "", nullptr},
		{"SL", "{}", true, "", nullptr},
		{"SL", "\"plain\"", true, "eng:plain", "W:Text loader: Expected localized string, got regular string \"plain\"..."},
		{"SL", "{\"eng:x\"}", false, "", nullptr},
		{"SL", "{\"@en:x\"}", false, "", nullptr},
		{"SL", "{(}", false, "", nullptr},
		{"SL", "x", false, "", nullptr}, // cleared first; a block resets it to its default
		// arrays of localized strings are not read
		{"ASL", "{}", false, "[]", nullptr},
		// named localized values: a name, or a literal equal to a value
		{"Greeting", "Bye", true, "fra:salut", nullptr},
		{"Greeting", "{\"@ENG:hello\"}", true, "eng:hello", nullptr},
		{"Greeting", "{\"@eng:other\"}", false, "eng:hello", "E:Text loader: Unexpected enum value: \"{\"@eng:other\"\""},
	};
	Check(kCases);
}

TEST_F(TextReaderValues, NamedValues)
{
	static const SValueCase kCases[] = {
		// the first name that begins with the identifier wins
		{"OpLong", "Add", true, "1", nullptr},
		{"OpLong", "AddSub", true, "1", nullptr},
		{"OpShort", "Add", true, "2", nullptr},
		{"OpShort", "AddSub", true, "1", nullptr},
		{"OpShort", "AddS", true, "1", nullptr},
		{"OpShort", "Ad;", true, "2", nullptr},
		// a literal must be one of the values
		{"OpShort", "1", true, "1", nullptr},
		{"OpShort", "7", false, "2", "E:Text loader: Unexpected enum value: \"7\""},
		{"OpShort", "AddMul", false, "2", kAnyMessages}, // two messages, checked below
		// bit masks take numbers only
		{"Mask", "3", true, "3", nullptr},
		{"Mask", "Low", false, "1", kAnyMessages}, // the first named value is the default
		// named strings: names, or a literal equal to a value (case matters)
		{"Mode", "Slow", true, "slow", nullptr},
		{"Mode", "\"fast\"", true, "fast", nullptr},
		{"Mode", "\"Fast\"", false, "fast", "E:Text loader: Unexpected enum value: \"\"Fast\"\""},
	};
	Check(kCases);
	// A name that matches nothing is then scanned as a literal: the type's error comes first.
	const SParse r = Parse("OpShort", "AddMul");
	EXPECT_EQ(Join(r.m_Messages),
			  "E:Text loader: Syntax error in [unsigned int]: \"AddMul\", expecting \"u0\", with 'u0' a 32-bits unsigned integer\n"
			  "E:Text loader: Unexpected enum value: \"(null)\"\n");
}

TEST_F(TextReader, SyntaxWarningForms)
{
	struct SCase
	{
		const char* m_Text;
		int m_Index;
		const char* m_ForWhat;
		const char* m_Expected;
		const char* m_Message;
	};
	static const SCase kCases[] = {
		{"ab", 2, " for a block name", "missing ';'", "parse error (c2): unexpected end of file, missing ';'"},
		{"ab", 2, "", nullptr, "parse error (c2): unexpected end of file"},
		{"a b", 1, " for a block type", "expected: '='", "syntax error (c1): invalid character for a block type: ' ', expected: '='"},
		{"\t", 0, nullptr, nullptr, "syntax error (c0): invalid character: '\t'"},
		{"\x01", 0, " for a block link", nullptr, "syntax error (c0): invalid character for a block link: (ASCII 1)"},
		{"\xE9", 0, "", "missing \"", "syntax error (c0): invalid character: (ASCII -23), missing \""},
	};
	for (const SCase& c : kCases)
	{
		CMessageStream messages;
		HBO::Error_UnexpectedChar(c.m_Text, c.m_Index, c.m_ForWhat, c.m_Expected, messages);
		EXPECT_EQ(Join(MessagesOf(messages)), std::string("W:") + c.m_Message + "\n");
	}
	// Character rules.
	const std::string nodeFirst = "#$%'*+./:<>?@[\\]^~_aZ09";
	for (int c = 0; c < 256; ++c)
	{
		const bool expectedNode = c != 0 && nodeFirst.find((char)c) != std::string::npos;
		const bool isAlnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
		EXPECT_EQ(HBO::IsNodeNameFirstCharValid((char)c), expectedNode || isAlnum) << c;
		const bool linkEnd = c == ',' || c == ';' || c == '}' || c == ' ' || (c >= 9 && c <= 13);
		EXPECT_EQ(HBO::IsLinkCharValid((char)c), !linkEnd) << c;
	}
}

//----------------------------------------------------------------------------
// Header lines

TEST_F(TextReader, HeaderProbes)
{
	struct SBom
	{
		std::string m_Bytes;
		u32 m_Result;
	};
	const SBom boms[] = {{"\xEF\xBB\xBFx", 3}, {"\xEF\xBB\xBF", 3}, {"\xEF\xBB", 0}, {"\xFF\xFE", 2},
						 {"\xFE\xFFxx", 2},    {"\xFF", 0},         {"ab", 0}};
	for (const SBom& b : boms)
		EXPECT_EQ(HBO::SkipBOM(b.m_Bytes.data(), (u32)b.m_Bytes.size()), b.m_Result) << b.m_Bytes;

	struct SVersion
	{
		const char* m_Text;
		u32 m_Consumed;
		SEngineVersion m_Version;
	};
	const SEngineVersion untouched(0x12345);
	const SVersion versions[] = {
		{"Version = 2.18.6.20573;\n", 23, SEngineVersion(2, 18, 6, 20573)},
		{"vERSION=1.9.0.0 ;", 17, SEngineVersion(1, 9, 0, 0)},
		{"Version\t=\t7.31.63.262143;", 25, SEngineVersion(7, 31, 63, 262143)},
		{" Version = 2.18.6.20573;", 0, untouched},
		{"Version = 2.18.6.20573.1;", 0, untouched},
		{"Version = 8.0.0.0;", 0, untouched},
		{"Version = 2.18.6.20573", 0, untouched},
		{"Versions = 2.18.6.20573;", 0, untouched},
	};
	for (const SVersion& v : versions)
	{
		SEngineVersion out = untouched;
		EXPECT_EQ(HBO::ReadFileVersionIFP(v.m_Text, out), v.m_Consumed) << v.m_Text;
		EXPECT_EQ(out, v.m_Version) << v.m_Text;
	}

	struct SGenerator
	{
		const char* m_Text;
		u32 m_Consumed;
		u32 m_Tag;
	};
	const SGenerator generators[] = {
		{"Generator = EDITOR;\nX", 20, 0x54494445},
		{"generator = BAKER;\r\nX", 20, 0x454B4142},
		{"GENERATOR = Ab;\n\nX", 16, 0x6241},
		{"Generator = X_1;", 16, 0x315F58},
		{"Generator=EDITOR;", 0, 7},
		{"Generator = ;", 0, 7},
		{"Generator = EDITOR", 0, 7},
	};
	for (const SGenerator& g : generators)
	{
		u32 tag = 7;
		EXPECT_EQ(HBO::ReadFileGeneratorIFP(g.m_Text, tag), g.m_Consumed) << g.m_Text;
		EXPECT_EQ(tag, g.m_Tag) << g.m_Text;
	}

	CMessageStream messages;
	const CInt2 position = HBO::FindAndExtractEditorPosition(
		CString("\n;Name = \"a;b\";\n\tWorkspacePosition = int2(-3, 12);"), messages);
	EXPECT_EQ(position.x(), -3);
	EXPECT_EQ(position.y(), 12);
	const CInt2 none = HBO::FindAndExtractEditorPosition(CString("Name = 1; Other = 2;"), messages);
	EXPECT_EQ(none.x(), 0);
	EXPECT_TRUE(messages.Empty());
}

//----------------------------------------------------------------------------
// Files and object blocks

TEST_F(TextReader, HandWrittenFile)
{
	const std::string text =
		"\xEF\xBB\xBF#!/usr/bin/env qz \\\n continued\r\n"
		"VERSION=2.18.6.20573 ;\n"
		"\n\t\n"
		"Generator = EDITOR;\n"
		"\n"
		"CValues $00000001\n"
		"{\n"
		"\tS = \"first\" ;\n"
		"\t;\n"
		"\tI1 = 1; I1 = 2 ;;\n"
		"\tAI = {\n\t\t1,\n\t\t2,\n\t};\n"
		"\tL = \"$00000002\";\n"
		"\tAL = {$00000002, $00000001, $00000099};\n"
		"\tUnknown = {nested; \"}\"};\n"
		"}\n"
		"\n"
		"CValues \"$0000000a\"{F1=2;L=$00000001;}"
		"CValues\t$00000002\n{\n}";
	const SRead r = Read(text);
	ASSERT_TRUE(r.m_Ok) << Join(r.m_Messages);
	EXPECT_EQ(r.m_Version, SEngineVersion(2, 18, 6, 20573));
	EXPECT_EQ(r.m_Generator, (u32)HBO::Generator_Editor);
	EXPECT_EQ(Join(r.m_Messages), "I:Text loader: Text stream starts with an UTF8 header, skipping\n"
								  "I:Text loader: Text stream starts with a '#'. assuming Unix SheBang, skipping\n"
								  "W:Text loader: Skipping unknown field \"Unknown\"...\n");
	ASSERT_EQ(r.m_Objects.size(), 3u);
	const CValues* a = static_cast<const CValues*>(r.m_Objects[0].Get());
	const CValues* b = static_cast<const CValues*>(r.m_Objects[1].Get());
	const CValues* c = static_cast<const CValues*>(r.m_Objects[2].Get());
	EXPECT_EQ(a->UID(), 1u);
	EXPECT_EQ(b->UID(), 10u);
	EXPECT_EQ(c->UID(), 2u);
	EXPECT_STREQ(a->m_S.Data(), "first");
	EXPECT_EQ(a->m_I1, 2); // the later statement wins
	EXPECT_EQ(Show(a, Field("AI")), "[1|2]");
	EXPECT_EQ(b->m_F1, 2.0f);
	EXPECT_EQ(c->m_F1, 1.0f); // unmentioned fields hold their defaults
	// Links resolve by UID within the file; an unknown UID leaves the slot empty.
	EXPECT_EQ(a->m_L.DataFeed().Get(), c);
	EXPECT_EQ(b->m_L.DataFeed().Get(), a);
	ASSERT_EQ(a->m_AL.Count(), 3u);
	EXPECT_EQ(a->m_AL[0].DataFeed().Get(), c);
	EXPECT_EQ(a->m_AL[1].DataFeed().Get(), a);
	EXPECT_TRUE(a->m_AL[2].Empty());
}

TEST_F(TextReader, FileStructure)
{
	struct SCase
	{
		const char* m_Name;
		std::string m_Text;
		bool m_Ok;
		u32 m_Objects;
		const char* m_Message; // one message that must be among those reported
	};
	const std::string ok = "CValues $00000001 { I1 = 1; }\n";
	const SCase cases[] = {
		{"empty stream", "", true, 0, nullptr},
		{"blanks only", " \n\r\n\t", true, 0, nullptr},
		{"header lines only", "Version = 2.18.6.20573;\nGenerator = BAKER;\n", true, 0, nullptr},
		{"no version line", ok, true, 1, nullptr},
		{"UTF-16 mark", "\xFF\xFE" + ok, false, 0,
		 "E:Text loader: Text stream starts with an UTF16 header. UTF16 is not supported by the text HBO format. Aborting..."},
		{"version 1", "Version = 1.9.0.0;\n" + ok, false, 0, "E:Text loader: Cannot load QuarzelFX v1.x files in QuarzelFX v2.x"},
		{"blank before the version", " Version = 2.18.6.20573;\n" + ok, false, 0,
		 "E:Text loader: Corrupt object in file \"test.pkfx\": Failed reading object UID"},
		{"five-part version", "Version = 2.18.6.20573.1;\n" + ok, false, 0,
		 "E:Text loader: Corrupt object in file \"test.pkfx\": Failed reading object UID"},
		{"generator without spaces", "Generator=EDITOR;\n" + ok, false, 0,
		 "E:Text loader: Corrupt object in file \"test.pkfx\": Failed reading object UID"},
		{"class name missing", "$00000001 { }", false, 0,
		 "E:Text loader: Corrupt object in file \"test.pkfx\": Failed reading object type"},
		{"seven-digit UID", "CValues $0000001 { }", false, 0,
		 "E:Text loader: Corrupt object in file \"test.pkfx\": Failed reading object UID"},
		{"zero UID", "CValues $00000000 { }", false, 0,
		 "E:Text loader: Corrupt object in file \"test.pkfx\": Failed reading object UID"},
		{"UID followed by a digit", "CValues $000000011 { }", false, 0,
		 "E:Text loader: Corrupt object in file \"test.pkfx\": Failed reading object UID"},
		{"UID token of another byte", "CValues ( { }", false, 0,
		 "E:Text loader: Corrupt object in file \"test.pkfx\": Failed reading object UID"},
		{"no opening brace", "CValues $00000001 ;", false, 0, "E:Text loader: Unexpected char ';' before node opening '{'"},
		{"lower-case UID", "CValues $abcdef01 { }", true, 1, nullptr},
		{"second object fails", ok + "CValues $00000002 { I1 = ; }", false, 1,
		 "E:Text loader: Failed parsing file \"test.pkfx\""},
		// the mended fault: a block cut short by the end of the text fails the file
		{"missing closing brace", "CValues $00000001 { I1 = 1;", false, 0, "E:Text loader: Hit EOF prematurely : missing '}'"},
		{"missing closing brace after blanks", "CValues $00000001 {\n\t", false, 0,
		 "E:Text loader: Error parsing node 00000001, probably because of a syntax error in the source file."},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.m_Name);
		const SRead r = Read(c.m_Text);
		EXPECT_EQ(r.m_Ok, c.m_Ok) << Join(r.m_Messages);
		EXPECT_EQ(r.m_Objects.size(), c.m_Objects);
		if (c.m_Message != nullptr)
		{
			EXPECT_TRUE(Has(r.m_Messages, c.m_Message)) << Join(r.m_Messages);
		}
		else
		{
			EXPECT_FALSE(HasErrors(r.m_Messages)) << Join(r.m_Messages);
		}
	}
}

TEST_F(TextReader, StatementErrorsAndTheirColumns)
{
	struct SCase
	{
		const char* m_Body;
		bool m_Ok;
		Lines m_Messages;
	};
	const std::string node = "E:Text loader: Error parsing node 00000001, probably because of a syntax error in the source file.";
	const std::string file = "E:Text loader: Failed parsing file \"test.pkfx\"";
	const SCase cases[] = {
		{"1x = 2;", false, {"W:syntax error (c0): invalid character for a block type: '1', expected: A-Za-z_", node, file}},
		{"I1 2;", false,
		 {"E:Text loader: Expecting '='", "W:syntax error (c2): invalid character for a block type: ' ', expected: '='", node, file}},
		{"I1 = ;", false, {"W:syntax error (c0): invalid character: ';', empty statement", node, file}},
		{"I1 = 1", false, {"W:parse error (c1): unexpected end of file, missing ';'", node, file}},
		{"S = \"a;b\" }", false, {"W:parse error (c7): unexpected end of file, missing ';'", node, file}},
		{"AI = {1; 2}", false, {"W:parse error (c6): unexpected end of file, missing ';'", node, file}},
		{"Nope = 1; }", true, {"W:Text loader: Skipping unknown field \"Nope\"..."}},
		{"I1 = x; }", true,
		 {"E:Text loader: Syntax error in [int]: \"x\", expecting \"i0\", with 'i0' a 32-bits integer",
		  "E:Text loader: Failed parsing field \"I1\"..."}},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.m_Body);
		const SRead r = Read(std::string("CValues $00000001 { ") + c.m_Body);
		EXPECT_EQ(r.m_Ok, c.m_Ok);
		EXPECT_EQ(Join(r.m_Messages), Join(c.m_Messages));
	}
}

TEST_F(TextReader, FailedFieldsEndAtTheirDefaults)
{
	const SRead r = Read("CValues $00000001 {\n"
						 "\tF1 = 5; F1 = bad;\n"              // a later failure undoes an earlier success
						 "\tI2 = int2(1, 2); I2 = int2(3);\n" // a failed vector would be zeroed
						 "\tL = $00000001; L = $0;\n"         // a raw UID is forgotten, not released
						 "\tAL = {$00000001}; AL = {$00000001, x};\n"
						 "\tSL = {\"@fra:oui\"}; SL = x;\n"
						 "\tU1 = 9;\n"
						 "}\n");
	ASSERT_TRUE(r.m_Ok) << Join(r.m_Messages);
	ASSERT_EQ(r.m_Objects.size(), 1u);
	const CValues* v = static_cast<const CValues*>(r.m_Objects[0].Get());
	EXPECT_EQ(v->m_F1, 1.0f);
	EXPECT_EQ(Show(v, Field("I2")), "0,0");
	EXPECT_TRUE(v->m_L.Empty());
	EXPECT_EQ(v->m_AL.Count(), 0u);
	EXPECT_EQ(Show(v, Field("SL")), "eng:default");
	EXPECT_EQ(v->m_U1, 9u);
}

TEST_F(TextReader, UnknownClasses)
{
	const std::string unknown = "CMissing $00000003 { A = { B = \"}\"; { } }; C = \"\\\"}\"; }\n";
	const std::string known = "CValues $00000001 { I1 = 4; }\n";
	struct SCase
	{
		const char* m_Generator;
		std::string m_Block;
		bool m_Warns;
	};
	const SCase cases[] = {
		{"BAKER", unknown, true},
		{"EDITOR", unknown, false},
		{nullptr, unknown, false},
		{"OTHER", unknown, true},
		{"BAKER", "CEditorThing $00000003 { }\n", false},
		{"BAKER", "CRHIThing $00000003 { }\n", false},
	};
	for (const SCase& c : cases)
	{
		std::string text = "Version = 2.18.6.20573;\n";
		if (c.m_Generator != nullptr)
			text += std::string("Generator = ") + c.m_Generator + ";\n";
		const SRead r = Read(text + c.m_Block + known);
		SCOPED_TRACE(c.m_Block + " / " + (c.m_Generator != nullptr ? c.m_Generator : "-"));
		ASSERT_TRUE(r.m_Ok) << Join(r.m_Messages);
		ASSERT_EQ(r.m_Objects.size(), 1u);
		EXPECT_EQ(static_cast<const CValues*>(r.m_Objects[0].Get())->m_I1, 4);
		const std::string name = c.m_Block.substr(0, c.m_Block.find(' '));
		EXPECT_EQ(Join(r.m_Messages),
				  c.m_Warns ? "W:Text loader: \"test.pkfx\": skipping unknown object handler: \"" + name + "\"\n" : "");
	}
	const SRead cut = Read("Generator = EDITOR;\nCMissing $00000003 { A = { };\n");
	EXPECT_FALSE(cut.m_Ok);
	EXPECT_TRUE(Has(cut.m_Messages, "E:Text loader: Hit EOF prematurely : missing '}'")) << Join(cut.m_Messages);
}

TEST_F(TextReader, ReadObjectAndFieldValue)
{
	// ReadObject: the first block only, no header lines, links left as raw UIDs.
	{
		HBO::CSerializerText serializer;
		HBO::SReadRawFile raw;
		HBO::ISerializer::SReadLocalContext local;
		CMessageStream messages;
		const SExactBuffer buffer("CValues $00000005 { I1 = 3; L = $00000007; } CValues $00000006 { }");
		HBO::CConstMemoryStream stream(buffer.m_Data, (u32)buffer.m_Size);
		ASSERT_TRUE(serializer.ReadObject(raw, local, stream, messages));
		ASSERT_EQ(raw.m_Objects.Count(), 1u);
		EXPECT_EQ(raw.m_Objects[0]->UID(), 5u);
		EXPECT_EQ(Show(raw.m_Objects[0].Get(), Field("L")), "$00000007");
		HBO::CInternals::Unlinked_RawClearAllLinks(raw.m_Objects.View());
		raw.m_Objects.Clean();

		const SExactBuffer header("Version = 2.18.6.20573;\nCValues $00000005 { }");
		HBO::CConstMemoryStream headerStream(header.m_Data, (u32)header.m_Size);
		EXPECT_FALSE(serializer.ReadObject(raw, local, headerStream, messages));
	}

	// ReadFieldValue: links resolve against the object's file.
	HBO::CContext context(nullptr);
	PBaseObjectFile file = context.FindFile_AndCreateIFN(CString("values.pkfx"));
	CValues* target = static_cast<CValues*>(CValues::m_Handler->NewObject(nullptr, file.Get(), 0).Get());
	CValues* other = static_cast<CValues*>(CValues::m_Handler->NewObject(nullptr, file.Get(), 0).Get());
	char uidText[16];
	snprintf(uidText, sizeof(uidText), "\"$%08X\"", other->UID());
	struct SCase
	{
		const char* m_Field;
		std::string m_Text;
		bool m_Ok;
	};
	const SCase cases[] = {
		{"I1", "  \n 42", true},
		{"F3", "float3(1, 2, 3)", true},
		{"AS", "{a \"b c\"}", true},
		{"L", uidText, true},
		{"I1", "nope", false},
		{"I1", "", false},
	};
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.m_Text);
		HBO::CSerializerText serializer;
		CMessageStream messages;
		const SExactBuffer buffer(c.m_Text);
		HBO::CConstMemoryStream stream(buffer.m_Data, (u32)buffer.m_Size);
		EXPECT_EQ(serializer.ReadFieldValue(*target, Field(c.m_Field), stream, messages), c.m_Ok);
	}
	EXPECT_EQ(target->m_I1, 42);
	EXPECT_EQ(Show(target, Field("F3")), "1,2,3");
	EXPECT_EQ(Show(target, Field("AS")), "[a|b c]");
	EXPECT_EQ(target->m_L.DataFeed().Get(), other);
	EXPECT_EQ(other->ReferencingBlocks().Count(), 1u);

	// An object outside any context takes no field changes; its UID names nothing.
	PBaseObject loose = New();
	HBO::CSerializerText serializer;
	CMessageStream messages;
	const SExactBuffer buffer(uidText);
	HBO::CConstMemoryStream stream(buffer.m_Data, (u32)buffer.m_Size);
	EXPECT_FALSE(serializer.ReadFieldValue(*loose, Field("L"), stream, messages));
	EXPECT_TRUE(static_cast<CValues*>(loose.Get())->m_L.Empty());
	file->Unload();
}

TEST_F(TextReader, ContextLoadsTextFiles)
{
	HBO::CContext context(nullptr);
	const std::string text = "Version = 2.18.6.20573;\nGenerator = BAKER;\n"
							 "CValues $00000002 { L = \"$00000001\"; S = \"two\"; }\n"
							 "CValues $00000001 { S = one; }\n";
	HBO::CConstMemoryStream stream(text.data(), (u32)text.size());
	CMessageStream messages;
	PBaseObjectFile file = context.LoadFileFromStream(stream, CString("loaded.pkfx"), true, &messages);
	ASSERT_NE(file, nullptr) << Join(MessagesOf(messages));
	EXPECT_FALSE(file->Binary());
	EXPECT_EQ(file->GeneratorTag(), (u32)HBO::Generator_Baker);
	ASSERT_EQ(file->ObjectList().Count(), 2u);
	const CValues* two = static_cast<const CValues*>(file->FindObject(2).Get());
	const CValues* one = static_cast<const CValues*>(file->FindObject(1).Get());
	ASSERT_NE(two, nullptr);
	ASSERT_NE(one, nullptr);
	EXPECT_EQ(two->m_L.DataFeed().Get(), one);
	EXPECT_STREQ(one->m_S.Data(), "one");
	file->Unload();
}

//----------------------------------------------------------------------------
// Texts that end at the last byte of their buffer

TEST_F(TextReader, NothingReadsPastAnUnterminatedBuffer)
{
	// Every value text ends exactly where a scanner would peek at the next byte.
	static const char* const kValues[][2] = {
		{"S", "\""},    {"AS", "{\""},  {"S", "\"abc"}, {"S", "\"ab\\"}, {"S", "ab\\"},      {"L", "$"},         {"L", "\"$0000000"},
		{"L", "nul"},   {"L", "$1"},     {"B1", "1"},        {"B1", "tru"},      {"B2", "bool2(true,"},
		{"B2", "bool2("}, {"F3", "float3(1,2"}, {"F3", "float3(1,2,3"}, {"I2", "int2(1"}, {"U2", "ui"},
		{"F1", "1e"},   {"F1", "-"},     {"I1", "0x"},       {"AI", "{1,"},      {"AS", "{\"a"},
		{"AL", "{$1"},  {"OpShort", "Ad"}, {"Mode", "\"fa"}, {"AOp", "{On"},
		{"SU", "\"\\"}, {"SL", "{\"@en"}, {"SL", "{@eng:"}, {"SL", "\"x"}, {"Greeting", "Hel"}, {"ASU", "{\"a\" "},
	};
	for (const auto& v : kValues)
	{
		SCOPED_TRACE(std::string(v[0]) + " <- " + v[1]);
		Parse(v[0], v[1]);
		// The same text as a whole stream, through the serializer.
		PBaseObject object = New();
		HBO::CSerializerText serializer;
		CMessageStream messages;
		const SExactBuffer buffer(v[1]);
		HBO::CConstMemoryStream stream(buffer.m_Data, (u32)buffer.m_Size);
		serializer.ReadFieldValue(*object, Field(v[0]), stream, messages);
	}
	// Whole files cut at every byte read from exact-size buffers.
	const std::string text = "\xEF\xBB\xBF#x\\\r\nVersion = 2.18.6.20573;\nGenerator = BAKER;\n"
							 "CValues \"$00000001\" { S = \"a\\\"b\"; AL = {$00000001}; B2 = bool2(1, 1); }\n"
							 "CUnknown $00000002 { X = {\"}\"}; }";
	for (size_t n = 0; n <= text.size(); ++n)
		Read(text.substr(0, n));
}

//----------------------------------------------------------------------------
// Round trips through the writer

namespace
{
	using HBOTesting::CAllTypes;

	class TextRoundTrip : public TextReader
	{
	protected:
		static void SetUpTestSuite()
		{
			TextReader::SetUpTestSuite();
			ASSERT_TRUE(CAllTypes::RegisterHandler());
		}
		static void TearDownTestSuite()
		{
			CAllTypes::UnregisterHandler();
			TextReader::TearDownTestSuite();
		}

		HBO::CContext m_Context{nullptr};

		static std::string WriteText(const CBaseObjectFile& file, CMessageStream& messages)
		{
			HBO::CSerializerText serializer;
			CDynamicMemoryStream stream;
			EXPECT_TRUE(serializer.WriteFile(stream, file, messages, false));
			return std::string(reinterpret_cast<const char*>(stream.Buffer()), (size_t)stream.Tell());
		}

		PBaseObjectFile Load(const std::string& text, const char* path, CMessageStream& messages)
		{
			const SExactBuffer buffer(text);
			HBO::CConstMemoryStream stream(buffer.m_Data, (u32)buffer.m_Size);
			return m_Context.LoadFileFromStream(stream, CString(path), true, &messages);
		}

		template <typename T>
		T* New(CBaseObjectFile* file)
		{
			return static_cast<T*>(T::m_Handler->NewObject(nullptr, file, 0).Get());
		}
	};

	u32 Bits(float f)
	{
		u32 bits;
		memcpy(&bits, &f, 4);
		return bits;
	}
}

TEST_F(TextRoundTrip, EveryFieldTypeReadsBackExactly)
{
	PBaseObjectFile file = m_Context.FindFile_AndCreateIFN(CString("all.pkfx"));
	file->SetGeneratorTag(HBO::Generator_Editor);
	CAllTypes* first = New<CAllTypes>(file.Get());
	CAllTypes* second = New<CAllTypes>(file.Get());
	CAllTypes* third = New<CAllTypes>(file.Get());
	HBOTesting::FillAllTypes(first, second, third);

	CMessageStream writeMessages;
	const std::string text = WriteText(*file, writeMessages);
	CMessageStream messages;
	PBaseObjectFile loaded = Load(text, "all_read.pkfx", messages);
	ASSERT_NE(loaded, nullptr) << Join(MessagesOf(messages));
	EXPECT_TRUE(messages.Empty()) << Join(MessagesOf(messages));
	EXPECT_EQ(loaded->GeneratorTag(), (u32)HBO::Generator_Editor);
	EXPECT_EQ(loaded->Version(), SEngineVersion(2, 18, 6, 20573));
	ASSERT_EQ(loaded->ObjectList().Count(), 3u);

	// What the text form changes: a NaN is written as 0, arrays of localized strings are not written.
	EXPECT_EQ(Bits(loaded->ObjectList()[0]->GetField<CFloat2>(first->GetFieldIndex(CStringView("F2", 2)).Get())[0]), 0u);
	first->m_F2[0] = 0.0f;
	first->m_AF1[0] = 0.0f;
	first->m_ASL.Clear();
	const CBaseObject* objects[3] = {first, second, third};
	for (u32 o = 0; o < 3; ++o)
	{
		const CBaseObject* copy = loaded->ObjectList()[o].Get();
		EXPECT_EQ(copy->UID(), objects[o]->UID());
		const CGuid different = HBOTesting::FirstDifferentField(objects[o], copy);
		EXPECT_FALSE(different.Valid()) << "object " << o << " field " << objects[o]->GetFieldDefinition(different.Get()).Name();
	}
	EXPECT_TRUE(HBOTesting::HoldsTheFilledLinks(loaded->ObjectList()));
	// The read objects write the same text again.
	CMessageStream again;
	EXPECT_EQ(WriteText(*loaded, again), text);
	loaded->Unload();
	file->Unload();
}

TEST_F(TextRoundTrip, FloatsReadBackBitExact)
{
	// Every exponent with a few mantissas, both signs, then random bit patterns; NaNs left out.
	std::vector<u32> patterns;
	for (u32 exponent = 0; exponent < 255; ++exponent)
	{
		for (u32 mantissa : {0u, 1u, 0x2AAAAAu, 0x400000u, 0x555555u, 0x7FFFFFu})
		{
			patterns.push_back((exponent << 23) | mantissa);
			patterns.push_back(0x80000000u | (exponent << 23) | mantissa);
		}
	}
	patterns.push_back(0x7F800000u);
	patterns.push_back(0xFF800000u);
	std::mt19937 random(12345);
	while (patterns.size() < 60000)
	{
		const u32 bits = (u32)random();
		if ((bits & 0x7F800000u) != 0x7F800000u)
			patterns.push_back(bits);
	}
	PBaseObjectFile file = m_Context.FindFile_AndCreateIFN(CString("floats.pkfx"));
	CAllTypes* object = New<CAllTypes>(file.Get());
	for (u32 bits : patterns)
	{
		float f;
		memcpy(&f, &bits, 4);
		object->m_AF1.PushBack(f);
	}
	CMessageStream messages;
	const std::string text = WriteText(*file, messages);
	PBaseObjectFile loaded = Load(text, "floats_read.pkfx", messages);
	ASSERT_NE(loaded, nullptr);
	const HBO::TFieldArray<float>& back = static_cast<const CAllTypes*>(loaded->ObjectList()[0].Get())->m_AF1;
	ASSERT_EQ(back.Count(), (u32)patterns.size());
	u32 mismatches = 0;
	for (u32 i = 0; i < back.Count(); ++i)
	{
		if (Bits(back[i]) != patterns[i] && ++mismatches <= 5)
			ADD_FAILURE() << std::hex << patterns[i] << " read back as " << Bits(back[i]);
	}
	EXPECT_EQ(mismatches, 0u);
	loaded->Unload();
	file->Unload();
}

TEST_F(TextRoundTrip, NamedValuesReadBackAsTheirValues)
{
	PBaseObjectFile file = m_Context.FindFile_AndCreateIFN(CString("named.pkfx"));
	CValues* v = New<CValues>(file.Get());
	v->m_OpShort = Op_AddSub;
	v->m_Mask = 3;
	v->m_Mode = "slow";
	v->m_AOp.PushBack(2);
	v->m_AOp.PushBack(7);
	v->m_Greeting = CStringLocalized(CStringLocalized::MakeKey("fra"), CStringUnicode::FromAscii("salut"));
	CMessageStream messages;
	const std::string text = WriteText(*file, messages);
	EXPECT_NE(text.find("OpShort = AddSub;"), std::string::npos) << text;
	EXPECT_NE(text.find("Greeting = Bye;"), std::string::npos) << text;
	PBaseObjectFile loaded = Load(text, "named_read.pkfx", messages);
	ASSERT_NE(loaded, nullptr) << Join(MessagesOf(messages));
	// AOp holds 7, which has no name and is no named value: the array fails and ends at its default.
	v->m_AOp.Clear();
	const CGuid different = HBOTesting::FirstDifferentField(v, loaded->ObjectList()[0].Get());
	EXPECT_FALSE(different.Valid()) << v->GetFieldDefinition(different.Get()).Name();
	loaded->Unload();
	file->Unload();
}
