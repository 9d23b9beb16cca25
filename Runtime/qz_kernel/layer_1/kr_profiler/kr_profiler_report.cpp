//----------------------------------------------------------------------------
// kr_profiler_report.cpp - QZPR profile report writer and reader.
//----------------------------------------------------------------------------
#include "kr_profiler_report.h"

#include "layer_0/kr_containers/kr_containers_hash.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_mem/kr_mem.h"
#include "layer_0/kr_thread/kr_thread_locks.h"
#include "layer_0/kr_timers/kr_timers.h"
#include "layer_1/kr_file/kr_file.h"
#include "layer_1/kr_file/kr_file_stream.h"

#include <string.h>

namespace QuarzelFX
{
	namespace Profiler
	{
		namespace
		{
			const u8 kMagic[4] = {'Q', 'Z', 'P', 'R'};
			const u32 kCanaryWord = 0x12345678u;
			const u8 kCanaryBytes[4] = {0x0A, 0x0A, 0x0A, 0x0A};
			const u32 kMaxCount = 0x1000000u;    // nodes, depth lists and entries
			const u32 kMaxDescriptors = 0x10000u;
			const u32 kIndexHasMemory = 0x80000000u;
			const u32 kFlagsKept = 0xF000FFFFu;

			QZ_FORCEINLINE const char* Text(const char* s) { return s != nullptr ? s : ""; }

			bool Fail(const char* function, CMessageStream* messages, const char* message)
			{
				if (messages != nullptr)
					messages->ThrowError("%s", message);
				CLog::Log(CLog::Level_Error, CProfilerInternals::LogClass(), "%s: %s", function, message);
				return false;
			}

			//------------------------------------------------------------------------
			// Reader phase statistics: calls and accumulated time per phase.
			//------------------------------------------------------------------------
			enum EPhase
			{
				Phase_Read,
				Phase_Nodes,
				Phase_Node,
				Phase_Record,
				Phase_Entry,
				Phase_Descs,
				Phase_PatchDescs,
				__MaxPhases
			};
			const char* const kPhaseNames[__MaxPhases] = {
				"ReadProfileReport",	  "ReadProfileReport_Nodes",		   "ReadProfileReport_Node",
				"ReadProfileReport_Node_Record", "ReadProfileReport_Node_Record_Entry", "ReadProfileReport_Descs",
				"ReadProfileReport_PatchDescs"};
			struct SPhaseStats
			{
				Threads::CCriticalSection m_Lock;
				u64 m_Calls[__MaxPhases] = {};
				u64 m_Cycles[__MaxPhases] = {};
			};
			SPhaseStats& PhaseStats()
			{
				static SPhaseStats stats;
				return stats;
			}
			struct SPhaseTimer
			{
				u64 m_Calls[__MaxPhases] = {};
				u64 m_Cycles[__MaxPhases] = {};
				u64 m_Start[__MaxPhases] = {};
				void Begin(EPhase p) { m_Start[p] = Timer::ReadCpuCycles(); }
				void End(EPhase p)
				{
					m_Cycles[p] += Timer::ReadCpuCycles() - m_Start[p];
					++m_Calls[p];
				}
				// Adds this read's figures to the process-wide statistics, logs them and clears them.
				void Publish(double cyclesToSeconds)
				{
					SPhaseStats& stats = PhaseStats();
					stats.m_Lock.Lock();
					for (u32 p = 0; p < __MaxPhases; ++p)
					{
						stats.m_Calls[p] += m_Calls[p];
						stats.m_Cycles[p] += m_Cycles[p];
					}
					CLog::Log(CLog::Level_Info, CProfilerInternals::LogClass(), "profile stats (%d iterations):", 1);
					CLog::Log(CLog::Level_Info, CProfilerInternals::LogClass(), "%35s : #Calls       Timing", "Name");
					for (u32 p = 0; p < __MaxPhases; ++p)
					{
						const u64 calls = stats.m_Calls[p];
						const double average = calls != 0 ? (double)stats.m_Cycles[p] / (double)calls : 0.0;
						const bool inCycles = p == Phase_Entry || cyclesToSeconds <= 0.0;
						const double value = inCycles ? average : average * cyclesToSeconds * 1.0e6;
						const u64 thousandths = (u64)(value * 1000.0);
						CLog::Log(CLog::Level_Info, CProfilerInternals::LogClass(), "%35s : %-9d %5d.%03d %s/call", kPhaseNames[p],
								  (int)calls, (int)(thousandths / 1000), (int)(thousandths % 1000),
								  inCycles ? "cycles" : "us");
						stats.m_Calls[p] = 0;
						stats.m_Cycles[p] = 0;
					}
					stats.m_Lock.Unlock();
				}
			};

