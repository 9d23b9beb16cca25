//----------------------------------------------------------------------------
// kr_log.cpp - the logging front end, log classes, the default logger, the
// log-once collections and the log module.
//----------------------------------------------------------------------------
#include "kr_log.h"

#include "kr_log_internal.h"
#include "kr_log_listeners.h"
#include "kr_hash.h"
#include "kr_main.h"
#include "layer_0/kr_buffer/kr_native_string_utils.h"
#include "layer_0/kr_containers/kr_delegates.h"
#include "layer_0/kr_mem/kr_mem.h"
#include "layer_0/kr_string/kr_string.h"
#include "layer_0/kr_thread/kr_thread_locks.h"

#include <stdio.h>
#include <string.h>

namespace QuarzelFX
{
	u32 g_LogModuleClass_Log = CLog::kInvalidLogClass;

	namespace
	{
		const char* const kLevelNames[] = {"_DBG", "INFO", "WARN", "ERR1", "ERRC", "ERIN", ""};

		struct SLogInternals
		{
			bool m_Started = false;
			PLogger m_DefaultLogger;
			PLogger m_Logger;
			TArray<PLogListener> m_GlobalListeners;
			TArray<CString> m_LogClasses; // slot i: the class name, empty when free
			u32 m_LogClassesHint = 0;
			CLog::ELogLevel m_GlobalLogLevel = CLog::Level_Info;
			CLogUniqueCollection* m_ReportsRegistry = nullptr;
		};
		SLogInternals g_Log;

		// Formats into `stack` (1024 bytes); texts of 1023 characters or more are formatted again
		// into a 32 KiB heap block, returned in `heap` (kept truncated when that allocation fails).
		const char* FormatText(char (&stack)[1024], char*& heap, const char* format, va_list args)
		{
			va_list copy;
			va_copy(copy, args);
			const u32 length = SNativeStringUtils::VSPrintf(stack, sizeof(stack), format, args);
			heap = nullptr;
			if (length >= 1023)
			{
				heap = (char*)QZ_MALLOC(32768);
				if (heap != nullptr)
					SNativeStringUtils::VSPrintf(heap, 32768, format, copy);
			}
			va_end(copy);
			return heap != nullptr ? heap : stack;
		}
	}

	namespace
	{
		// Appends a reference (no duplicate test); nothing when the array cannot grow.
		void AddListenerTo(TArray<PLogListener>& listeners, const PLogListener& listener)
		{
			if (listener != nullptr)
				listeners.PushBack(listener);
		}

		// Removes the first occurrence, keeping the order of the others.
		void RemoveListenerFrom(TArray<PLogListener>& listeners, const PLogListener& listener)
		{
			for (u32 i = 0; i < listeners.Count(); ++i)
			{
				if (listeners[i] == listener)
				{
					listeners.Remove_AndKeepOrder(i);
					return;
				}
			}
		}

		void NotifyAll(const TArray<PLogListener>& listeners, CLog::ELogLevel level, u32 logClass, const char* text)
		{
			for (u32 i = 0; i < listeners.Count(); ++i)
				listeners[i]->Notify(level, logClass, text);
		}
	}

	//------------------------------------------------------------------------
	// CLog

	void CLog::VLog(ELogLevel level, u32 logClass, const char* format, va_list args)
	{
		ILogger* logger = g_Log.m_Logger.Get();
		if (!g_Log.m_Started || logger == nullptr || format == nullptr || level < g_Log.m_GlobalLogLevel)
			return;
		char stack[1024];
		char* heap;
		const char* text = FormatText(stack, heap, format, args);
		logger->Log(level, logClass, text);
		QZ_FREE(heap);
	}

	void CLog::Log(ELogLevel level, u32 logClass, const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		VLog(level, logClass, format, args);
		va_end(args);
	}

	void CLog::Log(ELogLevel level, u32 logClass, const CString& text)
	{
		LogText(level, logClass, text.Empty() ? nullptr : text.Data());
	}

	void CLog::LogText(ELogLevel level, u32 logClass, const char* text)
	{
		ILogger* logger = g_Log.m_Logger.Get();
		if (!g_Log.m_Started || logger == nullptr || level < g_Log.m_GlobalLogLevel)
			return;
		logger->Log(level, logClass, text);
	}

