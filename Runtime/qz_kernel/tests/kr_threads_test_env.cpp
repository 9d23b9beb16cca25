#include "kr_threads_test_env.h"

#include "layer_0/kr_thread/kr_thread.h"
#include "layer_0/kr_timers/kr_timers.h"
#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"
#include "layer_1/kr_profiler/kr_profiler.h"

#include <gtest/gtest.h>

#include <mutex>

namespace QuarzelFX
{
	namespace Testing
	{
		namespace
		{
			bool g_StartedHere = false;

			class CThreadModulesEnvironment : public ::testing::Environment
			{
			public:
				void TearDown() override
				{
					if (!g_StartedHere)
						return;
					CProfilerInternals::Shutdown();
					CCapsCpuInternals::Shutdown();
					CThreadsInternals::Shutdown();
					CTimersInternals::Shutdown();
				}
			};

			::testing::Environment* const g_Env = ::testing::AddGlobalTestEnvironment(new CThreadModulesEnvironment);
		}

		void EnsureThreadModulesStarted()
		{
			static std::once_flag once;
			std::call_once(once, [] {
				if (CThreadsInternals::Started())
					return;
				g_StartedHere = true;
				CTimersInternals::Startup();
				CThreadsInternals::Startup(0, nullptr, nullptr);
				CCapsCpuInternals::Startup(nullptr);
				CProfilerInternals::Startup(Profiler::SRecorderConfig());
			});
		}
	}
}