			//------------------------------------------------------------------------
			// Bounds-checked reading of the in-memory file.
			//------------------------------------------------------------------------
			class CReader
			{
			public:
				CReader(const u8* data, u64 size) : m_Data(data), m_Size(size), m_Position(0) {}
				u64 Remaining() const { return m_Size - m_Position; }
				bool Bytes(void* out, u64 count)
				{
					if (count > Remaining())
						return false;
					memcpy(out, m_Data + m_Position, (size_t)count);
					m_Position += count;
					return true;
				}
				template <typename T>
				bool Value(T& out)
				{
					return Bytes(&out, sizeof(T));
				}
				bool Skip(u64 count)
				{
					if (count > Remaining())
						return false;
					m_Position += count;
					return true;
				}
				bool PString(CString& out)
				{
					CMemoryStreamReadOnly stream(m_Data + m_Position, (u32)Remaining());
					if (!stream.ReadPString(out))
						return false;
					m_Position += stream.Tell();
					return true;
				}

			private:
				const u8* m_Data;
				u64 m_Size;
				u64 m_Position;
			};

			// Frees what the reader built into the records.
			void FreeRecords(SThreadProfileRecordBase* records, u32 count)
			{
				if (records == nullptr)
					return;
				for (u32 n = 0; n < count; ++n)
				{
					for (u32 d = 0; d < records[n].m_NodesCount; ++d)
						QZ_FREE(records[n].m_Nodes[d].m_Data);
					QZ_FREE(records[n].m_Nodes);
				}
				QZ_FREE(records);
			}
		}

		//----------------------------------------------------------------------------

		void CSerializedNodeDescriptors::Clear()
		{
			for (u32 i = 0; i < m_Descriptors.Count(); ++i)
				QZ_FREE(m_Descriptors[i]);
			m_Descriptors.Clean();
			m_Names.Clean();
		}

		//----------------------------------------------------------------------------
		// Writing
		//----------------------------------------------------------------------------

