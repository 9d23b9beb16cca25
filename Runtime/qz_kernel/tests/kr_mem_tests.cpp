#include "layer_0/kr_mem/kr_mem.h"
#include "qz_test_support.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

using namespace QuarzelFX;

namespace
{
	// Test system functions: malloc-compatible, with failures and forced moves on demand.
	int g_FailAllocs = 0;
	int g_SysAllocCalls = 0;
	bool g_ForceMove = false;

	// Every test block carries its size and its offset from the malloc block just below
	// it; a forced move switches the offset between 16 and 24, so the data lands at another
	// remainder modulo the alignment.
	void* PlaceBlock(u64 size, u64 offset)
	{
		u8* block = (u8*)malloc((size_t)(size + offset));
		if (block == nullptr)
			return nullptr;
		u8* p = block + offset;
		memcpy(p - 16, &size, 8);
		memcpy(p - 8, &offset, 8);
		return p;
	}
	u64 BlockOffset(void* p)
	{
		u64 offset;
		memcpy(&offset, (u8*)p - 8, 8);
		return offset;
	}
	u64 BlockSize(void* p)
	{
		u64 size;
		memcpy(&size, (u8*)p - 16, 8);
		return size;
	}

	void* TestSysAlloc(u64 size, Mem::EAllocType)
	{
		++g_SysAllocCalls;
		if (g_FailAllocs > 0)
		{
			--g_FailAllocs;
			return nullptr;
		}
		return PlaceBlock(size, 16);
	}
	void TestSysFree(void* ptr, Mem::EAllocType)
	{
		if (ptr != nullptr)
			free((u8*)ptr - BlockOffset(ptr));
	}
	void* TestSysRealloc(void* ptr, u64 size, Mem::EAllocType type)
	{
		if (g_FailAllocs > 0)
		{
			--g_FailAllocs;
			return nullptr;
		}
		if (ptr == nullptr)
			return PlaceBlock(size, 16);
		const u64 offset = g_ForceMove ? (BlockOffset(ptr) == 16 ? 24 : 16) : BlockOffset(ptr);
		void* moved = PlaceBlock(size, offset);
		if (moved == nullptr)
			return nullptr;
		const u64 oldSize = BlockSize(ptr);
		memcpy(moved, ptr, (size_t)(oldSize < size ? oldSize : size));
		TestSysFree(ptr, type);
		return moved;
	}

	bool g_RetryAnswer = false;
	int g_OomCalls = 0;
	void TestOutOfMemory(bool* retry, u64, u32, Mem::EAllocType)
	{
		++g_OomCalls;
		*retry = g_RetryAnswer;
	}

	int g_HookCalls = 0;
	void* CountingRawAlloc(u64 size, u32, Mem::EAllocType)
	{
		++g_HookCalls;
		return malloc((size_t)size);
	}

	// Installs test hooks for one test and restores the defaults after it.
	struct SHookScope
	{
		explicit SHookScope(const Mem::SHooks& hooks)
		{
			g_FailAllocs = 0;
			g_SysAllocCalls = 0;
			g_ForceMove = false;
			g_OomCalls = 0;
			g_HookCalls = 0;
			Mem::_InstallHooks(hooks);
		}
		~SHookScope() { Mem::_InstallHooks(Mem::SHooks()); }
	};

	Mem::SHooks TestSysHooks()
	{
		Mem::SHooks hooks;
		hooks.m_SysAlloc = &TestSysAlloc;
		hooks.m_SysRealloc = &TestSysRealloc;
		hooks.m_SysFree = &TestSysFree;
		hooks.m_OutOfMemory = &TestOutOfMemory;
		return hooks;
	}

	u64 StoredSize(void* p)
	{
		u64 size;
		memcpy(&size, (u8*)p - 24, 8);
		return size;
	}
	u32 StoredWord(void* p)
	{
		u32 word;
		memcpy(&word, (u8*)p - 8, 4);
		return word;
	}
	u8* StoredRaw(void* p)
	{
		u64 raw;
		memcpy(&raw, (u8*)p - 16, 8);
		return (u8*)(uintptr_t)raw;
	}
}

TEST(Mem, ZeroSizeGivesNullWithoutHook)
{
	Mem::SHooks hooks;
	hooks.m_RawAlloc = &CountingRawAlloc;
	SHookScope scope(hooks);
	EXPECT_EQ(nullptr, Mem::_RawAlloc(0, 0));
	EXPECT_EQ(0, g_HookCalls);
}

