//----------------------------------------------------------------------------
// kr_string_edit.cpp - case conversion, escaping, replacing, stripping,
// extraction, comparison and splitting of CString.
//----------------------------------------------------------------------------
#include "layer_0/kr_string/kr_string.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_buffer/kr_buffer_charset.h"
#include "layer_0/kr_buffer/kr_native_string_utils.h"
#include "layer_0/kr_mem/kr_mem_utils.h"

#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		QZ_FORCEINLINE bool InSet(char c, const char* set) { return c != 0 && strchr(set, c) != nullptr; }

	}

	//------------------------------------------------------------------------
	// Case and escaping

	CString& CString::ToUppercase()
	{
		SWritableView view = ViewForWriting();
		if (view.m_Data != nullptr)
			SNativeStringUtils::Uppercase(view.m_Data, view.m_Length);
		return *this;
	}

	CString& CString::ToLowercase()
	{
		SWritableView view = ViewForWriting();
		if (view.m_Data != nullptr)
			SNativeStringUtils::Lowercase(view.m_Data, view.m_Length);
		return *this;
	}

	CString& CString::ConformTo(ECasingType casing)
	{
		if (casing == CasingType_Lowercase)
			return ToLowercase();
		if (casing == CasingType_Uppercase)
			return ToUppercase();
		return *this;
	}

	CString& CString::Escape()
	{
		if (Empty())
			return *this;
		const u32 length = Length();
		if ((u64)length * 2 + 1 > CStringContainer::kLengthMask)
			return *this;
		PStringContainer escaped = CStringContainer::New(nullptr, length * 2 + 1);
		if (!escaped)
			return *this;  // out of memory: unchanged
		const u32 written = SNativeStringUtils::Escape(Data(), escaped->Data(), length);
		escaped->_InternalSetLength(written);
		m_Container = static_cast<PStringContainer&&>(escaped);
		return *this;
	}

	CString& CString::Unescape()
	{
		SWritableView view = ViewForWriting();
		if (view.m_Data != nullptr)
			m_Container->_InternalSetLength(SNativeStringUtils::Unescape(view.m_Data, view.m_Data, view.m_Length));
		return *this;
	}

	//------------------------------------------------------------------------
	// Editing

	CString CString::Replace(const CStringView& searchFor, const CStringView& replaceWith) const
	{
		if (Empty() || searchFor.Empty())
			return *this;
		const char* text = Data();
		const u32 textLength = (u32)strnlen(text, Length());  // up to the first zero byte
		const u32 sLength = searchFor.Length();
		const u32 rLength = replaceWith.Length();
		u32 occurrences = 0;
		for (u32 pos = StringSearch::FindNextOf(text, textLength, searchFor, 0); pos != kStringNotFound;
			 pos = StringSearch::FindNextOf(text, textLength, searchFor, pos + sLength))
			++occurrences;
		if (occurrences == 0)
			return CString(text, textLength);
		const s64 newLength = (s64)textLength + (s64)occurrences * ((s64)rLength - (s64)sLength);
		if (newLength <= 0)
			return CString();
		if (newLength > CStringContainer::kLengthMask)
			return *this;
		PStringContainer result = CStringContainer::New(nullptr, (u32)newLength);
		if (!result)
		{
			// A longer replacement keeps the occurrences replaced so far (none here); otherwise the
			// working copy itself could not be made.
			return rLength > sLength ? *this : CString();
		}
		char* out = result->Data();
		u32 from = 0;
		for (u32 pos = StringSearch::FindNextOf(text, textLength, searchFor, 0); pos != kStringNotFound;
			 pos = StringSearch::FindNextOf(text, textLength, searchFor, pos + sLength))
		{
			memcpy(out, text + from, pos - from);
			out += pos - from;
			if (rLength != 0)
				memcpy(out, replaceWith.Data(), rLength);
			out += rLength;
			from = pos + sLength;
		}
		memcpy(out, text + from, textLength - from);
		// The result ends at its first zero byte (a replacement may hold one).
		result->Rebuild();
		return result->Length() != 0 ? _Adopt(static_cast<PStringContainer&&>(result)) : CString();
	}

	CString CString::Replace(const char* searchFor, const char* replaceWith) const
	{
		return Replace(CStringView::FromNullTerminatedString(searchFor),
					   CStringView::FromNullTerminatedString(replaceWith));
	}

	CString CString::Replace(char searchFor, char replaceWith) const
	{
		if (Empty())
			return CString();
		const u32 length = Length();
		PStringContainer result = CStringContainer::New(nullptr, length);
		if (!result)
			return CString();
		if (searchFor == 0)
			memcpy(result->Data(), Data(), length);  // the zero tail is never a character to replace
		else
		{
			SNativeStringUtils::Replace_16(result->Data(), Data(), length, searchFor, replaceWith);
			// Whole blocks were written: restore the zero tail behind the characters.
			memset(result->Data() + length, 0, ((length + 16) & ~15u) - length);
		}
		return _Adopt(static_cast<PStringContainer&&>(result));
	}

	CString& CString::StripLeft(const char* charSet)
	{
		if (charSet == nullptr || charSet[0] == 0 || Empty())
			return *this;
		const u32 length = Length();
		u32 first = 0;
		while (first < length && InSet(Data()[first], charSet))
			++first;
		if (first == 0)
			return *this;
		if (first == length)
		{
			Clear();
			return *this;
		}
		SWritableView view = ViewForWriting();
		if (view.m_Data == nullptr)
			return *this;
		Mem::Copy_Overlapped(view.m_Data, view.m_Data + first, length - first + 1);
		m_Container->_InternalSetLength(length - first);
		return *this;
	}

	CString& CString::StripRight(const char* charSet)
	{
		if (charSet == nullptr || charSet[0] == 0 || Empty())
			return *this;
		const u32 length = Length();
		u32 end = length;
		while (end > 0 && InSet(Data()[end - 1], charSet))
			--end;
		if (end == length)
			return *this;
		if (end == 0)
		{
			Clear();
			return *this;
		}
		if (_MakeUnique() && m_Container)
			m_Container->_InternalSetLength(end);
		return *this;
	}

	CString& CString::Strip(const char* charSet)
	{
		StripLeft(charSet);
		return StripRight(charSet);
	}

	CString CString::Extract(const char* from, u32 first, u32 last)
	{
		if (from == nullptr || first >= last)
			return CString();
		return _Adopt(CStringContainer::New(from + first, last - first));
	}

	CString CString::Extract(u32 first, u32 last) const
	{
		if (first >= Length() || last > Length() || first >= last)
			return CString();
		return Extract(Data(), first, last);
	}

	bool CString::Uncomment()
	{
		char* data = RawDataForWriting();
		return data == nullptr || SNativeStringUtils::Uncomment(data);
	}

	bool CString::Empty(const char* ignore) const
	{
		if (Empty())
			return true;
		if (ignore == nullptr || ignore[0] == 0)
			return false;
		const char* data = Data();
		for (u32 i = 0; i < Length(); ++i)
		{
			if (!InSet(data[i], ignore))
				return false;
		}
		return true;
	}

	//------------------------------------------------------------------------
	// Equality and ordering (bytes compare as unsigned values)

	bool CString::Compare(const char* other, ECaseSensitivity cs) const
	{
		if (!m_Container)
			return other == nullptr || other[0] == 0;
		if (other == nullptr)
			return Empty();
		if (cs == CaseInsensitive)
		{
			// ASCII letters only, whatever the process locale.
			const u8* a = (const u8*)Data();
			const u8* b = (const u8*)other;
			for (;; ++a, ++b)
			{
				const u8 ca = kr_buffer_char_lookups.lower[*a];
				if (ca != kr_buffer_char_lookups.lower[*b])
					return false;
				if (ca == 0)
					return true;
			}
		}
		return other == Data() || strcmp(Data(), other) == 0;
	}

	bool CString::Compare(const CStringView& other, ECaseSensitivity cs) const
	{
		if (!m_Container)
			return other.Empty();
		if (other.Empty())
			return Empty();
		if (Length() != other.Length())
			return false;
		// A view is not padded to 16 bytes: compare it with the bounded view routine.
		return View().Compare(other, cs);
	}

	bool CString::Compare(const CString& other, ECaseSensitivity cs) const
	{
		if (m_Container && other.m_Container)
		{
			if (Length() != other.Length())
				return false;
			if (cs == CaseInsensitive)
				return SNativeStringUtils::EqualCase_16(Data(), other.Data(), Length());
			return Data() == other.Data() || Length() == 0 || SNativeStringUtils::Equal_16(Data(), other.Data(), Length());
		}
		if (m_Container)
			return Empty();
		return other.Empty();
	}

	bool operator==(const CString& str, const CStringView& view)
	{
		if (view.Empty() || str.Empty())
			return view.Empty() == str.Empty();
		return str.Length() == view.Length() && memcmp(str.Data(), view.Data(), view.Length()) == 0;
	}

	bool CString::LessThan(const CString& other, ECaseSensitivity cs) const
	{
		if (!m_Container)
			return (bool)other.m_Container;
		if (!other.m_Container)
			return false;
		// Over this string's length + 1 bytes: the zero tail of both keeps the reads inside.
		const u32 count = Length() + 1;
		if (cs == CaseInsensitive)
			return SNativeStringUtils::CompareCase_16(Data(), other.Data(), count) < 0;
		return SNativeStringUtils::Compare_16(Data(), other.Data(), count) < 0;
	}

	bool CString::operator>(const CString& other) const
	{
		if (!m_Container || !other.m_Container)
			return m_Container && !other.m_Container;
		return SNativeStringUtils::Compare_16(Data(), other.Data(), Length() + 1) > 0;
	}

	bool CString::operator<(const char* other) const
	{
		if (!m_Container || other == nullptr)
			return !m_Container && other != nullptr;
		return strcmp(Data(), other) < 0;
	}

	bool CString::operator>(const char* other) const
	{
		if (!m_Container || other == nullptr)
			return m_Container && other == nullptr;
		return strcmp(Data(), other) > 0;
	}

	//------------------------------------------------------------------------
	// Splitting

	namespace
	{
		// Calls emit(start, length) for every maximal run of characters that are not separators;
		// stops with false when emit does.
		template <typename IsSeparator, typename Emit>
		bool ForEachToken(const char* data, u32 length, IsSeparator isSeparator, Emit emit)
		{
			u32 i = 0;
			while (i < length)
			{
				while (i < length && isSeparator(data[i]))
					++i;
				const u32 start = i;
				while (i < length && !isSeparator(data[i]))
					++i;
				if (i > start && !emit(data + start, i - start))
					return false;
			}
			return true;
		}

		void ReleaseAll(TArray<CString>& list) { list.Clear(); }
	}

	bool CString::Split(char splitWith, TArray<CStringView>& outList) const
	{
		outList.Clear();
		return ForEachToken(
			Data(), Empty() ? 0 : Length(), [splitWith](char c) { return c == splitWith; },
			[&outList](const char* s, u32 n) { return outList.PushBack(CStringView(s, n)).Valid(); });
	}

	bool CString::Split(char splitWith, TArray<CString>& outList) const
	{
		ReleaseAll(outList);
		return ForEachToken(
			Data(), Empty() ? 0 : Length(), [splitWith](char c) { return c == splitWith; },
			[&outList](const char* s, u32 n) { return outList.PushBack(CString(s, n)).Valid(); });
	}

	bool CString::Split_ThreadSafe(char splitWith, TArray<CStringView>& outList) const
	{
		const CString keepAlive = *this;  // our own reference for the whole split
		return keepAlive.Split(splitWith, outList);
	}

	bool CString::Split_ThreadSafe(char splitWith, TArray<CString>& outList) const
	{
		const CString keepAlive = *this;
		return keepAlive.Split(splitWith, outList);
	}

	bool CString::Split(bool (*isSeparator)(char), TArray<CString>& outList) const
	{
		return ForEachToken(
			Data(), Empty() ? 0 : Length(), isSeparator,
			[&outList](const char* s, u32 n) { return outList.PushBack(CString(s, n)).Valid(); });
	}

	CStringBatchSplitter::CStringBatchSplitter()
	{
		memset(m_SplitTable, 0, sizeof(m_SplitTable));
		m_SplitTable[0] = 1;  // the terminating zero always ends a token
	}

	void CStringBatchSplitter::AddSplitChars(const char* chars)
	{
		for (const char* c = chars; c != nullptr && *c != 0; ++c)
			AddSplitChar(*c);
	}

	void CStringBatchSplitter::RemoveSplitChars(const char* chars)
	{
		for (const char* c = chars; c != nullptr && *c != 0; ++c)
			RemoveSplitChar(*c);
	}

	void CStringBatchSplitter::Split(const CString& string, TArray<CString>& outList) const
	{
		ReleaseAll(outList);
		if (string.Empty())
			return;
		const u8* data = (const u8*)string.Data();
		u32 p = 0;
		for (;;)
		{
			if (p != 0 && data[p] == 0)
				return;  // a trailing separator gives no empty token
			u32 end = p;
			while (m_SplitTable[data[end]] == 0)
				++end;
			outList.PushBack(CString((const char*)data + p, end - p));  // dropped when the list cannot grow
			if (data[end] == 0)
				return;
			p = end + 1;
		}
	}
}
