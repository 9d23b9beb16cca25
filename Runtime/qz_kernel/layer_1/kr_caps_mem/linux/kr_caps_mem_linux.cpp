//----------------------------------------------------------------------------
// kr_caps_mem_linux.cpp - memory totals from sysconf: the same physical figures
// answer for the three types.
//----------------------------------------------------------------------------
#include "layer_1/kr_caps_mem/kr_caps_mem.h"

#include <unistd.h>

namespace QuarzelFX
{
	namespace
	{
		u64 PagesToBytes(long pages)
		{
			const long pageSize = sysconf(_SC_PAGESIZE);
			if (pages <= 0 || pageSize <= 0)
				return 0;
			return (u64)pages * (u64)pageSize;
		}
	}

	u64 Mem::CCaps::GetTotalMemory(EType type) const
	{
		if (type > Type_Virtual)
			return 0;
		return PagesToBytes(sysconf(_SC_PHYS_PAGES));
	}

	u64 Mem::CCaps::GetAvailableMemory(EType type) const
	{
		if (type > Type_Virtual)
			return 0;
		return PagesToBytes(sysconf(_SC_AVPHYS_PAGES));
	}
}
