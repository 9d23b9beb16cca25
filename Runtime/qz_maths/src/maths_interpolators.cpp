//----------------------------------------------------------------------------
// maths_interpolators.cpp - curve evaluators for the five element types.
//
// One engine serves the thirty evaluators (5 element types x Point, Linear,
// Hermite x clamp or not):
//   groups of four times        clamp the times (four lanes), find segments,
//                               fractions through a refined reciprocal estimate
//     - small-count path        CFloat1/2/4 curves of 2 to 7 keys: segments by
//                               comparing with every interior key, fraction
//                               clamped into [0, 1], reciprocals once per call
//     - general path            binary search per lane, reciprocal per group
//   leftover samples (0 to 3)   binary search, exact division
// Both paths put a time equal to an interior key k into segment k-1, so a
// sample's segment never depends on its position in the batch. A zero-length
// segment (the first two keys sharing a time) gives the fraction 0.
// Results are written at their strided positions; the width-specialised types
// first assert that the output is packed.
//----------------------------------------------------------------------------
#include "qz_maths/maths_interpolable.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "qz_maths/simd/simd_sse.h"

#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		using SIMD_SSE::Float4;

		enum EMode
		{
			Mode_Point,
			Mode_Linear,
			Mode_Hermite,
		};

		template <typename T> struct TEvalTraits
		{
			static constexpr bool Specialised = false;
			static const char* StrideExpression() { return nullptr; }
		};
		template <> struct TEvalTraits<CFloat1>
		{
			static constexpr bool Specialised = true;
			static const char* StrideExpression()
			{
				return "targetSamples.Stride() == sizeof(float) || targetSamples.Count() == 1";
			}
		};
		template <> struct TEvalTraits<CFloat2>
		{
			static constexpr bool Specialised = true;
			static const char* StrideExpression()
			{
				return "targetSamples.Stride() == 8 || targetSamples.Count() == 1";
			}
		};
		template <> struct TEvalTraits<CFloat4>
		{
			static constexpr bool Specialised = true;
			static const char* StrideExpression()
			{
				return "targetSamples.Stride() == 0x10 || targetSamples.Count() == 1";
			}
		};

		const char* const kFunctionNames[3] = {"_InternalEval_Point", "_InternalEval_Linear", "_InternalEval_Hermite"};

		struct SCurve
		{
			u32 m_Count;
			const float* m_Times;
			const float* m_Values;
			const float* m_Tangents;
			float m_Lo[4];
			float m_Hi[4];
		};

		// Segment of a clamped time: idx with times[idx] < t <= times[idx+1], or 0 when t <= times[1].
		QZ_FORCEINLINE u32 FindSegment(const float* times, u32 n, float t)
		{
			if (n - 1 < 2)
				return 0;
			u32 idx = 0;
			u32 size = n - 1;
			do
			{
				const u32 half = size / 2;
				const u32 mid = idx + half;
				const bool after = times[mid] < t; // selects, not branches: the outcome is unpredictable
				idx = after ? mid : idx;
				size = after ? size - half : half;
			} while (size > 1);
			return idx;
		}

		// The four searches of a group in lock-step (independent chains run side by side). A lane
		// that reached size 1 stays where it is: its half is 0, so its index does not move.
		QZ_FORCEINLINE void FindSegments4(const float* times, u32 n, const float* t, u32* segs)
		{
			u32 idx[4] = {0, 0, 0, 0};
			if (n - 1 >= 2)
			{
				u32 size[4] = {n - 1, n - 1, n - 1, n - 1};
				while ((size[0] | size[1] | size[2] | size[3]) > 1)
				{
					for (u32 l = 0; l < 4; l++)
					{
						const u32 half = size[l] / 2;
						const u32 mid = idx[l] + half;
						const bool after = times[mid] < t[l];
						idx[l] = after ? mid : idx[l];
						size[l] = after ? size[l] - half : half;
					}
				}
			}
			for (u32 l = 0; l < 4; l++)
				segs[l] = idx[l];
		}

		// Refined reciprocal of four durations: r' = 2r - (d*r)*r, the correction dropped where
		// d or r is 0 (a zero duration keeps an infinite reciprocal instead of NaN).
		QZ_FORCEINLINE Float4 RefinedReciprocal(Float4 d)
		{
			const Float4 r = SIMD_SSE::RcpEstimate(d);
			const Float4 zero = Float4::Zero();
			const Float4 skip = SIMD_SSE::MaskEqual(d, zero) | SIMD_SSE::MaskEqual(r, zero);
			const Float4 correction = SIMD_SSE::Bitwise_AndNot((d * r) * r, skip);
			return (r + r) - correction;
		}

		QZ_FORCEINLINE float ClampTime(float t, float first, float last)
		{
			const float lo = t > first ? t : first; // NaN gives the first key's time
			return lo < last ? lo : last;
		}

		// One result from segment s and fraction f, clamped and stored.
		template <u32 C, bool Clamp, bool Specialised, EMode M>
		QZ_FORCEINLINE void EmitSample(const SCurve& curve, u32 s, float f, u8* dst)
		{
			float r[C];
			const float* p0 = curve.m_Values + s * C;
			if constexpr (M == Mode_Point)
			{
				for (u32 c = 0; c < C; c++)
					r[c] = p0[c];
			}
			else if constexpr (M == Mode_Linear)
			{
				const float* p1 = p0 + C;
				for (u32 c = 0; c < C; c++)
					r[c] = (p1[c] - p0[c]) * f + p0[c];
			}
			else
			{
				const float* p1 = p0 + C;
				const float* t0 = curve.m_Tangents + (2 * s + 1) * C;
				const float* t1 = t0 + C;
				for (u32 c = 0; c < C; c++)
					r[c] = TInterpolatorHermite3D::Sample(p0[c], p1[c], t0[c], t1[c], f);
			}
			if constexpr (Clamp)
			{
				for (u32 c = 0; c < C; c++)
				{
					float v = r[c];
					if constexpr (Specialised)
					{
						// The lower limit first: a NaN comes out as the lower limit.
						v = v > curve.m_Lo[c] ? v : curve.m_Lo[c];
						v = v < curve.m_Hi[c] ? v : curve.m_Hi[c];
					}
					else
					{
						// The upper limit first: a NaN comes out as the upper limit.
						v = v < curve.m_Hi[c] ? v : curve.m_Hi[c];
						v = v > curve.m_Lo[c] ? v : curve.m_Lo[c];
					}
					r[c] = v;
				}
			}
			memcpy(dst, r, sizeof(r));
		}

		template <typename T, bool Clamp, EMode M>
		void Evaluate(const TInterpolableVectorArrayView<const T>* view, const TStridedMemoryView<T, -1>& targetSamples,
		              const TMemoryView<const float>& timeSamplers)
		{
			constexpr u32 C = TInterpolableTraits<T>::Dimension;
			constexpr bool Specialised = TEvalTraits<T>::Specialised;
			const u32 count = targetSamples.Count();
			const u32 stride = targetSamples.Stride();
			if constexpr (Specialised)
			{
				// The output must be packed. Whatever the catcher answers, results go only where
				// the view places them (i * stride), never to packed positions it did not ask for.
				static bool s_Ignored = false;
				if (stride != sizeof(T) && count != 1 &&
				    Assert::VerifyAssertFalse_Breaks(s_Ignored, __FILE__, kFunctionNames[M], __LINE__,
				                                     TEvalTraits<T>::StrideExpression(),
				                                     TEvalTraits<T>::StrideExpression(), "Output must be packed"))
					Assert::Break();
			}
			if (count == 0)
				return;

			SCurve curve;
			curve.m_Count = view->m_Count;
			curve.m_Times = view->m_Times;
			curve.m_Values = reinterpret_cast<const float*>(view->m_Values);
			curve.m_Tangents = reinterpret_cast<const float*>(view->m_Tangents);
			memcpy(curve.m_Lo, &view->m_MinLimits, sizeof(T));
			memcpy(curve.m_Hi, &view->m_MaxLimits, sizeof(T));
			const u32 n = curve.m_Count;
			const float* keyTimes = curve.m_Times;
			const float first = keyTimes[0];
			const float last = keyTimes[n - 1];
			const float* times = timeSamplers.m_Data;
			u8* const dst = reinterpret_cast<u8*>(targetSamples.Data());

			u32 i = 0;
			// The float2 Hermite evaluator without clamping takes the single-sample path for all.
			constexpr bool kGroups = !(C == 2 && M == Mode_Hermite && !Clamp);
			if constexpr (kGroups)
			{
				const Float4 first4(first);
				const Float4 last4(last);
				if (Specialised && n >= 2 && n <= 7)
				{
					// Small-count path: interior key times and segment reciprocals spread once.
					Float4 keys[6];
					Float4 rcps[7];
					for (u32 k = 0; k + 1 < n; k++)
					{
						keys[k] = Float4(keyTimes[k]);
						rcps[k] = RefinedReciprocal(Float4(keyTimes[k + 1] - keyTimes[k]));
					}
					for (; i + 4 <= count; i += 4)
					{
						const Float4 t = SIMD_SSE::Min(SIMD_SSE::Max(Float4::LoadUnaligned(times + i), first4), last4);
						Float4 seg = Float4::Zero();
						Float4 start = keys[0];
						Float4 rcp = rcps[0];
						for (u32 k = 1; k + 1 < n; k++)
						{
							const Float4 past = SIMD_SSE::MaskLower(keys[k], t); // strictly after key k
							seg = SIMD_SSE::IntSub(seg, past);
							start = SIMD_SSE::Select(start, keys[k], past);
							rcp = SIMD_SSE::Select(rcp, rcps[k], past);
						}
						Float4 f = Float4::Zero();
						if constexpr (M != Mode_Point)
							f = SIMD_SSE::Min(SIMD_SSE::Max((t - start) * rcp, Float4::Zero()), Float4::One());
						s32 segs[4];
						float fracs[4];
						seg.StoreUnaligned(segs);
						f.StoreUnaligned(fracs);
						for (u32 l = 0; l < 4; l++)
							EmitSample<C, Clamp, Specialised, M>(curve, u32(segs[l]), fracs[l],
							                                     dst + u64(i + l) * stride);
					}
				}
				else
				{
					// General path: binary search per lane.
					for (; i + 4 <= count; i += 4)
					{
						const Float4 t = SIMD_SSE::Min(SIMD_SSE::Max(Float4::LoadUnaligned(times + i), first4), last4);
						float tl[4];
						t.StoreUnaligned(tl);
						u32 segs[4];
						FindSegments4(keyTimes, n, tl, segs);
						float fracs[4] = {0, 0, 0, 0};
						if constexpr (M != Mode_Point)
						{
							float k0[4], k1[4];
							for (u32 l = 0; l < 4; l++)
							{
								k0[l] = keyTimes[segs[l]];
								k1[l] = keyTimes[segs[l] + 1];
							}
							const Float4 start = Float4::LoadUnaligned(k0);
							const Float4 d = Float4::LoadUnaligned(k1) - start;
							const Float4 f = (t - start) * RefinedReciprocal(d);
							// A zero-length segment gives the fraction 0 (not 0 * infinity).
							SIMD_SSE::Bitwise_AndNot(f, SIMD_SSE::MaskEqual(d, Float4::Zero())).StoreUnaligned(fracs);
						}
						for (u32 l = 0; l < 4; l++)
							EmitSample<C, Clamp, Specialised, M>(curve, segs[l], fracs[l], dst + u64(i + l) * stride);
					}
				}
			}
			// Single samples: binary search and exact division.
			for (; i < count; i++)
			{
				const float t = ClampTime(times[i], first, last);
				const u32 s = FindSegment(keyTimes, n, t);
				float f = 0.0f;
				if constexpr (M != Mode_Point)
				{
					const float d = keyTimes[s + 1] - keyTimes[s];
					f = d != 0.0f ? (t - keyTimes[s]) / d : 0.0f;
				}
				EmitSample<C, Clamp, Specialised, M>(curve, s, f, dst + u64(i) * stride);
			}
		}
	} // namespace

	template <typename T, bool clamp>
	void TInterpolableVectorArrayView_EvalCore<T, clamp>::_InternalEval_Point(
	    const ViewType* view, const OutputView& targetSamples, const TMemoryView<const float>& timeSamplers)
	{
		Evaluate<ElementType, clamp, Mode_Point>(view, targetSamples, timeSamplers);
	}

	template <typename T, bool clamp>
	void TInterpolableVectorArrayView_EvalCore<T, clamp>::_InternalEval_Linear(
	    const ViewType* view, const OutputView& targetSamples, const TMemoryView<const float>& timeSamplers)
	{
		Evaluate<ElementType, clamp, Mode_Linear>(view, targetSamples, timeSamplers);
	}

	template <typename T, bool clamp>
	void TInterpolableVectorArrayView_EvalCore<T, clamp>::_InternalEval_Hermite(
	    const ViewType* view, const OutputView& targetSamples, const TMemoryView<const float>& timeSamplers)
	{
		Evaluate<ElementType, clamp, Mode_Hermite>(view, targetSamples, timeSamplers);
	}

	template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 1>, false>;
	template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 1>, true>;
	template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 2>, false>;
	template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 2>, true>;
	template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 3>, false>;
	template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 3>, true>;
	template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 4>, false>;
	template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 4>, true>;
	template struct TInterpolableVectorArrayView_EvalCore<const TQuaternion<float>, false>;
	template struct TInterpolableVectorArrayView_EvalCore<const TQuaternion<float>, true>;
} // namespace QuarzelFX
