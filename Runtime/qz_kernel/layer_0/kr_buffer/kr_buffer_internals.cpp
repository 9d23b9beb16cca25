//----------------------------------------------------------------------------
// kr_buffer_internals.cpp - filling the character tables, the power-of-ten
// table and the block-skip table at kernel start-up.
//----------------------------------------------------------------------------
#include "layer_0/kr_buffer/kr_buffer_internals.h"

#include "layer_0/kr_buffer/kr_buffer_charset.h"

#include <string.h>

namespace QuarzelFX
{
	SBufferCharsetFlags kr_buffer_char_lookups;
	u8 pv_CBufferHexRemappingLookup[256];

	bool CBufferInternals::m_Started = false;
	float CBufferInternals::m_Exp10Lookup[256];
	u8 CBufferInternals::m_FastBlockSkipLookup[256];
	u16* CBufferInternals::m_Base64EncodeLookup = nullptr;

	namespace
	{
		void SetFlags(u32 first, u32 last, u16 mask)
		{
			for (u32 c = first; c <= last; ++c)
				kr_buffer_char_lookups.flags[c] = mask;
		}

		void SetEscape(u8 byte, u8 letter, bool alsoWithoutWhitespace)
		{
			kr_buffer_char_lookups.escape[byte] = letter;
			kr_buffer_char_lookups.escape_nw[byte] = alsoWithoutWhitespace ? letter : 0;
			kr_buffer_char_lookups.unescape[letter] = byte;
		}
	}

	void CBufferInternals::PRE_Startup()
	{
		// Built by repeated multiplication from 1, like the reader's own scaling.
		const double kFloatMin = 1.1754943508222875e-38;
		const double kFloatMax = 3.4028234663852886e38;
		double up = 1.0;
		double down = 1.0;
		m_Exp10Lookup[128] = 1.0f;
		for (u32 i = 1; i <= 128; ++i)
		{
			down *= 0.1;
			m_Exp10Lookup[128 - i] = down < kFloatMin ? 0.0f : (float)down;
			if (i <= 127)
			{
				up *= 10.0;
				m_Exp10Lookup[128 + i] = up > kFloatMax ? (float)kFloatMax : (float)up;
			}
		}
		m_Started = true;
	}

	void CBufferInternals::POST_Shutdown() { m_Started = false; }

	bool CBufferInternals::StartupCharset()
	{
		SBufferCharsetFlags& t = kr_buffer_char_lookups;
		SetFlags(0x00, 0xFF, BufferCharFlag_CNTRL);
		t.flags[0x00] = BufferCharFlag_CNTRL | BufferCharFlag_NVSpace;
		const u16 kBlank = BufferCharFlag_Blank | BufferCharFlag_Print | BufferCharFlag_Space | BufferCharFlag_NVSpace;
		t.flags[0x09] = kBlank;
		t.flags[0x20] = kBlank;
		t.flags[0x0A] = t.flags[0x0D] = BufferCharFlag_CNTRL | BufferCharFlag_Space | BufferCharFlag_VSpace;
		t.flags[0x0B] = t.flags[0x0C] = BufferCharFlag_CNTRL | BufferCharFlag_Space | BufferCharFlag_NVSpace;
		const u16 kPunct = BufferCharFlag_Print | BufferCharFlag_Punct;
		SetFlags(0x21, 0x2F, kPunct);
		SetFlags(0x3A, 0x40, kPunct);
		SetFlags(0x5B, 0x5E, kPunct);
		t.flags[0x60] = kPunct;
		SetFlags(0x7B, 0x7E, kPunct);
		const u16 kDigit = BufferCharFlag_Print | BufferCharFlag_Digit | BufferCharFlag_XDigit;
		SetFlags('0', '1', kDigit | BufferCharFlag_ODigit | BufferCharFlag_BDigit);
		SetFlags('2', '7', kDigit | BufferCharFlag_ODigit);
		SetFlags('8', '9', kDigit);
		const u16 kUpper = BufferCharFlag_Upper | BufferCharFlag_Print | BufferCharFlag_IDST;
		SetFlags('A', 'F', kUpper | BufferCharFlag_XDigit);
		SetFlags('G', 'Z', kUpper);
		t.flags[(u8)'_'] = BufferCharFlag_Print | BufferCharFlag_Punct | BufferCharFlag_IDST;
		const u16 kLower = BufferCharFlag_Lower | BufferCharFlag_Print | BufferCharFlag_IDST;
		SetFlags('a', 'f', kLower | BufferCharFlag_XDigit);
		SetFlags('g', 'z', kLower);

		for (u32 c = 0; c < 256; ++c)
		{
			t.upper[c] = (u8)((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
			t.lower[c] = (u8)((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
		}

		memset(t.unescape, 0, sizeof(t.unescape));
		memset(t.escape, 0, sizeof(t.escape));
		memset(t.escape_nw, 0, sizeof(t.escape_nw));
		SetEscape(0x07, 'a', true);
		SetEscape(0x08, 'b', true);
		SetEscape(0x09, 't', false);
		SetEscape(0x0A, 'n', false);
		SetEscape(0x0B, 'v', false);
		SetEscape(0x0C, 'f', true);
		SetEscape(0x0D, 'r', false);
		SetEscape('"', '"', true);
		SetEscape('\'', '\'', true);
		SetEscape('\\', '\\', true);
		return true;
	}

	bool CBufferInternals::StartupNumericScanner()
	{
		memset(pv_CBufferHexRemappingLookup, 255, sizeof(pv_CBufferHexRemappingLookup));
		for (u32 i = 0; i < 10; ++i)
			pv_CBufferHexRemappingLookup['0' + i] = (u8)i;
		for (u32 i = 0; i < 6; ++i)
		{
			pv_CBufferHexRemappingLookup['a' + i] = (u8)(10 + i);
			pv_CBufferHexRemappingLookup['A' + i] = (u8)(10 + i);
		}
		return true;
	}

	void CBufferInternals::BuildFastBlockSkipLookup()
	{
		memset(m_FastBlockSkipLookup, 0, sizeof(m_FastBlockSkipLookup));
		m_FastBlockSkipLookup[0] = 255;
		m_FastBlockSkipLookup[(u8)'"'] = 255;
		m_FastBlockSkipLookup[(u8)'\\'] = 255;
		m_FastBlockSkipLookup[(u8)'{'] = 255;
		m_FastBlockSkipLookup[(u8)'}'] = 255;
	}
}
