//----------------------------------------------------------------------------
// kr_string.cpp - CString storage and building: creation, copy on write,
// clearing, appending, prepending, path joining, formatting, indentation.
//----------------------------------------------------------------------------
#include "layer_0/kr_string/kr_string.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_buffer/kr_native_string_utils.h"
#include "layer_0/kr_string/kr_string_format_internal.h"

#include <string.h>

namespace QuarzelFX
{
	const CString CString::EmptyString;

	namespace
	{
		// Capacity of a new resizable container receiving `length` characters when appending.
		QZ_FORCEINLINE u32 AppendCapacity(u32 length) { return length <= 16 ? 32 : ((length + 16) & ~15u); }

		QZ_FORCEINLINE bool PointsInto(const char* p, const CStringContainer* c)
		{
			const char* data = c->Data();
			const u32 size = c->SupportsDynamicResize() ? c->Capacity() : c->Length() + 1;
			return p >= data && p < data + size;
		}

		QZ_FORCEINLINE u32 SafeStrLen(const char* s)
		{
			if (s == nullptr)
				return 0;
			const size_t len = strlen(s);
			return len > CStringContainer::kLengthMask ? CStringContainer::kLengthMask : (u32)len;
		}
	}

	CString::CString(const char* string)
	{
		if (string != nullptr && string[0] != 0)
			m_Container = CStringContainer::New(string);
	}

	CString::CString(const char* string, u32 length)
	{
		if (string != nullptr && string[0] != 0 && length != 0)
			m_Container = CStringContainer::New(string, length);
	}

	char CString::At(u32 index) const
	{
		QZ_ASSERT_MESSAGE(index < Length(), "String index %u out of range (length %u)", index, Length());
		return Data()[index];
	}

	//------------------------------------------------------------------------
	// Copy on write

	bool CString::_MakeUnique() { return StringStorage::MakeUnique(m_Container); }

	char* CString::RawDataForWriting()
	{
		_MakeUnique();
		return m_Container ? m_Container->Data() : nullptr;
	}

	CString::SWritableView CString::ViewForWriting()
	{
		_MakeUnique();
		SWritableView view = {nullptr, 0};
		if (m_Container)
		{
			view.m_Data = m_Container->Data();
			view.m_Length = m_Container->Length();
		}
		return view;
	}

	char* CString::AtForWriting(u32 index)
	{
		QZ_ASSERT_MESSAGE(index < Length(), "String index %u out of range (length %u)", index, Length());
		char* data = RawDataForWriting();
		return data != nullptr ? data + index : nullptr;
	}

	void CString::RebuildAfterRawModification()
	{
		if (m_Container)
			m_Container->Rebuild();
	}

	void CString::Clear() { StringStorage::Clear(m_Container); }

	//------------------------------------------------------------------------
	// Appending and prepending

	CString& CString::Append(const CString& other) { return Append(other.Data(), other.Length()); }
	CString& CString::Append(const char* string) { return Append(string, SafeStrLen(string)); }

	CString& CString::Append(const char* string, u32 length)
	{
		if (string != nullptr && length != 0 && string[0] != 0)
			_Concatenate(string, length);
		return *this;
	}

	CString& CString::Prepend(const CString& other) { return Prepend(other.Data(), other.Length()); }
	CString& CString::Prepend(const char* string) { return Prepend(string, SafeStrLen(string)); }

	CString& CString::Prepend(const char* string, u32 length)
	{
		if (string != nullptr && length != 0 && string[0] != 0)
			_Prepend(string, length);
		return *this;
	}

	void CString::_Concatenate(const char* string, u32 length) { _InsertText(string, length, false); }
	void CString::_Prepend(const char* string, u32 length) { _InsertText(string, length, true); }

	void CString::_InsertText(const char* string, u32 length, bool atFront)
	{
		CStringContainer* c = m_Container.Get();
		const bool uniqueResizable = c != nullptr && c->RefCount() < 2 && c->SupportsDynamicResize();
		if (!uniqueResizable && Empty())
		{
			// Appending starts a resizable container; prepending to nothing is a plain copy.
			m_Container = atFront ? CStringContainer::New(string, length)
								  : CStringContainer::NewResizable(string, length, 0);
			return;
		}
		const u32 oldLength = c->Length();
		if ((u64)oldLength + length > CStringContainer::kLengthMask)
		{
			QZ_ASSERT_MESSAGE(false, "String too long: %u + %u characters", oldLength, length);
			return;
		}
		const u32 newLength = oldLength + length;
		if (uniqueResizable)
		{
			// The source may lie in our own buffer, which the growth may move.
			const bool inside = PointsInto(string, c);
			const ureg offset = inside ? (ureg)(string - c->Data()) : 0;
			if (c->DynamicResize(newLength))
			{
				char* data = c->Data();
				const char* src = inside ? data + offset : string;
				if (atFront)
				{
					memmove(data + length, data, oldLength);
					if (inside && offset < oldLength)
						src += length;  // our own characters moved right with the text
					memmove(data, src, length);
				}
				else
					memmove(data + oldLength, src, length);
				data[newLength] = 0;
				c->UnsafeSetLength(newLength);
				return;
			}
		}
		PStringContainer fresh = CStringContainer::_NewEmptyResizable(AppendCapacity(newLength));
		if (fresh)
		{
			char* out = fresh->Data();
			memcpy(out + (atFront ? length : 0), c->Data(), oldLength);
			memcpy(out + (atFront ? 0 : oldLength), string, length);
			fresh->UnsafeSetLength(newLength);
		}
		m_Container = static_cast<PStringContainer&&>(fresh);
	}

