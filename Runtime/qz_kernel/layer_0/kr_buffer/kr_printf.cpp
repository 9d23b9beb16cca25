//----------------------------------------------------------------------------
// kr_printf.cpp - formatted printing.
//
// VSPrintf/SPrintf hand the format to the C library. VAFormat/Format run the
// runtime's own printf dialect, which differs from the C library on purpose:
//   %[flags][width][.precision]conversion
//   flags      ' ' '#' '+' '-' '0' and 'l' (the length marker is a flag: "%l8x")
//   width      counts digits only; sign and "0x"/"0b" prefix come before it
//   conversion d u x X b c s p P f e E
//   f/e/E      a double argument; without 'l' rounded to float and printed with
//              7 default fraction digits, with 'l' 16; non-finite values print
//              "#Inf", "#-Inf", "#NaN"
// An unknown conversion asserts once and ends the formatting there, so that no
// later conversion reads an argument meant for another.
//
// Floating-point values are printed without the C library: the value is scaled
// into [1, 16) by table powers of ten, turned into one fixed-point word, and
// digits are taken from its integer part; rounding is half up on the next
// digit only.
//----------------------------------------------------------------------------
#include "layer_0/kr_buffer/kr_native_string_utils.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_mem/kr_mem.h"
#include "layer_0/kr_mem/kr_mem_utils.h"

#include <stdio.h>
#include <string.h>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#	define QZ_HAS_ASAN 1
#elif defined(__has_feature)
#	if __has_feature(address_sanitizer)
#		define QZ_HAS_ASAN 1
#	endif
#endif
#if QZ_HAS_ASAN
#	include <sanitizer/asan_interface.h>
#endif

namespace QuarzelFX
{
	namespace
	{
		const char remapHexDigitToChar[33] = "0123456789abcdef0123456789ABCDEF";

		// Entry i holds 10^(31 - i): entry 31 + k is 10^-k for k in [-31, 31].
		const double Base10CombinedExponents_LUT[63] = {
			1e31,  1e30,  1e29,  1e28,  1e27,  1e26,  1e25,  1e24,  1e23,  1e22,  1e21,  1e20,  1e19,
			1e18,  1e17,  1e16,  1e15,  1e14,  1e13,  1e12,  1e11,  1e10,  1e9,   1e8,   1e7,   1e6,
			1e5,   1e4,   1e3,   1e2,   1e1,   1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
			1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20,
			1e-21, 1e-22, 1e-23, 1e-24, 1e-25, 1e-26, 1e-27, 1e-28, 1e-29, 1e-30, 1e-31,
		};

		//--------------------------------------------------------------------
		// Output storage: [m_Begin, m_End) with the write position kept by the
		// emitters. With growth the storage may move; without, an emitter fails.

		struct SFormatStorage
		{
			char* m_Begin;
			char* m_End;
			char* m_CallerStorage; // the storage the caller handed in
		};

		// Whether `p` lies on the calling thread's stack. Under AddressSanitizer
		// locals may live in its separate "fake stack" frames, which count too.
		bool StorageOnStack(const void* p)
		{
			if (Mem::OnStack(p))
				return true;
#if QZ_HAS_ASAN
			void* fakeStack = __asan_get_current_fake_stack();
			return fakeStack != nullptr && __asan_addr_is_in_fake_stack(fakeStack, (void*)p, nullptr, nullptr) != nullptr;
#else
			return false;
#endif
		}

		char* _GrowBuffer(SFormatStorage& s, char* cur, u64 wishedLength)
		{
			const u64 capacity = (u64)(s.m_End - s.m_Begin);
			const u64 used = (u64)(cur - s.m_Begin);
			u64 newCapacity = capacity + capacity / 2;
			if (newCapacity < used + wishedLength + 16)
				newCapacity = used + wishedLength + 16;
			if (newCapacity > 0xFFFFFFFFull) // the character count is 32-bit
				return nullptr;
			char* block;
			// Stack storage of the caller is copied, never resized; whether it is on
			// the stack is asked only when it is full.
			if (s.m_Begin == s.m_CallerStorage && s.m_Begin != nullptr && StorageOnStack(s.m_Begin))
			{
				block = (char*)Mem::_RawAlloc(newCapacity, 0);
				if (block != nullptr && used != 0)
					memcpy(block, s.m_Begin, (size_t)used);
			}
			else
				block = (char*)Mem::_RawRealloc(s.m_Begin, newCapacity, 0);
			if (block == nullptr)
				return nullptr;
			s.m_Begin = block;
			s.m_End = block + newCapacity;
			return block + used;
		}

