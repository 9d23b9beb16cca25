#include "qz_maths/maths_random_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

using namespace QuarzelFX;

namespace
{
	u32 RefNext(u32 s) { return s * 855957u + 13737667u; }

	// Expected values of every element for a draw of `dim`, one step at a time.
	std::vector<u32> RefDraw(std::vector<int>& states, u32 dim)
	{
		std::vector<u32> out;
		for (int& st : states)
		{
			u32 s = u32(st);
			for (u32 c = 0; c < dim; c++)
				out.push_back(s = RefNext(s));
			st = int(s);
		}
		return out;
	}

	std::vector<int> SomeStates(u32 n, u32 salt)
	{
		std::vector<int> v(n);
		for (u32 i = 0; i < n; i++)
			v[i] = int(i * 2654435761u + salt * 40503u);
		return v;
	}

	// A generator that records which operations were called.
	class CRecordingGenerator : public CAbstractRandomGenerator
	{
	  public:
		int m_RangeCalls = 0, m_UnitCalls = 0, m_U32Calls = 0;
		float m_Min = 0, m_Max = 0;
		void Seed(u32) override {}
		float RandomFp32() override { return 0.5f; }
		float RandomFp32Range(float, float) override { return 0; }
		void RandomFp32Batch(const TMemoryView<float>& o) override
		{
			m_UnitCalls++;
			for (u32 i = 0; i < o.Count(); i++)
				o.m_Data[i] = 0.25f;
		}
		void RandomFp32BatchRange(const TMemoryView<float>& o, float mn, float mx) override
		{
			m_RangeCalls++;
			m_Min = mn;
			m_Max = mx;
			for (u32 i = 0; i < o.Count(); i++)
				o.m_Data[i] = mn;
		}
		void RandomFp32Batch(const TStridedMemoryView<float>&) override {}
		void RandomFp32BatchRange(const TStridedMemoryView<float>&, float, float) override {}
		u32 RandomU32() override { return 0; }
		u32 RandomU32Range(u32, u32) override { return 0; }
		void RandomU32Batch(const TMemoryView<u32>& o) override
		{
			m_U32Calls++;
			for (u32 i = 0; i < o.Count(); i++)
				o.m_Data[i] = 77;
		}
		void RandomU32BatchRange(const TMemoryView<u32>&, u32, u32) override {}
		void RandomU32Batch(const TStridedMemoryView<u32>&) override {}
		void RandomU32BatchRange(const TStridedMemoryView<u32>&, u32, u32) override {}
	};
} // namespace

TEST(MathsRandomStreams, StepAndComposedSteps)
{
	int state = 0;
	u32 out[4];
	SDeterministicRandImpl::RandU32(1, TMemoryView<u32>(out, 1), TMemoryView<int>(&state, 1));
	EXPECT_EQ(13737667u, out[0]);
	EXPECT_EQ(13737667, state);
	state = 0;
	SDeterministicRandImpl::RandU32(4, TMemoryView<u32>(out, 4), TMemoryView<int>(&state, 1));
	const u32 expected[4] = {13737667u, 3540480834u, 507679277u, 4033500660u};
	EXPECT_EQ(0, memcmp(expected, out, sizeof(out)));
	EXPECT_EQ(4033500660u, u32(state));
	// The composed constants are the step applied 2, 3 and 4 times.
	for (u32 s : {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu})
	{
		EXPECT_EQ(RefNext(RefNext(s)), s * 0x9614CCB9u + 3540480834u);
		EXPECT_EQ(RefNext(RefNext(RefNext(s))), 507679277u - s * 142672211u);
		EXPECT_EQ(RefNext(RefNext(RefNext(RefNext(s)))), s * 1822383537u + 4033500660u);
	}
	// Dimension 0 writes nothing and keeps the states.
	state = 5;
	out[0] = 99;
	SDeterministicRandImpl::RandU32(0, TMemoryView<u32>(out, 4), TMemoryView<int>(&state, 1));
	EXPECT_EQ(5, state);
	EXPECT_EQ(99u, out[0]);
}

