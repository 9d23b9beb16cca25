//----------------------------------------------------------------------------
// kr_callstack_x64.cpp - the frame-pointer chain of the System V x86-64
// convention: each frame holds the caller's frame pointer, then the return
// address. Frames compiled without a frame pointer end the walk early; every
// link is checked against the thread's real stack before it is read.
//----------------------------------------------------------------------------
#include "layer_1/kr_call_context/kr_call_context.h"

#include "layer_0/kr_mem/kr_mem_utils.h"

namespace QuarzelFX
{
	QZ_NOINLINE u32 CCallstackWalker::Walk(u32 skipCount, u64* frames, u32 maxCount)
	{
		if (frames == nullptr || maxCount == 0)
			return 0;
		void* stackBegin = nullptr;
		void* stackEnd = nullptr;
		Mem::CaptureStackBounds(stackBegin, stackEnd);
		const ureg start = (ureg)__builtin_frame_address(0);
		// Callers' frames lie higher; a link must climb, stay within 8 MB and inside the stack,
		// with room for the two words it holds.
		const ureg upper = start + 7999999;
		const ureg low = (ureg)stackBegin;
		const ureg high = stackEnd != nullptr && (ureg)stackEnd < upper ? (ureg)stackEnd : upper;
		auto acceptable = [&](ureg next, ureg previous) {
			return next > previous && next >= low && next + 2 * sizeof(ureg) <= high && (next & 7) == 0;
		};
		if (!acceptable(start, low == 0 ? 0 : low - 1))
			return 0;
		ureg frame = start;
		for (u32 i = 0; i < skipCount; ++i)
		{
			const ureg next = *(const ureg*)frame;
			if (!acceptable(next, frame))
				return 0;
			frame = next;
		}
		u32 written = 0;
		while (written < maxCount)
		{
			frames[written++] = ((const u64*)frame)[1];
			const ureg next = *(const ureg*)frame;
			if (!acceptable(next, frame))
				break;
			frame = next;
		}
		return written;
	}
}