		// Makes sure `wishedLength` characters are free at `cur`; returns the
		// (possibly moved) write position, or null.
		template <bool _AllowDynamicGrowth>
		QZ_FORCEINLINE char* Reserve(SFormatStorage& s, char* cur, u64 wishedLength)
		{
			if ((u64)(s.m_End - cur) >= wishedLength)
				return cur;
			if (!_AllowDynamicGrowth)
				return nullptr;
			return _GrowBuffer(s, cur, wishedLength);
		}

		QZ_FORCEINLINE char* Fill(char* cur, char c, u32 count)
		{
			memset(cur, c, count);
			return cur + count;
		}

		//--------------------------------------------------------------------
		// Integers

		template <typename T>
		struct TIntegerSignHandler
		{
			typedef typename std::make_unsigned<T>::type TUnsigned;

			// Writes the sign of a decimal value and returns its magnitude.
			static QZ_FORCEINLINE TUnsigned EmitAndClearSign(T value, u32 formatFlags, char*& cur)
			{
				if (std::is_signed<T>::value && value < 0)
				{
					*cur++ = '-';
					return (TUnsigned)(TUnsigned(0) - (TUnsigned)value);
				}
				if (formatFlags & FormatPrefix_ExplicitSign)
					*cur++ = (formatFlags & FormatPrefix_SilentPositive) ? ' ' : '+';
				return (TUnsigned)value;
			}
		};

		// Pads the `digitCount` digits in `scratch` (least significant first) to
		// `padding` and writes them; fails without growth when one character
		// more than max(digits, padding) is not free.
		template <bool _AllowDynamicGrowth>
		QZ_FORCEINLINE char* _PerformNumberPadding(SFormatStorage& s, char* cur, const char* scratch, u32 digitCount,
												   u32 formatFlags, u32 padding)
		{
			const u32 width = digitCount > padding ? digitCount : padding;
			if (!_AllowDynamicGrowth && (u64)width >= (u64)(s.m_End - cur))
				return nullptr;
			const u32 padCount = width - digitCount;
			const bool left = (formatFlags & FormatPrefix_JustifyLeft) != 0;
			// Left justification pads with spaces, as the C library does.
			const char padChar = ((formatFlags & FormatPrefix_PadWithZeroes) && !left) ? '0' : ' ';
			if (!left)
				cur = Fill(cur, padChar, padCount);
			for (u32 i = digitCount; i-- > 0;)
				*cur++ = scratch[i];
			if (left)
				cur = Fill(cur, padChar, padCount);
			return cur;
		}

		template <typename T>
		constexpr u32 MaxDigits(u32 bitsPerDigit)
		{
			return bitsPerDigit == 0 ? (sizeof(T) == 8 ? 20 : 10) : (u32)(sizeof(T) * 8 / bitsPerDigit);
		}

		template <bool _AllowDynamicGrowth, typename T>
		char* EmitInteger_Decimal(SFormatStorage& s, char* cur, T value, u32 formatFlags, u32 padding)
		{
			const u32 maxDigits = MaxDigits<T>(0);
			cur = Reserve<_AllowDynamicGrowth>(s, cur, _AllowDynamicGrowth ? (u64)(padding > maxDigits ? padding : maxDigits) + 1 : 1);
			if (cur == nullptr)
				return nullptr;
			auto magnitude = TIntegerSignHandler<T>::EmitAndClearSign(value, formatFlags, cur);
			char scratch[20];
			u32 n = 0;
			do
			{
				scratch[n++] = (char)('0' + (u32)(magnitude % 10));
				magnitude /= 10;
			} while (magnitude != 0);
			return _PerformNumberPadding<_AllowDynamicGrowth>(s, cur, scratch, n, formatFlags, padding);
		}

