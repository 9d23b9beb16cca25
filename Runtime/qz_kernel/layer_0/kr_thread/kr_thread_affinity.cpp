//----------------------------------------------------------------------------
// kr_thread_affinity.cpp - processor sets.
//----------------------------------------------------------------------------
#include "kr_thread_affinity.h"

#include "layer_0/kr_mem/kr_mem.h"

#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		const u32 kEmptyBounds = 0xFFFF;  // first 0xFFFF, last 0

		QZ_FORCEINLINE u32 PopCount(u32 v) { return (u32)__builtin_popcount(v); }
	}

	CGenericAffinityMask::CGenericAffinityMask()
	: m_SetBitsCount(0), m_FirstAndLastBits(kEmptyBounds), m_BlockCount(0), m_InlineBlock(0), m_Blocks(&m_InlineBlock)
	{
	}

	CGenericAffinityMask::CGenericAffinityMask(const CGenericAffinityMask& other) : CGenericAffinityMask()
	{
		*this = other;
	}

	CGenericAffinityMask& CGenericAffinityMask::operator=(const CGenericAffinityMask& other)
	{
		if (this == &other)
			return *this;
		if (other.m_BlockCount > m_BlockCount && !_Grow(other.m_BlockCount))
			return *this;  // out of memory: unchanged
		for (u32 i = 0; i < m_BlockCount; ++i)
			m_Blocks[i] = 0;
		m_BlockCount = other.m_BlockCount;
		memcpy(m_Blocks, other.m_Blocks, m_BlockCount * sizeof(u32));
		m_SetBitsCount = other.m_SetBitsCount;
		m_FirstAndLastBits = other.m_FirstAndLastBits;
		return *this;
	}

	CGenericAffinityMask::~CGenericAffinityMask()
	{
		if (m_Blocks != &m_InlineBlock)
			QZ_FREE(m_Blocks);
	}

	bool CGenericAffinityMask::_Grow(u32 blockCount)
	{
		if (blockCount <= m_BlockCount)
			return true;
		if (blockCount > 1)
		{
			u32* blocks = (u32*)QZ_MALLOC(blockCount * sizeof(u32));
			if (blocks == nullptr)
				return false;
			memcpy(blocks, m_Blocks, m_BlockCount * sizeof(u32));
			if (m_Blocks != &m_InlineBlock)
				QZ_FREE(m_Blocks);
			m_Blocks = blocks;
		}
		for (u32 i = m_BlockCount; i < blockCount; ++i)
			m_Blocks[i] = 0;
		m_BlockCount = blockCount;
		return true;
	}

	void CGenericAffinityMask::Clear()
	{
		for (u32 i = 0; i < m_BlockCount; ++i)
			m_Blocks[i] = 0;
		m_SetBitsCount = 0;
		m_FirstAndLastBits = 0;
	}

	void CGenericAffinityMask::SetAffinityBit(u32 p)
	{
		if (TestAffinityBit(p) || !_Grow((p >> GranularityShift) + 1))
			return;
		const u32 first = p < FirstBitSet() ? p : FirstBitSet();
		const u32 last = p > LastBitSet() ? p : LastBitSet();
		++m_SetBitsCount;
		_SetBounds(first, last);
		m_Blocks[p >> GranularityShift] |= 1u << (p & GranularityMask);
	}

	void CGenericAffinityMask::ClearAffinityBit(u32 p)
	{
		if (!TestAffinityBit(p))
			return;
		m_Blocks[p >> GranularityShift] &= ~(1u << (p & GranularityMask));
		--m_SetBitsCount;
		if (m_SetBitsCount == 0)
		{
			m_FirstAndLastBits = kEmptyBounds;
			return;
		}
		u32 first = FirstBitSet();
		u32 last = LastBitSet();
		if (p == first)
		{
			while (first < last && !TestAffinityBit(first))
				++first;
		}
		if (p == last)
		{
			while (last > first && !TestAffinityBit(last))
				--last;
		}
		_SetBounds(first, last);
	}

	bool CGenericAffinityMask::TestAffinityBit(u32 p) const
	{
		const u32 block = p >> GranularityShift;
		return block < m_BlockCount && (m_Blocks[block] & (1u << (p & GranularityMask))) != 0;
	}

	void CGenericAffinityMask::SetAffinityBlock32(u32 id, u32 cpuX32)
	{
		if (!_Grow(id + 1))
			return;
		m_SetBitsCount += PopCount(cpuX32);
		m_SetBitsCount -= PopCount(m_Blocks[id]);
		if (cpuX32 != 0)
		{
			u32 first = FirstBitSet();
			u32 last = LastBitSet();
			if (first >= 32 * id)
				first = 32 * id + (u32)__builtin_ctz(cpuX32);
			if (last < 32 * id + 32)
				last = 32 * id + 31 - (u32)__builtin_clz(cpuX32);
			_SetBounds(first, last);
		}
		m_Blocks[id] = cpuX32;
	}

	bool CGenericAffinityMask::operator==(const CGenericAffinityMask& other) const
	{
		if (m_FirstAndLastBits != other.m_FirstAndLastBits)
			return false;
		const u32 common = m_BlockCount < other.m_BlockCount ? m_BlockCount : other.m_BlockCount;
		for (u32 i = 0; i < common; ++i)
		{
			if (m_Blocks[i] != other.m_Blocks[i])
				return false;
		}
		return true;
	}

	CGenericAffinityMask& CGenericAffinityMask::operator|=(const CGenericAffinityMask& other)
	{
		for (u32 i = 0; i < other.m_BlockCount; ++i)
			SetAffinityBlock32(i, AffinityBlock32(i) | other.m_Blocks[i]);
		return *this;
	}

	CGenericAffinityMask& CGenericAffinityMask::operator&=(const CGenericAffinityMask& other)
	{
		if (m_BlockCount == 0)
			return *this;
		for (u32 i = 0; i < m_BlockCount; ++i)
			SetAffinityBlock32(i, m_Blocks[i] & other.AffinityBlock32(i));
		return *this;
	}

	void CGenericAffinityMask::ToString(char* out, u32 capacity) const
	{
		if (capacity == 0)
			return;
		u32 n = 0;
		u32 written = 0;
		for (u32 p = 0; written < m_SetBitsCount && n + 1 < capacity; ++p)
		{
			const bool set = TestAffinityBit(p);
			written += set ? 1 : 0;
			out[n++] = set ? '1' : '0';
		}
		out[n] = 0;
	}
}
