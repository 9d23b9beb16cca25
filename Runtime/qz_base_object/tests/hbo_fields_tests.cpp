//----------------------------------------------------------------------------
// hbo_fields_tests.cpp - field value types, attributes, definitions and the
// field setter.
//----------------------------------------------------------------------------
#include "hbo_test_classes.h"

#include <gtest/gtest.h>

#include <math.h>

using namespace QuarzelFX;
using namespace QuarzelFX::Test;

namespace
{
	HBO::SGenericType Type(HBO::ETypeName t, bool array = false) { return HBO::SGenericType(t, array); }

	// A fresh context with one file and a listener.
	struct SContextFixture
	{
		HBO::CContext m_Context{nullptr};
		CRecorder m_Recorder;
		PBaseObjectFile m_File;

		SContextFixture()
		{
			m_File = m_Context.FindFile_AndCreateIFN(CString("Tests/values.qzbo"));
			m_Context.AddModificationCallbacks(&m_Recorder, false);
		}
		~SContextFixture() { m_Context.RemoveModificationCallbacks(&m_Recorder, false); }

		template <typename C>
		TRefPtr<C> New(u32 uid)
		{
			PBaseObject object = C::m_Handler->NewObject(nullptr, m_File.Get(), uid);
			return TRefPtr<C>(static_cast<C*>(object.Get()));
		}
	};
}

TEST(BaseObjectFieldTypes, RawOperations)
{
	EXPECT_EQ(HBO::SGenericType(HBO::GenericType_Int, false).m_TypeAndFlags, 7u);
	EXPECT_EQ(HBO::SGenericType(HBO::GenericType_Float3, true).m_TypeAndFlags, 0x80000011u);
	EXPECT_EQ(HBO::GenericTypeOf<HBO::TFieldArray<HBO::CLink>>().m_TypeAndFlags, 0x80000013u);
	EXPECT_EQ(HBO::GenericTypeOf<EWave>(), Type(HBO::GenericType_Uint));
	EXPECT_EQ(HBO::GenericTypeOf<CBool3>(), Type(HBO::GenericType_Bool3));

	const struct
	{
		HBO::ETypeName m_Type;
		u32 m_Lanes;
		HBO::ETypeName m_Result;
	} revectorize[] = {
		{HBO::GenericType_Float3, 2, HBO::GenericType_Float2}, {HBO::GenericType_Bool, 4, HBO::GenericType_Bool4},
		{HBO::GenericType_Uint4, 1, HBO::GenericType_Uint},    {HBO::GenericType_Int2, 3, HBO::GenericType_Int3},
		{HBO::GenericType_Link, 1, HBO::__MaxGenericTypeFieldTypes},
		{HBO::GenericType_String, 1, HBO::__MaxGenericTypeFieldTypes},
	};
	for (const auto& c : revectorize)
		EXPECT_EQ(HBO::RevectorizeTypeID(c.m_Type, c.m_Lanes), c.m_Result) << c.m_Type;

	// Floats compare by bit pattern.
	const float zero = 0.0f, negZero = -0.0f, nan1 = nanf(""), nan2 = nanf("");
	EXPECT_FALSE(HBO::Internal::_RawFieldEquals(Type(HBO::GenericType_Float), &zero, &negZero));
	EXPECT_TRUE(HBO::Internal::_RawFieldEquals(Type(HBO::GenericType_Float), &nan1, &nan2));
	const CString lower("abc"), upper("ABC"), empty, empty2("");
	EXPECT_FALSE(HBO::Internal::_RawFieldEquals(Type(HBO::GenericType_String), &lower, &upper));
	EXPECT_TRUE(HBO::Internal::_RawFieldEquals(Type(HBO::GenericType_String), &empty, &empty2));

	// Links compare by target, not content.
	PBaseObject a = CTestBase::m_Handler->NewBareObject();
	PBaseObject b = CTestBase::m_Handler->NewBareObject();
	const HBO::CLink la(a), lb(b), la2(a);
	EXPECT_FALSE(HBO::Internal::_RawFieldEquals(Type(HBO::GenericType_Link), &la, &lb));
	EXPECT_TRUE(HBO::Internal::_RawFieldEquals(Type(HBO::GenericType_Link), &la, &la2));

	// Arrays: copy onto itself, copy of an empty array, swap without copying elements.
	HBO::TFieldArray<CString> names;
	names.PushBack(CString("x"));
	names.PushBack(CString("y"));
	const HBO::SGenericType stringArray = Type(HBO::GenericType_String, true);
	EXPECT_TRUE(HBO::Internal::_RawFieldCopy(stringArray, &names, &names));
	EXPECT_EQ(names.Count(), 2u);
	HBO::TFieldArray<CString> copy;
	EXPECT_TRUE(HBO::Internal::_RawFieldCopy(stringArray, &copy, &names));
	EXPECT_TRUE(HBO::Internal::_RawFieldEquals(stringArray, &copy, &names));
	EXPECT_EQ(copy[1].Data(), names[1].Data()) << "copies share the string buffers";
	const HBO::TFieldArray<CString> none;
	EXPECT_TRUE(HBO::Internal::_RawFieldCopy(stringArray, &copy, &none));
	EXPECT_EQ(copy.Count(), 0u);
	HBO::TFieldArray<float> f1, f2;
	f1.PushBack(1.0f);
	const float* storage = f1.Data();
	HBO::Internal::_RawFieldSwap(Type(HBO::GenericType_Float, true), &f1, &f2);
	EXPECT_EQ(f2.Data(), storage);
	EXPECT_EQ(f1.Count(), 0u);

	// Construct leaves plain values as they are and empties arrays; Custom is not handled.
	s32 value = 42;
	HBO::Internal::_RawFieldConstruct(Type(HBO::GenericType_Int), &value);
	EXPECT_EQ(value, 42);
	alignas(HBO::TFieldArray<s32>) u8 raw[sizeof(HBO::TFieldArray<s32>)];
	memset(raw, 0xAB, sizeof(raw));
	HBO::Internal::_RawFieldConstruct(Type(HBO::GenericType_Int, true), raw);
	EXPECT_EQ(reinterpret_cast<HBO::TFieldArray<s32>*>(raw)->Count(), 0u);
	HBO::Internal::_RawFieldDestruct(Type(HBO::GenericType_Int, true), raw);
	EXPECT_FALSE(HBO::Internal::_RawFieldCopy(Type(HBO::GenericType_Custom), &value, &value));
	EXPECT_FALSE(HBO::Internal::_RawFieldEquals(Type(HBO::GenericType_Custom), &value, &value));
}

