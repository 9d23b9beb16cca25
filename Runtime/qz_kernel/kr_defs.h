//----------------------------------------------------------------------------
// kr_defs.h - base types, platform detection and compiler helpers of the kernel.
// Every file of the runtime includes this first. The runtime lives in the
// namespace QuarzelFX; the sized integer names below are its own.
//----------------------------------------------------------------------------
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__linux__) && !defined(__ANDROID__)
#	define QZ_OS_LINUX 1
#elif defined(__ANDROID__)
#	define QZ_OS_ANDROID 1
#elif defined(__APPLE__)
#	define QZ_OS_MACOS 1
#else
#	error "Unsupported platform"
#endif

#if defined(__x86_64__)
#	define QZ_CPU_X64 1
#	define QZ_CPU_SSE 1
#elif defined(__arm__) || defined(__aarch64__)
#	define QZ_CPU_ARM 1
#else
#	error "Unsupported processor"
#endif

#define QZ_FORCEINLINE inline __attribute__((always_inline))
#define QZ_NOINLINE __attribute__((noinline))
#define QZ_ALIGN(n) __attribute__((aligned(n)))
#define QZ_LIKELY(x) __builtin_expect(!!(x), 1)
#define QZ_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define QZ_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#define QZ_EXPORT_C extern "C" __attribute__((visibility("default")))
#define QZ_UNUSED(x) (void)(x)
#define QZ_ARRAY_COUNT(a) (sizeof(a) / sizeof((a)[0]))
#define QZ_STRINGIZE_IMPL(x) #x
#define QZ_STRINGIZE(x) QZ_STRINGIZE_IMPL(x)

// Assertions are compiled in release builds too ("release asserts"); a build
// may define QZ_ASSERTS_DISABLED to compile them out.
#if !defined(QZ_ASSERTS_DISABLED)
#	define QZ_HAS_ASSERTS 1
#else
#	define QZ_HAS_ASSERTS 0
#endif

namespace QuarzelFX
{
	typedef int8_t s8;
	typedef uint8_t u8;
	typedef int16_t s16;
	typedef uint16_t u16;
	typedef int32_t s32;
	typedef uint32_t u32;
	typedef int64_t s64;
	typedef uint64_t u64;
	typedef intptr_t sreg;   // register-sized signed integer
	typedef uintptr_t ureg;  // register-sized unsigned integer
	typedef float float32;
	typedef double float64;

	static_assert(sizeof(void*) == 8 || sizeof(void*) == 4, "unexpected pointer size");
}
