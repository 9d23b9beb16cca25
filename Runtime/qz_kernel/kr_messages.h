//----------------------------------------------------------------------------
// kr_messages.h - CMessageStream: the list of information, warning and error
// messages that loaders, compilers and builders hand back to their caller
// instead of throwing.
// The flags remember every level raised even when a message could not be
// stored, so HasErrors() stays reliable when memory runs out. A stream built
// with autoLog logs its messages at destruction when some were added since the
// last Log().
// Threads: one thread at a time per stream.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_containers/kr_containers_array.h"
#include "layer_0/kr_string/kr_string.h"

#include <stdarg.h>

namespace QuarzelFX
{
	class CMessageStream
	{
	public:
		enum ELevel
		{
			Info = 0,
			Warning = 1,
			Error = 2,
		};

		enum EFlags : u32
		{
			FlagsHasMessages = 0x1,
			FlagsHasWarnings = 0x2,
			FlagsHasErrors = 0x4,
			FlagsAutoLogInDtor = 0x10000,
			FlagsAutoLogDirty = 0x20000, // messages were added since the last Log
		};

		struct SMessage
		{
			ELevel m_Level;
			CString m_Message;

			SMessage() : m_Level(Info) {}
			SMessage(ELevel level, const CString& message) : m_Level(level), m_Message(message) {}
		};

		explicit CMessageStream(bool autoLogInDtor = false);
		~CMessageStream();
		CMessageStream(const CMessageStream& other) = default;
		CMessageStream& operator=(const CMessageStream& other) = default;

		void Throw(ELevel level, const CString& message);
		void Throw(ELevel level, const char* format, ...) QZ_PRINTF_FORMAT(3, 4);
		void VThrow(ELevel level, const char* format, va_list args);
		void ThrowInfo(const char* format, ...) QZ_PRINTF_FORMAT(2, 3);
		void ThrowWarning(const char* format, ...) QZ_PRINTF_FORMAT(2, 3);
		void ThrowError(const char* format, ...) QZ_PRINTF_FORMAT(2, 3);
		void ThrowInfo(const CString& message) { Throw(Info, message); }
		void ThrowWarning(const CString& message) { Throw(Warning, message); }
		void ThrowError(const CString& message) { Throw(Error, message); }

		// Takes the flags of `other` (except its auto-log request) and copies its messages
		// after ours; when they cannot all be stored none is.
		CMessageStream& operator+=(const CMessageStream& other);

		// Forgets every message and flag but the auto-log request.
		void Clear();
		// Logs every line of every message, each as `prefix` + line, at the message's level
		// under the kernel's log class; then the stream counts as logged.
		void Log(const CString& prefix) const;
		void Log(const char* prefix = nullptr) const;

		TMemoryView<const SMessage> Messages() const { return m_Messages.View(); }
		u32 Flags() const { return m_Flags; }
		bool Empty() const { return (m_Flags & FlagsHasMessages) == 0; }
		bool HasErrors() const { return (m_Flags & FlagsHasErrors) != 0; }
		bool HasWarnings() const { return (m_Flags & FlagsHasWarnings) != 0; }
		void ClearAutoLogDirtyBit() { m_Flags &= ~(u32)FlagsAutoLogDirty; }

	private:
		static u32 _FlagsOfLevel(ELevel level);

		mutable u32 m_Flags;
		TArray<SMessage> m_Messages;
	};
}
