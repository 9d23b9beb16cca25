//----------------------------------------------------------------------------
// hbo_links_tests.cpp - object files, linking, link resolution, deletion,
// clearing and unloading, and the absence of leaked link cycles.
//----------------------------------------------------------------------------
#include "hbo_test_classes.h"

#include <gtest/gtest.h>

using namespace QuarzelFX;
using namespace QuarzelFX::Test;

namespace
{
	struct SFixture
	{
		HBO::CContext m_Context{nullptr};
		CRecorder m_Recorder;

		SFixture() { m_Context.AddModificationCallbacks(&m_Recorder, false); }
		~SFixture() { m_Context.RemoveModificationCallbacks(&m_Recorder, false); }

		PBaseObjectFile File(const char* path) { return m_Context.FindFile_AndCreateIFN(CString(path)); }

		static TRefPtr<CTestDerived> New(CBaseObjectFile* file, u32 uid)
		{
			PBaseObject object = CTestDerived::m_Handler->NewObject(nullptr, file, uid);
			return TRefPtr<CTestDerived>(static_cast<CTestDerived*>(object.Get()));
		}
		static TRefPtr<CTestDerived> Bare(u32 uid)
		{
			PBaseObject object = CTestDerived::m_Handler->NewBareObject();
			HBO::CInternals::Unlinked_SetUID(object.Get(), uid);
			return TRefPtr<CTestDerived>(static_cast<CTestDerived*>(object.Get()));
		}
		std::vector<std::string> Take()
		{
			std::vector<std::string> events;
			events.swap(m_Recorder.m_Events);
			return events;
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
	// What a serializer leaves in a link slot before resolution.
	void SetRawID(HBO::CLink& link, u32 id)
	{
		const u64 raw = id;
		memcpy((void*)&link, &raw, sizeof(raw));
	}

	struct STrace
	{
		std::vector<std::string> m_Calls;
		STrace() { CTestDerived::s_Trace = &m_Calls; }
		~STrace() { CTestDerived::s_Trace = nullptr; }
	};
}

TEST(BaseObjectFiles, LookupRemovalAndUIDGenerator)
{
	SFixture f;
	PBaseObjectFile file = f.File("files/five");
	EXPECT_EQ(file->FindObject(0), nullptr);
	std::vector<TRefPtr<CTestDerived>> objects;
	for (u32 uid = 1; uid <= 5; ++uid)
		objects.push_back(f.New(file.Get(), uid * 10));
	EXPECT_EQ(file->FindObjectID(40), CGuid(3u));
	objects[2]->SelfDelete();
	EXPECT_EQ(file->ObjectList().Count(), 4u);
	EXPECT_EQ(file->FindObjectID(40), CGuid(2u));
	EXPECT_EQ(file->FindObject(50), objects[4]);
	EXPECT_EQ(file->FindObject(30), nullptr);
	EXPECT_EQ(file->FindFirstOf(CTestBase::m_Handler), nullptr);
	EXPECT_EQ(file->FindFirstChildOf(CTestBase::m_Handler), objects[0]);

	// An insertion of a UID already in the lookup keeps the old entry.
	EXPECT_TRUE(file->_RawInsertObject(3));
	EXPECT_EQ(file->FindObjectID(50), CGuid(3u));

	// While clearing, removal leaves holes and indices stay.
	file->m_InternalFlags |= CBaseObjectFile::BaseObjectFileFlag_Clearing;
	EXPECT_TRUE(file->_RawRemoveObject(objects[1].Get()));
	EXPECT_EQ(file->ObjectList().Count(), 4u);
	EXPECT_EQ(file->ObjectList()[1], nullptr);
	EXPECT_EQ(file->FindObjectID(50), CGuid(3u));
	file->m_InternalFlags &= ~CBaseObjectFile::BaseObjectFileFlag_Clearing;
	objects[1]->m_Container = nullptr; // taken out by hand above
	objects[1]->m_Context = nullptr;
	HBO::CInternals::UnlinkObjectFromAllParents(objects[1].Get(), true);

	u32 state = CBaseObjectFile::kInitialPRNGState;
	CBaseObjectFile generator;
	for (int i = 0; i < 3; ++i)
	{
		state = state * 855957u + 2531011u;
		EXPECT_EQ(generator._GetObjectRandomNameSuffix(), state);
	}
	EXPECT_EQ(CBaseObjectFile()._GetObjectRandomNameSuffix(), 0xD857A09Fu);
	CBaseObjectFile empty;
	EXPECT_EQ(empty.MemoryFootprint(), 112u);
	file->Unload();
}

TEST(BaseObjectLinks, LinkOrderReferrersAndNewUIDs)
{
	SFixture f;
	PBaseObjectFile file = f.File("links/chain");
	f.Take();
	STrace trace;
	{
		// a -> b -> c given in the order a, b, c: c is linked first.
		HBO::SReadRawFile raw;
		TRefPtr<CTestDerived> a = f.Bare(1), b = f.Bare(2), c = f.Bare(3);
		a->m_Link.m_DataFeed = b;
		b->m_Link.m_DataFeed = c;
		raw.m_Objects.PushBack(PBaseObject(a));
		raw.m_Objects.PushBack(PBaseObject(b));
		raw.m_Objects.PushBack(PBaseObject(c));
		raw.m_Generator = HBO::Generator_Baker;
		ASSERT_TRUE(HBO::CInternals::LinkAll(file.Get(), raw, HBO::OnNameCollision_Error));
		EXPECT_EQ(trace.m_Calls, (std::vector<std::string>{"L:3", "L:2", "L:1"}));
		EXPECT_EQ(file->GeneratorTag(), (u32)HBO::Generator_Baker);
		ASSERT_EQ(c->ReferencingBlocks().Count(), 1u);
		EXPECT_EQ(c->ReferencingBlocks()[0].m_First, b);
		EXPECT_EQ(c->ReferencingBlocks()[0].m_Second, 1u);
		EXPECT_TRUE(f.Take().empty()) << "a file that was empty announces nothing";
	}
	{
		// A cycle x <-> y into a file that has objects: y is linked first, both announced.
		trace.m_Calls.clear();
		HBO::SReadRawFile raw;
		TRefPtr<CTestDerived> x = f.Bare(10), y = f.Bare(11);
		x->m_Link.m_DataFeed = y;
		y->m_Link.m_DataFeed = x;
		raw.m_Objects.PushBack(PBaseObject(x));
		raw.m_Objects.PushBack(PBaseObject(y));
		ASSERT_TRUE(HBO::CInternals::LinkAll(file.Get(), raw, HBO::OnNameCollision_Error));
		EXPECT_EQ(trace.m_Calls, (std::vector<std::string>{"L:11", "L:10"}));
		EXPECT_EQ(f.Take(), (std::vector<std::string>{"Added:11:links/chain>links/chain", "Added:10:links/chain>links/chain"}));
	}
	{
		// A loaded object whose UID is taken is not left half-registered: it gets a fresh UID.
		HBO::SReadRawFile raw;
		TRefPtr<CTestDerived> clash = f.Bare(2);
		raw.m_Objects.PushBack(PBaseObject(clash));
		ASSERT_TRUE(HBO::CInternals::LinkAll(file.Get(), raw, HBO::OnNameCollision_Error));
		EXPECT_NE(clash->UID(), 2u);
		EXPECT_EQ(file->FindObject(clash->UID()), clash);
		EXPECT_EQ(file->FindObject(2)->UID(), 2u);
		EXPECT_NE(file->FindObject(2), clash);
		EXPECT_TRUE(clash->Linked());
		EXPECT_EQ(clash->Context(), &f.m_Context);
	}
	// New objects: UID 0 draws from the generator; a taken UID is redrawn.
	PBaseObjectFile fresh = f.File("links/fresh");
	TRefPtr<CTestDerived> first = f.New(fresh.Get(), 0);
	EXPECT_EQ(first->UID(), 0xD857A09Fu);
	TRefPtr<CTestDerived> taken = f.New(fresh.Get(), 0xD857A09Fu);
	EXPECT_NE(taken->UID(), 0xD857A09Fu);
	EXPECT_EQ(fresh->FindObject(taken->UID()), taken);
	file->Unload();
	fresh->Unload();
}

TEST(BaseObjectLinks, ResolutionOfRawIdentifiers)
{
	// Direct identifiers 0, 1 and n + 1 in a batch of n: empty, first object, error.
	TArray<PBaseObject> batch;
	for (u32 i = 0; i < 3; ++i)
		batch.PushBack(PBaseObject(SFixture::Bare(i + 1)));
	CTestDerived* first = static_cast<CTestDerived*>(batch[0].Get());
	SetRawID(first->m_Link, 0);
	first->m_Links.Resize(2);
	SetRawID(first->m_Links[0], 1);
	SetRawID(first->m_Links[1], 4);
	CTestDerived* second = static_cast<CTestDerived*>(batch[1].Get());
	SetRawID(second->m_Link, 3);
	EXPECT_FALSE(HBO::CInternals::ResolveLinksFromDirectIDs(batch.View()));
	EXPECT_TRUE(first->m_Link.Empty());
	EXPECT_EQ(first->m_Links[0].m_DataFeed, batch[0]);
	EXPECT_TRUE(first->m_Links[1].Empty());
	EXPECT_TRUE(second->m_Link.Empty()) << "single links after a failure are only cleared";
	first->m_Links.Clear();

	// UIDs: 5 objects go through the lookup, 4 through the list: same answers.
	for (u32 count : {4u, 5u})
	{
		TArray<PBaseObject> objects;
		for (u32 i = 0; i < count; ++i)
			objects.PushBack(PBaseObject(SFixture::Bare(100 + i)));
		CTestDerived* o = static_cast<CTestDerived*>(objects[0].Get());
		SetRawID(o->m_Link, 100 + count - 1);
		o->m_Links.Resize(2);
		SetRawID(o->m_Links[0], 101);
		SetRawID(o->m_Links[1], 999);
		EXPECT_TRUE(HBO::CInternals::ResolveLinksFromUIDs(objects.View()));
		EXPECT_EQ(o->m_Link.m_DataFeed, objects[count - 1]) << count;
		EXPECT_EQ(o->m_Links[0].m_DataFeed, objects[1]) << count;
		EXPECT_TRUE(o->m_Links[1].Empty()) << count;
		o->m_Link = HBO::CLink();
		o->m_Links.Clear();
	}

	// Raw identifiers cleared on a failure path are never released as references.
	PBaseObject lone = PBaseObject(SFixture::Bare(7));
	SetRawID(static_cast<CTestDerived*>(lone.Get())->m_Link, 0x1234);
	TArray<PBaseObject> single;
	single.PushBack(lone);
	HBO::CInternals::Unlinked_RawClearAllLinks(single.View());
	EXPECT_TRUE(static_cast<CTestDerived*>(lone.Get())->m_Link.Empty());
}

TEST(BaseObjectUnlink, DeleteObjectClearsEveryLinkToIt)
{
	SFixture f;
	PBaseObjectFile file = f.File("unlink/delete");
	const u32 live = CBaseObjectStats::m_HBO_RawCount;
	{
		TRefPtr<CTestDerived> a = f.New(file.Get(), 1), b = f.New(file.Get(), 2);
		Link(a.Get(), b.Get());
		AddToArray(a.Get(), b.Get());
		AddToArray(a.Get(), a.Get());
		f.Take();
		b->SelfDelete();
		EXPECT_TRUE(a->m_Link.Empty());
		ASSERT_EQ(a->m_Links.Count(), 1u);
		EXPECT_EQ(a->m_Links[0].m_DataFeed, a);
		EXPECT_EQ(b->ReferencingBlocks().Count(), 0u);
		EXPECT_EQ(b->File(), nullptr);
		EXPECT_FALSE(b->Linked());
		const std::vector<std::string> events = f.Take();
		const std::vector<std::string> expected = {
			"PreSet:1:Link",  "SetSuccess:1:Link",  "Modified_SelfOrDescendents:1:Link",
			"PreSet:1:Links", "SetSuccess:1:Links", "Modified_SelfOrDescendents:1:Links",
			"AboutToDelete:2:unlink/delete>unlink/delete", "Deleted:2:unlink/delete>unlink/delete"};
		EXPECT_EQ(events, expected);
		EXPECT_EQ(CBaseObjectStats::m_HBO_RawCount, live + 2);
	}
	EXPECT_EQ(CBaseObjectStats::m_HBO_RawCount, live + 1) << "b died with the last reference";
	file->DeleteAllObjects();
	EXPECT_EQ(CBaseObjectStats::m_HBO_RawCount, live) << "a linked to itself is freed too";
}

TEST(BaseObjectUnlink, NoticesOfClearingUnloadingAndMoving)
{
	SFixture f;
	PBaseObjectFile file = f.File("unlink/three");
	for (u32 uid = 1; uid <= 3; ++uid)
		f.New(file.Get(), uid);
	f.Take();
	file->DeleteAllObjects();
	EXPECT_EQ(f.Take(), (std::vector<std::string>{
							"AboutToDelete:1:unlink/three>unlink/three", "AboutToDelete:2:unlink/three>unlink/three",
							"AboutToDelete:3:unlink/three>unlink/three", "Deleted:1:unlink/three>unlink/three",
							"Deleted:2:unlink/three>unlink/three", "Deleted:3:unlink/three>unlink/three"}));
	EXPECT_EQ(f.m_Context.FindFile(CString("unlink/three")), file) << "still registered";
	EXPECT_EQ(file->ObjectList().Count(), 0u);

	f.New(file.Get(), 4);
	PBaseObjectFile other = f.File("unlink/other");
	EXPECT_FALSE(file->Move(CString("unlink/other")));
	EXPECT_EQ(file->Path().View(), CStringView("unlink/three", 12));
	f.Take();
	EXPECT_TRUE(file->Move(CString("unlink/moved")));
	EXPECT_EQ(f.Take(), (std::vector<std::string>{"Renamed:4:unlink/three>unlink/moved"}));
	EXPECT_EQ(f.m_Context.FindFile(CString("unlink/three")), nullptr);
	EXPECT_EQ(f.m_Context.FindFile(CString("unlink/moved")), file);

	file->Unload();
	EXPECT_EQ(f.Take(), (std::vector<std::string>{"AboutToUnload:unlink/moved", "Unloaded:unlink/moved"}));
	EXPECT_EQ(f.m_Context.FindFile(CString("unlink/moved")), nullptr);
	EXPECT_EQ(file->Context(), nullptr);
	other->Unload();
}

TEST(BaseObjectUnlink, ChainsAndCyclesLeaveNothingAlive)
{
	const u32 live = CBaseObjectStats::m_HBO_RawCount;
	const auto build = [](SFixture& f, CBaseObjectFile* file, CBaseObjectFile* second) {
		// A chain 1 -> 2 -> 3, a cycle 4 -> 5 -> 6 -> 4, a self link on 7, and links across files.
		std::vector<TRefPtr<CTestDerived>> o;
		for (u32 uid = 1; uid <= 7; ++uid)
			o.push_back(f.New(file, uid));
		TRefPtr<CTestDerived> remote = f.New(second, 8);
		Link(o[0].Get(), o[1].Get());
		Link(o[1].Get(), o[2].Get());
		Link(o[3].Get(), o[4].Get());
		Link(o[4].Get(), o[5].Get());
		AddToArray(o[5].Get(), o[3].Get());
		AddToArray(o[5].Get(), o[3].Get());
		Link(o[6].Get(), o[6].Get());
		AddToArray(o[0].Get(), remote.Get());
		Link(remote.Get(), o[4].Get());
	};
	const char* const kOperations[] = {"delete each", "delete all", "unload", "unload all", "destroy context"};
	for (const char* operation : kOperations)
	{
		{
			SFixture f;
			PBaseObjectFile file = f.File("cycles/main");
			PBaseObjectFile second = f.File("cycles/second");
			build(f, file.Get(), second.Get());
			const std::string op = operation;
			if (op == "delete each")
			{
				while (!file->ObjectList().Empty())
					file->ObjectList()[0]->SelfDelete();
				EXPECT_TRUE(static_cast<CTestDerived*>(second->ObjectList()[0].Get())->m_Link.Empty());
				second->Unload();
			}
			else if (op == "delete all")
			{
				file->DeleteAllObjects();
				EXPECT_TRUE(static_cast<CTestDerived*>(second->ObjectList()[0].Get())->m_Link.Empty());
				second->DeleteAllObjects();
			}
			else if (op == "unload")
			{
				file->Unload();
				second->Unload();
			}
			else if (op == "unload all")
			{
				f.m_Context.UnloadAllFiles();
			}
			if (op != "destroy context")
			{
				EXPECT_EQ(CBaseObjectStats::m_HBO_RawCount, live) << operation;
			}
		}
		EXPECT_EQ(CBaseObjectStats::m_HBO_RawCount, live) << operation;
	}
}

TEST(BaseObjectFiles, RawStorageLivesUntilItsLastObject)
{
	// Objects built by a serializer inside a storage block that the file takes over; one of
	// them is still held when the file goes away.
	SFixture f;
	PBaseObjectFile file = f.File("pool/file");
	const u32 stride = ((u32)sizeof(CTestDerived) + 15u) & ~15u;
	u8* block = (u8*)Mem::_RawAlloc(2 * stride, 16);
	ASSERT_NE(block, nullptr);
	TRefPtr<CTestDerived> held;
	{
		HBO::SReadRawFile raw;
		raw.m_ObjectsRawStorage = block;
		raw.m_ObjectsRawStorage_Cur = block + 2 * stride;
		raw.m_ObjectsRawStorage_End = block + 2 * stride;
		raw.m_UsesRawStorage = true;
		PBaseObject a = CTestDerived::m_Handler->NewBareObjectFromMemory(block);
		PBaseObject b = CTestDerived::m_Handler->NewBareObjectFromMemory(block + stride);
		HBO::CInternals::Unlinked_SetUID(a.Get(), 1);
		HBO::CInternals::Unlinked_SetUID(b.Get(), 2);
		static_cast<CTestDerived*>(a.Get())->m_Link.m_DataFeed = b;
		raw.m_Objects.PushBack(a);
		raw.m_Objects.PushBack(b);
		ASSERT_TRUE(HBO::CInternals::LinkAll(file.Get(), raw, HBO::OnNameCollision_Error));
		held = static_cast<CTestDerived*>(a.Get());
	}
	file->Unload();
	file = nullptr; // the file dies; the block stays for the object still held
	held->m_Scale = 4.0f;
	EXPECT_EQ(held->m_Scale, 4.0f);
	EXPECT_TRUE(held->m_Link.Empty());
	held = nullptr; // the last object frees the block (the sanitizers and valgrind check it)
}
