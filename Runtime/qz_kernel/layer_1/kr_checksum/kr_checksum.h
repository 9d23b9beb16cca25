//----------------------------------------------------------------------------
// kr_checksum.h - CRC-32 (IEEE 802.3), MD5 (RFC 1321) and SHA-1 (FIPS 180-1),
// in one call or incrementally through the buffer digesters.
// Threads: the functions are reentrant; a digester belongs to one thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	// The standard CRC-32 table (reflected polynomial 0xEDB88320) followed by its polynomial.
	extern const u32 pv_buffer_crc32_table[257];

	class CChecksumCRC32
	{
	public:
		// Continues the checksum `crc` (0 starts a new one) over `size` bytes. A null table is the built-in one.
		static u32 Digest(const void* data, u32 size, u32 crc = 0, const u32* table = nullptr);
		// A new 257-entry table for the reflected `polynomial` (freed by the caller with Mem::_RawFree), or null.
		static u32* BuildLookup(u32 polynomial);
	};

	class CDigestMD5
	{
	public:
		enum
		{
			DataSize = 16
		};
		u8 m_Data[DataSize];

		CDigestMD5() { Clear(); }
		CDigestMD5(const void* data, u32 size) { Compute(data, size); }

		void Compute(const void* data, u32 size);
		void Clear();
		bool operator==(const CDigestMD5& other) const;
		bool operator!=(const CDigestMD5& other) const { return !(*this == other); }
	};

	class CBufferDigesterMD5
	{
	public:
		CBufferDigesterMD5() { Reset(); }

		void Reset();
		CBufferDigesterMD5& Append(const void* data, u32 size);
		// Pads, writes the digest; the digester must be Reset before it is used again.
		void Finalize(CDigestMD5& digest);

	private:
		void Transform(const u32* block);

		u32 m_WorkingBuffer[16];
		u8 m_Padding[8];
		u32 m_LengthInBits[2];
		u32 m_ABCD[4];
	};

	class CDigestSHA1
	{
	public:
		enum
		{
			DataSize = 20
		};
		u8 m_Data[DataSize];

		CDigestSHA1() { Clear(); }

		void Compute(const void* data, u32 size);
		void Clear();
		bool operator==(const CDigestSHA1& other) const;
		bool operator!=(const CDigestSHA1& other) const { return !(*this == other); }
	};

	class CBufferDigesterSHA1
	{
	public:
		CBufferDigesterSHA1() { Reset(); }

		void Reset();
		CBufferDigesterSHA1& Append(const void* data, u32 size);
		// Pads, writes the digest; the digester must be Reset before it is used again.
		void Finalize(CDigestSHA1& digest);

	private:
		void Transform();

		u32 m_Schedule[80];
		u32 m_State[5];
		u32 m_BlockBytes;
		u32 m_LengthInBits[2]; // high word, low word
	};
}
