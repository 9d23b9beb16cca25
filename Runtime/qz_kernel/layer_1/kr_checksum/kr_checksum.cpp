//----------------------------------------------------------------------------
// kr_checksum.cpp - CRC-32, MD5 and SHA-1.
//----------------------------------------------------------------------------
#include "kr_checksum.h"

#include "layer_0/kr_mem/kr_mem.h"

#include "kr_main.h"
#include "layer_0/kr_log/kr_log.h"

#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		// Entry i of the reflected CRC table of `polynomial`.
		constexpr u32 CrcEntry(u32 i, u32 polynomial)
		{
			u32 value = i;
			for (u32 bit = 0; bit < 8; ++bit)
				value = (value & 1) ? (value >> 1) ^ polynomial : value >> 1;
			return value;
		}

		struct SCrcTable
		{
			u32 m_Entries[257];
			constexpr explicit SCrcTable(u32 polynomial) : m_Entries()
			{
				for (u32 i = 0; i < 256; ++i)
					m_Entries[i] = CrcEntry(i, polynomial);
				m_Entries[256] = polynomial;
			}
		};
		constexpr SCrcTable kCrcTable(0xEDB88320u);

		// Slicing-by-8 tables of the built-in polynomial: slice k advances a byte through k more
		// zero bytes, so eight table reads fold eight bytes at once with the same result as the
		// byte-wise loop.
		struct SCrcSlices
		{
			u32 m_Slices[8][256];
			constexpr SCrcSlices() : m_Slices()
			{
				for (u32 i = 0; i < 256; ++i)
					m_Slices[0][i] = kCrcTable.m_Entries[i];
				for (u32 k = 1; k < 8; ++k)
					for (u32 i = 0; i < 256; ++i)
						m_Slices[k][i] = (m_Slices[k - 1][i] >> 8) ^ m_Slices[0][m_Slices[k - 1][i] & 0xFF];
			}
		};
		constexpr SCrcSlices kCrcSlices;

		QZ_FORCEINLINE u32 RotateLeft(u32 x, u32 n) { return (x << n) | (x >> (32 - n)); }
		QZ_FORCEINLINE u32 LoadLE32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }
		QZ_FORCEINLINE u32 LoadBE32(const u8* p) { return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | (u32)p[3]; }
	}

	const u32 pv_buffer_crc32_table[257] = {
#define QZ_CRC_ROW(i) kCrcTable.m_Entries[i], kCrcTable.m_Entries[i + 1], kCrcTable.m_Entries[i + 2], kCrcTable.m_Entries[i + 3]
#define QZ_CRC_ROW16(i) QZ_CRC_ROW(i), QZ_CRC_ROW(i + 4), QZ_CRC_ROW(i + 8), QZ_CRC_ROW(i + 12)
		QZ_CRC_ROW16(0),   QZ_CRC_ROW16(16),  QZ_CRC_ROW16(32),  QZ_CRC_ROW16(48),  QZ_CRC_ROW16(64),  QZ_CRC_ROW16(80),
		QZ_CRC_ROW16(96),  QZ_CRC_ROW16(112), QZ_CRC_ROW16(128), QZ_CRC_ROW16(144), QZ_CRC_ROW16(160), QZ_CRC_ROW16(176),
		QZ_CRC_ROW16(192), QZ_CRC_ROW16(208), QZ_CRC_ROW16(224), QZ_CRC_ROW16(240), kCrcTable.m_Entries[256],
#undef QZ_CRC_ROW16
#undef QZ_CRC_ROW
	};

	//----------------------------------------------------------------------------
	// CRC-32
	//----------------------------------------------------------------------------

	u32 CChecksumCRC32::Digest(const void* data, u32 size, u32 crc, const u32* table)
	{
		const u8* p = (const u8*)data;
		u32 value = ~crc;
		if (table == nullptr || table == pv_buffer_crc32_table)
		{
			const u32(*t)[256] = kCrcSlices.m_Slices;
			while (size >= 8)
			{
				u32 lo, hi;
				memcpy(&lo, p, 4);
				memcpy(&hi, p + 4, 4);
				lo ^= value; // little-endian host
				value = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
						t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
				p += 8;
				size -= 8;
			}
			table = pv_buffer_crc32_table;
		}
		while (size >= 8)
		{
			for (u32 i = 0; i < 8; ++i)
				value = (value >> 8) ^ table[(value ^ p[i]) & 0xFF];
			p += 8;
			size -= 8;
		}
		while (size-- > 0)
			value = (value >> 8) ^ table[(value ^ *p++) & 0xFF];
		return ~value;
	}

	u32* CChecksumCRC32::BuildLookup(u32 polynomial)
	{
		u32* table = (u32*)Mem::_RawAlloc(257 * sizeof(u32), 16);
		if (table == nullptr)
			return nullptr;
		for (u32 i = 0; i < 256; ++i)
			table[i] = CrcEntry(i, polynomial);
		table[256] = polynomial;
		return table;
	}

	//----------------------------------------------------------------------------
	// MD5
	//----------------------------------------------------------------------------

	void CDigestMD5::Compute(const void* data, u32 size)
	{
		CBufferDigesterMD5 digester;
		digester.Append(data, size);
		digester.Finalize(*this);
	}

	void CDigestMD5::Clear() { memset(m_Data, 0, sizeof(m_Data)); }

	bool CDigestMD5::operator==(const CDigestMD5& other) const { return memcmp(m_Data, other.m_Data, DataSize) == 0; }

	void CBufferDigesterMD5::Reset()
	{
		memset(m_WorkingBuffer, 0, sizeof(m_WorkingBuffer));
		memset(m_Padding, 0, sizeof(m_Padding));
		m_LengthInBits[0] = 0;
		m_LengthInBits[1] = 0;
		m_ABCD[0] = 0x67452301u;
		m_ABCD[1] = 0xEFCDAB89u;
		m_ABCD[2] = 0x98BADCFEu;
		m_ABCD[3] = 0x10325476u;
	}

	void CBufferDigesterMD5::Transform(const u32* x)
	{
		static const u32 kT[64] = {
			0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
			0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
			0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
			0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
			0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
			0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
			0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
			0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
		static const u32 kShift[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
		u32 a = m_ABCD[0], b = m_ABCD[1], c = m_ABCD[2], d = m_ABCD[3];
		for (u32 i = 0; i < 64; ++i)
		{
			u32 f, g;
			const u32 round = i >> 4;
			if (round == 0)
			{
				f = (b & c) | (~b & d);
				g = i;
			}
			else if (round == 1)
			{
				f = (d & b) | (~d & c);
				g = (5 * i + 1) & 15;
			}
			else if (round == 2)
			{
				f = b ^ c ^ d;
				g = (3 * i + 5) & 15;
			}
			else
			{
				f = c ^ (b | ~d);
				g = (7 * i) & 15;
			}
			const u32 next = b + RotateLeft(a + f + kT[i] + x[g], kShift[(round << 2) | (i & 3)]);
			a = d;
			d = c;
			c = b;
			b = next;
		}
		m_ABCD[0] += a;
		m_ABCD[1] += b;
		m_ABCD[2] += c;
		m_ABCD[3] += d;
	}

	CBufferDigesterMD5& CBufferDigesterMD5::Append(const void* data, u32 size)
	{
		if (data == nullptr || size == 0)
			return *this;
		const u8* p = (const u8*)data;
		u32 waiting = (m_LengthInBits[0] >> 3) & 63;
		const u32 bitsLow = size << 3;
		m_LengthInBits[1] += size >> 29;
		m_LengthInBits[0] += bitsLow;
		if (m_LengthInBits[0] < bitsLow)
			m_LengthInBits[1] += 1;

		u8* buffer = (u8*)m_WorkingBuffer;
		if (waiting != 0)
		{
			const u32 take = (64 - waiting) < size ? 64 - waiting : size;
			memcpy(buffer + waiting, p, take);
			p += take;
			size -= take;
			waiting += take;
			if (waiting < 64)
				return *this;
			u32 block[16];
			for (u32 i = 0; i < 16; ++i)
				block[i] = LoadLE32(buffer + i * 4);
			Transform(block);
		}
		while (size >= 64)
		{
			u32 block[16];
			if (((ureg)p & 3) == 0)
			{
				// Word-aligned source: the words are read straight from the caller's memory.
				memcpy(block, p, 64); // little-endian host
			}
			else
			{
				for (u32 i = 0; i < 16; ++i)
					block[i] = LoadLE32(p + i * 4);
			}
			Transform(block);
			p += 64;
			size -= 64;
		}
		if (size > 0)
			memcpy(buffer, p, size);
		return *this;
	}

	void CBufferDigesterMD5::Finalize(CDigestMD5& digest)
	{
		for (u32 i = 0; i < 8; ++i)
			m_Padding[i] = (u8)(m_LengthInBits[i >> 2] >> ((i & 3) * 8));
		const u32 waiting = (m_LengthInBits[0] >> 3) & 63;
		static const u8 kPad[64] = {0x80};
		const u32 padSize = waiting < 56 ? 56 - waiting : 120 - waiting;
		u8 lengthBytes[8];
		memcpy(lengthBytes, m_Padding, 8);
		Append(kPad, padSize);
		Append(lengthBytes, 8);
		for (u32 i = 0; i < 4; ++i)
			for (u32 j = 0; j < 4; ++j)
				digest.m_Data[i * 4 + j] = (u8)(m_ABCD[i] >> (j * 8));
	}

	//----------------------------------------------------------------------------
	// SHA-1
	//----------------------------------------------------------------------------

	void CDigestSHA1::Compute(const void* data, u32 size)
	{
		CBufferDigesterSHA1 digester;
		digester.Append(data, size);
		digester.Finalize(*this);
	}

	void CDigestSHA1::Clear() { memset(m_Data, 0, sizeof(m_Data)); }

	bool CDigestSHA1::operator==(const CDigestSHA1& other) const { return memcmp(m_Data, other.m_Data, DataSize) == 0; }

	void CBufferDigesterSHA1::Reset()
	{
		memset(m_Schedule, 0, sizeof(m_Schedule));
		m_State[0] = 0x67452301u;
		m_State[1] = 0xEFCDAB89u;
		m_State[2] = 0x98BADCFEu;
		m_State[3] = 0x10325476u;
		m_State[4] = 0xC3D2E1F0u;
		m_BlockBytes = 0;
		m_LengthInBits[0] = 0;
		m_LengthInBits[1] = 0;
	}

	void CBufferDigesterSHA1::Transform()
	{
		u32* w = m_Schedule;
		for (u32 i = 16; i < 80; ++i)
			w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
		u32 a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3], e = m_State[4];
#define QZ_SHA1_STEP(f, k, i)                                                                                         \
	{                                                                                                                  \
		const u32 t = RotateLeft(a, 5) + (f) + e + (k) + w[i];                                                         \
		e = d;                                                                                                         \
		d = c;                                                                                                         \
		c = RotateLeft(b, 30);                                                                                         \
		b = a;                                                                                                         \
		a = t;                                                                                                         \
	}
		for (u32 i = 0; i < 20; ++i)
			QZ_SHA1_STEP(d ^ (b & (c ^ d)), 0x5A827999u, i)
		for (u32 i = 20; i < 40; ++i)
			QZ_SHA1_STEP(b ^ c ^ d, 0x6ED9EBA1u, i)
		for (u32 i = 40; i < 60; ++i)
			QZ_SHA1_STEP((b & c) | (d & (b | c)), 0x8F1BBCDCu, i)
		for (u32 i = 60; i < 80; ++i)
			QZ_SHA1_STEP(b ^ c ^ d, 0xCA62C1D6u, i)
#undef QZ_SHA1_STEP
		m_State[0] += a;
		m_State[1] += b;
		m_State[2] += c;
		m_State[3] += d;
		m_State[4] += e;
		m_BlockBytes = 0;
	}

	CBufferDigesterSHA1& CBufferDigesterSHA1::Append(const void* data, u32 size)
	{
		if (data == nullptr || size == 0)
			return *this;
		const u8* p = (const u8*)data;
		const u32 bitsLow = size << 3;
		m_LengthInBits[0] += size >> 29;
		m_LengthInBits[1] += bitsLow;
		if (m_LengthInBits[1] < bitsLow)
			m_LengthInBits[0] += 1;
		while (size > 0)
		{
			if (m_BlockBytes == 0 && size >= 64)
			{
				for (u32 i = 0; i < 16; ++i)
					m_Schedule[i] = LoadBE32(p + i * 4);
				m_BlockBytes = 64;
				Transform();
				p += 64;
				size -= 64;
				continue;
			}
			// Bytes are gathered big-endian into the first 16 schedule words.
			const u32 index = m_BlockBytes >> 2;
			const u32 shift = 24 - ((m_BlockBytes & 3) << 3);
			if ((m_BlockBytes & 3) == 0)
				m_Schedule[index] = 0;
			m_Schedule[index] |= (u32)*p++ << shift;
			--size;
			if (++m_BlockBytes == 64)
				Transform();
		}
		return *this;
	}

	void CBufferDigesterSHA1::Finalize(CDigestSHA1& digest)
	{
		u8 length[8];
		for (u32 i = 0; i < 8; ++i)
			length[i] = (u8)(m_LengthInBits[i >> 2] >> (24 - (i & 3) * 8));
		static const u8 kPad[64] = {0x80};
		const u32 padSize = m_BlockBytes < 56 ? 56 - m_BlockBytes : 120 - m_BlockBytes;
		Append(kPad, padSize);
		Append(length, 8);
		for (u32 i = 0; i < 5; ++i)
			for (u32 j = 0; j < 4; ++j)
				digest.m_Data[i * 4 + j] = (u8)(m_State[i] >> (24 - j * 8));
	}
}

//----------------------------------------------------------------------------
// The Checksum kernel module only registers its log class.
//----------------------------------------------------------------------------

namespace QuarzelFX
{
	u32 g_LogModuleClass_Checksum = CLog::kInvalidLogClass;

	namespace
	{
		bool ChecksumStart(const CQZKernelBase::Config&) { return true; }
		void ChecksumStop() {}
	}

	CKernelBootableModule g_BootableModule_Checksum("Kernel|Checksum", &g_LogModuleClass_Checksum, &ChecksumStart,
													&ChecksumStop);
}
