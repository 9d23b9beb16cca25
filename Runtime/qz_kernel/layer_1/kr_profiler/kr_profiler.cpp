//----------------------------------------------------------------------------
// kr_profiler.cpp - default recorders, frame reset and report building.
// A thread's record is only changed by its own thread, bracketed by the record's
// guard (an atomic flag); the frame reset and the report take the same guard, so
// a record is never read while it changes. Allocations made while recording
// reach the memory recorder with the guard held and are ignored (no recursion).
//----------------------------------------------------------------------------
#include "kr_profiler.h"

#include "kr_hash.h"
#include "kr_main.h"

#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_mem/kr_mem.h"
#include "layer_1/kr_call_context/kr_call_context.h"
#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"

#include <stdio.h>
#include <string.h>

namespace QuarzelFX
{
	namespace Profiler
	{
		std::atomic<CProfiler*> Internal::g_MainEngineProfiler{nullptr};

		namespace
		{
			const u32 kMaxThreads = CThreadManager::MaxThreadCount;
			std::atomic<bool> g_ThreadReentryGuards[kMaxThreads];

			struct alignas(64) SHazardLine
			{
				SExecutionHazards m_Hazards;
			};
			static_assert(sizeof(SHazardLine) == 64, "one cache line per thread");
			SHazardLine* g_Hazards = nullptr;
			SExecutionHazards g_SharedHazards = {0, 0, 0, 0};

			bool TryTake(std::atomic<bool>& guard)
			{
				bool expected = false;
				return guard.compare_exchange_strong(expected, true, std::memory_order_acquire,
													 std::memory_order_relaxed);
			}

			void Release(std::atomic<bool>& guard) { guard.store(false, std::memory_order_release); }

			template <typename T>
			bool GrowArray(T*& data, u32& capacity, u32 needed)
			{
				if (needed <= capacity)
					return true;
				u32 newCapacity = capacity + (capacity + 1) / 2 + 8;
				if (newCapacity < needed)
					newCapacity = needed;
				T* grown = (T*)QZ_REALLOC(data, (u64)newCapacity * sizeof(T));
				if (grown == nullptr)
					return false;
				data = grown;
				capacity = newCapacity;
				return true;
			}

			void FreeRecord(SThreadProfileRecord* record)
			{
				if (record == nullptr)
					return;
				for (u32 i = 0; i < record->m_NodesCount; ++i)
					QZ_FREE(record->m_Nodes[i].m_Data);
				QZ_FREE(record->m_Nodes);
				QZ_DELETE(record);
			}
		}

		SColor SNodeDescriptor::AutogenColor(const char* name)
		{
			const u32 length = name != nullptr ? (u32)strlen(name) : 0;
			const u32 h = CRawHasher_Murmur3::Hash(name, length, length);
			const float k = 0.0031372549f;
			return SColor{0.2f + (float)(h & 0xFF) * k, 0.2f + (float)((h >> 8) & 0xFF) * k,
						  0.2f + (float)((h >> 16) & 0xFF) * k, 1.0f};
		}

		//----------------------------------------------------------------------------
		// Entries
		//----------------------------------------------------------------------------

		u16 SThreadProfileRecordEntry::MemoryTransactionEncode(u32 bytes)
		{
			if (bytes <= 16383)
				return (u16)(bytes * 2);
			u32 kb = bytes / 1024;
			if (kb > 16383)
				kb = 16383;
			return (u16)(0x8000 | (kb * 2));
		}

		u32 SThreadProfileRecordEntry::MemoryTransactionDecode(u16 code)
		{
			if (code & 0x8000)
				return (u32)((code >> 1) & 0x3FFF) * 1024;
			return code >> 1;
		}

		u32 SThreadProfileRecordEntry::MemoryTransactionRead(ETransactionID id) const
		{
			if (m_PackedMemoryTransaction & 1)
				return 0;
			return MemoryTransactionDecode(m_MemoryTransaction[id]);
		}

		void SThreadProfileRecordEntry::MemoryTransactionWrite(ETransactionID id, u32 bytes)
		{
			m_MemoryTransaction[id] = MemoryTransactionEncode(bytes);
		}

