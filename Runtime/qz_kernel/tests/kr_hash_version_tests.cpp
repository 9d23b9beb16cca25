#include "kr_hash.h"
#include "kr_type_traits.h"
#include "kr_version.h"
#include "layer_0/kr_string/kr_string.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	// Reference MurmurHash3_x64_128, written from the published algorithm independently of the
	// kernel's (byte-wise block reads, explicit tail loop). Returns both 64-bit halves.
	void RefMurmur3_x64_128(const void* key, size_t len, uint32_t seed, uint64_t out[2])
	{
		const uint8_t* data = (const uint8_t*)key;
		auto rotl = [](uint64_t x, int r) { return (x << r) | (x >> (64 - r)); };
		auto fmix = [](uint64_t k) {
			k ^= k >> 33;
			k *= 0xff51afd7ed558ccdULL;
			k ^= k >> 33;
			k *= 0xc4ceb9fe1a85ec53ULL;
			k ^= k >> 33;
			return k;
		};
		auto readLE = [](const uint8_t* p, size_t n) {
			uint64_t v = 0;
			for (size_t i = 0; i < n; ++i)
				v |= (uint64_t)p[i] << (8 * i);
			return v;
		};
		const uint64_t c1 = 0x87c37b91114253d5ULL, c2 = 0x4cf5ad432745937fULL;
		uint64_t h1 = seed, h2 = seed;
		const size_t nblocks = len / 16;
		for (size_t i = 0; i < nblocks; i++)
		{
			uint64_t k1 = readLE(data + i * 16, 8), k2 = readLE(data + i * 16 + 8, 8);
			k1 *= c1, k1 = rotl(k1, 31), k1 *= c2, h1 ^= k1;
			h1 = rotl(h1, 27), h1 += h2, h1 = h1 * 5 + 0x52dce729;
			k2 *= c2, k2 = rotl(k2, 33), k2 *= c1, h2 ^= k2;
			h2 = rotl(h2, 31), h2 += h1, h2 = h2 * 5 + 0x38495ab5;
		}
		const uint8_t* tail = data + nblocks * 16;
		const size_t rest = len & 15;
		uint64_t k1 = readLE(tail, rest < 8 ? rest : 8);
		uint64_t k2 = rest > 8 ? readLE(tail + 8, rest - 8) : 0;
		if (rest > 8)
			k2 *= c2, k2 = rotl(k2, 33), k2 *= c1, h2 ^= k2;
		if (rest > 0)
			k1 *= c1, k1 = rotl(k1, 31), k1 *= c2, h1 ^= k1;
		h1 ^= len, h2 ^= len;
		h1 += h2, h2 += h1;
		h1 = fmix(h1), h2 = fmix(h2);
		h1 += h2, h2 += h1;
		out[0] = h1, out[1] = h2;
	}
}

TEST(Murmur3, PublishedVectors)
{
	// Published MurmurHash3_x64_128 digests (h1 is the first 8 bytes, little-endian).
	EXPECT_EQ(0u, CRawHasher_Murmur3::Hash("", 0, 0));
	const char* fox = "The quick brown fox jumps over the lazy dog";
	uint64_t ref[2];
	RefMurmur3_x64_128(fox, strlen(fox), 0, ref);
	EXPECT_EQ(0xe34bbc7bbc071b6cULL, ref[0]);
	EXPECT_EQ(0x7a433ca9c49a9347ULL, ref[1]);
	EXPECT_EQ(0xbc071b6cu, CRawHasher_Murmur3::Hash(fox, (u32)strlen(fox), 0));
}

TEST(Murmur3, MatchesReferenceOverLengthsAndSeeds)
{
	std::mt19937 rng(1234);
	std::vector<uint8_t> bytes(300);
	for (uint8_t& b : bytes)
		b = (uint8_t)rng();
	const uint32_t seeds[] = {0, 1, 0x9747b28c, 0xFFFFFFFF};
	// Every tail length, several whole blocks, unaligned starts and high bytes.
	for (size_t len = 0; len <= 70; ++len)
	{
		for (uint32_t seed : seeds)
		{
			for (size_t start : {0, 1, 7})
			{
				uint64_t ref[2];
				RefMurmur3_x64_128(bytes.data() + start, len, seed, ref);
				ASSERT_EQ((uint32_t)ref[0], CRawHasher_Murmur3::Hash(bytes.data() + start, (u32)len, seed))
					<< "len " << len << " seed " << seed << " start " << start;
			}
		}
	}
	uint64_t ref[2];
	RefMurmur3_x64_128(bytes.data(), 300, 300, ref);
	EXPECT_EQ((uint32_t)ref[0], CRawHasher_Murmur3::Hash(bytes.data(), 300, 300));
}

TEST(EngineVersion, PackingAndText)
{
	const SEngineVersion v(2, 18, 6, 20573);
	EXPECT_EQ(0x5218505Du, v.m_Key);
	EXPECT_EQ(kEngineVersion, v);
	EXPECT_EQ(2, v.Major());
	EXPECT_EQ(18, v.Minor());
	EXPECT_EQ(6, v.Patch());
	EXPECT_EQ(20573u, v.RevID());
	EXPECT_STREQ("2.18.6.20573", v.ToString().Data());
	EXPECT_EQ(12u, v.ToStringLength());
	EXPECT_EQ(7u, SEngineVersion().ToStringLength());
	EXPECT_STREQ("0.0.0.0", SEngineVersion().ToString().Data());
	const SEngineVersion top(7, 31, 63, 262143);
	EXPECT_EQ(0xFFFFFFFFu, top.m_Key);
	EXPECT_EQ(top.ToString().Length(), top.ToStringLength());
	EXPECT_LT(SEngineVersion(1, 31, 63, 262143), SEngineVersion(2, 0, 0, 0));
}

