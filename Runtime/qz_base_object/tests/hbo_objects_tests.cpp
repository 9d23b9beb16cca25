//----------------------------------------------------------------------------
// hbo_objects_tests.cpp - base objects: identity, field access, graph queries.
//----------------------------------------------------------------------------
#include "hbo_test_classes.h"

#include <gtest/gtest.h>

using namespace QuarzelFX;
using namespace QuarzelFX::Test;

namespace
{
	struct SFileFixture
	{
		HBO::CContext m_Context{nullptr};
		PBaseObjectFile m_File;

		explicit SFileFixture(const char* path = "a") { m_File = m_Context.FindFile_AndCreateIFN(CString(path)); }

		TRefPtr<CTestDerived> New(u32 uid, CBaseObjectFile* file = nullptr)
		{
			PBaseObject object = CTestDerived::m_Handler->NewObject(nullptr, file != nullptr ? file : m_File.Get(), uid);
			return TRefPtr<CTestDerived>(static_cast<CTestDerived*>(object.Get()));
		}
	};

	void Link(CTestDerived* from, CBaseObject* to)
	{
		ASSERT_TRUE(from->SetFieldValue(CTestDerived::_GetFieldID_Link(), HBO::CLink(PBaseObject(to))));
	}

	void AddToArray(CTestDerived* from, CBaseObject* to)
	{
		HBO::TFieldArray<HBO::CLink> links(from->m_Links);
		links.PushBack(HBO::CLink(PBaseObject(to)));
		ASSERT_TRUE(from->SetFieldValue(CTestDerived::_GetFieldID_Links(), links));
	}

	std::vector<u32> UIDs(const TArray<PBaseObject>& objects)
	{
		std::vector<u32> uids;
		for (const PBaseObject& o : objects)
			uids.push_back(o->UID());
		return uids;
	}
}

TEST(BaseObjects, IdentityAndFieldAccess)
{
	PBaseObject bare = CTestDerived::m_Handler->NewBareObject();
	EXPECT_TRUE(bare->BuildFullPath().Empty());
	EXPECT_EQ(bare->FilePath().Length(), 0u);
	EXPECT_EQ(bare->FieldCount(), 5u);
	EXPECT_EQ(bare->GetFieldType(bare->FieldCount()), HBO::SGenericType(HBO::GenericType_Custom, false));
	EXPECT_TRUE(bare->FieldHasType(4, HBO::GenericType_Link, true));
	EXPECT_FALSE(bare->FieldHasType(4, HBO::GenericType_Link, false));
	EXPECT_EQ(bare->GetFieldIndex(CStringView("Scale", 5)), CGuid(2u));
	EXPECT_FALSE(bare->GetFieldIndex(CStringView("scale", 5)).Valid());
	EXPECT_EQ(bare->GetField<float>(2), 1.0f) << "declared default";
	EXPECT_STREQ(bare->HandlerName().Data(), "CTestDerived");
	EXPECT_EQ(HBO::RawCast(bare.Get(), CTestBase::m_Handler), bare.Get());
	EXPECT_EQ(HBO::RawCast(bare.Get(), CTestNamed::m_Handler), nullptr);

	// Without a context the call is dropped.
	bool ran = false;
	struct SProbe
	{
		bool* m_Ran;
		void Run() { *m_Ran = true; }
	} probe{&ran};
	bare->DeferThisCall(MakeDelegate(&probe, &SProbe::Run));
	EXPECT_FALSE(ran);
	EXPECT_FALSE(bare->CanDeferCalls());

	SFileFixture fixture("a");
	TRefPtr<CTestDerived> object = fixture.New(0x1A);
	EXPECT_STREQ(object->BuildFullPath().Data(), "a/0000001A");
	EXPECT_TRUE(object->Linked());
	EXPECT_EQ(object->File(), fixture.m_File.Get());
	ASSERT_TRUE(object->SetField(CTestBase::_GetFieldID_Name(), "named"));
	TRefPtr<CTestDerived> other = fixture.New(0x1B);
	EXPECT_TRUE(other->CopyFieldFromIFN(CTestBase::_GetFieldID_Name(), object.Get(), CTestBase::_GetFieldID_Name()));
	EXPECT_STREQ(other->m_Name.Data(), "named");
	other->SetFieldToDefault(CTestBase::_GetFieldID_Name());
	EXPECT_TRUE(other->m_Name.Empty());
	fixture.m_File->Unload();
}

