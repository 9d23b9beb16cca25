//----------------------------------------------------------------------------
// kr_string_id.h - interned texts: every distinct byte sequence gets one 32-bit
// id from the process-wide dictionary of the kernel's string module, so names
// compare and hash as integers and their text is stored once.
// Id 0 is the empty text. Ids are never removed nor reused while the string
// module runs; neither ids nor their texts may be used outside that span.
// Threads: Reset from any thread (read lock for known texts, write lock for new
// ones); reading an id's text takes no lock.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_string/kr_string.h"

namespace QuarzelFX
{
	class CStringId
	{
	public:
		static const CStringId Null;

		CStringId() : m_Id(0) {}
		explicit CStringId(const char* str, u32 strLength = 0) : m_Id(0) { Reset(str, strLength); }
		explicit CStringId(const CString& str) : m_Id(0) { Reset(str.Data(), str.Length()); }
		explicit CStringId(const CStringView& str) : m_Id(0) { Reset(str.Data(), str.Length()); }

		// The id of the text, interned when new. A length of 0 means: up to the terminating zero.
		// A null or empty text, or a failure to intern, gives 0.
		void Reset(const char* str, u32 strLength = 0);

		u32 Id() const { return m_Id; }
		bool Empty() const { return m_Id == 0; }
		bool Valid() const { return m_Id != 0; }
		void Clear() { m_Id = 0; }
		bool operator==(const CStringId& other) const { return m_Id == other.m_Id; }
		bool operator!=(const CStringId& other) const { return m_Id != other.m_Id; }

		const CString& ToString() const;       // the empty string for id 0
		const char* ToStringData() const;      // null for id 0
		CStringView ToStringView() const;      // an empty view for id 0
		u32 Hash() const;                      // the stored Murmur3 hash of the text; 0 for id 0

		// Number of interned non-empty texts (under the read lock).
		static u32 DebugGetTotalStringIdCount();

	private:
		u32 m_Id;
	};
}
