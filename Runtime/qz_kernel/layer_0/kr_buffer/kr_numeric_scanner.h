//----------------------------------------------------------------------------
// kr_numeric_scanner.h - reading numbers out of text: integers in decimal,
// hexadecimal ("0x") and binary ("0b") notation, floating-point values, and a
// general reader that decides between integer and floating point from what it
// reads. Inputs are 8-bit characters, or 16-bit code units in which every unit
// above 127 reads as the character '?'.
// All members are static and keep no state; they read the tables that the
// buffer kernel modules build at start-up.
// Threads: any thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_containers/kr_memoryviews.h"

namespace QuarzelFX
{
	class CNumericScanner
	{
	public:
		struct SNumber
		{
			enum EType : u32
			{
				Type_Fp = 0,
				Type_Int = 1,
			};
			EType m_Type;
			union
			{
				double m_ValueFp;
				s64 m_ValueInt;
			};
		};

		// Integer reader: white space, an optional '-', then decimal digits, or
		// "0b"/"0x" and digits of that base. 32-bit arithmetic that wraps. A null
		// `bufferEnd` means "up to the terminating zero". Returns the position
		// after the number and the white space that follows it, or null when no
		// number was found (the output is then unchanged).
		static const char* UnsafeScanI32(s32& output, const char* bufferStart, const char* bufferEnd);
		// The same reader; the result is stored as its 32-bit pattern ("-1" gives 4294967295).
		static const char* UnsafeScanU32(u32& output, const char* bufferStart, const char* bufferEnd);
		// Floating-point reader: [-](digits)[.digits][e[+|-]digits], "inf" and
		// "1.#INF"; same conventions as the integer reader.
		static const char* UnsafeScanFloat(float& output, const char* bufferStart, const char* bufferEnd);

		// Bare hexadecimal digits from the start; returns the position of the first
		// other byte (the start itself with output 0 when there is no digit), or
		// null for an empty range. Overflow wraps.
		static const char* ScanHex(u32& output, const char* bufferStart, const char* bufferEnd);
		static const char* ScanHex(u64& output, const char* bufferStart, const char* bufferEnd);

		// General reader on a zero-terminated string: returns the characters
		// consumed (sign and white space included), 0 when no number was read.
		static u32 ScanNumber(const char* buffer, SNumber& output, bool allowFp);
		// The same on 16-bit units (also ending at a zero unit); 0 for an empty view.
		static u32 ScanNumber(SNumber& output, const TMemoryView<u16 const>& view, bool allowFp);

		// The floating-point and integer readers on 16-bit units. The output is
		// set to 0 first. Returns the rest of the view after the number and the
		// white space that follows it, or an empty view (null data, count 0) when
		// no number was found.
		static TMemoryView<u16 const> ScanScalar(float& output, const TMemoryView<u16 const>& view);
		static TMemoryView<u16 const> ScanScalar(s32& output, const TMemoryView<u16 const>& view);
		static TMemoryView<u16 const> ScanScalar(u32& output, const TMemoryView<u16 const>& view);
	};
}
