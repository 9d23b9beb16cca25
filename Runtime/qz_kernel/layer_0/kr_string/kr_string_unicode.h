//----------------------------------------------------------------------------
// kr_string_unicode.h - CStringUnicode, the UTF-16 counterpart of CString, and
// the conversions between UTF-8, UTF-16 and UTF-32.
// Storage follows CString (shared, copy on write, zero tail) with 16-bit units.
// Conversions never report errors: invalid input, an unpaired high surrogate or
// a failed allocation all give an empty string.
// UTF-8 decoding rejects encoded surrogate halves (D800-DFFF) and FFFE/FFFF;
// overlong forms are accepted (C0 80 is one zero unit).
// Threads: as CString.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_containers/kr_memoryviews.h"
#include "layer_0/kr_string/kr_string.h"
#include "layer_0/kr_string/kr_string_container.h"

namespace QuarzelFX
{
	class CStringUnicodeContainer;
	typedef TRefPtr<CStringUnicodeContainer> PStringUnicodeContainer;

	class CStringUnicodeContainer : public TStringContainerBase<u16>
	{
	public:
		// Fixed copies: up to the zero unit, or `size` units. Null for a null or empty source.
		static PStringUnicodeContainer New(const u16* string);
		static PStringUnicodeContainer New(const u16* string, u32 size);
		// Fixed container converting 32-bit values (up to the zero, or `size` of them): a value
		// above 0xFFFF becomes a surrogate pair, any other one unit; values are not validated.
		static PStringUnicodeContainer New(const wchar_t* string);
		static PStringUnicodeContainer New(const wchar_t* string, u32 size);
		static PStringUnicodeContainer NewResizable(const u16* string);
		static PStringUnicodeContainer NewResizable(const u16* string, u32 size);
		static PStringUnicodeContainer NewResizable(const wchar_t* string);
		static PStringUnicodeContainer NewResizable(const wchar_t* string, u32 size);
		// Resizable container of `capacity` bytes (a multiple of 16) holding no units yet.
		static PStringUnicodeContainer _NewEmptyResizable(u32 capacity);

		static const u16* SafeData(const CStringUnicodeContainer* c) { return c != nullptr ? c->Data() : nullptr; }
		static u32 SafeLength(const CStringUnicodeContainer* c) { return c != nullptr ? c->Length() : 0; }

	private:
		friend class TStringContainerBase<u16>;
		using TStringContainerBase<u16>::TStringContainerBase;
	};

	class CStringUnicode
	{
	public:
		static const CStringUnicode EmptyString;

		CStringUnicode() {}
		CStringUnicode(const CStringUnicode& other) = default;
		CStringUnicode(CStringUnicode&& other) noexcept = default;
		CStringUnicode& operator=(const CStringUnicode& other) = default;
		CStringUnicode& operator=(CStringUnicode&& other) noexcept = default;

		const u16* Data() const { return CStringUnicodeContainer::SafeData(m_Container.Get()); }
		u32 Length() const { return CStringUnicodeContainer::SafeLength(m_Container.Get()); }
		bool Empty() const { return m_Container.Get() == nullptr || m_Container->Data()[0] == 0; }
		TMemoryView<const u16> View() const { return TMemoryView<const u16>(Data(), Length()); }
		u32 MemoryFootprint() const { return m_Container ? m_Container->MemoryFootprint() : 0; }
		const PStringUnicodeContainer& Container() const { return m_Container; }

		// Into UTF-16. A length of 0 means: up to the terminating zero (except FromUTF8 and
		// the counted UTF-16/32 forms, where a count of 0 gives an empty string).
		static CStringUnicode FromAscii(const char* src);
		static CStringUnicode FromAscii(const char* src, u32 length);  // bytes >= 0x80 become '?'
		static CStringUnicode FromAnsi(const char* src) { return FromAscii(src); }
		static CStringUnicode FromAnsi(const char* src, u32 length) { return FromAscii(src, length); }
		static CStringUnicode FromUTF8(const char* src);
		static CStringUnicode FromUTF8(const char* src, u32 length);
		static CStringUnicode FromUTF16(const u16* src);
		static CStringUnicode FromUTF16(const u16* src, u32 count);
		static CStringUnicode FromUTF32(const u32* src);
		static CStringUnicode FromUTF32(const u32* src, u32 count);

		// Out of UTF-16 (empty for an empty string or an unpaired high surrogate).
		CString ToAscii() const;  // units above 127 and surrogate pairs become one '?'
		CString ToAnsi() const { return ToAscii(); }
		CString ToUTF8() const;

		u16* RawDataForWriting();
		TMemoryView<u16> ViewForWriting();
		void RebuildAfterRawModification();
		bool _MakeUnique();
		void Clear();

		CStringUnicode& Append(const CStringUnicode& other);
		CStringUnicode& Append(const wchar_t* string);
		CStringUnicode& Prepend(const CStringUnicode& other);
		CStringUnicode& Prepend(const wchar_t* string);
		// A new fixed string holding a then b; empty when both are.
		static CStringUnicode Concatenate(const TMemoryView<const u16>& a, const TMemoryView<const u16>& b);
		// Path joining; unlike CString, a leading slash of the argument is dropped on an empty string.
		CStringUnicode& AppendSlashAnd(const CStringUnicode& other);
		CStringUnicode& AppendSlashAnd(const wchar_t* string);

		bool Equals(const CStringUnicode& other) const;
		// Compares code points: the string's surrogate pairs are decoded.
		bool Equals(const wchar_t* other) const;
		// Raw bytes of the unit arrays in memory order; a string without container is below all others.
		bool operator<(const CStringUnicode& other) const;
		bool operator>(const CStringUnicode& other) const;

		CStringUnicode Extract(u32 first, u32 last) const;

		void _Concatenate(const u16* units, u32 count);
		void _ConcatenatePath(const TMemoryView<const u16>& view);

	private:
		explicit CStringUnicode(PStringUnicodeContainer&& container)
		: m_Container(static_cast<PStringUnicodeContainer&&>(container))
		{
		}

		PStringUnicodeContainer m_Container;
	};
}
