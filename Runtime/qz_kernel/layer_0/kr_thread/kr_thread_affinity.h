//----------------------------------------------------------------------------
// kr_thread_affinity.h - sets of logical processors.
// A mask stores processors in 32-bit blocks (the first one inside the object,
// so masks of up to 32 processors never allocate) and keeps the number of set
// processors plus a lower and an upper bound of them, so callers can walk it:
//     for (u32 p = m.FirstBitSet(); p <= m.LastBitSet(); ++p) if (m.TestAffinityBit(p)) ...
// The bounds are exact after bits were only added to a new mask; after Clear(),
// a block set to 0 or &=, they may be wider than the set, hence the test.
// Threads: a mask is a value; no internal locking.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	class CGenericAffinityMask
	{
	public:
		enum
		{
			GranularityShift = 5,
			GranularityMask = 31,
		};

		CGenericAffinityMask();
		CGenericAffinityMask(const CGenericAffinityMask& other);
		CGenericAffinityMask& operator=(const CGenericAffinityMask& other);
		~CGenericAffinityMask();

		void Clear();
		void SetAffinityBit(u32 logicalProcessorId);
		void ClearAffinityBit(u32 logicalProcessorId);
		bool TestAffinityBit(u32 logicalProcessorId) const;
		void SetAffinityBlock32(u32 id, u32 cpuX32);
		u32 AffinityBlock32Count() const { return m_BlockCount; }
		u32 AffinityBlock32(u32 id) const { return id < m_BlockCount ? m_Blocks[id] : 0; }

		u32 NumBitsSet() const { return m_SetBitsCount; }
		u32 FirstBitSet() const { return m_FirstAndLastBits & 0xFFFF; }
		u32 LastBitSet() const { return m_FirstAndLastBits >> 16; }

		bool operator==(const CGenericAffinityMask& other) const;
		bool operator!=(const CGenericAffinityMask& other) const { return !(*this == other); }
		CGenericAffinityMask& operator|=(const CGenericAffinityMask& other);
		CGenericAffinityMask& operator&=(const CGenericAffinityMask& other);

		// One character per processor from processor 0 ("1" set, "0" clear) up to the
		// highest set processor, at most `capacity` - 1 characters; always terminated.
		void ToString(char* out, u32 capacity) const;

	private:
		bool _Grow(u32 blockCount);
		void _SetBounds(u32 first, u32 last) { m_FirstAndLastBits = (first & 0xFFFF) | (last << 16); }

		u32 m_SetBitsCount;
		u32 m_FirstAndLastBits;
		u32 m_BlockCount;
		u32 m_InlineBlock;
		u32* m_Blocks;  // &m_InlineBlock or a block from the runtime allocator
	};
}
