//----------------------------------------------------------------------------
// kr_profiler.h - per-thread, per-frame scope profiler.
// Heavy functions open a scope on the main engine profiler with a static node
// descriptor (QZ_PROFILER_SCOPE). While the profiler is active, each registered
// thread (ids 0..127) records its scopes into its own record: one list of entries
// per nesting depth, with begin cycles, duration, memory allocated and freed
// inside the scope, or the thread it waited for. Reset() ends a frame (the frame
// just recorded becomes the previous one); BuildReport() copies the previous frame
// into a CProfilerReport.
// The recorder functions may be replaced by the host (e.g. an engine profiler).
// Threads: scopes from any thread (unregistered threads record nothing);
// Activate/Reset/BuildReport from the thread that drives frames.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_0/kr_timers/kr_timers.h"

#include <atomic>

namespace QuarzelFX
{
	namespace Profiler
	{
		struct SColor
		{
			float m_R, m_G, m_B, m_A;
		};

		inline constexpr SColor Color_Idle = {0.0f, 0.2f, 0.6f, 0.5f};
		inline constexpr SColor Color_Lock = {1.0f, 0.0f, 0.0f, 0.5f};
		inline constexpr SColor Color_Spin = {1.0f, 0.0f, 0.0f, 1.0f};

		constexpr u32 _ColorChannelToU8(float c)
		{
			return c * 256.0f >= 255.0f ? 255u : (c * 256.0f <= 0.0f ? 0u : (u32)(c * 256.0f));
		}

		struct SNodeDescriptor
		{
			enum EFlags : u32
			{
				None = 0,
				Idle = 0x10000000,
				Update = 0x20000000,
				Frame = 0x40000000,
				Mask_User = 0xFFFF,
				Mask_Reserved = 0x0FFF0000,
			};

			constexpr SNodeDescriptor(const char* name, const char* fileAndFunction, const SColor& color, u32 flags)
			: m_Color{color.m_R, color.m_G, color.m_B, color.m_A}
			, m_ColorRGBA8(_ColorChannelToU8(color.m_R) | (_ColorChannelToU8(color.m_G) << 8) |
						   (_ColorChannelToU8(color.m_B) << 16) | (_ColorChannelToU8(color.m_A) << 24))
			, m_ColorBGRA8(_ColorChannelToU8(color.m_A) | (_ColorChannelToU8(color.m_B) << 8) |
						   (_ColorChannelToU8(color.m_G) << 16) | (_ColorChannelToU8(color.m_R) << 24))
			, m_Name(name)
			, m_FileAndFunction(fileAndFunction)
			, m_Flags(flags)
			{
			}

			// A colour from the name: each channel 0.2 + (one byte of the name's Murmur3 hash,
			// seeded with its length) x 0.0031372549, alpha 1.
			static SColor AutogenColor(const char* name);

			float m_Color[4];
			u32 m_ColorRGBA8;  // bytes R, G, B, A in memory order
			u32 m_ColorBGRA8;  // bytes A, B, G, R in memory order
			const char* m_Name;
			const char* m_FileAndFunction;
			u32 m_Flags;
		};

		struct SThreadProfileRecordEntry;
		class CProfilerReport;

		// One recorded scope.
		struct SThreadProfileRecordEntry
		{
			enum ETransactionID
			{
				Transaction_Free = 0,
				Transaction_Alloc = 1,
			};
			enum
			{
				MaxCallstackDepth = 13
			};

			u64 m_TimingBegin;
			u32 m_TimingDuration;  // 0 while the scope is open
			union
			{
				u16 m_MemoryTransaction[2];     // encoded bytes freed / allocated
				u32 m_PackedMemoryTransaction;  // bit 0 set: thread dependency (bits 16-31 = thread id)
			};
			const SNodeDescriptor* m_Descriptor;
			u64 m_Callstack[MaxCallstackDepth];

			// Up to 16383 bytes: bytes x 2. Above: 0x8000 | (min(bytes / 1024, 16383) x 2).
			static u16 MemoryTransactionEncode(u32 bytes);
			static u32 MemoryTransactionDecode(u16 code);
			// 0 when the field holds a thread dependency.
			u32 MemoryTransactionRead(ETransactionID id) const;
			void MemoryTransactionWrite(ETransactionID id, u32 bytes);
			void SetEndTime(u64 endTime)
			{
				m_TimingDuration = m_TimingBegin < endTime ? (u32)(endTime - m_TimingBegin) : 0;
			}

			u64 TimingBeginInCycles(const CProfilerReport& report) const;
			u64 TimingEndInCycles(const CProfilerReport& report) const
			{
				return TimingBeginInCycles(report) + m_TimingDuration;
			}
			u64 TimingDurationInCycles(const CProfilerReport&) const { return m_TimingDuration; }
			double TimingBeginInSeconds(const CProfilerReport& report) const;
			double TimingEndInSeconds(const CProfilerReport& report) const;
			float TimingDurationInSeconds(const CProfilerReport& report) const;
		};