		// Hexadecimal (4 bits per digit) and binary (1 bit per digit).
		template <bool _AllowDynamicGrowth, typename T>
		char* EmitInteger_PowerOfTwo(SFormatStorage& s, char* cur, T value, u32 formatFlags, u32 padding,
									 u32 bitsPerDigit)
		{
			const u32 maxDigits = MaxDigits<T>(bitsPerDigit);
			const bool prefix = (formatFlags & FormatPrefix_BasisPrefix) != 0;
			cur = Reserve<_AllowDynamicGrowth>(s, cur, _AllowDynamicGrowth ? (u64)(padding > maxDigits ? padding : maxDigits) + 2 : (prefix ? 2 : 0));
			if (cur == nullptr)
				return nullptr;
			if (prefix)
			{
				*cur++ = '0';
				*cur++ = bitsPerDigit == 4 ? 'x' : 'b';
			}
			typename std::make_unsigned<T>::type bits = (typename std::make_unsigned<T>::type)value;
			const u32 digitMask = (1u << bitsPerDigit) - 1;
			const char* digits = remapHexDigitToChar + ((formatFlags & Format_Uppercase) ? 16 : 0);
			char scratch[64];
			u32 n = 0;
			do
			{
				scratch[n++] = digits[(u32)bits & digitMask];
				bits >>= bitsPerDigit;
			} while (bits != 0);
			return _PerformNumberPadding<_AllowDynamicGrowth>(s, cur, scratch, n, formatFlags, padding);
		}

		template <bool _AllowDynamicGrowth, typename T>
		char* EmitInteger_Hexadecimal(SFormatStorage& s, char* cur, T value, u32 formatFlags, u32 padding)
		{
			return EmitInteger_PowerOfTwo<_AllowDynamicGrowth>(s, cur, value, formatFlags, padding, 4);
		}

		template <bool _AllowDynamicGrowth, typename T>
		char* EmitInteger_Binary(SFormatStorage& s, char* cur, T value, u32 formatFlags, u32 padding)
		{
			return EmitInteger_PowerOfTwo<_AllowDynamicGrowth>(s, cur, value, formatFlags, padding, 1);
		}

		//--------------------------------------------------------------------
		// Floating point

		template <typename T>
		struct TFpTraits;

		template <>
		struct TFpTraits<double>
		{
			typedef u64 TWord;
			static const u32 kFractionBits = 59;
			static const u32 kMantissaBits = 52;
			static const u32 kExponentMask = 0x7FF;
			static const s32 kExponentBias = 1023;
			static const u32 kDefaultPrecision = 16;
			static const u32 kWordShift = 7; // mantissa << (7 + e2) is value x 2^59

			static QZ_FORCEINLINE double Scale(double v, double power) { return v * power; }
		};

		template <>
		struct TFpTraits<float>
		{
			typedef u32 TWord;
			static const u32 kFractionBits = 27;
			static const u32 kMantissaBits = 23;
			static const u32 kExponentMask = 0xFF;
			static const s32 kExponentBias = 127;
			static const u32 kDefaultPrecision = 7;
			static const u32 kWordShift = 4;

			// Multiplied in double precision, rounded back to float each step.
			static QZ_FORCEINLINE float Scale(float v, double power) { return (float)((double)v * power); }
		};

		template <typename T>
		QZ_FORCEINLINE typename TFpTraits<T>::TWord BitsOf(T v)
		{
			typename TFpTraits<T>::TWord bits;
			memcpy(&bits, &v, sizeof(bits));
			return bits;
		}

		template <typename T>
		QZ_FORCEINLINE s32 BinaryExponent(T v)
		{
			typedef TFpTraits<T> Tr;
			return (s32)((BitsOf(v) >> Tr::kMantissaBits) & Tr::kExponentMask) - Tr::kExponentBias;
		}

		template <bool _AllowDynamicGrowth, typename T>
		char* EmitNonFiniteFpValue(SFormatStorage& s, char* cur, T value)
		{
			typedef TFpTraits<T> Tr;
			const typename Tr::TWord bits = BitsOf(value);
			const bool negative = (bits >> (sizeof(T) * 8 - 1)) != 0;
			const bool isNaN = (bits & (((typename Tr::TWord)1 << Tr::kMantissaBits) - 1)) != 0;
			cur = Reserve<_AllowDynamicGrowth>(s, cur, isNaN ? 6 : 5);
			if (cur == nullptr)
				return nullptr;
			*cur++ = '#';
			if (negative)
				*cur++ = '-';
			memcpy(cur, isNaN ? "NaN" : "Inf", 3);
			return cur + 3;
		}

