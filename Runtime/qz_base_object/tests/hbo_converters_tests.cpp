//----------------------------------------------------------------------------
// hbo_converters_tests.cpp - objects and field values to and from text: sets
// that link outside themselves, UID collisions between files, lone values,
// and merging parsed objects into files.
//----------------------------------------------------------------------------
#include "hbo_test_classes.h"
#include "qz_base_object/hbo_converters.h"
#include "qz_base_object/hbo_serializer_text.h"
#include "kr_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QuarzelFX;
using QuarzelFX::Test::CTestDerived;

namespace
{
	// CTestDerived's flattened fields: Count, Name, Scale (default 1), Link, Links.
	enum : u32
	{
		kCount = 0,
		kName = 1,
		kScale = 2,
		kLink = 3,
		kLinks = 4,
	};

	class Converters : public ::testing::Test
	{
	protected:
		void SetUp() override { HBO::SetSerializerFactory(HBO::Read_Text, &HBO::CSerializerText::New); }

		HBO::CContext m_Context{nullptr};
		std::vector<PBaseObjectFile> m_Files;

		~Converters() override
		{
			for (const PBaseObjectFile& file : m_Files)
				file->DeleteAllObjects();
		}

		CBaseObjectFile* File(const char* path)
		{
			m_Files.push_back(m_Context.FindFile_AndCreateIFN(CString(path)));
			return m_Files.back().Get();
		}

		static CTestDerived* New(CBaseObjectFile* file, u32 uid)
		{
			return static_cast<CTestDerived*>(CTestDerived::m_Handler->NewObject(nullptr, file, uid).Get());
		}

		static void Link(CBaseObject* from, CBaseObject* to)
		{
			ASSERT_TRUE(from->SetFieldValue<HBO::CLink>(kLink, HBO::CLink(PBaseObject(to))));
		}

		static std::string Objects(std::initializer_list<const CBaseObject*> objects, bool resolveCollisions)
		{
			std::vector<const CBaseObject*> list(objects);
			CMessageStream messages;
			const CString text = HBO::ConvertObjectsToString(
				TMemoryView<const CBaseObject* const>(list.data(), (u32)list.size()), messages, resolveCollisions);
			EXPECT_FALSE(messages.HasErrors());
			return text.Data() != nullptr ? text.Data() : "";
		}

		static std::string Block(u32 uid, const char* statements = "")
		{
			char header[64];
			snprintf(header, sizeof(header), "CTestDerived\t$%08X\n{\n", uid);
			return std::string(header) + statements + "}\n";
		}
	};
}

TEST_F(Converters, ASetIsWrittenWithoutLinksLeavingIt)
{
	CBaseObjectFile* file = File("set.pkfx");
	CTestDerived* a = New(file, 1);
	CTestDerived* b = New(file, 2);
	Link(a, b);
	ASSERT_TRUE(a->SetFieldValue<s32>(kCount, 4));

	// Null entries are skipped; a link inside the set is the target's quoted UID.
	EXPECT_EQ(Block(1, "\tCount = 4;\n\tLink = \"$00000002\";\n") + Block(2), Objects({nullptr, a, b}, false));

	// Alone, A is written as a copy with its UID whose link to B is empty (its default).
	EXPECT_EQ(Block(1, "\tCount = 4;\n"), Objects({a}, false));
	EXPECT_EQ("", Objects({}, false));
	// The original keeps its link.
	EXPECT_EQ(b, a->GetField<HBO::CLink>(kLink).DataFeed().Get());

	// Link arrays keep only the targets inside the set, in order.
	CTestDerived* c = New(file, 3);
	HBO::TFieldArray<HBO::CLink> links;
	links.PushBack(HBO::CLink(PBaseObject(b)));
	links.PushBack(HBO::CLink(PBaseObject(c)));
	links.PushBack(HBO::CLink(PBaseObject(a)));
	ASSERT_TRUE(c->SetFieldValue(kLinks, links));
	EXPECT_EQ(Block(3, "\tLinks = {\n\t\t\"$00000003\",\n\t\t\"$00000001\",\n\t};\n") + Block(1, "\tCount = 4;\n"),
			  Objects({c, a}, false));

	CMessageStream messages;
	EXPECT_EQ(Block(1, "\tCount = 4;\n\tLink = \"$00000002\";\n"), HBO::ConvertObjectToString(a, messages).Data());
}

