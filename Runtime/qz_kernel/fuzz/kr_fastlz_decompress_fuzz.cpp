// Fuzz target: compressed buffers from outside (files, packs) must decompress or
// fail cleanly, never read or write out of bounds or allocate without bound.
#include "layer_1/kr_compression/kr_compression.h"
#include "layer_1/kr_compression/kr_fastlz.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

using namespace QuarzelFX;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 0xFFFFFFu)
		return 0;
	// The raw codec into a small fixed buffer.
	static u8 out[1 << 16];
	const u32 produced = fastlz_decompress(data, (u32)size, out, sizeof(out));
	if (produced > sizeof(out))
		abort();
	// The whole compressed-buffer path, header included.
	u32 outSize = 0;
	u8* buffer = CCompressor::Decompress(data, (u32)size, outSize, nullptr);
	if (buffer != nullptr)
	{
		// A buffer that decompresses must round-trip through the compressor.
		CCompressor compressor;
		u32 packedSize = 0;
		u8* packed = compressor.Compress(buffer, outSize, packedSize);
		u32 againSize = 0;
		u8* again = packed != nullptr ? CCompressor::Decompress(packed, packedSize, againSize, nullptr) : nullptr;
		if (again == nullptr || againSize != outSize || memcmp(again, buffer, outSize) != 0)
			abort();
		Mem::_RawFree(again);
		Mem::_RawFree(packed);
		Mem::_RawFree(buffer);
	}
	return 0;
}
