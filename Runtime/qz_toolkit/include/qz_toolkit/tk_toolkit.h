//----------------------------------------------------------------------------
// tk_toolkit.h - small portable wrappers of operating-system services: shared
// libraries (TModule), module versions (SDllVersion), thread names and the
// debugger query. Child processes are in tk_process.h.
// Threads: the functions keep no global state; objects belong to one thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	// One opaque shared-library handle (null: invalid).
	class TModule
	{
	public:
		TModule() : m_Handle(nullptr) {}
		explicit TModule(void* handle) : m_Handle(handle) {}

		static const TModule Invalid;

		bool Valid() const { return m_Handle != nullptr; }
		void* Handle() const { return m_Handle; }
		bool operator==(const TModule& other) const { return m_Handle == other.m_Handle; }
		bool operator!=(const TModule& other) const { return m_Handle != other.m_Handle; }

		// Loads a shared library (lazy binding); an invalid module when it cannot be loaded.
		static TModule Load(const char* path);
		// Unloads it; true when there was nothing to unload or the unload succeeded.
		bool Destroy();
		void* _GetSymbolPtr(const char* symbol) const;
		template <typename T>
		T GetSymbolPtr(const char* symbol) const
		{
			return reinterpret_cast<T>(_GetSymbolPtr(symbol));
		}

	private:
		void* m_Handle;
	};

	struct SDllVersion
	{
		u32 Major;
		u32 Minor;
		u32 Patch;
		u32 RevID;
		bool Debug;

		// The running engine's version (from the packed build version).
		SDllVersion();
		SDllVersion(u32 major, u32 minor, u32 patch, u32 revId, bool debug)
			: Major(major), Minor(minor), Patch(patch), RevID(revId), Debug(debug)
		{
		}

		static const SDllVersion Invalid;

		bool operator==(const SDllVersion& other) const
		{
			return Major == other.Major && Minor == other.Minor && Patch == other.Patch && RevID == other.RevID &&
				   Debug == other.Debug;
		}
		bool operator!=(const SDllVersion& other) const { return !(*this == other); }
	};

	// Version information of a library file or loaded library: not read on this platform (Invalid).
	SDllVersion QZTKGetFileVersionInfo(const char* path);
	SDllVersion QZTKGetVersionInfo(const TModule& module);

	bool tk_IsDebuggerAttached();
	// Names the calling thread (the first 15 characters); other threads are left alone.
	void tk_SetThreadName(u64 threadId, const char* name);
}