		// A growable list of entries (one nesting depth of a thread record).
		struct SEntryList
		{
			SThreadProfileRecordEntry* m_Data = nullptr;
			u32 m_Count = 0;
			u32 m_Capacity = 0;
		};

		struct SThreadProfileRecordBase
		{
			SEntryList* m_Nodes = nullptr;  // one list per depth, index 0 = outermost
			u32 m_NodesCount = 0;
			u32 m_NodesCapacity = 0;
			u32 m_MemoryTransaction[2] = {0, 0};  // frame totals, freed / allocated
		};

		struct SThreadProfileRecord : public SThreadProfileRecordBase
		{
			u32 m_CurrentProfileDepth = 0;
			std::atomic<bool> m_ReentryGuard{false};
		};

		struct SEntryView
		{
			const SThreadProfileRecordEntry* m_Data;
			u32 m_Count;
		};

		struct SThreadProfilerReport
		{
			const SEntryView* m_Records;  // one view per depth
			u32 m_RecordsCount;
			u32 m_MemoryTransaction[2];
		};

		// A copy of one frame of every thread.
		class CProfilerReport
		{
		public:
			CProfilerReport() = default;
			~CProfilerReport() { Clean(); }
			CProfilerReport(const CProfilerReport&) = delete;
			CProfilerReport& operator=(const CProfilerReport&) = delete;

			// Fills the report from `count` record pointers (null = thread without record).
			// Unless endTime is all ones, a depth's last entry still open is closed at endTime.
			bool FromSThreadProfileRecord(SThreadProfileRecordBase* const* records, u32 count, u64 endTime);
			bool FromSThreadProfileRecord(const SThreadProfileRecordBase* records, u32 count);
			void Clear();  // empties, keeps storage
			void Clean();  // empties and frees
			void Swap(CProfilerReport& other);

			u64 m_CyclesStart = 0;
			double m_CyclesToSeconds = 0.0;
			SThreadProfilerReport* m_Nodes = nullptr;
			u32 m_NodesCount = 0;
			SThreadProfileRecordEntry* m_Entries = nullptr;
			u32 m_EntriesCount = 0;
			SEntryView* m_MemoryViews = nullptr;
			u32 m_MemoryViewsCount = 0;

		private:
			bool _Reserve(u32 nodes, u32 entries, u32 views);
			u32 m_NodesCapacity = 0;
			u32 m_EntriesCapacity = 0;
			u32 m_MemoryViewsCapacity = 0;
		};

		struct SGPUProfileEventContext;  // opaque to the profiler

		typedef bool (*FnRecordEventStart)(void* arg, const SNodeDescriptor* descriptor);
		typedef void (*FnRecordEventEnd)(void* arg, const SNodeDescriptor* descriptor);
		typedef void (*FnRecordMemoryTransaction)(void* arg, sreg bytes);
		typedef void (*FnRecordThreadDependency)(void* arg, CThreadID other, u32 dFlags);
		typedef bool (*FnRecordEventStartGPU)(void* arg, const SNodeDescriptor* descriptor,
											  const SGPUProfileEventContext* ctx);
		typedef void (*FnRecordEventEndGPU)(void* arg, const SNodeDescriptor* descriptor,
											const SGPUProfileEventContext* ctx);

		// The recorder part of the kernel configuration.
		struct SRecorderConfig
		{
			void* m_RecordArg = nullptr;
			FnRecordEventStart m_RecordEventStart = nullptr;
			FnRecordEventEnd m_RecordEventEnd = nullptr;
			FnRecordMemoryTransaction m_RecordMemoryTransaction = nullptr;
			FnRecordThreadDependency m_RecordThreadDependency = nullptr;
			FnRecordEventStartGPU m_RecordEventStartGPU = nullptr;
			FnRecordEventEndGPU m_RecordEventEndGPU = nullptr;
		};

		namespace Instrumentation
		{
			class CCounters;  // opaque: stored and passed only
		}

		struct STaskGroupInfo
		{
			float m_Color[4];
			char m_Name[64];
		};

		class CProfiler
		{
		public:
			CProfiler();
			~CProfiler();
			CProfiler(const CProfiler&) = delete;
			CProfiler& operator=(const CProfiler&) = delete;

			// Recorders and settings changed before activation are seen by every recording thread.
			void Activate(bool active) { m_Active.store(active, std::memory_order_release); }
			bool Active() const { return m_Active.load(std::memory_order_acquire); }
			void GrabCallstacks(bool grab) { m_GrabCallstacks.store(grab, std::memory_order_relaxed); }

