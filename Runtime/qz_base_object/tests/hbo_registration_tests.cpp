//----------------------------------------------------------------------------
// hbo_registration_tests.cpp - class registry, registration protocol, class
// definitions, and registration under memory failures.
//----------------------------------------------------------------------------
#include "hbo_test_classes.h"
#include "qz_test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>

using namespace QuarzelFX;
using namespace QuarzelFX::Test;

namespace
{
	std::vector<std::string> FieldNames(const HBO::CClassDefinition* def)
	{
		std::vector<std::string> names;
		for (const HBO::CFieldDefinition* field : def->FlattenedFields())
			names.push_back(field->Name());
		return names;
	}
}

TEST(BaseObjectRegistration, InheritedFieldsComeFirstWithStableIds)
{
	const HBO::CClassDefinition* base = CTestBase::_LocalDefinition;
	const HBO::CClassDefinition* derived = CTestDerived::_LocalDefinition;
	ASSERT_NE(base, nullptr);
	ASSERT_NE(derived, nullptr);
	EXPECT_EQ(FieldNames(base), (std::vector<std::string>{"Count", "Name", "Scale"}));
	EXPECT_EQ(FieldNames(derived), (std::vector<std::string>{"Count", "Name", "Scale", "Link", "Links"}));
	EXPECT_EQ(base->m_FirstLocalFieldInFlattenedList, 0u);
	EXPECT_EQ(derived->m_FirstLocalFieldInFlattenedList, 3u);
	for (u32 i = 0; i < 3; ++i)
		EXPECT_EQ(derived->FlattenedFields()[i], base->FlattenedFields()[i]) << "inherited field " << i << " is shared";
	for (u32 i = 0; i < 5; ++i)
		EXPECT_EQ(derived->FlattenedFields()[i]->FieldID(), CGuid(i));
	EXPECT_EQ(CTestDerived::_GetFieldID_Link(), 3u);
	EXPECT_EQ(CTestDerived::_GetFieldID_Links(), 4u);
	EXPECT_EQ(CTestBase::_GetFieldID_Scale(), 2u);
	EXPECT_EQ(CTestDerived::_GetFieldLeafID_FromLocalList(CStringView("Lin", 3)), CGuid::INVALID);

	// User-object name: index 1 in the base, propagated to a class without its own, and the
	// own one (second own field after three inherited ones) wins in another.
	EXPECT_EQ(base->m_UserObjectNameFieldID, 1u);
	EXPECT_EQ(derived->m_UserObjectNameFieldID, 1u);
	EXPECT_EQ(CTestNamed::_LocalDefinition->m_UserObjectNameFieldID, 4u);
	EXPECT_EQ(derived->m_UserObjectDescriptionFieldID, CGuid::INVALID);

	// Base list [self, base]; children listed in the base in registration order.
	const HBO::CHandler* handler = CTestDerived::m_Handler;
	ASSERT_EQ(handler->BaseClasses().Count(), 2u);
	EXPECT_EQ(handler->BaseClasses()[0].m_Handler, CTestDerived::m_Handler);
	EXPECT_EQ(handler->BaseClasses()[1].m_Handler, CTestBase::m_Handler);
	EXPECT_EQ(handler->BaseClasses()[1].m_RawObjectOffset, 0);
	ASSERT_EQ(CTestBase::m_Handler->ChildClasses().Count(), 2u);
	EXPECT_EQ(CTestBase::m_Handler->ChildClasses()[0], CTestDerived::m_Handler);
	EXPECT_EQ(CTestBase::m_Handler->ChildClasses()[1], CTestNamed::m_Handler);
	EXPECT_TRUE(CTestBase::m_Handler->IsBaseClassOf(CTestDerived::m_Handler));
	EXPECT_FALSE(CTestDerived::m_Handler->IsBaseClassOf(CTestBase::m_Handler));
	EXPECT_TRUE(CTestDerived::m_Handler->InheritsFrom(CTestBase::m_Handler));
	EXPECT_FALSE(CTestBase::m_Handler->IsBaseClassOf((const HBO::CHandler*)nullptr));
	EXPECT_NE(handler->m_VTable, nullptr);
	EXPECT_EQ(handler->ObjectSize(), (u32)sizeof(CTestDerived));
}

