//----------------------------------------------------------------------------
// SingleThreadedPool.cpp - tasks run on the submitting thread.
//----------------------------------------------------------------------------
#include "SingleThreadedPool.h"

#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"

using namespace QuarzelFX;

namespace QZFX
{
	CSingleThreadedPool::CSingleThreadedPool() : m_Context(this, 1), m_RecursiveCall(false) {}

	CSingleThreadedPool::~CSingleThreadedPool() {}

	void CSingleThreadedPool::SubmitTask(Threads::CAbstractTask* task)
	{
		if (task == nullptr)
			return;
		{
			Threads::TScopedLock<Threads::CCriticalSection> lock(m_Lock);
			if (!m_Tasks.PushBack(TRefPtr<Threads::CAbstractTask>(task)).Valid())
				return; // no room: the task is dropped
			if (m_RecursiveCall)
				return; // the running drain reaches it
			m_RecursiveCall = true;
		}
		CPU::CScoped_FpuEnableFastMode fastMode;
		CPU::CScoped_FpuDisableExceptions noExceptions;
		// The lock is not held while a task runs: a task may submit more tasks.
		for (u32 i = 0;; ++i)
		{
			TRefPtr<Threads::CAbstractTask> next;
			{
				Threads::TScopedLock<Threads::CCriticalSection> lock(m_Lock);
				if (i >= m_Tasks.Count())
				{
					m_Tasks.Clear();
					m_RecursiveCall = false;
					break;
				}
				next = m_Tasks[i];
			}
			next->Run(m_Context);
		}
	}
}
