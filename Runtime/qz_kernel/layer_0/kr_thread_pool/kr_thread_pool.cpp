//----------------------------------------------------------------------------
// kr_thread_pool.cpp - the worker pool: queue, workers, sleep/wake, filters and
// helping waits.
//----------------------------------------------------------------------------
#include "kr_thread_pool.h"

#include "kr_main.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_timers/kr_timers.h"
#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"
#include "layer_1/kr_profiler/kr_profiler.h"

#include <new>
#include <stdio.h>
#include <string.h>

namespace QuarzelFX
{
	u32 g_LogModuleClass_ThreadPool = CLog::kInvalidLogClass;

	u32 CThreadPoolInternals::LogClass() { return g_LogModuleClass_ThreadPool; }
	bool CThreadPoolInternals::Startup() { return true; }
	void CThreadPoolInternals::Shutdown() {}

	namespace
	{
		bool ThreadPoolStart(const CQZKernelBase::Config&) { return CThreadPoolInternals::Startup(); }
	}

	CKernelBootableModule g_BootableModule_ThreadPool("Kernel|ThreadPool", &g_LogModuleClass_ThreadPool,
													  &ThreadPoolStart, &CThreadPoolInternals::Shutdown);

	namespace Threads
	{
		namespace
		{
			const u32 kMaxThreads = CThreadManager::MaxThreadCount;
			const u32 kSpinSteps = 11;

			void AppendText(char* out, u32 capacity, const char* text)
			{
				const size_t used = strnlen(out, capacity);
				if (used + 1 >= capacity)
					return;
				snprintf(out + used, capacity - used, "%s", text);
			}

			double ElapsedSeconds(u64 startMicroseconds)
			{
				return (double)(Timer::WallClockMicroseconds() - startMicroseconds) * 1.0e-6;
			}
		}

		void CAbstractPool::DumpThreadPool(char* out, u32 capacity) const
		{
			if (capacity != 0)
				snprintf(out, capacity, "(User Thread Pool)");
		}

		//----------------------------------------------------------------------------
		// Queue
		//----------------------------------------------------------------------------

		void CLockedJobQueue::Push(CAsynchronousJob* job) { PushChain(job, job, 1); }

		void CLockedJobQueue::PushChain(CAsynchronousJob* first, CAsynchronousJob* last, u32 count)
		{
			last->m_Next = nullptr;
			{
				TScopedLock<CCriticalSection> lock(m_Lock);
				if (m_Head != nullptr)
					m_Head->m_Next = first;
				else
					m_Tail.store(first, std::memory_order_relaxed);
				m_Head = last;
			}
			m_Count.fetch_add(count, std::memory_order_seq_cst);
		}

		void CLockedJobQueue::PopInto(TRefPtr<CAsynchronousJob>& out, u32 filter)
		{
			CAsynchronousJob* found = nullptr;
			{
				TScopedLock<CCriticalSection> lock(m_Lock);
				CAsynchronousJob* prev = nullptr;
				CAsynchronousJob* job = m_Tail.load(std::memory_order_relaxed);
				while (job != nullptr && (job->m_ExecutionFilter & filter) != 0)
				{
					prev = job;
					job = job->m_Next;
				}
				if (job != nullptr)
				{
					if (prev == nullptr)
						m_Tail.store(job->m_Next, std::memory_order_relaxed);
					else
						prev->m_Next = job->m_Next;
					if (job == m_Head)
						m_Head = prev;
					found = job;
				}
			}
			if (found == nullptr)
			{
				out.Clear();
				return;
			}
			found->m_Next = nullptr;
			m_Count.fetch_sub(1, std::memory_order_seq_cst);
			// The queue's reference moves into `out`.
			out = found;
			found->_RemoveReference();
		}

		void CLockedJobQueue::Drain()
		{
			TRefPtr<CAsynchronousJob> job;
			for (PopInto(job, 0); job != nullptr; PopInto(job, 0))
			{
			}
		}

		//----------------------------------------------------------------------------
		// Workers
		//----------------------------------------------------------------------------

