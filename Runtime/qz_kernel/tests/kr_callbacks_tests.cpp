#include "layer_0/kr_containers/kr_callbacks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace QuarzelFX;

namespace
{
	struct SBaseA
	{
		int m_A = 1;
		virtual ~SBaseA() {}
		virtual int Get(int x) { return m_A + x; }
	};
	struct SBaseB
	{
		int m_B = 100;
		int GetB(int x) { return m_B + x; }
		int GetBConst(int x) const { return m_B * x; }
	};
	struct SDerived : SBaseA, SBaseB
	{
		int Get(int x) override { return 10 + x; }
	};
	int Twice(int x) { return 2 * x; }
}

TEST(FastDelegate, BindsFunctionsAndMethods)
{
	SDerived d;
	d.m_B = 7;
	SBaseA a;
	const FastDelegate<int(int)> free(&Twice);
	const FastDelegate<int(int)> virt(static_cast<SBaseA*>(&d), &SBaseA::Get);
	const FastDelegate<int(int)> second(&d, &SBaseB::GetB); // this-adjusted to the second base
	const FastDelegate<int(int)> constant(&d, &SBaseB::GetBConst);
	EXPECT_EQ(6, free(3));
	EXPECT_EQ(13, virt(3)); // virtual call reaches the override
	EXPECT_EQ(10, second(3));
	EXPECT_EQ(21, constant(3));
	EXPECT_EQ(4, FastDelegate<int(int)>(&a, &SBaseA::Get)(3));
	EXPECT_EQ(11, FastDelegate<int(int)>::Unbound(&SBaseB::GetB).CallOn(static_cast<SBaseB*>(&d), 4));

	// Equality: same object and function; the empty delegate equals Invalid.
	EXPECT_EQ(second, MakeDelegate(&d, &SBaseB::GetB));
	EXPECT_NE(virt, FastDelegate<int(int)>(&a, &SBaseA::Get));
	EXPECT_NE(second, constant);
	EXPECT_NE(free, FastDelegate<int(int)>());
	EXPECT_TRUE(FastDelegate<int(int)>().Empty());
	EXPECT_EQ(CFastDelegate_Slotable<int(int)>::Invalid, FastDelegate<int(int)>());
	EXPECT_EQ(3 * sizeof(void*), sizeof(FastDelegate<int(int)>));
}

namespace
{
	// A subscriber whose callback runs a scripted change of the chain that calls it.
	typedef TCallbackChain<void(std::string&)> CChain;

	struct SSubscriber
	{
		SSubscriber(char name = '?') : m_Name(name) {}

		char m_Name;
		CChain* m_Chain = nullptr;
		std::vector<FastDelegate<void(std::string&)>> m_ToRemove;
		std::vector<FastDelegate<void(std::string&)>> m_ToAdd;

		void Call(std::string& log)
		{
			log += m_Name;
			for (const auto& d : m_ToRemove)
				*m_Chain -= d;
			for (const auto& d : m_ToAdd)
				*m_Chain += d;
			m_ToRemove.clear();
			m_ToAdd.clear();
		}
		FastDelegate<void(std::string&)> Delegate() { return MakeDelegate(this, &SSubscriber::Call); }
	};
}

