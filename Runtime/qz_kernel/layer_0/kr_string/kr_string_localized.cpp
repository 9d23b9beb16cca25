//----------------------------------------------------------------------------
// kr_string_localized.cpp - the sorted language table of CStringLocalized.
//----------------------------------------------------------------------------
#include "layer_0/kr_string/kr_string_localized.h"

namespace QuarzelFX
{
	const CStringLocalized CStringLocalized::EmptyString;

	CStringLocalized::CStringLocalized(u32 key, const CStringUnicode& str)
	{
		m_StringMappings.PushBack(SMapping{str, key});
	}

	u32 CStringLocalized::MakeKey(const char* code)
	{
		u32 key = 0;
		for (u32 i = 0; i < 3 && code != nullptr && code[i] != 0; ++i)
			key |= (u32)(u8)code[i] << (16 - 8 * i);
		return key;
	}

	bool CStringLocalized::Empty() const
	{
		for (const SMapping& m : m_StringMappings)
		{
			if (!m.m_String.Empty())
				return false;
		}
		return true;
	}

	u32 CStringLocalized::MemoryFootprint() const
	{
		u32 footprint = m_StringMappings.OnHeap() ? m_StringMappings.Capacity() * (u32)sizeof(SMapping) : 0;
		for (const SMapping& m : m_StringMappings)
			footprint += m.m_String.MemoryFootprint();
		return footprint;
	}

	const CStringUnicode& CStringLocalized::Map(u32 key) const
	{
		for (const SMapping& m : m_StringMappings)
		{
			if (m.m_Key == key)
				return m.m_String;
			if (m.m_Key > key)
				break;
		}
		return CStringUnicode::EmptyString;
	}

	const CStringUnicode& CStringLocalized::MapDefault() const
	{
		const CStringUnicode& english = MapENG();
		if (!english.Empty())
			return english;
		return m_StringMappings.Empty() ? CStringUnicode::EmptyString : m_StringMappings[0].m_String;
	}

	bool CStringLocalized::Insert(u32 key, const CStringUnicode& str)
	{
		u32 position = 0;
		for (; position < m_StringMappings.Count(); ++position)
		{
			SMapping& m = m_StringMappings[position];
			if (m.m_Key == key)
			{
				if (str.Empty())
					m_StringMappings.Remove_AndKeepOrder(position);
				else if (m.m_String.Container() != str.Container())
					m.m_String = str;
				return true;
			}
			if (m.m_Key > key)
				break;
		}
		if (str.Empty())
			return true;
		return m_StringMappings.Insert(SMapping{str, key}, position).Valid();
	}

	bool CStringLocalized::Remove(u32 key)
	{
		for (u32 i = 0; i < m_StringMappings.Count(); ++i)
		{
			if (m_StringMappings[i].m_Key == key)
			{
				m_StringMappings.Remove_AndKeepOrder(i);
				return true;
			}
		}
		return false;
	}

	bool CStringLocalized::operator==(const CStringLocalized& other) const
	{
		if (m_StringMappings.Count() != other.m_StringMappings.Count())
			return false;
		for (u32 i = 0; i < m_StringMappings.Count(); ++i)
		{
			const SMapping& a = m_StringMappings[i];
			const SMapping& b = other.m_StringMappings[i];
			if (a.m_Key != b.m_Key || !a.m_String.Equals(b.m_String))
				return false;
		}
		return true;
	}
}
