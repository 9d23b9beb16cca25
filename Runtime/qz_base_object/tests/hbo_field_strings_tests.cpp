//----------------------------------------------------------------------------
// hbo_field_strings_tests.cpp - the 16-bit and localized string field types:
// raw operations, defaults and named values, and setting them on objects.
//----------------------------------------------------------------------------
#include "hbo_test_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QuarzelFX
{
	namespace TextTest
	{
		class CTexts : public CBaseObject
		{
			HBO_CLASS(CTexts, CBaseObject);

		public:
			HBO_MEMBER(CStringUnicode, Plain);                       // no default
			HBO_MEMBER(CStringUnicode, Greeting);                    // default and a minimum nothing checks
			HBO_MEMBER(CStringUnicode, Named);                       // named values, no default
			HBO_MEMBER(CStringLocalized, Title);                     // default, veto callback with old value
			HBO_MEMBER(CStringLocalized, Caption);                   // no default
			HBO_MEMBER(HBO::TFieldArray<CStringUnicode>, Lines);     // no default
			HBO_MEMBER(HBO::TFieldArray<CStringLocalized>, Pages);   // no default, modified callback

			bool OnTitle(const CStringLocalized& oldValue)
			{
				s_Calls.push_back("Title:" + std::to_string(oldValue.Count()) + "->" + std::to_string(m_Title.Count()));
				return s_Answer;
			}
			bool OnPages()
			{
				s_Calls.push_back("Pages:" + std::to_string(m_Pages.Count()));
				return s_Answer;
			}

			static bool s_Answer;
			static std::vector<std::string> s_Calls;
		};
		bool CTexts::s_Answer = true;
		std::vector<std::string> CTexts::s_Calls;

		HBO_CLASS_DEFINITION_BEGIN(CTexts)
			using namespace HBO::Properties;
			HBO_FIELD(Plain);
			HBO_FIELD(Greeting)[DefaultValue(L"h\u00E9llo \U0001F600"), Min(CStringUnicode::FromAscii("zzz"))];
			HBO_FIELD(Named)[GTT("First", CStringUnicode::FromAscii("one")), GTT("Second", CStringUnicode::FromAscii("two"))];
			HBO_FIELD(Title)[DefaultValue(CStringLocalized::kKeyEnglish, L"Hello")][HBO::Properties::Modified(&CTexts::OnTitle)];
			HBO_FIELD(Caption);
			HBO_FIELD(Lines);
			HBO_FIELD(Pages)[HBO::Properties::Modified(&CTexts::OnPages)];
		HBO_CLASS_DEFINITION_END
	}
}

using namespace QuarzelFX;
using namespace QuarzelFX::TextTest;

namespace
{
	HBO::SGenericType Type(HBO::ETypeName t, bool array = false) { return HBO::SGenericType(t, array); }

	CStringUnicode U(const char* utf8) { return CStringUnicode::FromUTF8(utf8); }

	// A localized string from (code, UTF-8 text) pairs, inserted in the given order.
	CStringLocalized L(std::initializer_list<std::pair<const char*, const char*>> entries)
	{
		CStringLocalized result;
		for (const auto& e : entries)
			EXPECT_TRUE(result.Insert(CStringLocalized::MakeKey(e.first), U(e.second)));
		return result;
	}

	// Five languages: the mappings live in a heap block.
	CStringLocalized FiveLanguages()
	{
		return L({{"eng", "one"}, {"fra", "un"}, {"deu", "eins"}, {"spa", "uno"}, {"ita", "uno"}});
	}

	class FieldStrings : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite() { ASSERT_TRUE(CTexts::RegisterHandler()); }
		static void TearDownTestSuite() { CTexts::UnregisterHandler(); }

		static const HBO::CFieldDefinition& Field(u32 index) { return *CTexts::m_Handler->Fields()[index]; }
	};
}

