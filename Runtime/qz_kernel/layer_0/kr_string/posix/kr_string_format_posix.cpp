//----------------------------------------------------------------------------
// kr_string_format_posix.cpp - "C"-locale formatting through a per-thread
// locale (uselocale), which leaves the process locale and other threads alone.
//----------------------------------------------------------------------------
#include "layer_0/kr_string/kr_string_format_internal.h"

#include <locale.h>
#include <stdio.h>

namespace QuarzelFX
{
	namespace
	{
		locale_t CLocale()
		{
			// Created once (thread-safe static initialisation) and kept for the process.
			static const locale_t s_Locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
			return s_Locale;
		}
	}

	u32 StringFormatInternal::VSPrintf_CLocale(char* buffer, u32 bufferSize, const char* format, va_list args)
	{
		if (bufferSize == 0)
			return 0;
		const locale_t cLocale = CLocale();
		const locale_t previous = cLocale != (locale_t)0 ? uselocale(cLocale) : (locale_t)0;
		const int written = vsnprintf(buffer, bufferSize, format, args);
		if (previous != (locale_t)0)
			uselocale(previous);
		buffer[bufferSize - 1] = 0;
		if (written < 0)
		{
			buffer[0] = 0;
			return 0;
		}
		return (u32)written < bufferSize ? (u32)written : bufferSize - 1;
	}
}
