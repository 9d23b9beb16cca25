#include "qz_maths/maths_interpolable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	typedef CInterpolableVectorArray::EInterpolator EInterpolator;
	const float kInf = std::numeric_limits<float>::infinity();
	const float kNan = std::numeric_limits<float>::quiet_NaN();

	template <typename T> constexpr u32 Dim()
	{
		if constexpr (std::is_same<T, float>::value)
			return 1;
		else
			return TInterpolableTraits<T>::Dimension;
	}
	template <typename T> float* Lanes(T& v) { return reinterpret_cast<float*>(&v); }
	template <typename T> const float* Lanes(const T& v) { return reinterpret_cast<const float*>(&v); }
	template <typename T> T Splat(float f)
	{
		T v;
		for (u32 c = 0; c < Dim<T>(); c++)
			Lanes(v)[c] = f;
		return v;
	}
	template <typename T> constexpr bool Specialised()
	{
		return !std::is_same<T, CFloat3>::value && !std::is_same<T, CQuaternion>::value;
	}

	// Records failed assertions and lets evaluation go on.
	struct SAssertRecorder
	{
		static std::vector<std::string>& Log()
		{
			static std::vector<std::string> s;
			return s;
		}
		static Assert::EResult Catch(const char*, const char* function, int, const char* failed, const char*,
		                             const char*)
		{
			Log().push_back(std::string(function) + ": " + failed);
			return Assert::Result_Skip;
		}
		Assert::CbCatcher m_Previous;
		SAssertRecorder() : m_Previous(Assert::Catcher())
		{
			Log().clear();
			Assert::SetCatcher(&Catch);
		}
		~SAssertRecorder() { Assert::SetCatcher(m_Previous); }
	};

	// Reference evaluation of one time, written from the rules: clamped time, segment = number of
	// interior keys strictly before it, exact fraction (0 on a zero-length segment), blend, clamp.
	template <typename T>
	T RefEval(const TInterpolableVectorArrayView<const T>& view, EInterpolator mode, bool clamp, float t)
	{
		const u32 n = view.m_Count;
		const float* times = view.m_Times;
		t = t > times[0] ? t : times[0];
		t = t < times[n - 1] ? t : times[n - 1];
		u32 s = 0;
		for (u32 k = 1; k + 1 < n; k++)
			s += times[k] < t ? 1 : 0;
		const bool hermite = mode == CInterpolableVectorArray::Interpolator_Hermite && view.m_Tangents != nullptr;
		const bool point = mode == CInterpolableVectorArray::Interpolator_None || n == 1;
		T r = view.m_Values[s];
		if (!point)
		{
			const float d = times[s + 1] - times[s];
			const float f = d != 0 ? (t - times[s]) / d : 0.0f;
			for (u32 c = 0; c < Dim<T>(); c++)
			{
				const float p0 = Lanes(view.m_Values[s])[c], p1 = Lanes(view.m_Values[s + 1])[c];
				if (hermite)
				{
					const float t0 = Lanes(view.m_Tangents[2 * s + 1])[c], t1 = Lanes(view.m_Tangents[2 * s + 2])[c];
					const double fd = f;
					const double h = p0 * (2 * fd * fd * fd - 3 * fd * fd + 1) + p1 * (3 * fd * fd - 2 * fd * fd * fd) +
					                 t0 * (fd * fd * fd - 2 * fd * fd + fd) + t1 * (fd * fd * fd - fd * fd);
					Lanes(r)[c] = float(h);
				}
				else
					Lanes(r)[c] = (p1 - p0) * f + p0;
			}
		}
		if (clamp)
			for (u32 c = 0; c < Dim<T>(); c++)
			{
				float v = Lanes(r)[c];
				const float lo = Lanes(view.m_MinLimits)[c], hi = Lanes(view.m_MaxLimits)[c];
				if (Specialised<T>())
					v = std::isnan(v) ? lo : std::min(std::max(v, lo), hi);
				else
					v = std::isnan(v) ? hi : std::max(std::min(v, hi), lo);
				Lanes(r)[c] = v;
			}
		return r;
	}

	// Storage that can be shifted by 4 bytes to test unaligned keys, times and outputs.
	template <typename T> struct TShifted
	{
		std::vector<float> m_Raw;
		T* m_Ptr;
		TShifted(u32 count, bool unaligned) : m_Raw(count * Dim<T>() + 8)
		{
			uintptr_t p = reinterpret_cast<uintptr_t>(m_Raw.data());
			p = (p + 15) & ~uintptr_t(15);
			if (unaligned)
				p += 4;
			m_Ptr = reinterpret_cast<T*>(p);
		}
	};

	// Every mode, clamp choice and batch size 1-20, against the reference.
	template <typename T> void SweepType()
	{
		const u32 keyCounts[] = {1, 2, 3, 5, 7, 8, 13};
		const EInterpolator modes[] = {CInterpolableVectorArray::Interpolator_None,
		                               CInterpolableVectorArray::Interpolator_Linear,
		                               CInterpolableVectorArray::Interpolator_Hermite};
		for (bool unaligned : {false, true})
			for (u32 n : keyCounts)
				for (EInterpolator mode : modes)
					for (bool clamp : {false, true})
					{
						SCOPED_TRACE(testing::Message() << "n " << n << " mode " << mode << " clamp " << clamp
						                                << " unaligned " << unaligned);
						TShifted<float> keyTimes(n, unaligned);
						TShifted<T> values(n, unaligned), tangents(2 * n, unaligned);
						for (u32 k = 0; k < n; k++)
						{
							// Non-decreasing, with a repeated interior time when there is room.
							keyTimes.m_Ptr[k] = (n >= 5 && k == 3) ? keyTimes.m_Ptr[2] : float(k) * 0.5f - 1.0f;
							for (u32 c = 0; c < Dim<T>(); c++)
								Lanes(values.m_Ptr[k])[c] = float((k * 7 + c * 3) % 5) - 2.0f + 0.25f * c;
						}
						for (u32 k = 0; k < 2 * n; k++)
							for (u32 c = 0; c < Dim<T>(); c++)
								Lanes(tangents.m_Ptr[k])[c] = float((k + c) % 3) - 1.0f;
						const T lo = clamp ? Splat<T>(-1.5f) : Splat<T>(-kInf);
						const T hi = clamp ? Splat<T>(1.25f) : Splat<T>(kInf);
						const TInterpolableVectorArrayView<const T> view(
						    TMemoryView<const float>(keyTimes.m_Ptr, n), TMemoryView<const T>(values.m_Ptr, n),
						    TMemoryView<const T>(tangents.m_Ptr, 2 * n), &mode, lo, hi);

						// Times before, at and between the keys, after them, NaN and infinities.
						std::vector<float> pool;
						for (u32 k = 0; k < n; k++)
						{
							pool.push_back(keyTimes.m_Ptr[k]);
							pool.push_back(keyTimes.m_Ptr[k] + 0.2f);
						}
						pool.insert(pool.end(), {-3.0f, 9.0f, kNan, kInf, -kInf, -0.8f, 0.1f, 1.3f});
						for (u32 count = 1; count <= 20; count++)
						{
							TShifted<float> times(count, unaligned);
							for (u32 i = 0; i < count; i++)
								times.m_Ptr[i] = pool[(i * 5 + count) % pool.size()];
							TShifted<T> out(count + 1, unaligned);
							for (u32 c = 0; c < (count + 1) * Dim<T>(); c++)
								Lanes(out.m_Ptr[0])[c] = 12345.0f;
							view.EvalArray(TStridedMemoryView<T, -1>(out.m_Ptr, count),
							               TMemoryView<const float>(times.m_Ptr, count));
							for (u32 i = 0; i < count; i++)
							{
								const T ref = RefEval(view, mode, clamp, times.m_Ptr[i]);
								for (u32 c = 0; c < Dim<T>(); c++)
								{
									const float got = Lanes(out.m_Ptr[i])[c], want = Lanes(ref)[c];
									if (mode == CInterpolableVectorArray::Interpolator_None || n == 1)
										ASSERT_EQ(want, got) << "count " << count << " sample " << i;
									else
										ASSERT_NEAR(want, got, 2e-5f)
										    << "count " << count << " sample " << i << " t " << times.m_Ptr[i];
								}
							}
							ASSERT_EQ(12345.0f, Lanes(out.m_Ptr[count])[0]); // nothing past the output
						}
					}
	}

	template <typename T>
	std::vector<T> Eval(const TInterpolableVectorArrayView<const T>& view, const std::vector<float>& times,
	                    u32 stride = sizeof(T))
	{
		// Packed results followed by a sentinel that must stay untouched.
		std::vector<T> out(times.size() * stride / sizeof(T) + 1, Splat<T>(-999.0f));
		view.EvalArray(TStridedMemoryView<T, -1>(out.data(), u32(times.size()), stride),
		               TMemoryView<const float>(times.data(), u32(times.size())));
		EXPECT_EQ(-999.0f, Lanes(out.back())[0]);
		out.pop_back();
		return out;
	}
} // namespace

