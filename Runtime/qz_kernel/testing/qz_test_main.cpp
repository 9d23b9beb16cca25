//----------------------------------------------------------------------------
// qz_test_main.cpp - main() of every library's test binary: starts the kernel
// with the test assert catcher and the test log listener, runs the tests and
// stops the kernel. Listing the tests (test discovery) does not start it, so
// that nothing but test names reaches the standard output.
//----------------------------------------------------------------------------
#include "qz_test_support.h"

#include "kr_main.h"

#include <gtest/gtest.h>

#include <stdio.h>

int main(int argc, char** argv)
{
	using namespace QuarzelFX;
	::testing::InitGoogleTest(&argc, argv);
	Assert::SetCatcher(&Testing::TestAssertCatcher);
	if (::testing::GTEST_FLAG(list_tests))
		return RUN_ALL_TESTS();
	if (!TQZLibrary<CQZKernelBase>::Startup(Testing::KernelTestConfig()))
	{
		fprintf(stderr, "The kernel did not start\n");
		return 1;
	}
	const int result = RUN_ALL_TESTS();
	TQZLibrary<CQZKernelBase>::Shutdown();
	return result;
}
