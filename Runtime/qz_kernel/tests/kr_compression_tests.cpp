#include "layer_1/kr_compression/kr_compression.h"
#include "layer_1/kr_compression/kr_fastlz.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <random>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace QuarzelFX;

namespace
{
	std::vector<u8> Decode(const std::vector<u8>& stream, u32 capacity)
	{
		std::vector<u8> out(capacity + 1);
		const u32 size = fastlz_decompress(stream.data(), (u32)stream.size(), out.data(), capacity);
		out.resize(size);
		return out;
	}

	void ExpectRoundTrip(const u8* data, u32 size, int level)
	{
		std::vector<u8> packed((size_t)size + size * 6 / 100 + 66);
		const u32 packedSize = fastlz_compress_level(level, data, size, packed.data());
		ASSERT_GT(packedSize, 0u);
		ASSERT_LE(packedSize, packed.size());
		EXPECT_EQ((u32)(level - 1), (u32)(packed[0] >> 5));
		std::vector<u8> out(size);
		ASSERT_EQ(size, fastlz_decompress(packed.data(), packedSize, out.data(), size));
		ASSERT_EQ(0, memcmp(out.data(), data, size));
	}

	std::vector<u8> ReadFile(const std::string& path)
	{
		std::vector<u8> data;
		FILE* f = fopen(path.c_str(), "rb");
		if (f == nullptr)
			return data;
		fseek(f, 0, SEEK_END);
		const long size = ftell(f);
		fseek(f, 0, SEEK_SET);
		if (size > 0)
		{
			data.resize((size_t)size);
			if (fread(data.data(), 1, data.size(), f) != data.size())
				data.clear();
		}
		fclose(f);
		return data;
	}
}

// Streams written by hand from the block format, one per instruction kind.
TEST(FastLZ, DecodesEveryInstructionKind)
{
	struct SCase
	{
		const char* m_Name;
		std::vector<u8> m_Stream;
		std::string m_Expected;
	};
	std::vector<SCase> cases = {
		{"level 1 literals + short match", {0x02, 'a', 'b', 'c', 0x80, 0x02}, "abcabcabc"},
		{"level 1 long match", {0x00, 'a', 0xE0, 11, 0x00}, std::string(21, 'a')},
		{"level 2 literals + short match", {0x22, 'a', 'b', 'c', 0x80, 0x02}, "abcabcabc"},
		{"level 2 length run", {0x20, 'a', 0xE0, 255, 10, 0x00}, std::string(275, 'a')},
	};
	// Level 2 far match: 8200 literal bytes, then 5 bytes copied from 8200 bytes back.
	{
		SCase far{"level 2 far match", {}, {}};
		std::string text;
		for (u32 i = 0; i < 8200; ++i)
			text += (char)('a' + (i * 7) % 26);
		for (u32 i = 0; i < 8200; i += 32)
		{
			const u32 run = std::min(32u, 8200 - i);
			far.m_Stream.push_back((u8)(run - 1));
			far.m_Stream.insert(far.m_Stream.end(), text.begin() + i, text.begin() + i + run);
		}
		far.m_Stream[0] |= 0x20;
		const u32 farOfs = 8200 - 1 - 8191;
		far.m_Stream.insert(far.m_Stream.end(), {(u8)((3 << 5) | 31), 255, (u8)(farOfs >> 8), (u8)farOfs});
		far.m_Expected = text + text.substr(0, 5);
		cases.push_back(far);
	}
	for (const SCase& c : cases)
	{
		SCOPED_TRACE(c.m_Name);
		const std::vector<u8> out = Decode(c.m_Stream, (u32)c.m_Expected.size());
		EXPECT_EQ(c.m_Expected, std::string(out.begin(), out.end()));
	}
}

