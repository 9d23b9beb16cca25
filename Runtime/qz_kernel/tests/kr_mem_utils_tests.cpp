#include "layer_0/kr_mem/kr_mem_buffer.h"
#include "layer_0/kr_mem/kr_mem_utils.h"
#include "qz_test_support.h"

#include <gtest/gtest.h>

#include <string.h>
#include <vector>

using namespace QuarzelFX;

namespace
{
	const u8 kGuard = 0xEE;

	// 64 guard bytes, the fill area, 64 guard bytes, in a 16-byte-aligned buffer.
	struct SArena
	{
		explicit SArena(size_t bytes) : m_Storage(bytes + 64 * 2 + 64, kGuard) {}
		u8* At(size_t offset) { return Base() + 64 + offset; }
		u8* Base() { return (u8*)(((uintptr_t)m_Storage.data() + 63) & ~(uintptr_t)63); }
		std::vector<u8> m_Storage;
	};

	typedef void (*FnFill)(void* dst, const void* pattern, ureg count, u32 elementSize, bool uncached);

	void ViaFillN(void* dst, const void* pattern, ureg count, u32 elementSize, bool uncached)
	{
		if (uncached)
			Mem::FillN_Uncached(dst, pattern, count, elementSize);
		else
			Mem::FillN(dst, pattern, count, elementSize);
	}

	// The typed entry points, with the element read from the pattern.
	void ViaTyped(void* dst, const void* pattern, ureg count, u32 elementSize, bool uncached)
	{
		u16 v16[3];
		u32 v32[4];
		u64 v64;
		memcpy(v16, pattern, 6);
		memcpy(v32, pattern, 16);
		memcpy(&v64, pattern, 8);
		switch (elementSize)
		{
		case 2: uncached ? Mem::Fill16_Uncached(dst, v16[0], count) : Mem::Fill16(dst, v16[0], count); break;
		case 3: uncached ? Mem::Fill24_Uncached(dst, pattern, count) : Mem::Fill24(dst, pattern, count); break;
		case 4: uncached ? Mem::Fill32_Uncached(dst, v32[0], count) : Mem::Fill32(dst, v32[0], count); break;
		case 6:
			uncached ? Mem::Fill48_Uncached(dst, v16[0], v16[1], v16[2], count) : Mem::Fill48(dst, v16[0], v16[1], v16[2], count);
			break;
		case 8: uncached ? Mem::Fill64_Uncached(dst, v64, count) : Mem::Fill64(dst, v64, count); break;
		case 12:
			uncached ? Mem::Fill96_Uncached(dst, v32[0], v32[1], v32[2], count) : Mem::Fill96(dst, v32[0], v32[1], v32[2], count);
			break;
		case 16:
			uncached ? Mem::Fill128_Uncached(dst, v32[0], v32[1], v32[2], v32[3], count)
					 : Mem::Fill128(dst, v32[0], v32[1], v32[2], v32[3], count);
			break;
		default: ViaFillN(dst, pattern, count, elementSize, uncached); break;
		}
	}
}

// Every element size, offset and count (around the vector thresholds) against a byte loop;
// nothing outside the destination is written.
TEST(MemUtils, FillsMatchByteLoop)
{
	const u32 kSizes[] = {1, 2, 3, 4, 6, 8, 12, 16};
	const ureg kCounts[] = {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 33, 100, 257};
	const FnFill kForms[] = {&ViaFillN, &ViaTyped};
	u8 pattern[16];
	for (int i = 0; i < 16; ++i)
		pattern[i] = (u8)(0x11 * (i + 1));
	for (FnFill form : kForms)
		for (int uncached = 0; uncached < 2; ++uncached)
			for (u32 size : kSizes)
				for (size_t offset = 0; offset < 20; ++offset)
					for (ureg count : kCounts)
					{
						SCOPED_TRACE(::testing::Message() << "size " << size << " offset " << offset << " count "
														  << count << " uncached " << uncached);
						SArena arena(count * size + 32);
						form(arena.At(offset), pattern, count, size, uncached != 0);
						u8* base = arena.At(0);
						for (size_t i = 0; i < offset; ++i)
							ASSERT_EQ(kGuard, base[i]) << "before, " << i;
						for (size_t i = 0; i < count * size; ++i)
							ASSERT_EQ(pattern[i % size], base[offset + i]) << "byte " << i;
						for (size_t i = 0; i < 32; ++i)
							ASSERT_EQ(kGuard, base[offset + count * size + i]) << "after, " << i;
					}
}

