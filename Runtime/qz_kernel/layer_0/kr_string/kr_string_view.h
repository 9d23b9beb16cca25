//----------------------------------------------------------------------------
// kr_string_view.h - CStringView, a non-owning window on characters, and the
// options of text comparisons.
// The characters of a view need not be followed by a zero. Views never allocate.
// Threads: a view is a value; it is valid while the characters it shows are.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	class CString;

	enum ECaseSensitivity : u32
	{
		CaseSensitive = 0,
		CaseInsensitive = 1,
	};

	enum ECasingType : u32
	{
		CasingType_Unspecified = 0,
		CasingType_Lowercase = 1,
		CasingType_Uppercase = 2,
		CasingType_Mixed = 3,
	};

	// Result of a search that finds nothing.
	static const u32 kStringNotFound = 0xFFFFFFFFu;

	class CStringView
	{
	public:
		CStringView() : m_Data(nullptr), m_Length(0) {}
		CStringView(const char* data, u32 length) : m_Data(data), m_Length(length) {}
		CStringView(const CString& string);

		// Pointer and length up to the terminating zero; a null pointer gives an empty view.
		static CStringView FromNullTerminatedString(const char* string);

		void Clear()
		{
			m_Data = nullptr;
			m_Length = 0;
		}
		bool Empty() const { return m_Length == 0; }
		u32 Length() const { return m_Length; }
		const char* Data() const { return m_Data; }
		CStringView View() const { return *this; }
		char operator[](u32 index) const;
		CStringView Slice(u32 start) const;
		CStringView Slice(u32 start, u32 count) const;
		CString ToString() const;

		bool Compare(const char* other, ECaseSensitivity cs = CaseSensitive) const;
		bool Compare(const CStringView& other, ECaseSensitivity cs = CaseSensitive) const;
		bool operator==(const CStringView& other) const { return Compare(other, CaseSensitive); }
		bool operator!=(const CStringView& other) const { return !Compare(other, CaseSensitive); }

		bool IsUpper() const;
		bool IsLower() const;
		ECasingType AnalyzeCasing() const;

		// Return a narrower view; a view stripped of every character is empty with a null pointer.
		CStringView StripLeft(const char* charSet) const;
		CStringView StripRight(const char* charSet) const;
		CStringView Strip(const char* charSet) const;
		CStringView StripLeft(char c) const;
		CStringView StripRight(char c) const;
		CStringView Strip(char c) const;

		u32 FindFirstOf(char c) const { return FindNextOf(c, 0); }
		u32 FindNextOf(char c, u32 n) const;
		u32 FindFirstOf(const char* str) const { return FindNextOf(str, 0); }
		// Only occurrences lying wholly inside the view are reported.
		u32 FindNextOf(const char* str, u32 n) const;
		u32 FindLastOf(char c) const;

		// Bounded by the two views' lengths; an empty `other` is found everywhere (but an empty
		// view contains nothing case-sensitively, as the C-string test).
		bool StartsWith(const CStringView& other, ECaseSensitivity cs = CaseSensitive) const;
		bool EndsWith(const CStringView& other, ECaseSensitivity cs = CaseSensitive) const;
		bool Contains(const CStringView& other, ECaseSensitivity cs = CaseSensitive) const;

	private:
		const char* m_Data;
		u32 m_Length;
	};

	// Shared by the views and the strings: search and casing over (data, length).
	namespace StringSearch
	{
		u32 FindNextOf(const char* data, u32 length, char c, u32 n);
		u32 FindNextOf(const char* data, u32 length, const char* str, u32 n);
		u32 FindNextOf(const char* data, u32 length, const CStringView& str, u32 n);
		u32 FindLastOf(const char* data, u32 length, char c);
		ECasingType AnalyzeCasing(const char* data, u32 length);
		bool HasCasing(const char* data, u32 length, ECasingType flag);
	}
}