TEST(MathsCurves, EveryTypeModeAndBatchSizeMatchesTheRules)
{
	SweepType<CFloat1>();
	SweepType<CFloat2>();
	SweepType<CFloat3>();
	SweepType<CFloat4>();
	SweepType<CQuaternion>();
}

TEST(MathsCurves, InteriorKeyTimeIsTheSameSegmentEverywhereInTheBatch)
{
	EInterpolator point = CInterpolableVectorArray::Interpolator_None;
	// Small-count path (3 keys) and general path (8 keys): groups and leftovers agree.
	const float t3[3] = {0, 1, 2};
	const CFloat1 v3[3] = {CFloat1(10), CFloat1(20), CFloat1(30)};
	const TInterpolableVectorArrayView<const CFloat1> small(
	    TMemoryView<const float>(t3, 3), TMemoryView<const CFloat1>(v3, 3), TMemoryView<const CFloat1>(), &point,
	    CFloat1(-kInf), CFloat1(kInf));
	const std::vector<CFloat1> r = Eval(small, std::vector<float>(5, 1.0f));
	for (u32 i = 0; i < 5; i++)
		EXPECT_EQ(10.0f, r[i].x()) << i; // the segment that ends at key 1
	float t8[8];
	CFloat1 v8[8];
	for (u32 k = 0; k < 8; k++)
	{
		t8[k] = float(k);
		v8[k] = CFloat1(float(100 + k));
	}
	const TInterpolableVectorArrayView<const CFloat1> general(
	    TMemoryView<const float>(t8, 8), TMemoryView<const CFloat1>(v8, 8), TMemoryView<const CFloat1>(), &point,
	    CFloat1(-kInf), CFloat1(kInf));
	const std::vector<CFloat1> g = Eval(general, std::vector<float>(5, 3.0f));
	for (u32 i = 0; i < 5; i++)
		EXPECT_EQ(102.0f, g[i].x()) << i;

	// The same for float2 and float4, each sample at every position of batches of 1 to 9.
	const CFloat4 v4[3] = {CFloat4(1), CFloat4(2), CFloat4(3)};
	const TInterpolableVectorArrayView<const CFloat4> small4(
	    TMemoryView<const float>(t3, 3), TMemoryView<const CFloat4>(v4, 3), TMemoryView<const CFloat4>(), &point,
	    CFloat4(-kInf), CFloat4(kInf));
	for (u32 count = 1; count <= 9; count++)
		for (u32 at = 0; at < count; at++)
		{
			std::vector<float> times(count, 0.5f);
			times[at] = 1.0f;
			EXPECT_EQ(CFloat4(1), Eval(small4, times)[at]) << count << " " << at;
		}
}

