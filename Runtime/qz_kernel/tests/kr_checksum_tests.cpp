#include "layer_1/kr_checksum/kr_checksum.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace QuarzelFX;

namespace
{
	std::string Hex(const u8* data, size_t size)
	{
		static const char kDigits[] = "0123456789abcdef";
		std::string s;
		for (size_t i = 0; i < size; ++i)
		{
			s += kDigits[data[i] >> 4];
			s += kDigits[data[i] & 15];
		}
		return s;
	}

	// Runs `tool` (md5sum, sha1sum) on a temporary file holding `data`; returns the hex digest.
	std::string ToolDigest(const char* tool, const std::vector<u8>& data)
	{
		char path[] = "/tmp/qz_checksum_XXXXXX";
		const int fd = mkstemp(path);
		if (fd < 0)
			return "mkstemp failed";
		if (!data.empty() && write(fd, data.data(), data.size()) != (ssize_t)data.size())
		{
			close(fd);
			return "write failed";
		}
		close(fd);
		const std::string command = std::string(tool) + " " + path;
		FILE* pipe = popen(command.c_str(), "r");
		char line[256] = {};
		if (pipe == nullptr || fgets(line, sizeof(line), pipe) == nullptr)
			line[0] = 0;
		if (pipe != nullptr)
			pclose(pipe);
		unlink(path);
		std::string result(line);
		return result.substr(0, result.find(' '));
	}

	std::vector<u8> RandomBytes(std::mt19937& rng, size_t size)
	{
		std::vector<u8> data(size);
		for (u8& b : data)
			b = (u8)rng();
		return data;
	}
}

TEST(Checksum, Crc32KnownValues)
{
	EXPECT_EQ(0xCBF43926u, CChecksumCRC32::Digest("123456789", 9));
	EXPECT_EQ(0u, CChecksumCRC32::Digest("", 0));
	EXPECT_EQ(0x77073096u, pv_buffer_crc32_table[1]);
	EXPECT_EQ(0xEDB88320u, pv_buffer_crc32_table[256]);
}

TEST(Checksum, Crc32MatchesZlibAndContinues)
{
	std::mt19937 rng(1234);
	for (u32 round = 0; round < 200; ++round)
	{
		const std::vector<u8> data = RandomBytes(rng, rng() % 5000);
		const u32 whole = CChecksumCRC32::Digest(data.data(), (u32)data.size());
		EXPECT_EQ((u32)crc32(0, data.data(), (uInt)data.size()), whole);
		const u32 split = data.empty() ? 0 : (u32)(rng() % data.size());
		const u32 first = CChecksumCRC32::Digest(data.data(), split);
		EXPECT_EQ(whole, CChecksumCRC32::Digest(data.data() + split, (u32)data.size() - split, first));
	}
}

TEST(Checksum, BuildLookupReproducesBuiltInTable)
{
	u32* table = CChecksumCRC32::BuildLookup(0xEDB88320u);
	ASSERT_NE(nullptr, table);
	for (u32 i = 0; i < 257; ++i)
		ASSERT_EQ(pv_buffer_crc32_table[i], table[i]) << i;
	EXPECT_EQ(0xCBF43926u, CChecksumCRC32::Digest("123456789", 9, 0, table));
	Mem::_RawFree(table);
}

TEST(Checksum, DigestsOfKnownTexts)
{
	struct SCase
	{
		const char* m_Text;
		const char* m_Md5;
		const char* m_Sha1;
	};
	const SCase kCases[] = {
		{"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
		{"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Text);
		const u32 size = (u32)strlen(c.m_Text);
		CDigestMD5 md5(c.m_Text, size);
		EXPECT_EQ(c.m_Md5, Hex(md5.m_Data, 16));
		CDigestSHA1 sha1;
		sha1.Compute(c.m_Text, size);
		EXPECT_EQ(c.m_Sha1, Hex(sha1.m_Data, 20));
	}
}

TEST(Checksum, IncrementalAndMisalignedAppendsGiveTheSameDigest)
{
	std::mt19937 rng(99);
	const std::vector<u8> data = RandomBytes(rng, 1000);
	std::vector<u8> shifted(data.size() + 3);
	memcpy(shifted.data() + 3, data.data(), data.size()); // starts off a 4-byte boundary
	for (u32 size : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u})
	{
		SCOPED_TRACE(size);
		CDigestMD5 md5Once(data.data(), size);
		CDigestSHA1 sha1Once;
		sha1Once.Compute(data.data(), size);

		CBufferDigesterMD5 md5;
		CBufferDigesterSHA1 sha1;
		for (u32 i = 0; i < size; ++i)
		{
			md5.Append(shifted.data() + 3 + i, 1);
			sha1.Append(shifted.data() + 3 + i, 1);
		}
		CDigestMD5 md5Bytes;
		CDigestSHA1 sha1Bytes;
		md5.Finalize(md5Bytes);
		sha1.Finalize(sha1Bytes);
		EXPECT_EQ(md5Once, md5Bytes);
		EXPECT_EQ(sha1Once, sha1Bytes);

		CDigestMD5 md5Shifted(shifted.data() + 3, size);
		EXPECT_EQ(md5Once, md5Shifted);
	}
}

TEST(Checksum, DigestsMatchCoreutils)
{
	std::mt19937 rng(7);
	std::vector<size_t> sizes;
	for (size_t s = 0; s <= 200; ++s)
		sizes.push_back(s);
	sizes.push_back(1 << 20);
	for (size_t size : sizes)
	{
		SCOPED_TRACE(size);
		const std::vector<u8> data = RandomBytes(rng, size);
		CDigestMD5 md5(data.data(), (u32)size);
		CDigestSHA1 sha1;
		sha1.Compute(data.data(), (u32)size);
		ASSERT_EQ(ToolDigest("md5sum", data), Hex(md5.m_Data, 16));
		ASSERT_EQ(ToolDigest("sha1sum", data), Hex(sha1.m_Data, 20));
	}
}