TEST_F(FieldStrings, TypeIds)
{
	EXPECT_EQ(HBO::GenericTypeOf<CStringUnicode>().m_TypeAndFlags, 1u);
	EXPECT_EQ(HBO::GenericTypeOf<CStringLocalized>().m_TypeAndFlags, 2u);
	EXPECT_EQ(HBO::GenericTypeOf<HBO::TFieldArray<CStringUnicode>>().m_TypeAndFlags, 0x80000001u);
	EXPECT_EQ(HBO::GenericTypeOf<HBO::TFieldArray<CStringLocalized>>().m_TypeAndFlags, 0x80000002u);
	EXPECT_EQ(HBO::RevectorizeTypeID(HBO::GenericType_StringUnicode, 2), HBO::__MaxGenericTypeFieldTypes);
	EXPECT_EQ(HBO::RevectorizeTypeID(HBO::GenericType_StringLocalized, 1), HBO::__MaxGenericTypeFieldTypes);
}

TEST_F(FieldStrings, RawConstructDestructAndSwap)
{
	// Construct on garbage bytes gives an empty value of each kind (scalars and arrays).
	const HBO::SGenericType types[] = {Type(HBO::GenericType_StringUnicode), Type(HBO::GenericType_StringLocalized),
									   Type(HBO::GenericType_StringUnicode, true),
									   Type(HBO::GenericType_StringLocalized, true)};
	const CStringUnicode emptyUnicode;
	const CStringLocalized emptyLocalized;
	const HBO::TFieldArray<CStringUnicode> emptyArray;
	const void* empties[] = {&emptyUnicode, &emptyLocalized, &emptyArray, &emptyArray};
	for (u32 i = 0; i < 4; ++i)
	{
		alignas(16) u8 raw[sizeof(CStringLocalized)];
		memset(raw, 0xAB, sizeof(raw));
		HBO::Internal::_RawFieldConstruct(types[i], raw);
		EXPECT_TRUE(HBO::Internal::_RawFieldEquals(types[i], raw, empties[i])) << i;
		HBO::Internal::_RawFieldDestruct(types[i], raw);
	}

	// Swap exchanges the values: texts by reference, localized strings whether their mappings
	// live inside the object or in a heap block, arrays by storage.
	CStringUnicode a = U("a"), b = U("b");
	const u16* aUnits = a.Data();
	HBO::Internal::_RawFieldSwap(Type(HBO::GenericType_StringUnicode), &a, &b);
	EXPECT_EQ(b.Data(), aUnits);
	EXPECT_TRUE(a.Equals(U("b")));

	CStringLocalized small = L({{"fra", "oui"}}), large = FiveLanguages();
	HBO::Internal::_RawFieldSwap(Type(HBO::GenericType_StringLocalized), &small, &large);
	EXPECT_TRUE(small == FiveLanguages());
	EXPECT_TRUE(large == L({{"fra", "oui"}}));

	HBO::TFieldArray<CStringLocalized> pages, none;
	pages.PushBack(FiveLanguages());
	const CStringLocalized* storage = pages.Data();
	HBO::Internal::_RawFieldSwap(Type(HBO::GenericType_StringLocalized, true), &pages, &none);
	EXPECT_EQ(none.Data(), storage);
	EXPECT_EQ(pages.Count(), 0u);
}

