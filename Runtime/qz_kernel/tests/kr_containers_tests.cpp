#include "layer_0/kr_containers/kr_containers.h"
#include "layer_0/kr_string/kr_string.h"

#include "kr_containers_test_log.h"
#include "qz_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using namespace QuarzelFX;

namespace
{
	// An element that is not trivially relocatable: it points at itself, counts the live
	// objects and checks that every object it is built from is alive.
	struct STracked
	{
		static int s_Live;
		int m_Value;
		const STracked* m_Self;

		STracked() : m_Value(-1), m_Self(this) { ++s_Live; }
		STracked(int v) : m_Value(v), m_Self(this) { ++s_Live; }
		STracked(const STracked& o) : m_Value(o.m_Value), m_Self(this)
		{
			EXPECT_EQ(&o, o.m_Self);
			++s_Live;
		}
		STracked& operator=(const STracked& o)
		{
			EXPECT_EQ(&o, o.m_Self);
			m_Value = o.m_Value;
			return *this;
		}
		~STracked()
		{
			EXPECT_EQ(this, m_Self) << "element moved as raw memory";
			m_Self = nullptr;
			--s_Live;
		}
		bool operator==(const STracked& o) const { return m_Value == o.m_Value; }
	};
	int STracked::s_Live = 0;

	template <typename A>
	std::vector<int> Values(const A& a)
	{
		std::vector<int> out;
		for (u32 i = 0; i < a.Count(); ++i)
			out.push_back((int)a[i]);
		return out;
	}
	std::vector<int> Values(const TArray<STracked>& a)
	{
		std::vector<int> out;
		for (const STracked& t : a)
			out.push_back(t.m_Value);
		return out;
	}
}

TEST(TArray, GrowthFollowsTheController)
{
	TArray<u32> a;
	std::vector<u32> capacities;
	for (u32 i = 0; i < 10; ++i)
	{
		EXPECT_EQ(i, (u32)a.PushBack(i));
		capacities.push_back(a.Capacity());
	}
	// 9 at the first push, 23 (= 10 + 5 + 8) at the tenth.
	EXPECT_EQ(9u, capacities[0]);
	EXPECT_EQ(9u, capacities[8]);
	EXPECT_EQ(23u, capacities[9]);

	TArray<u32> r;
	ASSERT_TRUE(r.Resize(5));
	EXPECT_EQ(5u, r.Capacity());
	ASSERT_TRUE(r.Resize(2));
	EXPECT_EQ(5u, r.Capacity());
	ASSERT_TRUE(r.Resize(6));
	EXPECT_EQ(6u + 3 + 8, r.Capacity());
	EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 0, 0}), Values(r));
}

TEST(TArray, RemoveInsertAndOrder)
{
	struct SCase
	{
		const char* m_Name;
		void (*m_Op)(TArray<int>&);
		std::vector<int> m_Expected;
	};
	const SCase kCases[] = {
		{"Remove(0)", [](TArray<int>& a) { a.Remove(0); }, {3, 2}},
		{"Remove(last)", [](TArray<int>& a) { a.Remove(2); }, {1, 2}},
		{"Remove_AndKeepOrder(0)", [](TArray<int>& a) { a.Remove_AndKeepOrder(0); }, {2, 3}},
		{"Remove_AndKeepOrder(0, 2)", [](TArray<int>& a) { a.Remove_AndKeepOrder(0, 2); }, {3}},
		{"Insert(9, 1)", [](TArray<int>& a) { EXPECT_EQ(1u, (u32)a.Insert(9, 1)); }, {1, 9, 2, 3}},
		{"Insert(9, end)", [](TArray<int>& a) { EXPECT_EQ(3u, (u32)a.Insert(9, 3)); }, {1, 2, 3, 9}},
		{"PushFront(7)", [](TArray<int>& a) { a.PushFront(7); }, {7, 1, 2, 3}},
		{"InsertDefault(0)", [](TArray<int>& a) { a.InsertDefault(0); }, {0, 1, 2, 3}},
		{"PopFront", [](TArray<int>& a) { EXPECT_EQ(1, a.PopFront()); }, {2, 3}},
		{"PopBack", [](TArray<int>& a) { EXPECT_EQ(3, a.PopBack()); }, {1, 2}},
		{"PushBack(self view)", [](TArray<int>& a) { EXPECT_EQ(3u, (u32)a.PushBack(a.View())); }, {1, 2, 3, 1, 2, 3}},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Name);
		TArray<int> a;
		for (int v : {1, 2, 3})
			a.PushBack(v);
		c.m_Op(a);
		EXPECT_EQ(c.m_Expected, Values(a));
	}

	// Bad indices are contract violations and change nothing.
	Testing::CAssertThrowScope scope;
	TArray<int> a;
	a.PushBack(1);
	EXPECT_THROW(a.Remove(1), Testing::SAssertFailure);
	EXPECT_THROW(a.Insert(5, 3), Testing::SAssertFailure);
	EXPECT_THROW(a.Remove_AndKeepOrder(1, 0), Testing::SAssertFailure);
	EXPECT_THROW(a[1], Testing::SAssertFailure);
	EXPECT_EQ((std::vector<int>{1}), Values(a));
}

