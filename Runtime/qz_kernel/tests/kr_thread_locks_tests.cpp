//----------------------------------------------------------------------------
// Locks, wait primitives and processor masks.
//----------------------------------------------------------------------------
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_1/kr_profiler/kr_profiler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace QuarzelFX;
using namespace QuarzelFX::Threads;

namespace
{
	class LocksTest : public ::testing::Test
	{
	protected:
		void SetUp() override { ASSERT_TRUE(CThreadsInternals::Started()); }
	};
}

TEST_F(LocksTest, CriticalSectionIsRecursiveAndTracksOwner)
{
	CCriticalSection cs;
	EXPECT_EQ(CThreadManager::InvalidThreadID, cs.Owner());
	cs.Lock();
	cs.Lock();
	EXPECT_EQ(CCurrentThread::ThreadID(), cs.Owner());
	cs.Unlock();
	EXPECT_EQ(CThreadManager::InvalidThreadID, cs.Owner());  // informational only, cleared on each unlock
	// Still held once: another thread cannot take it.
	bool other = true;
	std::thread([&] { other = cs.TryLock(); }).join();
	EXPECT_FALSE(other);
	cs.Unlock();
	std::thread([&] {
		other = cs.TryLock();
		if (other)
			cs.Unlock();
	}).join();
	EXPECT_TRUE(other);
}

TEST_F(LocksTest, CriticalSectionExcludesAndRecordsThreadDependency)
{
	Profiler::CProfiler* profiler = Profiler::MainEngineProfiler();
	ASSERT_NE(nullptr, profiler);
	CCriticalSection cs;
	long counter = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; ++t)
		threads.emplace_back([&] {
			for (int i = 0; i < 20000; ++i)
			{
				TScopedLock<CCriticalSection> lock(cs);
				++counter;
			}
		});
	for (std::thread& t : threads)
		t.join();
	EXPECT_EQ(8 * 20000, counter);

	// A registered thread blocked behind a registered owner records one dependency naming it.
	profiler->Activate(true);
	profiler->Reset();
	std::atomic<bool> held{false}, release{false};
	std::atomic<u32> ownerId{CThreadManager::InvalidThreadID};
	std::thread owner([&] {
		ownerId = CCurrentThread::RegisterUserThread();
		cs.Lock();
		held = true;
		while (!release)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		cs.Unlock();
		CCurrentThread::UnregisterUserThread();
	});
	while (!held)
		std::this_thread::yield();
	{
		static constexpr Profiler::SNodeDescriptor kOuter("test::outer", __FILE__, Profiler::Color_Spin, 0);
		Profiler::CScopedNode outer(profiler, &kOuter, true);
		std::thread releaser([&] {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			release = true;
		});
		cs.Lock();
		cs.Unlock();
		releaser.join();
	}
	owner.join();
	profiler->Reset();
	Profiler::CProfilerReport report;
	profiler->BuildReport(&report);
	profiler->Activate(false);
	const Profiler::SThreadProfilerReport& mine = report.m_Nodes[CCurrentThread::ThreadID()];
	ASSERT_GE(mine.m_RecordsCount, 2u);  // outer, then "lock::idle" inside it
	const Profiler::SEntryView& inner = mine.m_Records[1];
	ASSERT_EQ(1u, inner.m_Count);
	EXPECT_STREQ("lock::idle", inner.m_Data[0].m_Descriptor->m_Name);
	EXPECT_EQ((ownerId.load() << 16) | 1u, inner.m_Data[0].m_PackedMemoryTransaction);
}