TEST_F(FieldStrings, RawCopySharesTextsAndDuplicatesMappings)
{
	const HBO::SGenericType unicode = Type(HBO::GenericType_StringUnicode), localized = Type(HBO::GenericType_StringLocalized);

	// A 16-bit text is shared.
	const CStringUnicode text = U("caf\xC3\xA9");
	CStringUnicode copy = U("old");
	EXPECT_TRUE(HBO::Internal::_RawFieldCopy(unicode, &copy, &text));
	EXPECT_EQ(copy.Data(), text.Data());

	// Localized strings get their own mappings: changing the source afterwards leaves the copy.
	for (const CStringLocalized& source : {L({{"eng", "yes"}, {"fra", "oui"}}), FiveLanguages(), CStringLocalized()})
	{
		CStringLocalized original = source, target = L({{"deu", "ja"}});
		EXPECT_TRUE(HBO::Internal::_RawFieldCopy(localized, &target, &original));
		EXPECT_TRUE(target == source);
		original.Insert(CStringLocalized::MakeKey("jpn"), U("hai"));
		EXPECT_TRUE(target == source);
		EXPECT_TRUE(HBO::Internal::_RawFieldCopy(localized, &original, &original)) << "copy onto itself";
		EXPECT_EQ(original.Count(), source.Count() + 1);
	}

	// Arrays: texts shared, localized elements duplicated; an empty source empties the target.
	HBO::TFieldArray<CStringUnicode> lines, linesCopy;
	lines.PushBack(text);
	lines.PushBack(CStringUnicode());
	EXPECT_TRUE(HBO::Internal::_RawFieldCopy(Type(HBO::GenericType_StringUnicode, true), &linesCopy, &lines));
	ASSERT_EQ(linesCopy.Count(), 2u);
	EXPECT_EQ(linesCopy[0].Data(), text.Data());
	HBO::TFieldArray<CStringLocalized> pages, pagesCopy;
	pages.PushBack(FiveLanguages());
	pages.PushBack(L({{"eng", "two"}}));
	const HBO::SGenericType pageArray = Type(HBO::GenericType_StringLocalized, true);
	EXPECT_TRUE(HBO::Internal::_RawFieldCopy(pageArray, &pagesCopy, &pages));
	EXPECT_TRUE(HBO::Internal::_RawFieldEquals(pageArray, &pagesCopy, &pages));
	pages[0].Remove(CStringLocalized::MakeKey("fra"));
	EXPECT_FALSE(HBO::Internal::_RawFieldEquals(pageArray, &pagesCopy, &pages));
	EXPECT_EQ(pagesCopy[0].Count(), 5u);
	const HBO::TFieldArray<CStringLocalized> none;
	EXPECT_TRUE(HBO::Internal::_RawFieldCopy(pageArray, &pagesCopy, &none));
	EXPECT_EQ(pagesCopy.Count(), 0u);
}

TEST_F(FieldStrings, RawEquals)
{
	struct SCase
	{
		const char* m_What;
		CStringUnicode m_A, m_B;
		bool m_Equal;
	};
	const SCase unicode[] = {
		{"same text, two buffers", U("abc"), U("abc"), true},
		{"letter case differs", U("abc"), U("ABC"), false},
		{"two empty texts", CStringUnicode(), U(""), true},
		{"empty and not", CStringUnicode(), U("a"), false},
		{"prefix", U("ab"), U("abc"), false},
		{"outside the basic plane", U("\xF0\x9F\x98\x80"), U("\xF0\x9F\x98\x80"), true},
	};
	for (const SCase& c : unicode)
		EXPECT_EQ(HBO::Internal::_RawFieldEquals(Type(HBO::GenericType_StringUnicode), &c.m_A, &c.m_B), c.m_Equal) << c.m_What;

	struct SLocalizedCase
	{
		const char* m_What;
		CStringLocalized m_A, m_B;
		bool m_Equal;
	};
	const SLocalizedCase localized[] = {
		{"inserted in another order", L({{"eng", "yes"}, {"fra", "oui"}}), L({{"fra", "oui"}, {"eng", "yes"}}), true},
		{"one text differs", L({{"eng", "yes"}, {"fra", "oui"}}), L({{"eng", "yes"}, {"fra", "Oui"}}), false},
		{"same text, other language", L({{"eng", "yes"}}), L({{"fra", "yes"}}), false},
		{"one more language", L({{"eng", "yes"}}), L({{"eng", "yes"}, {"fra", "oui"}}), false},
		{"no mapping on both sides", CStringLocalized(), L({}), true},
		{"heap-held mappings", FiveLanguages(), FiveLanguages(), true},
	};
	for (const SLocalizedCase& c : localized)
		EXPECT_EQ(HBO::Internal::_RawFieldEquals(Type(HBO::GenericType_StringLocalized), &c.m_A, &c.m_B), c.m_Equal) << c.m_What;

	// Arrays compare element by element in order.
	HBO::TFieldArray<CStringLocalized> a, b;
	a.PushBack(L({{"eng", "x"}}));
	a.PushBack(L({{"eng", "y"}}));
	b.PushBack(L({{"eng", "y"}}));
	b.PushBack(L({{"eng", "x"}}));
	EXPECT_FALSE(HBO::Internal::_RawFieldEquals(Type(HBO::GenericType_StringLocalized, true), &a, &b));
	b.Swap(a);
	b = a;
	EXPECT_TRUE(HBO::Internal::_RawFieldEquals(Type(HBO::GenericType_StringLocalized, true), &a, &b));
}

