//----------------------------------------------------------------------------
// kr_string_container.h - the shared, reference-counted storage of the string
// types: characters for CString, UTF-16 units for CStringUnicode.
//
// m_Length:  bit 31 resizable | bit 30 reserved | bits 0..29 length in units (no zero)
//
// Fixed container:      [header 32 bytes][units, (bytes of length + 1) rounded up to 16]
// Resizable container:  [header 32 bytes]  m_Buffer -> [m_Capacity bytes, multiple of 16]
//
// Zero tail: every byte from the terminating zero to the end of the unit area
// (fixed) or of the buffer (resizable) is zero, and units start on a 16-byte
// boundary, so the *_16 string routines may read whole 16-byte blocks.
// Threads: counts are atomic; a container shared by several strings is never written.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "kr_refptr.h"

namespace QuarzelFX
{
	template <typename TUnit>
	class TStringContainerBase : public CRefCountedObject
	{
	public:
		static const u32 kLengthMask = 0x3FFFFFFFu;
		static const u32 kFlagReserved = 0x40000000u;
		static const u32 kFlagResizable = 0x80000000u;

		~TStringContainerBase() override;

		// Resizable only: grows the buffer to (bytes of newLength + 1, + 270) & ~15 when it cannot
		// hold newLength + 1 units; false, container unchanged, when the reallocation fails.
		bool DynamicResize(u32 newLength);
		// Sets the length (flags kept) and zeroes the units between the new and the old length.
		void _InternalSetLength(u32 newLength);
		// Length from the first zero unit; the units behind it are zeroed up to the old length.
		void Rebuild();
		void Clear() { _InternalSetLength(0); }

		TUnit* Data() { return m_Buffer; }
		const TUnit* Data() const { return m_Buffer; }
		u32 Length() const { return m_Length & kLengthMask; }
		bool SupportsDynamicResize() const { return (m_Length & kFlagResizable) != 0; }
		// Capacity in bytes of a resizable buffer; 0 for a fixed container.
		u32 Capacity() const { return m_Capacity; }
		// Sets the length bits only: the caller keeps the zero tail.
		void UnsafeSetLength(u32 newLength) { m_Length = (m_Length & ~kLengthMask) | (newLength & kLengthMask); }
		u32 MemoryFootprint() const;

	protected:
		TStringContainerBase(u32 lengthAndFlags, TUnit* buffer, u32 capacity)
		: m_Length(lengthAndFlags), m_Capacity(capacity), m_Buffer(buffer)
		{
		}

		// Fixed container of `length` units (1 to kLengthMask) whose last 16-byte block is zeroed;
		// the units are for the caller to write. Null when memory runs out.
		template <typename TContainer>
		static TRefPtr<TContainer> _AllocFixed(u32 length);
		// Resizable container with a zeroed buffer of `capacity` bytes (a multiple of 16), length 0.
		template <typename TContainer>
		static TRefPtr<TContainer> _AllocResizable(u32 capacity);

	private:
		u32 m_Length;
		u32 m_Capacity;   // resizable only
		TUnit* m_Buffer;  // the units: behind the header (fixed) or a separate block (resizable)
	};

	// Copy-on-write steps shared by the string types (TContainer::New(units, count) makes a fixed copy).
	namespace StringStorage
	{
		// Gives `container` a private copy when it is shared: always a fixed container; a shared
		// container of length 0 is let go. False (and no container) when the copy cannot be made.
		template <typename TContainer>
		bool MakeUnique(TRefPtr<TContainer>& container)
		{
			TContainer* c = container.Get();
			if (c == nullptr || c->Data() == nullptr || c->RefCount() < 2)
				return true;
			if (c->Length() == 0)
			{
				container.Clear();
				return true;
			}
			container = TContainer::New(c->Data(), c->Length());
			return container.Get() != nullptr;
		}

		// A unique container keeps its buffer (units zeroed, length 0); a shared one is let go.
		template <typename TContainer>
		void Clear(TRefPtr<TContainer>& container)
		{
			if (container.Get() == nullptr || container->Data()[0] == 0)
				return;
			if (container->RefCount() == 1)
				container->Clear();
			else
				container.Clear();
		}
	}

	class CStringContainer;
	typedef TRefPtr<CStringContainer> PStringContainer;

	class CStringContainer : public TStringContainerBase<char>
	{
	public:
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

		static const char* SafeData(const CStringContainer* c) { return c != nullptr ? c->Data() : nullptr; }
		static u32 SafeLength(const CStringContainer* c) { return c != nullptr ? c->Length() : 0; }

	private:
		friend class TStringContainerBase<char>;
		using TStringContainerBase<char>::TStringContainerBase;
	};
	static_assert(sizeof(CStringContainer) % 16 == 0, "characters behind the header must start 16-byte aligned");

	extern template class TStringContainerBase<char>;
	extern template class TStringContainerBase<u16>;
}
