#include "layer_1/kr_call_context/kr_call_context.h"

#include "layer_0/kr_thread/kr_thread.h"

#include "kr_threads_test_utils.h"

#include <gtest/gtest.h>

#include <string>

using namespace QuarzelFX;

namespace
{
	std::string Str(const CString& s) { return s.Length() > 0 ? std::string(s.Data(), s.Length()) : std::string(); }
	CStringView V(const char* text) { return CStringView::FromNullTerminatedString(text); }

	QZ_NOINLINE u32 WalkFromHere(u64* frames, u32 maxCount, u32 skip)
	{
		return CCallstackWalker::Walk(skip, frames, maxCount);
	}
}

TEST(CallContext, NestedScopesListNewestFirst)
{
	const TGuid<u32> self(CCurrentThread::ThreadID());
	ASSERT_LT(self.Get(), 128u);
	const u32 before = CCallContext::ReadStack(self).Count();
	{
		CCallContextScope outer(V("File"), V("b.qzfx"));
		{
			CCallContextScope inner(V("File"), V("a.qzfx"));
			CCallContextScope repeated(V("File"), V("a.qzfx"));
			EXPECT_EQ(before + 3, CCallContext::ReadStack(self).Count());
			EXPECT_EQ("\n    - File: a.qzfx\n    - File: b.qzfx", Str(CCallContext::ReadStackToString(self)));
			EXPECT_EQ(V("a.qzfx"), CCallContext::ReadStackLastContextMessage(self));

			// A pop of a scope that is not on top changes nothing.
			CCallContext::CallContextPop(&outer);
			EXPECT_EQ(before + 3, CCallContext::ReadStack(self).Count());
		}
		EXPECT_EQ(before + 1, CCallContext::ReadStack(self).Count());
	}
	EXPECT_EQ(before, CCallContext::ReadStack(self).Count());
	CCallContext::CallContextPop(nullptr); // empty or mismatched: nothing
	EXPECT_EQ(0u, CCallContext::ReadStack(TGuid<u32>(200)).Count());
	EXPECT_EQ(0u, CCallContext::ReadStackToString(TGuid<u32>(200)).Length());
}

TEST(CallContext, CallstackWalkStaysInBounds)
{
	// Frames compiled without frame pointers hold other values where the chain would be: valgrind
	// reports reading them (the walk itself stays inside the stack).
	if (Testing::UnderValgrind())
		GTEST_SKIP() << "the frame chain reads stack words valgrind considers uninitialised";
	u64 frames[64];
	EXPECT_EQ(0u, WalkFromHere(frames, 0, 0));
	EXPECT_EQ(0u, WalkFromHere(frames, 64, 100000));
	const u32 count = WalkFromHere(frames, 64, 0);
	EXPECT_LE(count, 64u);
	// With frame pointers kept (the sanitizer builds), the walk climbs through the test's callers.
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#	if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
	EXPECT_GE(count, 2u);
	const u32 fewer = WalkFromHere(frames, 64, 1);
	EXPECT_EQ(count - 1, fewer);
#	endif
#endif
}