TEST(FastLZ, RefusesMalformedStreams)
{
	struct SCase
	{
		const char* m_Name;
		std::vector<u8> m_Stream;
		u32 m_Capacity;
	};
	const SCase kCases[] = {
		{"unknown level", {0x40, 'a'}, 16},
		{"literal run past the end", {0x05, 'a', 'b'}, 16},
		{"match before the start", {0x00, 'a', 0x80, 0x05}, 16},
		{"match missing its offset", {0x00, 'a', 0x80}, 16},
		{"level 1 missing its length byte", {0x00, 'a', 0xE0}, 300},
		{"level 2 unfinished length run", {0x20, 'a', 0xE0, 255, 255}, 1000},
		{"level 2 far match missing bytes", {0x20, 'a', 0x7F, 255, 0}, 1000},
		{"output too small", {0x02, 'a', 'b', 'c', 0x80, 0x02}, 8},
		{"literals beyond capacity", {0x03, 'a', 'b', 'c', 'd'}, 3},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Name);
		std::vector<u8> out(c.m_Capacity + 16, 0xCD);
		EXPECT_EQ(0u, fastlz_decompress(c.m_Stream.data(), (u32)c.m_Stream.size(), out.data(), c.m_Capacity));
		for (size_t i = c.m_Capacity; i < out.size(); ++i)
			ASSERT_EQ(0xCD, out[i]) << "wrote past the capacity";
	}
}

TEST(FastLZ, RoundTripsGeneratedData)
{
	std::mt19937 rng(42);
	for (u32 round = 0; round < 300; ++round)
	{
		const u32 size = round < 40 ? round : rng() % 200000;
		std::vector<u8> data(size);
		const u32 alphabet = 1 + rng() % 256;
		for (u32 i = 0; i < size; ++i)
		{
			// Mix random bytes with repeats at short, long and far distances.
			const u32 kind = rng() % 8;
			if (i > 80000 && kind == 0)
				data[i] = data[i - 70000 - rng() % 3000];
			else if (i > 9000 && kind == 1)
				data[i] = data[i - 8190 - rng() % 4];
			else if (i > 16 && kind < 5)
				data[i] = data[i - 1 - rng() % 16];
			else
				data[i] = (u8)(rng() % alphabet);
		}
		if (size == 0)
			continue;
		for (int level = 1; level <= 2; ++level)
			ExpectRoundTrip(data.data(), size, level);
	}
}

// Every shared library on the system: a few hundred MB of real binaries, byte for byte at both levels.
TEST(FastLZ, RoundTripsTheSystemSharedLibraries)
{
	const std::string dir = "/usr/lib/x86_64-linux-gnu";
	DIR* d = opendir(dir.c_str());
	ASSERT_NE(nullptr, d);
	u64 total = 0;
	u32 files = 0;
	while (dirent* entry = readdir(d))
	{
		const std::string name = entry->d_name;
		if (name.find(".so") == std::string::npos)
			continue;
		const std::string path = dir + "/" + name;
		struct stat st;
		if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
			continue;
		const std::vector<u8> data = ReadFile(path);
		if (data.empty())
			continue;
		SCOPED_TRACE(path);
		for (int level = 1; level <= 2; ++level)
			ExpectRoundTrip(data.data(), (u32)data.size(), level);
		total += data.size();
		++files;
	}
	closedir(d);
	EXPECT_GT(files, 10u);
	printf("round-tripped %u libraries, %llu bytes\n", files, (unsigned long long)total);
}

TEST(Compressor, StoresSmallInputs)
{
	std::vector<u8> data(64, 'x');
	CCompressor compressor;
	u32 size = 0;
	u8* small = compressor.CompressIFN(data.data(), 63, size);
	ASSERT_NE(nullptr, small);
	EXPECT_EQ(68u, size);
	EXPECT_EQ(0, small[4]);
	EXPECT_EQ(63u, (u32)small[0] | (u32)small[1] << 8 | (u32)small[2] << 16 | (u32)small[3] << 24);
	u8* large = compressor.CompressIFN(data.data(), 64, size);
	ASSERT_NE(nullptr, large);
	EXPECT_EQ(1, large[4]);
	EXPECT_EQ(CCompressor::Compression_FastLZ, compressor.CompressionType());
	Mem::_RawFree(small);
	Mem::_RawFree(large);
}