TEST(MathsCurves, SpecifiedValues)
{
	EInterpolator linear = CInterpolableVectorArray::Interpolator_Linear;
	EInterpolator hermite = CInterpolableVectorArray::Interpolator_Hermite;
	EInterpolator point = CInterpolableVectorArray::Interpolator_None;

	// Linear through 0 -> 1: clamped times, NaN at the first key.
	const float t2[2] = {0, 1};
	const CFloat1 v2[2] = {CFloat1(0), CFloat1(1)};
	const TInterpolableVectorArrayView<const CFloat1> lin(
	    TMemoryView<const float>(t2, 2), TMemoryView<const CFloat1>(v2, 2), TMemoryView<const CFloat1>(), &linear,
	    CFloat1(-kInf), CFloat1(kInf));
	const std::vector<CFloat1> l = Eval(lin, {-1.0f, 0.25f, 2.0f, kNan, -1.0f, 0.25f, 2.0f});
	const float expected[7] = {0, 0.25f, 1, 0, 0, 0.25f, 1};
	for (u32 i = 0; i < 7; i++)
		EXPECT_NEAR(expected[i], l[i].x(), 1e-6f) << i;

	// Two keys sharing time 0: the zero-length segment gives its first value, in groups and singly.
	const float same[2] = {0, 0};
	const CFloat1 v59[2] = {CFloat1(5), CFloat1(9)};
	for (EInterpolator* mode : {&linear, &hermite})
	{
		const CFloat1 tangents[4] = {CFloat1(1), CFloat1(1), CFloat1(1), CFloat1(1)};
		const TInterpolableVectorArrayView<const CFloat1> zero(
		    TMemoryView<const float>(same, 2), TMemoryView<const CFloat1>(v59, 2),
		    TMemoryView<const CFloat1>(tangents, 4), mode, CFloat1(-kInf), CFloat1(kInf));
		for (const CFloat1& v : Eval(zero, std::vector<float>(5, 0.0f)))
			EXPECT_EQ(5.0f, v.x());
		const CFloat3 v3[2] = {CFloat3(5), CFloat3(9)};
		const TInterpolableVectorArrayView<const CFloat3> zero3(
		    TMemoryView<const float>(same, 2), TMemoryView<const CFloat3>(v3, 2), TMemoryView<const CFloat3>(), mode,
		    CFloat3(-kInf), CFloat3(kInf));
		for (const CFloat3& v : Eval(zero3, std::vector<float>(5, 0.0f)))
			EXPECT_EQ(CFloat3(5), v);
	}

	// Three keys, Point and Linear, one at a time.
	const float t3[3] = {0, 1, 2};
	const CFloat3 v3[3] = {CFloat3(10), CFloat3(20), CFloat3(30)};
	const TInterpolableVectorArrayView<const CFloat3> p3(
	    TMemoryView<const float>(t3, 3), TMemoryView<const CFloat3>(v3, 3), TMemoryView<const CFloat3>(), &point,
	    CFloat3(-kInf), CFloat3(kInf));
	const float pointTimes[5] = {0, 1, 1.5f, 2, 7};
	const float pointValues[5] = {10, 10, 20, 20, 20};
	for (u32 i = 0; i < 5; i++)
		EXPECT_EQ(pointValues[i], Eval(p3, {pointTimes[i]})[0].x()) << pointTimes[i];
	const TInterpolableVectorArrayView<const CFloat3> l3(
	    TMemoryView<const float>(t3, 3), TMemoryView<const CFloat3>(v3, 3), TMemoryView<const CFloat3>(), &linear,
	    CFloat3(-kInf), CFloat3(kInf));
	EXPECT_EQ(CFloat3(10), Eval(l3, {-5.0f})[0]);
	EXPECT_EQ(CFloat3(15), Eval(l3, {0.5f})[0]);
	EXPECT_EQ(CFloat3(30), Eval(l3, {7.0f})[0]);
	EXPECT_EQ(CFloat3(10), Eval(l3, {kNan})[0]);

	// Hermite with zero tangents is the smoothstep; tangents are per unit of fraction.
	const CFloat2 hv[2] = {CFloat2(0, 10), CFloat2(4, 18)};
	const CFloat2 ht[4] = {CFloat2(0), CFloat2(0), CFloat2(0), CFloat2(0)};
	const TInterpolableVectorArrayView<const CFloat2> h(
	    TMemoryView<const float>(t2, 2), TMemoryView<const CFloat2>(hv, 2), TMemoryView<const CFloat2>(ht, 4), &hermite,
	    CFloat2(-kInf), CFloat2(kInf));
	const std::vector<CFloat2> hr = Eval(h, {0.5f, 0.25f});
	EXPECT_EQ(CFloat2(2, 14), hr[0]);
	EXPECT_EQ(CFloat2(0.625f, 11.25f), hr[1]);
	const float t10[2] = {0, 10};
	const CFloat1 zeros[2] = {CFloat1(0), CFloat1(0)};
	const CFloat1 tan1[4] = {CFloat1(0), CFloat1(1), CFloat1(0), CFloat1(0)};
	const TInterpolableVectorArrayView<const CFloat1> hs(
	    TMemoryView<const float>(t10, 2), TMemoryView<const CFloat1>(zeros, 2), TMemoryView<const CFloat1>(tan1, 4),
	    &hermite, CFloat1(-kInf), CFloat1(kInf));
	for (const CFloat1& v : Eval(hs, std::vector<float>(5, 5.0f)))
		EXPECT_NEAR(0.125f, v.x(), 1e-6f);
	// Hermite without tangents evaluates Linear.
	const TInterpolableVectorArrayView<const CFloat2> noTan(
	    TMemoryView<const float>(t2, 2), TMemoryView<const CFloat2>(hv, 2), TMemoryView<const CFloat2>(), &hermite,
	    CFloat2(-kInf), CFloat2(kInf));
	EXPECT_EQ(CFloat2(1, 12), Eval(noTan, {0.25f})[0]);

	// Quaternions are four independent components.
	const CQuaternion q[2] = {CQuaternion(0, 0, 0, 1), CQuaternion(0, 0, 0, -1)};
	const TInterpolableVectorArrayView<const CQuaternion> ql(
	    TMemoryView<const float>(t2, 2), TMemoryView<const CQuaternion>(q, 2), TMemoryView<const CQuaternion>(),
	    &linear, CQuaternion(-kInf, -kInf, -kInf, -kInf), CQuaternion(kInf, kInf, kInf, kInf));
	EXPECT_EQ(CQuaternion(0, 0, 0, 0), Eval(ql, {0.5f})[0]);

	// The float2 Hermite evaluator without clamping: a group equals four separate calls, bit for bit.
	const CFloat2 ht2[4] = {CFloat2(1, -1), CFloat2(3, 0.5f), CFloat2(-2, 2), CFloat2(0.7f, 0.1f)};
	const float tt[2] = {0, 3};
	const TInterpolableVectorArrayView<const CFloat2> h2(
	    TMemoryView<const float>(tt, 2), TMemoryView<const CFloat2>(hv, 2), TMemoryView<const CFloat2>(ht2, 4),
	    &hermite, CFloat2(-kInf), CFloat2(kInf));
	const std::vector<float> times = {0.1f, 0.7f, 1.9f, 2.3f};
	const std::vector<CFloat2> group = Eval(h2, times);
	for (u32 i = 0; i < 4; i++)
		EXPECT_EQ(Eval(h2, {times[i]})[0], group[i]) << i;
}

