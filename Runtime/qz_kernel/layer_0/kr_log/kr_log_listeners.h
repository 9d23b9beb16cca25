//----------------------------------------------------------------------------
// kr_log_listeners.h - the kernel's log listeners: the console and the log file.
// Both write each message at once, unfiltered and unlocked (one formatted write,
// plus a flush for the file).
//----------------------------------------------------------------------------
#pragma once

#include "kr_log.h"

#include <stdio.h>

namespace QuarzelFX
{
	// Every message on the standard output: "[LEVEL][Class]> text", coloured by level
	// when the standard output is a terminal (decided once per process).
	class CLogListenerDebug : public ILogListener
	{
	public:
		void Notify(CLog::ELogLevel level, u32 logClass, const char* text) override;

		// Writes the console line to `out` (colour as given). Used by Notify.
		static void WriteLine(FILE* out, bool colour, CLog::ELogLevel level, const char* className, const char* text);
	};

	// Every message into a log file, HTML by default, between a header and a footer.
	// A file that cannot be opened makes the listener ignore every call. In the HTML
	// form the class name and the text are escaped (&, <, >, quotes) so that a message
	// cannot inject markup; the plain-text form writes them as they are.
	class CLogListenerFile : public ILogListener
	{
	public:
		enum EFormat
		{
			Format_PlainText = 0,
			Format_HTML = 1,
		};

		// Opens `path` ("wb+") and writes the header. `title` null: "Logfile".
		CLogListenerFile(const char* path, const char* title);
		CLogListenerFile(const char* path, const char* title, EFormat format);
		~CLogListenerFile() override;

		void OnAttach(ILogger* logger) override;
		void OnDetach(ILogger* logger) override;
		void Notify(CLog::ELogLevel level, u32 logClass, const char* text) override;

		void WriteHeader(const char* title);
		void WriteFooter();
		bool Opened() const { return m_FileStream != nullptr; }

	private:
		void _WriteFooter();

		FILE* m_FileStream;
		EFormat m_LogFormat;
	};

	// The log-file style sheet embedded in the HTML header.
	extern const char* const g_LogHTML_StyleSheet;
}
