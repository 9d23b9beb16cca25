//----------------------------------------------------------------------------
// kr_numeric_scanner.cpp - the number readers, written once over the input's
// character type (8-bit characters or 16-bit code units).
//----------------------------------------------------------------------------
#include "layer_0/kr_buffer/kr_numeric_scanner.h"

#include "layer_0/kr_buffer/kr_buffer_charset.h"
#include "layer_0/kr_buffer/kr_buffer_internals.h"
#include "layer_0/kr_buffer/kr_native_string_utils.h"
#include "qz_maths/maths_half.h"

#include <limits>
#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		// 10^-i as floats, the scale of i fraction digits.
		const float kBufferScanFloat_DecimalLookup[32] = {
			1e0f,  1e-1f,  1e-2f,  1e-3f,  1e-4f,  1e-5f,  1e-6f,  1e-7f,  1e-8f,  1e-9f,  1e-10f,
			1e-11f, 1e-12f, 1e-13f, 1e-14f, 1e-15f, 1e-16f, 1e-17f, 1e-18f, 1e-19f, 1e-20f, 1e-21f,
			1e-22f, 1e-23f, 1e-24f, 1e-25f, 1e-26f, 1e-27f, 1e-28f, 1e-29f, 1e-30f, 1e-31f,
		};

		// The character a unit reads as: 16-bit units above 127 read as '?'.
		QZ_FORCEINLINE u8 Ch(char c) { return (u8)c; }
		QZ_FORCEINLINE u8 Ch(u16 c) { return c > 127 ? (u8)'?' : (u8)c; }

		QZ_FORCEINLINE bool IsClass(u8 c, u16 mask) { return (kr_buffer_char_lookups.flags[c] & mask) != 0; }
		QZ_FORCEINLINE u8 Lower(u8 c) { return kr_buffer_char_lookups.lower[c]; }

		template <typename TChar>
		QZ_FORCEINLINE const TChar* SkipSpaces(const TChar* p, const TChar* end)
		{
			while (p < end && IsClass(Ch(*p), BufferCharFlag_Space))
				++p;
			return p;
		}

		// 10^e in double precision by binary powering (exact up to 10^22).
		double Pow10(u32 e)
		{
			double result = 1.0;
			double base = 10.0;
			while (e != 0)
			{
				if (e & 1)
					result *= base;
				base *= base;
				e >>= 1;
			}
			return result;
		}

		// The start shared by the integer and floating-point readers: white space
		// and an optional '-'; null when the input ends before a character follows.
		template <typename TChar>
		QZ_FORCEINLINE const TChar* SkipSpacesAndSign(const TChar* p, const TChar* end, bool& negative)
		{
			p = SkipSpaces(p, end);
			negative = p < end && Ch(*p) == '-';
			if (negative)
				++p;
			return p < end ? p : nullptr;
		}

		//--------------------------------------------------------------------
		// Integer reader

		template <typename TChar>
		const TChar* UnsafeScanInt_Impl(u32& output, const TChar* p, const TChar* end)
		{
			bool negative;
			p = SkipSpacesAndSign(p, end, negative);
			if (p == nullptr)
				return nullptr;
			if (!IsClass(Ch(*p), BufferCharFlag_Digit))
				return nullptr;
			u32 value = 0;
			const u8 marker = p + 1 < end ? Lower(Ch(p[1])) : 0;
			if (Ch(*p) == '0' && (marker == 'b' || marker == 'x'))
			{
				p += 2;
				if (p >= end)
					return nullptr;
				if (marker == 'b')
				{
					for (; p < end && (Ch(*p) == '0' || Ch(*p) == '1'); ++p)
						value = value * 2 + (u32)(Ch(*p) - '0');
				}
				else
				{
					for (; p < end && pv_CBufferHexRemappingLookup[Ch(*p)] != 255; ++p)
						value = value * 16 + pv_CBufferHexRemappingLookup[Ch(*p)];
				}
			}
			else
			{
				for (; p < end && IsClass(Ch(*p), BufferCharFlag_Digit); ++p)
					value = value * 10 + (u32)(Ch(*p) - '0');
			}
			output = negative ? 0u - value : value;
			return SkipSpaces(p, end);
		}

		//--------------------------------------------------------------------
		// Floating-point reader

		template <typename TChar>
		QZ_FORCEINLINE bool StartsWithText(const TChar* p, const TChar* end, const char* text, u32 length)
		{
			if ((ureg)(end - p) < length)
				return false;
			for (u32 i = 0; i < length; ++i)
			{
				if (Ch(p[i]) != (u8)text[i])
					return false;
			}
			return true;
		}

		template <typename TChar>
		const TChar* UnsafeScanFloat_Impl(float& output, const TChar* p, const TChar* end)
		{
			bool negative;
			p = SkipSpacesAndSign(p, end, negative);
			if (p == nullptr)
				return nullptr;
			const float kInfinity = std::numeric_limits<float>::infinity();
			if (StartsWithText(p, end, "inf", 3))
			{
				output = negative ? -kInfinity : kInfinity;
				return SkipSpaces(p + 3, end);
			}
			if (!IsClass(Ch(*p), BufferCharFlag_Digit) && Ch(*p) != '.')
				return nullptr;
			double sum = 0.0;
			for (; p < end && IsClass(Ch(*p), BufferCharFlag_Digit); ++p)
				sum = sum * 10.0 + (double)(Ch(*p) - '0');
			bool infinite = false;
			if (p < end && Ch(*p) == '.')
			{
				if (++p >= end)
					return nullptr;
				if (StartsWithText(p, end, "#INF", 4))
				{
					infinite = true;
					p += 4;
					if (p >= end)
						return nullptr;
				}
				double total = 0.0;
				double smallScale = 1.0; // past the table
				u32 n = 0;
				for (; p < end && IsClass(Ch(*p), BufferCharFlag_Digit); ++p, ++n)
				{
					total = total * 10.0 + (double)(Ch(*p) - '0');
					if (n >= 31)
						smallScale *= 0.1;
				}
				if (n != 0)
					sum += n < 32 ? total * (double)kBufferScanFloat_DecimalLookup[n]
								  : total * (double)kBufferScanFloat_DecimalLookup[31] * smallScale;
			}
			if (p < end && Lower(Ch(*p)) == 'e')
			{
				if (++p >= end)
					return nullptr;
				const bool negativeExponent = Ch(*p) == '-';
				if (Ch(*p) == '-' || Ch(*p) == '+')
				{
					if (++p >= end)
						return nullptr;
				}
				if (!IsClass(Ch(*p), BufferCharFlag_Digit))
					return nullptr;
				u32 val = 0;
				for (; p < end && IsClass(Ch(*p), BufferCharFlag_Digit); ++p)
					val = val < 100000 ? val * 10 + (u32)(Ch(*p) - '0') : val; // far past any range
				// A zero mantissa stays zero whatever the exponent.
				if (val != 0 && sum != 0.0)
					sum = negativeExponent ? sum / Pow10(val) : sum * Pow10(val);
			}
			float result = infinite ? kInfinity : (float)sum;
			output = negative ? -result : result;
			return SkipSpaces(p, end);
		}

		//--------------------------------------------------------------------
		// General reader. The input ends at `end` or at a zero unit.

		template <typename TChar>
		struct TInput
		{
			const TChar* m_Data;
			u32 m_Count;
			QZ_FORCEINLINE u8 At(u32 i) const { return i < m_Count ? Ch(m_Data[i]) : (u8)0; }
		};

		template <typename TChar>
		u32 _ScanNumber_Impl(CNumericScanner::SNumber& output, const TInput<TChar>& in, bool allowFp)
		{
			u32 pos = 0;
			double sign = 1.0;
			if (in.At(0) == '-' || in.At(0) == '+')
			{
				sign = in.At(0) == '-' ? -1.0 : 1.0;
				++pos;
			}
			while (in.At(pos) != 0 && IsClass(in.At(pos), BufferCharFlag_Space))
				++pos;

			u64 value = 0;
			double fp = 0.0;
			bool isFp = false;
			u8 c = in.At(pos);
			if (!IsClass(c, BufferCharFlag_Digit))
			{
				if (!allowFp)
					return 0;
				if (c == '.')
				{
					// A leading point needs a digit after it: "." alone is no number.
					if (!IsClass(in.At(pos + 1), BufferCharFlag_Digit))
						return 0;
				}
				else
				{
					u32 word = 0;
					if (in.At(pos) == 'i' && in.At(pos + 1) == 'n' && in.At(pos + 2) == 'f')
					{
						word = 3;
						if (in.At(pos + 3) == 'i' && in.At(pos + 4) == 'n' && in.At(pos + 5) == 'i' &&
							in.At(pos + 6) == 't' && in.At(pos + 7) == 'y')
							word = 8;
					}
					const u8 after = in.At(pos + word);
					if (word == 0 || (after != 0 && !IsClass(after, BufferCharFlag_Space)))
						return 0;
					output.m_Type = CNumericScanner::SNumber::Type_Fp;
					output.m_ValueFp = sign * std::numeric_limits<double>::infinity();
					return pos + word;
				}
			}
			else if (c == '0' && (Lower(in.At(pos + 1)) == 'b' || Lower(in.At(pos + 1)) == 'x'))
			{
				const bool binary = Lower(in.At(pos + 1)) == 'b';
				pos += 2;
				for (;; ++pos)
				{
					c = in.At(pos);
					if (binary && (c == '0' || c == '1'))
						value = value * 2 + (u64)(c - '0');
					else if (!binary && c != 0 && pv_CBufferHexRemappingLookup[c] != 255)
						value = value * 16 + pv_CBufferHexRemappingLookup[c];
					else
						break;
				}
			}
			else
			{
				u32 digits = 0;
				for (; IsClass(c = in.At(pos), BufferCharFlag_Digit); ++pos, ++digits)
				{
					const u32 d = (u32)(c - '0');
					if (isFp)
						fp = fp * 10.0 + (double)d;
					else if (digits < 18)
						value = value * 10 + d;
					else if (digits == 18 && value * 10 + d <= (u64)std::numeric_limits<s64>::max())
						value = value * 10 + d; // 18 digits x 10 + 9 cannot wrap 64 bits
					else
					{
						if (!allowFp)
							return 0;
						fp = (double)value * 10.0 + (double)d;
						isFp = true;
					}
				}
			}

			if (allowFp)
			{
				bool hasFraction = false;
				if (in.At(pos) == '.')
				{
					if (!isFp)
						fp = (double)value;
					isFp = hasFraction = true;
					double factor = 1.0;
					for (++pos; IsClass(c = in.At(pos), BufferCharFlag_Digit); ++pos)
					{
						factor *= 0.1;
						fp += (double)(c - '0') * factor;
					}
				}
				if (Lower(in.At(pos)) == 'e')
				{
					if (!isFp)
						fp = (double)value;
					isFp = hasFraction = true;
					++pos;
					bool negativeExponent = false;
					if (in.At(pos) == '+' || in.At(pos) == '-')
						negativeExponent = in.At(pos++) == '-';
					s32 exponent = 0;
					for (; IsClass(c = in.At(pos), BufferCharFlag_Digit); ++pos)
						exponent = exponent < 100000 ? exponent * 10 + (s32)(c - '0') : exponent;
					fp *= CBufferInternals::GetExp10Safe(negativeExponent ? -exponent : exponent);
				}
				if (hasFraction)
				{
					c = in.At(pos);
					if (c == 'f' || c == 'F')
						++pos;
					else if (c == 'h' || c == 'H')
					{
						fp = f16((float)fp).ToFloat();
						++pos;
					}
				}
			}

			if (isFp)
			{
				output.m_Type = CNumericScanner::SNumber::Type_Fp;
				output.m_ValueFp = fp * sign;
			}
			else
			{
				output.m_Type = CNumericScanner::SNumber::Type_Int;
				output.m_ValueInt = sign < 0 ? (s64)(0 - value) : (s64)value;
			}
			return pos;
		}

		template <typename TValue>
		const char* ScanHexImpl(TValue& output, const char* p, const char* end)
		{
			if (p == nullptr || end == nullptr || p >= end)
				return nullptr;
			TValue value = 0;
			for (; p < end && pv_CBufferHexRemappingLookup[(u8)*p] != 255; ++p)
				value = (TValue)(value * 16 + pv_CBufferHexRemappingLookup[(u8)*p]);
			output = value;
			return p;
		}

		QZ_FORCEINLINE const char* EndOf(const char* start, const char* end)
		{
			return end != nullptr ? end : start + SNativeStringUtils::Length(start);
		}
	}

	const char* CNumericScanner::UnsafeScanI32(s32& output, const char* bufferStart, const char* bufferEnd)
	{
		if (bufferStart == nullptr)
			return nullptr;
		u32 value;
		const char* p = UnsafeScanInt_Impl(value, bufferStart, EndOf(bufferStart, bufferEnd));
		if (p != nullptr)
			output = (s32)value;
		return p;
	}

	const char* CNumericScanner::UnsafeScanU32(u32& output, const char* bufferStart, const char* bufferEnd)
	{
		if (bufferStart == nullptr)
			return nullptr;
		return UnsafeScanInt_Impl(output, bufferStart, EndOf(bufferStart, bufferEnd));
	}

	const char* CNumericScanner::UnsafeScanFloat(float& output, const char* bufferStart, const char* bufferEnd)
	{
		if (bufferStart == nullptr)
			return nullptr;
		return UnsafeScanFloat_Impl(output, bufferStart, EndOf(bufferStart, bufferEnd));
	}

	const char* CNumericScanner::ScanHex(u32& output, const char* bufferStart, const char* bufferEnd)
	{
		return ScanHexImpl(output, bufferStart, bufferEnd);
	}

	const char* CNumericScanner::ScanHex(u64& output, const char* bufferStart, const char* bufferEnd)
	{
		return ScanHexImpl(output, bufferStart, bufferEnd);
	}

	u32 CNumericScanner::ScanNumber(const char* buffer, SNumber& output, bool allowFp)
	{
		if (buffer == nullptr)
			return 0;
		const TInput<char> in = {buffer, 0xFFFFFFFFu};
		return _ScanNumber_Impl(output, in, allowFp);
	}

	u32 CNumericScanner::ScanNumber(SNumber& output, const TMemoryView<u16 const>& view, bool allowFp)
	{
		if (view.Data() == nullptr || view.Count() == 0)
			return 0;
		const TInput<u16> in = {view.Data(), view.Count()};
		return _ScanNumber_Impl(output, in, allowFp);
	}

	namespace
	{
		QZ_FORCEINLINE TMemoryView<u16 const> Rest(const TMemoryView<u16 const>& view, const u16* stop)
		{
			if (stop == nullptr)
				return TMemoryView<u16 const>();
			return TMemoryView<u16 const>(stop, view.Count() - (u32)(stop - view.Data()));
		}
	}

	TMemoryView<u16 const> CNumericScanner::ScanScalar(float& output, const TMemoryView<u16 const>& view)
	{
		output = 0;
		if (view.Data() == nullptr)
			return TMemoryView<u16 const>();
		return Rest(view, UnsafeScanFloat_Impl(output, view.Data(), view.Data() + view.Count()));
	}

	TMemoryView<u16 const> CNumericScanner::ScanScalar(s32& output, const TMemoryView<u16 const>& view)
	{
		output = 0;
		if (view.Data() == nullptr)
			return TMemoryView<u16 const>();
		u32 value = 0;
		const u16* stop = UnsafeScanInt_Impl(value, view.Data(), view.Data() + view.Count());
		output = (s32)value;
		return Rest(view, stop);
	}

	TMemoryView<u16 const> CNumericScanner::ScanScalar(u32& output, const TMemoryView<u16 const>& view)
	{
		output = 0;
		if (view.Data() == nullptr)
			return TMemoryView<u16 const>();
		return Rest(view, UnsafeScanInt_Impl(output, view.Data(), view.Data() + view.Count()));
	}
}
