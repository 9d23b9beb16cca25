//----------------------------------------------------------------------------
// host_test_support.h - helpers shared by the host tests: a log listener that
// keeps the lines at or above a level, reading a whole file, and a fixture
// that stops the test kernel so that a test can run a start-up of its own in
// a fresh current folder.
//----------------------------------------------------------------------------
#pragma once

#include "qz_test_support.h"

#include "kr_main.h"
#include "layer_0/kr_log/kr_log.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace HostTests
{
	class CCapturedLog : public QuarzelFX::ILogListener
	{
	public:
		explicit CCapturedLog(QuarzelFX::CLog::ELogLevel minLevel) : m_MinLevel(minLevel) {}
		void Notify(QuarzelFX::CLog::ELogLevel level, QuarzelFX::u32, const char* text) override
		{
			std::lock_guard<std::mutex> lock(m_Lock);
			if (level >= m_MinLevel)
				m_Lines.push_back(text != nullptr ? text : "");
		}
		std::vector<std::string> Lines()
		{
			std::lock_guard<std::mutex> lock(m_Lock);
			return m_Lines;
		}
		bool Has(const std::string& line)
		{
			for (const std::string& l : Lines())
				if (l == line)
					return true;
			return false;
		}

	private:
		QuarzelFX::CLog::ELogLevel m_MinLevel;
		std::mutex m_Lock;
		std::vector<std::string> m_Lines;
	};
	typedef QuarzelFX::TRefPtr<CCapturedLog> PCapturedLog;

	inline std::string ReadFile(const std::string& path)
	{
		std::ifstream in(path, std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}

	// Stops the test kernel and enters a new temporary folder; afterwards the test kernel runs
	// again (with the test assert catcher) in the previous folder.
	class CStoppedTestKernel : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			char pattern[] = "/tmp/qz_host_XXXXXX";
			m_Dir = mkdtemp(pattern);
			char cwd[4096];
			ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
			m_PreviousDir = cwd;
			ASSERT_EQ(0, chdir(m_Dir.c_str()));
			ASSERT_TRUE(QuarzelFX::TQZLibrary<QuarzelFX::CQZKernelBase>::Shutdown());
		}
		void TearDown() override
		{
			EXPECT_FALSE(QuarzelFX::TQZLibrary<QuarzelFX::CQZKernelBase>::Started());
			EXPECT_TRUE(QuarzelFX::TQZLibrary<QuarzelFX::CQZKernelBase>::Startup(QuarzelFX::Testing::KernelTestConfig()));
			QuarzelFX::Assert::SetCatcher(&QuarzelFX::Testing::TestAssertCatcher);
			EXPECT_EQ(0, chdir(m_PreviousDir.c_str()));
			(void)system(("rm -rf '" + m_Dir + "'").c_str());
		}
		std::string m_Dir;
		std::string m_PreviousDir;
	};
}