		u64 SThreadProfileRecordEntry::TimingBeginInCycles(const CProfilerReport& report) const
		{
			return m_TimingBegin - report.m_CyclesStart;
		}

		double SThreadProfileRecordEntry::TimingBeginInSeconds(const CProfilerReport& report) const
		{
			return (double)(s64)TimingBeginInCycles(report) * report.m_CyclesToSeconds;
		}

		double SThreadProfileRecordEntry::TimingEndInSeconds(const CProfilerReport& report) const
		{
			return (double)(s64)TimingEndInCycles(report) * report.m_CyclesToSeconds;
		}

		float SThreadProfileRecordEntry::TimingDurationInSeconds(const CProfilerReport& report) const
		{
			return (float)((double)m_TimingDuration * report.m_CyclesToSeconds);
		}

		//----------------------------------------------------------------------------
		// Report
		//----------------------------------------------------------------------------

		bool CProfilerReport::_Reserve(u32 nodes, u32 entries, u32 views)
		{
			return GrowArray(m_Nodes, m_NodesCapacity, nodes) && GrowArray(m_Entries, m_EntriesCapacity, entries) &&
				   GrowArray(m_MemoryViews, m_MemoryViewsCapacity, views);
		}

		void CProfilerReport::Clear()
		{
			m_NodesCount = 0;
			m_EntriesCount = 0;
			m_MemoryViewsCount = 0;
		}

		void CProfilerReport::Clean()
		{
			QZ_FREE(m_Nodes);
			QZ_FREE(m_Entries);
			QZ_FREE(m_MemoryViews);
			m_Nodes = nullptr;
			m_Entries = nullptr;
			m_MemoryViews = nullptr;
			m_NodesCapacity = m_EntriesCapacity = m_MemoryViewsCapacity = 0;
			Clear();
		}

		void CProfilerReport::Swap(CProfilerReport& other)
		{
			char tmp[sizeof(CProfilerReport)];
			memcpy(tmp, (void*)this, sizeof(CProfilerReport));
			memcpy((void*)this, (void*)&other, sizeof(CProfilerReport));
			memcpy((void*)&other, tmp, sizeof(CProfilerReport));
		}

		bool CProfilerReport::FromSThreadProfileRecord(SThreadProfileRecordBase* const* records, u32 count,
													   u64 endTime)
		{
			u32 entries = 0;
			u32 views = 0;
			for (u32 r = 0; r < count; ++r)
			{
				if (records[r] == nullptr)
					continue;
				views += records[r]->m_NodesCount;
				for (u32 d = 0; d < records[r]->m_NodesCount; ++d)
					entries += records[r]->m_Nodes[d].m_Count;
			}
			if (!_Reserve(count, entries, views))
				return false;
			m_NodesCount = count;
			m_EntriesCount = 0;
			m_MemoryViewsCount = 0;
			for (u32 r = 0; r < count; ++r)
			{
				SThreadProfilerReport& node = m_Nodes[r];
				const SThreadProfileRecordBase* record = records[r];
				if (record == nullptr)
				{
					node.m_Records = nullptr;
					node.m_RecordsCount = 0;
					node.m_MemoryTransaction[0] = node.m_MemoryTransaction[1] = 0;
					continue;
				}
				node.m_MemoryTransaction[0] = record->m_MemoryTransaction[0];
				node.m_MemoryTransaction[1] = record->m_MemoryTransaction[1];
				node.m_Records = m_MemoryViews + m_MemoryViewsCount;
				node.m_RecordsCount = record->m_NodesCount;
				for (u32 d = 0; d < record->m_NodesCount; ++d)
				{
					const SEntryList& list = record->m_Nodes[d];
					SThreadProfileRecordEntry* dst = m_Entries + m_EntriesCount;
					if (list.m_Count != 0)
						memcpy((void*)dst, list.m_Data, list.m_Count * sizeof(SThreadProfileRecordEntry));
					if (endTime != ~0ull && list.m_Count != 0 && dst[list.m_Count - 1].m_TimingDuration == 0)
						dst[list.m_Count - 1].SetEndTime(endTime);
					m_MemoryViews[m_MemoryViewsCount++] = SEntryView{list.m_Count != 0 ? dst : nullptr, list.m_Count};
					m_EntriesCount += list.m_Count;
				}
			}
			return true;
		}

