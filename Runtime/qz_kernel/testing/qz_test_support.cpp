#include "qz_test_support.h"

#include "layer_0/kr_log/kr_log_listeners.h"

#include <gtest/gtest.h>

#include <atomic>

namespace QuarzelFX
{
	namespace Testing
	{
		namespace
		{
			std::atomic<bool> g_Throw{false};
			std::atomic<unsigned> g_Count{0};
		}

		Assert::EResult TestAssertCatcher(const char* file, const char* function, int line, const char* failed,
										  const char* expanded, const char* message)
		{
			QZ_UNUSED(expanded);
			g_Count.fetch_add(1);
			std::string text = std::string(file) + "(" + std::to_string(line) + ") " + function + ": " + failed +
							   " -- " + (message != nullptr ? message : "");
			if (g_Throw.load())
				throw SAssertFailure(text);
			ADD_FAILURE() << "Assertion failed: " << text;
			return Assert::Result_Skip;
		}

		CAssertThrowScope::CAssertThrowScope() : m_Previous(g_Throw.exchange(true)) {}

		CAssertThrowScope::~CAssertThrowScope() { g_Throw.store(m_Previous); }

		unsigned AssertFailureCount() { return g_Count.load(); }

		namespace
		{
			class CTestLogListener : public ILogListener
			{
			public:
				void Notify(CLog::ELogLevel level, u32 logClass, const char* text) override
				{
					if (level < CLog::Level_Warning)
						return;
					const char* name = CLog::LogClassToString(logClass);
					CLogListenerDebug::WriteLine(stderr, false, level, name != nullptr ? name : "", text);
				}
			};
		}

		void AddTestLogListeners(void* userHandle)
		{
			QZ_UNUSED(userHandle);
			CLog::AddGlobalListener(PLogListener(QZ_NEW(CTestLogListener)()));
		}

		const CQZKernelBase::Config& KernelTestConfig()
		{
			static CQZKernelBase::Config config = [] {
				CQZKernelBase::Config c(0x100000);
				c.m_AssertCatcher = &TestAssertCatcher;
				c.m_AddDefaultLogListeners = &AddTestLogListeners;
				return c;
			}();
			return config;
		}
	}
}
