//----------------------------------------------------------------------------
// kr_string_unicode.cpp - UTF-16 containers and strings, UTF-8/16/32 conversions.
//----------------------------------------------------------------------------
#include "layer_0/kr_string/kr_string_unicode.h"

#include "layer_0/kr_assert/kr_assert.h"

#include <string.h>

namespace QuarzelFX
{
	const CStringUnicode CStringUnicode::EmptyString;

	namespace
	{
		static_assert(sizeof(wchar_t) == 4, "wchar_t holds UTF-32 on this platform");

		const u32 kLengthMask = CStringUnicodeContainer::kLengthMask;

		QZ_FORCEINLINE bool IsHighSurrogate(u32 u) { return u >= 0xD800 && u <= 0xDBFF; }
		QZ_FORCEINLINE bool IsLowSurrogate(u32 u) { return u >= 0xDC00 && u <= 0xDFFF; }
		QZ_FORCEINLINE u32 DecodePair(u32 high, u32 low) { return 0x10000 + ((high & 0x3FF) << 10) + (low & 0x3FF); }

		template <typename T>
		u32 ZeroTerminatedCount(const T* s)
		{
			u32 n = 0;
			while (s[n] != 0 && n < kLengthMask)
				++n;
			return n;
		}

		// Units needed for `count` 32-bit values (pairs above 0xFFFF).
		u64 UnitsOfUTF32(const u32* src, u32 count)
		{
			u64 units = 0;
			for (u32 i = 0; i < count; ++i)
				units += src[i] > 0xFFFF ? 2 : 1;
			return units;
		}

		void WriteUTF32AsUnits(u16* out, const u32* src, u32 count)
		{
			for (u32 i = 0; i < count; ++i)
			{
				const u32 v = src[i];
				if (v > 0xFFFF)
				{
					*out++ = (u16)(0xD800 | (((v - 0x10000) >> 10) & 0x3FF));
					*out++ = (u16)(0xDC00 | (v & 0x3FF));
				}
				else
					*out++ = (u16)v;
			}
		}

		PStringUnicodeContainer FromUTF32Values(const u32* src, u32 count, bool resizable)
		{
			if (src == nullptr || count == 0)
				return PStringUnicodeContainer();
			const u64 units = UnitsOfUTF32(src, count);
			if (units > kLengthMask)
				return PStringUnicodeContainer();
			PStringUnicodeContainer c;
			if (resizable)
				c = CStringUnicodeContainer::_NewEmptyResizable((u32)((units * 2 + 17) & ~(u64)15));
			else
				c = CStringUnicodeContainer::New((const u16*)nullptr, (u32)units);
			if (c)
			{
				WriteUTF32AsUnits(c->Data(), src, count);
				c->UnsafeSetLength((u32)units);
			}
			return c;
		}

		QZ_FORCEINLINE bool IsContinuation(u8 b) { return (b & 0xC0) == 0x80; }
	}

	//------------------------------------------------------------------------
	// Containers

	PStringUnicodeContainer CStringUnicodeContainer::New(const u16* string)
	{
		return string != nullptr ? New(string, ZeroTerminatedCount(string)) : PStringUnicodeContainer();
	}

	PStringUnicodeContainer CStringUnicodeContainer::New(const u16* string, u32 size)
	{
		if (size == 0 || size > kLengthMask)
			return PStringUnicodeContainer();
		PStringUnicodeContainer c = _AllocFixed<CStringUnicodeContainer>(size);
		if (c && string != nullptr)
			memcpy(c->Data(), string, (size_t)size * 2);
		return c;
	}

	PStringUnicodeContainer CStringUnicodeContainer::New(const wchar_t* string)
	{
		return string != nullptr ? New(string, ZeroTerminatedCount(string)) : PStringUnicodeContainer();
	}

	PStringUnicodeContainer CStringUnicodeContainer::New(const wchar_t* string, u32 size)
	{
		return FromUTF32Values((const u32*)string, size, false);
	}

