//----------------------------------------------------------------------------
// kr_profiler_report.h - profile report files (".qzpr"): one CProfilerReport
// written in binary, its node descriptors once each at the end, referred to by
// index. The reader accepts versions 0 to 3, bounds every count by the bytes
// that remain, and creates the descriptors anew (owned by a
// CSerializedNodeDescriptors).
//
//   "QZPR" | u32 version | canary (v2+) | u64 cycles start | f64 cycles to seconds
//   u32 N, N x node { u32 freed, u32 allocated, u32 L, L x { u32 E, E x entry } }
//   u32 D, D x descriptor
//   entry (v3):  u64 begin | u32 duration | u32 index (bit 31: packed memory field follows) [| u16 u16]
//   entry (v0-2): u32 index | u16 u16 | 4 unused | u64 begin | u32 duration
//   descriptor (v3): 4 x f32 colour | u32 flags | PString file-and-function | PString name
//   descriptor (v0-2): 4 x f32 colour | PString file-and-function | u32 flags | PString name
// Threads: the functions are reentrant; the reader's phase statistics are locked.
//----------------------------------------------------------------------------
#pragma once

#include "kr_messages.h"
#include "kr_streams.h"
#include "layer_0/kr_containers/kr_containers.h"
#include "layer_1/kr_profiler/kr_profiler.h"

namespace QuarzelFX
{
	class IFileSystem;

	namespace Profiler
	{
		enum EQZPRVersion : u32
		{
			QZPR_Version0 = 1,
			QZPR_AddCheckForEolConversion = 2,
			QZPR_FixedBadNodeRectordWrites = 3,
			QZPR_NextVersion = 4,
			QZPR_LastestVersion = QZPR_NextVersion - 1,
		};

		// Descriptors created by the reader, with the texts they point into.
		class CSerializedNodeDescriptors
		{
		public:
			CSerializedNodeDescriptors() {}
			~CSerializedNodeDescriptors() { Clear(); }
			CSerializedNodeDescriptors(const CSerializedNodeDescriptors&) = delete;
			CSerializedNodeDescriptors& operator=(const CSerializedNodeDescriptors&) = delete;

			void Clear();
			TMemoryView<SNodeDescriptor* const> Descriptors() const { return m_Descriptors.View(); }
			TMemoryView<const CString> Names() const { return m_Names.View(); }

			// Reader's access.
			TArray<SNodeDescriptor*> m_Descriptors;
			TArray<CString> m_Names; // 2i: descriptor i's file-and-function, 2i + 1: its name
		};

		bool WriteProfileReport(const CProfilerReport& report, CStream& stream, CMessageStream* messages);
		bool WriteProfileReport(const CProfilerReport& report, IFileSystem* fs, const CString& path,
								CMessageStream* messages);
		bool ReadProfileReport(CStreamReadOnly& stream, CProfilerReport& report, CSerializedNodeDescriptors& descriptors,
							   CMessageStream* messages);
		bool ReadProfileReport(IFileSystem* fs, const CString& path, CProfilerReport& report,
							   CSerializedNodeDescriptors& descriptors, CMessageStream* messages);
		// Writes the main profiler's last complete frame to `path` (a physical path).
		bool DebugWriteCurrentFrameProfilerReportIFP(IFileSystem* fs, const char* path);
	}
}
