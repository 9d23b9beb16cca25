//----------------------------------------------------------------------------
// kr_call_context.h - diagnostics: per-thread stacks of scopes naming what each
// thread is doing ("File" and the path being loaded...), and a walker of the
// calling thread's frame-pointer chain.
// Threads: each thread pushes and pops its own stack without locks; reading
// another thread's stack is valid only while that thread does not change it.
//----------------------------------------------------------------------------
#pragma once

#include "layer_0/kr_containers/kr_containers.h"
#include "layer_0/kr_string/kr_string.h"
#include "layer_0/kr_string/kr_string_view.h"

namespace QuarzelFX
{
	class CCallContextScope;

	class CCallContext
	{
	public:
		static void CallContextPush(CCallContextScope* scope);
		// Pops `scope` when it is on top of the calling thread's stack; otherwise nothing.
		static void CallContextPop(CCallContextScope* scope);
		// Thread `tid`'s scopes, oldest first (empty for an unknown thread).
		static TMemoryView<CCallContextScope* const> ReadStack(TGuid<u32> tid);
		// "\n    - context: message" per scope, newest first, consecutive repetitions once.
		static CString ReadStackToString(TGuid<u32> tid);
		static CStringView ReadStackLastContextMessage(TGuid<u32> tid);
	};

	// Lives on the stack of the function that opens it: pushed at construction, popped at destruction.
	class CCallContextScope
	{
	public:
		CCallContextScope(const CStringView& context, const CStringView& message)
			: m_Context(context), m_Message(message)
		{
			CCallContext::CallContextPush(this);
		}
		~CCallContextScope() { CCallContext::CallContextPop(this); }
		CCallContextScope(const CCallContextScope&) = delete;
		CCallContextScope& operator=(const CCallContextScope&) = delete;

		const CStringView& Context() const { return m_Context; }
		const CStringView& Message() const { return m_Message; }

	private:
		CStringView m_Context;
		CStringView m_Message;
	};

	class CCallstackWalker
	{
	public:
		// Writes up to `maxCount` return addresses of the calling thread, innermost first, after
		// skipping `skipCount` frames; returns how many were written. The chain is followed only
		// while it stays inside the thread's stack and climbs towards its callers.
		static u32 Walk(u32 skipCount, u64* frames, u32 maxCount);
	};
}