TEST_F(Converters, CollidingUIDsOfAnotherFileAreRenamedAndFollowedByLinks)
{
	CBaseObjectFile* one = File("one.pkfx");
	CBaseObjectFile* two = File("two.pkfx");
	CTestDerived* a = New(one, 5);
	CTestDerived* b = New(two, 5);
	CTestDerived* c = New(two, 7);
	Link(c, b);

	EXPECT_EQ(Block(5) + Block(0x0067ECAC) + Block(7, "\tLink = \"$0067ECAC\";\n"), Objects({a, b, c}, true));
	// Without the flag, objects sharing a UID keep it.
	EXPECT_EQ(Block(5) + Block(5) + Block(7, "\tLink = \"$00000005\";\n"), Objects({a, b, c}, false));
	// A link that reaches the renamed object before it in the set follows it too.
	EXPECT_EQ(Block(7, "\tLink = \"$0067ECAC\";\n") + Block(5) + Block(0x0067ECAC), Objects({c, a, b}, true));

	// Further steps only while the candidate is taken by an earlier entry.
	CTestDerived* taken = New(one, 0x0067ECAC);
	EXPECT_EQ(Block(5) + Block(0x0067ECAC) + Block(0x583D72DF) + Block(7, "\tLink = \"$583D72DF\";\n"),
			  Objects({a, taken, b, c}, true));
	EXPECT_EQ(5u, b->UID());
}

TEST_F(Converters, FieldValuesAreWrittenForcedAtIndentationZero)
{
	CBaseObjectFile* file = File("values.pkfx");
	CTestDerived* a = New(file, 1);
	struct SCase
	{
		u32 m_Field;
		const char* m_Text;
	};
	const SCase kCases[] = {
		{kScale, "1.0000000e+00"}, // the default is written too
		{kLinks, "{\n}"},
		{kLink, "null"},
		{kName, "\"\""},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Text);
		CString out;
		CMessageStream messages;
		ASSERT_TRUE(HBO::ConvertFieldValueToString(a, c.m_Field, out, messages));
		EXPECT_STREQ(c.m_Text, out.Data());
	}
	CString untouched("keep");
	CMessageStream messages;
	EXPECT_FALSE(HBO::ConvertFieldValueToString(a, 99, untouched, messages));
	EXPECT_STREQ("keep", untouched.Data());
}

TEST_F(Converters, MergedObjectsGetFreshUIDsAndLinkToEachOther)
{
	CBaseObjectFile* file = File("merge.pkfx");
	CTestDerived* existing = New(file, 1);
	QuarzelFX::Test::CRecorder recorder;
	ASSERT_TRUE(m_Context.AddModificationCallbacks(&recorder, false));
	const CString text("Version = 2.18.6.20573;\n"
					   "CTestDerived\t$00000001\n{\n\tCount = 4;\n\tLink = \"$00000002\";\n}\n"
					   "CTestDerived\t$00000002\n{\n\tScale = 1.0000000e+00;\n\tLinks = {\n\t\t\"$00000001\",\n\t\t\"$00000002\",\n\t};\n}\n");
	TArray<PBaseObject> out;
	CMessageStream messages;
	ASSERT_TRUE(HBO::ConvertStringToObjects(text, file, out, messages));
	ASSERT_EQ(2u, out.Count());
	CTestDerived* first = static_cast<CTestDerived*>(out[0].Get());
	CTestDerived* second = static_cast<CTestDerived*>(out[1].Get());
	for (CTestDerived* o : {first, second})
	{
		EXPECT_EQ(file, o->File());
		EXPECT_NE(existing, o);
		EXPECT_NE(1u, o->UID());
		EXPECT_NE(2u, o->UID());
		EXPECT_TRUE(o->Modified());
	}
	EXPECT_EQ(4, first->m_Count);
	// Links point to the new objects, not to the parsed copies or to the file's own UID 1.
	EXPECT_EQ(second, first->m_Link.DataFeed().Get());
	ASSERT_EQ(2u, second->m_Links.Count());
	EXPECT_EQ(first, second->m_Links[0].DataFeed().Get());
	EXPECT_EQ(second, second->m_Links[1].DataFeed().Get());
	EXPECT_EQ(file, first->m_Link.DataFeed()->File());
	// A value equal to its default is not set at all; the others are set through the context.
	bool countSet = false;
	for (const std::string& event : recorder.m_Events)
	{
		EXPECT_EQ(std::string::npos, event.find(":Scale")) << event;
		countSet |= event.find("SetSuccess") == 0 && event.find(":Count") != std::string::npos;
	}
	EXPECT_TRUE(countSet);
	EXPECT_TRUE(m_Context.RemoveModificationCallbacks(&recorder, false));
	first->SetFieldValue<HBO::CLink>(kLink, HBO::CLink());
	second->SetFieldValue(kLinks, HBO::TFieldArray<HBO::CLink>());
}