TEST(TArray, NonRelocatableElementsAreMovedAndDestroyedOnce)
{
	{
		TArray<STracked> a;
		for (int i = 0; i < 40; ++i) // several reallocations
			a.PushBack(STracked(i));
		a.Insert(STracked(100), 0);
		a.Remove_AndKeepOrder(5, 10);
		a.Remove(0);
		// Pushing an element of the array itself while it is full must copy it first.
		while (a.Count() != a.Capacity())
			a.PushBack(STracked(7));
		const int second = a[1].m_Value;
		a.PushBack(a[1]);
		EXPECT_EQ(second, a.Last().m_Value);
		TArray<STracked> b(a);
		EXPECT_EQ(Values(a), Values(b));
		EXPECT_TRUE(b.Resize(3));
		b = a;
		EXPECT_EQ(Values(a), Values(b));
		EXPECT_EQ((int)(a.Count() + b.Count()), STracked::s_Live);
		a.Clean();
		EXPECT_EQ(0u, a.Capacity());
	}
	EXPECT_EQ(0, STracked::s_Live);
}

TEST(TArray, MergeKeepsTheLargerBuffer)
{
	TArray<int> small, big;
	small.PushBack(1);
	for (int v : {10, 11, 12})
		big.PushBack(v);
	const int* bigData = big.Data();
	ASSERT_TRUE(small.Merge(big));
	// The source's elements come first, then the destination's former ones.
	EXPECT_EQ((std::vector<int>{10, 11, 12, 1}), Values(small));
	EXPECT_EQ(bigData, small.Data());
	EXPECT_TRUE(big.Empty());

	TArray<int> other;
	other.PushBack(20);
	ASSERT_TRUE(small.Merge(other));
	EXPECT_EQ((std::vector<int>{10, 11, 12, 1, 20}), Values(small));
}

TEST(TArray, ImpossibleSizesFailWithAMessage)
{
	// Elements so large that count * size wraps 64 bits: growth must fail, not allocate.
	struct SHuge
	{
		u8 m_Bytes[1ull << 40];
	};
	TArray<SHuge> huge;
	{
		Testing::CLogCapture capture;
		EXPECT_FALSE(huge.Resize(1u << 24));
		EXPECT_FALSE(huge.Reserve(0xFFFFFFFFu));
		ASSERT_EQ(2u, capture.Lines().size());
		EXPECT_EQ(CLog::Level_Error, capture.Lines()[0].m_Level);
		EXPECT_NE(std::string::npos, capture.Text().find("TArray: cannot grow to 16777216 elements")) << capture.Text();
	}
	EXPECT_EQ(0u, huge.Capacity());
	EXPECT_EQ(nullptr, huge.Data());

	// A semi-dynamic array counts in 31 bits.
	TSemiDynamicArray<u8, 4> semi;
	{
		Testing::CLogCapture capture;
		EXPECT_FALSE(semi.Reserve(0x80000000u));
		EXPECT_NE(std::string::npos, capture.Text().find("TSemiDynamicArray: cannot grow"));
	}
	EXPECT_FALSE(semi.OnHeap());

	// The growth formula near the top of the index range is clipped, never wrapped.
	struct SCase
	{
		u64 m_Needed;
		u64 m_Expected;
	};
	const SCase kCases[] = {
		{1, 9}, {10, 23}, {0xA0000000ull, 0xF0000008ull}, {0xB0000000ull, 0xFFFFFFFFull}, {0xFFFFFFFFull, 0xFFFFFFFFull}, {0x100000000ull, 0x100000000ull}};
	for (const SCase& c : kCases)
	{
		EXPECT_EQ(c.m_Expected, Containers::GrownCapacity<CArrayDefaultController>(c.m_Needed, 0xFFFFFFFFull))
			<< c.m_Needed;
	}
}

