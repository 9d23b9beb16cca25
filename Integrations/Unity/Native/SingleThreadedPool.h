//----------------------------------------------------------------------------
// SingleThreadedPool.h - a task pool without workers: every task runs on the
// thread that submits it. Tasks submitted while a task of this pool runs are
// appended and run by the same drain, in submission order, once the running
// task has returned. Waits block on the wait object and never help.
// Threads: any thread may submit; a submission made while another thread is
// draining is run by that thread's drain.
//----------------------------------------------------------------------------
#pragma once

#include "layer_0/kr_containers/kr_containers.h"
#include "layer_0/kr_thread/kr_thread_locks.h"
#include "layer_0/kr_thread_pool/kr_thread_task.h"

namespace QZFX
{
	class CSingleThreadedPool : public QuarzelFX::Threads::CAbstractPool
	{
	public:
		CSingleThreadedPool();
		~CSingleThreadedPool() override;

		void SubmitTask(QuarzelFX::Threads::CAbstractTask* task) override;
		using QuarzelFX::Threads::CAbstractPool::SubmitTask;
		const char* ThreadPoolName() const override { return "SingleThreaded"; }
		// The base class's dump ("(User Thread Pool)") describes it.

	private:
		QuarzelFX::Threads::SThreadContext m_Context;
		QuarzelFX::Threads::CCriticalSection m_Lock; // guards m_Tasks and m_RecursiveCall
		QuarzelFX::TArray<QuarzelFX::TRefPtr<QuarzelFX::Threads::CAbstractTask>> m_Tasks;
		bool m_RecursiveCall;
	};
}