TEST_F(FieldStrings, DefaultsAndNamedValues)
{
	using namespace HBO::Properties;
	typedef HBO::CFieldAttributesBase A;

	// Builders from 32-bit texts: code points above 0xFFFF become surrogate pairs; null is empty.
	const HBO::TFieldAttributes<CStringUnicode> smile = DefaultValue(L"\U0001F600");
	EXPECT_EQ(smile.m_Flags, (u32)A::HasDefaultValue);
	ASSERT_EQ(smile.m_DefaultValue.Length(), 2u);
	EXPECT_EQ(smile.m_DefaultValue.Data()[0], 0xD83Du);
	EXPECT_EQ(smile.m_DefaultValue.Data()[1], 0xDE00u);
	const HBO::TFieldAttributes<CStringUnicode> none = DefaultValue((const wchar_t*)nullptr);
	EXPECT_EQ(none.m_Flags, (u32)A::HasDefaultValue);
	EXPECT_TRUE(none.m_DefaultValue.Empty());
	const HBO::TFieldAttributes<CStringLocalized> french = DefaultValue(CStringLocalized::MakeKey("fra"), L"oui");
	EXPECT_TRUE(french.m_DefaultValue == L({{"fra", "oui"}}));
	// An empty text still makes the one mapping, as the localized string's constructor does.
	EXPECT_EQ(DefaultValue(CStringLocalized::kKeyEnglish, L"").m_DefaultValue.Count(), 1u);
	// Later defaults win.
	EXPECT_TRUE((DefaultValue(L"a"), DefaultValue(L"b")).m_DefaultValue.Equals(U("b")));

	// After registration: explicit defaults kept, the first named value as default, empty
	// defaults otherwise, none for arrays.
	PBaseObject object = CTexts::m_Handler->NewBareObject();
	CTexts* texts = static_cast<CTexts*>(object.Get());
	EXPECT_TRUE(texts->m_Greeting.Equals(U("h\xC3\xA9llo \xF0\x9F\x98\x80")));
	EXPECT_TRUE(texts->m_Named.Equals(U("one")));
	EXPECT_TRUE(texts->m_Title == L({{"eng", "Hello"}}));
	EXPECT_TRUE(texts->m_Plain.Empty());
	EXPECT_EQ(texts->m_Caption.Count(), 0u);
	for (u32 f = 0; f < 7; ++f)
	{
		EXPECT_EQ((Field(f).GetBaseAttributes().m_Flags & A::HasDefaultValue) != 0, f < 5) << f;
		EXPECT_TRUE(Field(f).IsDefaultValue(texts)) << f;
	}
	texts->m_Title.Insert(CStringLocalized::MakeKey("fra"), U("Bonjour"));
	EXPECT_FALSE(Field(CTexts::_GetFieldID_Title()).IsDefaultValue(texts));
	texts->m_Pages.PushBack(CStringLocalized());
	EXPECT_FALSE(Field(CTexts::_GetFieldID_Pages()).IsDefaultValue(texts));

	// Named values are found by their text's equality; minimum and maximum are stored, never checked.
	const HBO::CFieldDefinition& named = Field(CTexts::_GetFieldID_Named());
	const auto* names = static_cast<const HBO::CGTTContainer<CStringUnicode>*>(named.GetBaseAttributes().m_AbstractGTT);
	ASSERT_NE(names, nullptr);
	EXPECT_EQ(names->FetchID(U("two")), 1u);
	EXPECT_EQ(names->FetchID(U("TWO")), CGuid::INVALID);
	const HBO::CFieldDefinition& greeting = Field(CTexts::_GetFieldID_Greeting());
	CStringUnicode pair[2];
	EXPECT_TRUE(greeting.GetMin(pair));
	EXPECT_TRUE(pair[0].Equals(U("zzz")));
	const CStringUnicode below = U("a");
	EXPECT_TRUE(greeting.InRange(texts, &below, false));
}