TEST(TSemiDynamicArray, MovesBetweenInlineRoomAndHeap)
{
	TSemiDynamicArray<int, 4> a;
	for (int i = 0; i < 4; ++i)
		a.PushBack(i);
	EXPECT_FALSE(a.OnHeap());
	EXPECT_TRUE((u8*)a.Data() >= (u8*)&a && (u8*)a.Data() < (u8*)&a + sizeof(a));
	a.PushBack(4);
	EXPECT_TRUE(a.OnHeap());
	EXPECT_FALSE((u8*)a.Data() >= (u8*)&a && (u8*)a.Data() < (u8*)&a + sizeof(a));
	EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), Values(a));
	a.Remove_AndKeepOrder(0);
	a.Condense(); // reallocated for 4: back inside, heap freed
	EXPECT_FALSE(a.OnHeap());
	EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Values(a));

	// Moves and swaps of inline and heap arrays keep the elements.
	TSemiDynamicArray<int, 4> b;
	for (int i = 0; i < 6; ++i)
		b.PushBack(10 + i);
	a.Swap(b);
	EXPECT_EQ((std::vector<int>{10, 11, 12, 13, 14, 15}), Values(a));
	EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Values(b));
	TSemiDynamicArray<int, 4> c(std::move(b));
	EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Values(c));
	EXPECT_EQ(0u, b.Count());
}

TEST(TStaticCountedArray, RefusesPastItsRoom)
{
	TStaticCountedArray<int, 2> a;
	EXPECT_EQ(0u, (u32)a.PushBack(5));
	EXPECT_EQ(1u, (u32)a.PushBack(6));
	EXPECT_FALSE(a.PushBack(7).Valid());
	EXPECT_FALSE(a.Resize(3));
	a.Remove_AndKeepOrder(0);
	EXPECT_EQ((std::vector<int>{6}), Values(a));
}

TEST(MemoryViews, StridedAndConstViews)
{
	struct SVertex
	{
		float m_Pos[3];
		u32 m_Color;
	};
	SVertex vertices[3] = {{{1, 2, 3}, 0xA}, {{4, 5, 6}, 0xB}, {{7, 8, 9}, 0xC}};
	TStridedMemoryView<u32> colors(&vertices[0].m_Color, 3, sizeof(SVertex));
	EXPECT_EQ(0xBu, colors[1]);
	colors[2] = 0xD;
	EXPECT_EQ(0xDu, vertices[2].m_Color);
	TStridedMemoryView<const u32> constColors = colors;
	EXPECT_EQ(0xDu, constColors[2]);
	EXPECT_EQ(0xBu, colors.Slice(1, 10)[0]);
	EXPECT_EQ(2u, colors.Slice(1, 10).Count());

	// Stride 0 repeats the first element.
	TStridedMemoryView<const u32> repeated(&vertices[1].m_Color, 100, 0);
	EXPECT_EQ(0xBu, repeated[99]);

	TArray<int> a;
	a.PushBack(4);
	TMemoryView<const int> view = a;
	EXPECT_EQ(1u, view.Count());
	EXPECT_EQ(0u, (u32)view.IndexOf(4));
	EXPECT_FALSE(view.IndexOf(5).Valid());

	Testing::CAssertThrowScope scope;
	EXPECT_THROW(TStridedMemoryView<u32>(&vertices[0].m_Color, 3, 2), Testing::SAssertFailure);
	EXPECT_THROW(view[1], Testing::SAssertFailure);
}

TEST(TSlotArray, ReusesTheLowestFreeSlot)
{
	TSlotArray<int*> slots;
	int values[20];
	for (int i = 0; i < 10; ++i)
		EXPECT_EQ((u32)i, (u32)slots.Insert(&values[i]));
	EXPECT_EQ(9u + 5 + 9, slots.Count()); // 9 slots, then 9 + (9 + 1) / 2 + 9
	slots.FreeSlot(7);
	slots.FreeSlot(2);
	EXPECT_EQ(8u, slots.UsedSlots());
	EXPECT_EQ(nullptr, slots[2]);
	EXPECT_EQ(2u, (u32)slots.Insert(&values[12]));
	EXPECT_EQ(7u, (u32)slots.Insert(&values[13]));
	EXPECT_EQ(10u, (u32)slots.Insert(&values[14]));
	EXPECT_EQ(&values[13], slots[7]);
}

