//----------------------------------------------------------------------------
// kr_messages.cpp - CMessageStream.
//----------------------------------------------------------------------------
#include "kr_messages.h"

#include "layer_0/kr_buffer/kr_native_string_utils.h"
#include "layer_0/kr_log/kr_log.h"

#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		// Never registered: messages show the class of slot 0, "???".
		const u32 g_LogModuleClass_QZKernel = CLog::kInvalidLogClass;
	}

	CMessageStream::CMessageStream(bool autoLogInDtor) : m_Flags(autoLogInDtor ? (u32)FlagsAutoLogInDtor : 0u) {}

	CMessageStream::~CMessageStream()
	{
		if ((m_Flags & (FlagsAutoLogInDtor | FlagsAutoLogDirty)) == (FlagsAutoLogInDtor | FlagsAutoLogDirty))
			Log();
	}

	u32 CMessageStream::_FlagsOfLevel(ELevel level)
	{
		switch (level)
		{
		case Warning: return FlagsHasMessages | FlagsHasWarnings | FlagsAutoLogDirty;
		case Error: return FlagsHasMessages | FlagsHasErrors | FlagsAutoLogDirty;
		default: return FlagsHasMessages | FlagsAutoLogDirty;
		}
	}

	void CMessageStream::Throw(ELevel level, const CString& message)
	{
		m_Messages.PushBack(SMessage(level, message)); // dropped when the array cannot grow
		m_Flags |= _FlagsOfLevel(level);
	}

	void CMessageStream::VThrow(ELevel level, const char* format, va_list args)
	{
		char buffer[2048];
		u32 length = 0;
		char* text = SNativeStringUtils::VAFormat(buffer, buffer + sizeof(buffer), length, format, args);
		if (text == nullptr)
		{
			// Out of memory while formatting: the level is still recorded.
			m_Flags |= _FlagsOfLevel(level);
			return;
		}
		Throw(level, CString(text, length));
		if (text != buffer)
			Mem::_RawFree(text);
	}

	void CMessageStream::Throw(ELevel level, const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		VThrow(level, format, args);
		va_end(args);
	}

	void CMessageStream::ThrowInfo(const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		VThrow(Info, format, args);
		va_end(args);
	}

	void CMessageStream::ThrowWarning(const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		VThrow(Warning, format, args);
		va_end(args);
	}

	void CMessageStream::ThrowError(const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		VThrow(Error, format, args);
		va_end(args);
	}

	CMessageStream& CMessageStream::operator+=(const CMessageStream& other)
	{
		if (&other == this)
		{
			const CMessageStream copy(other);
			return *this += copy;
		}
		m_Flags |= other.m_Flags & ~(u32)FlagsAutoLogInDtor;
		if ((other.m_Flags & FlagsHasMessages) != 0)
		{
			m_Flags |= FlagsAutoLogDirty;
			const u64 total = (u64)m_Messages.Count() + other.m_Messages.Count();
			if (total <= Containers::kMaxElementCount && m_Messages.Reserve((u32)total))
			{
				for (const SMessage& message : other.m_Messages)
					m_Messages.PushBack(message);
			}
		}
		return *this;
	}

	void CMessageStream::Clear()
	{
		m_Flags &= FlagsAutoLogInDtor;
		m_Messages.Clean();
	}

	void CMessageStream::Log(const CString& prefix) const { Log(prefix.Data()); }

	void CMessageStream::Log(const char* prefix) const
	{
		if (prefix == nullptr)
			prefix = "";
		for (const SMessage& message : m_Messages)
		{
			const CLog::ELogLevel level = message.m_Level == Error	   ? CLog::Level_Error
										  : message.m_Level == Warning ? CLog::Level_Warning
																	   : CLog::Level_Info;
			const char* line = message.m_Message.Data();
			if (line == nullptr)
				line = "";
			for (;;)
			{
				const char* end = strchr(line, '\n');
				const int length = end != nullptr ? (int)(end - line) : (int)strlen(line);
				CLog::Log(level, g_LogModuleClass_QZKernel, "%s%.*s", prefix, length, line);
				if (end == nullptr)
					break;
				line = end + 1;
			}
		}
		m_Flags &= ~(u32)FlagsAutoLogDirty;
	}
}