		bool WriteProfileReport(const CProfilerReport& report, CStream& stream, CMessageStream* messages)
		{
			const char* const kWho = "_WriteProfileReport";
			if (report.m_NodesCount > 0xFFFFFFu)
				return Fail(kWho, messages, "Too many nodes to write");
			const u32 version = QZPR_LastestVersion;
			if (stream.Write(kMagic, 4) != 4)
				return Fail(kWho, messages, "Failed writing Magic");
			if (!stream.Write(version))
				return Fail(kWho, messages, "Failed writing Version");
			if (!stream.Write(kCanaryWord) || stream.Write(kCanaryBytes, 4) != 4 || !stream.Write(kCanaryWord))
				return Fail(kWho, messages, "Failed writing eol canary");
			if (!stream.Write(report.m_CyclesStart) || !stream.Write(report.m_CyclesToSeconds) ||
				!stream.Write(report.m_NodesCount))
				return Fail(kWho, messages, "Failed writing Nodes");

			THashMap<u32, const SNodeDescriptor*> indices;
			TArray<const SNodeDescriptor*> ordered;
			u8 buffer[1024];
			for (u32 n = 0; n < report.m_NodesCount; ++n)
			{
				const SThreadProfilerReport& node = report.m_Nodes[n];
				if (node.m_RecordsCount >= kMaxCount)
					return Fail(kWho, messages, "Too many Node Records to write");
				const u32 header[3] = {node.m_MemoryTransaction[0], node.m_MemoryTransaction[1], node.m_RecordsCount};
				if (stream.Write(header, sizeof(header)) != sizeof(header))
					return Fail(kWho, messages, "Failed writing Node Records");
				for (u32 d = 0; d < node.m_RecordsCount; ++d)
				{
					const SEntryView& list = node.m_Records[d];
					if (list.m_Count >= kMaxCount)
						return Fail(kWho, messages, "Too many Entries");
					if (!stream.Write(list.m_Count))
						return Fail(kWho, messages, "Failed writing Node Record Entries");
					u32 used = 0;
					for (u32 e = 0; e < list.m_Count; ++e)
					{
						const SThreadProfileRecordEntry& entry = list.m_Data[e];
						u32 index;
						const u32* found = indices.Find(entry.m_Descriptor);
						if (found != nullptr)
							index = *found;
						else
						{
							index = ordered.Count();
							if (!ordered.PushBack(entry.m_Descriptor).Valid() || indices.Insert(entry.m_Descriptor, index) == nullptr)
								return Fail(kWho, messages, "Allocation failed: Node descriptor");
						}
						if (used + 20 > sizeof(buffer))
						{
							if (stream.Write(buffer, used) != used)
								return Fail(kWho, messages, "Failed writing Node Record Entry");
							used = 0;
						}
						const bool hasMemory = entry.m_PackedMemoryTransaction != 0;
						const u32 word = index | (hasMemory ? kIndexHasMemory : 0u);
						memcpy(buffer + used, &entry.m_TimingBegin, 8);
						memcpy(buffer + used + 8, &entry.m_TimingDuration, 4);
						memcpy(buffer + used + 12, &word, 4);
						used += 16;
						if (hasMemory)
						{
							memcpy(buffer + used, entry.m_MemoryTransaction, 4);
							used += 4;
						}
					}
					if (used != 0 && stream.Write(buffer, used) != used)
						return Fail(kWho, messages, "Failed writing Node Record Entry");
				}
			}

			const u64 descriptorsStart = stream.Tell();
			const u32 count = ordered.Count();
			if (count >= kMaxDescriptors)
				return Fail(kWho, messages, "Too many descriptors to write");
			if (!stream.Write(count))
				return Fail(kWho, messages, "Failed writing Descriptors");
			CLog::Log(CLog::Level_Debug, CProfilerInternals::LogClass(), "Writing %d profile descriptor entries", (int)count);
			for (u32 i = 0; i < count; ++i)
			{
				const SNodeDescriptor* descriptor = ordered[i];
				const u32 flags = descriptor != nullptr ? descriptor->m_Flags & kFlagsKept : 0;
				float color[4] = {0, 0, 0, 0};
				if (descriptor != nullptr)
					memcpy(color, descriptor->m_Color, sizeof(color));
				const char* fileAndFunction = descriptor != nullptr ? Text(descriptor->m_FileAndFunction) : "";
				const char* name = descriptor != nullptr ? Text(descriptor->m_Name) : "";
				if (stream.Write(color, sizeof(color)) != sizeof(color) || !stream.Write(flags) ||
					!stream.WritePString(CStringView::FromNullTerminatedString(fileAndFunction)) ||
					!stream.WritePString(CStringView::FromNullTerminatedString(name)))
					return Fail(kWho, messages, "Failed writing Decriptor");
			}
			CLog::Log(CLog::Level_Debug, CProfilerInternals::LogClass(), "markers: %.1f Kb, descriptors: %.1f Kb",
					  (double)descriptorsStart / 1024.0, (double)(stream.Tell() - descriptorsStart) / 1024.0);
			return true;
		}

		bool WriteProfileReport(const CProfilerReport& report, IFileSystem* fs, const CString& path,
								CMessageStream* messages)
		{
			PFileStream stream = fs != nullptr ? fs->OpenStream(path, IFileSystem::Access_WriteCreate, true) : nullptr;
			if (stream == nullptr)
			{
				CLog::Log(CLog::Level_Error, CProfilerInternals::LogClass(), "WriteProfileReport: Could not open file \"%s\"",
						  path.TextOrEmpty());
				return false;
			}
			const bool ok = WriteProfileReport(report, *stream, messages);
			stream->Close();
			return ok;
		}