TEST(BaseObjectFieldAttributes, Combination)
{
	using namespace HBO::Properties;
	typedef HBO::CFieldAttributesBase A;
	EXPECT_EQ(MinMax(0, 10).m_Flags, (u32)(A::HasMin | A::HasMax));
	const HBO::TFieldAttributes<s32> minMax = (Min(0), Max(10));
	EXPECT_EQ(minMax.m_Flags, 3u);
	EXPECT_EQ(minMax.m_MinMax[0], 0);
	EXPECT_EQ(minMax.m_MinMax[1], 10);
	EXPECT_EQ((Min(0), Min(5)).m_MinMax[0], 5);
	const HBO::TFieldAttributes<s32> def = (DefaultValue(1), DefaultValue(2));
	EXPECT_EQ(def.m_DefaultValue, 2);
	EXPECT_EQ(def.m_Flags, (u32)A::HasDefaultValue);
	const A described = (Description("text"), Caracs(HBO::Caracs_Slider));
	EXPECT_STREQ(described.m_Description, "text");
	EXPECT_EQ(described.m_Caracs, HBO::Caracs_Slider);
	EXPECT_EQ(described.m_Flags, (u32)A::HasCaracs);
	const HBO::TFieldAttributes<CString> nullText = DefaultValue((const char*)nullptr);
	EXPECT_TRUE(nullText.m_DefaultValue.Empty());
	EXPECT_EQ(nullText.m_Flags, (u32)A::HasDefaultValue);
	EXPECT_EQ((NeverSerialize(), AlwaysSerialize()).m_Flags, (u32)(A::ForceSerializationNever | A::ForceSerializationAlways));

	const HBO::TFieldAttributes<u32> names = (GTT("A", 1u), GTT("B", 2u), GTT("C", 3u), Description("d"));
	ASSERT_EQ(names.m_GTT.m_Elements.Count(), 3u);
	EXPECT_STREQ(names.m_GTT.m_Elements[0].m_First, "A");
	EXPECT_STREQ(names.m_GTT.m_Elements[2].m_First, "C");
	EXPECT_STREQ(names.m_Description, "d");
	EXPECT_EQ(names.m_GTT.FetchIDFromName(TMemoryView<const char>("B", 1)), CGuid(1u));
	EXPECT_EQ(names.m_GTT.FetchID(3u), CGuid(2u));
	EXPECT_FALSE(names.m_GTT.FetchID(9u).Valid());

	// An empty set merged in keeps the callbacks already there.
	A withCallback = InRange(&CTestValues::OnRange);
	withCallback.MergeUntypedFields(A());
	EXPECT_TRUE(withCallback.m_Callbacks.m_InRange.Set());
}