	u32 CLog::RegisterLogClass(const char* name)
	{
		if (!g_Log.m_Started)
			return kInvalidLogClass;
		TArray<CString>& classes = g_Log.m_LogClasses;
		u32 slot = g_Log.m_LogClassesHint;
		while (slot < classes.Count() && !classes[slot].Empty())
			++slot;
		if (slot >= classes.Count())
		{
			slot = classes.Count();
			if (!classes.HardResize(LogInternal::GrownCapacity(slot)))
				return kInvalidLogClass;
		}
		classes[slot] = (name != nullptr && name[0] != 0) ? CString(name) : CString();
		g_Log.m_LogClassesHint = slot + 1;
		return slot;
	}

	bool CLog::UnregisterLogClass(u32 id, const char* name)
	{
		QZ_UNUSED(name);
		if (id == kInvalidLogClass || id >= g_Log.m_LogClasses.Count())
			return false;
		g_Log.m_LogClasses[id] = CString();
		if (id < g_Log.m_LogClassesHint)
			g_Log.m_LogClassesHint = id;
		return true;
	}

	const char* CLog::LogClassToString(u32 id)
	{
		if (id == kInvalidLogClass)
			id = 0;
		if (id >= g_Log.m_LogClasses.Count() || g_Log.m_LogClasses[id].Empty())
			return nullptr;
		return g_Log.m_LogClasses[id].Data();
	}

	void CLog::SetGlobalLogLevel(ELogLevel level) { g_Log.m_GlobalLogLevel = level; }

	CLog::ELogLevel CLog::GlobalLogLevel() { return g_Log.m_GlobalLogLevel; }

	void CLog::SetGlobalLogger(const PLogger& logger)
	{
		const PLogger& wanted = logger != nullptr ? logger : g_Log.m_DefaultLogger;
		if (wanted != g_Log.m_Logger)
			g_Log.m_Logger = wanted;
	}

	PLogger CLog::GlobalLogger() { return g_Log.m_Logger; }

	void CLog::AddGlobalListener(const PLogListener& listener) { AddListenerTo(g_Log.m_GlobalListeners, listener); }

	void CLog::RemoveGlobalListener(const PLogListener& listener)
	{
		RemoveListenerFrom(g_Log.m_GlobalListeners, listener);
	}

	void CLog::NotifyAllGlobalListeners(ELogLevel level, u32 logClass, const char* text)
	{
		NotifyAll(g_Log.m_GlobalListeners, level, logClass, text);
	}

	void CLog::LogModuleBootMessage(EModuleBootMode mode, u32 logClass, const char* name)
	{
		ILogger* logger = g_Log.m_Logger.Get();
		if (g_Log.m_Started && logger != nullptr)
			logger->LogModuleBootMessage(mode, logClass, name);
	}

	void CLog::LogCoreDllBootMessage(const char* text)
	{
		ILogger* logger = g_Log.m_Logger.Get();
		if (g_Log.m_Started && logger != nullptr)
			logger->LogCoreDllBootMessage(text);
	}

	bool CLog::Started() { return g_Log.m_Started; }

	const char* CLog::LevelName(ELogLevel level)
	{
		return (u32)level < QZ_ARRAY_COUNT(kLevelNames) ? kLevelNames[level] : "";
	}

	//------------------------------------------------------------------------
	// CBaseLogger

	void CBaseLogger::AddListener(const PLogListener& listener) { AddListenerTo(m_Listeners, listener); }

	void CBaseLogger::RemoveListener(const PLogListener& listener) { RemoveListenerFrom(m_Listeners, listener); }

	void CBaseLogger::NotifyAllListeners(CLog::ELogLevel level, u32 logClass, const char* text)
	{
		NotifyAll(m_Listeners, level, logClass, text);
		CLog::NotifyAllGlobalListeners(level, logClass, text);
	}

	void CBaseLogger::Log(CLog::ELogLevel level, u32 logClass, const char* text)
	{
		NotifyAllListeners(level, logClass, text);
	}

	void CBaseLogger::LogModuleBootMessage(CLog::EModuleBootMode mode, u32 logClass, const char* name)
	{
		QZ_UNUSED(logClass);
		if ((u32)mode > CLog::MBoot_ShutdownEnd)
			return;
		if (mode == CLog::MBoot_StartupBegin || mode == CLog::MBoot_ShutdownBegin)
		{
			m_BootAccumulatedTime = 0.0;
			m_BootStartTime = LogInternal::WallClockSeconds();
			m_MemFootprint = CMemStats::RealFootprint();
			return;
		}
		const double elapsed = LogInternal::WallClockSeconds() - m_BootStartTime + m_BootAccumulatedTime;
		const int usec = (int)((float)elapsed * 1000000.0f);
		const u64 footprint = CMemStats::RealFootprint();
		const u32 bytes = (u32)footprint - (u32)m_MemFootprint;
		const int totalKb = (int)(footprint >> 10);
		char text[256];
		snprintf(text, sizeof(text),
				 mode == CLog::MBoot_StartupEnd ? "[%-25s]:Startup  %8d usec %9d bytes %6d KbTotal"
												: "[%-25s]:Shutdown %8d usec %9d bytes %6d KbTotal",
				 name != nullptr ? name : "", usec, (int)bytes, totalKb);
		NotifyAllListeners(CLog::Level_Info, CLog::kLogClassBoot, text);
	}