TEST(TChunkedSlotArray, ChunksNeverMoveAndLowSlotsComeFirst)
{
	TChunkedSlotArray<u32> slots;
	std::vector<u32*> addresses;
	for (u32 i = 0; i < 300; ++i)
	{
		const CGuid slot = slots.Insert(i * 10);
		ASSERT_EQ(i, (u32)slot);
		addresses.push_back(&slots[slot]);
	}
	EXPECT_EQ(384u, slots.SlotCount());
	for (u32 i = 0; i < 300; ++i)
		ASSERT_EQ(i * 10, *addresses[i]);
	slots.FreeSlot(5);
	EXPECT_EQ(0u, slots[5]);
	EXPECT_EQ(5u, (u32)slots.AllocSlot());
	EXPECT_EQ(300u, (u32)slots.AllocSlot());
	EXPECT_EQ(301u, slots.UsedSlots());
}

TEST(TChunkedArray, ElementsNeverMove)
{
	TChunkedArray<STracked, 16> a;
	std::vector<const STracked*> addresses;
	for (int i = 0; i < 100; ++i)
	{
		ASSERT_EQ((u32)i, (u32)a.Emplace(i));
		addresses.push_back(&a[i]);
	}
	for (int i = 0; i < 100; ++i)
	{
		ASSERT_EQ(addresses[i], &a[i]);
		ASSERT_EQ(i, a[i].m_Value);
		ASSERT_EQ(0u, (ureg)&a[i] % 16 % alignof(STracked));
	}
	a.Clean();
	EXPECT_EQ(0, STracked::s_Live);
}

namespace
{
	// A key/value entry of a TFastHashMap; keys 0xFFFFFFFF and 0xFFFFFFFE are reserved.
	struct SEntry
	{
		u32 m_Key;
		u32 m_Value;
	};
	struct SEntryTraits
	{
		typedef TFastHashMapDefaultController<CFastHashMapProbe_PseudoQuadratic, 32, 16> Controller;
		static const SEntry Invalid;
		static const SEntry Probe;
		static u32 Hash(const SEntry& e) { return TTypeHasher<u32>::Hash(e.m_Key); }
		static bool Equal(const SEntry& a, const SEntry& b) { return a.m_Key == b.m_Key; }
	};
	const SEntry SEntryTraits::Invalid = {0xFFFFFFFFu, 0};
	const SEntry SEntryTraits::Probe = {0xFFFFFFFEu, 0};

	// Every key lands in slot 0: probing is all that separates them.
	struct SCollidingTraits : TFastHashMapTraits<u32>
	{
		static u32 Hash(const u32&) { return 0; }
	};
}

TEST(TFastHashMap, GrowsBeforeHalfFull)
{
	TFastHashMap<u32> map;
	for (u32 i = 0; i < 16; ++i)
		ASSERT_TRUE(map.Insert(i * 7).Valid());
	EXPECT_EQ(32u, map.Size());
	EXPECT_EQ(0u, ((ureg)&map.At(0)) % 16);
	ASSERT_TRUE(map.Insert(1000).Valid());
	EXPECT_EQ(64u, map.Size());
	EXPECT_EQ(17u, map.Count());
	for (u32 i = 0; i < 16; ++i)
	{
		EXPECT_TRUE(map.IndexOf(i * 7).Valid()) << i;
	}
	// Inserting an existing key returns its slot and changes nothing.
	EXPECT_EQ((u32)map.IndexOf(14), (u32)map.Insert(14));
	EXPECT_EQ(17u, map.Count());
	ASSERT_TRUE(map.Resize(1000));
	EXPECT_EQ(1024u, map.Size());
	EXPECT_EQ(1023u, map.SlotWrapMask());
	EXPECT_TRUE(map.IndexOf(1000).Valid());
}