TEST(BaseObjectFieldDefinitions, DefaultsBoundsAndNames)
{
	const HBO::CClassDefinition* def = CTestValues::_LocalDefinition;
	const auto field = [&](const char* name) -> const HBO::CFieldDefinition& {
		return *def->FlattenedFields()[HBO::Internal::GetFieldLeafID(CStringView::FromNullTerminatedString(name),
																	  def->FlattenedFields())];
	};
	typedef HBO::CFieldAttributesBase A;
	// Defaults settled at registration: zero, first named value, none for arrays.
	const HBO::CFieldDefinition& f = field("Float");
	EXPECT_NE(f.GetBaseAttributes().m_Flags & A::HasDefaultValue, 0u);
	EXPECT_EQ(*static_cast<const float*>(f.UnsafeGetDefaultValue()), 0.0f);
	EXPECT_EQ(*static_cast<const u32*>(field("Wave").UnsafeGetDefaultValue()), 3u);
	EXPECT_NE(field("Wave").GetBaseAttributes().m_AbstractGTT, nullptr);
	EXPECT_EQ(field("Float").GetBaseAttributes().m_AbstractGTT, nullptr);
	EXPECT_EQ(field("Floats").GetBaseAttributes().m_Flags & A::HasDefaultValue, 0u);
	EXPECT_EQ(field("Target").GetBaseAttributes().m_TargetLinkClassHandler, &CTestBase::m_Handler);
	EXPECT_EQ(field("Int").GetBaseAttributes().m_TargetLinkClassHandler, nullptr);

	PBaseObject object = CTestValues::m_Handler->NewBareObject();
	CTestValues* values = static_cast<CTestValues*>(object.Get());
	EXPECT_TRUE(field("Floats").IsDefaultValue(values));
	values->m_Floats.PushBack(1.0f);
	EXPECT_FALSE(field("Floats").IsDefaultValue(values));
	values->m_Float = -0.0f;
	EXPECT_FALSE(f.IsDefaultValue(values));
	EXPECT_EQ(values->m_Uint, 7u);
	EXPECT_EQ(values->m_Wave, Wave_Noise);

	// InRange: bounds inclusive, NaN passes, strings and bools ignore bounds; callbacks asked after.
	const float inside[] = {0.0f, 1.0f, nanf("")};
	for (float v : inside)
		EXPECT_TRUE(f.InRange(values, &v, false)) << v;
	const float below = -0.0001f;
	EXPECT_FALSE(f.InRange(values, &below, false));
	const CInt2 int2(-1, 5);
	EXPECT_FALSE(field("Int2").InRange(values, &int2, false));
	const CString text("a");
	EXPECT_TRUE(field("Text").InRange(values, &text, false));
	const bool flag = true;
	CTestValues::s_Calls.clear();
	EXPECT_TRUE(field("Bool").InRange(values, &flag, false)) << "bools have no range";
	EXPECT_TRUE(CTestValues::s_Calls.empty());
	const u32 uintIn = 6;
	EXPECT_TRUE(field("Uint").InRange(values, &uintIn, false));
	HBO::TFieldArray<s32> ints;
	EXPECT_TRUE(field("Ints").InRange(values, &ints, true));
	ints.PushBack(11);
	EXPECT_FALSE(field("Ints").InRange(values, &ints, true));

	// Min and max readers.
	s32 pair[2] = {-7, -7};
	EXPECT_FALSE(field("Ints").GetMin(pair));
	EXPECT_TRUE(field("Ints").GetMax(pair));
	EXPECT_EQ(pair[0], -7);
	EXPECT_EQ(pair[1], 10);
	u8 record[12] = {};
	field("Ints").GetMinMax(record);
	u32 mask;
	s32 max;
	memcpy(&mask, record, 4);
	memcpy(&max, record + 8, 4);
	EXPECT_EQ(mask, 2u);
	EXPECT_EQ(max, 10);
	EXPECT_EQ(field("Ints").UnsafeGetMinOrMaxValue(0), nullptr);
	EXPECT_EQ(field("Target").UnsafeGetMinOrMaxValue(0), nullptr);
	EXPECT_EQ(field("Int").VisibleInEditor(values), HBO::FieldVisible);

	// The null definition answers like a Custom field.
	EXPECT_EQ(HBO::g_NullFieldDefinition.UnsafeGetDefaultValue(), nullptr);
	EXPECT_FALSE(HBO::g_NullFieldDefinition.SetToDefault(values));
	EXPECT_FALSE(HBO::g_NullFieldDefinition.InRange(values, &uintIn, false));

	const struct
	{
		const char* m_Name;
		bool m_Valid;
	} names[] = {{"Abc_12", true}, {"9lives", true}, {"", true}, {"a-b", false}, {"a b", false}, {"caf\xC3\xA9", false}, {nullptr, false}};
	for (const auto& c : names)
		EXPECT_EQ(HBO::GTT_IsFieldNameValid(c.m_Name), c.m_Valid) << (c.m_Name ? c.m_Name : "null");
}

