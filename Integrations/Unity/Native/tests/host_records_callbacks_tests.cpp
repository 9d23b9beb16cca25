#include "ManagedCallbacks.h"
#include "UnityPluginLog.h"
#include "UnityPluginRecords.h"

#include "layer_0/kr_mem/kr_mem.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace QuarzelFX;

namespace
{
	std::string Str(const CString& s) { return s.Length() > 0 ? std::string(s.Data(), s.Length()) : std::string(); }
	bool Aligned16(const void* p) { return ((ureg)p & 15) == 0; }

	int g_Stopped = -1;
	void StoppedCallback(int guid) { g_Stopped = guid; }
	u64 LoadCallback(const char*, void** handler)
	{
		static char bytes[] = "hello";
		*handler = bytes;
		return 5;
	}
	int MeshRendererCallback(const SMeshRendererDesc*, int idx) { return idx + 100; }
}

TEST(HostRecords, MeshDataToFillLayout)
{
	SMeshDataToFill* empty = QZFX::CreateMeshDataToFill(0, 0, 0, 0);
	ASSERT_NE(nullptr, empty);
	const u8* afterRecord = (const u8*)empty + 96; // 88 bytes rounded up to 16
	EXPECT_EQ((const void*)afterRecord, (const void*)empty->m_Indices);
	EXPECT_EQ((const void*)afterRecord, (const void*)empty->m_Positions);
	EXPECT_EQ(nullptr, empty->m_Normals);
	EXPECT_EQ(nullptr, empty->m_UVs);
	Mem::_RawFree(empty);

	SMeshDataToFill* uvs = QZFX::CreateMeshDataToFill(5, 7, 2, 1 << Attrib_Texcoord);
	ASSERT_NE(nullptr, uvs);
	EXPECT_EQ(5, uvs->m_VtxCount);
	EXPECT_EQ(7, uvs->m_IdxCount);
	EXPECT_EQ(2, uvs->m_BonesCount);
	EXPECT_EQ((u8*)uvs->m_Indices + 32, (u8*)uvs->m_Positions);      // 28 bytes of indices, rounded
	EXPECT_EQ((u8*)uvs->m_Positions + 64, (u8*)uvs->m_UVs);          // 60 bytes of positions, rounded
	EXPECT_EQ(nullptr, uvs->m_Normals);
	EXPECT_EQ(nullptr, uvs->m_Tangents);
	EXPECT_EQ(nullptr, uvs->m_Colors);
	Mem::_RawFree(uvs);

	SMeshDataToFill* all = QZFX::CreateMeshDataToFill(3, 3, 1, 31);
	ASSERT_NE(nullptr, all);
	for (const void* p : {(const void*)all->m_Indices, (const void*)all->m_Positions, (const void*)all->m_Normals,
						  (const void*)all->m_Tangents, (const void*)all->m_UVs, (const void*)all->m_Colors,
						  (const void*)all->m_VtxBonesWeights, (const void*)all->m_VtxBonesIndices})
	{
		ASSERT_NE(nullptr, p);
		EXPECT_TRUE(Aligned16(p));
	}
	EXPECT_EQ((u8*)all->m_VtxBonesWeights + 48, (u8*)all->m_VtxBonesIndices);
	// Every array fits the block: write the last element of each.
	all->m_VtxBonesIndices[11] = 7;
	all->m_Colors[2].w = 1.0f;
	Mem::_RawFree(all);

	// Counts from outside that no block can hold are refused.
	EXPECT_EQ(nullptr, QZFX::CreateMeshDataToFill(-1, 3, 0, 0));
	EXPECT_EQ(nullptr, QZFX::CreateMeshDataToFill(3, -5, 0, 0));
	EXPECT_EQ(nullptr, QZFX::CreateMeshDataToFill(0x7FFFFFFF, 0x7FFFFFFF, 0, 31));
	EXPECT_FALSE(IsManagedTrue(2));
	EXPECT_TRUE(IsManagedTrue(ManagedBool_True));
}