	//------------------------------------------------------------------------
	// Paths

	CString& CString::AppendSlashAnd(const char* string)
	{
		_ConcatenatePath(string != nullptr ? string : "", SafeStrLen(string));
		return *this;
	}

	CString& CString::AppendSlashAnd(const char* string, u32 length)
	{
		_ConcatenatePath(string != nullptr ? string : "", string != nullptr ? length : 0);
		return *this;
	}

	CString& CString::AppendSlashAnd(const CString& other)
	{
		_ConcatenatePath(other.Empty() ? "" : other.Data(), other.Length());
		return *this;
	}

	CString& CString::AppendSlash()
	{
		if (!Empty() && Data()[Length() - 1] != '/')
			_Concatenate("/", 1);
		return *this;
	}

	void CString::_ConcatenatePath(const char* string, u32 length)
	{
		const char* a = Data();
		const u32 aLength = Empty() ? 0 : Length();
		u32 keptA = aLength;
		while (keptA > 0 && a[keptA - 1] == '/')
			--keptA;
		bool writeSlash = (aLength > 0 && keptA == 0);

		u32 skipB = 0;
		while (skipB < length && string[skipB] == '/')
			++skipB;
		const u32 keptB = length - skipB;
		if (skipB > 0 && keptA == 0)
			writeSlash = true;
		if (keptA > 0 && keptB > 0)
			writeSlash = true;

		const u32 slash = writeSlash ? 1 : 0;
		if ((u64)keptA + slash + keptB > CStringContainer::kLengthMask)
		{
			QZ_ASSERT_MESSAGE(false, "Path too long");
			return;
		}
		const u32 newLength = keptA + slash + keptB;
		const char* bStart = string + skipB;

		CStringContainer* c = m_Container.Get();
		if (c != nullptr && c->RefCount() < 2 && c->SupportsDynamicResize())
		{
			const char* data = c->Data();
			const bool overlapsKept = bStart < data + keptA && bStart + keptB > data;
			if (!overlapsKept)
			{
				const bool inside = PointsInto(bStart, c);
				const ureg offset = inside ? (ureg)(bStart - data) : 0;
				const u32 oldLength = c->Length();
				if (c->DynamicResize(newLength > oldLength ? newLength : oldLength))
				{
					char* out = c->Data();
					const char* src = inside ? out + offset : bStart;
					// Move b' first: the slash may land on the first byte of its old place.
					memmove(out + keptA + slash, src, keptB);
					if (writeSlash)
						out[keptA] = '/';
					if (newLength < oldLength)
						c->_InternalSetLength(newLength);
					else
					{
						out[newLength] = 0;
						c->UnsafeSetLength(newLength);
					}
					return;
				}
			}
		}
		PStringContainer fresh = CStringContainer::_NewEmptyResizable(AppendCapacity(newLength));
		if (fresh)
		{
			char* out = fresh->Data();
			if (keptA != 0)
				memcpy(out, a, keptA);
			if (writeSlash)
				out[keptA] = '/';
			if (keptB != 0)
				memcpy(out + keptA + slash, bStart, keptB);
			fresh->UnsafeSetLength(newLength);
		}
		m_Container = static_cast<PStringContainer&&>(fresh);
	}

	//------------------------------------------------------------------------
	// Formatting, indentation, reversal

	CString CString::Format(const char* format, ...)
	{
		if (format == nullptr)
			return CString();
		char buffer[3200];
		va_list args;
		va_start(args, format);
		// The limit of 3199 bytes includes the terminating zero: at most 3198 characters.
		const u32 length = StringFormatInternal::VSPrintf_CLocale(buffer, 3199, format, args);
		va_end(args);
		return CString(buffer, length);
	}

	CString CString::VAFormat(const char* format, va_list args)
	{
		if (format == nullptr)
			return CString();
		char local[512];
		u32 count = 0;
		char* text = SNativeStringUtils::VAFormat(local, local + sizeof(local), count, format, args);
		if (text == nullptr)
			return CString();
		CString result = _Adopt(CStringContainer::New(text, count));
		if (text != local)
			Mem::_RawFree(text);
		return result;
	}

	u32 CString::Ident(u32 start, u32 n, u32 tabWidth)
	{
		QZ_ASSERT_MESSAGE(tabWidth != 0, "Tab width must not be 0");
		if (tabWidth == 0)
			return 0;
		const u32 offset = start % tabWidth;
		const u32 d = offset + n;
		const u32 tabs = d < tabWidth ? 0 : d / tabWidth;
		const u32 spaces = d < tabWidth ? n : d % tabWidth;
		const u32 oldLength = Length();
		const u64 total = (u64)oldLength + tabs + spaces;
		if (total == 0 || total > CStringContainer::kLengthMask)
			return 0;
		PStringContainer fresh = CStringContainer::New(nullptr, (u32)total);
		if (!fresh)
			return 0;
		char* out = fresh->Data();
		if (oldLength != 0)
			memcpy(out, Data(), oldLength);
		memset(out + oldLength, '\t', tabs);
		memset(out + oldLength + tabs, ' ', spaces);
		m_Container = static_cast<PStringContainer&&>(fresh);
		return tabs + spaces;
	}

	void CString::Reverse()
	{
		SWritableView view = ViewForWriting();
		if (view.m_Data != nullptr)
			SNativeStringUtils::Reverse_16(view.m_Data, view.m_Length);
	}
}
