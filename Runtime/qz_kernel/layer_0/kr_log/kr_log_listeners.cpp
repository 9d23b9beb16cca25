//----------------------------------------------------------------------------
// kr_log_listeners.cpp - console and log-file listeners.
//----------------------------------------------------------------------------
#include "kr_log_listeners.h"

#include "kr_log_internal.h"
#include "kr_version.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <atomic>
#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		const char* const kLevelColours[] = {
			"\033[1;32m", // Debug: bold green
			"\033[1;36m", // Info: bold cyan
			"\033[1;33m", // Warning: bold yellow
			"\033[1;31m", // Error
			"\033[1;31m", // ErrorCritical
			"\033[1;31m", // ErrorInternal
		};

		std::atomic<int> g_ConsoleColour{-1}; // -1: not decided yet

		const char* ClassName(u32 logClass)
		{
			const char* name = CLog::LogClassToString(logClass);
			return name != nullptr ? name : "";
		}

		const char* const kPlainRule = "----------------------------------------------------------------------\n";

		// The HTML form of `text`: &, <, >, " and ' as entities.
		size_t EscapedLength(const char* text)
		{
			size_t length = 0;
			for (const char* c = text; *c != 0; ++c)
			{
				switch (*c)
				{
				case '&': length += 5; break;
				case '<':
				case '>': length += 4; break;
				case '"':
				case '\'': length += 6; break;
				default: length += 1; break;
				}
			}
			return length;
		}

		void EscapeInto(char* out, const char* text)
		{
			for (const char* c = text; *c != 0; ++c)
			{
				const char* entity = nullptr;
				switch (*c)
				{
				case '&': entity = "&amp;"; break;
				case '<': entity = "&lt;"; break;
				case '>': entity = "&gt;"; break;
				case '"': entity = "&quot;"; break;
				case '\'': entity = "&#39;"; break;
				default: *out++ = *c; continue;
				}
				const size_t n = strlen(entity);
				memcpy(out, entity, n);
				out += n;
			}
			*out = 0;
		}

		// An escaped copy in `stack` when it fits, else in a heap block (null when that fails).
		class CEscaped
		{
		public:
			explicit CEscaped(const char* text)
			{
				const size_t length = EscapedLength(text);
				m_Text = m_Stack;
				if (length >= sizeof(m_Stack))
				{
					m_Heap = (char*)QZ_MALLOC(length + 1);
					m_Text = m_Heap;
				}
				if (m_Text != nullptr)
					EscapeInto(m_Text, text);
			}
			~CEscaped() { QZ_FREE(m_Heap); }
			const char* Text() const { return m_Text != nullptr ? m_Text : ""; }

		private:
			char m_Stack[1024];
			char* m_Heap = nullptr;
			char* m_Text;
		};
	}

	const char* const g_LogHTML_StyleSheet =
		"body { padding: 44px 20px 20px 20px; background-color: #bbbbbb; color: #000000; "
		"font-family: Consolas, Courier; font-size: 10pt; }\n"
		".header { position: fixed; top: 0px; left: 0px; right: 0px; height: 44px; background-color: #7b8aa6; "
		"color: #ffffff; font-family: Verdana, Arial; }\n"
		".header2 { position: absolute; left: 10px; top: -16px; font-size: 72px; color: #8a98b0; }\n"
		".pagetitle { position: absolute; left: 20px; top: 10px; font-size: 22px; color: #ffffff; }\n"
		".notice { position: absolute; right: 10px; top: 30px; font-size: 10px; color: #acb6c8; text-align: right; }\n"
		".header1 { position: absolute; right: 10px; top: 0px; font-size: 30px; color: #a0acc0; "
		"text-align: right; text-decoration: none; }\n"
		".header1:hover { color: #acb6c8; }\n"
		".build { font-size: 12px; color: #eeeeee; }\n"
		".log_caller { color: #666666; }\n"
		".dll { color: #800070; }\n"
		".M { color: #000000; background-color: #DDDDDD; white-space: pre; }\n"
		".W { color: #000000; background-color: #FFAA33; white-space: pre; }\n"
		".E { color: #FFFFFF; background-color: #DD1100; white-space: pre; }\n"
		".EC { color: #FFFFFF; background-color: #DD0000; white-space: pre; }\n"
		".EI { color: #FFFFFF; background-color: #EE0000; white-space: pre; }\n"
		".EF { color: #FFFFFF; background-color: #FF0000; white-space: pre; }\n";

	//------------------------------------------------------------------------
	// Console

	void CLogListenerDebug::WriteLine(FILE* out, bool colour, CLog::ELogLevel level, const char* className,
									  const char* text)
	{
		if (text == nullptr)
			text = "";
		if (colour && (u32)level < QZ_ARRAY_COUNT(kLevelColours))
			fprintf(out, "%s[%s][%s]>\033[00m %s\n", kLevelColours[level], CLog::LevelName(level), className, text);
		else
			fprintf(out, "[%s][%s]> %s\n", CLog::LevelName(level), className, text);
	}

	void CLogListenerDebug::Notify(CLog::ELogLevel level, u32 logClass, const char* text)
	{
		int colour = g_ConsoleColour.load(std::memory_order_relaxed);
		if (colour < 0)
		{
			colour = LogInternal::StdoutIsTerminal() ? 1 : 0;
			g_ConsoleColour.store(colour, std::memory_order_relaxed);
		}
		WriteLine(stdout, colour != 0, level, ClassName(logClass), text);
	}

	//------------------------------------------------------------------------
	// Log file

	CLogListenerFile::CLogListenerFile(const char* path, const char* title)
	: CLogListenerFile(path, title, Format_HTML)
	{
	}

	CLogListenerFile::CLogListenerFile(const char* path, const char* title, EFormat format)
	: m_FileStream(nullptr), m_LogFormat(format)
	{
		if (path != nullptr)
			m_FileStream = fopen(path, "wb+");
		if (m_FileStream != nullptr)
			WriteHeader(title);
	}

	CLogListenerFile::~CLogListenerFile()
	{
		if (m_FileStream == nullptr)
			return;
		_WriteFooter();
		fflush(m_FileStream);
		fclose(m_FileStream);
	}

	void CLogListenerFile::OnAttach(ILogger* logger)
	{
		QZ_UNUSED(logger);
		if (m_FileStream == nullptr)
			return;
		fputs("ATTACHED TO LOGGER.\n", m_FileStream);
		fflush(m_FileStream);
	}

	void CLogListenerFile::OnDetach(ILogger* logger)
	{
		QZ_UNUSED(logger);
		if (m_FileStream == nullptr)
			return;
		fputs("DETACHED FROM LOGGER.\n", m_FileStream);
		fflush(m_FileStream);
	}

	void CLogListenerFile::WriteHeader(const char* title)
	{
		if (m_FileStream == nullptr)
			return;
		if (title == nullptr)
			title = "Logfile";
		if (m_LogFormat == Format_HTML)
		{
			CEscaped escapedTitle(title);
			fprintf(m_FileStream, "<html><head><title>%s</title>\n<style>%s</style>\n</head>\n<body>\n<div class=header id=header>\n",
					escapedTitle.Text(), g_LogHTML_StyleSheet);
			fprintf(m_FileStream, "\t<a class=header1 id=header1 href=\"#footer\">&#9660;</a>\n");
			fprintf(m_FileStream, "\t<div class=notice id=notice align=right>%s</div>\n", BuildInfo().m_Notice);
			fprintf(m_FileStream,
					"\t<div class=header2 id=header2>QuarzelFX</div>\n\t<div class=pagetitle id=pagetitle>QuarzelFX logfile. "
					"<font class=build>Build %s, %s</font></i></div>\n</div><div class=M><center>... STARTUP "
					"...</center></div>\n",
					BuildInfo().m_VersionLongName, BuildInfo().m_LongInfo);
		}
		else
		{
			fprintf(m_FileStream, "%s- QuarzelFX %s\n- Build Version: %s %s\n- Build Info: %s\n%s", kPlainRule, title,
					BuildInfo().m_VersionLongName, BuildInfo().m_Notice, BuildInfo().m_LongInfo,
					kPlainRule);
		}
		fflush(m_FileStream);
	}

	void CLogListenerFile::_WriteFooter()
	{
		if (m_LogFormat == Format_HTML)
			fputs("<div class=M><center>... SHUTDOWN ...</center></div></body></html>\n", m_FileStream);
		else
			fprintf(m_FileStream, "%s- logging stopped...\n%s", kPlainRule, kPlainRule);
	}

	void CLogListenerFile::WriteFooter()
	{
		if (m_FileStream == nullptr)
			return;
		_WriteFooter();
		fflush(m_FileStream);
	}

	void CLogListenerFile::Notify(CLog::ELogLevel level, u32 logClass, const char* text)
	{
		if (m_FileStream == nullptr)
			return;
		if (text == nullptr)
			text = "";
		const char* className = ClassName(logClass);
		if (m_LogFormat == Format_PlainText)
			fprintf(m_FileStream, "[%s]> %s\n", className, text);
		else
		{
			const char* divClass;
			switch (level)
			{
			case CLog::Level_Debug:
			case CLog::Level_Info: divClass = "M"; break;
			case CLog::Level_Warning: divClass = "W"; break;
			case CLog::Level_Error: divClass = "E"; break;
			case CLog::Level_ErrorCritical: divClass = "EC"; break;
			case CLog::Level_ErrorInternal: divClass = "EI"; break;
			default: divClass = "EF"; break;
			}
			CEscaped escapedClass(className);
			CEscaped escapedText(text);
			fprintf(m_FileStream, "<div class=%s>[%s]> %s</div>\n", divClass, escapedClass.Text(),
					escapedText.Text());
		}
		fflush(m_FileStream);
	}
}
