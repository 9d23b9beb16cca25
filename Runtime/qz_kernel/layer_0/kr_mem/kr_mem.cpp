//----------------------------------------------------------------------------
// kr_mem.cpp - the default allocator: over-allocates by alignment + 23 bytes and
// keeps a 24-byte header (size, raw address, alignment | origin) below the
// returned pointer.
//----------------------------------------------------------------------------
#include "kr_mem.h"

#include "layer_0/kr_assert/kr_assert.h"

#include <stdlib.h>
#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		struct SBlockHeader
		{
			u64 m_Size;
			u64 m_Raw;
			u32 m_AlignmentAndOrigin;
			u32 m_Reserved;
		};
		static_assert(sizeof(SBlockHeader) == 24, "block header is 24 bytes");

		QZ_FORCEINLINE SBlockHeader* HeaderOf(void* ptr) { return (SBlockHeader*)((u8*)ptr - sizeof(SBlockHeader)); }

		// size + alignment + 23, or 0 when that does not fit in the address space.
		QZ_FORCEINLINE u64 NeededBytes(u64 size, u32 alignment)
		{
			const u64 extra = (u64)alignment + 23;
			if (size > (u64)SIZE_MAX - extra)
				return 0;
			return size + extra;
		}

		QZ_FORCEINLINE u8* AlignedStart(u8* raw, u32 alignment)
		{
			return (u8*)(((ureg)raw + alignment + 23) & ~(ureg)(alignment - 1));
		}
	}

	void* Mem::_RawAlloc(u64 size, u32 alignment, EAllocType type, EOrigin origin)
	{
		QZ_UNUSED(type);
		if (size == 0)
			return nullptr;
		if (alignment == 0)
			alignment = 8;
		if (alignment < 16)
			alignment = 16;
		const u64 needed = NeededBytes(size, alignment);
		if (needed == 0)
			return nullptr;
		u8* raw = (u8*)malloc((size_t)needed);
		if (raw == nullptr)
			return nullptr;
		u8* p = AlignedStart(raw, alignment);
		SBlockHeader* header = HeaderOf(p);
		header->m_Size = size;
		header->m_Raw = (u64)(ureg)raw;
		header->m_AlignmentAndOrigin = (alignment & 0x7FFFFFFFu) | (origin & _Origin_Mask);
		return p;
	}

	void* Mem::_RawRealloc(void* ptr, u64 size, u32 alignment, EAllocType type)
	{
		if (size == 0)
		{
			if (ptr != nullptr)
				_RawFree(ptr, type, Origin_Alloc);
			return nullptr;
		}
		if (alignment == 0)
			alignment = 8;
		if (alignment < 16)
			alignment = 16;
		u64 oldSize = 0;
		u8* oldRaw = nullptr;
		if (ptr != nullptr)
		{
			SBlockHeader* header = HeaderOf(ptr);
			oldSize = header->m_Size;
			oldRaw = (u8*)(ureg)header->m_Raw;
			QZ_ASSERT((header->m_AlignmentAndOrigin & 0x7FFFFFFFu) == alignment);
		}
		const u64 needed = NeededBytes(size, alignment);
		if (needed == 0)
			return nullptr;
		const ureg oldOffset = ptr != nullptr ? (ureg)((u8*)ptr - oldRaw) : 0;
		u8* newRaw = (u8*)realloc(oldRaw, (size_t)needed);
		if (newRaw == nullptr)
			return nullptr;
		u8* p = AlignedStart(newRaw, alignment);
		if (ptr != nullptr && (ureg)(p - newRaw) != oldOffset)
			memmove(p, newRaw + oldOffset, (size_t)(size < oldSize ? size : oldSize));
		SBlockHeader* header = HeaderOf(p);
		header->m_Size = size;
		header->m_Raw = (u64)(ureg)newRaw;
		header->m_AlignmentAndOrigin = alignment & 0x7FFFFFFFu;
		return p;
	}

	void Mem::_RawFree(void* ptr, EAllocType type, EOrigin origin)
	{
		QZ_UNUSED(type);
		QZ_UNUSED(origin);
		if (ptr == nullptr)
			return;
		free((void*)(ureg)HeaderOf(ptr)->m_Raw);
	}
}
