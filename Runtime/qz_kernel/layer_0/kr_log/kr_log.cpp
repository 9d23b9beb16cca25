//----------------------------------------------------------------------------
// kr_log.cpp - logging front end (minimal: stderr until the logger lands).
//----------------------------------------------------------------------------
#include "kr_log.h"

#include <stdio.h>
#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		CLog::ELogLevel g_GlobalLevel = CLog::Level_Info;
		const char* const kLevelNames[] = {"_DBG", "INFO", "WARN", "ERR1", "ERRC", "ERIN", ""};
		const char* g_Classes[256] = {"???", "BOOT"};
		u32 g_ClassCount = 2;
	}

	void CLog::VLog(ELogLevel level, u32 logClass, const char* format, va_list args)
	{
		if (format == nullptr || level < g_GlobalLevel || level >= Level_None)
			return;
		char buffer[1024];
		vsnprintf(buffer, sizeof(buffer), format, args);
		const char* name = LogClassToString(logClass);
		fprintf(stderr, "[%s][%s]> %s\n", kLevelNames[level], name != nullptr ? name : "", buffer);
	}

	void CLog::Log(ELogLevel level, u32 logClass, const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		VLog(level, logClass, format, args);
		va_end(args);
	}

	u32 CLog::RegisterLogClass(const char* name)
	{
		if (g_ClassCount >= QZ_ARRAY_COUNT(g_Classes))
			return 0xFFFFFFFFu;
		g_Classes[g_ClassCount] = name;
		return g_ClassCount++;
	}

	bool CLog::UnregisterLogClass(u32 id, const char* name)
	{
		QZ_UNUSED(name);
		if (id >= g_ClassCount)
			return false;
		g_Classes[id] = nullptr;
		return true;
	}

	const char* CLog::LogClassToString(u32 id)
	{
		if (id == 0xFFFFFFFFu)
			return g_Classes[0];
		return id < g_ClassCount ? g_Classes[id] : nullptr;
	}

	void CLog::SetGlobalLogLevel(ELogLevel level) { g_GlobalLevel = level; }

	CLog::ELogLevel CLog::GlobalLogLevel() { return g_GlobalLevel; }
}
