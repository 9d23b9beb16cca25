//----------------------------------------------------------------------------
// kr_string_match.cpp - searching, prefix/suffix/containment tests, wildcard
// and fuzzy matching of strings and views.
//----------------------------------------------------------------------------
#include "layer_0/kr_string/kr_string.h"

#include "layer_0/kr_buffer/kr_native_string_utils.h"
#include "layer_0/kr_string/kr_string_view.h"

#include <string.h>

#include <algorithm>

namespace QuarzelFX
{
	namespace
	{
		QZ_FORCEINLINE char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

		bool SameBytes(const char* a, const char* b, u32 length, ECaseSensitivity cs)
		{
			if (cs == CaseSensitive)
				return length == 0 || a == b || memcmp(a, b, length) == 0;
			for (u32 i = 0; i < length; ++i)
			{
				if (LowerAscii(a[i]) != LowerAscii(b[i]))
					return false;
			}
			return true;
		}

		// A pattern made only of '*' (or none) matches the empty string.
		bool OnlyStars(const char* pattern)
		{
			if (pattern == nullptr)
				return true;
			while (*pattern == '*')
				++pattern;
			return *pattern == 0;
		}

		typedef bool (*FnMatch)(const char* pattern, const char* buffer);
		const FnMatch kMatchers[2][2] = {
			{&SNativeStringUtils::Match, &SNativeStringUtils::MatchCase},
			{&SNativeStringUtils::MatchWithInhibitors, &SNativeStringUtils::MatchCaseWithInhibitors},
		};

		typedef bool (*FnAffix)(const char* str, const char* pattern, u32 strLen, u32 patternLen);
		const FnAffix kStartsWith[2] = {&SNativeStringUtils::StartsWith, &SNativeStringUtils::StartsWithCase};
		const FnAffix kEndsWith[2] = {&SNativeStringUtils::EndsWith, &SNativeStringUtils::EndsWithCase};
		const FnAffix kContains[2] = {&SNativeStringUtils::Contains, &SNativeStringUtils::ContainsCase};
	}

	//------------------------------------------------------------------------
	// Views: bounded by their lengths (their characters need not end with a zero)

	bool CStringView::StartsWith(const CStringView& other, ECaseSensitivity cs) const
	{
		return other.m_Length <= m_Length && SameBytes(m_Data, other.m_Data, other.m_Length, cs);
	}

	bool CStringView::EndsWith(const CStringView& other, ECaseSensitivity cs) const
	{
		return other.m_Length <= m_Length &&
			   SameBytes(m_Data + (m_Length - other.m_Length), other.m_Data, other.m_Length, cs);
	}

	bool CStringView::Contains(const CStringView& other, ECaseSensitivity cs) const
	{
		// As the C-string test: an empty text contains nothing case-sensitively, while the
		// case-insensitive test finds the empty pattern everywhere.
		if (m_Length == 0 && cs == CaseSensitive)
			return false;
		if (other.m_Length > m_Length)
			return false;
		for (u32 i = 0; i + other.m_Length <= m_Length; ++i)
		{
			if (SameBytes(m_Data + i, other.m_Data, other.m_Length, cs))
				return true;
		}
		return false;
	}

	bool COwnedStringView::StartsWith(const char* str, u32 len, ECaseSensitivity cs) const
	{
		return kStartsWith[cs](Data(), str, m_StringLen, len);
	}

	bool COwnedStringView::EndsWith(const char* str, u32 len, ECaseSensitivity cs) const
	{
		return kEndsWith[cs](Data(), str, m_StringLen, len);
	}

	bool COwnedStringView::Contains(const char* str, u32 len, ECaseSensitivity cs) const
	{
		return kContains[cs](Data(), str, m_StringLen, len);
	}

	//------------------------------------------------------------------------
	// Strings

	bool CString::IsUpper() const { return View().IsUpper(); }
	bool CString::IsLower() const { return View().IsLower(); }
	ECasingType CString::AnalyzeCasing() const { return View().AnalyzeCasing(); }

	u32 CString::FindNextOf(char c, u32 n) const { return View().FindNextOf(c, n); }
	u32 CString::FindNextOf(const char* str, u32 n) const { return View().FindNextOf(str, n); }
	u32 CString::FindLastOf(char c) const { return View().FindLastOf(c); }