TEST(TFastHashMap, LookupsGoOnPastRemovedSlots)
{
	TFastHashMap<u32, SCollidingTraits> map;
	for (u32 key : {1u, 2u, 3u, 4u})
		map.Insert(key);
	// Probes from slot 0: 0, 1, 3, 6.
	EXPECT_EQ(0u, (u32)map.IndexOf(1));
	EXPECT_EQ(1u, (u32)map.IndexOf(2));
	EXPECT_EQ(3u, (u32)map.IndexOf(3));
	EXPECT_EQ(6u, (u32)map.IndexOf(4));
	EXPECT_TRUE(map.Remove(2));
	EXPECT_FALSE(map.Remove(2));
	EXPECT_EQ(SCollidingTraits::Probe, map.At(1));
	EXPECT_EQ(6u, (u32)map.IndexOf(4));
	EXPECT_FALSE(map.IndexOf(2).Valid());
	// A new key reuses the removed slot.
	EXPECT_EQ(1u, (u32)map.Insert(5));

	// Churn through the same few keys: removed slots must never use up the empty ones.
	TFastHashMap<u32, SCollidingTraits> churn;
	for (u32 round = 0; round < 2000; ++round)
	{
		ASSERT_TRUE(churn.Insert(round).Valid());
		if (round >= 8)
		{
			ASSERT_TRUE(churn.Remove(round - 8));
		}
		ASSERT_FALSE(churn.IndexOf(round + 1).Valid());
	}
	EXPECT_EQ(32u, churn.Size());

	Testing::CAssertThrowScope scope;
	EXPECT_THROW(map.Insert(SCollidingTraits::Invalid), Testing::SAssertFailure);
}

TEST(THashMap, ChainsHideOlderKeysAndKeepValuesInPlace)
{
	THashMap<std::string, u32> map;
	ASSERT_TRUE(map.Resize(3));
	EXPECT_EQ(4u, map.Size());
	std::string* first = map.Insert(7, "old");
	ASSERT_NE(nullptr, first);
	map.Insert(7, "new");
	EXPECT_EQ("new", *map.Find(7));
	for (u32 k = 100; k < 200; ++k)
		map.Insert(k, std::to_string(k));
	ASSERT_TRUE(map.Resize(64));
	EXPECT_EQ("new", *map.Find(7));
	EXPECT_EQ("old", *first); // values never move
	EXPECT_TRUE(map.Remove(7));
	EXPECT_EQ(first, map.Find(7));
	EXPECT_TRUE(map.Remove(7));
	EXPECT_FALSE(map.Remove(7));
	EXPECT_EQ(nullptr, map.Find(7));

	TArray<TPair<u32, std::string*>> refs;
	ASSERT_TRUE(map.PopulateRefArray(refs));
	ASSERT_EQ(100u, refs.Count());
	u32 sum = 0;
	for (const TPair<u32, std::string*>& r : refs)
	{
		EXPECT_EQ(std::to_string(r.m_First), *r.m_Second);
		sum += r.m_First;
	}
	EXPECT_EQ((100u + 199u) * 50u, sum);
	ASSERT_TRUE(map.Resize(0));
	EXPECT_EQ(0u, map.Count());
}