TEST(MemUtils, FillEdgeCases)
{
	// 17 elements 2 bytes past a 16-byte boundary: exactly 34 bytes.
	SArena a(64);
	Mem::Fill16(a.At(2), 0xABCD, 17);
	EXPECT_EQ(kGuard, a.At(0)[1]);
	EXPECT_EQ(0xCD, a.At(2)[32]);
	EXPECT_EQ(0xAB, a.At(2)[33]);
	EXPECT_EQ(kGuard, a.At(2)[34]);
	// Unsupported element sizes write nothing.
	const u32 kBadSizes[] = {0, 5, 7, 9, 10, 11, 13, 14, 15, 17, 32};
	const u8 pattern[32] = {1, 2, 3};
	for (u32 size : kBadSizes)
	{
		SArena b(64);
		Mem::FillN(b.At(0), pattern, 4, size);
		Mem::FillN_Uncached(b.At(0), pattern, 4, size);
		for (int i = 0; i < 64; ++i)
			ASSERT_EQ(kGuard, b.At(0)[i]) << size;
	}
	// Zeroing.
	for (u32 bytes : {0u, 5u, 31u, 32u, 100u})
	{
		SArena c(128);
		Mem::Clear_Uncached(c.At(3), bytes);
		for (u32 i = 0; i < bytes; ++i)
			ASSERT_EQ(0, c.At(3)[i]);
		EXPECT_EQ(kGuard, c.At(3)[bytes]);
	}
}

namespace
{
	template <typename T>
	void CheckIndexFill(void (*fill)(void*, ureg, T), void (*fillUncached)(volatile void*, ureg, T), T first)
	{
		for (int uncached = 0; uncached < 2; ++uncached)
			for (size_t offset = 0; offset < 16; offset += 2)
				for (ureg count : {0, 1, 4, 7, 8, 9, 17, 40})
				{
					SCOPED_TRACE(::testing::Message() << sizeof(T) << " " << offset << " " << count << " " << uncached);
					SArena a(count * sizeof(T) + 16);
					uncached ? fillUncached(a.At(offset), count, first) : fill(a.At(offset), count, first);
					for (ureg i = 0; i < count; ++i)
					{
						T v;
						memcpy(&v, a.At(offset) + sizeof(T) * i, sizeof(T));
						ASSERT_EQ((T)(first + i), v) << i;
					}
					EXPECT_EQ(kGuard, a.At(offset)[sizeof(T) * count]);
				}
	}
}

TEST(MemUtils, IndexFills)
{
	CheckIndexFill<u16>(&Mem::FillIndices16, &Mem::FillIndices16_Uncached, 65530);
	CheckIndexFill<u32>(&Mem::FillIndices32, &Mem::FillIndices32_Uncached, 0xFFFFFFF0u);
	u16 wrap[4];
	Mem::FillIndices16(wrap, 4, 65534);
	EXPECT_EQ(65534, wrap[0]);
	EXPECT_EQ(65535, wrap[1]);
	EXPECT_EQ(0, wrap[2]);
	EXPECT_EQ(1, wrap[3]);
}

// Overlapping and disjoint copies in both directions against memmove.
TEST(MemUtils, CopyOverlapped)
{
	const long kShifts[] = {-80, -64, -16, -8, -1, 0, 1, 8, 16, 32, 48, 64, 200};
	const size_t kSizes[] = {0, 1, 3, 7, 15, 16, 63, 64, 65, 100, 150};
	for (long shift : kShifts)
		for (size_t size : kSizes)
			for (size_t dstOffset : {0, 16, 5})
			{
				SCOPED_TRACE(::testing::Message() << "shift " << shift << " size " << size << " dst " << dstOffset);
				SArena a(600);
				SArena b(600);
				for (size_t i = 0; i < 600; ++i)
					a.At(0)[i] = b.At(0)[i] = (u8)(i * 7 + 3);
				u8* dstA = a.At(200 + dstOffset);
				u8* dstB = b.At(200 + dstOffset);
				Mem::Copy_Overlapped(dstA, dstA + shift, size);
				memmove(dstB, dstB + shift, size);
				ASSERT_EQ(0, memcmp(a.At(0), b.At(0), 600));
			}
}

