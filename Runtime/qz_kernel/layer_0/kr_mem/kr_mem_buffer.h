//----------------------------------------------------------------------------
// kr_mem_buffer.h - CRefCountedMemoryBuffer: a reference-counted block of bytes
// (whole files, pixel data). The object and its data are one allocation: the
// object first, then the data at the first multiple of the requested alignment.
// Threads: the count is atomic; the data is the owners' to share.
//----------------------------------------------------------------------------
#pragma once

#include "kr_refptr.h"

namespace QuarzelFX
{
	QZ_DECLARE_REFPTRCLASS(RefCountedMemoryBuffer);

	class CRefCountedMemoryBuffer : public CRefCountedObject
	{
	public:
		u8* Data() const { return m_DataStart; }
		template <typename T>
		T* Data() const
		{
			return (T*)m_DataStart;
		}
		u32 DataSizeInBytes() const { return m_DataSizeInBytes; }

		// Builds the buffer object at `memory` (an allocation of at least AllocationSize(size,
		// alignment) bytes, origin Origin_New) and copies min(source size, size) bytes of `source`
		// when given. Null for null memory.
		static CRefCountedMemoryBuffer* _SetupFromFreshAllocatedBuffer(void* memory, u32 size, u32 alignment,
																	   const CRefCountedMemoryBuffer* source);
		// Bytes of one allocation holding the object and `size` bytes at `alignment`; 0 when too large.
		static u64 AllocationSize(u32 size, u32 alignment);
		// A copy of `buffer`'s data; alignment 0: the largest power of two dividing the source's
		// data address. Null when `buffer` is null or memory runs out.
		static PRefCountedMemoryBuffer Dup(const CRefCountedMemoryBuffer* buffer, u32 alignment);

		// Uninitialised / zeroed data of `size` bytes (16-byte aligned, or `alignment`, a power of two).
		static PRefCountedMemoryBuffer Alloc(u32 size) { return AllocAligned(size, 16); }
		static PRefCountedMemoryBuffer Calloc(u32 size) { return CallocAligned(size, 16); }
		static PRefCountedMemoryBuffer AllocAligned(u32 size, u32 alignment);
		static PRefCountedMemoryBuffer CallocAligned(u32 size, u32 alignment);
		// A buffer holding a copy of the `size` bytes at `data`.
		static PRefCountedMemoryBuffer FromExistingBuffer(const void* data, u32 size);

	private:
		CRefCountedMemoryBuffer() = default;

		u8* m_DataStart = nullptr;
		u32 m_DataSizeInBytes = 0;
	};
}