	void CBaseLogger::LogCoreDllBootMessage(const char* text)
	{
		NotifyAllListeners(CLog::Level_Info, CLog::kLogClassBoot, text);
	}

	//------------------------------------------------------------------------
	// Log-once collections: an open-addressing map keyed by the name, probed
	// pseudo-quadratically (steps 1, 2, 3 ...) over a power-of-two capacity.

	namespace
	{
		typedef Threads::TScopedLock<Threads::CCriticalSection> CRegistryLock;
	}

	struct CLogUniqueCollection::SRegistry
	{
		Threads::CCriticalSection m_Lock;
		TArray<SLogUniqueEntry> m_Slots; // power-of-two count (or none); a slot is free when its name is empty
		u32 m_Count = 0;
		bool m_LogFirst = false;

		// Murmur3 of the name bytes, seeded with the byte length.
		static u32 Hash(const char* name, u32 length) { return CRawHasher_Murmur3::Hash(name, length, length); }

		// The slot holding `name`, or the free slot where it would go.
		static SLogUniqueEntry& Probe(TArray<SLogUniqueEntry>& slots, const char* name, u32 length, u32 hash)
		{
			const u32 mask = slots.Count() - 1;
			u32 index = hash & mask;
			for (u32 step = 1;; ++step)
			{
				SLogUniqueEntry& slot = slots[index];
				if (slot.m_Name.Empty() ||
					(slot.m_Name.Length() == length && memcmp(slot.m_Name.Data(), name, length) == 0))
					return slot;
				index = (index + step) & mask;
			}
		}

		bool Grow()
		{
			const u32 capacity = m_Slots.Count() * 2 > 32 ? m_Slots.Count() * 2 : 32;
			TArray<SLogUniqueEntry> slots;
			if (!slots.HardResize(capacity))
				return false;
			for (u32 i = 0; i < m_Slots.Count(); ++i)
			{
				SLogUniqueEntry& entry = m_Slots[i];
				if (entry.m_Name.Empty())
					continue;
				const u32 length = entry.m_Name.Length();
				Probe(slots, entry.m_Name.Data(), length, Hash(entry.m_Name.Data(), length)) = std::move(entry);
			}
			m_Slots = std::move(slots);
			return true;
		}

		void Clear()
		{
			m_Slots.Clean();
			m_Count = 0;
		}
	};

	CLogUniqueCollection::CLogUniqueCollection(bool logFirst) : m_Registry(QZ_NEW(SRegistry)())
	{
		if (m_Registry != nullptr)
			m_Registry->m_LogFirst = logFirst;
	}

	CLogUniqueCollection::~CLogUniqueCollection()
	{
		if (m_Registry != nullptr)
			m_Registry->Clear();
		QZ_DELETE(m_Registry);
	}

	void CLogUniqueCollection::Touch(const char* location, const char* name)
	{
		if (m_Registry == nullptr || name == nullptr || name[0] == 0)
			return;
		if (location == nullptr)
			location = "";
		const u32 length = (u32)strlen(name);
		const u32 hash = SRegistry::Hash(name, length);
		{
			CRegistryLock lock(m_Registry->m_Lock);
			if (m_Registry->m_Count != 0)
			{
				SLogUniqueEntry& entry = SRegistry::Probe(m_Registry->m_Slots, name, length, hash);
				if (!entry.m_Name.Empty())
				{
					++entry.m_HitCount;
					return;
				}
			}
			if (2 * m_Registry->m_Count + 1 > m_Registry->m_Slots.Count() && !m_Registry->Grow())
				return;
			SLogUniqueEntry& slot = SRegistry::Probe(m_Registry->m_Slots, name, length, hash);
			slot.m_Name = CString(name, length);
			if (slot.m_Name.Empty())
				return; // no memory for the name
			slot.m_Location = CString(location);
			slot.m_HitCount = 1;
			++m_Registry->m_Count;
		}
		if (m_Registry->m_LogFirst)
			CLog::Log(CLog::Level_Info, g_LogModuleClass_Log, "%s : %s", location, name);
	}