TEST(BaseObjectFieldDefinitions, CategoryAppliesToLaterFields)
{
	HBO::CClassDefinition* def = HBO::CClassDefinition::_Create("Scratch", 8);
	ASSERT_NE(def, nullptr);
	def->Category("Internal");
	s32 x = 0, y = 0;
	auto* fx = QZ_NEW(HBO::TFieldDefinition_Impl<s32>)(def, "X", &x);
	def->_AddField(fx);
	fx->Category("Bake");
	auto* fy = QZ_NEW(HBO::TFieldDefinition_Impl<s32>)(def, "Y", &y);
	def->_AddField(fy);
	EXPECT_STREQ(fx->FieldCategory(), "Internal");
	EXPECT_STREQ(fy->FieldCategory(), "Bake");
	HBO::CClassDefinition::_Destroy(def);
}

TEST(BaseObjectSetField, BoundsAndVetoes)
{
	SContextFixture fixture;
	TRefPtr<CTestValues> object = fixture.New<CTestValues>(0x10);
	ASSERT_NE(object, nullptr);
	const u32 iInt = CTestValues::_GetFieldID_Int(), iFloat = CTestValues::_GetFieldID_Float(),
			  iUint = CTestValues::_GetFieldID_Uint(), iUint2 = CTestValues::_GetFieldID_Uint2(),
			  iInts = CTestValues::_GetFieldID_Ints(), iText = CTestValues::_GetFieldID_Text(),
			  iBool = CTestValues::_GetFieldID_Bool();
	const std::string ok = ":16:", set = "PreSet", success = "SetSuccess", failure = "SetFailure",
					  modified = "Modified_SelfOrDescendents";

	struct SCase
	{
		const char* m_What;
		std::function<bool()> m_Set;
		bool m_Result;
		std::function<bool()> m_Holds; // the field's value afterwards
		std::vector<std::string> m_Calls;
	};
	HBO::TFieldArray<s32> inBounds, outOfBounds, emptyInts;
	inBounds.PushBack(1);
	inBounds.PushBack(10);
	outOfBounds.PushBack(1);
	outOfBounds.PushBack(11);
	const SCase cases[] = {
		{"int at max", [&] { return object->SetFieldValue<s32>(iInt, 10); }, true, [&] { return object->m_Int == 10; },
		 {"ModifiedOld:0->10", "Modified"}},
		{"int above max", [&] { return object->SetFieldValue<s32>(iInt, 11); }, false, [&] { return object->m_Int == 10; }, {}},
		{"same value still calls back", [&] { return object->SetFieldValue<s32>(iInt, 10); }, true,
		 [&] { return object->m_Int == 10; }, {"ModifiedOld:10->10", "Modified"}},
		{"veto with old value", [&] {
			 CTestValues::s_ModifiedOldAnswer = false;
			 return object->SetFieldValue<s32>(iInt, 3);
		 }, false, [&] { return object->m_Int == 10; }, {"ModifiedOld:10->3"}},
		{"veto after old value accepted", [&] {
			 CTestValues::s_ModifiedAnswer = false;
			 return object->SetFieldValue<s32>(iInt, 4);
		 }, false, [&] { return object->m_Int == 10; }, {"ModifiedOld:10->4", "Modified"}},
		{"float NaN passes a minimum", [&] { return object->SetFieldValue<float>(iFloat, nanf("")); }, true,
		 [&] { return isnan(object->m_Float); }, {}},
		{"float below minimum", [&] { return object->SetFieldValue<float>(iFloat, -1.0f); }, false,
		 [&] { return isnan(object->m_Float); }, {}},
		{"uint below minimum", [&] { return object->SetFieldValue<u32>(iUint, 4u); }, false,
		 [&] { return object->m_Uint == 7u; }, {}},
		{"uint2 with one lane below", [&] { return object->SetFieldValue<CUint2>(iUint2, CUint2(5u, 4u)); }, false,
		 [&] { return object->m_Uint2.m_Data[1] == 6u; }, {}},
		{"int array with one element above max", [&] { return object->SetFieldValue(iInts, outOfBounds); }, false,
		 [&] { return object->m_Ints.Empty(); }, {}},
		{"int array within bounds", [&] { return object->SetFieldValue(iInts, inBounds); }, true,
		 [&] { return object->m_Ints.Count() == 2; }, {}},
		{"empty int array", [&] { return object->SetFieldValue(iInts, emptyInts); }, true,
		 [&] { return object->m_Ints.Empty(); }, {}},
		{"string ignores its minimum", [&] { return object->SetField(iText, "a"); }, true,
		 [&] { return object->m_Text.View() == CStringView("a", 1); }, {}},
		{"range callback refuses", [&] { return object->SetFieldValue<bool>(iBool, true); }, false,
		 [&] { return !object->m_Bool; }, {"InRange"}},
	};
	for (const SCase& c : cases)
	{
		CTestValues::s_ModifiedAnswer = true;
		CTestValues::s_ModifiedOldAnswer = true;
		CTestValues::s_Calls.clear();
		fixture.m_Recorder.m_Events.clear();
		EXPECT_EQ(c.m_Set(), c.m_Result) << c.m_What;
		CTestValues::s_ModifiedAnswer = true;
		CTestValues::s_ModifiedOldAnswer = true;
		EXPECT_TRUE(c.m_Holds()) << c.m_What;
		EXPECT_EQ(CTestValues::s_Calls, c.m_Calls) << c.m_What;
		ASSERT_EQ(fixture.m_Recorder.m_Events.size(), 3u) << c.m_What;
		EXPECT_EQ(fixture.m_Recorder.m_Events[0].substr(0, set.size()), set) << c.m_What;
		const std::string& outcome = c.m_Result ? success : failure;
		EXPECT_EQ(fixture.m_Recorder.m_Events[1].substr(0, outcome.size()), outcome) << c.m_What;
		EXPECT_EQ(fixture.m_Recorder.m_Events[2].substr(0, modified.size()), modified) << c.m_What;
	}

	// Outside a context nothing happens.
	PBaseObject bare = CTestValues::m_Handler->NewBareObject();
	EXPECT_FALSE(bare->SetFieldValue<s32>(iInt, 5));
	EXPECT_EQ(static_cast<CTestValues*>(bare.Get())->m_Int, 0);
	object->SelfDelete();
}