TEST(MathsRandomStreams, ValuesIndependentOfBatchingAndThreads)
{
	for (u32 dim = 1; dim <= 9; dim++)
		for (u32 n = 0; n <= 19; n++)
		{
			SCOPED_TRACE(testing::Message() << "dim " << dim << " n " << n);
			std::vector<int> refStates = SomeStates(n, dim);
			const std::vector<u32> ref = RefDraw(refStates, dim);

			// One batch over all elements (SIMD groups and tails).
			std::vector<int> states = SomeStates(n, dim);
			std::vector<u32> out(n * dim + 1, 0xABABABABu);
			SDeterministicRandImpl::RandU32(dim, TMemoryView<u32>(out.data(), n * dim),
			                                TMemoryView<int>(states.data(), n));
			ASSERT_TRUE(std::equal(ref.begin(), ref.end(), out.begin()));
			ASSERT_EQ(0xABABABABu, out[n * dim]); // nothing past the outputs
			ASSERT_EQ(refStates, states);

			// Every split into two slices through a context, the slices being unaligned.
			for (u32 split = 0; split <= n; split++)
			{
				std::vector<int> st = SomeStates(n, dim);
				std::vector<u32> o(n * dim);
				const CRandomContext ctx(nullptr, TMemoryView<int>(st.data(), n));
				if (split != 0)
					ctx.RandU32Batch(dim, TMemoryView<u32>(o.data(), split * dim), 0, split);
				if (split != n)
					ctx.RandU32Batch(dim, TMemoryView<u32>(o.data() + split * dim, (n - split) * dim), split,
					                 n - split);
				ASSERT_EQ(ref, o) << split;
				ASSERT_EQ(refStates, st);
			}

			// Two draws of dimension 1 equal one draw of dimension 2, per element (dims 1 + d-1).
			std::vector<int> st2 = SomeStates(n, dim);
			std::vector<u32> first(n), rest(n * (dim - 1) + 1);
			SDeterministicRandImpl::RandU32(1, TMemoryView<u32>(first.data(), n), TMemoryView<int>(st2.data(), n));
			SDeterministicRandImpl::RandU32(dim - 1, TMemoryView<u32>(rest.data(), n * (dim - 1)),
			                                TMemoryView<int>(st2.data(), n));
			for (u32 j = 0; j < n; j++)
			{
				ASSERT_EQ(ref[j * dim], first[j]);
				for (u32 c = 1; c < dim; c++)
					ASSERT_EQ(ref[j * dim + c], rest[j * (dim - 1) + c - 1]);
			}
		}

	// Four threads on disjoint slices give the single-thread values.
	const u32 n = 4099, dim = 3;
	std::vector<int> refStates = SomeStates(n, 7);
	const std::vector<u32> ref = RefDraw(refStates, dim);
	std::vector<int> states = SomeStates(n, 7);
	std::vector<u32> out(n * dim);
	const CRandomContext ctx(nullptr, TMemoryView<int>(states.data(), n));
	std::vector<std::thread> threads;
	const u32 bounds[5] = {0, 1000, 1001, 3333, n};
	for (u32 t = 0; t < 4; t++)
		threads.emplace_back(
		    [&, t]
		    {
			    const u32 a = bounds[t], b = bounds[t + 1];
			    ctx.RandU32Batch(dim, TMemoryView<u32>(out.data() + a * dim, (b - a) * dim), a, b - a);
		    });
	for (std::thread& t : threads)
		t.join();
	EXPECT_EQ(ref, out);
	EXPECT_EQ(refStates, states);
}

