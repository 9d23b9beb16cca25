//----------------------------------------------------------------------------
// kr_log.h - levelled logging by log class.
// A message is a level, a log class id and a text. Messages below the global
// level are dropped; the others are formatted and handed to the global logger
// (an ILogger), which notifies its own listeners, then the global listeners.
// Log classes are small ids registered by name ("Kernel|Mem"); the invalid id
// (all ones) shows as the class of slot 0, "???". Logging works while the log
// module (third kernel module) runs; before and after, every call is dropped.
//
//   CLog::Log(CLog::Level_Warning, g_LogModuleClass_Foo, "bad value %d", v);
//
// Threads: Log() from any thread; listeners, loggers and classes change on the
// start-up thread (module start-up and shutdown).
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "kr_refptr.h"
#include "layer_0/kr_containers/kr_containers_array.h"
#include "layer_0/kr_string/kr_string.h"

#include <stdarg.h>

namespace QuarzelFX
{
	class ILogger;
	class ILogListener;
	template <typename Signature>
	class FastDelegate; // layer_0/kr_containers/kr_delegates.h
	typedef TRefPtr<ILogger> PLogger;
	typedef TRefPtr<ILogListener> PLogListener;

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

		enum EModuleBootMode : u32
		{
			MBoot_StartupBegin = 0,
			MBoot_StartupEnd = 1,
			MBoot_ShutdownBegin = 2,
			MBoot_ShutdownEnd = 3,
		};

		static constexpr u32 kInvalidLogClass = 0xFFFFFFFFu;
		static constexpr u32 kLogClassBoot = 1; // "BOOT"

		static void Log(ELogLevel level, u32 logClass, const char* format, ...) QZ_PRINTF_FORMAT(3, 4);
		static void VLog(ELogLevel level, u32 logClass, const char* format, va_list args);
		// The string's characters as they are (no formatting); an empty string passes null.
		static void Log(ELogLevel level, u32 logClass, const CString& text);
		// The text as it is (no formatting); null for no text.
		static void LogText(ELogLevel level, u32 logClass, const char* text);

		// Returns the class id, or the invalid id when no slot can be had.
		static u32 RegisterLogClass(const char* name);
		// False for the invalid id (or an id out of range). `name` is not used.
		static bool UnregisterLogClass(u32 id, const char* name);
		// The invalid id gives slot 0's name ("???"); an empty slot gives null.
		static const char* LogClassToString(u32 id);

		static void SetGlobalLogLevel(ELogLevel level);
		static ELogLevel GlobalLogLevel();
		// Null selects the default logger.
		static void SetGlobalLogger(const PLogger& logger);
		static PLogger GlobalLogger();
		static void AddGlobalListener(const PLogListener& listener);
		static void RemoveGlobalListener(const PLogListener& listener);
		static void NotifyAllGlobalListeners(ELogLevel level, u32 logClass, const char* text);

		// Boot messages ignore the global level.
		static void LogModuleBootMessage(EModuleBootMode mode, u32 logClass, const char* name);
		static void LogCoreDllBootMessage(const char* text);

		static bool Started();
		static const char* LevelName(ELogLevel level); // "_DBG", "INFO", ...; "" for Level_None
	};

	class ILogListener : public CRefCountedObject
	{
	public:
		virtual void OnAttach(ILogger* logger) { QZ_UNUSED(logger); }
		virtual void OnDetach(ILogger* logger) { QZ_UNUSED(logger); }
		// Called from whichever thread logs, possibly several at once.
		virtual void Notify(CLog::ELogLevel level, u32 logClass, const char* text) = 0;
	};

	class ILogger : public CRefCountedObject
	{
	public:
		virtual void AddListener(const PLogListener& listener) = 0;
		virtual void RemoveListener(const PLogListener& listener) = 0;
		virtual void Log(CLog::ELogLevel level, u32 logClass, const char* text) = 0;
		virtual void LogModuleBootMessage(CLog::EModuleBootMode mode, u32 logClass, const char* name) = 0;
		virtual void LogCoreDllBootMessage(const char* text) = 0;
	};

	// The default logger: its own listeners, then the global ones; boot-message timing.
	class CBaseLogger : public ILogger
	{
	public:
		void AddListener(const PLogListener& listener) override;
		void RemoveListener(const PLogListener& listener) override;
		void Log(CLog::ELogLevel level, u32 logClass, const char* text) override;
		void LogModuleBootMessage(CLog::EModuleBootMode mode, u32 logClass, const char* name) override;
		void LogCoreDllBootMessage(const char* text) override;
		void NotifyAllListeners(CLog::ELogLevel level, u32 logClass, const char* text);

	private:
		TArray<PLogListener> m_Listeners;
		double m_BootStartTime = 0.0;
		double m_BootAccumulatedTime = 0.0;
		u64 m_MemFootprint = 0;
	};

	// A log-once collection: counts repeated reports of the same name. Entries are told apart
	// by their name; the location of the first report is kept.
	struct SLogUniqueEntry
	{
		CString m_Location;
		CString m_Name; // empty: a free slot of the map
		s32 m_HitCount = 0;
	};

	class CLogUniqueCollection;

	class CLogUniqueCollectionFormatter
	{
	public:
		CLogUniqueCollectionFormatter(CLogUniqueCollection* collection, const char* location)
		: m_Collection(collection), m_Location(location)
		{
		}
		void operator()(const char* format, ...) QZ_PRINTF_FORMAT(2, 3);

	private:
		CLogUniqueCollection* m_Collection;
		const char* m_Location;
	};

	class CLogUniqueCollection
	{
	public:
		typedef FastDelegate<void(const SLogUniqueEntry&)> CbMapEntry;

		// `logFirst`: the first touch of a name logs "location : name" (Info, "Kernel|Log").
		explicit CLogUniqueCollection(bool logFirst);
		~CLogUniqueCollection();
		CLogUniqueCollection(const CLogUniqueCollection&) = delete;
		CLogUniqueCollection& operator=(const CLogUniqueCollection&) = delete;

		void Touch(const char* location, const char* name);
		void Touch(const char* location, const char* format, va_list args);
		CLogUniqueCollectionFormatter Touch(const char* location) { return CLogUniqueCollectionFormatter(this, location); }
		void ClearAll();
		// Calls `callback` on every entry, under the collection's lock.
		void MapAll(const CbMapEntry& callback);
		u32 Count();

	private:
		struct SRegistry;
		SRegistry* m_Registry; // null when it could not be allocated: every call is ignored
	};

	// The log module's log-once collection (first reports not logged).
	class CLogReportsRegistry
	{
	public:
		static CLogUniqueCollection* Registry(); // null outside the log module's life
	};

	extern u32 g_LogModuleClass_Log; // "Kernel|Log"
}
