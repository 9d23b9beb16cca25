//----------------------------------------------------------------------------
// kr_mem_buffer.cpp - reference-counted memory buffers.
//----------------------------------------------------------------------------
#include "kr_mem_buffer.h"

#include "layer_0/kr_assert/kr_assert.h"

#include <new>
#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		bool PowerOfTwo(u32 v) { return v != 0 && (v & (v - 1)) == 0; }
	}

	u64 CRefCountedMemoryBuffer::AllocationSize(u32 size, u32 alignment)
	{
		return sizeof(CRefCountedMemoryBuffer) + (u64)alignment - 1 + size;
	}

	CRefCountedMemoryBuffer* CRefCountedMemoryBuffer::_SetupFromFreshAllocatedBuffer(
		void* memory, u32 size, u32 alignment, const CRefCountedMemoryBuffer* source)
	{
		if (memory == nullptr)
			return nullptr;
		CRefCountedMemoryBuffer* buffer = new (memory) CRefCountedMemoryBuffer();
		const ureg end = (ureg)memory + sizeof(CRefCountedMemoryBuffer);
		const ureg mask = (ureg)alignment - 1;
		buffer->m_DataStart = (u8*)((end + mask) & ~mask);
		buffer->m_DataSizeInBytes = size;
		if (source != nullptr)
		{
			const u32 copied = source->m_DataSizeInBytes < size ? source->m_DataSizeInBytes : size;
			if (copied != 0)
				memcpy(buffer->m_DataStart, source->m_DataStart, copied);
		}
		return buffer;
	}

	PRefCountedMemoryBuffer CRefCountedMemoryBuffer::Dup(const CRefCountedMemoryBuffer* buffer, u32 alignment)
	{
		if (buffer == nullptr)
			return nullptr;
		if (alignment == 0)
		{
			const ureg address = (ureg)buffer->m_DataStart;
			alignment = address != 0 ? (u32)(address & (0 - address)) : 16;
			if (alignment == 0 || alignment > 4096)
				alignment = 4096; // an address aligned beyond a page needs no stronger promise
		}
		if (!PowerOfTwo(alignment))
		{
			QZ_ASSERT_MESSAGE(false, "Alignment must be a power of two, got %u", alignment);
			return nullptr;
		}
		const u32 size = buffer->m_DataSizeInBytes;
		void* memory = Mem::_RawAlloc(AllocationSize(size, alignment), 0, Mem::AllocType_Generic, Mem::Origin_New);
		return PRefCountedMemoryBuffer(_SetupFromFreshAllocatedBuffer(memory, size, alignment, buffer));
	}

	PRefCountedMemoryBuffer CRefCountedMemoryBuffer::AllocAligned(u32 size, u32 alignment)
	{
		if (!PowerOfTwo(alignment))
		{
			QZ_ASSERT_MESSAGE(false, "Alignment must be a power of two, got %u", alignment);
			return nullptr;
		}
		void* memory = Mem::_RawAlloc(AllocationSize(size, alignment), 0, Mem::AllocType_Generic, Mem::Origin_New);
		return PRefCountedMemoryBuffer(_SetupFromFreshAllocatedBuffer(memory, size, alignment, nullptr));
	}

	PRefCountedMemoryBuffer CRefCountedMemoryBuffer::CallocAligned(u32 size, u32 alignment)
	{
		PRefCountedMemoryBuffer buffer = AllocAligned(size, alignment);
		if (buffer != nullptr && size != 0)
			memset(buffer->m_DataStart, 0, size);
		return buffer;
	}

	PRefCountedMemoryBuffer CRefCountedMemoryBuffer::FromExistingBuffer(const void* data, u32 size)
	{
		PRefCountedMemoryBuffer buffer = AllocAligned(size, 16);
		if (buffer != nullptr && size != 0 && data != nullptr)
			memcpy(buffer->m_DataStart, data, size);
		return buffer;
	}
}