		bool CProfilerReport::FromSThreadProfileRecord(const SThreadProfileRecordBase* records, u32 count)
		{
			SThreadProfileRecordBase** pointers = (SThreadProfileRecordBase**)QZ_MALLOC(
				(u64)(count != 0 ? count : 1) * sizeof(SThreadProfileRecordBase*));
			if (pointers == nullptr)
				return false;
			for (u32 i = 0; i < count; ++i)
				pointers[i] = const_cast<SThreadProfileRecordBase*>(&records[i]);
			const bool ok = FromSThreadProfileRecord(pointers, count, ~0ull);
			QZ_FREE(pointers);
			return ok;
		}

		//----------------------------------------------------------------------------
		// Profiler
		//----------------------------------------------------------------------------

		CProfiler::CProfiler()
		: m_Active(false)
		, m_GrabCallstacks(false)
		, m_TaskGroupInfos(nullptr)
		, m_TaskGroupInfosCount(0)
		, m_CyclesToSeconds(4.0e-10)
		, m_RecordArg(this)
		, m_FnRecordEventStart(&_DefaultRecordEventStart)
		, m_FnRecordEventEnd(&_DefaultRecordEventEnd)
		, m_FnRecordMemoryTransaction(&_DefaultRecordMemoryTransaction)
		, m_FnRecordThreadDependency(&_DefaultRecordThreadDependency)
		, m_FnRecordEventStartGPU(&_DefaultRecordEventStartGPU)
		, m_FnRecordEventEndGPU(&_DefaultRecordEventEndGPU)
		, m_PerfCounters(nullptr)
		{
			for (u32 i = 0; i < kMaxThreads; ++i)
			{
				m_ThreadProfileRecords[i].store(nullptr);
				m_ThreadProfileRecordsPrev[i].store(nullptr);
			}
			const CPU::CCaps* caps = CPU::Caps();
			if (caps != nullptr && caps->m_ProcessorPackagesCount != 0 &&
				caps->m_ProcessorPackages[0].m_CyclesToSeconds > 0.0f)
				m_CyclesToSeconds = caps->m_ProcessorPackages[0].m_CyclesToSeconds;
			m_CyclesStart = m_CyclesStartPrev = ReadCurrentCycles();
		}

		CProfiler::~CProfiler()
		{
			for (u32 i = 0; i < kMaxThreads; ++i)
			{
				FreeRecord(m_ThreadProfileRecords[i].exchange(nullptr));
				FreeRecord(m_ThreadProfileRecordsPrev[i].exchange(nullptr));
			}
			QZ_FREE(m_TaskGroupInfos);
		}

		SThreadProfileRecord* CProfiler::_FindOrCreateRecord(CThreadID id)
		{
			SThreadProfileRecord* record = m_ThreadProfileRecords[id].load(std::memory_order_acquire);
			if (record != nullptr)
				return record;
			if (!TryTake(g_ThreadReentryGuards[id]))
				return nullptr;
			{
				Threads::TScopedLock<Threads::CCriticalSection> lock(m_RecordsLock);
				record = m_ThreadProfileRecords[id].load(std::memory_order_acquire);
				if (record == nullptr)
				{
					record = QZ_NEW(SThreadProfileRecord)();
					m_ThreadProfileRecords[id].store(record, std::memory_order_release);
				}
			}
			Release(g_ThreadReentryGuards[id]);
			return record;
		}

