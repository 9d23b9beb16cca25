//----------------------------------------------------------------------------
// kr_string_localized.h - CStringLocalized, one UTF-16 text per language.
// Mappings are sorted by language key, at most one per key, and (except the
// one the constructor may store) never hold an empty text. Four mappings live
// inside the object; more move to a heap block.
// Keys pack three-letter codes: first letter in bits 16-23 ("eng" = 0x00656E67).
// Threads: a value type; not safe for concurrent changes.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_containers/kr_containers_array.h"
#include "layer_0/kr_string/kr_string_unicode.h"

namespace QuarzelFX
{
	class CStringLocalized
	{
	public:
		static const CStringLocalized EmptyString;
		static const u32 kKeyEnglish = 0x00656E67u;  // "eng"

		struct SMapping
		{
			CStringUnicode m_String;
			u32 m_Key;
		};

		CStringLocalized() {}
		// One mapping, stored even when `str` is empty.
		CStringLocalized(u32 key, const CStringUnicode& str);

		// Packs a three-letter language code ("fra") into a key.
		static u32 MakeKey(const char* code);

		// True when no mapping has a non-empty text.
		bool Empty() const;
		// Removes every mapping; the heap block stays for reuse.
		void Clear() { m_StringMappings.Clear(); }
		// The heap block (0 while the mappings fit in the object) plus every text's container.
		u32 MemoryFootprint() const;
		u32 Count() const { return m_StringMappings.Count(); }
		const SMapping& MappingAt(u32 index) const { return m_StringMappings[index]; }

		const CStringUnicode& Map(u32 key) const;  // CStringUnicode::EmptyString when missing
		const CStringUnicode& MapENG() const { return Map(kKeyEnglish); }
		// The non-empty English text, else the text of the lowest key, else the empty text.
		const CStringUnicode& MapDefault() const;

		// Sets, replaces (empty `str`: removes) the text of `key`. False only when the mappings
		// cannot grow; nothing changes then.
		bool Insert(u32 key, const CStringUnicode& str);
		bool Remove(u32 key);

		bool operator==(const CStringLocalized& other) const;
		bool operator!=(const CStringLocalized& other) const { return !(*this == other); }

	private:
		TSemiDynamicArray<SMapping, 4> m_StringMappings;
	};
}
