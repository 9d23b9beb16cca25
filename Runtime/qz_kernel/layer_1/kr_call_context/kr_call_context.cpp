//----------------------------------------------------------------------------
// kr_call_context.cpp - per-thread call-context stacks and the Callstack and
// CallContext kernel modules.
//----------------------------------------------------------------------------
#include "kr_call_context.h"

#include "kr_main.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_thread/kr_thread.h"

#include <string.h>

namespace QuarzelFX
{
	u32 g_LogModuleClass_CallContext = CLog::kInvalidLogClass;
	u32 g_LogModuleClass_Callstack = CLog::kInvalidLogClass;

	namespace
	{
		const u32 kMaxThreads = 128;

		// One cache line per thread: threads pushing their own stacks never share one.
		struct alignas(64) SThreadCallContext
		{
			TArray<CCallContextScope*> m_Scopes;
		};

		SThreadCallContext* g_ThreadCallContexts = nullptr;

		SThreadCallContext* ContextOf(u32 tid)
		{
			if (g_ThreadCallContexts == nullptr || tid >= kMaxThreads)
				return nullptr;
			return &g_ThreadCallContexts[tid];
		}
	}

	void CCallContext::CallContextPush(CCallContextScope* scope)
	{
		SThreadCallContext* context = ContextOf(CCurrentThread::ThreadID());
		if (context != nullptr)
			context->m_Scopes.PushBack(scope);
	}

	void CCallContext::CallContextPop(CCallContextScope* scope)
	{
		SThreadCallContext* context = ContextOf(CCurrentThread::ThreadID());
		if (context != nullptr && !context->m_Scopes.Empty() && context->m_Scopes.Last() == scope)
			context->m_Scopes.PopBack();
	}

	TMemoryView<CCallContextScope* const> CCallContext::ReadStack(TGuid<u32> tid)
	{
		SThreadCallContext* context = ContextOf(tid.Get());
		return context != nullptr ? context->m_Scopes.View() : TMemoryView<CCallContextScope* const>();
	}

	CString CCallContext::ReadStackToString(TGuid<u32> tid)
	{
		const TMemoryView<CCallContextScope* const> scopes = ReadStack(tid);
		CString result;
		CStringView lastContext, lastMessage;
		for (u32 i = scopes.Count(); i-- > 0;)
		{
			const CCallContextScope* scope = scopes[i];
			if (scope == nullptr)
				continue;
			if (scope->Context() == lastContext && scope->Message() == lastMessage)
				continue;
			result.Append("\n    - ");
			result.Append(scope->Context().Data(), scope->Context().Length());
			result.Append(": ");
			result.Append(scope->Message().Data(), scope->Message().Length());
			lastContext = scope->Context();
			lastMessage = scope->Message();
		}
		return result;
	}

	CStringView CCallContext::ReadStackLastContextMessage(TGuid<u32> tid)
	{
		const TMemoryView<CCallContextScope* const> scopes = ReadStack(tid);
		if (scopes.Count() == 0 || scopes[scopes.Count() - 1] == nullptr)
			return CStringView();
		return scopes[scopes.Count() - 1]->Message();
	}

	//----------------------------------------------------------------------------
	// Kernel modules
	//----------------------------------------------------------------------------

	namespace
	{
		bool CallContextStart(const CQZKernelBase::Config&)
		{
			g_ThreadCallContexts = (SThreadCallContext*)Mem::_RawAlloc(kMaxThreads * sizeof(SThreadCallContext), 64,
																	   Mem::AllocType_Generic, Mem::Origin_New);
			if (g_ThreadCallContexts == nullptr)
				return false;
			for (u32 i = 0; i < kMaxThreads; ++i)
				new (&g_ThreadCallContexts[i]) SThreadCallContext();
			return true;
		}

		void CallContextStop()
		{
			SThreadCallContext* contexts = g_ThreadCallContexts;
			g_ThreadCallContexts = nullptr;
			if (contexts == nullptr)
				return;
			for (u32 i = 0; i < kMaxThreads; ++i)
				contexts[i].~SThreadCallContext();
			Mem::_RawFree(contexts, Mem::AllocType_Generic, Mem::Origin_New);
		}

		bool CallstackStart(const CQZKernelBase::Config&) { return true; }
		void CallstackStop() {}
	}

	CKernelBootableModule g_BootableModule_CallContext("Kernel|CallContext", &g_LogModuleClass_CallContext,
													   &CallContextStart, &CallContextStop);
	CKernelBootableModule g_BootableModule_Callstack("Kernel|Callstack", &g_LogModuleClass_Callstack, &CallstackStart,
													 &CallstackStop);
}
