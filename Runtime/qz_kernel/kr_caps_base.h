//----------------------------------------------------------------------------
// kr_caps_base.h - common base of the processor and memory capability records:
// a capability record can write what identifies it into a digest stream.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	class CStream;

	class CBaseDigestableCaps
	{
	public:
		virtual ~CBaseDigestableCaps() {}
		virtual void FillDigestStream(CStream& stream) const = 0;
	};
}
