//----------------------------------------------------------------------------
// Profiler: memory-transaction encoding, scopes, frames and reports.
//----------------------------------------------------------------------------
#include "kr_hash.h"
#include "layer_0/kr_mem/kr_mem.h"
#include "layer_1/kr_call_context/kr_call_context.h"
#include "layer_1/kr_profiler/kr_profiler.h"

#include <gtest/gtest.h>

#include <string.h>

#include <thread>
#include <vector>

using namespace QuarzelFX;
using namespace QuarzelFX::Profiler;

TEST(Profiler, MemoryTransactionEncoding)
{
	struct SCase
	{
		u32 m_Bytes;
		u16 m_Code;
		u32 m_Decoded;
	};
	const SCase kCases[] = {
		{0, 0, 0},
		{10, 20, 10},
		{16383, 32766, 16383},
		{16384, 0x8000 | 32, 16384},        // 16 KB
		{16385, 0x8000 | 32, 16384},        // rounded down to whole kilobytes
		{1048576, 0x8000 | 2048, 1048576},  // 1 MB
		{0xFFFC00, 0x8000 | 32766, 16383u * 1024},
		{0xFFFFFFFF, 0x8000 | 32766, 16383u * 1024},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Bytes);
		EXPECT_EQ(c.m_Code, SThreadProfileRecordEntry::MemoryTransactionEncode(c.m_Bytes));
		EXPECT_EQ(c.m_Decoded, SThreadProfileRecordEntry::MemoryTransactionDecode(c.m_Code));
	}
	SThreadProfileRecordEntry e = {};
	e.MemoryTransactionWrite(SThreadProfileRecordEntry::Transaction_Alloc, 100);
	EXPECT_EQ(100u, e.MemoryTransactionRead(SThreadProfileRecordEntry::Transaction_Alloc));
	e.m_PackedMemoryTransaction = (5u << 16) | 1;  // a thread dependency reads as no memory
	EXPECT_EQ(0u, e.MemoryTransactionRead(SThreadProfileRecordEntry::Transaction_Alloc));
}

TEST(Profiler, DescriptorColours)
{
	static constexpr SNodeDescriptor kNode("n", "f", SColor{1.0f, 0.5f, 0.0f, 1.0f}, 0);
	EXPECT_EQ(0xFF0080FFu, kNode.m_ColorRGBA8);  // R=255, G=128, B=0, A=255 in memory order
	EXPECT_EQ(0xFF8000FFu, kNode.m_ColorBGRA8);
	for (const char* name : {"", "idle", "CEvent::Wait", "a much longer scope name"})
	{
		SCOPED_TRACE(name);
		const SColor c = SNodeDescriptor::AutogenColor(name);
		const u32 h = CRawHasher_Murmur3::Hash(name, (u32)strlen(name), (u32)strlen(name));
		EXPECT_FLOAT_EQ(0.2f + (float)(h & 0xFF) * 0.0031372549f, c.m_R);
		EXPECT_FLOAT_EQ(0.2f + (float)((h >> 16) & 0xFF) * 0.0031372549f, c.m_B);
		EXPECT_GE(c.m_G, 0.2f);
		EXPECT_LE(c.m_G, 1.0f);
		EXPECT_EQ(1.0f, c.m_A);
	}
}

namespace
{
	constexpr SNodeDescriptor kA("A", __FILE__, Color_Spin, 0);
	constexpr SNodeDescriptor kB("B", __FILE__, Color_Idle, 0);
	constexpr SNodeDescriptor kOpen("open", __FILE__, Color_Lock, 0);

	// The test's own entries of one depth (other scopes, such as the allocator's, are skipped).
	std::vector<const SThreadProfileRecordEntry*> Mine(const SThreadProfilerReport& thread, u32 depth)
	{
		std::vector<const SThreadProfileRecordEntry*> out;
		if (depth >= thread.m_RecordsCount)
			return out;
		for (u32 i = 0; i < thread.m_Records[depth].m_Count; ++i)
		{
			const SThreadProfileRecordEntry& e = thread.m_Records[depth].m_Data[i];
			if (e.m_Descriptor == &kA || e.m_Descriptor == &kB || e.m_Descriptor == &kOpen)
				out.push_back(&e);
		}
		return out;
	}
}