TEST(Mem, AlignmentHeaderAndOrigin)
{
	struct SCase
	{
		u64 m_Size;
		u32 m_Alignment;
		u32 m_Expected;
		Mem::EOrigin m_Origin;
	};
	const SCase kCases[] = {
		{1, 0, 16, Mem::Origin_Alloc},
		{100, 64, 64, Mem::Origin_New},
		{7, 16, 16, Mem::Origin_Alloc},
		{4096, 4096, 4096, Mem::Origin_New},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Size);
		void* p = Mem::_RawAlloc(c.m_Size, c.m_Alignment, Mem::AllocType_Generic, c.m_Origin);
		ASSERT_NE(nullptr, p);
		EXPECT_EQ(0u, (ureg)p % c.m_Expected);
		EXPECT_EQ(c.m_Size, StoredSize(p));
		EXPECT_EQ(c.m_Expected, StoredWord(p) & 0x7FFFFFFFu);
		EXPECT_EQ((u32)c.m_Origin, StoredWord(p) & 0x80000000u);
		// The data lies inside the raw block of size + alignment + 23 bytes.
		EXPECT_LE((u8*)p + c.m_Size, StoredRaw(p) + c.m_Size + c.m_Expected + 23);
		EXPECT_GE((u8*)p - 24, StoredRaw(p));
		memset(p, 0xAB, (size_t)c.m_Size);
		Mem::_RawFree(p, Mem::AllocType_Generic, c.m_Origin);
	}
}

// Sizes whose size + alignment + header would wrap give null, never a small block.
TEST(Mem, ImpossibleSizesGiveNull)
{
	const u64 kSizes[] = {~0ull, ~0ull - 20, ~0ull - 39, ~0ull - 4096 - 22, (u64)SIZE_MAX - 16};
	for (u64 size : kSizes)
	{
		SCOPED_TRACE(size);
		EXPECT_EQ(nullptr, Mem::_RawAlloc(size, 16));
		EXPECT_EQ(nullptr, Mem::_RawAlloc(size, 4096));
	}
	void* p = Mem::_RawAlloc(32, 16);
	ASSERT_NE(nullptr, p);
	memset(p, 0x5A, 32);
	EXPECT_EQ(nullptr, Mem::_RawRealloc(p, ~0ull - 8, 16));
	// The old block is untouched and still owned by the caller.
	EXPECT_EQ(32u, StoredSize(p));
	EXPECT_EQ(0x5A, ((u8*)p)[31]);
	Mem::_RawFree(p);
}

TEST(Mem, ReallocNullAllocatesAndZeroFrees)
{
	void* p = Mem::_RawRealloc(nullptr, 40, 0);
	ASSERT_NE(nullptr, p);
	EXPECT_EQ(40u, StoredSize(p));
	EXPECT_EQ(nullptr, Mem::_RawRealloc(p, 0, 0)); // frees (ASan/valgrind would see a leak otherwise)
}

TEST(Mem, ReallocMovedToOtherRemainderKeepsData)
{
	SHookScope scope(TestSysHooks());
	void* p = Mem::_RawAlloc(200, 64);
	ASSERT_NE(nullptr, p);
	for (int i = 0; i < 200; ++i)
		((u8*)p)[i] = (u8)i;
	g_ForceMove = true;
	struct SCase
	{
		u64 m_NewSize;
	};
	const SCase kCases[] = {{300}, {120}, {500}};
	u64 oldSize = 200;
	for (const SCase& c : kCases)
	{
		void* q = Mem::_RawRealloc(p, c.m_NewSize, 64);
		ASSERT_NE(nullptr, q);
		EXPECT_EQ(0u, (ureg)q % 64);
		const u64 kept = oldSize < c.m_NewSize ? oldSize : c.m_NewSize;
		for (u64 i = 0; i < (kept < 120 ? kept : 120); ++i)
			ASSERT_EQ((u8)i, ((u8*)q)[i]) << "byte " << i;
		EXPECT_EQ(0u, StoredWord(q) & 0x80000000u); // a reallocation clears the origin
		p = q;
		oldSize = c.m_NewSize;
	}
	Mem::_RawFree(p);
	g_ForceMove = false;
}

TEST(Mem, ReallocWithOtherAlignmentIsAContractFailure)
{
	void* p = Mem::_RawAlloc(16, 64);
	ASSERT_NE(nullptr, p);
	{
		Testing::CAssertThrowScope throwing;
		EXPECT_THROW(Mem::_RawRealloc(p, 32, 16), Testing::SAssertFailure);
	}
	Mem::_RawFree(p);
}