TEST(MemUtils, RefCountedBuffer)
{
	PRefCountedMemoryBuffer b = CRefCountedMemoryBuffer::CallocAligned(100, 64);
	ASSERT_NE(nullptr, b);
	EXPECT_EQ(0u, (ureg)b->Data() % 64);
	EXPECT_GE(b->Data(), (u8*)b.Get() + sizeof(CRefCountedMemoryBuffer));
	EXPECT_EQ(100u, b->DataSizeInBytes());
	for (u32 i = 0; i < 100; ++i)
		ASSERT_EQ(0, b->Data()[i]);
	for (u32 i = 0; i < 100; ++i)
		b->Data()[i] = (u8)i;
	EXPECT_EQ(sizeof(CRefCountedMemoryBuffer) + 63 + 100, CRefCountedMemoryBuffer::AllocationSize(100, 64));

	// Dup with alignment 0 keeps the largest power of two dividing the source's data address:
	// a source whose data lies at 64 past a 128 boundary gives a copy aligned to 64.
	u8* memory = (u8*)QZ_MALLOC_ALIGNED(1024, 128);
	ASSERT_NE(nullptr, memory);
	CRefCountedMemoryBuffer* placed = nullptr;
	for (ureg offset = 0; offset < 128 && placed == nullptr; offset += 16)
	{
		const ureg end = (ureg)memory + offset + sizeof(CRefCountedMemoryBuffer);
		if (((end + 63) & ~(ureg)63) % 128 == 64)
			placed = CRefCountedMemoryBuffer::_SetupFromFreshAllocatedBuffer(memory + offset, 50, 64, b.Get());
	}
	ASSERT_NE(nullptr, placed);
	ASSERT_EQ(64u, (ureg)placed->Data() % 128);
	for (u32 i = 0; i < 50; ++i)
		ASSERT_EQ((u8)i, placed->Data()[i]);
	{
		PRefCountedMemoryBuffer copy = CRefCountedMemoryBuffer::Dup(placed, 0);
		ASSERT_NE(nullptr, copy);
		EXPECT_EQ(0u, (ureg)copy->Data() % 64);
		EXPECT_EQ(50u, copy->DataSizeInBytes());
		EXPECT_EQ(0, memcmp(placed->Data(), copy->Data(), 50));
	}
	placed->~CRefCountedMemoryBuffer();
	QZ_FREE(memory);
	PRefCountedMemoryBuffer source = CRefCountedMemoryBuffer::FromExistingBuffer(b->Data(), 50);
	ASSERT_NE(nullptr, source);
	EXPECT_EQ(0, memcmp(b->Data(), source->Data(), 50));

	PRefCountedMemoryBuffer dup = CRefCountedMemoryBuffer::Dup(b.Get(), 0);
	ASSERT_NE(nullptr, dup);
	const ureg srcAddress = (ureg)b->Data();
	const ureg largest = srcAddress & (0 - srcAddress);
	EXPECT_EQ(0u, (ureg)dup->Data() % (largest < 4096 ? largest : 4096));
	EXPECT_EQ(0, memcmp(b->Data(), dup->Data(), 100));
	EXPECT_EQ(nullptr, CRefCountedMemoryBuffer::Dup(nullptr, 16));
	{
		Testing::CAssertThrowScope throwing;
		EXPECT_THROW(CRefCountedMemoryBuffer::AllocAligned(10, 24), Testing::SAssertFailure);
	}
	EXPECT_EQ(nullptr, CRefCountedMemoryBuffer::_SetupFromFreshAllocatedBuffer(nullptr, 1, 1, nullptr));
}

TEST(MemUtils, StackBounds)
{
	// The frame address rather than a local's: AddressSanitizer may keep locals on a fake stack.
	u8* local = (u8*)__builtin_frame_address(0);
	EXPECT_TRUE(Mem::OnStack(local));
	void* heap = QZ_MALLOC(16);
	EXPECT_FALSE(Mem::OnStack(heap));
	EXPECT_EQ(0u, Mem::StackSpaceLeftAtSP(heap));
	EXPECT_EQ(0u, Mem::StackSpaceUsedAtSP(heap));
	QZ_FREE(heap);
	void* begin;
	void* end;
	Mem::CaptureStackBounds(begin, end);
	ASSERT_LT(begin, end);
	const u64 size = (u64)((u8*)end - (u8*)begin);
	EXPECT_EQ(size, Mem::StackSpaceLeftAtSP(local) + Mem::StackSpaceUsedAtSP(local));
	EXPECT_GT(Mem::StackSpaceLeftAtSP(nullptr), 0u);
	EXPECT_GT(Mem::StackSpaceUsedAtSP(nullptr), 0u);
}

TEST(MemUtils, VirtualMemory)
{
	ASSERT_GT(Mem::VirtualPageSize(), 0u);
	EXPECT_EQ((u32)Mem::Access_ReadWrite, Mem::VirtualProtectionModes() & Mem::Access_ReadWrite);
	void* physical = (void*)1;
	void* p = Mem::VirtualAlloc(2 * Mem::VirtualPageSize(), Mem::Access_ReadWrite, Mem::Location_MainMemory, &physical);
	ASSERT_NE(nullptr, p);
	EXPECT_EQ(p, physical);
	memset(p, 0x42, 2 * Mem::VirtualPageSize());
	EXPECT_TRUE(Mem::VirtualProtect(p, Mem::VirtualPageSize(), Mem::Access_Read));
	EXPECT_EQ(0x42, ((volatile u8*)p)[0]);
	Mem::SMemoryAttribute attribute;
	EXPECT_FALSE(Mem::VirtualQuery(p, attribute));
	Mem::VirtualFree(p, 2 * Mem::VirtualPageSize());
	{
		Testing::CAssertThrowScope throwing;
		EXPECT_THROW(Mem::VirtualAlloc(4096, Mem::Access_ReadWrite, Mem::Location_MainMemory, nullptr),
					 Testing::SAssertFailure);
	}
}
