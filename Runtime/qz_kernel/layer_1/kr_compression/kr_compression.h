//----------------------------------------------------------------------------
// kr_compression.h - self-describing compressed buffers.
// A buffer is a 5-byte header (uncompressed size, u32 little-endian; method
// byte: 0 stored, 1 FastLZ) followed by the data. Compression uses FastLZ
// level 2; decompression reads either FastLZ level.
// Threads: reentrant; a CCompressor object belongs to one thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	struct SCompressorHeader
	{
		u8 m_OriginalSizeEncoded[4];
		u8 m_Type;

		u32 OriginalSize() const
		{
			return (u32)m_OriginalSizeEncoded[0] | ((u32)m_OriginalSizeEncoded[1] << 8) |
				   ((u32)m_OriginalSizeEncoded[2] << 16) | ((u32)m_OriginalSizeEncoded[3] << 24);
		}
		void SetOriginalSize(u32 size)
		{
			for (u32 i = 0; i < 4; ++i)
				m_OriginalSizeEncoded[i] = (u8)(size >> (i * 8));
		}
	};
	static_assert(sizeof(SCompressorHeader) == 5, "the compressed buffer header is 5 bytes");

	class CCompressor
	{
	public:
		enum EType
		{
			Compression_None = 0,
			Compression_FastLZ = 1,
			Compression_Default = Compression_FastLZ,
		};

		// Largest uncompressed size a buffer may announce; larger headers are refused as malformed.
		static const u32 kMaxDecompressedSize = 0x7FFFFFFFu;

		explicit CCompressor(EType type = Compression_Default) : m_Type(type) {}

		EType CompressionType() const { return m_Type; }
		void SetCompressionType(EType type) { m_Type = type; }

		// A new buffer (freed by the caller with Mem::_RawFree) or null.
		u8* Compress(const void* src, u32 size, u32& outSize);
		// The same, but inputs of fewer than 64 bytes are stored.
		u8* CompressIFN(const void* src, u32 size, u32& outSize);

		// Decompresses a whole buffer (header included). `dst` may be null (a new buffer is allocated);
		// otherwise `outSize` gives its capacity. Returns the destination or null.
		static u8* Decompress(const void* buffer, u32 size, u32& outSize, void* dst);
		// Same, with the header already read; `src`/`size` are the data after it.
		static u8* Decompress(const SCompressorHeader& header, const void* src, u32 size, u32& outSize, void* dst);

		// The method byte of a buffer of at least 5 bytes (0xFF when it is shorter).
		static u8 BufferCompressionType(const void* buffer, u32 size);
		// Copies the header; false when the buffer is shorter than 5 bytes.
		static bool GetHeader(const void* buffer, u32 size, SCompressorHeader& header);

	private:
		EType m_Type;
	};

	namespace Kernel
	{
		// Log class "Kernel|Compression", registered by the compression module.
		extern u32 g_LogModuleClass_Compression;
	}
}