TEST(BaseObjectRegistration, RegistryLookupsAndReRegistration)
{
	EXPECT_EQ(HBO::LocateHandler(CStringView("CTestDerived", 12)), CTestDerived::m_Handler);
	EXPECT_EQ(HBO::LocateHandler(CStringView("ctestderived", 12)), nullptr);
	EXPECT_FALSE(HBO::HandlerUnregister(nullptr));
	// The name is taken: nothing changes.
	EXPECT_EQ(HBO::HandlerRegister("CTestBase", 8, nullptr, nullptr), nullptr);
	EXPECT_EQ(HBO::LocateHandler(CStringView("CTestBase", 9))->ObjectSize(), (u32)sizeof(CTestBase));

	HBO::CHandler* handler = CTestDerived::m_Handler;
	HBO::CClassDefinition* def = CTestDerived::_LocalDefinition;
	EXPECT_TRUE(CTestDerived::RegisterHandler());
	EXPECT_EQ(CTestDerived::m_Handler, handler);
	EXPECT_EQ(CTestDerived::_LocalDefinition, def);
	EXPECT_EQ(CTestBase::m_Handler->ChildClasses().Count(), 2u);

	TArray<TPair<CString, HBO::CHandler*>> list;
	HBO::FillRegisteredHandlerList(list);
	u32 found = 0;
	for (const auto& entry : list)
		found += entry.m_Second == HBO::LocateHandler(entry.m_First.View()) ? 1 : 0;
	EXPECT_EQ(found, list.Count());
	EXPECT_GE(list.Count(), 4u);

	// Unregistering a derived class removes it from its base; registering again restores it.
	CTestNamed::UnregisterHandler();
	EXPECT_EQ(CTestNamed::m_Handler, nullptr);
	EXPECT_EQ(CTestNamed::_LocalDefinition, nullptr);
	EXPECT_EQ(HBO::LocateHandler(CStringView("CTestNamed", 10)), nullptr);
	ASSERT_EQ(CTestBase::m_Handler->ChildClasses().Count(), 1u);
	CTestNamed::UnregisterHandler(); // a null definition: nothing at all
	ASSERT_TRUE(CTestNamed::RegisterHandler());
	EXPECT_EQ(CTestBase::m_Handler->ChildClasses().Count(), 2u);
	EXPECT_EQ(CTestNamed::_LocalDefinition->m_UserObjectNameFieldID, 4u);
	EXPECT_EQ(CTestNamed::_GetFieldID_Title(), 4u);
}

namespace
{
	class CEmpty : public CBaseObject
	{
		HBO_CLASS(CEmpty, CBaseObject);
	};
}

HBO_CLASS_DEFINITION_BEGIN(CEmpty)
HBO_CLASS_DEFINITION_END

TEST(BaseObjectRegistration, ClassWithoutFieldsOrBase)
{
	ASSERT_TRUE(CEmpty::RegisterHandler());
	const HBO::CClassDefinition* def = CEmpty::_LocalDefinition;
	EXPECT_EQ(def->FlattenedFields().Count(), 0u);
	EXPECT_EQ(def->m_FirstLocalFieldInFlattenedList, 0u);
	EXPECT_EQ(def->m_UserObjectNameFieldID, CGuid::INVALID);
	EXPECT_EQ(def->m_UserObjectDescriptionFieldID, CGuid::INVALID);
	EXPECT_STREQ(def->m_Category, "General");
	PBaseObject object = CEmpty::m_Handler->NewBareObject();
	ASSERT_NE(object, nullptr);
	EXPECT_EQ(object->FieldCount(), 0u);
	object = nullptr;
	CEmpty::UnregisterHandler();
	EXPECT_EQ(HBO::LocateHandler(CStringView("CEmpty", 6)), nullptr);
}