		template <bool _AllowDynamicGrowth, typename T>
		char* EmitFloatingPoint(SFormatStorage& s, char* cur, T value, u32 formatFlags, u32 padding, u32 precision,
								bool scientificNotation)
		{
			typedef TFpTraits<T> Tr;
			typedef typename Tr::TWord TWord;
			const u32 F = Tr::kFractionBits;
			const TWord fractionMask = ((TWord)1 << F) - 1;

			const TWord bits = BitsOf(value);
			if (((bits >> Tr::kMantissaBits) & Tr::kExponentMask) == Tr::kExponentMask)
				return EmitNonFiniteFpValue<_AllowDynamicGrowth>(s, cur, value);
			const bool negative = (bits >> (sizeof(T) * 8 - 1)) != 0;

			// Decimal scaling into [1, 16), then one fixed-point word m = v x 2^F.
			s32 E = 0;
			TWord m = 0;
			T v = negative ? -value : value;
			if (v != 0)
			{
				s32 e2 = BinaryExponent(v);
				s32 k = (e2 * 19728) >> 16; // floor(e2 x log10(2))
				while (k != 0)
				{
					k = k < -31 ? -31 : (k > 31 ? 31 : k);
					E += k;
					v = Tr::Scale(v, Base10CombinedExponents_LUT[31 + k]);
					e2 = BinaryExponent(v);
					k = (e2 * 19728) >> 16;
				}
				const TWord mantissa = (BitsOf(v) & (((TWord)1 << Tr::kMantissaBits) - 1)) | ((TWord)1 << Tr::kMantissaBits);
				m = mantissa << (Tr::kWordShift + e2);
				if (m >= ((TWord)10 << F))
				{
					m = (m + 5) / 10;
					++E;
				}
				else
					m += 1;
			}

			u32 P = (formatFlags & Format_HasPrecision) ? precision : Tr::kDefaultPrecision;
			const u32 integerDigits = (scientificNotation || E < 0) ? 1 : (u32)E + 1;

			const u64 S = scientificNotation ? 6 : (u64)(E > 0 ? E : 0) + 1;
			u64 R = (S > padding ? S : padding) + (u64)P + 3;
			if (scientificNotation && padding > 6)
				R += 5;
			cur = Reserve<_AllowDynamicGrowth>(s, cur, R);
			if (cur == nullptr)
				return nullptr;

			if (negative)
				*cur++ = '-';
			else if (formatFlags & FormatPrefix_ExplicitSign)
				*cur++ = (formatFlags & FormatPrefix_SilentPositive) ? ' ' : '+';
			if (integerDigits < padding)
				cur = Fill(cur, (formatFlags & FormatPrefix_PadWithZeroes) ? '0' : ' ', padding - integerDigits);
			char* const digitsStart = cur;

			bool roundOnNextDigit = true;
			if (!scientificNotation && E < 0)
			{
				*cur++ = '0';
				*cur++ = '.';
				const u32 leadingZeros = (u32)(-E - 1);
				const u32 z = leadingZeros < P ? leadingZeros : P;
				cur = Fill(cur, '0', z);
				// When the precision ends inside the leading zeros, the value is
				// below half a unit of the last place: no rounding up.
				roundOnNextDigit = leadingZeros <= P;
				P -= z;
			}
			else
			{
				for (u32 i = 0; i < integerDigits; ++i)
				{
					*cur++ = (char)('0' + (u32)(m >> F));
					m = (m & fractionMask) * 10;
				}
				if (P > 0)
					*cur++ = '.';
			}
			while (P > 0 && m != 0)
			{
				*cur++ = (char)('0' + (u32)(m >> F));
				m = (m & fractionMask) * 10;
				--P;
			}
			if (roundOnNextDigit && (m >> F) >= 5)
			{
				char* w = cur - 1;
				for (;;)
				{
					if (w < digitsStart)
					{
						// Carry out of the leading digit: every digit is now '0'.
						if (scientificNotation)
							++E; // "9.99" -> "1.00e+01"
						else
						{
							memmove(digitsStart + 1, digitsStart, (size_t)(cur - digitsStart));
							++cur;
						}
						*digitsStart = '1';
						break;
					}
					if (*w == '.')
					{
						--w;
						continue;
					}
					if (*w < '9')
					{
						++*w;
						break;
					}
					*w-- = '0';
				}
			}
			cur = Fill(cur, '0', P);

			if (scientificNotation)
			{
				*cur++ = (formatFlags & Format_Uppercase) ? 'E' : 'e';
				*cur++ = E < 0 ? '-' : '+';
				const u32 e = (u32)(E < 0 ? -E : E);
				if (e >= 100)
					*cur++ = (char)('0' + e / 100);
				if (e >= 10 || !(formatFlags & FormatSuffix_ShortScientific))
					*cur++ = (char)('0' + (e / 10) % 10);
				*cur++ = (char)('0' + e % 10);
			}
			return cur;
		}