		bool CProfiler::_DefaultRecordEventStart(void* arg, const SNodeDescriptor* descriptor)
		{
			CProfiler* self = (CProfiler*)arg;
			const CThreadID id = CCurrentThread::ThreadID();
			if (id >= kMaxThreads)
				return false;
			SThreadProfileRecord* record = self->_FindOrCreateRecord(id);
			if (record == nullptr || !TryTake(record->m_ReentryGuard))
				return false;
			const u32 depth = record->m_CurrentProfileDepth;
			if (depth >= record->m_NodesCount)
			{
				if (!GrowArray(record->m_Nodes, record->m_NodesCapacity, depth + 1))
				{
					Release(record->m_ReentryGuard);
					return false;
				}
				for (u32 d = record->m_NodesCount; d <= depth; ++d)
					record->m_Nodes[d] = SEntryList();
				record->m_NodesCount = depth + 1;
			}
			SEntryList& list = record->m_Nodes[depth];
			if (!GrowArray(list.m_Data, list.m_Capacity, list.m_Count + 1))
			{
				Release(record->m_ReentryGuard);
				return false;
			}
			SThreadProfileRecordEntry& entry = list.m_Data[list.m_Count++];
			memset((void*)&entry, 0, sizeof(entry));
			entry.m_Descriptor = descriptor;
			if (self->m_GrabCallstacks.load(std::memory_order_relaxed))
				CCallstackWalker::Walk(2, entry.m_Callstack, SThreadProfileRecordEntry::MaxCallstackDepth);
			record->m_CurrentProfileDepth = depth + 1;
			entry.m_TimingBegin = self->ReadCurrentCycles();
			Release(record->m_ReentryGuard);
			return true;
		}

		void CProfiler::_DefaultRecordEventEnd(void* arg, const SNodeDescriptor* descriptor)
		{
			QZ_UNUSED(descriptor);
			CProfiler* self = (CProfiler*)arg;
			const u64 end = self->ReadCurrentCycles();
			const CThreadID id = CCurrentThread::ThreadID();
			if (id >= kMaxThreads)
				return;
			SThreadProfileRecord* record = self->m_ThreadProfileRecords[id].load(std::memory_order_acquire);
			if (record == nullptr || !TryTake(record->m_ReentryGuard))
				return;
			if (record->m_CurrentProfileDepth > 0)
			{
				const u32 depth = --record->m_CurrentProfileDepth;
				if (depth < record->m_NodesCount && record->m_Nodes[depth].m_Count != 0)
				{
					SEntryList& list = record->m_Nodes[depth];
					list.m_Data[list.m_Count - 1].SetEndTime(end);
				}
			}
			Release(record->m_ReentryGuard);
		}

		void CProfiler::_DefaultRecordMemoryTransaction(void* arg, sreg bytes)
		{
			CProfiler* self = (CProfiler*)arg;
			if (!self->Active())
				return;
			const CThreadID id = CCurrentThread::ThreadID();
			if (id >= kMaxThreads)
				return;
			SThreadProfileRecord* record = self->m_ThreadProfileRecords[id].load(std::memory_order_acquire);
			if (record == nullptr || !TryTake(record->m_ReentryGuard))
				return;
			const SThreadProfileRecordEntry::ETransactionID slot =
				bytes >= 0 ? SThreadProfileRecordEntry::Transaction_Alloc : SThreadProfileRecordEntry::Transaction_Free;
			const u32 magnitude = (u32)(bytes >= 0 ? bytes : -bytes);
			for (u32 d = 0; d < record->m_NodesCount; ++d)
			{
				SEntryList& list = record->m_Nodes[d];
				if (list.m_Count == 0)
					continue;
				SThreadProfileRecordEntry& entry = list.m_Data[list.m_Count - 1];
				if (entry.m_TimingDuration != 0)
					continue;
				entry.MemoryTransactionWrite(slot, entry.MemoryTransactionRead(slot) + magnitude);
			}
			record->m_MemoryTransaction[slot] += magnitude;
			Release(record->m_ReentryGuard);
		}

