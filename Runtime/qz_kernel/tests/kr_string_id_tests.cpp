#include "layer_0/kr_string/kr_string_id.h"
#include "layer_0/kr_string/kr_string_id_dictionary.h"

#include "kr_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace QuarzelFX;

namespace
{
	// The test main starts the kernel, and with it the string module.
	class StringIdTest : public ::testing::Test
	{
	protected:
		void SetUp() override { ASSERT_NE(nullptr, CStringInternals::m_StringIdDictionnary); }
	};

	std::string Unique(const char* prefix)
	{
		static std::atomic<int> s_Counter{0};
		return std::string(prefix) + "#" + std::to_string(s_Counter++);
	}
}

TEST_F(StringIdTest, EmptyAndNull)
{
	const CStringId ids[] = {CStringId(), CStringId(nullptr), CStringId(""), CStringId(CString()), CStringId::Null};
	for (const CStringId& id : ids)
	{
		EXPECT_EQ(0u, id.Id());
		EXPECT_TRUE(id.Empty());
		EXPECT_FALSE(id.Valid());
		EXPECT_EQ(nullptr, id.ToStringData());
		EXPECT_TRUE(id.ToString().Empty());
		EXPECT_TRUE(id.ToStringView().Empty());
		EXPECT_EQ(0u, id.Hash());
	}
}

TEST_F(StringIdTest, IdsFollowFirstInterningAndTextsRoundTrip)
{
	const std::string a = Unique("first"), b = Unique("second");
	const CStringId idA(a.c_str());
	const CStringId idB(b.c_str());
	EXPECT_EQ(idA.Id() + 1, idB.Id());  // handed out in order of first interning
	EXPECT_EQ(idA, CStringId(a.c_str()));
	EXPECT_EQ(idA, CStringId(CString(a.c_str())));
	EXPECT_EQ(a, idA.ToStringData());
	EXPECT_EQ(a.size(), idA.ToStringView().Length());
	EXPECT_EQ(CRawHasher_Murmur3::Hash(a.data(), (u32)a.size(), (u32)a.size()), idA.Hash());

	// Explicit lengths: 0 means up to the zero; a prefix is its own text.
	const std::string abc = Unique("abc");
	EXPECT_EQ(CStringId(abc.c_str(), 0), CStringId(abc.c_str(), (u32)abc.size()));
	EXPECT_EQ(CStringId(abc.substr(0, 2).c_str()), CStringId(abc.c_str(), 2));
	EXPECT_STREQ(abc.substr(0, 2).c_str(), CStringId(abc.c_str(), 2).ToStringData());

	// Case matters.
	EXPECT_NE(CStringId("CaseText"), CStringId("casetext"));

	CStringId cleared(a.c_str());
	cleared.Clear();
	EXPECT_TRUE(cleared.Empty());
}

TEST_F(StringIdTest, ThirtyTwoThreadsGetOneIdPerText)
{
	const u32 countBefore = CStringId::DebugGetTotalStringIdCount();
	const int kThreads = 32;
	const int kShared = 300;   // texts every thread interns
	const int kPrivate = 200;  // texts only one thread interns
	const std::string tag = Unique("mt");
	std::vector<std::vector<u32>> sharedIds(kThreads, std::vector<u32>(kShared));
	std::vector<std::vector<u32>> privateIds(kThreads, std::vector<u32>(kPrivate));
	std::atomic<int> ready{0};
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; ++t)
	{
		threads.emplace_back([&, t] {
			ready.fetch_add(1);
			while (ready.load() < kThreads)
			{
			}
			for (int i = 0; i < kShared; ++i)
			{
				// Threads walk the shared texts from different starting points.
				const int k = (i + t * 7) % kShared;
				const std::string text = tag + "/shared/" + std::to_string(k);
				sharedIds[t][k] = CStringId(text.c_str()).Id();
				if (i < kPrivate)
				{
					const std::string own = tag + "/t" + std::to_string(t) + "/" + std::to_string(i);
					const CStringId id(own.c_str());
					privateIds[t][i] = id.Id();
					ASSERT_EQ(own, id.ToStringData());  // lock-free read while others grow the pool
				}
			}
		});
	}
	for (std::thread& th : threads)
		th.join();

	std::vector<u32> all;
	for (int k = 0; k < kShared; ++k)
	{
		for (int t = 0; t < kThreads; ++t)
			ASSERT_EQ(sharedIds[0][k], sharedIds[t][k]) << "text " << k << " thread " << t;
		const std::string text = tag + "/shared/" + std::to_string(k);
		EXPECT_EQ(text, CStringId(sharedIds[0][k] == 0 ? nullptr : text.c_str()).ToStringData());
		all.push_back(sharedIds[0][k]);
	}
	for (int t = 0; t < kThreads; ++t)
		all.insert(all.end(), privateIds[t].begin(), privateIds[t].end());
	std::sort(all.begin(), all.end());
	EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end())) << "two texts share an id";
	EXPECT_NE(0u, all.front());
	EXPECT_EQ(countBefore + kShared + kThreads * kPrivate, CStringId::DebugGetTotalStringIdCount());
}

TEST(StringIdDictionary, TableAndPoolGrowth)
{
	CStringIdDictionary dictionary;
	ASSERT_TRUE(dictionary.Valid());
	EXPECT_EQ(0u, dictionary.TableSize());
	EXPECT_EQ(1u, dictionary.ChunkCount());
	std::vector<std::string> texts;
	for (int i = 1; i <= 200; ++i)
		texts.push_back("text-" + std::to_string(i));
	for (int i = 1; i <= 200; ++i)
	{
		EXPECT_EQ((u32)i, dictionary.Intern(texts[i - 1].c_str(), (u32)texts[i - 1].size()));
		if (i == 1)
		{
			EXPECT_EQ(32u, dictionary.TableSize());
		}
		if (i == 16)
		{
			EXPECT_EQ(32u, dictionary.TableSize());  // 16 entries fit in 32 slots
		}
		if (i == 17)
		{
			EXPECT_EQ(64u, dictionary.TableSize());
		}
		if (i == 127)
		{
			EXPECT_EQ(1u, dictionary.ChunkCount());
		}
		if (i == 128)
		{
			EXPECT_EQ(2u, dictionary.ChunkCount());  // id 128 opens the second chunk
		}
	}
	// Everything is still found after the growths, and the items hold the texts.
	for (int i = 1; i <= 200; ++i)
	{
		EXPECT_EQ((u32)i, dictionary.Intern(texts[i - 1].c_str(), (u32)texts[i - 1].size()));
		EXPECT_EQ(texts[i - 1], dictionary.Item(i).m_String.Data());
	}
	EXPECT_TRUE(dictionary.Item(0).m_String.Empty());
	EXPECT_EQ(200u, dictionary.TotalStringCount());
	EXPECT_EQ(512u, dictionary.TableSize());
}