			// Ends the frame: the frame just recorded becomes the previous one.
			void Reset();
			// Copies the previous frame into `outputReport` (null: into the latest report).
			void BuildReport(CProfilerReport* outputReport);
			const CProfilerReport& LatestReport() const { return m_LastReport; }
			void StealSwapReport(CProfilerReport& report) { m_LastReport.Swap(report); }

			// Index of the new group, or 0xFFFFFFFF when it cannot be stored.
			u32 RegisterTaskGroup(const char* name, const SColor& color);
			u32 TaskGroupsCount() const { return m_TaskGroupInfosCount; }
			const STaskGroupInfo* GetTaskGroupInfo(u32 id) const
			{
				return id < m_TaskGroupInfosCount ? &m_TaskGroupInfos[id] : nullptr;
			}

			// All four given: stored, true. Otherwise the defaults are restored, false.
			bool SetRecorder(void* recordArg, FnRecordEventStart recEventStart, FnRecordEventEnd recEventEnd,
							 FnRecordMemoryTransaction recMemTransaction, FnRecordThreadDependency recThreadDependency);
			bool SetRecorderGPU(FnRecordEventStartGPU recEventStart, FnRecordEventEndGPU recEventEnd);
			void SetPMC(Instrumentation::CCounters* counters) { m_PerfCounters = counters; }
			Instrumentation::CCounters* PMC() const { return m_PerfCounters; }

			bool RecordEventStart(const SNodeDescriptor* descriptor) { return m_FnRecordEventStart(m_RecordArg, descriptor); }
			void RecordEventEnd(const SNodeDescriptor* descriptor) { m_FnRecordEventEnd(m_RecordArg, descriptor); }
			void RecordMemoryTransaction(sreg bytes) { m_FnRecordMemoryTransaction(m_RecordArg, bytes); }
			void RecordThreadDependency(CThreadID other, u32 dFlags)
			{
				m_FnRecordThreadDependency(m_RecordArg, other, dFlags);
			}
			bool RecordEventStartGPU(const SNodeDescriptor* d, const SGPUProfileEventContext* ctx)
			{
				return m_FnRecordEventStartGPU(m_RecordArg, d, ctx);
			}
			void RecordEventEndGPU(const SNodeDescriptor* d, const SGPUProfileEventContext* ctx)
			{
				m_FnRecordEventEndGPU(m_RecordArg, d, ctx);
			}

			u64 CyclesStart() const { return m_CyclesStart; }
			double CyclesToSeconds() const { return m_CyclesToSeconds; }
			u64 ReadCurrentCycles() const { return m_TimerCycles.ElapsedCycles(); }

			// The record of thread `id` (frame being recorded), null when none yet.
			const SThreadProfileRecord* _CurrentRecord(CThreadID id) const
			{
				return id < CThreadManager::MaxThreadCount ? m_ThreadProfileRecords[id].load() : nullptr;
			}

		private:
			static bool _DefaultRecordEventStart(void* arg, const SNodeDescriptor* descriptor);
			static void _DefaultRecordEventEnd(void* arg, const SNodeDescriptor* descriptor);
			static void _DefaultRecordMemoryTransaction(void* arg, sreg bytes);
			static void _DefaultRecordThreadDependency(void* arg, CThreadID other, u32 dFlags);
			static bool _DefaultRecordEventStartGPU(void*, const SNodeDescriptor*, const SGPUProfileEventContext*)
			{
				return true;
			}
			static void _DefaultRecordEventEndGPU(void*, const SNodeDescriptor*, const SGPUProfileEventContext*) {}

			SThreadProfileRecord* _FindOrCreateRecord(CThreadID id);
			bool _ResetRecord(SThreadProfileRecord* record);

			Threads::CCriticalSection m_RecordsLock;
			std::atomic<bool> m_Active;
			std::atomic<bool> m_GrabCallstacks;
			CProfilerReport m_LastReport;
			STaskGroupInfo* m_TaskGroupInfos;
			u32 m_TaskGroupInfosCount;
			std::atomic<SThreadProfileRecord*> m_ThreadProfileRecords[CThreadManager::MaxThreadCount];
			std::atomic<SThreadProfileRecord*> m_ThreadProfileRecordsPrev[CThreadManager::MaxThreadCount];
			Timer::CTimer m_Timer;
			Timer::CTimerCycles m_TimerCycles;
			u64 m_CyclesStart;
			u64 m_CyclesStartPrev;
			double m_CyclesToSeconds;
			void* m_RecordArg;
			FnRecordEventStart m_FnRecordEventStart;
			FnRecordEventEnd m_FnRecordEventEnd;
			FnRecordMemoryTransaction m_FnRecordMemoryTransaction;
			FnRecordThreadDependency m_FnRecordThreadDependency;
			FnRecordEventStartGPU m_FnRecordEventStartGPU;
			FnRecordEventEndGPU m_FnRecordEventEndGPU;
			Instrumentation::CCounters* m_PerfCounters;
		};

