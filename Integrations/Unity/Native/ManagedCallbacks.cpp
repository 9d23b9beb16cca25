//----------------------------------------------------------------------------
// ManagedCallbacks.cpp - setters, invokers and the clear of the managed
// callback table.
//----------------------------------------------------------------------------
#include "ManagedCallbacks.h"

#include "UnityPluginLog.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_1/kr_profiler/kr_profiler.h"

using namespace QuarzelFX;

namespace
{
	constexpr Profiler::SColor kCallbackColor = {0.2f, 0.6f, 0.9f, 1.0f};

#define QZ_DEFINE_CALLBACK_POINTER(name, result, dflt, params, args)                                                   \
	typedef result(*Fn##name) params;                                                                                  \
	Fn##name _##name = nullptr;
	QZ_MANAGED_CALLBACKS(QZ_DEFINE_CALLBACK_POINTER)
#undef QZ_DEFINE_CALLBACK_POINTER

	void LogNotOnMainThread(const char* name)
	{
		CLog::Log(CLog::Level_Error, QZFX::LogClass(), "%s not called on main thread: callback ignored", name);
	}
}

#define QZ_DEFINE_MANAGED_CALLBACK(name, result, dflt, params, args)                                                   \
	void SetDelegate##name(void* delegatePtr) { _##name = (Fn##name)delegatePtr; }                                     \
	result name params                                                                                                 \
	{                                                                                                                  \
		QZ_PROFILER_SCOPE(#name, kCallbackColor, 0);                                                                   \
		if (!CCurrentThread::IsMainThread())                                                                           \
		{                                                                                                              \
			LogNotOnMainThread(#name);                                                                                 \
			return (result)(dflt);                                                                                       \
		}                                                                                                              \
		if (_##name == nullptr)                                                                                        \
			return (result)(dflt);                                                                                       \
		return _##name args;                                                                                           \
	}
QZ_MANAGED_CALLBACKS(QZ_DEFINE_MANAGED_CALLBACK)
#undef QZ_DEFINE_MANAGED_CALLBACK

void ClearNativeToManagedCallbacks()
{
#define QZ_CLEAR_CALLBACK(name, result, dflt, params, args) _##name = nullptr;
	QZ_MANAGED_CALLBACKS(QZ_CLEAR_CALLBACK)
#undef QZ_CLEAR_CALLBACK
}
