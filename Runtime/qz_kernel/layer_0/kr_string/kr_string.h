//----------------------------------------------------------------------------
// kr_string.h - CString, the system's 8-bit string.
// A CString is one pointer to a shared, reference-counted CStringContainer (null
// when empty). Copies share the container; the first change made through a
// string whose container is shared gives it a private copy (copy on write).
// Characters are bytes (ASCII or UTF-8 by convention, never checked).
// Verbs (Append, ToUppercase) change the string in place; adjectives and
// participles (SlashAppended, Uppercase) return a new string.
// Threads: a CString object is not itself thread-safe, but strings on different
// threads may share one container and read it at the same time.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_string/kr_string_container.h"
#include "layer_0/kr_string/kr_string_view.h"

#include <stdarg.h>

namespace QuarzelFX
{
	class CString
	{
	public:
		static const CString EmptyString;

		CString() {}
		CString(const char* string);
		CString(const char* string, u32 length);
		CString(const CString& other) = default;
		CString(CString&& other) noexcept = default;
		CString& operator=(const CString& other) = default;
		CString& operator=(CString&& other) noexcept = default;
		~CString() = default;

		// Read access (never changes the container).
		const char* Data() const { return CStringContainer::SafeData(m_Container.Get()); }
		CStringView View() const { return CStringView(Data(), Length()); }
		u32 Length() const { return CStringContainer::SafeLength(m_Container.Get()); }
		bool Empty() const { return m_Container.Get() == nullptr || m_Container->Data()[0] == 0; }
		char At(u32 index) const;
		char First() const { return At(0); }
		char Last() const { return At(Length() - 1); }
		char operator[](u32 index) const { return At(index); }
		u32 MemoryFootprint() const { return m_Container ? m_Container->MemoryFootprint() : 0; }
		const PStringContainer& Container() const { return m_Container; }

		// Write access: makes the storage unique first. Null (or an empty view) without a container.
		char* RawDataForWriting();
		struct SWritableView
		{
			char* m_Data;
			u32 m_Length;
		};
		SWritableView ViewForWriting();
		char* AtForWriting(u32 index);
		char* FirstForWriting() { return AtForWriting(0); }
		char* LastForWriting() { return AtForWriting(Length() - 1); }
		// After raw writes: length from the first zero byte, tail zeroed.
		void RebuildAfterRawModification();

		// Keeps the buffer of a uniquely owned string for reuse; a shared string lets go of its container.
		void Clear();

		CString& Append(const CString& other);
		CString& Append(const char* string);
		CString& Append(const char* string, u32 length);
		CString& operator+=(const CString& other) { return Append(other); }
		CString& operator+=(const char* string) { return Append(string); }
		CString operator+(const CString& other) const { return CString(*this).Append(other); }
		CString operator+(const char* string) const { return CString(*this).Append(string); }

		CString& Prepend(const CString& other);
		CString& Prepend(const char* string);
		CString& Prepend(const char* string, u32 length);

		// Path joining: exactly one '/' between the string without its trailing slashes and the
		// argument without its leading ones (see _ConcatenatePath).
		CString& AppendSlashAnd(const char* string);
		CString& AppendSlashAnd(const char* string, u32 length);
		CString& AppendSlashAnd(const CString& other);
		CString& operator/=(const CString& other) { return AppendSlashAnd(other); }
		CString& operator/=(const char* string) { return AppendSlashAnd(string); }
		CString operator/(const CString& other) const { return CString(*this).AppendSlashAnd(other); }
		CString operator/(const char* string) const { return CString(*this).AppendSlashAnd(string); }

		// A non-empty string not ending in '/' gets one; an empty string stays empty.
		CString& AppendSlash();
		CString SlashAppended() const { return CString(*this).AppendSlash(); }

		// The C library's printf conventions in the "C" locale, cut to 3198 characters.
		static CString Format(const char* format, ...) QZ_PRINTF_FORMAT(1, 2);
		// The kernel's own printf dialect (SNativeStringUtils::VAFormat); empty when it fails.
		static CString VAFormat(const char* format, va_list args);
		// Appends tabs and spaces advancing from column `start` by `n` columns (tab stops every
		// `tabWidth`); returns the number of characters appended, 0 on failure.
		u32 Ident(u32 start, u32 n, u32 tabWidth);
		void Reverse();

		// Internal building blocks, public for the other string types of the kernel.
		// _Adopt: a string holding `container` (no copy).
		static CString _Adopt(PStringContainer&& container) { return CString(static_cast<PStringContainer&&>(container)); }
		bool _MakeUnique();
		void _Concatenate(const char* string, u32 length);
		void _Prepend(const char* string, u32 length);
		void _ConcatenatePath(const char* string, u32 length);

	private:
		void _InsertText(const char* string, u32 length, bool atFront);
		explicit CString(PStringContainer&& container) : m_Container(static_cast<PStringContainer&&>(container)) {}

		PStringContainer m_Container;
	};

	inline CStringView::CStringView(const CString& string) : m_Data(string.Data()), m_Length(string.Length()) {}
}
