//----------------------------------------------------------------------------
// kr_base64.cpp - base64 encoding through a 12-bit pair table, decoding
// through a byte table.
//----------------------------------------------------------------------------
#include "layer_0/kr_buffer/kr_base64.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_buffer/kr_buffer_internals.h"
#include "layer_0/kr_mem/kr_mem.h"

namespace QuarzelFX
{
	namespace
	{
		const char kBase64EncodeLookup[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

		// 6-bit value of each alphabet character, 0 for '=', 255 for the rest.
		const u8 kBase64DecodeLookup[256] = {
			255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
			255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
			255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 62,  255, 255, 255, 63,  // '+' '/'
			52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  255, 255, 255, 0,   255, 255, // '0'..'9' '='
			255, 0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  // 'A'..
			15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  255, 255, 255, 255, 255, // ..'Z'
			255, 26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39,  40,  // 'a'..
			41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  255, 255, 255, 255, 255, // ..'z'
			255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
			255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
			255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
			255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
			255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
			255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
			255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
			255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, //
		};

		// Two output characters for the 12 bits `bits`, first character first.
		QZ_FORCEINLINE char* EmitPair(char* dst, const u16* pairs, u32 bits)
		{
			const u16 pair = pairs[bits];
			dst[0] = (char)(pair & 0xFF);
			dst[1] = (char)(pair >> 8);
			return dst + 2;
		}

		QZ_FORCEINLINE char* EncodeGroup(char* dst, const u16* pairs, const u8* src)
		{
			const u32 v = ((u32)src[0] << 16) | ((u32)src[1] << 8) | src[2];
			dst = EmitPair(dst, pairs, v >> 12);
			return EmitPair(dst, pairs, v & 0xFFF);
		}

		QZ_FORCEINLINE u32 DecodeGroup(const char* src)
		{
			return ((u32)kBase64DecodeLookup[(u8)src[0]] << 18) | ((u32)kBase64DecodeLookup[(u8)src[1]] << 12) |
				   ((u32)kBase64DecodeLookup[(u8)src[2]] << 6) | (u32)kBase64DecodeLookup[(u8)src[3]];
		}

		QZ_FORCEINLINE u8* StoreGroup(u8* dst, u32 v)
		{
			dst[0] = (u8)(v >> 16);
			dst[1] = (u8)(v >> 8);
			dst[2] = (u8)v;
			return dst + 3;
		}
	}

	bool CBufferInternals::StartupBase64()
	{
		m_Base64EncodeLookup = (u16*)Mem::_RawAlloc(4096 * sizeof(u16), 16);
		if (m_Base64EncodeLookup == nullptr)
			return false;
		for (u32 a = 0; a < 64; ++a)
		{
			for (u32 b = 0; b < 64; ++b)
				m_Base64EncodeLookup[a * 64 + b] = (u16)((u8)kBase64EncodeLookup[a] | ((u8)kBase64EncodeLookup[b] << 8));
		}
		return true;
	}

	void CBufferInternals::ShutdownBase64()
	{
		Mem::_RawFree(m_Base64EncodeLookup);
		m_Base64EncodeLookup = nullptr;
	}

	void SBase64::Encode(char* dst, const void* src, u32 srcSize)
	{
		const u16* pairs = CBufferInternals::m_Base64EncodeLookup;
		QZ_ASSERT_MESSAGE(pairs != nullptr, "Base64 used outside the Buffer kernel module's lifetime");
		const u8* in = (const u8*)src;
		u32 left = srcSize;
		while (left >= 12)
		{
			dst = EncodeGroup(dst, pairs, in);
			dst = EncodeGroup(dst, pairs, in + 3);
			dst = EncodeGroup(dst, pairs, in + 6);
			dst = EncodeGroup(dst, pairs, in + 9);
			in += 12;
			left -= 12;
		}
		while (left >= 3)
		{
			dst = EncodeGroup(dst, pairs, in);
			in += 3;
			left -= 3;
		}
		if (left == 1)
		{
			const u32 v = (u32)in[0] << 16;
			dst = EmitPair(dst, pairs, v >> 12);
			dst[0] = '=';
			dst[1] = '=';
		}
		else if (left == 2)
		{
			const u32 v = ((u32)in[0] << 16) | ((u32)in[1] << 8);
			dst = EmitPair(dst, pairs, v >> 12);
			dst[0] = kBase64EncodeLookup[(v >> 6) & 63];
			dst[1] = '=';
		}
	}

	u32 SBase64::Decode(void* dst, const char* src, u32 srcSize)
	{
		if (srcSize == 0 || (srcSize & 3) != 0)
			return 0;
		// Validate first so that nothing is written for a refused input: every
		// character must be in the alphabet, except '=' as the last one or two.
		const u32 paddingStart = srcSize - 2;
		u32 bad = 0;
		for (u32 i = 0; i < paddingStart; ++i)
			bad |= (u32)(kBase64DecodeLookup[(u8)src[i]] == 255) | (u32)(src[i] == '=');
		const char c2 = src[srcSize - 2];
		const char c3 = src[srcSize - 1];
		bad |= (u32)(kBase64DecodeLookup[(u8)c2] == 255) | (u32)(kBase64DecodeLookup[(u8)c3] == 255);
		bad |= (u32)(c2 == '=' && c3 != '=');
		if (bad != 0)
			return 0;

		u8* out = (u8*)dst;
		u32 left = srcSize;
		while (left >= 24)
		{
			out = StoreGroup(out, DecodeGroup(src));
			out = StoreGroup(out, DecodeGroup(src + 4));
			out = StoreGroup(out, DecodeGroup(src + 8));
			out = StoreGroup(out, DecodeGroup(src + 12));
			src += 16;
			left -= 16;
		}
		while (left > 4)
		{
			out = StoreGroup(out, DecodeGroup(src));
			src += 4;
			left -= 4;
		}
		// The last group: '=' in third place leaves 1 byte, in fourth place 2.
		const u32 v = DecodeGroup(src);
		const u32 lastBytes = src[2] == '=' ? 1 : (src[3] == '=' ? 2 : 3);
		out[0] = (u8)(v >> 16);
		if (lastBytes > 1)
			out[1] = (u8)(v >> 8);
		if (lastBytes > 2)
			out[2] = (u8)v;
		return (u32)(out - (u8*)dst) + lastBytes;
	}
}
