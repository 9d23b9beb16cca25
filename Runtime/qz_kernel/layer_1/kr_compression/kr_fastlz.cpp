//----------------------------------------------------------------------------
// kr_fastlz.cpp - FastLZ block format: greedy hash-chain-free LZ77 encoder and a
// bounds-checked decoder.
//----------------------------------------------------------------------------
#include "kr_fastlz.h"

#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		enum : u32
		{
			kHashLog = 14,
			kHashSize = 1u << kHashLog,
			kNoPosition = 0xFFFFFFFFu,
			kMaxLiteralRun = 32,
			kLevel1MaxDistance = 8192,
			kLevel1MaxLength = 264,
			kLevel2NearDistance = 8191, // distances - 1 below this use the short form
			kLevel2MaxDistance = 8191 + 65535 + 1,
		};

		QZ_FORCEINLINE u32 Read24(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16); }
		QZ_FORCEINLINE u32 Hash(u32 value) { return (value * 2654435761u) >> (32 - kHashLog); }

		u8* EmitLiterals(u8* op, const u8* src, u32 count)
		{
			while (count > 0)
			{
				const u32 run = count < kMaxLiteralRun ? count : kMaxLiteralRun;
				*op++ = (u8)(run - 1);
				memcpy(op, src, run);
				op += run;
				src += run;
				count -= run;
			}
			return op;
		}

		u8* EmitMatchLevel1(u8* op, u32 length, u32 distance)
		{
			const u32 ofs = distance - 1;
			if (length <= 8)
			{
				*op++ = (u8)(((length - 2) << 5) | (ofs >> 8));
			}
			else
			{
				*op++ = (u8)((7u << 5) | (ofs >> 8));
				*op++ = (u8)(length - 9);
			}
			*op++ = (u8)(ofs & 0xFF);
			return op;
		}

		u8* EmitMatchLevel2(u8* op, u32 length, u32 distance)
		{
			const u32 ofs = distance - 1;
			const bool far = ofs >= kLevel2NearDistance;
			const u32 high = far ? 31u : ofs >> 8;
			if (length <= 8)
			{
				*op++ = (u8)(((length - 2) << 5) | high);
			}
			else
			{
				*op++ = (u8)((7u << 5) | high);
				u32 rest = length - 9;
				while (rest >= 255)
				{
					*op++ = 255;
					rest -= 255;
				}
				*op++ = (u8)rest;
			}
			if (far)
			{
				const u32 farOfs = ofs - kLevel2NearDistance;
				*op++ = 255;
				*op++ = (u8)(farOfs >> 8);
				*op++ = (u8)(farOfs & 0xFF);
			}
			else
			{
				*op++ = (u8)(ofs & 0xFF);
			}
			return op;
		}
	}

	u32 fastlz_compress_level(int level, const void* input, u32 length, void* output)
	{
		if ((level != 1 && level != 2) || length == 0)
			return 0;
		const u8* const in = (const u8*)input;
		u8* op = (u8*)output;
		u8* const out = op;

		u32 ip = 0;
		u32 anchor = 0;
		if (length >= 8)
		{
			u32 table[kHashSize];
			memset(table, 0xFF, sizeof(table)); // kNoPosition everywhere
			const u32 maxDistance = level == 1 ? (u32)kLevel1MaxDistance : (u32)kLevel2MaxDistance;
			const u32 maxLength = level == 1 ? (u32)kLevel1MaxLength : 0xFFFFFFFFu;
			// The last bytes are always literals: matching stops where 4 bytes can no longer be read.
			const u32 ipLimit = length - 4;
			while (ip < ipLimit)
			{
				const u32 seq = Read24(in + ip);
				const u32 h = Hash(seq);
				const u32 ref = table[h];
				table[h] = ip;
				if (ref == kNoPosition || ip - ref > maxDistance || Read24(in + ref) != seq)
				{
					++ip;
					continue;
				}
				const u32 distance = ip - ref;
				u32 matchLength = 3;
				const u32 lengthLimit = (length - ip) < maxLength ? (length - ip) : maxLength;
				while (matchLength < lengthLimit && in[ref + matchLength] == in[ip + matchLength])
					++matchLength;
				// A far level-2 match costs five bytes: shorter ones are not worth it.
				if (level == 2 && distance - 1 >= kLevel2NearDistance && matchLength < 5)
				{
					++ip;
					continue;
				}
				op = EmitLiterals(op, in + anchor, ip - anchor);
				op = level == 1 ? EmitMatchLevel1(op, matchLength, distance) : EmitMatchLevel2(op, matchLength, distance);
				ip += matchLength;
				anchor = ip;
				// Seed the table with the positions just before the new cursor.
				if (ip < ipLimit)
				{
					table[Hash(Read24(in + ip - 1))] = ip - 1;
					if (ip >= 2)
						table[Hash(Read24(in + ip - 2))] = ip - 2;
				}
			}
		}
		op = EmitLiterals(op, in + anchor, length - anchor);
		if (level == 2)
			out[0] |= (1u << 5);
		return (u32)(op - out);
	}

	u32 fastlz_decompress(const void* input, u32 length, void* output, u32 maxOutput)
	{
		if (input == nullptr || output == nullptr || length == 0)
			return 0;
		const u8* ip = (const u8*)input;
		const u8* const ipEnd = ip + length;
		u8* op = (u8*)output;
		u8* const out = op;
		u8* const opEnd = op + maxOutput;

		const u32 level = (u32)(*ip >> 5) + 1;
		if (level != 1 && level != 2)
			return 0;
		u32 ctrl = *ip++ & 31u;
		for (;;)
		{
			if (ctrl >= 32)
			{
				u64 len = (ctrl >> 5) - 1;
				u64 ofs = (u64)(ctrl & 31) << 8;
				if (len == 6)
				{
					if (level == 1)
					{
						if (ip >= ipEnd)
							return 0;
						len += *ip++;
					}
					else
					{
						u32 code;
						do
						{
							if (ip >= ipEnd || len > maxOutput)
								return 0;
							code = *ip++;
							len += code;
						} while (code == 255);
					}
				}
				if (ip >= ipEnd)
					return 0;
				const u32 code = *ip++;
				u64 distance = ofs + code + 1;
				if (level == 2 && code == 255 && ofs == (31u << 8))
				{
					if (ipEnd - ip < 2)
						return 0;
					distance = (((u64)ip[0] << 8) | ip[1]) + kLevel2NearDistance + 1;
					ip += 2;
				}
				len += 3;
				if (distance > (u64)(op - out) || len > (u64)(opEnd - op))
					return 0;
				const u8* ref = op - distance;
				if (distance >= 8 && (u64)(opEnd - op) >= len + 8)
				{
					// Eight bytes at a time: with a distance of at least 8 each chunk reads bytes
					// already written; the last chunk may spill up to 7 bytes past the match, inside
					// the output (checked above), and they are overwritten by what follows.
					u8* const end = op + len;
					while (op < end)
					{
						u64 chunk;
						memcpy(&chunk, ref, 8);
						memcpy(op, &chunk, 8);
						op += 8;
						ref += 8;
					}
					op = end;
				}
				else
				{
					// Byte by byte: the source overlaps the bytes being written.
					for (u64 i = 0; i < len; ++i)
						op[i] = ref[i];
					op += len;
				}
			}
			else
			{
				const u32 run = ctrl + 1;
				if ((u64)(ipEnd - ip) < run || (u64)(opEnd - op) < run)
					return 0;
				memcpy(op, ip, run);
				ip += run;
				op += run;
			}
			if (ip >= ipEnd)
				break;
			ctrl = *ip++;
		}
		return (u32)(op - out);
	}
}
