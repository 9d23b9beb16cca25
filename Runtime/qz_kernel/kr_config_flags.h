//----------------------------------------------------------------------------
// kr_config_flags.h - static build configuration of a library.
// Every library keeps the record of its own build (QZ_STATIC_CONFIG_FLAGS, taken
// where the library is compiled) and checks it at start-up against the kernel's,
// Kernel::g_BaseStaticConfig: libraries built with other settings cannot share
// objects safely.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	struct SKernelConfigFlags
	{
		enum EFlags
		{
			Flag_IsDebug = 0,
			Flag_IsRetail,
			Flag_Is64bits,
			Flag_HasDebugAsserts,
			Flag_HasReleaseAsserts,
			Flag_HasAnonymousAsserts,
			Flag_HasContainersMonitoring,
			Flag_IteratorDebugChecks,
			Flag_MemHasDebug,
			Flag_MemNoDefaultAllocators,
			Flag_IsDesktop,
			Flag_IsConsole,
			Flag_IsMobile,
			Flag_IsWindows,
			Flag_IsMacOS,
			Flag_IsLinux,
			Flag_IsPS4,
			Flag_IsPS5,
			Flag_IsXboxOne,
			Flag_IsXboxX,
			Flag_IsWinAPI,
			Flag_IsGDK,
			Flag_IsGGP,
			Flag_IsAndroid,
			Flag_IsIOS,
			Flag_IsNX,
			__MaxFlags
		};

		const char* m_CompilerName;
		u64 m_FlagsBitmask;

		bool Has(EFlags flag) const { return (m_FlagsBitmask >> flag) & 1u; }
		static const char* FlagName(EFlags flag); // without the "Flag_" prefix
	};

	namespace Kernel
	{
		extern const SKernelConfigFlags g_BaseStaticConfig;

		// True when the two builds can work together; mismatches are logged (class "???").
		bool CheckStaticConfigFlags(const SKernelConfigFlags& kernel, const SKernelConfigFlags& other);
	}
}

// The flags of the unit being compiled.
#if defined(__clang__)
#	define QZ_COMPILER_NAME "clang"
#elif defined(__GNUC__)
#	define QZ_COMPILER_NAME "gcc"
#else
#	define QZ_COMPILER_NAME "unknown"
#endif

#if defined(QZ_OS_LINUX)
#	define QZ_STATIC_CONFIG_PLATFORM_FLAGS                                                                           \
		((1ull << ::QuarzelFX::SKernelConfigFlags::Flag_IsDesktop) | (1ull << ::QuarzelFX::SKernelConfigFlags::Flag_IsLinux))
#elif defined(QZ_OS_MACOS)
#	define QZ_STATIC_CONFIG_PLATFORM_FLAGS                                                                           \
		((1ull << ::QuarzelFX::SKernelConfigFlags::Flag_IsDesktop) | (1ull << ::QuarzelFX::SKernelConfigFlags::Flag_IsMacOS))
#elif defined(QZ_OS_ANDROID)
#	define QZ_STATIC_CONFIG_PLATFORM_FLAGS                                                                           \
		((1ull << ::QuarzelFX::SKernelConfigFlags::Flag_IsMobile) | (1ull << ::QuarzelFX::SKernelConfigFlags::Flag_IsAndroid))
#endif

#if defined(QZ_DEBUG)
#	define QZ_STATIC_CONFIG_DEBUG_FLAGS (1ull << ::QuarzelFX::SKernelConfigFlags::Flag_IsDebug)
#elif defined(QZ_RETAIL)
#	define QZ_STATIC_CONFIG_DEBUG_FLAGS (1ull << ::QuarzelFX::SKernelConfigFlags::Flag_IsRetail)
#else
#	define QZ_STATIC_CONFIG_DEBUG_FLAGS 0ull
#endif

#define QZ_STATIC_CONFIG_FLAGS                                                                                     \
	::QuarzelFX::SKernelConfigFlags                                                                                \
	{                                                                                                              \
		QZ_COMPILER_NAME, QZ_STATIC_CONFIG_DEBUG_FLAGS | QZ_STATIC_CONFIG_PLATFORM_FLAGS |                         \
							  (sizeof(void*) == 8 ? (1ull << ::QuarzelFX::SKernelConfigFlags::Flag_Is64bits) : 0ull) | \
							  (QZ_HAS_ASSERTS ? (1ull << ::QuarzelFX::SKernelConfigFlags::Flag_HasReleaseAsserts) : 0ull) \
	}