		CWorkerThread::CWorkerThread(CWorkerThreadPool* pool, u32 workerIndex, CThreadManager::EPriority priority,
									 const CGenericAffinityMask* affinity)
		: CThread(priority, affinity, 0)
		, m_TerminationRequested(false)
		, m_ProcessedJobsCount(0)
		, m_ThreadContext(pool, workerIndex)
		, m_OwesWakeToken(false)
		, m_Pool(pool)
		{
		}

		void CWorkerThread::Run()
		{
			CWorkerThreadPool& pool = *m_Pool;
			const CThreadID self = QZThreadID();
			u32 spin = 0;
			TRefPtr<CAsynchronousJob> job;
			while (!m_TerminationRequested.load(std::memory_order_seq_cst))
			{
				const u32 filter = pool.ReadExecutionFilter(self);
				if (pool.m_Jobs.Count() != 0)
					pool.m_Jobs.PopInto(job, filter);
				if (job == nullptr)
				{
					if (spin < kSpinSteps)
					{
						++spin;
						Timer::SpinUntilCycles(Timer::ReadCpuCycles(), (u64)spin * 200, 2);
						continue;
					}
					if (!pool._SleepUntilWork(*this, filter, job))
						return;
					if (job == nullptr)
						continue;
				}
				{
					QZ_PROFILER_SCOPE("run job", Profiler::Color_Spin, 0);
					job->Run(m_ThreadContext);
				}
				job.Clear();
				m_ProcessedJobsCount.fetch_add(1, std::memory_order_relaxed);
				spin = 0;
			}
			// Stopping with a token still owed: take it, so that it wakes no other worker.
			if (m_OwesWakeToken)
			{
				pool._TakeOwedTokenWithoutBlocking();
				m_OwesWakeToken = false;
			}
		}

		//----------------------------------------------------------------------------
		// Sleep and wake
		//----------------------------------------------------------------------------

		bool CWorkerThreadPool::_TryWithdrawAnnouncement()
		{
			u32 n = m_NumWaitingThreads.load(std::memory_order_seq_cst);
			while (n > 0)
			{
				if (m_NumWaitingThreads.compare_exchange_weak(n, n - 1, std::memory_order_seq_cst))
					return true;
			}
			// A waker already turned the announcement into a semaphore token (posted or about
			// to be): the caller owes one wait.
			return false;
		}

		void CWorkerThreadPool::_TakeOwedTokenWithoutBlocking()
		{
			// Another sleeper may take the token first; its own announcement is then still
			// counted, so converting the pending announcements yields a token for this worker.
			for (u32 retry = 0; !m_NewTasksSignal.TryWait(); ++retry)
			{
				_WakeAllWaitingThreads();
				CCurrentThread::Yield(retry);
			}
		}

		bool CWorkerThreadPool::_SleepUntilWork(CWorkerThread& worker, u32 filter, TRefPtr<CAsynchronousJob>& job)
		{
			if (worker.m_OwesWakeToken)
			{
				// The last sleep was withdrawn after a waker had counted it: its token is taken
				// now, in place of a sleep. Blocking is safe, as this worker holds no job: the
				// token is either still posted, or another sleeper took it while its own
				// announcement stayed counted, so the next waker posts one more.
				worker.m_OwesWakeToken = false;
				m_NewTasksSignal.Wait();
				return true;
			}
			if (m_BeforeSleepHook != nullptr)
				m_BeforeSleepHook(m_BeforeSleepHookArg);
			const u32 announced = m_NumWaitingThreads.fetch_add(1, std::memory_order_seq_cst) + 1;
			QZ_ASSERT_MESSAGE(announced <= WorkerThreadsCount(),
							  "parentPool->m_NumWaitingThreads.Inc() <= parentPool->WorkerThreadsCount()");
			// Re-check after announcing: a job queued (or a stop requested) before the
			// announcement was visible to its waker would otherwise be missed.
			if (worker.m_TerminationRequested.load(std::memory_order_seq_cst))
			{
				if (!_TryWithdrawAnnouncement())
					_TakeOwedTokenWithoutBlocking();
				return false;
			}
			if (m_Jobs.Count() != 0)
			{
				m_Jobs.PopInto(job, filter);
				if (job != nullptr)
				{
					// The job runs first and the owed token is taken at the next sleep: waiting
					// for it here, while other sleepers keep taking the tokens a retry posts,
					// could hold the job back indefinitely.
					if (!_TryWithdrawAnnouncement())
						worker.m_OwesWakeToken = true;
					return true;
				}
			}
			m_NewTasksSignal.Wait();
			return true;
		}

