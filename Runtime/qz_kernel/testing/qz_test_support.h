//----------------------------------------------------------------------------
// qz_test_support.h - helpers shared by the tests of every library.
// Failed assertions throw SAssertFailure while a CAssertThrowScope is alive, so
// a contract check can be tested with EXPECT_THROW; elsewhere in the test run
// a failed assertion fails the current test.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "kr_main.h"
#include "layer_0/kr_assert/kr_assert.h"

#include <stdexcept>
#include <stdio.h>
#include <string>

namespace QuarzelFX
{
	namespace Testing
	{
		struct SAssertFailure : public std::runtime_error
		{
			explicit SAssertFailure(const std::string& what) : std::runtime_error(what) {}
		};

		// The whole content of a file on disk, or `ifMissing` when it cannot be opened.
		inline std::string ReadWholeFile(const std::string& path, const char* ifMissing = "")
		{
			FILE* f = fopen(path.c_str(), "rb");
			if (f == nullptr)
				return ifMissing;
			std::string content;
			char buffer[4096];
			size_t n;
			while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
				content.append(buffer, n);
			fclose(f);
			return content;
		}

		// The catcher the test main installs.
		Assert::EResult TestAssertCatcher(const char* file, const char* function, int line, const char* failed,
										  const char* expanded, const char* message);

		// While alive, failed assertions on any thread throw SAssertFailure.
		class CAssertThrowScope
		{
		public:
			CAssertThrowScope();
			~CAssertThrowScope();

		private:
			bool m_Previous;
		};

		// Number of assertions reported since the process started.
		unsigned AssertFailureCount();

		// The kernel configuration of the test binaries: the test assert catcher, and as log
		// listener only one that copies warnings and errors to the standard error stream
		// (no log file is written).
		const CQZKernelBase::Config& KernelTestConfig();
		void AddTestLogListeners(void* userHandle);
	}
}
