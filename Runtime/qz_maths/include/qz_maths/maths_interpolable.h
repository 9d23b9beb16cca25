//----------------------------------------------------------------------------
// maths_interpolable.h - keyed curves evaluated at arrays of times.
// TInterpolableVectorArrayView<T const> is a light view over a curve's keys:
// times (non-decreasing), values, optional tangents (two per key: 2k arriving,
// 2k+1 leaving) and a box of result limits. EvalArray evaluates it at many
// times at once, writing result i at byte offset i * stride of the output.
//
// Rules shared by every evaluator:
//  - a time is first clamped to [times[0], times[n-1]] (NaN gives times[0]);
//  - a time equal to an interior key k's time belongs to segment k-1 (the one
//    that ends at the key), in groups of four and in single samples alike;
//  - Point gives values[segment], Linear (p1 - p0) * f + p0, Hermite the cubic
//    Hermite basis with tangents per unit of segment fraction (not per time);
//  - a zero-length first segment gives the fraction 0 (values[0]);
//  - results are clamped into [min, max] per component when a limit is finite.
// Element types: CFloat1, CFloat2, CFloat4 (width-specialised evaluators,
// packed output expected), CFloat3 and CQuaternion (any output stride).
// Threads: evaluation only reads the view; any number of threads may evaluate.
//----------------------------------------------------------------------------
#pragma once

#include "layer_0/kr_containers/kr_memoryviews.h"
#include "qz_maths/maths_quaternion.h"
#include "qz_maths/maths_vector.h"

#include <type_traits>

namespace QuarzelFX
{
	template <typename T> struct TInterpolableTraits;
	template <u32 N> struct TInterpolableTraits<TVector<float, N>>
	{
		enum : u32
		{
			Dimension = N
		};
	};
	template <> struct TInterpolableTraits<TQuaternion<float>>
	{
		enum : u32
		{
			Dimension = 4
		};
	};

	class CInterpolableVectorArray
	{
	  public:
		enum EInterpolator : u32
		{
			Interpolator_None = 0,
			Interpolator_Linear = 1,
			Interpolator_Hermite = 2,
		};

		CInterpolableVectorArray() : m_Interpolator(nullptr) {}

		// Belongs to the curve's owner and is read at every evaluation.
		const EInterpolator* m_Interpolator;
	};

	template <typename T> class TInterpolableVectorArrayView;

	template <typename T, bool clamp> struct TInterpolableVectorArrayView_EvalCore
	{
		typedef typename std::remove_const<T>::type ElementType;
		typedef TInterpolableVectorArrayView<T> ViewType;
		typedef TStridedMemoryView<ElementType, -1> OutputView;

		static void _InternalEval_Point(const ViewType* view, const OutputView& targetSamples,
		                                const TMemoryView<const float>& timeSamplers);
		static void _InternalEval_Linear(const ViewType* view, const OutputView& targetSamples,
		                                 const TMemoryView<const float>& timeSamplers);
		static void _InternalEval_Hermite(const ViewType* view, const OutputView& targetSamples,
		                                  const TMemoryView<const float>& timeSamplers);
	};

