//----------------------------------------------------------------------------
// hbo_stats.h - process-wide statistics of object-file traffic: files and
// objects loaded and saved, and the time spent loading, saving, reading,
// writing, linking and unlinking (whole microseconds).
// Threads: every member is atomic; Reset and Log see no consistent snapshot
// while files are being loaded or saved.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_string/kr_string.h"
#include "layer_0/kr_timers/kr_timers.h"

#include <atomic>

namespace QuarzelFX
{
	namespace HBO
	{
		class CStats
		{
		public:
			typedef std::atomic<uintptr_t> Timer;
			typedef std::atomic<u32> Counter;

			CStats() { Reset(); }
			~CStats() {}
			void Reset();
			void Log() const;
			CString BuildReport() const; // the text that Log sends

			Timer m_LoadTimeInMicroseconds;
			Timer m_SaveTimeInMicroseconds;
			Timer m_TextReadTimeInMicroseconds;
			Timer m_TextReadFieldsTimeInMicroseconds;
			Timer m_TextWriteTimeInMicroseconds;
			Timer m_BinaryReadTimeInMicroseconds;
			Timer m_BinaryReadFieldsTimeInMicroseconds;
			Timer m_BinaryReadStringsTimeInMicroseconds;
			Timer m_BinaryWriteTimeInMicroseconds;
			Timer m_BinaryWriteStringsTimeInMicroseconds;
			Timer m_LinkTimeInMicroseconds;
			Timer m_UnlinkTimeInMicroseconds;
			Timer m_VirtualLinkTimeInMicroseconds;
			Counter m_FilesLoaded;
			Counter m_FilesSaved;
			Counter m_FilesTxtRead;
			Counter m_FilesTxtWritten;
			Counter m_FilesBinRead;
			Counter m_FilesBinWritten;
			Counter m_ObjectsLoaded;
			Counter m_ObjectsSaved;
		};

		CStats* Stats();
		CString _StatLog_PrintTiming(const char* name, u32 count, u64 baseTiming);

		// Adds the wall-clock time of its scope, in whole microseconds, to one timer.
		class CScopedStatTimer
		{
		public:
			explicit CScopedStatTimer(CStats::Timer& acc) : m_Acc(acc) {}
			~CScopedStatTimer() { m_Acc.fetch_add((uintptr_t)(m_Timer.ElapsedSeconds() * 1000000.0)); }
			CScopedStatTimer(const CScopedStatTimer&) = delete;
			CScopedStatTimer& operator=(const CScopedStatTimer&) = delete;

		private:
			CStats::Timer& m_Acc;
			Timer::CTimer m_Timer;
		};
	}
}