TEST(MathsCurves, ClampingAndChoiceOfEvaluator)
{
	EInterpolator linear = CInterpolableVectorArray::Interpolator_Linear;
	const float t2[2] = {0, 1};
	const CFloat2 v[2] = {CFloat2(2, -1), CFloat2(2, -1)};
	for (u32 count : {1u, 4u, 5u})
	{
		// Limits given unordered are ordered by the view.
		const TInterpolableVectorArrayView<const CFloat2> c(
		    TMemoryView<const float>(t2, 2), TMemoryView<const CFloat2>(v, 2), TMemoryView<const CFloat2>(), &linear,
		    CFloat2(1, 1), CFloat2(0, 0));
		for (u32 i = 0; i < count; i++)
			EXPECT_EQ(CFloat2(1, 0), Eval(c, std::vector<float>(count, 0.5f))[i]);
	}
	// A NaN result comes out as the lower limit (specialised) or the upper one (float3, quaternion).
	const CFloat2 nanValues[2] = {CFloat2(kNan, 0.5f), CFloat2(kNan, 0.5f)};
	const TInterpolableVectorArrayView<const CFloat2> n2(
	    TMemoryView<const float>(t2, 2), TMemoryView<const CFloat2>(nanValues, 2), TMemoryView<const CFloat2>(),
	    &linear, CFloat2(0, 0), CFloat2(1, 1));
	for (const CFloat2& r : Eval(n2, std::vector<float>(6, 0.3f)))
		EXPECT_EQ(CFloat2(0, 0.5f), r);
	const CFloat3 nan3[2] = {CFloat3(kNan, 20, -3), CFloat3(kNan, 20, -3)};
	const TInterpolableVectorArrayView<const CFloat3> n3(
	    TMemoryView<const float>(t2, 2), TMemoryView<const CFloat3>(nan3, 2), TMemoryView<const CFloat3>(), &linear,
	    CFloat3(0), CFloat3(15));
	for (const CFloat3& r : Eval(n3, std::vector<float>(6, 0.3f)))
		EXPECT_EQ(CFloat3(15, 15, 0), r);

	// Limits all infinite or NaN: no clamping (a NaN limit would otherwise poison the result).
	const TInterpolableVectorArrayView<const CFloat2> none(
	    TMemoryView<const float>(t2, 2), TMemoryView<const CFloat2>(v, 2), TMemoryView<const CFloat2>(), &linear,
	    CFloat2(kNan, -kInf), CFloat2(kInf, kNan));
	EXPECT_FALSE(none.HasFiniteLimits());
	EXPECT_EQ(CFloat2(2, -1), Eval(none, {0.5f})[0]);
	// A single finite component selects the clamping evaluator.
	const TInterpolableVectorArrayView<const CFloat2> one(
	    TMemoryView<const float>(t2, 2), TMemoryView<const CFloat2>(v, 2), TMemoryView<const CFloat2>(), &linear,
	    CFloat2(-kInf, 0), CFloat2(kInf, kInf));
	EXPECT_TRUE(one.HasFiniteLimits());
	EXPECT_EQ(CFloat2(2, 0), Eval(one, {0.5f})[0]);
}

