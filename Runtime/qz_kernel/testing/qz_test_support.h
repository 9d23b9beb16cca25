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
#include <string>

namespace QuarzelFX
{
	namespace Testing
	{
		struct SAssertFailure : public std::runtime_error
		{
			explicit SAssertFailure(const std::string& what) : std::runtime_error(what) {}
		};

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
