//----------------------------------------------------------------------------
// kr_containers_test_log.h - captures the log lines of a test scope (tests of
// the containers, message streams and streams).
//----------------------------------------------------------------------------
#pragma once

#include "layer_0/kr_log/kr_log.h"

#include <string>
#include <vector>

namespace QuarzelFX
{
	namespace Testing
	{
		struct SLoggedLine
		{
			CLog::ELogLevel m_Level;
			u32 m_Class;
			std::string m_Text;
		};

		// Adds a capturing global listener for the life of the scope.
		class CLogCapture
		{
		public:
			CLogCapture() : m_Listener(QZ_NEW(CListener)()) { CLog::AddGlobalListener(PLogListener(m_Listener.Get())); }
			~CLogCapture() { CLog::RemoveGlobalListener(PLogListener(m_Listener.Get())); }
			const std::vector<SLoggedLine>& Lines() const { return m_Listener->m_Lines; }
			// All lines, one per text line.
			std::string Text() const
			{
				std::string all;
				for (const SLoggedLine& l : Lines())
					all += l.m_Text + "\n";
				return all;
			}

		private:
			class CListener : public ILogListener
			{
			public:
				void Notify(CLog::ELogLevel level, u32 logClass, const char* text) override
				{
					m_Lines.push_back({level, logClass, text != nullptr ? text : ""});
				}
				std::vector<SLoggedLine> m_Lines;
			};
			TRefPtr<CListener> m_Listener;
		};
	}
}
