//----------------------------------------------------------------------------
// kr_version.h - packed engine versions and the description of the build.
//
// SEngineVersion::m_Key:  major << 29 | minor << 24 | patch << 18 | revision
//                         3 bits      5 bits        6 bits        18 bits
// A key of 0 is the empty version; versions compare as unsigned keys.
// Threads: any thread (values and constant data).
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	class CString;

	struct SEngineVersion
	{
		static const u32 kBitsMajor = 3;
		static const u32 kBitsMinor = 5;
		static const u32 kBitsPatch = 6;
		static const u32 kBitsRevision = 18;
		static const u32 kShiftMinor = kBitsRevision + kBitsPatch;
		static const u32 kShiftMajor = kShiftMinor + kBitsMinor;

		u32 m_Key;

		constexpr SEngineVersion() : m_Key(0) {}
		constexpr explicit SEngineVersion(u32 key) : m_Key(key) {}
		constexpr SEngineVersion(u32 major, u32 minor, u32 patch, u32 revision)
		: m_Key((major << kShiftMajor) | (minor << kShiftMinor) | (patch << kBitsRevision) | revision)
		{
		}

		u8 Major() const { return (u8)(m_Key >> kShiftMajor); }
		u8 Minor() const { return (u8)((m_Key >> kShiftMinor) & ((1u << kBitsMinor) - 1)); }
		u8 Patch() const { return (u8)((m_Key >> kBitsRevision) & ((1u << kBitsPatch) - 1)); }
		u32 RevID() const { return m_Key & ((1u << kBitsRevision) - 1); }
		bool Empty() const { return m_Key == 0; }

		// Reads "major.minor.patch.revision" (four runs of digits); the empty version when the
		// text does not start with one or a field is out of range. `consumed` receives the number
		// of characters read (0 on failure); what follows the fourth run is not looked at.
		static SEngineVersion FromString(const char* text, u32& consumed);
		// As above; with `strict`, anything following the version also gives the empty version.
		static SEngineVersion FromString(const char* text, bool strict = false);
		CString ToString() const;
		// Length of ToString() without formatting it.
		u32 ToStringLength() const;

		bool operator==(const SEngineVersion& o) const { return m_Key == o.m_Key; }
		bool operator!=(const SEngineVersion& o) const { return m_Key != o.m_Key; }
		bool operator<(const SEngineVersion& o) const { return m_Key < o.m_Key; }
		bool operator<=(const SEngineVersion& o) const { return m_Key <= o.m_Key; }
		bool operator>(const SEngineVersion& o) const { return m_Key > o.m_Key; }
		bool operator>=(const SEngineVersion& o) const { return m_Key >= o.m_Key; }
	};

	// The running engine: 2.18.6.20573.
	inline constexpr SEngineVersion kEngineVersion = SEngineVersion(2, 18, 6, 20573);

	struct SEngineBuildInfo
	{
		SEngineVersion m_Version;
		const char* m_VersionName;
		const char* m_VersionLongName;
		const char* m_Notice;
		const char* m_Date;
		const char* m_Time;
		const char* m_CompilerName;
		const char* m_CompilerVersion;
		const char* m_Arch;
		const char* m_OS;
		const char* m_Build;
		const char* m_BuildShort;
		const char* m_LongInfo;  // "OS arch / compiler version / build / date"
	};

	const SEngineBuildInfo& BuildInfo();
}
