//----------------------------------------------------------------------------
// kr_log.h - levelled logging by log class.
// A message is a level, a log class id and a text; messages below the global
// level are dropped, the others reach the global logger and its listeners.
// Threads: Log() from any thread; class registration on the start-up thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

#include <stdarg.h>

namespace QuarzelFX
{
	class CLog
	{
	public:
		enum ELogLevel
		{
			Level_Debug = 0,
			Level_Info = 1,
			Level_Warning = 2,
			Level_Error = 3,
			Level_ErrorCritical = 4,
			Level_ErrorInternal = 5,
			Level_None = 6,
		};

		static void Log(ELogLevel level, u32 logClass, const char* format, ...) QZ_PRINTF_FORMAT(3, 4);
		static void VLog(ELogLevel level, u32 logClass, const char* format, va_list args);

		// Returns the class id, or the invalid id (0xFFFFFFFF) when no slot can be had.
		static u32 RegisterLogClass(const char* name);
		static bool UnregisterLogClass(u32 id, const char* name);
		static const char* LogClassToString(u32 id);

		static void SetGlobalLogLevel(ELogLevel level);
		static ELogLevel GlobalLogLevel();
	};
}