TEST(HostCallbacks, InvokersRunOnTheMainThreadOnly)
{
	ClearNativeToManagedCallbacks();
	void* handler = nullptr;
	EXPECT_EQ(0u, OnResourceLoad("x", &handler)); // no delegate: the default, silently
	SetDelegateOnResourceLoad((void*)&LoadCallback);
	EXPECT_EQ(5u, OnResourceLoad("x", &handler));
	EXPECT_EQ(0, memcmp(handler, "hello", 5));

	SetDelegateOnSetupNewMeshRenderer((void*)&MeshRendererCallback);
	EXPECT_EQ(103, OnSetupNewMeshRenderer(nullptr, 3));
	int fromWorker = 0;
	std::thread([&] { fromWorker = OnSetupNewMeshRenderer(nullptr, 3); }).join();
	EXPECT_EQ(-1, fromWorker);

	SetDelegateOnFxStopped((void*)&StoppedCallback);
	OnFxStopped(12);
	EXPECT_EQ(12, g_Stopped);
	// The clear releases every delegate, the raycast and mesh-query ones too.
	SetDelegateOnGetMeshLODsCount((void*)+[](int) { return 4; });
	ClearNativeToManagedCallbacks();
	OnFxStopped(13);
	EXPECT_EQ(12, g_Stopped);
	EXPECT_EQ(-1, OnGetMeshLODsCount(0));
	EXPECT_EQ(-1, OnSetupNewMeshRenderer(nullptr, 3));
	SetDelegateOnFxStopped(nullptr);
	OnFxStopped(14);
	EXPECT_EQ(12, g_Stopped);
}

TEST(HostLogStack, BoundedFifoAndBakerCapture)
{
	QZFX::CUnityLog log;
	QZFX::SQuarzelLogData line;
	EXPECT_EQ(-1, log.PopFront(line));
	for (int i = 0; i < 513; ++i)
		log.Notify(CLog::Level_Info, 0, CString::Format("line %d", i).Data());
	EXPECT_EQ(512u, log.Count());
	EXPECT_EQ(511, log.PopFront(line));
	EXPECT_EQ("line 1", Str(line.m_Message)); // the first line was dropped

	log.SetMaxLogsCount(0);
	EXPECT_EQ(0u, log.Count());
	log.Notify(CLog::Level_Info, 0, "lost");
	EXPECT_EQ(0u, log.Count());
	log.SetMaxLogsCount(8);

	log.StartLogs();
	log.Notify(CLog::Level_Info, 0, "a");
	log.Notify(CLog::Level_Info, 0, "b");
	log.StartIgnoringLogs();
	log.Notify(CLog::Level_Error, 0, "ignored");
	log.StopIgnoringLogs();
	log.Notify(CLog::Level_Warning, 0, "c");
	EXPECT_EQ(0u, log.Count());
	log.ValidateLogs();
	ASSERT_EQ(2u, log.Count());
	EXPECT_EQ(1, log.PopFront(line));
	EXPECT_EQ(CLog::Level_Info, line.m_Level);
	EXPECT_EQ("[INFO] a\n[INFO] b\n", Str(line.m_Message));
	EXPECT_EQ(0, log.PopFront(line));
	EXPECT_EQ("[WARN] c\n", Str(line.m_Message));

	log.StartLogs();
	log.ValidateLogsAtLevel(CLog::Level_Error, CString("bake"));
	EXPECT_EQ(0, log.PopFront(line));
	EXPECT_EQ("[ERROR] bake\n", Str(line.m_Message));
	log.StartLogs();
	log.Notify(CLog::Level_Info, 0, "dropped");
	log.InvalidateLogs();
	log.Notify(CLog::Level_Info, 0, "kept");
	EXPECT_EQ(0, log.PopFront(line));
	EXPECT_EQ("kept", Str(line.m_Message));
	EXPECT_STREQ("[???] ", QZFX::GetPrefixFromLogLevel(9));
}