		void CWorkerThreadPool::_WakeAllWaitingThreads()
		{
			u32 n = m_NumWaitingThreads.load(std::memory_order_seq_cst);
			if (n == 0)
				return;
			QZ_PROFILER_SCOPE("_WakeAllWaitingThreads", Profiler::Color_Spin, 0);
			while (n > 0)
			{
				if (m_NumWaitingThreads.compare_exchange_weak(n, 0, std::memory_order_seq_cst))
				{
					QZ_ASSERT_MESSAGE((s32)n >= 0 && n <= WorkerThreadsCount(),
									  "s32(m_NumWaitingThreads.Load()) >= 0 && m_NumWaitingThreads.Load() < "
									  "m_WorkerThreads.Count()");
					m_NewTasksSignal.Signal(n);
					return;
				}
			}
		}

		//----------------------------------------------------------------------------
		// Pool
		//----------------------------------------------------------------------------

		CWorkerThreadPool::CWorkerThreadPool()
		: m_WorkersPriority(CThreadManager::Priority_BackgroundHigh)
		, m_WorkerThreads(nullptr)
		, m_WorkerCount(0)
		, m_WorkerCapacity(0)
		, m_NumWaitingThreads(0)
		, m_WaitsProcessesTasks(true)
		, m_BeforeSleepHook(nullptr)
		, m_BeforeSleepHookArg(nullptr)
		{
			for (u32 i = 0; i < kMaxThreads; ++i)
			{
				m_ExecutionFilters[i].store(0, std::memory_order_relaxed);
				m_WaitForObject_ThreadContexts[i] = nullptr;
			}
		}

		CWorkerThreadPool::~CWorkerThreadPool()
		{
			SetWorkersCount(0);
			for (u32 i = 0; i < kMaxThreads; ++i)
				QZ_DELETE(m_WaitForObject_ThreadContexts[i]);
			QZ_FREE((void*)m_WorkerThreads);
			// Jobs still queued are not run; their references are released.
			m_Jobs.Drain();
		}

		bool CWorkerThreadPool::_AppendWorker(CWorkerThread* worker)
		{
			const u32 count = m_WorkerCount.load(std::memory_order_relaxed);
			if (count == m_WorkerCapacity)
			{
				const u32 capacity = m_WorkerCapacity + m_WorkerCapacity / 2 + 8;
				// A TRefPtr is one pointer: moving the block moves the references.
				TRefPtr<CWorkerThread>* grown =
					(TRefPtr<CWorkerThread>*)QZ_REALLOC((void*)m_WorkerThreads, capacity * sizeof(TRefPtr<CWorkerThread>));
				if (grown == nullptr)
					return false;
				m_WorkerThreads = grown;
				m_WorkerCapacity = capacity;
			}
			new (&m_WorkerThreads[count]) TRefPtr<CWorkerThread>(worker);
			m_WorkerCount.store(count + 1, std::memory_order_release);
			return true;
		}

		TRefPtr<CWorkerThread> CWorkerThreadPool::AddWorker(CThreadManager::EPriority priority,
															const CGenericAffinityMask* affinity, bool nameThreadIFN)
		{
			const u32 index = WorkerThreadsCount();
			CWorkerThread* worker = QZ_NEW(CWorkerThread)(this, index, priority, affinity);
			if (worker == nullptr)
				return TRefPtr<CWorkerThread>();
			TRefPtr<CWorkerThread> ref(worker);
			if (!_AppendWorker(worker))
				return TRefPtr<CWorkerThread>();
			if (nameThreadIFN)
			{
				char name[32];
				snprintf(name, sizeof(name), "Worker%d", index);
				worker->SetDebugThreadName(name);
			}
			return ref;
		}

