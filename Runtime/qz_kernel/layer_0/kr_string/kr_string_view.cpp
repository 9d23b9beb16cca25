//----------------------------------------------------------------------------
// kr_string_view.cpp - view basics, casing analysis, stripping and searching.
//----------------------------------------------------------------------------
#include "layer_0/kr_string/kr_string_view.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_string/kr_string.h"

#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		// Letters are ASCII only: bytes from 128 up are neither case.
		QZ_FORCEINLINE bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }
		QZ_FORCEINLINE bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
		QZ_FORCEINLINE char ToLowerAscii(char c) { return IsUpperLetter(c) ? (char)(c - 'A' + 'a') : c; }

		QZ_FORCEINLINE bool InSet(char c, const char* set) { return c != 0 && strchr(set, c) != nullptr; }

		bool EqualBytes(const char* a, const char* b, u32 length, ECaseSensitivity cs)
		{
			if (cs == CaseSensitive)
				return a == b || memcmp(a, b, length) == 0;
			for (u32 i = 0; i < length; ++i)
			{
				if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
					return false;
			}
			return true;
		}
	}

	//------------------------------------------------------------------------
	// Shared search routines

	u32 StringSearch::FindNextOf(const char* data, u32 length, char c, u32 n)
	{
		if (n >= length)
			return kStringNotFound;
		const char* hit = (const char*)memchr(data + n, c, length - n);
		return hit != nullptr ? (u32)(hit - data) : kStringNotFound;
	}

	u32 StringSearch::FindNextOf(const char* data, u32 length, const char* str, u32 n)
	{
		if (str == nullptr)
			return kStringNotFound;
		return FindNextOf(data, length, CStringView::FromNullTerminatedString(str), n);
	}

	u32 StringSearch::FindNextOf(const char* data, u32 length, const CStringView& str, u32 n)
	{
		if (n >= length)
			return kStringNotFound;
		const u32 strLength = str.Length();
		if (strLength > length - n)
			return kStringNotFound;
		if (strLength == 0)
			return n;
		const u32 lastStart = length - strLength;
		for (u32 i = n; i <= lastStart; ++i)
		{
			const char* hit = (const char*)memchr(data + i, str.Data()[0], lastStart - i + 1);
			if (hit == nullptr)
				return kStringNotFound;
			i = (u32)(hit - data);
			if (memcmp(hit, str.Data(), strLength) == 0)
				return i;
		}
		return kStringNotFound;
	}

	u32 StringSearch::FindLastOf(const char* data, u32 length, char c)
	{
		for (u32 i = length; i > 0; --i)
		{
			if (data[i - 1] == c)
				return i - 1;
		}
		return kStringNotFound;
	}

	ECasingType StringSearch::AnalyzeCasing(const char* data, u32 length)
	{
		u32 casing = CasingType_Unspecified;
		for (u32 i = 0; i < length && casing != CasingType_Mixed; ++i)
		{
			if (IsLowerLetter(data[i]))
				casing |= CasingType_Lowercase;
			else if (IsUpperLetter(data[i]))
				casing |= CasingType_Uppercase;
		}
		return (ECasingType)casing;
	}

	bool StringSearch::HasCasing(const char* data, u32 length, ECasingType flag)
	{
		for (u32 i = 0; i < length; ++i)
		{
			if ((flag == CasingType_Lowercase && IsLowerLetter(data[i])) ||
				(flag == CasingType_Uppercase && IsUpperLetter(data[i])))
				return true;
		}
		return false;
	}

	//------------------------------------------------------------------------
	// CStringView

	CStringView CStringView::FromNullTerminatedString(const char* string)
	{
		if (string == nullptr)
			return CStringView();
		const size_t len = strlen(string);
		return CStringView(string, len > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)len);
	}

	char CStringView::operator[](u32 index) const
	{
		QZ_ASSERT_MESSAGE(index < m_Length, "View index %u out of range (length %u)", index, m_Length);
		return m_Data[index];
	}

	CStringView CStringView::Slice(u32 start) const
	{
		QZ_ASSERT_MESSAGE(start <= m_Length, "Slice start %u beyond the view (length %u)", start, m_Length);
		if (start >= m_Length)
			return CStringView();
		return CStringView(m_Data + start, m_Length - start);
	}

	CStringView CStringView::Slice(u32 start, u32 count) const
	{
		QZ_ASSERT_MESSAGE((u64)start + count <= m_Length, "Slice [%u, +%u) beyond the view (length %u)", start, count,
						  m_Length);
		if (start >= m_Length)
			return CStringView();
		const u32 maxCount = m_Length - start;
		return CStringView(m_Data + start, count < maxCount ? count : maxCount);
	}

	CString CStringView::ToString() const { return CString(m_Data, m_Length); }

	bool CStringView::Compare(const char* other, ECaseSensitivity cs) const
	{
		return Compare(FromNullTerminatedString(other), cs);
	}

	bool CStringView::Compare(const CStringView& other, ECaseSensitivity cs) const
	{
		if (m_Length != other.m_Length)
			return false;
		return m_Length == 0 || EqualBytes(m_Data, other.m_Data, m_Length, cs);
	}

	bool CStringView::IsUpper() const { return !StringSearch::HasCasing(m_Data, m_Length, CasingType_Lowercase); }
	bool CStringView::IsLower() const { return !StringSearch::HasCasing(m_Data, m_Length, CasingType_Uppercase); }
	ECasingType CStringView::AnalyzeCasing() const { return StringSearch::AnalyzeCasing(m_Data, m_Length); }

	CStringView CStringView::StripLeft(const char* charSet) const
	{
		if (charSet == nullptr || charSet[0] == 0)
			return *this;
		u32 first = 0;
		while (first < m_Length && InSet(m_Data[first], charSet))
			++first;
		if (first == m_Length)
			return CStringView();
		return CStringView(m_Data + first, m_Length - first);
	}

	CStringView CStringView::StripRight(const char* charSet) const
	{
		if (charSet == nullptr || charSet[0] == 0)
			return *this;
		u32 end = m_Length;
		while (end > 0 && InSet(m_Data[end - 1], charSet))
			--end;
		if (end == 0)
			return CStringView();
		return CStringView(m_Data, end);
	}

	CStringView CStringView::Strip(const char* charSet) const { return StripLeft(charSet).StripRight(charSet); }

	CStringView CStringView::StripLeft(char c) const
	{
		const char set[2] = {c, 0};
		return StripLeft(set);
	}

	CStringView CStringView::StripRight(char c) const
	{
		const char set[2] = {c, 0};
		return StripRight(set);
	}

	CStringView CStringView::Strip(char c) const
	{
		const char set[2] = {c, 0};
		return Strip(set);
	}

	u32 CStringView::FindNextOf(char c, u32 n) const { return StringSearch::FindNextOf(m_Data, m_Length, c, n); }
	u32 CStringView::FindNextOf(const char* str, u32 n) const
	{
		return StringSearch::FindNextOf(m_Data, m_Length, str, n);
	}
	u32 CStringView::FindLastOf(char c) const { return StringSearch::FindLastOf(m_Data, m_Length, c); }
}
