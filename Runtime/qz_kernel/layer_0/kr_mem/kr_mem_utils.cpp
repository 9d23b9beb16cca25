//----------------------------------------------------------------------------
// kr_mem_utils.cpp - copies of possibly overlapping ranges.
//----------------------------------------------------------------------------
#include "kr_mem_utils.h"

#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		// Each block is read whole before it is written, so a source that lies after the
		// destination (a forward overlap) is copied correctly.
		template <ureg N>
		QZ_FORCEINLINE void CopyBlock(u8* dst, const u8* src)
		{
			u8 block[N];
			memcpy(block, src, N);
			memcpy(dst, block, N);
		}
	}

	void Mem::Copy_Overlapped(void* dstVoid, const void* srcVoid, ureg size)
	{
		u8* dst = (u8*)dstVoid;
		const u8* src = (const u8*)srcVoid;
		if (dst == src || size == 0)
			return;
		const ureg distance = (ureg)dst - (ureg)src; // wraps when the source lies after the destination
		if (((ureg)dst & 15) != 0 || (((ureg)src - (ureg)dst) & 15) != 0 || (distance > 0 && distance < size))
		{
			memmove(dst, src, size);
			return;
		}
		for (; size >= 64; size -= 64, dst += 64, src += 64)
			CopyBlock<64>(dst, src);
		for (; size >= 8; size -= 8, dst += 8, src += 8)
			CopyBlock<8>(dst, src);
		if (size >= 4)
		{
			CopyBlock<4>(dst, src);
			dst += 4, src += 4, size -= 4;
		}
		if (size >= 2)
		{
			CopyBlock<2>(dst, src);
			dst += 2, src += 2, size -= 2;
		}
		if (size != 0)
			*dst = *src;
	}
}
