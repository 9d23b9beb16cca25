//----------------------------------------------------------------------------
// hbo_context_tests.cpp - contexts: registry, listeners, deferred calls,
// unloading order; class unregistration with live objects; statistics.
//----------------------------------------------------------------------------
#include "hbo_test_classes.h"

#include <gtest/gtest.h>

using namespace QuarzelFX;
using namespace QuarzelFX::Test;

namespace
{
	struct SCalls
	{
		std::vector<std::string> m_Log;
		HBO::CContext* m_Context = nullptr;
		CBaseObject* m_Object = nullptr;

		void First() { m_Log.push_back("first"); }
		void Second() { m_Log.push_back("second"); }
		void Chained() { m_Log.push_back("chained"); }
		void Chaining()
		{
			m_Log.push_back("chaining");
			m_Context->DeferThisCall(m_Object, MakeDelegate(this, &SCalls::Chained));
		}
	};

	TRefPtr<CTestDerived> New(CBaseObjectFile* file, u32 uid)
	{
		PBaseObject object = CTestDerived::m_Handler->NewObject(nullptr, file, uid);
		return TRefPtr<CTestDerived>(static_cast<CTestDerived*>(object.Get()));
	}
}

TEST(BaseObjectContext, DeferredCalls)
{
	HBO::CContext context(nullptr);
	PBaseObjectFile file = context.FindFile_AndCreateIFN(CString("ctx/deferred"));
	TRefPtr<CTestDerived> a = New(file.Get(), 1), gone = New(file.Get(), 2);
	SCalls calls;
	calls.m_Context = &context;
	calls.m_Object = a.Get();

	// Without a scope a call runs at once; cancelling does nothing.
	context.DeferThisCall(a.Get(), MakeDelegate(&calls, &SCalls::First));
	EXPECT_EQ(calls.m_Log, (std::vector<std::string>{"first"}));
	context.CancelDeferredCall(a.Get(), MakeDelegate(&calls, &SCalls::First), false);
	calls.m_Log.clear();

	context._BeginDeferredCallsScope();
	context.DeferThisCall(a.Get(), MakeDelegate(&calls, &SCalls::First));
	context._BeginDeferredCallsScope();
	EXPECT_TRUE(a->CanDeferCalls());
	a->DeferThisCall(MakeDelegate(&calls, &SCalls::Chaining));
	context.DeferThisCall(gone.Get(), MakeDelegate(&calls, &SCalls::Second));
	context.DeferThisCall(a.Get(), MakeDelegate(&calls, &SCalls::Second));
	context.CancelDeferredCall(a.Get(), MakeDelegate(&calls, &SCalls::Second), true);
	context._EndDeferredCallsScope();
	EXPECT_TRUE(calls.m_Log.empty()) << "nothing runs before the outermost scope ends";
	gone->SelfDelete(); // no longer linked: its call is dropped
	context._EndDeferredCallsScope();
	EXPECT_EQ(calls.m_Log, (std::vector<std::string>{"first", "chaining", "chained"}));
	EXPECT_FALSE(context.CanDeferCalls());
	file->Unload();
}