// One million seeded random operations against the standard containers.
TEST(Containers, DifferentialAgainstStandardContainers)
{
	std::mt19937_64 rng(0x5EED1234u);
	TArray<u64> array;
	std::vector<u64> vector;
	TFastHashMap<SEntry, SEntryTraits> fast;
	THashMap<u32, u32> chained(1024);
	std::unordered_map<u32, u32> reference;
	std::unordered_map<u32, u32> chainedReference;

	for (u32 op = 0; op < 1000000; ++op)
	{
		const u64 r = rng();
		const u32 key = (u32)(r >> 32) % 50000; // enough repeats to hit existing keys
		const u32 value = (u32)r;
		switch (r % 16)
		{
		case 0:
		case 1:
		case 2:
			array.PushBack(r);
			vector.push_back(r);
			break;
		case 3:
			if (!vector.empty())
			{
				const u32 i = key % vector.size();
				array.Remove(i);
				vector[i] = vector.back();
				vector.pop_back();
			}
			break;
		case 4:
		{
			const u32 i = vector.empty() ? 0 : key % (vector.size() + 1);
			if (vector.size() < 2000)
			{
				array.Insert(r, i);
				vector.insert(vector.begin() + i, r);
			}
			else
			{
				array.Remove_AndKeepOrder(i / 2, i);
				vector.erase(vector.begin() + i / 2, vector.begin() + i);
			}
			break;
		}
		case 5:
		case 6:
		case 7:
		{
			const SEntry e = {key, value};
			const CGuid slot = fast.Insert(e);
			ASSERT_TRUE(slot.Valid());
			reference.insert({key, value}); // keeps the existing value, as Insert does
			EXPECT_EQ(reference[key], fast.At(slot).m_Value);
			break;
		}
		case 8:
		{
			const SEntry e = {key, 0};
			EXPECT_EQ(reference.erase(key) == 1, fast.Remove(e));
			break;
		}
		case 9:
		case 10:
		{
			const SEntry e = {key, 0};
			const CGuid slot = fast.IndexOf(e);
			auto it = reference.find(key);
			ASSERT_EQ(it != reference.end(), slot.Valid()) << op;
			if (slot.Valid())
			{
				EXPECT_EQ(it->second, fast.At(slot).m_Value);
			}
			break;
		}
		case 11:
		case 12:
		{
			u32* v = chained.Find(key);
			if (v != nullptr)
			{
				*v = value;
			}
			else
			{
				ASSERT_NE(nullptr, chained.Insert(key, value));
			}
			chainedReference[key] = value;
			break;
		}
		case 13:
			EXPECT_EQ(chainedReference.erase(key) == 1, chained.Remove(key));
			break;
		default:
		{
			const u32* v = chained.Find(key);
			auto it = chainedReference.find(key);
			ASSERT_EQ(it != chainedReference.end(), v != nullptr);
			if (v != nullptr)
			{
				EXPECT_EQ(it->second, *v);
			}
			break;
		}
		}
		if (op % 100000 == 0)
		{
			ASSERT_EQ(vector.size(), array.Count());
			ASSERT_TRUE(std::equal(vector.begin(), vector.end(), array.begin()));
		}
	}
	ASSERT_EQ(vector.size(), array.Count());
	EXPECT_TRUE(std::equal(vector.begin(), vector.end(), array.begin()));
	EXPECT_EQ(reference.size(), fast.Count());
	EXPECT_LE(2 * fast.Count(), fast.Size());
	for (const auto& kv : reference)
	{
		const SEntry e = {kv.first, 0};
		const CGuid slot = fast.IndexOf(e);
		ASSERT_TRUE(slot.Valid());
		EXPECT_EQ(kv.second, fast.At(slot).m_Value);
	}
	EXPECT_EQ(chainedReference.size(), chained.Count());
	u32 walked = 0;
	for (const auto& element : chained)
	{
		EXPECT_EQ(chainedReference[element.Key()], element.Value());
		++walked;
	}
	EXPECT_EQ(chainedReference.size(), walked);
}

TEST(TTypeHasher, InlineSmallKeysMatchTheRawHasher)
{
	std::mt19937_64 rng(7);
	for (int i = 0; i < 20000; ++i)
	{
		const u64 v64 = i < 16 ? (u64)i - 8 : rng();
		const u32 v32 = (u32)v64;
		ASSERT_EQ(CRawHasher_Murmur3::Hash(&v32, 4, 4), TTypeHasher<u32>::Hash(v32)) << v32;
		ASSERT_EQ(CRawHasher_Murmur3::Hash(&v64, 8, 8), TTypeHasher<u64>::Hash(v64)) << v64;
		const s32 s = (s32)v32;
		ASSERT_EQ(CRawHasher_Murmur3::Hash(&s, 4, 4), TTypeHasher<s32>::Hash(s));
	}
	// Other sizes go through the raw hasher itself.
	const u16 small = 0xBEEF;
	EXPECT_EQ(CRawHasher_Murmur3::Hash(&small, 2, 2), TTypeHasher<u16>::Hash(small));
}

TEST(Containers, StringKeysAndSlots)
{
	// String keys hash their bytes with the length as the seed and compare by content.
	const CString key("effects/fire.pkfx");
	EXPECT_EQ(CRawHasher_Murmur3::Hash(key.Data(), key.Length(), key.Length()), TTypeHasher<CString>::Hash(key));
	EXPECT_EQ(TTypeHasher<CString>::Hash(key), TTypeHasher<CStringView>::Hash(CStringView(key)));
	THashMap<int, CString> map(512);
	map.Insert(key, 1);
	map.Insert(CString(), 2);
	EXPECT_EQ(1, *map.Find(CString("effects/fire.pkfx"))); // another container, same text
	EXPECT_EQ(nullptr, map.Find(CString("effects/fire.pkf")));
	EXPECT_EQ(2, *map.Find(CString("")));

	// A string slot is free when it holds no string or an empty one.
	TSlotArray<CString> slots;
	EXPECT_EQ(0u, (u32)slots.Insert(CString("a")));
	EXPECT_EQ(1u, (u32)slots.Insert(CString("b")));
	slots.FreeSlot(0);
	EXPECT_TRUE(slots[0].Empty());
	EXPECT_EQ(0u, (u32)slots.Insert(CString("c")));
	EXPECT_EQ(std::string("c"), slots[0].Data());
}