TEST(BaseObjectSetField, LinkBookkeepingAndVetoRestore)
{
	SContextFixture fixture;
	TRefPtr<CTestDerived> a = fixture.New<CTestDerived>(1);
	TRefPtr<CTestDerived> b = fixture.New<CTestDerived>(2);
	TRefPtr<CTestValues> owner = fixture.New<CTestValues>(3);
	const u32 iTarget = CTestValues::_GetFieldID_Target();
	ASSERT_TRUE(owner->SetFieldValue(iTarget, HBO::CLink(PBaseObject(a))));
	ASSERT_EQ(a->ReferencingBlocks().Count(), 1u);
	EXPECT_EQ(a->ReferencingBlocks()[0].m_First, owner);
	EXPECT_EQ(a->ReferencingBlocks()[0].m_Second, 1u);
	ASSERT_TRUE(owner->SetFieldValue(iTarget, HBO::CLink(PBaseObject(b))));
	EXPECT_EQ(a->ReferencingBlocks().Count(), 0u);
	EXPECT_EQ(b->ReferencingBlocks().Count(), 1u);

	// Two links from one object: one entry with a count of two.
	const u32 iLink = CTestDerived::_GetFieldID_Link(), iLinks = CTestDerived::_GetFieldID_Links();
	HBO::TFieldArray<HBO::CLink> links;
	links.PushBack(HBO::CLink(PBaseObject(b)));
	ASSERT_TRUE(a->SetFieldValue(iLink, HBO::CLink(PBaseObject(b))));
	ASSERT_TRUE(a->SetFieldValue(iLinks, links));
	ASSERT_EQ(b->ReferencingBlocks().Count(), 2u);
	EXPECT_EQ(b->ReferencingBlocks()[1].m_First, a);
	EXPECT_EQ(b->ReferencingBlocks()[1].m_Second, 2u);
	EXPECT_EQ(HBO::CInternals::ComputeValidLinkCountFromTo(a.Get(), b.Get()), 2u);
	ASSERT_TRUE(a->SetFieldValue(iLink, HBO::CLink()));
	EXPECT_EQ(b->ReferencingBlocks()[1].m_Second, 1u);
	fixture.m_File->Unload();
}