TEST(Mem, OutOfMemoryPath)
{
	SHookScope scope(TestSysHooks());
	// The callback asks for a retry: one more system attempt, whose block is returned.
	g_RetryAnswer = true;
	g_FailAllocs = 1;
	void* p = Mem::_RawAlloc(64, 16);
	EXPECT_NE(nullptr, p);
	EXPECT_EQ(1, g_OomCalls);
	EXPECT_EQ(2, g_SysAllocCalls);
	Mem::_RawFree(p);
	// Retry that fails again, and no retry: null, one callback each.
	g_FailAllocs = 2;
	g_OomCalls = 0;
	EXPECT_EQ(nullptr, Mem::_RawAlloc(64, 16));
	EXPECT_EQ(1, g_OomCalls);
	g_RetryAnswer = false;
	g_FailAllocs = 1;
	g_OomCalls = 0;
	g_SysAllocCalls = 0;
	EXPECT_EQ(nullptr, Mem::_RawAlloc(64, 16));
	EXPECT_EQ(1, g_SysAllocCalls);
	// Reallocation failure leaves the old block valid.
	void* q = Mem::_RawAlloc(8, 16);
	ASSERT_NE(nullptr, q);
	memcpy(q, "abcdefg", 8);
	g_FailAllocs = 1;
	EXPECT_EQ(nullptr, Mem::_RawRealloc(q, 4096, 16));
	EXPECT_STREQ("abcdefg", (const char*)q);
	Mem::_RawFree(q);
}

TEST(Mem, OutOfMemoryLineWithoutCallback)
{
	Mem::SHooks hooks = TestSysHooks();
	hooks.m_OutOfMemory = nullptr;
	SHookScope scope(hooks);
	struct SCase
	{
		bool m_Tracking;
		const char* m_Expected;
	};
	const SCase kCases[] = {
		{false, "out of memory, could not alloc buffer of length 100 bytes (139 bytes needed)\n"},
		{true, "out of memory, could not alloc buffer of length 100 bytes (139 bytes needed) total memory allocated = "},
	};
	for (const SCase& c : kCases)
	{
		CMemStats::EnableCounterTracking(c.m_Tracking);
		g_FailAllocs = 1;
		::testing::internal::CaptureStderr();
		EXPECT_EQ(nullptr, Mem::_RawAlloc(100, 16));
		const std::string err = ::testing::internal::GetCapturedStderr();
		CMemStats::EnableCounterTracking(false);
		EXPECT_EQ(0u, err.find(c.m_Expected)) << err;
	}
}

TEST(Mem, StatisticsOnlyWhileTracking)
{
	CMemStats::Reset();
	const u64 footprint = CMemStats::Footprint();
	void* p = Mem::_RawAlloc(100, 64);
	EXPECT_EQ(0u, CMemStats::AllocCount());
	Mem::_RawFree(p);
	EXPECT_EQ(0u, CMemStats::FreeCount());
	EXPECT_EQ(footprint, CMemStats::Footprint());

	CMemStats::EnableCounterTracking(true);
	const u64 real0 = CMemStats::RealFootprint();
	p = Mem::_RawAlloc(100, 64);
	EXPECT_EQ(1u, CMemStats::AllocCount());
	EXPECT_EQ(real0 + 187, CMemStats::RealFootprint()); // 100 + 64 + 23
	p = Mem::_RawRealloc(p, 10, 64);
	EXPECT_EQ(1u, CMemStats::ReallocCount());
	EXPECT_EQ(real0 + 97, CMemStats::RealFootprint());
	CMemStats::FrameReset();
	EXPECT_EQ(0u, CMemStats::FrameAllocCount());
	Mem::_RawFree(p);
	EXPECT_EQ(1u, CMemStats::FrameFreeCount());
	EXPECT_EQ(real0, CMemStats::RealFootprint());
	CMemStats::EnableCounterTracking(false);
	CMemStats::Reset();
	EXPECT_EQ(0u, CMemStats::AllocCount());
}

TEST(Mem, RawHooksReplaceTheAllocator)
{
	Mem::SHooks hooks;
	hooks.m_RawAlloc = &CountingRawAlloc;
	SHookScope scope(hooks);
	void* p = Mem::_RawAlloc(10, 0);
	EXPECT_EQ(1, g_HookCalls);
	free(p); // the hook's block: it belongs to the hook's allocator
}

namespace
{
	struct SObject
	{
		explicit SObject(int v) : m_Value(v) {}
		int m_Value;
	};
}

TEST(Mem, NewAndDelete)
{
	SObject* o = QZ_NEW(SObject)(42);
	ASSERT_NE(nullptr, o);
	EXPECT_EQ(42, o->m_Value);
	EXPECT_EQ(0x80000000u, StoredWord(o) & 0x80000000u);
	QZ_DELETE(o);
	QZ_DELETE((SObject*)nullptr);
}
