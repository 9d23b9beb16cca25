//----------------------------------------------------------------------------
// kr_containers.cpp - the out-of-line part of the containers: the message of a
// growth that was asked for an impossible size.
//----------------------------------------------------------------------------
#include "layer_0/kr_containers/kr_containers_defs.h"

#include "layer_0/kr_log/kr_log.h"

namespace QuarzelFX
{
	void Containers::ReportImpossibleSize(const char* container, u64 count, u64 elementSize)
	{
		// The invalid class id is the kernel's own class ("???").
		CLog::Log(CLog::Level_Error, CLog::kInvalidLogClass, "%s: cannot grow to %llu elements of %llu bytes (size out of range)",
				  container != nullptr ? container : "container", (unsigned long long)count,
				  (unsigned long long)elementSize);
	}
}