		bool CWorkerThreadPool::AddFullAffinityWorkers(u32 count, const CGenericAffinityMask& affinity,
													   CThreadManager::EPriority priority)
		{
			bool all = true;
			for (u32 i = 0; i < count; ++i)
				all &= AddWorker(priority, &affinity, true) != nullptr;
			return all;
		}

		bool CWorkerThreadPool::AddNUMAWorkers(const SNumaWorkersConfig& config)
		{
			SetWorkersCount(0);
			CGenericAffinityMask mask;
			if (config.m_Affinity != nullptr)
				mask = *config.m_Affinity;
			else if (CPU::Caps() != nullptr)
				mask = CPU::Caps()->m_ProcessAffinity;
			const u32 m = mask.NumBitsSet();
			const CThreadManager::EPriority p = config.m_WorkersPriorities;
			if (m <= 2)
			{
				const u32 count = config.m_DisableWorkerOnMainThread ? 1 : (m > 1 ? m : 1);
				return AddFullAffinityWorkers(count, mask, p);
			}
			const u32 mainCpu = config.m_MainThreadCpuId < 0 ? mask.FirstBitSet() : (u32)config.m_MainThreadCpuId;
			bool ok = true;
			for (u32 cpu = mask.FirstBitSet(); cpu <= mask.LastBitSet(); ++cpu)
			{
				if (!mask.TestAffinityBit(cpu) || (cpu == mainCpu && config.m_DisableWorkerOnMainThread))
					continue;
				CGenericAffinityMask one;
				one.SetAffinityBit(cpu);
				if (AddWorker(cpu == mainCpu ? CThreadManager::Priority_BackgroundHigh : p, &one, true) == nullptr)
					return false;
				const CThreadManager::EPriority extra =
					(config.m_RestrainAdditionalWorkersPriorities && p > 0) ? (CThreadManager::EPriority)(p - 1) : p;
				for (u32 k = 0; k < config.m_AdditionalWorkersPerLogicalProcessor; ++k)
				{
					if (AddWorker(extra, &one, true) == nullptr)
					{
						ok = false;
						break;
					}
				}
			}
			return ok;
		}

		void CWorkerThreadPool::SetWorkersCount(u32 threadCount)
		{
			const u32 count = WorkerThreadsCount();
			if (threadCount == count)
				return;
			if (threadCount < count)
			{
				for (u32 i = threadCount; i < count; ++i)
					m_WorkerThreads[i]->m_TerminationRequested.store(true, std::memory_order_seq_cst);
				_WakeAllWaitingThreads();
				for (u32 i = threadCount; i < count; ++i)
				{
					CWorkerThread* worker = m_WorkerThreads[i].Get();
					if (worker->Started())
					{
						_WakeAllWaitingThreads();
						if (!worker->Wait(100))
						{
							CLog::Log(CLog::Level_Warning, CThreadPoolInternals::LogClass(),
									  "Worker thread %d (QZ-Thread ID=%d) is unexpectedly slow to terminate. program "
									  "might stall.",
									  i, worker->QZThreadID());
							// Keep waking: the worker may announce its sleep after our last kick.
							while (!worker->Wait(100))
								_WakeAllWaitingThreads();
						}
					}
					m_WorkerThreads[i].~TRefPtr<CWorkerThread>();
				}
				m_WorkerCount.store(threadCount, std::memory_order_release);
				return;
			}
			for (u32 i = count; i < threadCount; ++i)
				AddWorker(m_WorkersPriority, nullptr, true);
		}

		void CWorkerThreadPool::StartWorkers()
		{
			const u32 count = WorkerThreadsCount();
			for (u32 i = 0; i < count; ++i)
			{
				if (!m_WorkerThreads[i]->Started())
					m_WorkerThreads[i]->Start();
			}
		}

		void CWorkerThreadPool::SetWorkersPriority(CThreadManager::EPriority priority)
		{
			m_WorkersPriority = priority;
			const u32 count = WorkerThreadsCount();
			for (u32 i = 0; i < count; ++i)
				m_WorkerThreads[i]->SetPriority(priority);
		}

