//----------------------------------------------------------------------------
// kr_compression.cpp - compressed buffers over the FastLZ codec.
//----------------------------------------------------------------------------
#include "kr_compression.h"

#include "kr_fastlz.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <string.h>
#include "kr_main.h"

namespace QuarzelFX
{
	u32 Kernel::g_LogModuleClass_Compression = 0xFFFFFFFFu;

	u8* CCompressor::Compress(const void* src, u32 size, u32& outSize)
	{
		u8* buffer = nullptr;
		if (m_Type == Compression_None)
		{
			if ((u64)size + sizeof(SCompressorHeader) > 0xFFFFFFFFu)
			{
				outSize = 0;
				return nullptr;
			}
			buffer = (u8*)Mem::_RawAlloc((u64)size + sizeof(SCompressorHeader), 16);
			if (buffer == nullptr)
			{
				outSize = 0;
				return nullptr;
			}
			if (size > 0)
				memcpy(buffer + sizeof(SCompressorHeader), src, size);
			outSize = size + (u32)sizeof(SCompressorHeader);
		}
		else if (m_Type == Compression_FastLZ)
		{
			u64 bound = (u64)size + (u64)size * 6 / 100;
			if (bound < 66)
				bound = 66;
			buffer = (u8*)Mem::_RawAlloc(bound + sizeof(SCompressorHeader), 16);
			if (buffer == nullptr)
				return nullptr;
			const u32 packed = fastlz_compress_level(2, src, size, buffer + sizeof(SCompressorHeader));
			if (packed == 0)
			{
				Mem::_RawFree(buffer);
				outSize = 0;
				return nullptr;
			}
			outSize = packed + (u32)sizeof(SCompressorHeader);
		}
		else
		{
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_Compression,
					  "CCompressor::Compress() : unsupported compression mode: %02X", (u32)m_Type);
			outSize = 0;
			return nullptr;
		}
		SCompressorHeader header;
		header.SetOriginalSize(size);
		header.m_Type = (u8)m_Type;
		memcpy(buffer, &header, sizeof(header));
		return buffer;
	}

	u8* CCompressor::CompressIFN(const void* src, u32 size, u32& outSize)
	{
		if (size >= 64)
			return Compress(src, size, outSize);
		const EType previous = m_Type;
		m_Type = Compression_None;
		u8* buffer = Compress(src, size, outSize);
		m_Type = previous;
		return buffer;
	}

	u8* CCompressor::Decompress(const void* buffer, u32 size, u32& outSize, void* dst)
	{
		SCompressorHeader header;
		if (!GetHeader(buffer, size, header))
		{
			CLog::Log(CLog::Level_ErrorCritical, Kernel::g_LogModuleClass_Compression,
					  "CCompressor::Decompress() : buffer of %u bytes is shorter than its header", size);
			outSize = 0;
			return nullptr;
		}
		return Decompress(header, (const u8*)buffer + sizeof(SCompressorHeader), size - (u32)sizeof(SCompressorHeader),
						  outSize, dst);
	}

	u8* CCompressor::Decompress(const SCompressorHeader& header, const void* src, u32 size, u32& outSize, void* dst)
	{
		const u32 originalSize = header.OriginalSize();
		if (originalSize == 0)
			return nullptr;
		if (dst != nullptr && outSize < originalSize)
			return nullptr;
		// The header comes from outside: it is checked against the data before anything is
		// allocated. A stored block is exactly its announced size; FastLZ output grows by at most
		// 255 bytes per input byte (a length-extension byte).
		bool valid = false;
		if (originalSize > kMaxDecompressedSize)
			CLog::Log(CLog::Level_ErrorCritical, Kernel::g_LogModuleClass_Compression,
					  "CCompressor::Decompress() : announced size %u is out of bounds", originalSize);
		else if (header.m_Type == Compression_None)
		{
			valid = size == originalSize;
			if (!valid)
				CLog::Log(CLog::Level_ErrorCritical, Kernel::g_LogModuleClass_Compression,
						  "Compression_None: invalid source/destination size: %d/%d", (int)size, (int)originalSize);
		}
		else if (header.m_Type == Compression_FastLZ)
		{
			valid = (u64)originalSize <= (u64)size * 256 + 264;
			if (!valid)
				CLog::Log(CLog::Level_ErrorCritical, Kernel::g_LogModuleClass_Compression,
						  "CCompressor::Decompress() : announced size %u cannot come from %u bytes", originalSize, size);
		}
		else
			CLog::Log(CLog::Level_ErrorCritical, Kernel::g_LogModuleClass_Compression,
					  "CCompressor::Compress() : unsupported header compression format: %02X", (u32)header.m_Type);
		if (!valid)
		{
			outSize = 0;
			return nullptr;
		}

		u8* destination = (u8*)dst;
		if (destination == nullptr)
		{
			destination = (u8*)Mem::_RawAlloc(originalSize, 16);
			if (destination == nullptr)
				return nullptr;
		}
		outSize = originalSize;
		if (header.m_Type == Compression_None)
		{
			memcpy(destination, src, size);
			return destination;
		}
		if (fastlz_decompress(src, size, destination, originalSize) == originalSize)
			return destination;
		CLog::Log(CLog::Level_ErrorCritical, Kernel::g_LogModuleClass_Compression,
				  "CCompressor::Decompress() : malformed FastLZ data (%u bytes, %u expected)", size, originalSize);
		if (destination != dst)
			Mem::_RawFree(destination);
		outSize = 0;
		return nullptr;
	}

	u8 CCompressor::BufferCompressionType(const void* buffer, u32 size)
	{
		SCompressorHeader header;
		if (!GetHeader(buffer, size, header))
			return 0xFF;
		return header.m_Type;
	}

	bool CCompressor::GetHeader(const void* buffer, u32 size, SCompressorHeader& header)
	{
		if (buffer == nullptr || size < sizeof(SCompressorHeader))
			return false;
		memcpy(&header, buffer, sizeof(header));
		return true;
	}
}

//----------------------------------------------------------------------------
// The Compression kernel module registers "Kernel|Compression".
//----------------------------------------------------------------------------

namespace QuarzelFX
{
	namespace
	{
		bool CompressionStart(const CQZKernelBase::Config&) { return true; }
		void CompressionStop() {}
	}

	CKernelBootableModule g_BootableModule_Compression("Kernel|Compression", &Kernel::g_LogModuleClass_Compression,
													   &CompressionStart, &CompressionStop);
}