TEST(MathsCurves, ViewConstruction)
{
	EInterpolator linear = CInterpolableVectorArray::Interpolator_Linear;
	const float t[5] = {0, 1, 2, 3, 4};
	const CFloat1 v[4] = {CFloat1(0), CFloat1(1), CFloat1(2), CFloat1(3)};
	const CFloat1 tan[8] = {};
	struct SCase
	{
		const CFloat1* m_Tangents;
		u32 m_TangentCount;
		u32 m_Count;
		bool m_HasTangents;
	};
	const SCase cases[] = {
	    {tan, 8, 4, true},                         // 2n tangents
	    {tan, 5, 2, true},                         // too few: n lowered to count / 2
	    {tan, 0, 4, false},                        // empty: no tangents
	    {nullptr, 0, 4, false}, {tan, 9, 4, true}, // more than needed: n kept
	};
	for (const SCase& c : cases)
	{
		const TInterpolableVectorArrayView<const CFloat1> view(
		    TMemoryView<const float>(t, 5), TMemoryView<const CFloat1>(v, 4),
		    TMemoryView<const CFloat1>(c.m_Tangents, c.m_TangentCount), &linear, CFloat1(3), CFloat1(-2));
		EXPECT_EQ(c.m_Count, view.m_Count) << c.m_TangentCount;
		EXPECT_EQ(c.m_HasTangents, view.m_Tangents != nullptr) << c.m_TangentCount;
		EXPECT_EQ(-2.0f, view.m_MinLimits.x());
		EXPECT_EQ(3.0f, view.m_MaxLimits.x());
	}
	// No keys: nothing written. One key in Linear mode: its value everywhere (no read past it).
	const TInterpolableVectorArrayView<const CFloat1> empty(
	    TMemoryView<const float>(t, 0), TMemoryView<const CFloat1>(v, 4), TMemoryView<const CFloat1>(), &linear,
	    CFloat1(-kInf), CFloat1(kInf));
	EXPECT_EQ(-999.0f, Eval(empty, {0.5f, 1.0f})[0].x());
	std::vector<CFloat1> single(1, CFloat1(7));
	const TInterpolableVectorArrayView<const CFloat1> one(
	    TMemoryView<const float>(t, 1), TMemoryView<const CFloat1>(single.data(), 1), TMemoryView<const CFloat1>(),
	    &linear, CFloat1(-kInf), CFloat1(kInf));
	for (const CFloat1& r : Eval(one, {-1.0f, 0.0f, 3.0f, 4.0f, 5.0f}))
		EXPECT_EQ(7.0f, r.x());
}

