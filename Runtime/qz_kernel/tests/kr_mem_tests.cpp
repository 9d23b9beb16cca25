#include "layer_0/kr_mem/kr_mem.h"

#include <gtest/gtest.h>

#include <string.h>

using namespace QuarzelFX;

TEST(Mem, ZeroSizeGivesNull) { EXPECT_EQ(nullptr, Mem::_RawAlloc(0, 0)); }

TEST(Mem, AlignmentAndHeader)
{
	struct SCase
	{
		u64 m_Size;
		u32 m_Alignment;
		u32 m_Expected;
	};
	const SCase kCases[] = {{1, 0, 16}, {100, 64, 64}, {7, 16, 16}, {4096, 4096, 4096}};
	for (const SCase& c : kCases)
	{
		void* p = Mem::_RawAlloc(c.m_Size, c.m_Alignment);
		ASSERT_NE(nullptr, p);
		EXPECT_EQ(0u, (ureg)p % c.m_Expected);
		u64 storedSize;
		memcpy(&storedSize, (u8*)p - 24, 8);
		EXPECT_EQ(c.m_Size, storedSize);
		u32 word;
		memcpy(&word, (u8*)p - 8, 4);
		EXPECT_EQ(c.m_Expected, word & 0x7FFFFFFFu);
		Mem::_RawFree(p);
	}
}

TEST(Mem, ImpossibleSizeGivesNull)
{
	EXPECT_EQ(nullptr, Mem::_RawAlloc(~0ull, 16));
	EXPECT_EQ(nullptr, Mem::_RawAlloc(~0ull - 20, 16));
}