TEST_F(LocksTest, SpinLockReadersAndWriter)
{
	CRWSpinLock lock;
	for (int i = 0; i < 3; ++i)
		lock.LockRead();
	EXPECT_EQ(3u, lock.Word());
	std::atomic<bool> writerIn{false}, releaseWriter{false};
	std::thread writer([&] {
		TScopedLockWrite<CRWSpinLock> w(lock);
		writerIn = true;
		while (!releaseWriter)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_FALSE(writerIn.load());  // spins until the readers are gone
	for (int i = 0; i < 3; ++i)
		lock.UnlockRead();
	while (!writerIn)
		std::this_thread::yield();
	EXPECT_EQ(0x80000000u, lock.Word());
	std::atomic<bool> readerIn{false};
	std::thread reader([&] {
		TScopedLockRead<CRWSpinLock> r(lock);
		readerIn = true;
	});
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_FALSE(readerIn.load());  // a new reader spins while the writer holds the lock
	releaseWriter = true;
	writer.join();
	reader.join();
	EXPECT_TRUE(readerIn.load());
	EXPECT_EQ(0u, lock.Word());

	// Exclusion under contention.
	long value = 0;
	std::vector<std::thread> threads;
	for (int t = 0; t < 6; ++t)
		threads.emplace_back([&, t] {
			for (int i = 0; i < 20000; ++i)
			{
				if (t % 3 == 0)
				{
					TScopedLockWrite<CRWSpinLock> w(lock);
					++value;
				}
				else
				{
					TScopedLockRead<CRWSpinLock> r(lock);
					EXPECT_GE(value, 0);
				}
			}
		});
	for (std::thread& t : threads)
		t.join();
	EXPECT_EQ(2 * 20000, value);
}

TEST_F(LocksTest, RWLockAndConditionVariable)
{
	CRWLock rw;
	rw.LockRead();
	rw.LockRead();
	rw.UnlockRead();
	rw.UnlockRead();
	rw.LockWrite();
	rw.UnlockWrite();

	CCriticalSection cs;
	CConditionalVar cv;
	bool ready = false;
	std::thread t([&] {
		TScopedLock<CCriticalSection> lock(cs);
		ready = true;
		cv.NotifyAll();
	});
	{
		TScopedLock<CCriticalSection> lock(cs);
		while (!ready)
			cv.Wait(cs);
	}
	t.join();
	EXPECT_TRUE(ready);
}

TEST_F(LocksTest, EventCounts)
{
	CEvent signalled(true);
	EXPECT_TRUE(signalled.TryWait());
	EXPECT_FALSE(signalled.TryWait());

	CEvent ev(false);
	const auto t0 = std::chrono::steady_clock::now();
	EXPECT_FALSE(ev.TimedWait(0));
	EXPECT_FALSE(ev.TimedWait(30));
	EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(25));
	ev.Trigger();
	ev.Trigger();
	ev.Wait();
	EXPECT_TRUE(ev.TimedWait(0));
	EXPECT_FALSE(ev.TryWait());

	// 0xFFFFFFFF waits without limit until a signal arrives.
	std::thread t([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		ev.Trigger();
	});
	EXPECT_TRUE(ev.TimedWait(0xFFFFFFFFu));
	t.join();

	// A deadline crossing a second boundary (nanosecond carry).
	std::thread late([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(1100));
		ev.Trigger();
	});
	EXPECT_TRUE(ev.TimedWait(2500));
	late.join();

	CEvent list[3];
	for (CEvent& e : list)
		e.Trigger();
	CEvent::Wait(list, 3);
	for (CEvent& e : list)
		EXPECT_FALSE(e.TryWait());
}

TEST_F(LocksTest, SemaphoreCounts)
{
	CSemaphore sem;
	sem.Signal(0);
	EXPECT_FALSE(sem.TryWait());
	sem.Signal(3);
	sem.Wait();
	EXPECT_TRUE(sem.TimedWait(10));
	EXPECT_TRUE(sem.TryWait());
	EXPECT_FALSE(sem.TimedWait(0));
	std::thread t([&] { sem.Signal(1); });
	sem.Wait();
	t.join();
}

//----------------------------------------------------------------------------
// Affinity masks
//----------------------------------------------------------------------------

