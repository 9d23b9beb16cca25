//----------------------------------------------------------------------------
// qz_test_main.cpp - main() of every library's test binary: installs the test
// assert catcher and runs the tests.
//----------------------------------------------------------------------------
#include "qz_test_support.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
	::testing::InitGoogleTest(&argc, argv);
	QuarzelFX::Assert::SetCatcher(&QuarzelFX::Testing::TestAssertCatcher);
	return RUN_ALL_TESTS();
}
