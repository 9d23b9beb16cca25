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
#include "layer_0/kr_containers/kr_containers_array.h"
#include "layer_0/kr_containers/kr_memoryviews.h"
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
		// The characters, or "" for a string without storage (for C-string consumers such as printf).
		const char* TextOrEmpty() const
		{
			const char* data = Data();
			return data != nullptr ? data : "";
		}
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

		//--------------------------------------------------------------------
		// Casing, searching and matching (positions are kStringNotFound when nothing is found)

		bool IsUpper() const;
		bool IsLower() const;
		ECasingType AnalyzeCasing() const;
		u32 FindFirstOf(char c) const { return FindNextOf(c, 0); }
		u32 FindNextOf(char c, u32 n) const;
		u32 FindFirstOf(const char* str) const { return FindNextOf(str, 0); }
		u32 FindNextOf(const char* str, u32 n) const;
		u32 FindLastOf(char c) const;

		// A `len` of 0 means: up to the terminating zero of `str`.
		bool StartsWith(const char* str, u32 len = 0, ECaseSensitivity cs = CaseSensitive) const;
		bool EndsWith(const char* str, u32 len = 0, ECaseSensitivity cs = CaseSensitive) const;
		bool Contains(const char* str, u32 len = 0, ECaseSensitivity cs = CaseSensitive) const;
		bool StartsWith(const CString& str, ECaseSensitivity cs = CaseSensitive) const;
		bool EndsWith(const CString& str, ECaseSensitivity cs = CaseSensitive) const;
		bool Contains(const CString& str, ECaseSensitivity cs = CaseSensitive) const;
		bool StartsWith(const CStringView& str, ECaseSensitivity cs = CaseSensitive) const;
		bool EndsWith(const CStringView& str, ECaseSensitivity cs = CaseSensitive) const;
		bool Contains(const CStringView& str, ECaseSensitivity cs = CaseSensitive) const;

		// Wildcards: '*' any run, '?' one character; the inhibitor forms take a backslash as escape.
		// An empty string matches a null pattern or one of '*' only.
		bool Match(const char* pattern, ECaseSensitivity cs = CaseSensitive) const;
		bool Match(const CString& pattern, ECaseSensitivity cs = CaseSensitive) const;
		bool MatchWithInhibitors(const char* pattern, ECaseSensitivity cs = CaseSensitive) const;
		bool MatchWithInhibitors(const CString& pattern, ECaseSensitivity cs = CaseSensitive) const;

		struct SFuzzyMatchListElement
		{
			u32 m_IndexInStringList;
			float m_MatchWeight;
		};
		// Similarity from 0 to 1 derived from the edit distance; allocates only from 256 characters on.
		float FuzzyMatch(const CString& other) const;
		void FuzzyMatchList(const TStridedMemoryView<const CString>& stringList,
							const TMemoryView<float>& outMatchResults) const;
		// Candidates of weight >= tolerance, greatest weight first (equal weights in list order).
		void FuzzyMatchList_Ordered(const TStridedMemoryView<const CString>& stringList,
									TArray<SFuzzyMatchListElement>& outOrderedMatchResults, float tolerance) const;

		//--------------------------------------------------------------------
		// Editing (ASCII case only; verbs in place, adjectives return a copy)

		CString& ToUppercase();
		CString& ToLowercase();
		CString Uppercase() const { return CString(*this).ToUppercase(); }
		CString Lowercase() const { return CString(*this).ToLowercase(); }
		CString& ConformTo(ECasingType casing);
		CString ConformedTo(ECasingType casing) const { return CString(*this).ConformTo(casing); }
		// Unchanged when out of memory.
		CString& Escape();
		CString& Unescape();
		CString Escaped() const { return CString(*this).Escape(); }
		CString Unescaped() const { return CString(*this).Unescape(); }

		// Every non-overlapping occurrence, left to right; the string itself when it or `searchFor` is empty.
		CString Replace(const CStringView& searchFor, const CStringView& replaceWith) const;
		CString Replace(const char* searchFor, const char* replaceWith) const;
		CString Replace(char searchFor, char replaceWith) const;
		CString& StripLeft(const char* charSet);
		CString& StripRight(const char* charSet);
		CString& Strip(const char* charSet);
		// The characters [first, last) of `from`; empty when first >= last.
		static CString Extract(const char* from, u32 first, u32 last);
		// Empty unless first < length and last <= length.
		CString Extract(u32 first, u32 last) const;
		// Overwrites comments with spaces (line breaks kept); false for an unterminated string or comment.
		bool Uncomment();
		// True when empty or made only of characters of `ignore`.
		bool Empty(const char* ignore) const;

		//--------------------------------------------------------------------
		// Equality and ordering (bytes compare as unsigned values)

		bool Compare(const char* other, ECaseSensitivity cs = CaseSensitive) const;
		bool Compare(const CStringView& other, ECaseSensitivity cs = CaseSensitive) const;
		bool Compare(const CString& other, ECaseSensitivity cs = CaseSensitive) const;
		bool operator==(const CString& other) const { return Compare(other, CaseSensitive); }
		bool operator!=(const CString& other) const { return !Compare(other, CaseSensitive); }
		bool operator==(const char* other) const { return Compare(other, CaseSensitive); }
		bool operator!=(const char* other) const { return !Compare(other, CaseSensitive); }
		// A string without container is below every string with one, even an empty one.
		bool LessThan(const CString& other, ECaseSensitivity cs = CaseSensitive) const;
		bool operator<(const CString& other) const { return LessThan(other, CaseSensitive); }
		bool operator>(const CString& other) const;
		bool operator<=(const CString& other) const { return !(*this > other); }
		bool operator>=(const CString& other) const { return !(*this < other); }
		bool operator<(const char* other) const;
		bool operator>(const char* other) const;
		bool operator<=(const char* other) const { return !(*this > other); }
		bool operator>=(const char* other) const { return !(*this < other); }

		//--------------------------------------------------------------------
		// Splitting: tokens are maximal runs of non-separators (no empty tokens). False when the
		// list cannot grow (the tokens found so far are kept). Views point into this string.

		bool Split(char splitWith, TArray<CStringView>& outList) const;
		bool Split(char splitWith, TArray<CString>& outList) const;
		// Hold their own reference to the storage while they run.
		bool Split_ThreadSafe(char splitWith, TArray<CStringView>& outList) const;
		bool Split_ThreadSafe(char splitWith, TArray<CString>& outList) const;
		// Appends to `outList` without emptying it.
		bool Split(bool (*isSeparator)(char), TArray<CString>& outList) const;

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

	// An empty view equals exactly an empty string.
	bool operator==(const CString& str, const CStringView& view);

	// Table-driven splitting: every character marked in the table ends a token. Adjacent and leading
	// separators give empty tokens, a trailing one does not.
	class CStringBatchSplitter
	{
	public:
		CStringBatchSplitter();
		void AddSplitChar(char c) { m_SplitTable[(u8)c] = 1; }
		void AddSplitChars(const char* chars);
		void AddSplitChars(const CString& chars) { AddSplitChars(chars.Data()); }
		// The terminating zero stays a separator.
		void RemoveSplitChar(char c) { m_SplitTable[(u8)c] = (c == 0) ? 1 : 0; }
		void RemoveSplitChars(const char* chars);
		void RemoveSplitChars(const CString& chars) { RemoveSplitChars(chars.Data()); }
		// Empties `outList` first; a token the list cannot take is dropped.
		void Split(const CString& string, TArray<CString>& outList) const;

	private:
		u8 m_SplitTable[256];
	};

	// A view that may own the string it shows: its characters are m_StaString when set, else those
	// of m_DynString; its length is m_StringLen.
	class COwnedStringView
	{
	public:
		COwnedStringView() : m_StaString(nullptr), m_StringLen(0) {}
		explicit COwnedStringView(const CString& string)
		: m_DynString(string), m_StaString(nullptr), m_StringLen(string.Length())
		{
		}
		COwnedStringView(const char* string, u32 length) : m_StaString(string), m_StringLen(length) {}

		const char* Data() const { return m_StaString != nullptr ? m_StaString : m_DynString.Data(); }
		u32 Length() const { return m_StringLen; }
		CStringView View() const { return CStringView(Data(), m_StringLen); }

		bool StartsWith(const char* str, u32 len = 0, ECaseSensitivity cs = CaseSensitive) const;
		bool EndsWith(const char* str, u32 len = 0, ECaseSensitivity cs = CaseSensitive) const;
		bool Contains(const char* str, u32 len = 0, ECaseSensitivity cs = CaseSensitive) const;

	private:
		CString m_DynString;
		const char* m_StaString;
		u32 m_StringLen;
	};

	inline CStringView::CStringView(const CString& string) : m_Data(string.Data()), m_Length(string.Length()) {}
}