TEST(BaseObjectContext, RegistryListenersAndUnloadOrder)
{
	HBO::CContext context(nullptr);
	EXPECT_EQ(context.FindFile(CString()), nullptr);
	EXPECT_EQ(context.FindFile_AndCreateIFN(CString()), nullptr);
	PBaseObjectFile effect = context.FindFile_AndCreateIFN(CString("ctx/b.qzFX"));
	PBaseObjectFile material = context.FindFile_AndCreateIFN(CString("ctx/a.qzmat"));
	EXPECT_EQ(context.FindFile_AndCreateIFN(CString("ctx/a.qzmat")), material);
	EXPECT_EQ(context.FileCount(), 2u);
	const u32 files = CBaseObjectStats::m_HBOFiles_Count;

	CRecorder recorder;
	EXPECT_FALSE(context.AddModificationCallbacks(nullptr, false));
	ASSERT_TRUE(context.AddModificationCallbacks(&recorder, true));
	std::sort(recorder.m_Events.begin(), recorder.m_Events.end());
	EXPECT_EQ(recorder.m_Events, (std::vector<std::string>{"Loaded:ctx/a.qzmat", "Loaded:ctx/b.qzFX"}));
	recorder.m_Events.clear();

	TArray<PBaseObjectFile> listed;
	context.ListFiles(listed);
	EXPECT_EQ(listed.Count(), 2u);
	u32 visited = 0;
	context.ListFiles([](void* arg, PBaseObjectFile&, const CString&) { return ++*(u32*)arg == 1; }, &visited);
	EXPECT_EQ(visited, 1u) << "the walk stops when the callback answers true";

	context.UnloadAllFiles();
	EXPECT_EQ(recorder.m_Events, (std::vector<std::string>{"AboutToUnload:ctx/a.qzmat", "Unloaded:ctx/a.qzmat",
														   "AboutToUnload:ctx/b.qzFX", "Unloaded:ctx/b.qzFX"}));
	EXPECT_EQ(context.FileCount(), 0u);
	EXPECT_EQ(CBaseObjectStats::m_HBOFiles_Count, files - 2);

	context.FindFile_AndCreateIFN(CString("ctx/c"));
	recorder.m_Events.clear();
	EXPECT_TRUE(context.RemoveModificationCallbacks(&recorder, true));
	EXPECT_EQ(recorder.m_Events, (std::vector<std::string>{"AboutToUnload:ctx/c", "Unloaded:ctx/c"}));
	EXPECT_FALSE(context.RemoveModificationCallbacks(&recorder, false));
	EXPECT_FALSE(context.HasNotifyCallbacks());
}

namespace
{
	class CDoomed : public CBaseObject
	{
		HBO_CLASS(CDoomed, CBaseObject);

	public:
		HBO_MEMBER(s32, Value);
	};
}

HBO_CLASS_DEFINITION_BEGIN(CDoomed)
	HBO_FIELD(Value);
HBO_CLASS_DEFINITION_END

TEST(BaseObjectContext, UnregisteringAClassUnloadsTheGlobalFilesHoldingIt)
{
	ASSERT_TRUE(CDoomed::RegisterHandler());
	PBaseObjectFile first = HBO::g_Context->FindFile_AndCreateIFN(CString("doomed/one"));
	PBaseObjectFile second = HBO::g_Context->FindFile_AndCreateIFN(CString("doomed/two"));
	PBaseObjectFile untouched = HBO::g_Context->FindFile_AndCreateIFN(CString("doomed/three"));
	New(first.Get(), 1);
	CDoomed::m_Handler->NewObject(nullptr, first.Get(), 2);
	CDoomed::m_Handler->NewObject(nullptr, second.Get(), 3);
	New(untouched.Get(), 4);
	const u32 live = CBaseObjectStats::m_HBO_RawCount;
	CDoomed::UnregisterHandler();
	EXPECT_EQ(HBO::LocateHandler(CStringView("CDoomed", 7)), nullptr);
	EXPECT_EQ(HBO::g_Context->FindFile(CString("doomed/one")), nullptr);
	EXPECT_EQ(HBO::g_Context->FindFile(CString("doomed/two")), nullptr);
	EXPECT_EQ(HBO::g_Context->FindFile(CString("doomed/three")), untouched);
	EXPECT_EQ(CBaseObjectStats::m_HBO_RawCount, live - 3);
	untouched->Unload();
}

TEST(BaseObjectStatsReport, TimingLinesAndReset)
{
	EXPECT_STREQ(HBO::_StatLog_PrintTiming("Load", 0, 0).Data(), "            Load :       ---\n");
	EXPECT_STREQ(HBO::_StatLog_PrintTiming("Load", 1, 250).Data(), "            Load :       250 us\n");
	EXPECT_STREQ(HBO::_StatLog_PrintTiming("Unlink", 0, 12).Data(), "          Unlink :        12 us\n");
	EXPECT_STREQ(HBO::_StatLog_PrintTiming("Save", 4, 1000).Data(), "            Save :      1000 us (avg: 0.250 ms)\n");

	HBO::CStats stats;
	stats.m_FilesLoaded = 3;
	stats.m_LinkTimeInMicroseconds = 9;
	stats.Reset();
	const CString report = stats.BuildReport();
	EXPECT_NE(strstr(report.Data(), "    Loaded files :         0 (0 Txt, 0 Bin, 0 Obj)\n"), nullptr);
	EXPECT_NE(strstr(report.Data(), "            Link :       ---\n"), nullptr);
	EXPECT_EQ(strstr(report.Data(), " us"), nullptr);
}