		void CProfiler::_DefaultRecordThreadDependency(void* arg, CThreadID other, u32 dFlags)
		{
			CProfiler* self = (CProfiler*)arg;
			if (!self->Active())
				return;
			const CThreadID id = CCurrentThread::ThreadID();
			if (id >= kMaxThreads)
				return;
			SThreadProfileRecord* record = self->m_ThreadProfileRecords[id].load(std::memory_order_acquire);
			if (record == nullptr || !TryTake(record->m_ReentryGuard))
				return;
			if (record->m_NodesCount != 0)
			{
				SEntryList& list = record->m_Nodes[record->m_NodesCount - 1];
				if (list.m_Count != 0)
					list.m_Data[list.m_Count - 1].m_PackedMemoryTransaction = (other << 16) | (dFlags & 0xFFFF) | 1;
			}
			Release(record->m_ReentryGuard);
		}

		bool CProfiler::_ResetRecord(SThreadProfileRecord* record)
		{
			bool taken = TryTake(record->m_ReentryGuard);
			for (u32 round = 0; !taken && round < 255; ++round)
			{
				for (u32 attempt = 0; !taken && attempt < 15; ++attempt)
					taken = TryTake(record->m_ReentryGuard);
				if (!taken)
					CCurrentThread::Sleep(0);
			}
			if (!taken)
			{
				CLog::Log(CLog::Level_Warning, CProfilerInternals::LogClass(),
						  "profiler frame-reset: record (%p, depth %d) is still being processed. skipping ...",
						  (void*)record, record->m_CurrentProfileDepth);
				return false;
			}
			for (u32 d = 0; d < record->m_NodesCount; ++d)
				record->m_Nodes[d].m_Count = 0;
			record->m_MemoryTransaction[0] = record->m_MemoryTransaction[1] = 0;
			record->m_CurrentProfileDepth = 0;
			Release(record->m_ReentryGuard);
			return true;
		}

		void CProfiler::Reset()
		{
			m_Timer.Restart();
			Threads::TScopedLock<Threads::CCriticalSection> lock(m_RecordsLock);
			m_CyclesStartPrev = m_CyclesStart;
			m_CyclesStart = ReadCurrentCycles();
			for (u32 i = 0; i < kMaxThreads; ++i)
			{
				SThreadProfileRecord* prev = m_ThreadProfileRecordsPrev[i].load(std::memory_order_acquire);
				if (prev != nullptr)
					_ResetRecord(prev);
				SThreadProfileRecord* current = m_ThreadProfileRecords[i].load(std::memory_order_acquire);
				m_ThreadProfileRecordsPrev[i].store(current, std::memory_order_release);
				m_ThreadProfileRecords[i].store(prev, std::memory_order_release);
			}
		}

		void CProfiler::BuildReport(CProfilerReport* outputReport)
		{
			CProfilerReport& report = outputReport != nullptr ? *outputReport : m_LastReport;
			Threads::TScopedLock<Threads::CCriticalSection> lock(m_RecordsLock);
			report.Clear();
			report.m_CyclesStart = m_CyclesStartPrev;
			report.m_CyclesToSeconds = m_CyclesToSeconds;
			// A thread that loaded its record pointer before the last Reset may still be
			// writing to it: hold every record's guard while copying.
			SThreadProfileRecordBase* records[kMaxThreads];
			SThreadProfileRecord* held[kMaxThreads];
			for (u32 i = 0; i < kMaxThreads; ++i)
			{
				held[i] = m_ThreadProfileRecordsPrev[i].load(std::memory_order_acquire);
				for (u32 retry = 0; held[i] != nullptr && !TryTake(held[i]->m_ReentryGuard); ++retry)
					CCurrentThread::Yield(retry);
				records[i] = held[i];
			}
			report.FromSThreadProfileRecord(records, kMaxThreads, m_CyclesStart);
			for (u32 i = 0; i < kMaxThreads; ++i)
			{
				if (held[i] != nullptr)
					Release(held[i]->m_ReentryGuard);
			}
		}

		u32 CProfiler::RegisterTaskGroup(const char* name, const SColor& color)
		{
			u32 capacity = m_TaskGroupInfosCount;
			if (!GrowArray(m_TaskGroupInfos, capacity, m_TaskGroupInfosCount + 1))
				return 0xFFFFFFFFu;
			STaskGroupInfo& info = m_TaskGroupInfos[m_TaskGroupInfosCount];
			info.m_Color[0] = color.m_R;
			info.m_Color[1] = color.m_G;
			info.m_Color[2] = color.m_B;
			info.m_Color[3] = color.m_A;
			snprintf(info.m_Name, sizeof(info.m_Name), "%s", name != nullptr ? name : "");
			return m_TaskGroupInfosCount++;
		}

