//----------------------------------------------------------------------------
// kr_string_container.h - the shared, reference-counted storage of CString.
//
// m_Length:  bit 31 resizable | bit 30 reserved | bits 0..29 length (no zero)
//
// Fixed container:      [header 32 bytes][characters, (length + 16) & ~15 bytes]
// Resizable container:  [header 32 bytes]  m_Buffer -> [m_Capacity bytes, multiple of 16]
//
// Zero tail: every byte from the terminating zero to the end of the character
// area (fixed) or of the buffer (resizable) is zero, and characters start on a
// 16-byte boundary, so the *_16 string routines may read whole 16-byte blocks.
// Threads: counts are atomic; a container shared by several strings is never written.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "kr_refptr.h"

namespace QuarzelFX
{
	class CStringContainer;
	typedef TRefPtr<CStringContainer> PStringContainer;

	class CStringContainer : public CRefCountedObject
	{
	public:
		static const u32 kLengthMask = 0x3FFFFFFFu;
		static const u32 kFlagReserved = 0x40000000u;
		static const u32 kFlagResizable = 0x80000000u;

		// Fixed copy of `string` up to its zero. Null for a null or empty string or when memory runs out.
		static PStringContainer New(const char* string);
		// Fixed container of `size` characters copied from `string`; with a null `string` the
		// characters are left for the caller to write (only the last 16-byte block is zeroed).
		static PStringContainer New(const char* string, u32 size);
		static PStringContainer NewResizable(const char* string);
		// Buffer capacity = ((capacityLen ? capacityLen : max(stringLen, 16)) + 16) & ~15.
		static PStringContainer NewResizable(const char* string, u32 stringLen, u32 capacityLen);
		// Resizable container of `capacity` bytes (a multiple of 16) holding no characters yet.
		// Unlike the creators above it may hold length 0 (path joining of two empty texts).
		static PStringContainer _NewEmptyResizable(u32 capacity);

		~CStringContainer() override;

		// Resizable only: grows the buffer to (newLength + 271) & ~15 bytes when it cannot hold
		// newLength + 1; false, container unchanged, when the reallocation fails.
		bool DynamicResize(u32 newLength);
		// Sets the length (flags kept) and zeroes the characters between the new and the old length.
		void _InternalSetLength(u32 newLength);
		// Length from the first zero byte; the characters behind it are zeroed up to the old length.
		void Rebuild();
		void Clear() { _InternalSetLength(0); }

		char* Data() { return m_Buffer; }
		const char* Data() const { return m_Buffer; }
		u32 Length() const { return m_Length & kLengthMask; }
		bool SupportsDynamicResize() const { return (m_Length & kFlagResizable) != 0; }
		// Capacity in bytes of a resizable buffer; 0 for a fixed container.
		u32 Capacity() const { return m_Capacity; }
		// Sets the length bits only: the caller keeps the zero tail.
		void UnsafeSetLength(u32 newLength) { m_Length = (m_Length & ~kLengthMask) | (newLength & kLengthMask); }
		u32 MemoryFootprint() const;

		static const char* SafeData(const CStringContainer* c) { return c != nullptr ? c->Data() : nullptr; }
		static u32 SafeLength(const CStringContainer* c) { return c != nullptr ? c->Length() : 0; }

	private:
		CStringContainer(u32 lengthAndFlags, char* buffer, u32 capacity)
		: m_Length(lengthAndFlags), m_Capacity(capacity), m_Buffer(buffer)
		{
		}

		u32 m_Length;
		u32 m_Capacity;  // resizable only
		char* m_Buffer;  // the characters: behind the header (fixed) or a separate block (resizable)
	};
	static_assert(sizeof(CStringContainer) % 16 == 0, "characters behind the header must start 16-byte aligned");
}