		//--------------------------------------------------------------------
		// The format engine

		QZ_FORCEINLINE u32 _SimpleDecimalScan(const char*& p)
		{
			u64 value = 0;
			while (*p >= '0' && *p <= '9')
			{
				value = value * 10 + (u32)(*p++ - '0');
				if (value > 0xFFFFFFFFull)
					value = 0xFFFFFFFFull; // saturates: such a width cannot be stored anyway
			}
			return (u32)value;
		}

		void ReportUnknownConversion(char c)
		{
			QZ_ASSERT_MESSAGE(false, "Unknown format string specified: '%c'", c);
		}

		// Formats into `s`; returns the write position after the text, or null
		// when memory runs out.
		char* FormatEngine(SFormatStorage& s, const char* format, va_list args)
		{
			char* cur = s.m_Begin;
			const char* f = format;
			while (*f != 0)
			{
				if (*f != '%' || f[1] == '%')
				{
					cur = Reserve<true>(s, cur, 1);
					if (cur == nullptr)
						return nullptr;
					*cur++ = *f;
					f += *f == '%' ? 2 : 1;
					continue;
				}
				++f;
				u32 flags = 0;
				for (;; ++f)
				{
					const char c = *f;
					if (c == ' ')
						flags |= FormatPrefix_ExplicitSign | FormatPrefix_SilentPositive;
					else if (c == '#')
						flags |= FormatPrefix_BasisPrefix;
					else if (c == '+')
						flags |= FormatPrefix_ExplicitSign;
					else if (c == '-')
						flags |= FormatPrefix_JustifyLeft;
					else if (c == '0')
						flags |= FormatPrefix_PadWithZeroes;
					else if (c == 'l')
						flags |= FormatPrefix_Long;
					else
						break;
				}
				u32 width = 1;
				if (*f >= '0' && *f <= '9')
				{
					width = _SimpleDecimalScan(f);
					flags |= Format_HasPadding;
				}
				u32 precision = 0;
				if (*f == '.')
				{
					++f;
					precision = _SimpleDecimalScan(f);
					flags |= Format_HasPrecision;
					// "%.3le": the length marker is also taken right after a precision.
					if (*f == 'l')
					{
						flags |= FormatPrefix_Long;
						++f;
					}
				}
				const char conversion = *f;
				const bool isLong = (flags & FormatPrefix_Long) != 0;
				switch (conversion)
				{
				case 'd':
					cur = isLong ? EmitInteger_Decimal<true>(s, cur, va_arg(args, s64), flags, width)
								 : EmitInteger_Decimal<true>(s, cur, (s32)va_arg(args, int), flags, width);
					break;
				case 'u':
					cur = isLong ? EmitInteger_Decimal<true>(s, cur, va_arg(args, u64), flags, width)
								 : EmitInteger_Decimal<true>(s, cur, (u32)va_arg(args, unsigned), flags, width);
					break;
				case 'X':
					flags |= Format_Uppercase;
					// fall through
				case 'x':
					cur = isLong ? EmitInteger_Hexadecimal<true>(s, cur, va_arg(args, u64), flags, width)
								 : EmitInteger_Hexadecimal<true>(s, cur, (u32)va_arg(args, unsigned), flags, width);
					break;
				case 'b':
					cur = isLong ? EmitInteger_Binary<true>(s, cur, va_arg(args, u64), flags, width)
								 : EmitInteger_Binary<true>(s, cur, (u32)va_arg(args, unsigned), flags, width);
					break;
				case 'c':
				{
					const char c = (char)va_arg(args, int);
					cur = Reserve<true>(s, cur, 1);
					if (cur != nullptr)
						*cur++ = c;
					break;
				}
				case 's':
				{
					const char* str = va_arg(args, const char*);
					u32 length;
					if (str == nullptr)
					{
						str = "(null)";
						length = 6;
					}
					else
						length = (flags & Format_HasPrecision) ? (u32)strnlen(str, precision) : (u32)strlen(str);
					const u32 padCount = ((flags & Format_HasPadding) && width > length) ? width - length : 0;
					cur = Reserve<true>(s, cur, (u64)length + padCount);
					if (cur != nullptr)
					{
						cur = Fill(cur, ' ', padCount);
						memcpy(cur, str, length);
						cur += length;
					}
					break;
				}
				case 'P':
					flags |= Format_Uppercase;
					// fall through
				case 'p':
				{
					const u64 address = (u64)(ureg)va_arg(args, void*);
					cur = Reserve<true>(s, cur, 18);
					if (cur != nullptr)
					{
						// Always the 16 digits with leading zeros; only the case applies.
						*cur++ = '0';
						*cur++ = 'x';
						const char* digits = remapHexDigitToChar + ((flags & Format_Uppercase) ? 16 : 0);
						for (u32 i = 0; i < 16; ++i)
							*cur++ = digits[(address >> (60 - 4 * i)) & 15];
					}
					break;
				}
				case 'E':
					flags |= Format_Uppercase;
					// fall through
				case 'e':
				case 'f':
				{
					const double value = va_arg(args, double);
					const bool scientific = conversion != 'f';
					cur = isLong ? EmitFloatingPoint<true>(s, cur, value, flags, width, precision, scientific)
								 : EmitFloatingPoint<true>(s, cur, (float)value, flags, width, precision, scientific);
					break;
				}
				default:
					// Unknown conversion (also a '%' that ends the format): report it
					// and stop, as later conversions could only read wrong arguments.
					ReportUnknownConversion(conversion);
					return cur;
				}
				if (cur == nullptr)
					return nullptr;
				++f;
			}
			return cur;
		}

	}

