//----------------------------------------------------------------------------
// UnityPluginLog.h - the host's log class and the log stack the managed side
// unstacks (CUnityLog): every log line with its level in a bounded list, the
// oldest dropped first; for the asset baker it can capture the lines of one
// bake apart and publish them merged, or throw them away, and ignore lines.
// Threads: Notify from any thread; every operation takes the listener's lock.
//----------------------------------------------------------------------------
#pragma once

#include "kr_refptr.h"
#include "layer_0/kr_containers/kr_containers.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_string/kr_string.h"
#include "layer_0/kr_thread/kr_thread_locks.h"

namespace QZFX
{
	// Log class "UnityPlugin" (the invalid class until the runtime manager registers it).
	QuarzelFX::u32 LogClass();
	void SetLogClass(QuarzelFX::u32 logClass);

	struct SQuarzelLogData
	{
		QuarzelFX::CString m_Message;
		QuarzelFX::CLog::ELogLevel m_Level = QuarzelFX::CLog::Level_Info;
	};

	// The prefix of a level in merged baker logs ("[INFO] ", "[???] " for an unknown level).
	const char* GetPrefixFromLogLevel(int level);

	class CUnityLog : public QuarzelFX::ILogListener
	{
	public:
		CUnityLog();
		~CUnityLog() override;

		void Notify(QuarzelFX::CLog::ELogLevel level, QuarzelFX::u32 logClass, const char* message) override;
		// Moves the oldest line into `out`; the number of lines left, or -1 (out untouched) when empty.
		int PopFront(SQuarzelLogData& out);
		QuarzelFX::u32 Count();
		// Empties both lists, then sets the bound (0 keeps nothing).
		void SetMaxLogsCount(QuarzelFX::u32 maxLogsCount);
		void ClearLogs();

		void StartLogs();
		void ValidateLogs();
		void ValidateLogsAtLevel(QuarzelFX::CLog::ELogLevel level, const QuarzelFX::CString& header);
		void InvalidateLogs();
		void StartIgnoringLogs();
		void StopIgnoringLogs();

	private:
		void _Bound(QuarzelFX::TArray<SQuarzelLogData>& list);
		void _Append(QuarzelFX::TArray<SQuarzelLogData>& list, QuarzelFX::CLog::ELogLevel level,
					 const QuarzelFX::CString& message);

		QuarzelFX::Threads::CCriticalSection m_Lock;
		QuarzelFX::u32 m_MaxLogsCount;
		QuarzelFX::TArray<SQuarzelLogData> m_LogStackMain;
		QuarzelFX::TArray<SQuarzelLogData> m_LogStackTmp;
		QuarzelFX::TArray<SQuarzelLogData>* m_CurrentLogWrite;
		bool m_IgnoreLogs;
	};
	typedef QuarzelFX::TRefPtr<CUnityLog> PUnityLog;
}