		//----------------------------------------------------------------------------
		// Reading
		//----------------------------------------------------------------------------

		namespace
		{
			bool ReadFromMemory(CReader& in, CProfilerReport& report, CSerializedNodeDescriptors& descriptors,
								CMessageStream* messages, SPhaseTimer& timer)
			{
				const char* const kWho = "_ReadProfileReport";
				u8 magic[4];
				u32 version = 0;
				if (!in.Bytes(magic, 4) || !in.Value(version))
					return Fail(kWho, messages, "File truncated: Cannot read header");
				if (memcmp(magic, kMagic, 4) != 0)
					return Fail(kWho, messages, "Not a QuarzelFX Profile Report qzpr file !");
				if (version > QZPR_LastestVersion)
					return Fail(kWho, messages, "Invalid qzpr version ! Your qzpr reader might be outdated.");
				if (version >= QZPR_AddCheckForEolConversion)
				{
					u32 first = 0, second = 0;
					u8 bytes[4] = {};
					if (!in.Value(first) || !in.Bytes(bytes, 4) || !in.Value(second) || first != kCanaryWord ||
						second != kCanaryWord || memcmp(bytes, kCanaryBytes, 4) != 0)
						return Fail(kWho, messages,
									"Corrupt file: Probable LF to CRLF conversion, QZPR must be written in binary mode");
				}
				u32 nodeCount = 0;
				if (!in.Value(report.m_CyclesStart) || !in.Value(report.m_CyclesToSeconds) || !in.Value(nodeCount))
					return Fail(kWho, messages, "File truncated: Cannot read header");
				if (nodeCount >= kMaxCount)
					return Fail(kWho, messages, "Corrupt file: Too many Nodes");
				// Every node takes at least 12 bytes: a count the file cannot hold is a truncated file.
				if ((u64)nodeCount * 12 > in.Remaining())
					return Fail(kWho, messages, "File truncated: Cannot read thread records");

				const bool newEntries = version >= QZPR_FixedBadNodeRectordWrites;
				const u64 minEntrySize = newEntries ? 16 : 24;
				TArray<u32> entryIndices;
				SThreadProfileRecordBase* records =
					(SThreadProfileRecordBase*)QZ_MALLOC((u64)(nodeCount != 0 ? nodeCount : 1) * sizeof(SThreadProfileRecordBase));
				if (records == nullptr)
					return Fail(kWho, messages, "Out of memory: Nodes");
				for (u32 n = 0; n < nodeCount; ++n)
					new (&records[n]) SThreadProfileRecordBase();
				struct SRecordsGuard
				{
					SThreadProfileRecordBase* m_Records;
					u32 m_Count;
					~SRecordsGuard() { FreeRecords(m_Records, m_Count); }
				} guard{records, nodeCount};

				timer.Begin(Phase_Nodes);
				for (u32 n = 0; n < nodeCount; ++n)
				{
					timer.Begin(Phase_Node);
					SThreadProfileRecordBase& record = records[n];
					u32 listCount = 0;
					if (!in.Value(record.m_MemoryTransaction[0]) || !in.Value(record.m_MemoryTransaction[1]) ||
						!in.Value(listCount))
						return Fail(kWho, messages, "File truncated: Cannot read thread records");
					if (listCount >= kMaxCount)
						return Fail(kWho, messages, "Corrupt file: Too many thread records");
					if ((u64)listCount * 4 > in.Remaining())
						return Fail(kWho, messages, "File truncated: Cannot read Entries");
					if (listCount != 0)
					{
						record.m_Nodes = (SEntryList*)QZ_MALLOC((u64)listCount * sizeof(SEntryList));
						if (record.m_Nodes == nullptr)
							return Fail(kWho, messages, "Out of memory: Thread records");
						memset((void*)record.m_Nodes, 0, (size_t)listCount * sizeof(SEntryList));
						record.m_NodesCount = record.m_NodesCapacity = listCount;
					}
					for (u32 d = 0; d < listCount; ++d)
					{
						timer.Begin(Phase_Record);
						u32 entryCount = 0;
						if (!in.Value(entryCount))
							return Fail(kWho, messages, "File truncated: Cannot read Entries");
						if (entryCount >= kMaxCount)
							return Fail(kWho, messages, "Corrupt file: Too many Entries");
						if ((u64)entryCount * minEntrySize > in.Remaining())
							return Fail(kWho, messages, "File truncated: Cannot read Entry");
						SEntryList& list = record.m_Nodes[d];
						if (entryCount != 0)
						{
							list.m_Data = (SThreadProfileRecordEntry*)QZ_MALLOC((u64)entryCount * sizeof(SThreadProfileRecordEntry));
							if (list.m_Data == nullptr || !entryIndices.Reserve(entryIndices.Count() + entryCount))
								return Fail(kWho, messages, "Out of memory: Entries");
							list.m_Count = list.m_Capacity = entryCount;
						}
						for (u32 e = 0; e < entryCount; ++e)
						{
							timer.Begin(Phase_Entry);
							SThreadProfileRecordEntry& entry = list.m_Data[e];
							memset((void*)&entry, 0, sizeof(entry));
							u32 index = 0;
							bool ok;
							if (newEntries)
							{
								ok = in.Value(entry.m_TimingBegin) && in.Value(entry.m_TimingDuration) && in.Value(index);
								if (ok && (index & kIndexHasMemory) != 0)
									ok = in.Bytes(entry.m_MemoryTransaction, 4);
							}
							else
								ok = in.Value(index) && in.Bytes(entry.m_MemoryTransaction, 4) && in.Skip(4) &&
									 in.Value(entry.m_TimingBegin) && in.Value(entry.m_TimingDuration);
							if (!ok)
								return Fail(kWho, messages, "File truncated: Cannot read Entry");
							entryIndices.PushBack(index & ~kIndexHasMemory);
							timer.End(Phase_Entry);
						}
						timer.End(Phase_Record);
					}
					timer.End(Phase_Node);
				}
				timer.End(Phase_Nodes);

				timer.Begin(Phase_Descs);
				u32 descriptorCount = 0;
				if (!in.Value(descriptorCount))
					return Fail(kWho, messages, "File truncated: Cannot read Descriptors");
				if (descriptorCount >= kMaxDescriptors)
					return Fail(kWho, messages, "Corrupt file: Too many Descriptors");
				// A descriptor takes at least 22 bytes (colour, flags and two empty texts).
				if ((u64)descriptorCount * 22 > in.Remaining())
					return Fail(kWho, messages, "File truncated: Cannot read Descriptor");
				descriptors.Clear();
				if (!descriptors.m_Descriptors.Reserve(descriptorCount) || !descriptors.m_Names.Resize(2 * descriptorCount))
					return Fail(kWho, messages, "Out of memory: Descriptor arrays");
				for (u32 i = 0; i < descriptorCount; ++i)
				{
					SNodeDescriptor* descriptor = (SNodeDescriptor*)QZ_MALLOC(sizeof(SNodeDescriptor));
					if (descriptor == nullptr)
						return Fail(kWho, messages, "Out of memory: Descriptor node");
					new (descriptor) SNodeDescriptor(nullptr, nullptr, SColor{0, 0, 0, 0}, 0);
					descriptors.m_Descriptors.PushBack(descriptor);
					float color[4];
					u32 flags = 0;
					CString& fileAndFunction = descriptors.m_Names[2 * i];
					CString& name = descriptors.m_Names[2 * i + 1];
					const bool ok = newEntries ? in.Bytes(color, 16) && in.Value(flags) && in.PString(fileAndFunction) &&
													 in.PString(name)
											   : in.Bytes(color, 16) && in.PString(fileAndFunction) && in.Value(flags) &&
													 in.PString(name);
					if (!ok)
						return Fail(kWho, messages, "File truncated: Cannot read Descriptor");
					new (descriptor) SNodeDescriptor(name.TextOrEmpty(),
													 fileAndFunction.TextOrEmpty(),
													 SColor{color[0], color[1], color[2], color[3]}, flags);
				}
				timer.End(Phase_Descs);

				timer.Begin(Phase_PatchDescs);
				u32 next = 0;
				for (u32 n = 0; n < nodeCount; ++n)
				{
					for (u32 d = 0; d < records[n].m_NodesCount; ++d)
					{
						SEntryList& list = records[n].m_Nodes[d];
						for (u32 e = 0; e < list.m_Count; ++e)
						{
							const u32 index = entryIndices[next++];
							if (index >= descriptorCount)
								return Fail(kWho, messages, "Corrupt file: Invalid Descriptor index");
							list.m_Data[e].m_Descriptor = descriptors.m_Descriptors[index];
						}
					}
				}
				timer.End(Phase_PatchDescs);
				if (!report.FromSThreadProfileRecord(records, nodeCount))
					return Fail(kWho, messages, "Out of memory: Nodes");
				return true;
			}
		}