	void CLogUniqueCollection::Touch(const char* location, const char* format, va_list args)
	{
		if (m_Registry == nullptr || format == nullptr)
			return;
		char buffer[1024];
		SNativeStringUtils::VSPrintf(buffer, sizeof(buffer), format, args);
		Touch(location, (const char*)buffer);
	}

	void CLogUniqueCollectionFormatter::operator()(const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		m_Collection->Touch(m_Location, format, args);
		va_end(args);
	}

	void CLogUniqueCollection::ClearAll()
	{
		if (m_Registry == nullptr)
			return;
		CRegistryLock lock(m_Registry->m_Lock);
		m_Registry->Clear();
	}

	void CLogUniqueCollection::MapAll(const CbMapEntry& callback)
	{
		if (m_Registry == nullptr)
			return;
		CRegistryLock lock(m_Registry->m_Lock);
		for (u32 i = 0; i < m_Registry->m_Slots.Count(); ++i)
			if (!m_Registry->m_Slots[i].m_Name.Empty())
				callback(m_Registry->m_Slots[i]);
	}

	u32 CLogUniqueCollection::Count()
	{
		if (m_Registry == nullptr)
			return 0;
		CRegistryLock lock(m_Registry->m_Lock);
		return m_Registry->m_Count;
	}

	CLogUniqueCollection* CLogReportsRegistry::Registry() { return g_Log.m_ReportsRegistry; }

	//------------------------------------------------------------------------
	// Log module (third kernel module)

	namespace
	{
		void LogModuleStop()
		{
			CLog::LogModuleBootMessage(CLog::MBoot_ShutdownBegin, g_LogModuleClass_Log, "Kernel|Log");
			QZ_DELETE(g_Log.m_ReportsRegistry);
			g_Log.m_ReportsRegistry = nullptr;
			CLog::LogModuleBootMessage(CLog::MBoot_ShutdownEnd, g_LogModuleClass_Log, "Kernel|Log");
			CLog::UnregisterLogClass(g_LogModuleClass_Log, "Kernel|Log");
			g_LogModuleClass_Log = CLog::kInvalidLogClass;
			g_Log.m_GlobalListeners.Clean();
			g_Log.m_Logger.Clear();
			g_Log.m_DefaultLogger.Clear();
			g_Log.m_LogClasses.Clean();
			g_Log.m_LogClassesHint = 0;
			g_Log.m_GlobalLogLevel = CLog::Level_Info;
			g_Log.m_Started = false;
		}

		bool LogModuleStart(const CQZKernelBase::Config& config)
		{
			g_Log.m_Started = true;
			g_Log.m_GlobalLogLevel = CLog::Level_Info;
			const u32 unknownClass = CLog::RegisterLogClass("???");
			const u32 bootClass = CLog::RegisterLogClass("BOOT");
			if (unknownClass != 0 || bootClass != CLog::kLogClassBoot)
			{
				QZ_ASSERT_NOT_REACHED();
				return false;
			}
			g_Log.m_DefaultLogger = QZ_NEW(CBaseLogger)();
			if (g_Log.m_DefaultLogger == nullptr)
				return false;
			g_Log.m_Logger = g_Log.m_DefaultLogger;
			if (config.m_AddDefaultLogListeners != nullptr)
				config.m_AddDefaultLogListeners(config.m_UserHandle);
			else
			{
				CLog::AddGlobalListener(PLogListener(QZ_NEW(CLogListenerFile)("quarzel.htm", "quarzel-engine logfile")));
				CLog::AddGlobalListener(PLogListener(QZ_NEW(CLogListenerDebug)()));
			}
			g_LogModuleClass_Log = CLog::RegisterLogClass("Kernel|Log");
			CLog::LogModuleBootMessage(CLog::MBoot_StartupBegin, g_LogModuleClass_Log, "Kernel|Log");
			g_Log.m_ReportsRegistry = QZ_NEW(CLogUniqueCollection)(false);
			CLog::LogModuleBootMessage(CLog::MBoot_StartupEnd, g_LogModuleClass_Log, "Kernel|Log");
			return true;
		}

		void LogModuleShutdown()
		{
			if (g_Log.m_Started)
				LogModuleStop();
		}
	}

	CKernelBootableModule g_BootableModule_Log(nullptr, nullptr, &LogModuleStart, &LogModuleShutdown);
}