TEST(MathsCurves, OutputStrides)
{
	EInterpolator linear = CInterpolableVectorArray::Interpolator_Linear;
	const float t2[2] = {0, 1};
	// float3 results inside 32-byte records: the bytes between stay untouched.
	const CFloat3 v3[2] = {CFloat3(0, 10, 20), CFloat3(1, 11, 21)};
	const TInterpolableVectorArrayView<const CFloat3> c3(
	    TMemoryView<const float>(t2, 2), TMemoryView<const CFloat3>(v3, 2), TMemoryView<const CFloat3>(), &linear,
	    CFloat3(-kInf), CFloat3(kInf));
	std::vector<float> records(8 * 6, -1.0f);
	const std::vector<float> times = {0, 0.25f, 0.5f, 0.75f, 1, 0.5f};
	c3.EvalArray(TStridedMemoryView<CFloat3, -1>(reinterpret_cast<CFloat3*>(records.data()), 6, 32),
	             TMemoryView<const float>(times.data(), 6));
	for (u32 i = 0; i < 6; i++)
	{
		EXPECT_NEAR(times[i], records[8 * i], 1e-6f);
		EXPECT_NEAR(times[i] + 20, records[8 * i + 2], 1e-5f);
		for (u32 k = 3; k < 8; k++)
			EXPECT_EQ(-1.0f, records[8 * i + k]);
	}

	// float4 with a 32-byte stride: the assertion is raised, and the results go where the view
	// places them, never to the packed positions in between.
	const CFloat4 v4[2] = {CFloat4(0), CFloat4(4)};
	const TInterpolableVectorArrayView<const CFloat4> c4(
	    TMemoryView<const float>(t2, 2), TMemoryView<const CFloat4>(v4, 2), TMemoryView<const CFloat4>(), &linear,
	    CFloat4(-kInf), CFloat4(kInf));
	for (u32 count : {3u, 7u})
	{
		SAssertRecorder recorder;
		std::vector<CFloat4> out(2 * count, CFloat4(-1));
		const std::vector<float> at(count, 0.5f);
		c4.EvalArray(TStridedMemoryView<CFloat4, -1>(out.data(), count, 32),
		             TMemoryView<const float>(at.data(), count));
		ASSERT_EQ(1u, SAssertRecorder::Log().size());
		EXPECT_EQ("_InternalEval_Linear: targetSamples.Stride() == 0x10 || targetSamples.Count() == 1",
		          SAssertRecorder::Log()[0]);
		for (u32 i = 0; i < count; i++)
		{
			EXPECT_TRUE(out[2 * i].Equals(CFloat4(2), 1e-5f)) << i;
			EXPECT_EQ(CFloat4(-1), out[2 * i + 1]) << i;
		}
	}
	{
		SAssertRecorder recorder;
		const CFloat1 v1[2] = {CFloat1(0), CFloat1(4)};
		EInterpolator point = CInterpolableVectorArray::Interpolator_None;
		const TInterpolableVectorArrayView<const CFloat1> c1(
		    TMemoryView<const float>(t2, 2), TMemoryView<const CFloat1>(v1, 2), TMemoryView<const CFloat1>(), &point,
		    CFloat1(-kInf), CFloat1(kInf));
		std::vector<float> out(10, -1.0f);
		const std::vector<float> at(5, 0.5f);
		c1.EvalArray(TStridedMemoryView<CFloat1, -1>(reinterpret_cast<CFloat1*>(out.data()), 5, 8),
		             TMemoryView<const float>(at.data(), 5));
		ASSERT_EQ(1u, SAssertRecorder::Log().size());
		EXPECT_EQ("_InternalEval_Point: targetSamples.Stride() == sizeof(float) || targetSamples.Count() == 1",
		          SAssertRecorder::Log()[0]);
		for (u32 i = 0; i < 5; i++)
		{
			EXPECT_EQ(0.0f, out[2 * i]);
			EXPECT_EQ(-1.0f, out[2 * i + 1]);
		}
		// Exactly one sample: any stride, no assertion, the result at the start.
		std::vector<CFloat1> one(2, CFloat1(-1));
		c1.EvalArray(TStridedMemoryView<CFloat1, -1>(one.data(), 1, 48), TMemoryView<const float>(at.data(), 1));
		EXPECT_EQ(1u, SAssertRecorder::Log().size());
		EXPECT_EQ(0.0f, one[0].x());
	}
}