TEST_F(Converters, ReadingFailuresReportTheFile)
{
	CBaseObjectFile* file = File("paste.pkfx");
	file->SetBinary(true);
	file->SetGeneratorTag(HBO::Generator_Baker);
	CTestDerived* existing = New(file, 7);
	struct SCase
	{
		const char* m_Text;
		bool m_ManyObjects;
		const char* m_Error;
	};
	const SCase kCases[] = {
		// The version line is read as a class name by the single-object reader.
		{"Version = 2.18.6.20573;\nCTestDerived\t$00000001\n{\n}\n", false, "Failed parsing object in \"paste.pkfx\""},
		{"CTestDerived\t$0000001\n{\n}\n", false, "Failed parsing object in \"paste.pkfx\""},
		{"CTestDerived\t$0000001\n{\n}\n", true, "Failed parsing text object to merge in \"paste.pkfx\""},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Text);
		CMessageStream messages;
		if (c.m_ManyObjects)
		{
			TArray<PBaseObject> out;
			EXPECT_FALSE(HBO::ConvertStringToObjects(CString(c.m_Text), file, out, messages));
		}
		else
			EXPECT_EQ(nullptr, HBO::ConvertStringToObject(CString(c.m_Text), file, messages));
		ASSERT_TRUE(messages.HasErrors());
		EXPECT_STREQ(c.m_Error, messages.Messages()[messages.Messages().Count() - 1].m_Message.Data());
	}
	CMessageStream messages;
	EXPECT_EQ(nullptr, HBO::ConvertStringToObject(CString(" \n"), file, messages));
	EXPECT_EQ(1u, file->ObjectList().Count());
	EXPECT_EQ(existing, file->ObjectList()[0].Get());
}

TEST_F(Converters, APastedObjectIsLinkedAndKeepsTheFileAsItWas)
{
	CBaseObjectFile* file = File("paste.pkfx");
	file->SetBinary(true);
	file->SetGeneratorTag(HBO::Generator_Baker);
	New(file, 7);
	CMessageStream messages;
	// Its UID is taken: it is renamed. Its link to itself resolves within the text.
	PBaseObject pasted = HBO::ConvertStringToObject(
		CString("CTestDerived\t$00000007\n{\n\tCount = 3;\n\tLink = \"$00000007\";\n}\nCTestDerived\t$00000009\n{\n}\n"),
		file, messages);
	ASSERT_NE(nullptr, pasted);
	EXPECT_EQ(file, pasted->File());
	EXPECT_NE(7u, pasted->UID());
	EXPECT_EQ(2u, file->ObjectList().Count()); // only the first block
	EXPECT_EQ(3, pasted->GetField<s32>(kCount));
	EXPECT_EQ(pasted.Get(), pasted->GetField<HBO::CLink>(kLink).DataFeed().Get());
	EXPECT_TRUE(file->Binary());
	EXPECT_EQ((u32)HBO::Generator_Baker, file->GeneratorTag());
	pasted->SetFieldValue<HBO::CLink>(kLink, HBO::CLink());
}

TEST_F(Converters, FieldValuesGoThroughTextAndBack)
{
	CBaseObjectFile* file = File("fields.pkfx");
	CTestDerived* a = New(file, 1);
	CTestDerived* b = New(file, 2);
	HBO::TFieldArray<HBO::CLink> links;
	links.PushBack(HBO::CLink(PBaseObject(b)));
	links.PushBack(HBO::CLink(PBaseObject(a)));
	ASSERT_TRUE(a->SetFieldValue(kLinks, links));
	ASSERT_TRUE(a->SetFieldValue<float>(kScale, 0.1f));
	ASSERT_TRUE(a->SetFieldValue(kName, CString("with \"quotes\"\nand a line")));
	for (u32 field : {(u32)kLinks, (u32)kScale, (u32)kName})
	{
		SCOPED_TRACE(field);
		CString text;
		CMessageStream messages;
		ASSERT_TRUE(HBO::ConvertFieldValueToString(a, field, text, messages));
		ASSERT_TRUE(HBO::ConvertStringToFieldValue(b, field, text, messages)) << text.Data();
		EXPECT_TRUE(b->GetFieldDefinition(field).Equals(b, a->_UnsafeGetField(field)));
	}
	CMessageStream messages;
	EXPECT_FALSE(HBO::ConvertStringToFieldValue(b, kCount, CString("not a number"), messages));
	a->SetFieldValue(kLinks, HBO::TFieldArray<HBO::CLink>());
	b->SetFieldValue(kLinks, HBO::TFieldArray<HBO::CLink>());
}
