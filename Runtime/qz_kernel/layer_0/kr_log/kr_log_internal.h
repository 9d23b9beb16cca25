//----------------------------------------------------------------------------
// kr_log_internal.h - what the log sources and their platform bodies share.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	namespace LogInternal
	{
		double WallClockSeconds();  // seconds + microseconds * 1e-6 (platform body)
		bool StdoutIsTerminal();    // platform body
		// Growth of the log's arrays: n + (n + 1) / 2 + 9.
		inline u32 GrownCapacity(u32 n) { return n + (n + 1) / 2 + 9; }
	}
}