	//------------------------------------------------------------------------
	// C-library printing

	u32 SNativeStringUtils::VSPrintf(char* buffer, u32 bufferSize, const char* format, va_list args)
	{
		QZ_ASSERT(buffer != nullptr && bufferSize >= 1);
		const int count = vsnprintf(buffer, bufferSize, format, args);
		buffer[bufferSize - 1] = 0;
		if (count < 0 || (u32)count > bufferSize - 1)
			return bufferSize - 1;
		return (u32)count;
	}

	u32 SNativeStringUtils::SPrintf(char* buffer, u32 bufferSize, const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		const u32 result = VSPrintf(buffer, bufferSize, format, args);
		va_end(args);
		return result;
	}

	//------------------------------------------------------------------------
	// The dialect engine

	char* SNativeStringUtils::VAFormat(char* storageBegin, const char* storageEnd, u32& outCharCount,
									   const char* format, va_list args)
	{
		SFormatStorage s;
		s.m_Begin = storageBegin;
		s.m_End = storageBegin != nullptr ? (char*)storageEnd : nullptr;
		s.m_CallerStorage = storageBegin;
		va_list ap;
		va_copy(ap, args);
		char* const end = FormatEngine(s, format != nullptr ? format : "", ap);
		va_end(ap);
		if (end == nullptr)
		{
			if (s.m_Begin != s.m_CallerStorage)
				Mem::_RawFree(s.m_Begin);
			return nullptr;
		}
		outCharCount = (u32)(end - s.m_Begin);
		return s.m_Begin;
	}