TEST(AffinityMask, BitsAndBounds)
{
	CGenericAffinityMask m;
	EXPECT_EQ(0u, m.NumBitsSet());
	EXPECT_EQ(0xFFFFu, m.FirstBitSet());
	EXPECT_EQ(0u, m.LastBitSet());
	m.SetAffinityBit(40);
	EXPECT_EQ(2u, m.AffinityBlock32Count());
	EXPECT_EQ(1u, m.NumBitsSet());
	EXPECT_EQ(40u, m.FirstBitSet());
	EXPECT_EQ(40u, m.LastBitSet());
	m.SetAffinityBit(40);
	EXPECT_EQ(1u, m.NumBitsSet());
	EXPECT_FALSE(m.TestAffinityBit(1000));

	CGenericAffinityMask a;
	a.SetAffinityBit(3);
	a.SetAffinityBit(9);
	a.ClearAffinityBit(3);
	EXPECT_EQ(9u, a.FirstBitSet());
	EXPECT_EQ(9u, a.LastBitSet());
	a.ClearAffinityBit(200);  // beyond the blocks: nothing
	a.ClearAffinityBit(9);
	EXPECT_EQ(0u, a.NumBitsSet());
	EXPECT_EQ(0xFFFFu, a.FirstBitSet());
	EXPECT_EQ(0u, a.LastBitSet());

	CGenericAffinityMask b;
	b.SetAffinityBlock32(0, 0x6);
	EXPECT_EQ(2u, b.NumBitsSet());
	EXPECT_EQ(1u, b.FirstBitSet());
	EXPECT_EQ(2u, b.LastBitSet());
	b.SetAffinityBlock32(0, 0x1);  // replaces the block
	EXPECT_EQ(1u, b.NumBitsSet());

	// Clear() keeps loose bounds: equal sets, different masks.
	CGenericAffinityMask cleared;
	cleared.SetAffinityBit(7);
	cleared.Clear();
	cleared.SetAffinityBit(5);
	EXPECT_EQ(1u, cleared.NumBitsSet());
	EXPECT_EQ(0u, cleared.FirstBitSet());
	EXPECT_EQ(5u, cleared.LastBitSet());
	CGenericAffinityMask fresh;
	fresh.SetAffinityBit(5);
	EXPECT_NE(fresh, cleared);
	CGenericAffinityMask copy(fresh);
	EXPECT_EQ(fresh, copy);
}

TEST(AffinityMask, SetOperationsAndText)
{
	CGenericAffinityMask a, one;
	a.SetAffinityBit(0);
	a.SetAffinityBit(1);
	one.SetAffinityBit(1);
	a &= one;
	EXPECT_EQ(1u, a.NumBitsSet());
	EXPECT_TRUE(a.TestAffinityBit(1));
	EXPECT_FALSE(a.TestAffinityBit(0));

	CGenericAffinityMask zero, high;
	zero.SetAffinityBit(0);
	high.SetAffinityBlock32(1, 0x1);
	zero |= high;
	EXPECT_EQ(2u, zero.NumBitsSet());
	EXPECT_EQ(0u, zero.FirstBitSet());
	EXPECT_EQ(32u, zero.LastBitSet());
	EXPECT_TRUE(zero.TestAffinityBit(32));

	CGenericAffinityMask empty;
	empty &= one;  // no blocks: unchanged
	EXPECT_EQ(0u, empty.AffinityBlock32Count());

	char text[64];
	CGenericAffinityMask t;
	t.SetAffinityBit(1);
	t.SetAffinityBit(4);
	t.ToString(text, sizeof(text));
	EXPECT_STREQ("01001", text);
	// Large masks allocate and copy.
	CGenericAffinityMask big;
	for (u32 p = 0; p < 300; p += 7)
		big.SetAffinityBit(p);
	CGenericAffinityMask bigCopy;
	bigCopy = big;
	EXPECT_EQ(big, bigCopy);
	EXPECT_EQ(big.NumBitsSet(), bigCopy.NumBitsSet());
}
