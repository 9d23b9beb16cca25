//----------------------------------------------------------------------------
// kr_thread_platform_hooks.h - replaceable OS entry points of the thread layer.
// Tests install them to run the error paths of thread creation and priorities
// (for example a thread creation refused with EPERM); null means the OS call.
// Threads: set while no thread is being created.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	namespace Threads
	{
		namespace Internal
		{
			struct SPlatformHooks
			{
				// pthread_create's shape, with opaque pointers. `explicitSched` tells whether
				// the attributes ask for explicit real-time scheduling.
				int (*m_CreateThread)(void* handle, const void* attr, void* (*entry)(void*), void* arg,
									  bool explicitSched) = nullptr;
				// Replaces the OS priority range query: fills min/max, answers availability.
				bool (*m_GetPriorityRange)(int& min, int& max) = nullptr;
			};
			extern SPlatformHooks g_PlatformHooks;
		}
	}
}