	PStringUnicodeContainer CStringUnicodeContainer::NewResizable(const u16* string)
	{
		return string != nullptr ? NewResizable(string, ZeroTerminatedCount(string)) : PStringUnicodeContainer();
	}

	PStringUnicodeContainer CStringUnicodeContainer::NewResizable(const u16* string, u32 size)
	{
		if (string == nullptr || size == 0 || size > kLengthMask)
			return PStringUnicodeContainer();
		PStringUnicodeContainer c = _NewEmptyResizable((size * 2 + 17) & ~15u);
		if (c)
		{
			memcpy(c->Data(), string, (size_t)size * 2);
			c->UnsafeSetLength(size);
		}
		return c;
	}

	PStringUnicodeContainer CStringUnicodeContainer::NewResizable(const wchar_t* string)
	{
		return string != nullptr ? NewResizable(string, ZeroTerminatedCount(string)) : PStringUnicodeContainer();
	}

	PStringUnicodeContainer CStringUnicodeContainer::NewResizable(const wchar_t* string, u32 size)
	{
		return FromUTF32Values((const u32*)string, size, true);
	}

	PStringUnicodeContainer CStringUnicodeContainer::_NewEmptyResizable(u32 capacity)
	{
		return _AllocResizable<CStringUnicodeContainer>(capacity);
	}

	//------------------------------------------------------------------------
	// Conversions into UTF-16

	CStringUnicode CStringUnicode::FromAscii(const char* src) { return FromAscii(src, 0); }

	CStringUnicode CStringUnicode::FromAscii(const char* src, u32 length)
	{
		if (src == nullptr || src[0] == 0)
			return CStringUnicode();
		if (length == 0)
			length = ZeroTerminatedCount(src);
		PStringUnicodeContainer c = CStringUnicodeContainer::New((const u16*)nullptr, length);
		if (c)
		{
			u16* out = c->Data();
			for (u32 i = 0; i < length; ++i)
				out[i] = (u8)src[i] < 0x80 ? (u16)(u8)src[i] : (u16)'?';
		}
		return CStringUnicode(static_cast<PStringUnicodeContainer&&>(c));
	}

	CStringUnicode CStringUnicode::FromUTF8(const char* src)
	{
		return src != nullptr ? FromUTF8(src, ZeroTerminatedCount(src)) : CStringUnicode();
	}

