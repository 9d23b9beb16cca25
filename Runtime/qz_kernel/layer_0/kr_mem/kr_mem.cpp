//----------------------------------------------------------------------------
// kr_mem.cpp - the hooks, the default allocator and its statistics.
// The default allocator holds no lock: the system functions are thread-safe and
// the statistics are atomic additions, done only while counter tracking is on.
//----------------------------------------------------------------------------
#include "kr_mem.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "layer_1/kr_profiler/kr_profiler.h"

#include <atomic>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		void* SysAllocDefault(u64 size, Mem::EAllocType) { return malloc((size_t)size); }
		void* SysReallocDefault(void* ptr, u64 size, Mem::EAllocType) { return realloc(ptr, (size_t)size); }
		void SysFreeDefault(void* ptr, Mem::EAllocType) { free(ptr); }

		// Kernel memory state: set by the pre-init module, read by every allocation.
		struct SMemInternals
		{
			Mem::FnSysAlloc m_SysAlloc = &SysAllocDefault;
			Mem::FnSysRealloc m_SysRealloc = &SysReallocDefault;
			Mem::FnSysFree m_SysFree = &SysFreeDefault;
			Mem::FnOutOfMemory m_OutOfMemory = nullptr;
			Mem::FnRawAlloc m_RawAlloc = nullptr;
			Mem::FnRawRealloc m_RawRealloc = nullptr;
			Mem::FnRawFree m_RawFree = nullptr;
			bool m_Initialized = false;
		};
		SMemInternals g_Mem;

		std::atomic<Mem::FnMemoryTransactionReport> g_MemoryTransactionReport{nullptr};

		struct SMemStatsData
		{
			std::atomic<u32> m_AllocCount{0};
			std::atomic<u32> m_ReallocCount{0};
			std::atomic<u32> m_FreeCount{0};
			std::atomic<u64> m_Footprint{0};
			std::atomic<u64> m_RealFootprint{0};
			std::atomic<u32> m_PrevFrameAllocCount{0};
			std::atomic<u32> m_PrevFrameReallocCount{0};
			std::atomic<u32> m_PrevFrameFreeCount{0};
			volatile bool m_CounterTrackingEnabled = false;
		};
		SMemStatsData g_Stats;

		struct SBlockHeader
		{
			u64 m_Size;
			u64 m_Raw;
			u32 m_AlignmentAndOrigin;
			u32 m_Reserved;
		};
		static_assert(sizeof(SBlockHeader) == 24, "block header is 24 bytes");

		const u32 kAlignmentMask = 0x7FFFFFFFu;
		const u64 kHeaderSlack = 23; // header (24 bytes) - 1: the rounding-down never eats into it

		QZ_FORCEINLINE SBlockHeader* HeaderOf(void* ptr) { return (SBlockHeader*)((u8*)ptr - sizeof(SBlockHeader)); }

		// size + alignment + 23, or 0 when no system allocator could give that much (more
		// than half the address space), and above all when the sum would wrap.
		QZ_FORCEINLINE u64 NeededBytes(u64 size, u32 alignment)
		{
			const u64 extra = (u64)alignment + kHeaderSlack;
			if (size > (u64)PTRDIFF_MAX - extra)
				return 0;
			return size + extra;
		}

		QZ_FORCEINLINE u8* AlignedStart(u8* raw, u32 alignment)
		{
			return (u8*)(((ureg)raw + alignment + kHeaderSlack) & ~(ureg)(alignment - 1));
		}

		// The default allocator handles power-of-two alignments that fit in the header's 31 bits.
		QZ_FORCEINLINE bool ValidAlignment(u32 alignment)
		{
			return (alignment & (alignment - 1)) == 0 && alignment <= 0x40000000u;
		}

		constexpr Profiler::SColor kMemScopeColor = {0.8f, 0.3f, 0.2f, 1.0f};

		QZ_FORCEINLINE void ReportTransaction(sreg bytes)
		{
			const Mem::FnMemoryTransactionReport report = g_MemoryTransactionReport.load(std::memory_order_relaxed);
			if (report != nullptr)
				report(bytes);
		}

		// Returns whether the caller should try the system allocation once more.
		bool OnOutOfMemory(u64 size, u64 needed, u32 alignment, Mem::EAllocType type)
		{
			bool retry = false;
			if (g_Mem.m_OutOfMemory != nullptr)
			{
				g_Mem.m_OutOfMemory(&retry, needed, alignment, type);
				return retry;
			}
			if (g_Stats.m_CounterTrackingEnabled)
				fprintf(stderr,
						"out of memory, could not alloc buffer of length %llu bytes (%llu bytes needed) total memory "
						"allocated = %d Kb\n",
						(unsigned long long)size, (unsigned long long)needed,
						(int)(g_Stats.m_RealFootprint.load(std::memory_order_relaxed) / 1024));
			else
				fprintf(stderr, "out of memory, could not alloc buffer of length %llu bytes (%llu bytes needed)\n",
						(unsigned long long)size, (unsigned long long)needed);
			return false;
		}
	}

	void* Mem::_RawAlloc(u64 size, u32 alignment, EAllocType type, EOrigin origin)
	{
		if (size == 0)
			return nullptr;
		QZ_PROFILER_SCOPE("Mem::_RawAlloc", kMemScopeColor, 0);
		if (alignment == 0)
			alignment = 8;
		if (g_Mem.m_RawAlloc != nullptr)
			return g_Mem.m_RawAlloc(size, alignment, type);

		if (alignment < 16)
			alignment = 16;
		if (QZ_UNLIKELY(!ValidAlignment(alignment)))
		{
			QZ_ASSERT_MESSAGE(false, "Alignment must be a power of two, got %u", alignment);
			return nullptr;
		}
		const u64 needed = NeededBytes(size, alignment);
		if (needed == 0)
			return nullptr; // no system could give it: not an out-of-memory condition worth a retry
		ReportTransaction((sreg)needed);
		u8* raw = (u8*)g_Mem.m_SysAlloc(needed, type);
		if (QZ_UNLIKELY(raw == nullptr))
		{
			if (OnOutOfMemory(size, needed, alignment, type))
				raw = (u8*)g_Mem.m_SysAlloc(needed, type);
			if (raw == nullptr)
			{
				ReportTransaction(-(sreg)needed);
				return nullptr;
			}
		}
		u8* p = AlignedStart(raw, alignment);
		if (g_Stats.m_CounterTrackingEnabled)
		{
			g_Stats.m_AllocCount.fetch_add(1, std::memory_order_relaxed);
			g_Stats.m_Footprint.fetch_add(size, std::memory_order_relaxed);
			g_Stats.m_RealFootprint.fetch_add(needed, std::memory_order_relaxed);
		}
		SBlockHeader* header = HeaderOf(p);
		header->m_Size = size;
		header->m_Raw = (u64)(ureg)raw;
		header->m_AlignmentAndOrigin = (alignment & kAlignmentMask) | (origin & _Origin_Mask);
		return p;
	}

	void* Mem::_RawRealloc(void* ptr, u64 size, u32 alignment, EAllocType type)
	{
		QZ_PROFILER_SCOPE("Mem::_RawRealloc", kMemScopeColor, 0);
		if (size == 0)
		{
			if (ptr != nullptr)
				_RawFree(ptr, type, Origin_Alloc);
			return nullptr;
		}
		if (alignment == 0)
			alignment = 8;
		if (g_Mem.m_RawRealloc != nullptr)
			return g_Mem.m_RawRealloc(ptr, size, alignment, type);

		if (alignment < 16)
			alignment = 16;
		if (QZ_UNLIKELY(!ValidAlignment(alignment)))
		{
			QZ_ASSERT_MESSAGE(false, "Alignment must be a power of two, got %u", alignment);
			return nullptr;
		}
		u64 oldSize = 0;
		u64 oldRealSize = 0;
		u8* oldRaw = nullptr;
		if (ptr != nullptr)
		{
			const SBlockHeader* header = HeaderOf(ptr);
			const u32 oldAlignment = header->m_AlignmentAndOrigin & kAlignmentMask;
			oldSize = header->m_Size;
			oldRaw = (u8*)(ureg)header->m_Raw;
			oldRealSize = oldSize + oldAlignment + kHeaderSlack;
			QZ_ASSERT_MESSAGE(oldAlignment == alignment, "PTR_TO_ALLOC_UNIT(oldPtr)->Alignment() == alignment");
		}
		const u64 needed = NeededBytes(size, alignment);
		if (needed == 0)
			return nullptr; // no system could give it: not an out-of-memory condition worth a retry
		const ureg oldOffset = ptr != nullptr ? (ureg)((u8*)ptr - oldRaw) : 0;
		u8* newRaw = (u8*)g_Mem.m_SysRealloc(oldRaw, needed, type);
		if (QZ_UNLIKELY(newRaw == nullptr))
		{
			if (OnOutOfMemory(size, needed, alignment, type))
				newRaw = (u8*)g_Mem.m_SysRealloc(oldRaw, needed, type);
			if (newRaw == nullptr)
				return nullptr;
		}
		u8* p = AlignedStart(newRaw, alignment);
		if (ptr != nullptr && (ureg)(p - newRaw) != oldOffset)
			memmove(p, newRaw + oldOffset, (size_t)(size < oldSize ? size : oldSize));
		ReportTransaction(-(sreg)oldRealSize);
		ReportTransaction((sreg)needed);
		if (g_Stats.m_CounterTrackingEnabled)
		{
			g_Stats.m_ReallocCount.fetch_add(1, std::memory_order_relaxed);
			g_Stats.m_Footprint.fetch_sub(oldSize, std::memory_order_relaxed);
			g_Stats.m_Footprint.fetch_add(size, std::memory_order_relaxed);
			g_Stats.m_RealFootprint.fetch_sub(oldRealSize, std::memory_order_relaxed);
			g_Stats.m_RealFootprint.fetch_add(needed, std::memory_order_relaxed);
		}
		SBlockHeader* header = HeaderOf(p);
		header->m_Size = size;
		header->m_Raw = (u64)(ureg)newRaw;
		header->m_AlignmentAndOrigin = alignment & kAlignmentMask;
		return p;
	}

	void Mem::_RawFree(void* ptr, EAllocType type, EOrigin origin)
	{
		QZ_UNUSED(origin);
		if (ptr == nullptr)
			return;
		QZ_PROFILER_SCOPE("Mem::_RawFree", kMemScopeColor, 0);
		if (g_Mem.m_RawFree != nullptr)
		{
			g_Mem.m_RawFree(ptr, type);
			return;
		}
		const SBlockHeader* header = HeaderOf(ptr);
		const u64 size = header->m_Size;
		const u64 realSize = size + (header->m_AlignmentAndOrigin & kAlignmentMask) + kHeaderSlack;
		void* raw = (void*)(ureg)header->m_Raw;
		ReportTransaction(-(sreg)realSize);
		if (g_Stats.m_CounterTrackingEnabled)
		{
			g_Stats.m_FreeCount.fetch_add(1, std::memory_order_relaxed);
			g_Stats.m_Footprint.fetch_sub(size, std::memory_order_relaxed);
			g_Stats.m_RealFootprint.fetch_sub(realSize, std::memory_order_relaxed);
		}
		g_Mem.m_SysFree(raw, type);
	}

	bool Mem::Initialized() { return g_Mem.m_Initialized; }

	void Mem::_SetInitialized(bool initialized) { g_Mem.m_Initialized = initialized; }

	void Mem::_SetMemoryTransactionReport(FnMemoryTransactionReport report)
	{
		g_MemoryTransactionReport.store(report, std::memory_order_relaxed);
	}

	void Mem::_InstallHooks(const SHooks& hooks)
	{
		g_Mem.m_RawAlloc = hooks.m_RawAlloc;
		g_Mem.m_RawRealloc = hooks.m_RawRealloc;
		g_Mem.m_RawFree = hooks.m_RawFree;
		g_Mem.m_OutOfMemory = hooks.m_OutOfMemory;
		// The system functions come as a set: a lone alloc with the C library's free would mix heaps.
		if (hooks.m_SysAlloc != nullptr && hooks.m_SysRealloc != nullptr && hooks.m_SysFree != nullptr)
		{
			g_Mem.m_SysAlloc = hooks.m_SysAlloc;
			g_Mem.m_SysRealloc = hooks.m_SysRealloc;
			g_Mem.m_SysFree = hooks.m_SysFree;
		}
		else
		{
			g_Mem.m_SysAlloc = &SysAllocDefault;
			g_Mem.m_SysRealloc = &SysReallocDefault;
			g_Mem.m_SysFree = &SysFreeDefault;
		}
	}

	void CMemStats::EnableCounterTracking(bool enable) { g_Stats.m_CounterTrackingEnabled = enable; }
	bool CMemStats::CounterTrackingEnabled() { return g_Stats.m_CounterTrackingEnabled; }

	void CMemStats::Reset()
	{
		g_Stats.m_AllocCount.exchange(0);
		g_Stats.m_ReallocCount.exchange(0);
		g_Stats.m_FreeCount.exchange(0);
		g_Stats.m_PrevFrameAllocCount.exchange(0);
		g_Stats.m_PrevFrameReallocCount.exchange(0);
		g_Stats.m_PrevFrameFreeCount.exchange(0);
	}

	void CMemStats::FrameReset()
	{
		g_Stats.m_PrevFrameAllocCount.exchange(g_Stats.m_AllocCount.load());
		g_Stats.m_PrevFrameReallocCount.exchange(g_Stats.m_ReallocCount.load());
		g_Stats.m_PrevFrameFreeCount.exchange(g_Stats.m_FreeCount.load());
	}

	u64 CMemStats::Footprint() { return g_Stats.m_Footprint.load(std::memory_order_relaxed); }
	u64 CMemStats::RealFootprint() { return g_Stats.m_RealFootprint.load(std::memory_order_relaxed); }
	u64 CMemStats::Overhead() { return RealFootprint() - Footprint(); }
	u32 CMemStats::AllocCount() { return g_Stats.m_AllocCount.load(std::memory_order_relaxed); }
	u32 CMemStats::ReallocCount() { return g_Stats.m_ReallocCount.load(std::memory_order_relaxed); }
	u32 CMemStats::FreeCount() { return g_Stats.m_FreeCount.load(std::memory_order_relaxed); }
	// Counts since the last FrameReset.
	u32 CMemStats::FrameAllocCount() { return AllocCount() - g_Stats.m_PrevFrameAllocCount.load(std::memory_order_relaxed); }
	u32 CMemStats::FrameReallocCount()
	{
		return ReallocCount() - g_Stats.m_PrevFrameReallocCount.load(std::memory_order_relaxed);
	}
	u32 CMemStats::FrameFreeCount() { return FreeCount() - g_Stats.m_PrevFrameFreeCount.load(std::memory_order_relaxed); }
	float CMemStats::TimeSpentInAllocs() { return 0.0f; }
}