TEST(EngineVersion, FromString)
{
	struct SCase
	{
		const char* m_Text;
		u32 m_Key;
		u32 m_Consumed;
	};
	const SCase kCases[] = {
		{"2.18.6.20573", 0x5218505D, 12},
		{"2.18.6.20573-beta", 0x5218505D, 12},
		{"7.31.63.262143", 0xFFFFFFFF, 14},
		{"0.0.0.1", 1, 7},
		{"8.0.0.0", 0, 0},         // major out of range
		{"1.32.0.0", 0, 0},        // minor out of range
		{"1.0.64.0", 0, 0},        // patch out of range
		{"1.0.0.262144", 0, 0},    // revision out of range
		{"1.2", 0, 0},             // two numbers
		{"1..2.3", 0, 0},          // empty run
		{"1.2.3.", 0, 0},          // missing revision
		{"v1.2.3.4", 0, 0},        // not starting with digits
		{"", 0, 0},
		{"99999999999.0.0.0", 0, 0},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Text);
		u32 consumed = 99;
		EXPECT_EQ(c.m_Key, SEngineVersion::FromString(c.m_Text, consumed).m_Key);
		EXPECT_EQ(c.m_Consumed, consumed);
	}
	u32 consumed = 99;
	EXPECT_TRUE(SEngineVersion::FromString(nullptr, consumed).Empty());
	EXPECT_EQ(0u, consumed);
	EXPECT_EQ(0x5218505Du, SEngineVersion::FromString("2.18.6.20573", true).m_Key);
	EXPECT_EQ(0u, SEngineVersion::FromString("2.18.6.20573 ", true).m_Key);
	EXPECT_EQ(0x5218505Du, SEngineVersion::FromString("2.18.6.20573 ", false).m_Key);
	EXPECT_EQ(0u, SEngineVersion::FromString(nullptr, true).m_Key);
}

TEST(EngineVersion, BuildInfo)
{
	const SEngineBuildInfo& info = BuildInfo();
	EXPECT_EQ(kEngineVersion, info.m_Version);
	EXPECT_STREQ("2.18.6.20573", info.m_VersionName);
	EXPECT_EQ(0, strncmp(info.m_VersionLongName, "2.18.6.20573 (", 14));
	EXPECT_STREQ("x64", info.m_Arch);
	EXPECT_STREQ("Linux", info.m_OS);
	const std::string expected = std::string("Linux x64 / ") + info.m_CompilerName + " " + info.m_CompilerVersion +
								 " / " + info.m_Build + " / " + info.m_Date;
	EXPECT_EQ(expected, info.m_LongInfo);
}

TEST(BaseTypeTraits, TableAndRevectorize)
{
	for (s32 id = BaseType_Evolved; id < __MaxBaseTypes; ++id)
		EXPECT_EQ(id, CBaseTypeTraits::Traits((EBaseTypeID)id).m_Self);
	const SBaseTypeTraits& uword3 = CBaseTypeTraits::Traits(BaseType_UWord3);
	EXPECT_EQ(BaseType_U16, uword3.m_ScalarType);
	EXPECT_EQ(3u, uword3.m_VectorDimension);
	EXPECT_EQ(6u, uword3.m_Size);
	EXPECT_EQ(BaseType_Float3, uword3.m_FpPromotion);
	EXPECT_STREQ("uword3", uword3.m_Name);
	EXPECT_FALSE(uword3.m_IsSigned);
	EXPECT_TRUE(CBaseTypeTraits::Traits(BaseType_Byte2).m_IsSigned);
	const SBaseTypeTraits& quat = CBaseTypeTraits::Traits(BaseType_Quaternion);
	EXPECT_EQ(BaseType_Float, quat.m_ScalarType);
	EXPECT_EQ(16u, quat.m_Size);
	EXPECT_EQ(BaseType_Quaternion, quat.m_FpPromotion);
	EXPECT_EQ(BaseType_Float, CBaseTypeTraits::Traits(BaseType_I64).m_FpPromotion);
	EXPECT_EQ(8u, CBaseTypeTraits::Traits(BaseType_Evolved).m_Size);
	EXPECT_STREQ("class", CBaseTypeTraits::Traits(BaseType_Evolved).m_Name);

	struct SCase
	{
		EBaseTypeID m_In;
		u32 m_Dim;
		EBaseTypeID m_Out;
	};
	const SCase kCases[] = {
		{BaseType_Float3, 1, BaseType_Float},     {BaseType_UWord2, 4, BaseType_UWord4},
		{BaseType_Double, 3, BaseType_Double},    {BaseType_Bool, 3, BaseType_Bool3},
		{BaseType_Int4, 2, BaseType_Int2},        {BaseType_Quaternion, 2, BaseType_Quaternion},
		{BaseType_U64, 4, BaseType_U64},          {BaseType_Evolved, 2, BaseType_Evolved},
		{BaseType_Void, 2, BaseType_Void},
	};
	for (const SCase& c : kCases)
	{
		EXPECT_EQ(c.m_Out, CBaseTypeTraits::Revectorize(c.m_In, c.m_Dim)) << c.m_In << " " << c.m_Dim;
		EXPECT_EQ(c.m_Out, CBaseTypeTraits::RevectorizeTraits(c.m_In, c.m_Dim).m_Self);
	}
}