	CStringUnicode CStringUnicode::FromUTF8(const char* src, u32 length)
	{
		if (src == nullptr || length == 0)
			return CStringUnicode();
		// Never more units than bytes: the container is sized for `length` and trimmed afterwards.
		PStringUnicodeContainer c = CStringUnicodeContainer::New((const u16*)nullptr, length);
		if (!c)
			return CStringUnicode();
		const u8* in = (const u8*)src;
		u16* out = c->Data();
		u32 written = 0;
		u32 i = 0;
		while (i < length)
		{
			const u8 lead = in[i];
			u32 value;
			u32 extra;
			if (lead < 0x80)
			{
				out[written++] = lead;
				++i;
				continue;
			}
			if (lead >= 0xC0 && lead <= 0xDF)
			{
				value = lead & 0x1F;
				extra = 1;
			}
			else if (lead >= 0xE0 && lead <= 0xEF)
			{
				value = lead & 0x0F;
				extra = 2;
			}
			else if (lead >= 0xF0 && lead <= 0xF7)
			{
				value = lead & 0x07;
				extra = 3;
			}
			else
				return CStringUnicode();  // stray continuation byte or 5/6-byte lead
			if (length - i - 1 < extra)
				return CStringUnicode();  // cut off by the end of the input
			for (u32 k = 1; k <= extra; ++k)
			{
				if (!IsContinuation(in[i + k]))
					return CStringUnicode();
				value = (value << 6) | (in[i + k] & 0x3F);
			}
			if (extra >= 2 && ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF))
				return CStringUnicode();  // encoded surrogate halves and non-characters
			if (value > 0x10FFFF)
				return CStringUnicode();
			if (value > 0xFFFF)
			{
				out[written++] = (u16)(0xD800 | (((value - 0x10000) >> 10) & 0x3FF));
				out[written++] = (u16)(0xDC00 | (value & 0x3FF));
			}
			else
				out[written++] = (u16)value;
			i += extra + 1;
		}
		if (written == 0)
			return CStringUnicode();
		c->_InternalSetLength(written);
		return CStringUnicode(static_cast<PStringUnicodeContainer&&>(c));
	}

	CStringUnicode CStringUnicode::FromUTF16(const u16* src)
	{
		return CStringUnicode(CStringUnicodeContainer::New(src));
	}

	CStringUnicode CStringUnicode::FromUTF16(const u16* src, u32 count)
	{
		if (src == nullptr || src[0] == 0)
			return CStringUnicode();
		return CStringUnicode(CStringUnicodeContainer::New(src, count));
	}

	CStringUnicode CStringUnicode::FromUTF32(const u32* src)
	{
		return src != nullptr ? FromUTF32(src, ZeroTerminatedCount(src)) : CStringUnicode();
	}

	CStringUnicode CStringUnicode::FromUTF32(const u32* src, u32 count)
	{
		return CStringUnicode(FromUTF32Values(src, count, false));
	}

	//------------------------------------------------------------------------
	// Conversions out of UTF-16

	CString CStringUnicode::ToAscii() const
	{
		if (Empty())
			return CString::EmptyString;
		const u16* in = Data();
		const u32 length = Length();
		u32 outLength = 0;
		for (u32 i = 0; i < length; ++i, ++outLength)
		{
			if (IsHighSurrogate(in[i]))
			{
				if (i + 1 >= length || !IsLowSurrogate(in[i + 1]))
					return CString::EmptyString;
				++i;
			}
		}
		PStringContainer c = CStringContainer::New(nullptr, outLength);
		if (!c)
			return CString::EmptyString;
		char* out = c->Data();
		for (u32 i = 0; i < length; ++i)
		{
			if (IsHighSurrogate(in[i]))
				++i;
			*out++ = in[i] <= 127 ? (char)in[i] : '?';
		}
		return CString::_Adopt(static_cast<PStringContainer&&>(c));
	}

	CString CStringUnicode::ToUTF8() const
	{
		if (Empty())
			return CString::EmptyString;
		const u16* in = Data();
		const u32 length = Length();
		u64 size = 0;
		for (u32 i = 0; i < length; ++i)
		{
			const u32 u = in[i];
			if (IsHighSurrogate(u))
			{
				if (i + 1 >= length || !IsLowSurrogate(in[i + 1]))
					return CString::EmptyString;
				size += 4;
				++i;
			}
			else
				size += u < 0x80 ? 1 : (u < 0x800 ? 2 : 3);
		}
		if (size > CStringContainer::kLengthMask)
			return CString::EmptyString;
		PStringContainer c = CStringContainer::New(nullptr, (u32)size);
		if (!c)
			return CString::EmptyString;
		char* out = c->Data();
		for (u32 i = 0; i < length; ++i)
		{
			u32 u = in[i];
			if (IsHighSurrogate(u))
			{
				u = DecodePair(u, in[++i]);
				*out++ = (char)(0xF0 | (u >> 18));
				*out++ = (char)(0x80 | ((u >> 12) & 0x3F));
				*out++ = (char)(0x80 | ((u >> 6) & 0x3F));
				*out++ = (char)(0x80 | (u & 0x3F));
			}
			else if (u < 0x80)
				*out++ = (char)u;
			else if (u < 0x800)
			{
				*out++ = (char)(0xC0 | (u >> 6));
				*out++ = (char)(0x80 | (u & 0x3F));
			}
			else
			{
				*out++ = (char)(0xE0 | (u >> 12));
				*out++ = (char)(0x80 | ((u >> 6) & 0x3F));
				*out++ = (char)(0x80 | (u & 0x3F));
			}
		}
		return CString::_Adopt(static_cast<PStringContainer&&>(c));
	}


	//------------------------------------------------------------------------
	// Storage

	bool CStringUnicode::_MakeUnique() { return StringStorage::MakeUnique(m_Container); }

	u16* CStringUnicode::RawDataForWriting()
	{
		_MakeUnique();
		return m_Container ? m_Container->Data() : nullptr;
	}

	TMemoryView<u16> CStringUnicode::ViewForWriting()
	{
		_MakeUnique();
		return m_Container ? TMemoryView<u16>(m_Container->Data(), m_Container->Length()) : TMemoryView<u16>();
	}

	void CStringUnicode::RebuildAfterRawModification()
	{
		if (m_Container)
			m_Container->Rebuild();
	}

	void CStringUnicode::Clear() { StringStorage::Clear(m_Container); }

	//------------------------------------------------------------------------
	// Building

	void CStringUnicode::_Concatenate(const u16* units, u32 count)
	{
		CStringUnicodeContainer* c = m_Container.Get();
		const bool uniqueResizable = c != nullptr && c->RefCount() < 2 && c->SupportsDynamicResize();
		if (!uniqueResizable && Empty())
		{
			m_Container = CStringUnicodeContainer::New(units, count);
			return;
		}
		const u32 oldLength = c->Length();
		if ((u64)oldLength + count > kLengthMask)
		{
			QZ_ASSERT_MESSAGE(false, "String too long: %u + %u units", oldLength, count);
			return;
		}
		const u32 newLength = oldLength + count;
		if (uniqueResizable)
		{
			const u16* data = c->Data();
			const bool inside = units >= data && units < data + c->Capacity() / 2;
			const ureg offset = inside ? (ureg)(units - data) : 0;
			if (c->DynamicResize(newLength))
			{
				u16* out = c->Data();
				memmove(out + oldLength, inside ? out + offset : units, (size_t)count * 2);
				out[newLength] = 0;
				c->UnsafeSetLength(newLength);
				return;
			}
		}
		PStringUnicodeContainer fresh = CStringUnicodeContainer::_NewEmptyResizable((newLength * 2 + 17) & ~15u);
		if (fresh)
		{
			memcpy(fresh->Data(), c->Data(), (size_t)oldLength * 2);
			memcpy(fresh->Data() + oldLength, units, (size_t)count * 2);
			fresh->UnsafeSetLength(newLength);
		}
		m_Container = static_cast<PStringUnicodeContainer&&>(fresh);
	}

	CStringUnicode& CStringUnicode::Append(const CStringUnicode& other)
	{
		if (!other.Empty())
			_Concatenate(other.Data(), other.Length());
		return *this;
	}

	CStringUnicode& CStringUnicode::Append(const wchar_t* string)
	{
		return Append(CStringUnicode(CStringUnicodeContainer::New(string)));
	}

	CStringUnicode& CStringUnicode::Prepend(const CStringUnicode& other)
	{
		if (!other.Empty())
			*this = Concatenate(other.View(), View());
		return *this;
	}

	CStringUnicode& CStringUnicode::Prepend(const wchar_t* string)
	{
		return Prepend(CStringUnicode(CStringUnicodeContainer::New(string)));
	}

	CStringUnicode CStringUnicode::Concatenate(const TMemoryView<const u16>& a, const TMemoryView<const u16>& b)
	{
		const u64 total = (u64)a.Count() + b.Count();
		if (total == 0 || total > kLengthMask)
			return CStringUnicode();
		PStringUnicodeContainer c = CStringUnicodeContainer::New((const u16*)nullptr, (u32)total);
		if (c)
		{
			if (!a.Empty())
				memcpy(c->Data(), a.Data(), (size_t)a.Count() * 2);
			if (!b.Empty())
				memcpy(c->Data() + a.Count(), b.Data(), (size_t)b.Count() * 2);
		}
		return CStringUnicode(static_cast<PStringUnicodeContainer&&>(c));
	}

	CStringUnicode& CStringUnicode::AppendSlashAnd(const CStringUnicode& other)
	{
		_ConcatenatePath(other.Empty() ? TMemoryView<const u16>() : other.View());
		return *this;
	}

	CStringUnicode& CStringUnicode::AppendSlashAnd(const wchar_t* string)
	{
		return AppendSlashAnd(CStringUnicode(CStringUnicodeContainer::New(string)));
	}

	void CStringUnicode::_ConcatenatePath(const TMemoryView<const u16>& view)
	{
		const u16* b = view.Data();
		u32 bCount = view.Count();
		while (bCount > 0 && *b == '/')
		{
			++b;
			--bCount;
		}
		// The argument may show our own units, which the edits below change: work on a copy then.
		const CStringUnicodeContainer* own = m_Container.Get();
		if (bCount != 0 && own != nullptr && b < own->Data() + own->Length() + 1 && b + bCount > own->Data())
		{
			const CStringUnicode copy = FromUTF16(b, bCount);
			_ConcatenatePath(copy.View());
			return;
		}
		if (!Empty())
		{
			const u32 length = Length();
			u32 kept = length;
			while (kept > 1 && Data()[kept - 1] == '/')
				--kept;
			if (kept != length && _MakeUnique() && m_Container)
				m_Container->_InternalSetLength(kept);
			if (bCount != 0 && m_Container && m_Container->Data()[kept - 1] != '/')
			{
				const u16 slash = '/';
				_Concatenate(&slash, 1);
			}
		}
		if (bCount != 0)
			_Concatenate(b, bCount);
	}

	//------------------------------------------------------------------------
	// Comparison and extraction

	bool CStringUnicode::Equals(const CStringUnicode& other) const
	{
		const bool empty = Empty();
		if (empty || other.Empty())
			return empty == other.Empty();
		if (Length() != other.Length())
			return false;
		if (Data() == other.Data())
			return true;
		const u16* a = Data();
		const u16* b = other.Data();
		for (u32 i = 0; a[i] != 0 || b[i] != 0; ++i)
		{
			if (a[i] != b[i])
				return false;
		}
		return true;
	}

	bool CStringUnicode::Equals(const wchar_t* other) const
	{
		if (Empty())
			return other == nullptr || other[0] == 0;
		if (other == nullptr)
			return false;
		const u16* a = Data();
		const u32 length = Length();
		u32 k = 0;
		for (u32 i = 0; i < length && a[i] != 0; ++i, ++k)
		{
			u32 value = a[i];
			if (IsHighSurrogate(value))
			{
				if (i + 1 >= length || !IsLowSurrogate(a[i + 1]))
					return false;
				value = DecodePair(value, a[++i]);
			}
			if ((u32)other[k] != value)
				return false;
		}
		return other[k] == 0;
	}

	bool CStringUnicode::operator<(const CStringUnicode& other) const
	{
		if (!m_Container || !other.m_Container)
			return !m_Container && other.m_Container;
		const u32 count = (Length() < other.Length() ? Length() : other.Length()) + 1;
		return memcmp(Data(), other.Data(), (size_t)count * 2) < 0;
	}

	bool CStringUnicode::operator>(const CStringUnicode& other) const
	{
		if (!m_Container || !other.m_Container)
			return m_Container && !other.m_Container;
		const u32 count = (Length() < other.Length() ? Length() : other.Length()) + 1;
		return memcmp(Data(), other.Data(), (size_t)count * 2) > 0;
	}

	CStringUnicode CStringUnicode::Extract(u32 first, u32 last) const
	{
		if (Empty() || first >= last || last > Length())
			return CStringUnicode();
		return CStringUnicode(CStringUnicodeContainer::New(Data() + first, last - first));
	}
}
