//----------------------------------------------------------------------------
// mem_stack.cpp - the calling thread's stack from its POSIX thread attributes,
// read anew at each call.
//----------------------------------------------------------------------------
#include "layer_0/kr_mem/kr_mem_utils.h"

#include <pthread.h>

namespace QuarzelFX
{
	namespace
	{
		bool ReadStack(u8*& begin, u8*& end)
		{
			pthread_attr_t attr;
			if (pthread_getattr_np(pthread_self(), &attr) != 0)
				return false;
			void* base = nullptr;
			size_t size = 0;
			const bool ok = pthread_attr_getstack(&attr, &base, &size) == 0;
			pthread_attr_destroy(&attr);
			if (!ok)
				return false;
			begin = (u8*)base;
			end = begin + size;
			return true;
		}

		// The caller's frame: the real stack even where locals live elsewhere (AddressSanitizer's
		// fake stacks).
		QZ_FORCEINLINE const u8* CurrentPosition() { return (const u8*)__builtin_frame_address(0); }

		// Distances of p from both ends of the stack; false when p lies outside it.
		bool Locate(const u8* p, u64& used, u64& left)
		{
			u8* begin;
			u8* end;
			if (!ReadStack(begin, end) || p < begin || p >= end)
				return false;
			used = (u64)(p - begin);
			left = (u64)(end - p);
			return true;
		}
	}

	bool Mem::OnStack(const void* ptr)
	{
		u8* begin;
		u8* end;
		return ReadStack(begin, end) && (const u8*)ptr >= begin && (const u8*)ptr < end;
	}

	void Mem::CaptureStackBounds(void*& stackBegin, void*& stackEnd)
	{
		u8* begin = nullptr;
		u8* end = nullptr;
		ReadStack(begin, end);
		stackBegin = begin;
		stackEnd = end;
	}

	QZ_NOINLINE u64 Mem::StackSpaceLeftAtSP(void* sp)
	{
		u64 used, left;
		return Locate(sp != nullptr ? (const u8*)sp : CurrentPosition(), used, left) ? left : 0;
	}

	QZ_NOINLINE u64 Mem::StackSpaceUsedAtSP(void* sp)
	{
		u64 used, left;
		return Locate(sp != nullptr ? (const u8*)sp : CurrentPosition(), used, left) ? used : 0;
	}
}
