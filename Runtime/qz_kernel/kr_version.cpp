//----------------------------------------------------------------------------
// kr_version.cpp - version text and the build record.
//----------------------------------------------------------------------------
#include "kr_version.h"

#include "layer_0/kr_string/kr_string.h"

namespace QuarzelFX
{
	namespace
	{
		// Reads a run of decimal digits as an unsigned 32-bit number (saturating, so that an
		// overlong run still fails the range test). Returns the number of digits.
		u32 ScanDigits(const char* text, u32& outValue)
		{
			u64 value = 0;
			u32 count = 0;
			while (text[count] >= '0' && text[count] <= '9')
			{
				value = value * 10 + (u32)(text[count] - '0');
				if (value > 0xFFFFFFFFull)
					value = 0xFFFFFFFFull + 1;
				++count;
			}
			outValue = value > 0xFFFFFFFFull ? 0xFFFFFFFFu : (u32)value;
			return count;
		}

		u32 DigitCount(u32 value)
		{
			u32 count = 1;
			while (value >= 10)
			{
				value /= 10;
				++count;
			}
			return count;
		}
	}

	SEngineVersion SEngineVersion::FromString(const char* text, u32& consumed)
	{
		consumed = 0;
		if (text == nullptr)
			return SEngineVersion();
		static const u32 kLimits[4] = {(1u << kBitsMajor) - 1, (1u << kBitsMinor) - 1, (1u << kBitsPatch) - 1,
									   (1u << kBitsRevision) - 1};
		u32 fields[4];
		u32 pos = 0;
		for (u32 i = 0; i < 4; ++i)
		{
			const u32 digits = ScanDigits(text + pos, fields[i]);
			if (digits == 0 || fields[i] > kLimits[i])
				return SEngineVersion();
			pos += digits;
			if (i < 3)
			{
				if (text[pos] != '.')
					return SEngineVersion();
				++pos;
			}
		}
		consumed = pos;
		return SEngineVersion(fields[0], fields[1], fields[2], fields[3]);
	}

	SEngineVersion SEngineVersion::FromString(const char* text, bool strict)
	{
		u32 consumed = 0;
		const SEngineVersion version = FromString(text, consumed);
		if (strict && (text == nullptr || text[consumed] != 0))
			return SEngineVersion();
		return version;
	}

	CString SEngineVersion::ToString() const
	{
		return CString::Format("%d.%d.%d.%d", Major(), Minor(), Patch(), (int)RevID());
	}

	u32 SEngineVersion::ToStringLength() const
	{
		return DigitCount(Major()) + DigitCount(Minor()) + DigitCount(Patch()) + DigitCount(RevID()) + 3;
	}

#define QZ_ENGINE_VERSION_TEXT "2.18.6.20573"
#if defined(__clang__)
#	define QZ_BUILD_COMPILER "clang"
#	define QZ_BUILD_COMPILER_VERSION                                                                              \
		QZ_STRINGIZE(__clang_major__) "." QZ_STRINGIZE(__clang_minor__) "." QZ_STRINGIZE(__clang_patchlevel__)
#elif defined(__GNUC__)
#	define QZ_BUILD_COMPILER "gcc"
#	define QZ_BUILD_COMPILER_VERSION                                                                              \
		QZ_STRINGIZE(__GNUC__) "." QZ_STRINGIZE(__GNUC_MINOR__) "." QZ_STRINGIZE(__GNUC_PATCHLEVEL__)
#else
#	define QZ_BUILD_COMPILER "unknown"
#	define QZ_BUILD_COMPILER_VERSION "0.0.0"
#endif
#if defined(QZ_CPU_X64)
#	define QZ_BUILD_ARCH "x64"
#else
#	define QZ_BUILD_ARCH "arm"
#endif
#if defined(QZ_OS_LINUX)
#	define QZ_BUILD_OS "Linux"
#elif defined(QZ_OS_ANDROID)
#	define QZ_BUILD_OS "Android"
#else
#	define QZ_BUILD_OS "MacOSX"
#endif
#if defined(NDEBUG)
#	define QZ_BUILD_KIND "Release"
#	define QZ_BUILD_KIND_SHORT "r"
#else
#	define QZ_BUILD_KIND "Debug"
#	define QZ_BUILD_KIND_SHORT "d"
#endif

	const SEngineBuildInfo& BuildInfo()
	{
		static const SEngineBuildInfo s_Info = {
			kEngineVersion,
			QZ_ENGINE_VERSION_TEXT,
			QZ_ENGINE_VERSION_TEXT " (" __DATE__ " " __TIME__ ")",
			"QuarzelFX runtime. All rights reserved by its authors.",
			__DATE__,
			__TIME__,
			QZ_BUILD_COMPILER,
			QZ_BUILD_COMPILER_VERSION,
			QZ_BUILD_ARCH,
			QZ_BUILD_OS,
			QZ_BUILD_KIND,
			QZ_BUILD_KIND_SHORT,
			QZ_BUILD_OS " " QZ_BUILD_ARCH " / " QZ_BUILD_COMPILER " " QZ_BUILD_COMPILER_VERSION " / " QZ_BUILD_KIND
						" / " __DATE__,
		};
		return s_Info;
	}
}
