#include "kr_refptr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace QuarzelFX;

namespace
{
	std::atomic<int> g_Destroyed{0};

	class CCounted : public CRefCountedObject
	{
	public:
		~CCounted() override { g_Destroyed.fetch_add(1); }
		int m_Value = 7;
	};

	// The counted base is not the first base: the memory to free starts before it.
	struct SOtherBase
	{
		virtual ~SOtherBase() {}
		char m_Padding[40] = {};
	};
	class CSecondBase : public SOtherBase, public CRefCountedObject
	{
	public:
		~CSecondBase() override { g_Destroyed.fetch_add(1); }
	};
}

TEST(RefPtr, LastReleaseDestroysOnce)
{
	g_Destroyed = 0;
	{
		TRefPtr<CCounted> a(QZ_NEW(CCounted)());
		ASSERT_NE(nullptr, a.Get());
		EXPECT_EQ(1u, a->RefCount());
		TRefPtr<CCounted> b = a;           // copy
		TRefPtr<const CCounted> c(a);      // const view
		TRefPtr<CCounted> d(std::move(b)); // move leaves b null
		EXPECT_TRUE(b.Null());
		EXPECT_EQ(3u, a->RefCount());
		a = d;  // self-same object
		d = nullptr;
		c.Clear();
		EXPECT_EQ(1u, a->RefCount());
		EXPECT_EQ(0, g_Destroyed.load());
	}
	EXPECT_EQ(1, g_Destroyed.load());

	g_Destroyed = 0;
	{
		TRefPtr<CSecondBase> p(QZ_NEW(CSecondBase)());
		TRefPtr<CRefCountedObject> base(p.Get());
		p.Clear();
		EXPECT_EQ(0, g_Destroyed.load());
	}
	EXPECT_EQ(1, g_Destroyed.load()); // freed from its true start (ASan/valgrind check the address)
}

TEST(RefPtr, ConcurrentReferencesDestroyOnce)
{
	g_Destroyed = 0;
	TRefPtr<CCounted> shared(QZ_NEW(CCounted)());
	std::vector<std::thread> threads;
	for (int t = 0; t < 8; ++t)
		threads.emplace_back([copy = shared]() mutable {
			for (int i = 0; i < 10000; ++i)
			{
				TRefPtr<CCounted> local = copy;
				local.Clear();
			}
		});
	shared.Clear();
	for (std::thread& t : threads)
		t.join();
	EXPECT_EQ(1, g_Destroyed.load());
}
