//----------------------------------------------------------------------------
// kr_string_format_internal.h - C-library formatting in the "C" locale.
// The body is platform code: it switches the calling thread's locale only, so
// other threads and the process locale are never affected.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

#include <stdarg.h>

namespace QuarzelFX
{
	namespace StringFormatInternal
	{
		// vsnprintf(buffer, bufferSize, ...) with '.' as decimal separator whatever the locale.
		// Always terminated; returns the length of the text in the buffer.
		u32 VSPrintf_CLocale(char* buffer, u32 bufferSize, const char* format, va_list args);
	}
}
