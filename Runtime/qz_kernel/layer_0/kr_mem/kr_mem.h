//----------------------------------------------------------------------------
// kr_mem.h - raw allocation of the kernel.
// Every allocation of the runtime goes through Mem::_RawAlloc/_RawRealloc/_RawFree.
// The host may replace them (or only the system functions below the default
// allocator, and the out-of-memory callback) through the kernel Config; the
// hooks are installed by the first kernel module, so memory works before
// anything else starts. The default allocator aligns to at least 16 bytes and
// keeps a 24-byte header below each block:
//
//   raw block (size + alignment + 23 bytes, from the system allocator)
//   |.. padding ..| size u64 | raw u64 | alignment:31 origin:1 | reserved | data ...
//                 p-24       p-16      p-8                      p-4        p
//
// Threads: any thread; hooks must be thread-safe. Statistics are atomic.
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

		// Hooks of the kernel Config.
		typedef void* (*FnRawAlloc)(u64 size, u32 alignment, EAllocType type);
		typedef void* (*FnRawRealloc)(void* ptr, u64 size, u32 alignment, EAllocType type);
		typedef void (*FnRawFree)(void* ptr, EAllocType type);
		typedef void* (*FnSysAlloc)(u64 size, EAllocType type);
		typedef void* (*FnSysRealloc)(void* ptr, u64 size, EAllocType type);
		typedef void (*FnSysFree)(void* ptr, EAllocType type);
		// Called when the system allocation fails; set *retry to get one more attempt.
		typedef void (*FnOutOfMemory)(bool* retry, u64 bytesNeeded, u32 alignment, EAllocType type);

		// Null for a size of 0, when memory runs out, or when the size cannot be represented.
		void* _RawAlloc(u64 size, u32 alignment, EAllocType type = AllocType_Generic, EOrigin origin = Origin_Alloc);
		// A size of 0 frees `ptr` and returns null; a null `ptr` allocates. On failure the old block stays valid.
		// The alignment must be the one the block was allocated with.
		void* _RawRealloc(void* ptr, u64 size, u32 alignment, EAllocType type = AllocType_Generic);
		void _RawFree(void* ptr, EAllocType type = AllocType_Generic, EOrigin origin = Origin_Alloc);

		// True while the memory pre-init module runs.
		bool Initialized();

		// Call point of the main profiler: when set, the default allocator reports every
		// change of its footprint (+bytes taken, -bytes given back). The profiler module
		// installs its recorder here at start-up and removes it (null) at shutdown; the
		// recorder itself decides whether the profiler is recording.
		typedef void (*FnMemoryTransactionReport)(sreg bytes);
		void _SetMemoryTransactionReport(FnMemoryTransactionReport report);

		// Installed by the memory pre-init module from the kernel Config (null keeps the default).
		struct SHooks
		{
			FnRawAlloc m_RawAlloc = nullptr;
			FnRawRealloc m_RawRealloc = nullptr;
			FnRawFree m_RawFree = nullptr;
			FnSysAlloc m_SysAlloc = nullptr; // taken only with m_SysRealloc and m_SysFree beside it
			FnSysRealloc m_SysRealloc = nullptr;
			FnSysFree m_SysFree = nullptr;
			FnOutOfMemory m_OutOfMemory = nullptr;
		};
		void _InstallHooks(const SHooks& hooks);
		void _SetInitialized(bool initialized);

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
				block = const_cast<void*>(dynamic_cast<const volatile void*>(object));
			else
				block = const_cast<void*>(static_cast<const volatile void*>(object));
			object->~T();
			_RawFree(block, AllocType_Generic, Origin_New);
		}
	}

	// Statistics of the default allocator, kept only while counter tracking is on
	// (nothing switches it on by default).
	class CMemStats
	{
	public:
		static void EnableCounterTracking(bool enable);
		static bool CounterTrackingEnabled();

		static void Reset();      // the three counts and their previous-frame copies to 0
		static void FrameReset(); // each count into its previous-frame copy

		static u64 Footprint();     // sum of requested sizes
		static u64 RealFootprint(); // sum of raw block sizes
		static u64 Overhead();      // RealFootprint - Footprint
		static u32 AllocCount();
		static u32 ReallocCount();
		static u32 FreeCount();
		static u32 FrameAllocCount();
		static u32 FrameReallocCount();
		static u32 FrameFreeCount();
		static float TimeSpentInAllocs(); // sum of the per-thread times (seconds); not measured in this build
	};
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