namespace
{
	// A class with several fields and attribute lists, registered while allocations fail.
	class COomProbe : public CTestBase
	{
		HBO_CLASS(COomProbe, CTestBase);

	public:
		HBO_MEMBER(HBO::TFieldArray<CString>, Names);
		HBO_MEMBER(u32, Mode);
		HBO_MEMBER(CFloat3, Position);
		HBO_MEMBER(HBO::CLink, Other);
	};

	// The system allocator with one chosen allocation failing (counted from 0), malloc-compatible
	// so that blocks cross the hook boundary safely.
	int g_AllocsBeforeFailure = -1;
	int g_Failures = 0;
	bool FailNow()
	{
		if (g_AllocsBeforeFailure < 0)
			return false;
		if (g_AllocsBeforeFailure-- == 0)
		{
			++g_Failures;
			return true;
		}
		return false;
	}
	void* FailingAlloc(u64 size, Mem::EAllocType) { return FailNow() ? nullptr : malloc((size_t)size); }
	void* FailingRealloc(void* ptr, u64 size, Mem::EAllocType) { return FailNow() ? nullptr : realloc(ptr, (size_t)size); }
	void SysFree(void* ptr, Mem::EAllocType) { free(ptr); }
}

HBO_CLASS_DEFINITION_BEGIN(COomProbe)
	HBO_FIELD(Names)[HBO::Properties::Description("names")];
	HBO_FIELD(Mode)[HBO::Properties::GTT("A", 1u), HBO::Properties::GTT("B", 2u), HBO::Properties::GTT("C", 3u)];
	HBO_FIELD(Position)[HBO::Properties::DefaultValue(CFloat3(1.0f, 2.0f, 3.0f))];
	HBO_FIELD(Other);
HBO_CLASS_DEFINITION_END

TEST(BaseObjectRegistration, OutOfMemoryFailsTheWholeRegistration)
{
	// Each allocation of the registration fails in turn: the class is then either registered
	// whole or not at all (handler gone, nothing leaked), never with fields missing.
	Mem::SHooks hooks;
	hooks.m_SysAlloc = &FailingAlloc;
	hooks.m_SysRealloc = &FailingRealloc;
	hooks.m_SysFree = &SysFree;
	u32 refused = 0;
	for (int n = 0; n < 200; ++n)
	{
		g_Failures = 0;
		g_AllocsBeforeFailure = n;
		Mem::_InstallHooks(hooks);
		const bool registered = COomProbe::RegisterHandler();
		g_AllocsBeforeFailure = -1;
		Mem::_InstallHooks(Mem::SHooks());
		const HBO::CHandler* located = HBO::LocateHandler(CStringView("COomProbe", 9));
		if (registered)
		{
			ASSERT_NE(located, nullptr) << n;
			ASSERT_EQ(COomProbe::_LocalDefinition->FlattenedFields().Count(), 7u) << n;
			EXPECT_EQ(COomProbe::_LocalDefinition->FlattenedFields()[5]->FieldID(), CGuid(5u));
			COomProbe::UnregisterHandler();
		}
		else
		{
			++refused;
			EXPECT_EQ(located, nullptr) << n;
			EXPECT_EQ(COomProbe::m_Handler, nullptr) << n;
			EXPECT_EQ(COomProbe::_LocalDefinition, nullptr) << n;
		}
		// The base is untouched whatever happened.
		EXPECT_EQ(CTestBase::m_Handler->ChildClasses().Count(), 2u) << n;
		ASSERT_EQ(CTestBase::_LocalDefinition->FlattenedFields().Count(), 3u) << n;
		if (g_Failures == 0)
			break; // every allocation of a registration was visited
	}
	EXPECT_GT(refused, 3u);
	ASSERT_TRUE(COomProbe::RegisterHandler());
	COomProbe::UnregisterHandler();
}