TEST(Compressor, RoundTripsIntoOwnAndCallerBuffers)
{
	std::vector<u8> zeros(1000, 0);
	CCompressor compressor;
	u32 packedSize = 0;
	u8* packed = compressor.Compress(zeros.data(), 1000, packedSize);
	ASSERT_NE(nullptr, packed);
	EXPECT_LT(packedSize, 100u);

	u32 outSize = 0;
	u8* out = CCompressor::Decompress(packed, packedSize, outSize, nullptr);
	ASSERT_NE(nullptr, out);
	EXPECT_EQ(1000u, outSize);
	EXPECT_EQ(0, memcmp(out, zeros.data(), 1000));
	Mem::_RawFree(out);

	std::vector<u8> caller(1000, 0xAA);
	u32 capacity = 999;
	EXPECT_EQ(nullptr, CCompressor::Decompress(packed, packedSize, capacity, caller.data()));
	EXPECT_EQ(999u, capacity);
	capacity = 1000;
	EXPECT_EQ(caller.data(), CCompressor::Decompress(packed, packedSize, capacity, caller.data()));
	EXPECT_EQ(zeros, caller);
	Mem::_RawFree(packed);
}

TEST(Compressor, RefusesBadBuffers)
{
	struct SCase
	{
		const char* m_Name;
		std::vector<u8> m_Buffer;
	};
	const SCase kCases[] = {
		{"shorter than the header", {1, 0, 0}},
		{"uncompressed size 0", {0, 0, 0, 0, 1, 0x00, 'a'}},
		{"stored data shorter than announced", {10, 0, 0, 0, 0, 'a', 'b'}},
		{"unknown method", {2, 0, 0, 0, 7, 'a', 'b'}},
		{"announced size out of bounds", {0xFF, 0xFF, 0xFF, 0xFF, 1, 0x00, 'a'}},
		{"announced size the data cannot produce", {0, 0, 0, 0x10, 1, 0x00, 'a'}},
		{"FastLZ data shorter than announced", {5, 0, 0, 0, 1, 0x02, 'a', 'b', 'c'}},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Name);
		u32 outSize = 12345;
		EXPECT_EQ(nullptr, CCompressor::Decompress(c.m_Buffer.data(), (u32)c.m_Buffer.size(), outSize, nullptr));
		if (c.m_Buffer.size() >= 5 && (c.m_Buffer[0] | c.m_Buffer[1] | c.m_Buffer[2] | c.m_Buffer[3]) != 0)
		{
			EXPECT_EQ(0u, outSize);
		}
	}
	EXPECT_EQ(0xFF, CCompressor::BufferCompressionType("abc", 3));
}

TEST(Compressor, CorruptedBuffersFailCleanly)
{
	std::mt19937 rng(5);
	std::vector<u8> data(20000);
	for (size_t i = 0; i < data.size(); ++i)
		data[i] = i > 8 && rng() % 3 ? data[i - 1 - rng() % 8] : (u8)rng();
	CCompressor compressor;
	u32 packedSize = 0;
	u8* packed = compressor.Compress(data.data(), (u32)data.size(), packedSize);
	ASSERT_NE(nullptr, packed);
	std::vector<u8> corrupt(packed, packed + packedSize);
	for (u32 round = 0; round < 2000; ++round)
	{
		std::vector<u8> copy = corrupt;
		for (u32 flips = 1 + rng() % 4; flips > 0; --flips)
			copy[5 + rng() % (copy.size() - 5)] ^= (u8)(1u << (rng() % 8));
		const u32 cut = rng() % 4 == 0 ? (u32)(rng() % copy.size()) : (u32)copy.size();
		u32 outSize = 0;
		u8* out = CCompressor::Decompress(copy.data(), cut, outSize, nullptr);
		if (out != nullptr)
		{
			EXPECT_EQ(data.size(), outSize);
			Mem::_RawFree(out);
		}
		else
		{
			EXPECT_EQ(0u, outSize);
		}
	}
	Mem::_RawFree(packed);
}