	template <typename T> class TInterpolableVectorArrayView<T const> : public CInterpolableVectorArray
	{
	  public:
		typedef T ElementType;
		static constexpr u32 Dimension = TInterpolableTraits<T>::Dimension;

		u32 m_Count;
		const float* m_Times;
		const T* m_Values;
		const T* m_Tangents;
		T m_MinLimits;
		T m_MaxLimits;

		TInterpolableVectorArrayView() : m_Count(0), m_Times(nullptr), m_Values(nullptr), m_Tangents(nullptr) {}
		TInterpolableVectorArrayView(const TMemoryView<const float>& times, const TMemoryView<const T>& values,
		                             const TMemoryView<const T>& tangents, const EInterpolator* interpolator,
		                             const T& minLimits, const T& maxLimits)
		{
			SetSource(times, values, tangents, interpolator, minLimits, maxLimits);
		}

		// n = min(times, values); tangents not holding 2n keys lower n to half their count, or are
		// dropped when empty; the limits are ordered per component.
		void SetSource(const TMemoryView<const float>& times, const TMemoryView<const T>& values,
		               const TMemoryView<const T>& tangents, const EInterpolator* interpolator, const T& minLimits,
		               const T& maxLimits)
		{
			m_Interpolator = interpolator;
			m_Count = times.m_Count < values.m_Count ? times.m_Count : values.m_Count;
			m_Times = times.m_Data;
			m_Values = values.m_Data;
			m_Tangents = tangents.m_Data;
			if (tangents.m_Data != nullptr && tangents.m_Count != 2 * m_Count)
			{
				if (tangents.m_Count != 0)
				{
					const u32 pairs = tangents.m_Count / 2;
					m_Count = pairs < m_Count ? pairs : m_Count;
				}
				else
					m_Tangents = nullptr;
			}
			m_MinLimits = QZMin(minLimits, maxLimits);
			m_MaxLimits = QZMax(maxLimits, minLimits);
		}

		// Point for Interpolator_None, Hermite when asked and tangents exist, Linear otherwise;
		// the clamping evaluator when some limit component is finite. A view without keys writes
		// nothing; a single key gives its value at every time in every mode.
		void EvalArray(const TStridedMemoryView<T, -1>& targetSamples,
		               const TMemoryView<const float>& timeSamplers) const
		{
			if (HasFiniteLimits())
				_EvalArray<true>(targetSamples, timeSamplers);
			else
				_EvalArray<false>(targetSamples, timeSamplers);
		}

		bool HasFiniteLimits() const
		{
			const float* lo = reinterpret_cast<const float*>(&m_MinLimits);
			const float* hi = reinterpret_cast<const float*>(&m_MaxLimits);
			for (u32 c = 0; c < Dimension; c++)
			{
				if (lo[c] - lo[c] == 0.0f || hi[c] - hi[c] == 0.0f) // false for infinities and NaN
					return true;
			}
			return false;
		}

	  private:
		template <bool clamp>
		void _EvalArray(const TStridedMemoryView<T, -1>& targetSamples,
		                const TMemoryView<const float>& timeSamplers) const;
	};

	// Declared for the five element types; defined in maths_interpolators.cpp.
	extern template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 1>, false>;
	extern template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 1>, true>;
	extern template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 2>, false>;
	extern template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 2>, true>;
	extern template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 3>, false>;
	extern template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 3>, true>;
	extern template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 4>, false>;
	extern template struct TInterpolableVectorArrayView_EvalCore<const TVector<float, 4>, true>;
	extern template struct TInterpolableVectorArrayView_EvalCore<const TQuaternion<float>, false>;
	extern template struct TInterpolableVectorArrayView_EvalCore<const TQuaternion<float>, true>;

	template <typename T>
	template <bool clamp>
	void TInterpolableVectorArrayView<T const>::_EvalArray(const TStridedMemoryView<T, -1>& targetSamples,
	                                                       const TMemoryView<const float>& timeSamplers) const
	{
		typedef TInterpolableVectorArrayView_EvalCore<const T, clamp> Core;
		if (m_Count == 0)
			return;
		const EInterpolator mode = m_Interpolator != nullptr ? *m_Interpolator : Interpolator_Linear;
		// One key: Linear and Hermite would read a second key; its value holds everywhere.
		if (mode == Interpolator_None || m_Count == 1)
			Core::_InternalEval_Point(this, targetSamples, timeSamplers);
		else if (mode == Interpolator_Hermite && m_Tangents != nullptr)
			Core::_InternalEval_Hermite(this, targetSamples, timeSamplers);
		else
			Core::_InternalEval_Linear(this, targetSamples, timeSamplers);
	}

	// Cubic Hermite blend on the unit interval, component by component:
	// f2 = f*f; wt1 = f*f2 - f2; wp1 = f2 - 2*wt1; wt0 = (f - f2) + wt1;
	// (((p1 - p0)*wp1 + p0) + t0*wt0) + t1*wt1.
	struct TInterpolatorHermite3D
	{
		static float Sample(float p0, float p1, float t0, float t1, float f)
		{
			const float f2 = f * f;
			const float wt1 = f * f2 - f2;
			const float wp1 = f2 - (wt1 + wt1);
			const float wt0 = (f - f2) + wt1;
			return (((p1 - p0) * wp1 + p0) + t0 * wt0) + t1 * wt1;
		}
		template <typename T> static T Sample(const T& p0, const T& p1, const T& t0, const T& t1, float f)
		{
			T r;
			float* o = reinterpret_cast<float*>(&r);
			const float* a = reinterpret_cast<const float*>(&p0);
			const float* b = reinterpret_cast<const float*>(&p1);
			const float* ta = reinterpret_cast<const float*>(&t0);
			const float* tb = reinterpret_cast<const float*>(&t1);
			for (u32 c = 0; c < sizeof(T) / sizeof(float); c++)
				o[c] = Sample(a[c], b[c], ta[c], tb[c], f);
			return r;
		}
	};
} // namespace QuarzelFX