		bool CProfiler::SetRecorder(void* recordArg, FnRecordEventStart recEventStart, FnRecordEventEnd recEventEnd,
									FnRecordMemoryTransaction recMemTransaction,
									FnRecordThreadDependency recThreadDependency)
		{
			if (recEventStart != nullptr && recEventEnd != nullptr && recMemTransaction != nullptr &&
				recThreadDependency != nullptr)
			{
				m_RecordArg = recordArg;
				m_FnRecordEventStart = recEventStart;
				m_FnRecordEventEnd = recEventEnd;
				m_FnRecordMemoryTransaction = recMemTransaction;
				m_FnRecordThreadDependency = recThreadDependency;
				return true;
			}
			m_RecordArg = this;
			m_FnRecordEventStart = &_DefaultRecordEventStart;
			m_FnRecordEventEnd = &_DefaultRecordEventEnd;
			m_FnRecordMemoryTransaction = &_DefaultRecordMemoryTransaction;
			m_FnRecordThreadDependency = &_DefaultRecordThreadDependency;
			return false;
		}

		bool CProfiler::SetRecorderGPU(FnRecordEventStartGPU recEventStart, FnRecordEventEndGPU recEventEnd)
		{
			if (recEventStart != nullptr && recEventEnd != nullptr)
			{
				m_FnRecordEventStartGPU = recEventStart;
				m_FnRecordEventEndGPU = recEventEnd;
				return true;
			}
			m_FnRecordEventStartGPU = &_DefaultRecordEventStartGPU;
			m_FnRecordEventEndGPU = &_DefaultRecordEventEndGPU;
			return false;
		}

		//----------------------------------------------------------------------------
		// Hazards and logging timers
		//----------------------------------------------------------------------------

		SExecutionHazards& CHazards::CurrentThreadHazards()
		{
			const CThreadID id = CCurrentThread::ThreadID();
			if (g_Hazards == nullptr || id >= kMaxThreads)
				return g_SharedHazards;
			return g_Hazards[id].m_Hazards;
		}

		void CHazards::FlattenThreadHazards(SExecutionHazards& out)
		{
			out.Clear();
			if (g_Hazards == nullptr)
				return;
			for (u32 i = 0; i < kMaxThreads; ++i)
				out += g_Hazards[i].m_Hazards;
		}

		void CHazards::ClearThreadHazards()
		{
			if (g_Hazards == nullptr)
				return;
			for (u32 i = 0; i < kMaxThreads; ++i)
				g_Hazards[i].m_Hazards.Clear();
		}

		CScopedLoggingTimer::~CScopedLoggingTimer()
		{
			double elapsed = m_Timer.ElapsedSeconds();
			if (m_N >= 2)
				elapsed /= (double)m_N;
			const bool ms = elapsed > 0.0001;
			const double value = ms ? elapsed * 1000.0 : elapsed * 1.0e6;
			if (m_N >= 2)
				CLog::Log(CLog::Level_Debug, CProfilerInternals::LogClass(), "%s : %.3f %s (%lld)", m_Name, value,
						  ms ? "ms" : "us", (long long)m_N);
			else
				CLog::Log(CLog::Level_Debug, CProfilerInternals::LogClass(), "%s : %.3f %s", m_Name, value,
						  ms ? "ms" : "us");
		}

		CScopedLoggingCyclesTimer::~CScopedLoggingCyclesTimer()
		{
			CLog::Log(CLog::Level_Debug, CProfilerInternals::LogClass(), "%s : %llu cycles", m_Name,
					  (unsigned long long)m_Timer.ElapsedCycles());
		}
	}

	//----------------------------------------------------------------------------
	// Module
	//----------------------------------------------------------------------------

	u32 g_LogModuleClass_Profiler = CLog::kInvalidLogClass;
	u32 CProfilerInternals::LogClass() { return g_LogModuleClass_Profiler; }