TEST(MathsRandomStreams, FloatsAndRanges)
{
	EXPECT_EQ(0.0f, SDeterministicRandImpl::UnitFloat(0));
	EXPECT_EQ(1.0f - 1.0f / 8388608.0f, SDeterministicRandImpl::UnitFloat(0xFFFFFFFFu));
	EXPECT_EQ(0.0f, SDeterministicRandImpl::UnitFloat(0x1FFu)); // the low bits are not used

	for (u32 n : {1u, 5u, 8u, 13u})
	{
		std::vector<int> refStates = SomeStates(n, 3);
		const std::vector<u32> ref = RefDraw(refStates, 3);
		std::vector<int> states = SomeStates(n, 3);
		std::vector<float> out(3 * n);
		const CRandomContext ctx(nullptr, TMemoryView<int>(states.data(), n));
		ctx.RandF32Batch(3, TMemoryView<float>(out.data(), 3 * n), 0, 0);
		for (u32 k = 0; k < 3 * n; k++)
			ASSERT_EQ(SDeterministicRandImpl::UnitFloat(ref[k]), out[k]);

		// Constant bounds (stride 0) per component, and packed per-element bounds.
		const std::vector<int> initial = SomeStates(n, 3);
		states.assign(initial.begin(), initial.end()); // same buffer: the context keeps its view
		const CFloat3 lo(-1, 10, 5), hi(1, 20, 5);
		ctx.RandRangeBatch(TMemoryView<float>(out.data(), 3 * n), &lo, 0, &hi, 0, 0, 0);
		for (u32 k = 0; k < 3 * n; k++)
		{
			const float x = SDeterministicRandImpl::UnitFloat(ref[k]) + 1.0f;
			const float range = hi[k % 3] - lo[k % 3];
			ASSERT_EQ(x * range + (lo[k % 3] - range), out[k]) << k;
			ASSERT_TRUE(out[k] >= lo[k % 3] && (out[k] < hi[k % 3] || lo[k % 3] == hi[k % 3]));
		}
		states.assign(initial.begin(), initial.end());
		std::vector<CFloat3> los(n), his(n);
		for (u32 j = 0; j < n; j++)
		{
			los[j] = CFloat3(float(j), -float(j), 0);
			his[j] = CFloat3(float(j) + 2, 1, float(j));
		}
		ctx.RandRangeBatch(TMemoryView<float>(out.data(), 3 * n), los.data(), 12, his.data(), 12, 0, 0);
		for (u32 k = 0; k < 3 * n; k++)
		{
			const float x = SDeterministicRandImpl::UnitFloat(ref[k]) + 1.0f;
			const float l = los[k / 3][k % 3], h = his[k / 3][k % 3];
			ASSERT_EQ(x * (h - l) + (l - (h - l)), out[k]) << k;
		}
	}
	// Equal bounds give the bound.
	std::vector<int> states = SomeStates(6, 1);
	std::vector<float> out(24);
	const CRandomContext ctx(nullptr, TMemoryView<int>(states.data(), 6));
	const CFloat3 c(1, 2, 3);
	ctx.RandRangeBatch(TMemoryView<float>(out.data(), 18), &c, 0, &c, 0, 0, 0);
	for (u32 k = 0; k < 18; k++)
		EXPECT_EQ(float(k % 3 + 1), out[k]);
	const CFloat4 c4(1, 2, 3, 4);
	ctx.RandRangeBatch(TMemoryView<float>(out.data(), 24), &c4, 0, &c4, 0, 0, 0);
	for (u32 k = 0; k < 24; k++)
		EXPECT_EQ(float(k % 4 + 1), out[k]);
}

TEST(MathsRandomStreams, FallbackGenerator)
{
	CRecordingGenerator gen;
	const CRandomContext ctx(&gen, TMemoryView<int>());
	float out[6] = {};
	// Equal components: one call of the generator's range operation.
	const CFloat3 lo(2, 2, 2), hi(4, 4, 4);
	ctx.RandRangeBatch(TMemoryView<float>(out, 6), &lo, 0, &hi, 0, 0, 0);
	EXPECT_EQ(1, gen.m_RangeCalls);
	EXPECT_EQ(0, gen.m_UnitCalls);
	EXPECT_EQ(2.0f, gen.m_Min);
	EXPECT_EQ(4.0f, gen.m_Max);
	// Unequal components: unit batch, then (max - min) * u + min per value.
	const CFloat3 lo2(0, 10, 100), hi2(4, 14, 104);
	ctx.RandRangeBatch(TMemoryView<float>(out, 6), &lo2, 0, &hi2, 0, 0, 0);
	EXPECT_EQ(1, gen.m_UnitCalls);
	const float expected[6] = {1, 11, 101, 1, 11, 101};
	EXPECT_EQ(0, memcmp(expected, out, sizeof(out)));
	// A NaN component counts as unequal.
	const CFloat2 nanLo(std::nanf(""), std::nanf("")), two(3, 3);
	ctx.RandRangeBatch(TMemoryView<float>(out, 4), &nanLo, 0, &two, 0, 0, 0);
	EXPECT_EQ(2, gen.m_UnitCalls);
	EXPECT_EQ(1, gen.m_RangeCalls);

	u32 u[3];
	ctx.RandU32Batch(5, TMemoryView<u32>(u, 3), 9, 9); // dimension and slice unused
	EXPECT_EQ(77u, u[2]);

	// Neither states nor generator: the outputs stay as they are.
	const CRandomContext none;
	float keep[2] = {42, 43};
	none.RandF32Batch(1, TMemoryView<float>(keep, 2), 0, 0);
	none.RandRangeBatch(TMemoryView<float>(keep, 2), &lo, 0, &hi, 0, 0, 0);
	EXPECT_EQ(42.0f, keep[0]);
	EXPECT_EQ(43.0f, keep[1]);
}
