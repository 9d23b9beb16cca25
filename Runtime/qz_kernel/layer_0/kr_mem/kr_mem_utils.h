//----------------------------------------------------------------------------
// kr_mem_utils.h - pattern fills, index fills, overlapping copies, stack bounds
// and a thin virtual-memory layer.
// Fills take element counts (not bytes) and store 16 bytes at a time on the
// aligned part of the destination. The _Uncached forms write the aligned part
// with non-temporal stores, for buffers the processor will not read back
// (vertex and index buffers mapped from the graphics API); they issue no fence.
// Threads: any thread; the functions keep no state except the page size and
// protection modes set by the memory module.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	namespace Mem
	{
		void Fill16(void* dst, u16 value, ureg count);
		void Fill24(void* dst, const void* pattern, ureg count);
		void Fill32(void* dst, u32 value, ureg count);
		void Fill48(void* dst, const void* pattern, ureg count);
		void Fill48(void* dst, u16 a, u16 b, u16 c, ureg count);
		void Fill64(void* dst, u64 value, ureg count);
		void Fill96(void* dst, const void* pattern, ureg count);
		void Fill96(void* dst, u32 a, u32 b, u32 c, ureg count);
		void Fill128(void* dst, const void* pattern, ureg count);
		void Fill128(void* dst, u32 a, u32 b, u32 c, u32 d, ureg count);
		// Element sizes 1, 2, 3, 4, 6, 8, 12 and 16; any other size writes nothing.
		void FillN(void* dst, const void* pattern, ureg count, u32 elementSize);
		// first, first + 1, ... (16-bit values wrap).
		void FillIndices16(void* dst, ureg count, u16 first);
		void FillIndices32(void* dst, ureg count, u32 first);

		void Fill16_Uncached(volatile void* dst, u16 value, ureg count);
		void Fill24_Uncached(volatile void* dst, const void* pattern, ureg count);
		void Fill32_Uncached(volatile void* dst, u32 value, ureg count);
		void Fill48_Uncached(volatile void* dst, const void* pattern, ureg count);
		void Fill48_Uncached(volatile void* dst, u16 a, u16 b, u16 c, ureg count);
		void Fill64_Uncached(volatile void* dst, u64 value, ureg count);
		void Fill96_Uncached(volatile void* dst, const void* pattern, ureg count);
		void Fill96_Uncached(volatile void* dst, u32 a, u32 b, u32 c, ureg count);
		void Fill128_Uncached(volatile void* dst, const void* pattern, ureg count);
		void Fill128_Uncached(volatile void* dst, u32 a, u32 b, u32 c, u32 d, ureg count);
		void FillN_Uncached(volatile void* dst, const void* pattern, ureg count, u32 elementSize);
		void FillIndices16_Uncached(volatile void* dst, ureg count, u16 first);
		void FillIndices32_Uncached(volatile void* dst, ureg count, u32 first);

		// Zeroes byteCount bytes without polluting the caches where the platform can.
		void Clear_Uncached(volatile void* dst, u32 byteCount);

		// Copies size bytes; the ranges may overlap.
		void Copy_Overlapped(void* dst, const void* src, ureg size);

		// The calling thread's stack, [begin, end). Space measures are 0 for a position
		// outside it; a null sp is the caller's current position.
		bool OnStack(const void* ptr);
		void CaptureStackBounds(void*& stackBegin, void*& stackEnd);
		u64 StackSpaceLeftAtSP(void* sp);
		u64 StackSpaceUsedAtSP(void* sp);

		enum EAccessRights : u32
		{
			Access_Read = 1,
			Access_Write = 2,
			Access_Execute = 4,
			Access_ReadWrite = 3,
		};
		enum ELocation : u32
		{
			Location_MainMemory = 0,
		};
		struct SMemoryAttribute
		{
			void* m_BaseAddress = nullptr;
			u64 m_Size = 0;
			u32 m_AccessRights = 0;
		};

		// Maps `size` bytes; `outPhysicalPtr` (required) receives the address, null on failure.
		void* VirtualAlloc(u64 size, EAccessRights rights, ELocation location, void** outPhysicalPtr);
		bool VirtualProtect(void* address, u64 size, EAccessRights rights);
		void VirtualFree(void* address, u64 size);
		// False on this platform: mappings cannot be queried.
		bool VirtualQuery(void* address, SMemoryAttribute& outAttribute);
		u32 VirtualPageSize();          // 0 outside the memory module's life
		u32 VirtualProtectionModes();   // EAccessRights bits the system grants; 0 outside the module's life

		namespace Internal
		{
			void VirtualMemoryStartup();
			void VirtualMemoryShutdown();
		}
	}
}
