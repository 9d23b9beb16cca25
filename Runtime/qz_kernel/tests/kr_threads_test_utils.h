//----------------------------------------------------------------------------
// kr_threads_test_utils.h - helpers of the threading tests.
//----------------------------------------------------------------------------
#pragma once

#include <fstream>
#include <string>

namespace QuarzelFX
{
	namespace Testing
	{
		// Valgrind serialises threads (stress loops are shortened) and does not model the
		// SSE control register (floating-point mode checks are skipped).
		inline bool UnderValgrind()
		{
			static const bool under = [] {
				std::ifstream maps("/proc/self/maps");
				std::string line;
				while (std::getline(maps, line))
					if (line.find("vgpreload") != std::string::npos)
						return true;
				return false;
			}();
			return under;
		}
	}
}