TEST_F(FieldStrings, SetField)
{
	HBO::CContext context(nullptr);
	PBaseObjectFile file = context.FindFile_AndCreateIFN(CString("Tests/texts.qzbo"));
	TRefPtr<CTexts> object(static_cast<CTexts*>(CTexts::m_Handler->NewObject(nullptr, file.Get(), 1).Get()));
	ASSERT_NE(object, nullptr);
	CTexts::s_Answer = true;
	CTexts::s_Calls.clear();

	// A text is shared with the value set; a minimum declared on a text field is not a bound.
	const CStringUnicode text = U("a");
	ASSERT_TRUE(object->SetFieldValue(CTexts::_GetFieldID_Greeting(), text));
	EXPECT_EQ(object->m_Greeting.Data(), text.Data());

	// Localized: the callback sees the old mappings; a veto puts them back.
	const CStringLocalized two = L({{"eng", "Hi"}, {"fra", "Salut"}});
	ASSERT_TRUE(object->SetFieldValue(CTexts::_GetFieldID_Title(), two));
	EXPECT_TRUE(object->m_Title == two);
	CTexts::s_Answer = false;
	EXPECT_FALSE(object->SetFieldValue(CTexts::_GetFieldID_Title(), FiveLanguages()));
	EXPECT_TRUE(object->m_Title == two);
	CTexts::s_Answer = true;
	EXPECT_EQ(CTexts::s_Calls, (std::vector<std::string>{"Title:1->2", "Title:2->5"}));

	// Arrays of localized strings: copied in, and restored after a veto.
	HBO::TFieldArray<CStringLocalized> pages, more;
	pages.PushBack(two);
	more.PushBack(FiveLanguages());
	more.PushBack(two);
	CTexts::s_Calls.clear();
	ASSERT_TRUE(object->SetFieldValue(CTexts::_GetFieldID_Pages(), pages));
	CTexts::s_Answer = false;
	EXPECT_FALSE(object->SetFieldValue(CTexts::_GetFieldID_Pages(), more));
	CTexts::s_Answer = true;
	ASSERT_EQ(object->m_Pages.Count(), 1u);
	EXPECT_TRUE(object->m_Pages[0] == two);
	EXPECT_EQ(CTexts::s_Calls, (std::vector<std::string>{"Pages:1", "Pages:2"}));

	// Back to the defaults.
	EXPECT_TRUE(Field(CTexts::_GetFieldID_Title()).SetToDefault(object.Get()));
	EXPECT_TRUE(object->m_Title == L({{"eng", "Hello"}}));
	EXPECT_TRUE(Field(CTexts::_GetFieldID_Greeting()).SetToDefault(object.Get()));
	EXPECT_TRUE(Field(CTexts::_GetFieldID_Greeting()).IsDefaultValue(object.Get()));
	file->Unload();
}

TEST_F(FieldStrings, FileFootprintCountsTextsAndMappings)
{
	HBO::CContext context(nullptr);
	PBaseObjectFile file = context.FindFile_AndCreateIFN(CString("Tests/footprint.qzbo"));
	CTexts* object = static_cast<CTexts*>(CTexts::m_Handler->NewObject(nullptr, file.Get(), 1).Get());
	ASSERT_NE(object, nullptr);
	const u32 before = file->MemoryFootprint();
	object->m_Plain = U("a text of some length");
	object->m_Caption = FiveLanguages();
	object->m_Lines.PushBack(U("line"));
	object->m_Pages.PushBack(FiveLanguages());
	const u32 expected = object->m_Plain.MemoryFootprint() + object->m_Caption.MemoryFootprint() +
						 object->m_Lines.Capacity() * (u32)sizeof(CStringUnicode) + object->m_Lines[0].MemoryFootprint() +
						 object->m_Pages.Capacity() * (u32)sizeof(CStringLocalized) + object->m_Pages[0].MemoryFootprint();
	EXPECT_GT(object->m_Caption.MemoryFootprint(), 0u);
	EXPECT_EQ(file->MemoryFootprint() - before, expected);
	file->Unload();
}