		void CWorkerThreadPool::GetWorkersSchedule(TArray<CThreadManager::EPriority>& out) const
		{
			out.Clear();
			const u32 count = WorkerThreadsCount();
			for (u32 i = 0; i < count; ++i)
				out.PushBack(m_WorkerThreads[i]->Priority());
		}

		void CWorkerThreadPool::GetWorkersSchedule(TArray<CGenericAffinityMask>& out) const
		{
			out.Clear();
			const u32 count = WorkerThreadsCount();
			for (u32 i = 0; i < count; ++i)
				out.PushBack(m_WorkerThreads[i]->Affinity());
		}

		void CWorkerThreadPool::GetWorkersSchedule(TArray<SSchedule>& out) const
		{
			out.Clear();
			const u32 count = WorkerThreadsCount();
			for (u32 i = 0; i < count; ++i)
				out.PushBack(SSchedule(m_WorkerThreads[i]->Priority(), m_WorkerThreads[i]->Affinity()));
		}

		void CWorkerThreadPool::ScheduleWorkers(const TStridedMemoryView<const CThreadManager::EPriority>& priorities)
		{
			const u32 count = WorkerThreadsCount();
			QZ_ASSERT_MESSAGE(priorities.Count() == count, "priorities.Count() == m_WorkerThreads.Count()");
			if (priorities.Count() != count)
				return;
			for (u32 i = 0; i < count; ++i)
				m_WorkerThreads[i]->SetPriority(priorities[i]);
		}

		void CWorkerThreadPool::ScheduleWorkers(const TStridedMemoryView<const CGenericAffinityMask>& affinities)
		{
			const u32 count = WorkerThreadsCount();
			QZ_ASSERT_MESSAGE(affinities.Count() == count, "affinities.Count() == m_WorkerThreads.Count()");
			if (affinities.Count() != count)
				return;
			for (u32 i = 0; i < count; ++i)
				m_WorkerThreads[i]->SetAffinity(affinities[i]);
		}

		void CWorkerThreadPool::ScheduleWorkers(const TStridedMemoryView<const SSchedule>& schedules)
		{
			const u32 count = WorkerThreadsCount();
			QZ_ASSERT_MESSAGE(schedules.Count() == count, "schedules.Count() == m_WorkerThreads.Count()");
			if (schedules.Count() != count)
				return;
			for (u32 i = 0; i < count; ++i)
			{
				m_WorkerThreads[i]->SetPriority(schedules[i].m_First);
				m_WorkerThreads[i]->SetAffinity(schedules[i].m_Second);
			}
		}

		void CWorkerThreadPool::FillWorkerThreadsStats(SWorkerThreadStats* out, u32 capacity, u32& count) const
		{
			count = 0;
			const u32 workers = WorkerThreadsCount();
			for (u32 i = 0; i < workers && count < capacity; ++i)
				out[count++] = SWorkerThreadStats{0, m_WorkerThreads[i]->m_ProcessedJobsCount.load(),
												  m_WorkerThreads[i]->Priority()};
		}

		u32 CWorkerThreadPool::ActiveWorkerThreadsCount() const
		{
			u32 active = 0;
			const u32 count = WorkerThreadsCount();
			for (u32 i = 0; i < count; ++i)
				active += m_WorkerThreads[i]->Started() ? 1 : 0;
			return active;
		}

		void CWorkerThreadPool::BroadcastExecutionFilter(u32 filter)
		{
			for (u32 i = 0; i < kMaxThreads; ++i)
				m_ExecutionFilters[i].store(filter, std::memory_order_relaxed);
		}

		void CWorkerThreadPool::WriteExecutionFilter(u32 filter, CThreadID threadId)
		{
			if (threadId < kMaxThreads)
				m_ExecutionFilters[threadId].store(filter, std::memory_order_relaxed);
		}

		void CWorkerThreadPool::SubmitTask(CAbstractTask* task)
		{
			if (task == nullptr)
				return;
			CAsynchronousJob* job = static_cast<CAsynchronousJob*>(task);
			job->AddReference();
			m_Jobs.Push(job);
		}

