#include "layer_0/kr_buffer/kr_base64.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	std::string Encoded(const void* data, u32 size)
	{
		std::string text(SBase64::EncodedSize(size), '?');
		SBase64::Encode(&text[0], data, size);
		return text;
	}

	// coreutils' base64 of `data`, without line breaks.
	std::string CoreutilsBase64(const std::vector<u8>& data)
	{
		char path[] = "/tmp/qz_base64_XXXXXX";
		const int fd = mkstemp(path);
		if (fd < 0)
			return "<mkstemp failed>";
		const bool written = data.empty() || write(fd, data.data(), data.size()) == (ssize_t)data.size();
		close(fd);
		std::string result = written ? "" : "<write failed>";
		const std::string command = std::string("base64 -w0 ") + path;
		if (FILE* pipe = popen(command.c_str(), "r"))
		{
			char buffer[4096];
			size_t n;
			while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
				result.append(buffer, n);
			if (pclose(pipe) != 0)
				result += "<base64 failed>";
		}
		unlink(path);
		return result;
	}
}

TEST(Base64, KnownTexts)
{
	struct SCase
	{
		const char* m_Plain;
		const char* m_Encoded;
	};
	const SCase kCases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}, {"hello world!", "aGVsbG8gd29ybGQh"}};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Plain);
		const u32 size = (u32)strlen(c.m_Plain);
		EXPECT_EQ(c.m_Encoded, Encoded(c.m_Plain, size));
		u8 decoded[32] = {};
		const u32 n = SBase64::Decode(decoded, c.m_Encoded, (u32)strlen(c.m_Encoded));
		EXPECT_EQ(size, n);
		EXPECT_EQ(0, memcmp(decoded, c.m_Plain, size));
	}
}

TEST(Base64, MatchesCoreutilsAndRoundTrips)
{
	std::mt19937 rng(64);
	for (u32 i = 0; i < 300; ++i)
	{
		// Every size up to 64 (all tails of the 12-byte loop), then larger ones.
		const u32 size = i <= 64 ? i : (u32)(rng() % 5000);
		std::vector<u8> data(size);
		for (u8& b : data)
			b = (u8)rng();
		const std::string text = Encoded(data.data(), size);
		ASSERT_EQ(CoreutilsBase64(data), text) << size;

		std::vector<u8> back(size + 3, 0xCD);
		ASSERT_EQ(size, SBase64::Decode(back.data(), text.data(), (u32)text.size()));
		ASSERT_TRUE(size == 0 || memcmp(back.data(), data.data(), size) == 0) << size;
		EXPECT_EQ(0xCD, back[size]) << "wrote past the decoded bytes";
	}
}

TEST(Base64, RefusesBadInput)
{
	const char* const kBad[] = {
		"YWJ",          // not a multiple of 4
		"YWJjY",        // 5 characters
		"YW=j",         // '=' not at the end
		"YQ==YWJj",     // '=' before the last group
		"Y===",         // three padding characters
		"YWJ*",         // outside the alphabet
		"YWJjYWJjYWJjYWJjYWJjYWJjYW\nj", // a line break inside
		"YWJjYWJjYWJj\x80WJjYWJjYWJj",   // a byte above 127 in the block loop
	};
	for (const char* bad : kBad)
	{
		SCOPED_TRACE(bad);
		u8 out[64];
		memset(out, 0xCD, sizeof(out));
		EXPECT_EQ(0u, SBase64::Decode(out, bad, (u32)strlen(bad)));
		EXPECT_EQ(0xCD, out[0]) << "nothing is written for refused input";
	}
	u8 out[4];
	EXPECT_EQ(0u, SBase64::Decode(out, "", 0));
}
