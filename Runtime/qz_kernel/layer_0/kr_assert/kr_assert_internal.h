//----------------------------------------------------------------------------
// kr_assert_internal.h - what the assert module and the platform bodies share.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	namespace Assert
	{
		namespace Internal
		{
			bool StdinIsTerminal(); // platform body
			void SetInitialized(bool initialized);
			bool Initialized();
		}
	}
}