	bool CString::StartsWith(const char* str, u32 len, ECaseSensitivity cs) const
	{
		return kStartsWith[cs](Data(), str, Length(), len);
	}
	bool CString::EndsWith(const char* str, u32 len, ECaseSensitivity cs) const
	{
		return kEndsWith[cs](Data(), str, Length(), len);
	}
	bool CString::Contains(const char* str, u32 len, ECaseSensitivity cs) const
	{
		return kContains[cs](Data(), str, Length(), len);
	}
	bool CString::StartsWith(const CString& str, ECaseSensitivity cs) const
	{
		return StartsWith(str.Empty() ? "" : str.Data(), str.Length(), cs);
	}
	bool CString::EndsWith(const CString& str, ECaseSensitivity cs) const
	{
		return EndsWith(str.Empty() ? "" : str.Data(), str.Length(), cs);
	}
	bool CString::Contains(const CString& str, ECaseSensitivity cs) const
	{
		return Contains(str.Empty() ? "" : str.Data(), str.Length(), cs);
	}
	bool CString::StartsWith(const CStringView& str, ECaseSensitivity cs) const { return View().StartsWith(str, cs); }
	bool CString::EndsWith(const CStringView& str, ECaseSensitivity cs) const { return View().EndsWith(str, cs); }
	bool CString::Contains(const CStringView& str, ECaseSensitivity cs) const { return View().Contains(str, cs); }

	bool CString::Match(const char* pattern, ECaseSensitivity cs) const
	{
		if (Empty())
			return OnlyStars(pattern);
		return pattern != nullptr && kMatchers[0][cs](pattern, Data());
	}

	bool CString::Match(const CString& pattern, ECaseSensitivity cs) const
	{
		if (pattern.Empty())
			return Empty();
		return Match(pattern.Data(), cs);
	}

	bool CString::MatchWithInhibitors(const char* pattern, ECaseSensitivity cs) const
	{
		if (Empty())
			return OnlyStars(pattern);
		return pattern != nullptr && kMatchers[1][cs](pattern, Data());
	}

	bool CString::MatchWithInhibitors(const CString& pattern, ECaseSensitivity cs) const
	{
		if (pattern.Empty())
			return Empty();
		return MatchWithInhibitors(pattern.Data(), cs);
	}

	//------------------------------------------------------------------------
	// Fuzzy similarity: one row of an edit-distance table

	float CString::FuzzyMatch(const CString& other) const
	{
		const u32 selfLength = Empty() ? 0 : Length();
		const u32 otherLength = other.Empty() ? 0 : other.Length();
		if (selfLength == 0 || otherLength == 0)
			return (selfLength == 0 && otherLength == 0) ? 1.0f : 0.0f;
		const bool selfIsLonger = selfLength >= otherLength;
		const char* a = selfIsLonger ? Data() : other.Data();
		const char* b = selfIsLonger ? other.Data() : Data();
		const u32 L = selfIsLonger ? selfLength : otherLength;
		const u32 S = selfIsLonger ? otherLength : selfLength;

		u32 localRow[256];
		u32* row = localRow;
		if (L >= 256)
		{
			row = (u32*)Mem::_RawAlloc(((u64)L + 1) * sizeof(u32), 16, Mem::AllocType_Generic);
			if (row == nullptr)
				return 0.0f;
		}
		for (u32 k = 0; k <= L; ++k)
			row[k] = k + 1;
		for (u32 i = 0; i < S; ++i)
		{
			u32 diag = row[0];
			row[0] = i + 1;
			u32 left = i + 1;
			for (u32 k = 1; k <= L; ++k)
			{
				const u32 up = row[k];
				const u32 viaDiag = diag - (a[k - 1] == b[i] ? 1 : 0);
				const u32 value = std::min(viaDiag, std::min(left, up)) + 1;
				row[k] = value;
				left = value;
				diag = up;
			}
		}
		const u32 d = row[L];
		if (row != localRow)
			Mem::_RawFree(row);
		return (float)(L + S - d + 1) / (float)(L + S);
	}

	void CString::FuzzyMatchList(const TStridedMemoryView<const CString>& stringList,
								 const TMemoryView<float>& outMatchResults) const
	{
		QZ_ASSERT_MESSAGE(outMatchResults.Count() >= stringList.Count(), "Result view smaller than the string list");
		const u32 count = std::min(stringList.Count(), outMatchResults.Count());
		for (u32 i = 0; i < count; ++i)
			outMatchResults[i] = FuzzyMatch(stringList[i]);
	}

	void CString::FuzzyMatchList_Ordered(const TStridedMemoryView<const CString>& stringList,
										 TArray<SFuzzyMatchListElement>& outOrderedMatchResults, float tolerance) const
	{
		outOrderedMatchResults.Clear();
		for (u32 i = 0; i < stringList.Count(); ++i)
		{
			const float weight = FuzzyMatch(stringList[i]);
			if (weight >= tolerance)
				outOrderedMatchResults.PushBack(SFuzzyMatchListElement{i, weight});  // dropped when it cannot grow
		}
		// Equal weights keep the order of the list (std::sort does not allocate; stable_sort may).
		std::sort(outOrderedMatchResults.begin(), outOrderedMatchResults.end(),
				  [](const SFuzzyMatchListElement& x, const SFuzzyMatchListElement& y) {
					  return x.m_MatchWeight > y.m_MatchWeight ||
							 (x.m_MatchWeight == y.m_MatchWeight && x.m_IndexInStringList < y.m_IndexInStringList);
				  });
	}
}