// Two frames recorded, each built into a report and read back.
TEST(Profiler, TwoFrameReport)
{
	CProfiler* profiler = MainEngineProfiler();
	ASSERT_NE(nullptr, profiler);
	const CThreadID self = CCurrentThread::ThreadID();
	ASSERT_LT(self, (u32)CThreadManager::MaxThreadCount);

	{
		CScopedNode inactive(profiler, &kA, true);  // inactive profiler: nothing recorded
	}
	profiler->Activate(true);
	profiler->Reset();
	// Frame 1: A { B, B { 10-byte allocation, free } }, then a scope left open.
	{
		CScopedNode a(profiler, &kA, true);
		{
			CScopedNode b(profiler, &kB, true);
		}
		{
			CScopedNode b(profiler, &kB, true);
			void* p = Mem::_RawAlloc(10, 16);
			Mem::_RawFree(p);
		}
		CScopedNode disabled(profiler, &kB, false);
	}
	// An unregistered thread records nothing.
	std::thread([&] { CScopedNode x(profiler, &kA, true); }).join();
	CScopedNode* open = new CScopedNode(profiler, &kOpen, true);
	profiler->Reset();
	delete open;  // ends in frame 2, whose record has depth 0: no effect there
	// Frame 2: one A.
	{
		CScopedNode a(profiler, &kA, true);
	}

	// Stop recording first: the allocator's own scopes (Mem::_RawAlloc ...) would record the
	// report buildings' allocations into frame 2.
	profiler->Activate(false);
	CProfilerReport frame1;
	profiler->BuildReport(&frame1);
	profiler->Reset();
	CProfilerReport frame2;
	profiler->BuildReport(&frame2);

	ASSERT_EQ((u32)CThreadManager::MaxThreadCount, frame1.m_NodesCount);
	const SThreadProfilerReport& t1 = frame1.m_Nodes[self];
	const std::vector<const SThreadProfileRecordEntry*> d0 = Mine(t1, 0), d1 = Mine(t1, 1);
	ASSERT_EQ(2u, d0.size());  // A, then the open scope
	EXPECT_EQ(&kA, d0[0]->m_Descriptor);
	EXPECT_EQ(&kOpen, d0[1]->m_Descriptor);
	// The scope still open at the reset is closed at the frame end.
	EXPECT_GT(d0[1]->m_TimingDuration, 0u);
	// Depth 1: B, B (the disabled scope is absent); the second B saw the 10 bytes, as did A.
	ASSERT_EQ(2u, d1.size());
	EXPECT_EQ(&kB, d1[1]->m_Descriptor);
	const SThreadProfileRecordEntry& b2 = *d1[1];
	const SThreadProfileRecordEntry& a = *d0[0];
	EXPECT_GE(b2.MemoryTransactionRead(SThreadProfileRecordEntry::Transaction_Alloc), 10u);
	EXPECT_GE(b2.MemoryTransactionRead(SThreadProfileRecordEntry::Transaction_Free), 10u);
	EXPECT_EQ(b2.MemoryTransactionRead(SThreadProfileRecordEntry::Transaction_Alloc),
			  a.MemoryTransactionRead(SThreadProfileRecordEntry::Transaction_Alloc));
	EXPECT_EQ(0u, d1[0]->MemoryTransactionRead(SThreadProfileRecordEntry::Transaction_Alloc));
	EXPECT_GE(t1.m_MemoryTransaction[SThreadProfileRecordEntry::Transaction_Alloc], 10u);
	// Timing: B inside A.
	EXPECT_LE(a.TimingBeginInCycles(frame1), b2.TimingBeginInCycles(frame1));
	EXPECT_LE(b2.TimingEndInCycles(frame1), a.TimingEndInCycles(frame1));
	EXPECT_GE(a.TimingBeginInSeconds(frame1), 0.0);
	EXPECT_GT(a.TimingDurationInSeconds(frame1), 0.0f);

	const SThreadProfilerReport& t2 = frame2.m_Nodes[self];
	const std::vector<const SThreadProfileRecordEntry*> f2 = Mine(t2, 0);
	ASSERT_EQ(1u, f2.size());
	EXPECT_EQ(&kA, f2[0]->m_Descriptor);
	for (u32 d = 1; d < t2.m_RecordsCount; ++d)
		EXPECT_EQ(0u, Mine(t2, d).size());
	EXPECT_GT(frame2.m_CyclesStart, frame1.m_CyclesStart);

	// Steal the latest report.
	profiler->BuildReport(nullptr);
	CProfilerReport stolen;
	profiler->StealSwapReport(stolen);
	EXPECT_EQ((u32)CThreadManager::MaxThreadCount, stolen.m_NodesCount);
}