		namespace Internal
		{
			extern std::atomic<CProfiler*> g_MainEngineProfiler;
		}

		inline CProfiler* MainEngineProfiler() { return Internal::g_MainEngineProfiler.load(std::memory_order_acquire); }

		class CScopedNode
		{
		public:
			CScopedNode(CProfiler* profiler, const SNodeDescriptor* nodeDescriptor, bool enable)
			: m_Profiler(nullptr), m_NodeDescriptor(nodeDescriptor)
			{
				if (profiler != nullptr && enable && profiler->Active() && profiler->RecordEventStart(nodeDescriptor))
					m_Profiler = profiler;
			}
			~CScopedNode()
			{
				if (m_Profiler != nullptr)
					m_Profiler->RecordEventEnd(m_NodeDescriptor);
			}
			CScopedNode(const CScopedNode&) = delete;
			CScopedNode& operator=(const CScopedNode&) = delete;

		private:
			CProfiler* m_Profiler;
			const SNodeDescriptor* m_NodeDescriptor;
		};

		class CScopedNodeGPU
		{
		public:
			CScopedNodeGPU(CProfiler* profiler, const SNodeDescriptor* nodeDescriptor, bool enable,
						   const SGPUProfileEventContext* eventCtx)
			: m_Profiler(nullptr), m_NodeDescriptor(nodeDescriptor), m_EventCtx(eventCtx)
			{
				if (profiler != nullptr && enable && profiler->RecordEventStartGPU(nodeDescriptor, eventCtx))
					m_Profiler = profiler;
			}
			~CScopedNodeGPU()
			{
				if (m_Profiler != nullptr)
					m_Profiler->RecordEventEndGPU(m_NodeDescriptor, m_EventCtx);
			}
			CScopedNodeGPU(const CScopedNodeGPU&) = delete;
			CScopedNodeGPU& operator=(const CScopedNodeGPU&) = delete;

		private:
			CProfiler* m_Profiler;
			const SNodeDescriptor* m_NodeDescriptor;
			const SGPUProfileEventContext* m_EventCtx;
		};

		// Per-thread counters filled by the compute kernels.
		struct SExecutionHazards
		{
			u32 m_Flags;
			u32 m_UnbachedExecs;
			u32 m_MisalignedReads;
			u32 m_MisalignedWrites;

			void Clear() { m_Flags = m_UnbachedExecs = m_MisalignedReads = m_MisalignedWrites = 0; }
			SExecutionHazards& operator+=(const SExecutionHazards& other)
			{
				m_Flags |= other.m_Flags;
				m_UnbachedExecs += other.m_UnbachedExecs;
				m_MisalignedReads += other.m_MisalignedReads;
				m_MisalignedWrites += other.m_MisalignedWrites;
				return *this;
			}
		};

		class CHazards
		{
		public:
			static SExecutionHazards& CurrentThreadHazards();
			static void FlattenThreadHazards(SExecutionHazards& out);
			static void ClearThreadHazards();
		};

		// Logs the seconds elapsed between construction and destruction (per iteration when n >= 2).
		class CScopedLoggingTimer
		{
		public:
			explicit CScopedLoggingTimer(const char* name, u64 n = 1) : m_Name(name), m_N(n) {}
			~CScopedLoggingTimer();

		private:
			Timer::CTimer m_Timer;
			const char* m_Name;
			u64 m_N;
		};

		class CScopedLoggingCyclesTimer
		{
		public:
			explicit CScopedLoggingCyclesTimer(const char* name) : m_Name(name) {}
			~CScopedLoggingCyclesTimer();

		private:
			Timer::CTimerCycles m_Timer;
			const char* m_Name;
		};
	}

	// The Profiler module.
	class CProfilerInternals
	{
	public:
		static bool Startup(const Profiler::SRecorderConfig& recorders);
		static void Shutdown();
		static u32 LogClass();
	};
}

#define QZ_PROFILER_CONCAT_IMPL(a, b) a##b
#define QZ_PROFILER_CONCAT(a, b) QZ_PROFILER_CONCAT_IMPL(a, b)

// Opens a scope named `name` on the main engine profiler until the end of the block.
#define QZ_PROFILER_SCOPE(name, color, flags)                                                                        \
	static constexpr ::QuarzelFX::Profiler::SNodeDescriptor QZ_PROFILER_CONCAT(_qzProfNode, __LINE__)(               \
		name, __FILE__, color, flags);                                                                             \
	::QuarzelFX::Profiler::CScopedNode QZ_PROFILER_CONCAT(_qzProfScope, __LINE__)(                                 \
		::QuarzelFX::Profiler::MainEngineProfiler(), &QZ_PROFILER_CONCAT(_qzProfNode, __LINE__), true)