		bool ReadProfileReport(CStreamReadOnly& stream, CProfilerReport& report, CSerializedNodeDescriptors& descriptors,
							   CMessageStream* messages)
		{
			const u64 size = stream.SizeInBytes();
			if (size <= 4)
			{
				CLog::Log(CLog::Level_Error, CProfilerInternals::LogClass(), "ReadProfileReport: stream too small to be a valid stream");
				return false;
			}
			if (size > 0xFFFFFFFEull)
			{
				CLog::Log(CLog::Level_Error, CProfilerInternals::LogClass(), "ReadProfileReport: stream way too large (%lld)!",
						  (long long)size);
				return false;
			}
			u8* data = (u8*)QZ_MALLOC(size);
			if (data == nullptr)
				return Fail("_ReadProfileReport", messages, "Out of memory: Nodes");
			const u64 read = stream.Read(data, size);
			if (read < 5)
			{
				QZ_FREE(data);
				CLog::Log(CLog::Level_Error, CProfilerInternals::LogClass(), "ReadProfileReport: could not read enough from the stream");
				return false;
			}
			SPhaseTimer timer;
			timer.Begin(Phase_Read);
			CReader in(data, read);
			const bool ok = ReadFromMemory(in, report, descriptors, messages, timer);
			timer.End(Phase_Read);
			QZ_FREE(data);
			if (!ok)
				descriptors.Clear();
			timer.Publish(report.m_CyclesToSeconds);
			return ok;
		}