namespace
{
	int g_Starts = 0, g_Ends = 0;
	bool Start(void*, const SNodeDescriptor*) { return ++g_Starts != 2; }  // the second start refuses
	void End(void*, const SNodeDescriptor*) { ++g_Ends; }
	void Memory(void*, sreg) {}
	void Dependency(void*, CThreadID, u32) {}
}

TEST(Profiler, RecorderReplacementAndTaskGroups)
{
	CProfiler* profiler = MainEngineProfiler();
	ASSERT_NE(nullptr, profiler);
	EXPECT_STREQ("Default", profiler->GetTaskGroupInfo(0)->m_Name);
	const u32 group = profiler->RegisterTaskGroup("Particles", SColor{0.1f, 0.2f, 0.3f, 1.0f});
	EXPECT_EQ(group + 1, profiler->TaskGroupsCount());
	EXPECT_FLOAT_EQ(0.2f, profiler->GetTaskGroupInfo(group)->m_Color[1]);

	EXPECT_FALSE(profiler->SetRecorder(nullptr, &Start, &End, nullptr, &Dependency));  // incomplete: defaults
	EXPECT_TRUE(profiler->SetRecorder(nullptr, &Start, &End, &Memory, &Dependency));
	profiler->Activate(true);
	{
		CScopedNode one(profiler, &kA, true);
		CScopedNode two(profiler, &kB, true);  // refused: its end is not called
	}
	profiler->Activate(false);
	EXPECT_EQ(2, g_Starts);
	EXPECT_EQ(1, g_Ends);
	EXPECT_FALSE(profiler->SetRecorder(nullptr, nullptr, nullptr, nullptr, nullptr));
	EXPECT_FALSE(profiler->SetRecorderGPU(nullptr, nullptr));
}

TEST(Profiler, Hazards)
{
	CHazards::ClearThreadHazards();
	CHazards::CurrentThreadHazards().m_MisalignedReads += 3;
	CHazards::CurrentThreadHazards().m_Flags |= 4;
	std::thread([] {
		CCurrentThread::RegisterUserThread();
		CHazards::CurrentThreadHazards().m_MisalignedReads += 2;
		CHazards::CurrentThreadHazards().m_Flags |= 1;
		CCurrentThread::UnregisterUserThread();
	}).join();
	SExecutionHazards total;
	CHazards::FlattenThreadHazards(total);
	EXPECT_EQ(5u, total.m_MisalignedReads);
	EXPECT_EQ(5u, total.m_Flags);
	CHazards::ClearThreadHazards();
	CHazards::FlattenThreadHazards(total);
	EXPECT_EQ(0u, total.m_MisalignedReads);
}

TEST(Profiler, CallstacksAreGrabbedOnRequest)
{
	CProfiler* profiler = MainEngineProfiler();
	ASSERT_NE(nullptr, profiler);
	profiler->Activate(true);
	profiler->GrabCallstacks(true);
	profiler->Reset();
	{
		CScopedNode a(profiler, &kA, true);
	}
	profiler->GrabCallstacks(false);
	{
		CScopedNode b(profiler, &kB, true);
	}
	profiler->Activate(false);
	profiler->Reset();
	CProfilerReport report;
	profiler->BuildReport(&report);
	const std::vector<const SThreadProfileRecordEntry*> d0 = Mine(report.m_Nodes[CCurrentThread::ThreadID()], 0);
	ASSERT_EQ(2u, d0.size());
	// The frame-chain walk needs frame pointers; where it finds frames, the scope has them.
	u64 probe[4] = {0, 0, 0, 0};
	if (CCallstackWalker::Walk(0, probe, 4) >= 4)
	{
		EXPECT_NE(0u, d0[0]->m_Callstack[0]);
	}
	for (u64 frame : d0[1]->m_Callstack)
		EXPECT_EQ(0u, frame);
}