TEST(BaseObjects, PoolAllocatedObjectsDoNotFreeTheirMemory)
{
	alignas(16) static u8 pool[sizeof(CTestDerived)];
	const u32 before = CBaseObjectStats::m_HBO_RawCount;
	{
		PBaseObject object = CTestDerived::m_Handler->NewBareObjectFromMemory(pool);
		ASSERT_EQ((void*)object.Get(), (void*)pool);
		EXPECT_NE(object->Flags() & HBO::Flag_AllocatedFromPool, 0);
		EXPECT_EQ(CBaseObjectStats::m_HBO_RawCount, before + 1);
	} // freeing static memory would crash or be reported by the sanitizers
	EXPECT_EQ(CBaseObjectStats::m_HBO_RawCount, before);
}

TEST(BaseObjects, GraphQueries)
{
	SFileFixture fixture("graph");
	SFileFixture elsewhere("other");
	TRefPtr<CTestDerived> a = fixture.New(1), b = fixture.New(2), c = fixture.New(3), d = fixture.New(4);
	TRefPtr<CTestDerived> far = elsewhere.New(9);
	// Diamond a -> b, c; b, c -> d; d -> itself; a -> far (other file).
	AddToArray(a.Get(), b.Get());
	AddToArray(a.Get(), c.Get());
	AddToArray(a.Get(), far.Get());
	Link(b.Get(), d.Get());
	Link(c.Get(), d.Get());
	Link(d.Get(), d.Get());
	Link(far.Get(), d.Get());

	TArray<PBaseObject> connected;
	a->GetConnectedObjects(connected, false);
	EXPECT_EQ(UIDs(connected), (std::vector<u32>{2, 4, 3}));
	connected.Clear();
	a->GetConnectedObjects(connected, true);
	EXPECT_EQ(UIDs(connected), (std::vector<u32>{2, 4, 3, 9}));
	connected.Clear();
	d->GetConnectedObjects(connected, false);
	EXPECT_EQ(UIDs(connected), (std::vector<u32>{4})) << "a link back to itself appends the object once";

	TArray<PBaseObject> gathered;
	EXPECT_TRUE(HBO::Internal::GatherDescendents<CTestDerived>(a.Get(), gathered, false));
	EXPECT_EQ(UIDs(gathered), (std::vector<u32>{1, 2, 4, 3, 4})) << "d once per path";

	TArray<PBaseObject> pair;
	pair.PushBack(PBaseObject(a));
	PBaseObject values = CTestValues::m_Handler->NewBareObject();
	pair.PushBack(values);
	TArray<TPair<CString, TArray<HBO::CField>>> common;
	CBaseObject::GetCommonFields(pair, common);
	EXPECT_EQ(common.Count(), 0u) << "no shared name with the same type";
	pair[1] = PBaseObject(b);
	CBaseObject::GetCommonFields(pair, common);
	ASSERT_EQ(common.Count(), 5u);
	EXPECT_STREQ(common[3].m_First.Data(), "Link");
	EXPECT_EQ(common[3].m_Second[1].m_DataFeed, b);
	EXPECT_EQ(common[3].m_Second[1].m_FieldID, CGuid(3u));

	elsewhere.m_File->Unload();
	EXPECT_TRUE(a->m_Links.Count() == 2) << "links from other files to unloaded objects are cleared";
	fixture.m_File->Unload();
}

TEST(BaseObjects, ReferrersHearOfTheirTargetsChanges)
{
	SFileFixture fixture("notify");
	CRecorder recorder;
	fixture.m_Context.AddModificationCallbacks(&recorder, false);
	TRefPtr<CTestDerived> target = fixture.New(1), single = fixture.New(2), both = fixture.New(3);
	Link(single.Get(), target.Get());
	Link(both.Get(), target.Get());
	AddToArray(both.Get(), target.Get());
	AddToArray(both.Get(), target.Get());
	recorder.m_Events.clear();
	target->TriggerModificationOfLinkedFieldsInReferencingObjects();
	// Each referrer in list order, each of its fields plugged to the target once.
	EXPECT_EQ(recorder.m_Events, (std::vector<std::string>{"Modified_SelfOrDescendents:2:Link",
														   "Modified_SelfOrDescendents:3:Link",
														   "Modified_SelfOrDescendents:3:Links"}));
	fixture.m_Context.RemoveModificationCallbacks(&recorder, false);
	fixture.m_File->Unload();
}