		bool ReadProfileReport(IFileSystem* fs, const CString& path, CProfilerReport& report,
							   CSerializedNodeDescriptors& descriptors, CMessageStream* messages)
		{
			PFileStream stream = fs != nullptr ? fs->OpenStream(path, IFileSystem::Access_Read, true) : nullptr;
			if (stream == nullptr)
			{
				CLog::Log(CLog::Level_Error, CProfilerInternals::LogClass(), "ReadProfileReport: Could not open file \"%s\"",
						  path.TextOrEmpty());
				return false;
			}
			const bool ok = ReadProfileReport(*stream, report, descriptors, messages);
			stream->Close();
			return ok;
		}

		bool DebugWriteCurrentFrameProfilerReportIFP(IFileSystem* fs, const char* path)
		{
			CProfiler* profiler = MainEngineProfiler();
			if (profiler == nullptr)
			{
				CLog::Log(CLog::Level_Warning, CProfilerInternals::LogClass(),
						  "DebugWriteCurrentFrameProfilerReportIFP \"%s\": no MainEngineProfiler", Text(path));
				return false;
			}
			if (!profiler->Active())
			{
				CLog::Log(CLog::Level_Warning, CProfilerInternals::LogClass(),
						  "DebugWriteCurrentFrameProfilerReportIFP \"%s\": MainEngineProfiler not Active()", Text(path));
				return false;
			}
			profiler->Reset();
			CProfilerReport report;
			profiler->BuildReport(&report);
			if (!WriteProfileReport(report, fs, CString(Text(path)), nullptr))
			{
				CLog::Log(CLog::Level_Warning, CProfilerInternals::LogClass(),
						  "DebugWriteCurrentFrameProfilerReportIFP \"%s\": WriteProfileReport FAILED", Text(path));
				return false;
			}
			CLog::Log(CLog::Level_Info, CProfilerInternals::LogClass(),
					  "DebugWriteCurrentFrameProfilerReportIFP \"%s\": successfully saved !", Text(path));
			return true;
		}
	}
}