	bool CProfilerInternals::Startup(const Profiler::SRecorderConfig& recorders)
	{
		using namespace Profiler;
		g_Hazards = (SHazardLine*)QZ_MALLOC_ALIGNED(sizeof(SHazardLine) * kMaxThreads, 64);
		if (g_Hazards == nullptr)
			return false;
		memset((void*)g_Hazards, 0, sizeof(SHazardLine) * kMaxThreads);
		CProfiler* profiler = QZ_NEW(CProfiler)();
		if (profiler != nullptr)
		{
			profiler->SetRecorder(recorders.m_RecordArg, recorders.m_RecordEventStart, recorders.m_RecordEventEnd,
								  recorders.m_RecordMemoryTransaction, recorders.m_RecordThreadDependency);
			profiler->SetRecorderGPU(recorders.m_RecordEventStartGPU, recorders.m_RecordEventEndGPU);
			profiler->RegisterTaskGroup("Default", SColor{0.0f, 0.0f, 0.0f, 0.0f});
			Internal::g_MainEngineProfiler.store(profiler, std::memory_order_release);
		}
		return true;
	}

	void CProfilerInternals::Shutdown()
	{
		using namespace Profiler;
		QZ_DELETE(Internal::g_MainEngineProfiler.exchange(nullptr));
		QZ_FREE(g_Hazards);
		g_Hazards = nullptr;
	}

	namespace
	{
		// The host's GPU recorders take the kernel configuration's context type; the
		// profiler passes its own opaque context pointer through unchanged.
		CQZKernelBase::Config::FnProfilerRecordEventStartGPU g_HostGPUStart = nullptr;
		CQZKernelBase::Config::FnProfilerRecordEventEndGPU g_HostGPUEnd = nullptr;

		bool HostGPUStart(void* arg, const Profiler::SNodeDescriptor* d, const Profiler::SGPUProfileEventContext* ctx)
		{
			return g_HostGPUStart(arg, d, (Profiler::SGPUEventContext*)ctx);
		}

		void HostGPUEnd(void* arg, const Profiler::SNodeDescriptor* d, const Profiler::SGPUProfileEventContext* ctx)
		{
			g_HostGPUEnd(arg, d, (Profiler::SGPUEventContext*)ctx);
		}

		// Every allocation and free of the kernel allocator, while the profiler records.
		void ReportMemoryTransaction(sreg bytes)
		{
			Profiler::CProfiler* profiler = Profiler::MainEngineProfiler();
			if (profiler != nullptr && profiler->Active())
				profiler->RecordMemoryTransaction(bytes);
		}

		bool ProfilerStart(const CQZKernelBase::Config& config)
		{
			Profiler::SRecorderConfig recorders;
			recorders.m_RecordArg = config.m_ProfilerRecordArg;
			recorders.m_RecordEventStart = config.m_ProfilerRecordEventStart;
			recorders.m_RecordEventEnd = config.m_ProfilerRecordEventEnd;
			recorders.m_RecordMemoryTransaction = config.m_ProfilerRecordMemoryTransaction;
			recorders.m_RecordThreadDependency = config.m_ProfilerRecordThreadDependency;
			g_HostGPUStart = config.m_ProfilerRecordEventStartGPU;
			g_HostGPUEnd = config.m_ProfilerRecordEventEndGPU;
			if (g_HostGPUStart != nullptr && g_HostGPUEnd != nullptr)
			{
				recorders.m_RecordEventStartGPU = &HostGPUStart;
				recorders.m_RecordEventEndGPU = &HostGPUEnd;
			}
			if (!CProfilerInternals::Startup(recorders))
				return false;
			Mem::_SetMemoryTransactionReport(&ReportMemoryTransaction);
			return true;
		}

		void ProfilerStop()
		{
			Mem::_SetMemoryTransactionReport(nullptr);
			CProfilerInternals::Shutdown();
		}
	}

	CKernelBootableModule g_BootableModule_Profiler("Kernel|Profiler", &g_LogModuleClass_Profiler, &ProfilerStart,
													&ProfilerStop);
}
