//----------------------------------------------------------------------------
// kr_mem.h - raw allocation of the kernel.
// Every allocation of the runtime goes through Mem::_RawAlloc/_RawRealloc/_RawFree.
// The host may replace them (or only the system functions below the default
// allocator) through the kernel Config; the default allocator aligns to at
// least 16 bytes and keeps a 24-byte header below each block.
// Threads: any thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

#include <new>
#include <type_traits>
#include <utility>

namespace QuarzelFX
{
	namespace Mem
	{
		enum EAllocType
		{
			AllocType_Generic = 0,
			AllocType_Particle = 1,
			AllocType_Scratch = 2,
			AllocType_Debug = 3,
		};

		enum EOrigin : u32
		{
			Origin_Alloc = 0,
			Origin_New = 0x80000000u,
			_Origin_Mask = 0x80000000u,
		};

		// Null for a size of 0 or when memory runs out (or the size cannot be represented).
		void* _RawAlloc(u64 size, u32 alignment, EAllocType type = AllocType_Generic, EOrigin origin = Origin_Alloc);
		// A size of 0 frees `ptr` and returns null; a null `ptr` allocates. On failure the old block stays valid.
		void* _RawRealloc(void* ptr, u64 size, u32 alignment, EAllocType type = AllocType_Generic);
		void _RawFree(void* ptr, EAllocType type = AllocType_Generic, EOrigin origin = Origin_Alloc);

		// Tag of the runtime's allocating construction (QZ_NEW).
		struct SNewTag
		{
		};

		// Destroys an object made by QZ_NEW and gives its memory back. Null does nothing.
		template <typename T>
		void DeleteObject(T* object)
		{
			if (object == nullptr)
				return;
			void* block;
			if constexpr (std::is_polymorphic<T>::value)
				block = dynamic_cast<void*>(object);
			else
				block = object;
			object->~T();
			_RawFree(block, AllocType_Generic, Origin_New);
		}
	}
}

// Allocating construction through the kernel allocator; the result is null when
// memory runs out (the constructor is then not run).
inline void* operator new(size_t size, QuarzelFX::Mem::SNewTag, size_t alignment) noexcept
{
	return QuarzelFX::Mem::_RawAlloc(size, (QuarzelFX::u32)alignment, QuarzelFX::Mem::AllocType_Generic,
									 QuarzelFX::Mem::Origin_New);
}
inline void operator delete(void* ptr, QuarzelFX::Mem::SNewTag, size_t) noexcept
{
	QuarzelFX::Mem::_RawFree(ptr, QuarzelFX::Mem::AllocType_Generic, QuarzelFX::Mem::Origin_New);
}

// QZ_NEW(CFoo)(args...) -> CFoo* or null.   QZ_DELETE(p) destroys and frees it.
#define QZ_NEW(...) new (::QuarzelFX::Mem::SNewTag(), alignof(__VA_ARGS__)) __VA_ARGS__
#define QZ_DELETE(ptr) ::QuarzelFX::Mem::DeleteObject(ptr)
// Plain blocks: QZ_MALLOC(size), QZ_MALLOC_ALIGNED(size, alignment), QZ_REALLOC(ptr, size), QZ_FREE(ptr).
#define QZ_MALLOC(size) ::QuarzelFX::Mem::_RawAlloc((size), 0)
#define QZ_MALLOC_ALIGNED(size, alignment) ::QuarzelFX::Mem::_RawAlloc((size), (alignment))
#define QZ_REALLOC(ptr, size) ::QuarzelFX::Mem::_RawRealloc((ptr), (size), 0)
#define QZ_REALLOC_ALIGNED(ptr, size, alignment) ::QuarzelFX::Mem::_RawRealloc((ptr), (size), (alignment))
#define QZ_FREE(ptr) ::QuarzelFX::Mem::_RawFree((ptr))