		void CWorkerThreadPool::SubmitTasks(CAbstractTask* const* tasks, u32 count)
		{
			QZ_PROFILER_SCOPE("SubmitTasks", Profiler::Color_Spin, 0);
			CAsynchronousJob* first = nullptr;
			CAsynchronousJob* last = nullptr;
			u32 linked = 0;
			for (u32 i = 0; i < count; ++i)
			{
				if (tasks[i] == nullptr)
					continue;
				CAsynchronousJob* job = static_cast<CAsynchronousJob*>(tasks[i]);
				job->AddReference();
				job->m_Next = nullptr;
				if (last != nullptr)
					last->m_Next = job;
				else
					first = job;
				last = job;
				++linked;
			}
			if (linked != 0)
				m_Jobs.PushChain(first, last, linked);
		}

		void CWorkerThreadPool::DumpThreadPool(char* out, u32 capacity) const
		{
			static const char* const kLetters[] = {" b] ", " B] ", " N] ", " H] ", " C] "};
			const u32 count = WorkerThreadsCount();
			for (u32 i = 0; i < count; ++i)
			{
				const CWorkerThread* worker = m_WorkerThreads[i].Get();
				const CGenericAffinityMask& mask = worker->Affinity();
				char text[48];
				snprintf(text, sizeof(text), "[%llX",
						 ((unsigned long long)mask.AffinityBlock32(1) << 32) | mask.AffinityBlock32(0));
				AppendText(out, capacity, text);
				const u32 p = (u32)worker->Priority();
				AppendText(out, capacity, kLetters[p < 5 ? p : 2]);
			}
		}

		void CWorkerThreadPool::_DebugLogTasks(const char* label)
		{
			const u32 lc = CThreadPoolInternals::LogClass();
			TScopedLock<CCriticalSection> lock(m_Jobs.m_Lock);
			CLog::Log(CLog::Level_Info, lc, "----- [Logging pending threadpool jobs - %s] -------------- ", label);
			u32 printed = 0;
			CAsynchronousJob* job = m_Jobs.m_Tail.load(std::memory_order_relaxed);
			for (; job != nullptr && printed < 49; job = job->m_Next, ++printed)
				job->_DebugLog(" ", true);
			if (job != nullptr)
			{
				const u32 count = m_Jobs.Count();
				CLog::Log(CLog::Level_Info, lc, "... and more");
				CLog::Log(CLog::Level_Info, lc, "[%s] - %d direct pending jobs", label, count > 50 ? count : 50);
			}
			else
				CLog::Log(CLog::Level_Info, lc, "[%s] - %d direct pending jobs", label, printed);
			CLog::Log(CLog::Level_Info, lc, "----------------------------------------------------------");
		}

		//----------------------------------------------------------------------------
		// Waits
		//----------------------------------------------------------------------------

		void CWorkerThreadPool::_WaitAssert(const char* name, u32 index)
		{
			const u32 n = index + 1;
			const char* suffix = n == 1 ? "st" : (n == 2 ? "nd" : (n == 3 ? "rd" : "th"));
			CLog::Log(CLog::Level_Warning, CThreadPoolInternals::LogClass(),
					  "%s is taking too long (%d%s time) (QuarzelFX::Threads::CAbstractPool*)0x%p", name, n, suffix,
					  (void*)this);
			KickTasks(false);
			CCurrentThread::Yield(0xFFFFFFFFu);
		}

		bool CWorkerThreadPool::_TimedWaitForObject_NoTaskProcessing(CAbstractWaitObject& waitObject, u32 timeoutMs)
		{
			u32 slice = timeoutMs < 5000 ? timeoutMs : 5000;
			if (waitObject.TimedWait(slice))
				return true;
			if (timeoutMs == 0xFFFFFFFFu)
			{
				for (u32 n = 0;; ++n)
				{
					_WaitAssert(waitObject._PrettyDebugName(), n);
					if (waitObject.TimedWait(5000))
						return true;
				}
			}
			u32 remaining = timeoutMs;
			s64 budget = 5000;
			u32 n = 0;
			for (;;)
			{
				remaining -= slice;
				if (remaining == 0)
					return false;
				budget -= slice;
				slice = remaining < 5000 ? remaining : 5000;
				if (budget <= 0)
				{
					_WaitAssert(waitObject._PrettyDebugName(), n++);
					budget = 5000;
				}
				if (waitObject.TimedWait(slice))
					return true;
			}
		}

