//----------------------------------------------------------------------------
// hbo_serializer_text_helpers_write_posix.cpp - float text in the "C" locale
// through a per-thread locale (uselocale): the process locale and the other
// threads are never affected.
//----------------------------------------------------------------------------
#include "hb_serializer_text/hbo_serializer_text_helpers_write.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace QuarzelFX
{
	namespace HBO
	{
		namespace
		{
			locale_t CLocale()
			{
				// Created once (thread-safe static initialisation), kept for the process.
				static const locale_t s_Locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
				return s_Locale;
			}

			// Switches the calling thread to the "C" locale for its scope.
			class CScopedCLocale
			{
			public:
				CScopedCLocale() : m_Previous(CLocale() != (locale_t)0 ? uselocale(CLocale()) : (locale_t)0) {}
				~CScopedCLocale()
				{
					if (m_Previous != (locale_t)0)
						uselocale(m_Previous);
				}
				CScopedCLocale(const CScopedCLocale&) = delete;
				CScopedCLocale& operator=(const CScopedCLocale&) = delete;
				bool Valid() const { return m_Previous != (locale_t)0; }

			private:
				locale_t m_Previous;
			};
		}

		u32 Internal::_FormatFloat_CLocale(char* buffer, u32 capacity, float value, u32 significantDigits)
		{
			if (capacity == 0)
				return 0;
			buffer[0] = 0;
			CScopedCLocale scope;
			if (!scope.Valid())
				return 0;
			const int written = snprintf(buffer, capacity, "%.*e", (int)significantDigits - 1, (double)value);
			if (written < 0 || (u32)written >= capacity)
			{
				buffer[0] = 0;
				return 0;
			}
			return (u32)written;
		}

		bool Internal::_ParsesBackExactly_CLocale(const char* text, float value)
		{
			CScopedCLocale scope;
			if (!scope.Valid())
				return false;
			const float parsed = strtof(text, nullptr);
			return memcmp(&parsed, &value, sizeof(float)) == 0;
		}
	}
}
