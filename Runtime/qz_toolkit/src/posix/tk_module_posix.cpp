//----------------------------------------------------------------------------
// tk_module_posix.cpp - shared libraries through dlopen, thread names through
// pthread_setname_np.
//----------------------------------------------------------------------------
#include "qz_toolkit/tk_toolkit.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>

namespace QuarzelFX
{
	TModule TModule::Load(const char* path)
	{
		if (path == nullptr)
			return Invalid;
		return TModule(dlopen(path, RTLD_LAZY));
	}

	bool TModule::Destroy()
	{
		if (m_Handle == nullptr)
			return true;
		const bool closed = dlclose(m_Handle) == 0;
		m_Handle = nullptr;
		return closed;
	}

	void* TModule::_GetSymbolPtr(const char* symbol) const
	{
		if (m_Handle == nullptr || symbol == nullptr)
			return nullptr;
		return dlsym(m_Handle, symbol);
	}

	bool tk_IsDebuggerAttached() { return false; }

	void tk_SetThreadName(u64 threadId, const char* name)
	{
		if (name == nullptr || (pthread_t)threadId != pthread_self())
			return;
		char shortName[16];
		strncpy(shortName, name, 15);
		shortName[15] = 0;
		if (pthread_setname_np(pthread_self(), shortName) != 0)
			fprintf(stderr, "Could not set thread %lld name to \"%s\"\n", (long long)threadId, shortName);
	}
}
