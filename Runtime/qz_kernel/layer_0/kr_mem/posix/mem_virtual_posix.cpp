//----------------------------------------------------------------------------
// mem_virtual_posix.cpp - virtual memory over mmap/mprotect/munmap.
//----------------------------------------------------------------------------
#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_mem/kr_mem_utils.h"

#include <sys/mman.h>
#include <unistd.h>

namespace QuarzelFX
{
	namespace
	{
		u32 g_PageSize = 0;
		u32 g_ProtectionModes = 0;

		// Index: EAccessRights bits. Execute alone maps to read-execute.
		const int kProtections[8] = {
			PROT_NONE,
			PROT_READ,
			PROT_WRITE,
			PROT_READ | PROT_WRITE,
			PROT_READ | PROT_EXEC,
			PROT_READ | PROT_EXEC,
			PROT_WRITE | PROT_EXEC,
			PROT_READ | PROT_WRITE | PROT_EXEC,
		};
	}

	void Mem::Internal::VirtualMemoryStartup()
	{
		const long pageSize = sysconf(_SC_PAGESIZE);
		g_PageSize = pageSize > 0 ? (u32)pageSize : 4096;
		g_ProtectionModes = Access_Read | Access_Write;
		void* page = mmap(nullptr, g_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (page != MAP_FAILED)
		{
			if (mprotect(page, g_PageSize, PROT_READ | PROT_EXEC) == 0)
				g_ProtectionModes |= Access_Execute;
			munmap(page, g_PageSize);
		}
	}

	void Mem::Internal::VirtualMemoryShutdown()
	{
		g_PageSize = 0;
		g_ProtectionModes = 0;
	}

	void* Mem::VirtualAlloc(u64 size, EAccessRights rights, ELocation location, void** outPhysicalPtr)
	{
		QZ_UNUSED(location);
		QZ_ASSERT_MESSAGE(outPhysicalPtr != nullptr, "outPhysicalPtr != null");
		if (outPhysicalPtr == nullptr)
			return nullptr;
		*outPhysicalPtr = nullptr;
		if (size == 0)
			return nullptr;
		void* p = mmap(nullptr, (size_t)size, kProtections[rights & 7], MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (p == MAP_FAILED)
			return nullptr;
		*outPhysicalPtr = p;
		return p;
	}

	bool Mem::VirtualProtect(void* address, u64 size, EAccessRights rights)
	{
		return mprotect(address, (size_t)size, kProtections[rights & 7]) == 0;
	}

	void Mem::VirtualFree(void* address, u64 size)
	{
		if (address != nullptr)
			munmap(address, (size_t)size);
	}

	bool Mem::VirtualQuery(void* address, SMemoryAttribute& outAttribute)
	{
		QZ_UNUSED(address);
		QZ_UNUSED(outAttribute);
		return false;
	}

	u32 Mem::VirtualPageSize() { return g_PageSize; }

	u32 Mem::VirtualProtectionModes() { return g_ProtectionModes; }
}