	char* SNativeStringUtils::Format(char* storageBegin, const char* storageEnd, u32& outCharCount,
									 const char* format, ...)
	{
		va_list args;
		va_start(args, format);
		char* result = VAFormat(storageBegin, storageEnd, outCharCount, format, args);
		va_end(args);
		return result;
	}

	//------------------------------------------------------------------------
	// Single values into a fixed buffer

	namespace
	{
		template <typename T>
		u32 _SPrintHelper_EmitInteger(char* outBuffer, u32 bufferLen, T value, EPrintFmtInt format, u32 padding)
		{
			SFormatStorage s = {outBuffer, outBuffer + bufferLen, outBuffer};
			if (padding < 1)
				padding = 1;
			u32 flags = (format & FormatInt_PadWithSpaces) ? 0u : (u32)FormatPrefix_PadWithZeroes;
			char* end;
			switch (format & kFormatMask)
			{
			case FormatInt_Decimal:
				end = bufferLen != 0 ? EmitInteger_Decimal<false>(s, outBuffer, value, flags, padding) : nullptr;
				break;
			case FormatInt_Binary:
				end = EmitInteger_Binary<false>(s, outBuffer, value, flags, padding);
				break;
			case FormatInt_HexadecimalUppercase:
				flags |= Format_Uppercase;
				// fall through
			default:
				end = EmitInteger_Hexadecimal<false>(s, outBuffer, value, flags, padding);
				break;
			}
			return end != nullptr ? (u32)(end - outBuffer) : 0;
		}

		template <typename T>
		u32 _SPrintHelper_EmitFloat(char* outBuffer, u32 bufferLen, T value, EPrintFmtFp format, u32 precision,
									bool hasPrecision)
		{
			SFormatStorage s = {outBuffer, outBuffer + bufferLen, outBuffer};
			u32 flags = FormatPrefix_PadWithZeroes;
			if (format & kFfp_Short)
				flags |= FormatSuffix_ShortScientific;
			if (hasPrecision)
				flags |= Format_HasPrecision;
			char* end = EmitFloatingPoint<false>(s, outBuffer, value, flags, 1, precision, (format & 1) != 0);
			return end != nullptr ? (u32)(end - outBuffer) : 0;
		}
	}

	u32 SNativeStringUtils::SPrint(char* outBuffer, u32 bufferLen, s32 value, EPrintFmtInt format, u32 padding)
	{
		return _SPrintHelper_EmitInteger(outBuffer, bufferLen, value, format, padding);
	}

	u32 SNativeStringUtils::SPrint(char* outBuffer, u32 bufferLen, u32 value, EPrintFmtInt format, u32 padding)
	{
		return _SPrintHelper_EmitInteger(outBuffer, bufferLen, value, format, padding);
	}

	u32 SNativeStringUtils::SPrint(char* outBuffer, u32 bufferLen, s64 value, EPrintFmtInt format, u32 padding)
	{
		return _SPrintHelper_EmitInteger(outBuffer, bufferLen, value, format, padding);
	}

	u32 SNativeStringUtils::SPrint(char* outBuffer, u32 bufferLen, u64 value, EPrintFmtInt format, u32 padding)
	{
		return _SPrintHelper_EmitInteger(outBuffer, bufferLen, value, format, padding);
	}

	u32 SNativeStringUtils::SPrint(char* outBuffer, u32 bufferLen, float value, EPrintFmtFp format)
	{
		return _SPrintHelper_EmitFloat(outBuffer, bufferLen, value, format, 0, false);
	}

	u32 SNativeStringUtils::SPrint(char* outBuffer, u32 bufferLen, float value, EPrintFmtFp format, u32 precision)
	{
		return _SPrintHelper_EmitFloat(outBuffer, bufferLen, value, format, precision, true);
	}

	u32 SNativeStringUtils::SPrint(char* outBuffer, u32 bufferLen, double value, EPrintFmtFp format)
	{
		return _SPrintHelper_EmitFloat(outBuffer, bufferLen, value, format, 0, false);
	}

	u32 SNativeStringUtils::SPrint(char* outBuffer, u32 bufferLen, double value, EPrintFmtFp format, u32 precision)
	{
		return _SPrintHelper_EmitFloat(outBuffer, bufferLen, value, format, precision, true);
	}
}
