//----------------------------------------------------------------------------
// UnityPluginLog.cpp - the log stack listener.
//----------------------------------------------------------------------------
#include "UnityPluginLog.h"

using namespace QuarzelFX;

namespace QZFX
{
	namespace
	{
		u32 g_LogClass = CLog::kInvalidLogClass;

		struct SLockScope
		{
			Threads::CCriticalSection& m_Lock;
			explicit SLockScope(Threads::CCriticalSection& lock) : m_Lock(lock) { m_Lock.Lock(); }
			~SLockScope() { m_Lock.Unlock(); }
		};
	}

	u32 LogClass() { return g_LogClass; }

	void SetLogClass(u32 logClass) { g_LogClass = logClass; }

	const char* GetPrefixFromLogLevel(int level)
	{
		static const char* const kPrefixes[] = {"[DEBUG] ", "[INFO] ", "[WARN] ", "[ERROR] ", "[CRITICAL ERROR] ",
												"[INTERNAL] "};
		return level >= 0 && level < (int)QZ_ARRAY_COUNT(kPrefixes) ? kPrefixes[level] : "[???] ";
	}

	CUnityLog::CUnityLog() : m_MaxLogsCount(512), m_CurrentLogWrite(&m_LogStackMain), m_IgnoreLogs(false) {}

	CUnityLog::~CUnityLog() {}

	void CUnityLog::_Bound(TArray<SQuarzelLogData>& list)
	{
		if (!list.Empty() && list.Count() >= m_MaxLogsCount)
		{
			const u32 drop = list.Count() - (m_MaxLogsCount > 0 ? m_MaxLogsCount - 1 : 0);
			list.Remove_AndKeepOrder(0, drop);
		}
	}

	void CUnityLog::_Append(TArray<SQuarzelLogData>& list, CLog::ELogLevel level, const CString& message)
	{
		SQuarzelLogData line;
		line.m_Message = message;
		line.m_Level = level;
		list.PushBack(line);
	}

	void CUnityLog::Notify(CLog::ELogLevel level, u32 logClass, const char* message)
	{
		QZ_UNUSED(logClass);
		SLockScope lock(m_Lock);
		_Bound(*m_CurrentLogWrite);
		if (m_MaxLogsCount != 0 && !m_IgnoreLogs)
			_Append(*m_CurrentLogWrite, level, message != nullptr ? CString(message) : CString());
	}

	int CUnityLog::PopFront(SQuarzelLogData& out)
	{
		SLockScope lock(m_Lock);
		if (m_LogStackMain.Empty())
			return -1;
		out = m_LogStackMain[0];
		m_LogStackMain.Remove_AndKeepOrder(0);
		return (int)m_LogStackMain.Count();
	}

	u32 CUnityLog::Count()
	{
		SLockScope lock(m_Lock);
		return m_LogStackMain.Count();
	}

	void CUnityLog::SetMaxLogsCount(u32 maxLogsCount)
	{
		SLockScope lock(m_Lock);
		m_LogStackMain.Clear();
		m_LogStackTmp.Clear();
		m_MaxLogsCount = maxLogsCount;
	}

	void CUnityLog::ClearLogs()
	{
		SLockScope lock(m_Lock);
		m_LogStackMain.Clear();
		m_LogStackTmp.Clear();
	}

	void CUnityLog::StartLogs()
	{
		SLockScope lock(m_Lock);
		m_CurrentLogWrite = &m_LogStackTmp;
	}

	void CUnityLog::InvalidateLogs()
	{
		SLockScope lock(m_Lock);
		m_LogStackTmp.Clear();
		m_CurrentLogWrite = &m_LogStackMain;
	}

	void CUnityLog::ValidateLogs()
	{
		SLockScope lock(m_Lock);
		// Consecutive lines of one level merge into one line, each with its level's prefix.
		TArray<SQuarzelLogData> merged;
		for (u32 i = 0; i < m_LogStackTmp.Count();)
		{
			const CLog::ELogLevel level = m_LogStackTmp[i].m_Level;
			CString text;
			for (; i < m_LogStackTmp.Count() && m_LogStackTmp[i].m_Level == level; ++i)
			{
				text.Append(GetPrefixFromLogLevel(level));
				text.Append(m_LogStackTmp[i].m_Message);
				text.Append("\n");
			}
			_Append(merged, level, text);
		}
		m_LogStackTmp.Clear();
		m_CurrentLogWrite = &m_LogStackMain;
		_Bound(m_LogStackMain);
		for (u32 i = 0; i < merged.Count(); ++i)
			m_LogStackMain.PushBack(merged[i]);
	}

	void CUnityLog::ValidateLogsAtLevel(CLog::ELogLevel level, const CString& header)
	{
		SLockScope lock(m_Lock);
		CString text(GetPrefixFromLogLevel(level));
		text.Append(header);
		text.Append("\n");
		for (u32 i = 0; i < m_LogStackTmp.Count(); ++i)
		{
			text.Append(GetPrefixFromLogLevel(m_LogStackTmp[i].m_Level));
			text.Append(m_LogStackTmp[i].m_Message);
			text.Append("\n");
		}
		m_LogStackTmp.Clear();
		m_CurrentLogWrite = &m_LogStackMain;
		_Bound(m_LogStackMain);
		_Append(m_LogStackMain, level, text);
	}

	void CUnityLog::StartIgnoringLogs()
	{
		SLockScope lock(m_Lock);
		m_IgnoreLogs = true;
	}

	void CUnityLog::StopIgnoringLogs()
	{
		SLockScope lock(m_Lock);
		m_IgnoreLogs = false;
	}
}
