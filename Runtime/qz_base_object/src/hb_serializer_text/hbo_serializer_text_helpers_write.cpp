//----------------------------------------------------------------------------
// hbo_serializer_text_helpers_write.cpp - raw text output, quoted strings and
// float texts of the text writer.
//----------------------------------------------------------------------------
#include "hb_serializer_text/hbo_serializer_text_helpers_write.h"

#include "kr_messages.h"
#include "layer_0/kr_buffer/kr_numeric_scanner.h"
#include "layer_0/kr_buffer/kr_native_string_utils.h"

#include <string.h>

namespace QuarzelFX
{
	namespace HBO
	{
		namespace Internal
		{
			bool WriteBytesToStream(const void* data, u32 size, CStream& writeTo)
			{
				return size == 0 || writeTo.Write(data, size) == size;
			}

			bool WriteIndentToStream(u32 indentation, CStream& writeTo)
			{
				static const char kTabs[32] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
				while (indentation != 0)
				{
					const u32 count = indentation < 31 ? indentation : 31;
					if (!WriteBytesToStream(kTabs, count, writeTo))
						return false;
					indentation -= count;
				}
				return true;
			}

			bool WriteStringToStream(const CString& string, CStream& writeTo)
			{
				return WriteBytesToStream(string.Data(), string.Length(), writeTo);
			}

			bool WriteStringToStream(const CStringView& string, CStream& writeTo)
			{
				return WriteBytesToStream(string.Data(), string.Length(), writeTo);
			}

			bool WriteStringToStream(const char* string, CStream& writeTo)
			{
				return WriteBytesToStream(string, SNativeStringUtils::Length(string), writeTo);
			}

			bool WriteFormattedTextStringToStream(const CStringView& string, CStream& writeTo, TArray<char>& stringCache,
												  const CStringView& prefix)
			{
				// Escaping at most doubles each byte; quotes and the terminating zero come on top.
				const u64 needed = 2ull * ((u64)string.Length() + prefix.Length()) + 3;
				if (needed > 0xFFFFFFFFull || (stringCache.Count() < needed && !stringCache.Resize((u32)needed)))
					return false;
				char* out = stringCache.Data();
				u32 length = 0;
				out[length++] = '"';
				if (prefix.Length() != 0)
					length += SNativeStringUtils::Escape_NoWitespace(prefix.Data(), out + length, prefix.Length());
				if (string.Length() != 0)
					length += SNativeStringUtils::Escape_NoWitespace(string.Data(), out + length, string.Length());
				out[length++] = '"';
				return WriteBytesToStream(out, length, writeTo);
			}

			// True when the text reader's scanner (the kernel's, which is not correctly rounded
			// next to the midpoint of two floats) gives back the same bits.
			bool ScansBackExactly(const char* text, u32 length, float value)
			{
				float parsed = 0.0f;
				return CNumericScanner::UnsafeScanFloat(parsed, text, text + length) != nullptr &&
					   memcmp(&parsed, &value, sizeof(float)) == 0;
			}

			u32 FormatTextFloat(char* buffer, u32 capacity, float value, CMessageStream* outMessages)
			{
				u32 bits;
				memcpy(&bits, &value, sizeof(bits));
				if ((bits & 0x7FFFFFFFu) > 0x7F800000u)
				{
					if (outMessages != nullptr)
						outMessages->ThrowWarning("Cannot serialize NaN value: Using zero instead (raw NaN = %08X)", bits);
					value = 0.0f;
				}
				// Eight significant digits do not tell every float from its neighbours: the
				// ninth is added only where it is needed, so that common values keep their
				// familiar form (1.0000000e+00).
				const u32 length = _FormatFloat_CLocale(buffer, capacity, value, 8);
				if (length == 0 || (_ParsesBackExactly_CLocale(buffer, value) && ScansBackExactly(buffer, length, value)))
					return length;
				return _FormatFloat_CLocale(buffer, capacity, value, 9);
			}
		}
	}
}