TEST(TCallbackChain, CallbacksChangingTheChainWhileItRuns)
{
	struct SCase
	{
		const char* m_Name;
		void (*m_Script)(SSubscriber* s); // s: subscribers a, b, c, d (d not in the chain)
		const char* m_FirstCall;
		const char* m_SecondCall;
	};
	const SCase kCases[] = {
		{"nothing", [](SSubscriber*) {}, "abc", "abc"},
		{"a removes itself", [](SSubscriber* s) { s[0].m_ToRemove = {s[0].Delegate()}; }, "abc", "bc"},
		{"a removes c, not reached yet", [](SSubscriber* s) { s[0].m_ToRemove = {s[2].Delegate()}; }, "ab", "ab"},
		{"b removes a, already called", [](SSubscriber* s) { s[1].m_ToRemove = {s[0].Delegate()}; }, "abc", "bc"},
		{"a adds d: called in the same call", [](SSubscriber* s) { s[0].m_ToAdd = {s[3].Delegate()}; }, "abcd",
		 "abcd"},
		{"c adds a again: called twice", [](SSubscriber* s) { s[2].m_ToAdd = {s[0].Delegate()}; }, "abca", "abca"},
		{"b removes itself and adds d", [](SSubscriber* s) {
			 s[1].m_ToRemove = {s[1].Delegate()};
			 s[1].m_ToAdd = {s[3].Delegate()};
		 },
		 "abcd", "acd"},
		{"b removes a and adds a: not called again", [](SSubscriber* s) {
			 s[1].m_ToRemove = {s[0].Delegate()};
			 s[1].m_ToAdd = {s[0].Delegate()};
		 },
		 "abc", "bca"},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Name);
		CChain chain;
		SSubscriber s[4] = {{'a'}, {'b'}, {'c'}, {'d'}};
		for (SSubscriber& sub : s)
			sub.m_Chain = &chain;
		for (int i = 0; i < 3; ++i)
			chain += s[i].Delegate();
		c.m_Script(s);
		std::string log;
		chain(log);
		EXPECT_EQ(c.m_FirstCall, log);
		log.clear();
		chain(log);
		EXPECT_EQ(c.m_SecondCall, log);
	}
}

TEST(TCallbackChain, DuplicatesAndRemovals)
{
	SSubscriber a{'a'}, x{'x'};
	CChain chain;
	chain += a.Delegate();
	chain += x.Delegate();
	chain += a.Delegate();
	std::string log;
	chain(log);
	EXPECT_EQ("axa", log);
	// Removing an absent delegate changes nothing, not even the stamp.
	SSubscriber absent{'z'};
	chain -= absent.Delegate();
	EXPECT_EQ(0u, chain.Stamp());
	// One removal takes the later of the two.
	chain -= a.Delegate();
	EXPECT_EQ(1u, chain.Stamp());
	log.clear();
	chain(log);
	EXPECT_EQ("ax", log);

	// The unordered chain moves its last delegate into the hole.
	TCallbackChainUnordered<void(std::string&)> unordered;
	SSubscriber b{'b'}, c{'c'};
	for (SSubscriber* sub : {&a, &b, &c})
		unordered += sub->Delegate();
	unordered -= a.Delegate();
	log.clear();
	unordered(log);
	EXPECT_EQ("cb", log);

	// More than the 16 delegates the call keeps in place, with a removal mid-call.
	CChain big;
	std::vector<SSubscriber> subs(40);
	for (size_t i = 0; i < subs.size(); ++i)
	{
		subs[i].m_Name = (char)('0' + i);
		subs[i].m_Chain = &big;
		big += subs[i].Delegate();
	}
	subs[20].m_ToRemove = {subs[0].Delegate(), subs[30].Delegate()};
	log.clear();
	big(log);
	std::string expected;
	for (size_t i = 0; i < subs.size(); ++i)
	{
		if (i != 30)
			expected += (char)('0' + i);
	}
	EXPECT_EQ(expected, log);
}

TEST(TCallbackChain, ChangedFromOtherThreadsWhileCalled)
{
	TCallbackChain<void(std::atomic<u32>&)> chain;
	struct SCounter
	{
		void Add(std::atomic<u32>& n) { n.fetch_add(1); }
	} counters[8];
	std::atomic<u32> calls{0};
	std::atomic<bool> stop{false};
	std::vector<std::thread> callers;
	for (int t = 0; t < 3; ++t)
	{
		callers.emplace_back([&] {
			while (!stop.load())
				chain(calls);
		});
	}
	for (int round = 0; round < 2000; ++round)
	{
		SCounter* c = &counters[round % 8];
		chain += MakeDelegate(c, &SCounter::Add);
		if (round % 3 == 0)
			chain -= MakeDelegate(&counters[(round + 5) % 8], &SCounter::Add);
	}
	stop.store(true);
	for (std::thread& t : callers)
		t.join();
	chain.Clear();
	EXPECT_TRUE(chain.Empty());
	std::atomic<u32> after{0};
	chain(after);
	EXPECT_EQ(0u, after.load());
}
