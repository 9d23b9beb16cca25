//----------------------------------------------------------------------------
// tk_toolkit.cpp - platform-neutral parts of the toolkit.
//----------------------------------------------------------------------------
#include "qz_toolkit/tk_toolkit.h"

#include "kr_version.h"

namespace QuarzelFX
{
	const TModule TModule::Invalid;
	const SDllVersion SDllVersion::Invalid(0, 0, 0, 0, false);

	SDllVersion::SDllVersion()
	{
		const SEngineVersion version = BuildInfo().m_Version;
		Major = version.Major();
		Minor = version.Minor();
		Patch = version.Patch();
		RevID = version.RevID();
		Debug = false;
	}

	SDllVersion QZTKGetFileVersionInfo(const char* path)
	{
		QZ_UNUSED(path);
		return SDllVersion::Invalid;
	}

	SDllVersion QZTKGetVersionInfo(const TModule& module)
	{
		QZ_UNUSED(module);
		return SDllVersion::Invalid;
	}
}