		SThreadContext* CWorkerThreadPool::_GetWaitForObject_ThreadContext()
		{
			const CThreadID id = CCurrentThread::ThreadID();
			if (id >= kMaxThreads)
				return nullptr;
			if (m_WaitForObject_ThreadContexts[id] == nullptr)
				m_WaitForObject_ThreadContexts[id] = QZ_NEW(SThreadContext)(this, id);
			return m_WaitForObject_ThreadContexts[id];
		}

		bool CWorkerThreadPool::TimedWaitForObject(CAbstractWaitObject& waitObject, u32 timeoutMs)
		{
			QZ_PROFILER_SCOPE("CWorkerThreadPool::TimedWaitForObject", Profiler::Color_Idle, 0);
			SThreadContext* context = m_WaitsProcessesTasks ? _GetWaitForObject_ThreadContext() : nullptr;
			if (context == nullptr)
				return _TimedWaitForObject_NoTaskProcessing(waitObject, timeoutMs);
			CPU::CScoped_FpuEnableFastMode fastMode;
			CPU::CScoped_FpuDisableExceptions noExceptions;
			const u32 filter = ReadExecutionFilter(CCurrentThread::ThreadID());
			const bool finite = timeoutMs != 0xFFFFFFFFu;
			const u64 start = Timer::WallClockMicroseconds();
			auto elapsedMs = [start]() { return ElapsedSeconds(start) * 1000.0; };
			if (waitObject.TryWait())
				return true;
			// 0 is not a time-out yet: the queue is tried once before answering.
			bool timedOut = timeoutMs != 0 && finite && elapsedMs() >= timeoutMs;
			u32 polls = 0;
			double nextWarning = 5.0;
			u32 warning = 0;
			TRefPtr<CAsynchronousJob> job;
			for (;;)
			{
				if (timedOut)
					return false;
				if (polls > 63)
				{
					QZ_PROFILER_SCOPE("CWorkerThreadPool::WaitForObject going to full wait", Profiler::Color_Idle, 0);
					const u32 e = (u32)elapsedMs();
					if (!finite)
						return _TimedWaitForObject_NoTaskProcessing(waitObject, 0xFFFFFFFFu);
					if (e < timeoutMs)
						return _TimedWaitForObject_NoTaskProcessing(waitObject, timeoutMs - e);
					return false;
				}
				{
					QZ_PROFILER_SCOPE("pop job", Profiler::Color_Spin, 0);
					m_Jobs.PopInto(job, filter);
				}
				if (job != nullptr)
				{
					{
						QZ_PROFILER_SCOPE("run job", Profiler::Color_Spin, 0);
						job->Run(*context);
					}
					job.Clear();
					if (waitObject.TryWait())
						return true;
					polls = 0;
					timedOut = finite && elapsedMs() >= timeoutMs;
					nextWarning = ElapsedSeconds(start) + 5.0;
					continue;
				}
				QZ_PROFILER_SCOPE("CWorkerThreadPool::WaitForObject looking for a job", Profiler::Color_Spin, 0);
				polls = 0;
				for (;;)
				{
					const bool signalled = polls <= 30 ? waitObject.TryWait() : waitObject.TimedWait(0);
					if (finite)
						timedOut = elapsedMs() >= timeoutMs;
					if (signalled)
						return true;
					if (finite && timedOut)
					{
						++polls;
						break;
					}
					if (polls > 62)
					{
						++polls;
						break;
					}
					if (m_Jobs.LooksEmpty())
					{
						++polls;
						break;
					}
					++polls;
					if (ElapsedSeconds(start) >= nextWarning)
					{
						_WaitAssert(waitObject._PrettyDebugName(), warning++);
						nextWarning += 5.0;
					}
				}
			}
		}
	}
}
