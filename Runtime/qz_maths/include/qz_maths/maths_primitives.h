//----------------------------------------------------------------------------
// maths_primitives.h - axis-aligned boxes and spheres, float traits.
// TPrimitiveAABB<float, N>: m_Limits[0] is the minimum corner, m_Limits[1] the
// maximum corner. DEGENERATED has the corners swapped at the largest finite
// magnitudes, so that merging any finite point into it yields that point.
// Threads: plain values.
//----------------------------------------------------------------------------
#pragma once

#include "layer_0/kr_containers/kr_memoryviews.h"
#include "qz_maths/maths_matrix.h"

#include <limits>

namespace QuarzelFX
{
	// Layout description of an IEEE 754 binary format and its special values. The
	// constants are constant-initialised, so they are set before any code runs.
	template <typename TBits, u32 MantissaBits, u32 ExponentBits> struct TAbstractIEEE754_FpConstants
	{
		typedef TBits BitsType;
		enum : u32
		{
			MantissaBitCount = MantissaBits,
			ExponentBitCount = ExponentBits,
			ExponentBias = (1u << (ExponentBits - 1)) - 1,
		};
	};

	template <typename T, typename TConstants> struct TAbstractFloatingPointRepresentation : public TConstants
	{
		static constexpr T kPositiveInfinity = std::numeric_limits<T>::infinity();
		static constexpr T kNegativeInfinity = -std::numeric_limits<T>::infinity();
		static constexpr T kMin = std::numeric_limits<T>::lowest();
		static constexpr T kMax = std::numeric_limits<T>::max();
	};
	typedef TAbstractFloatingPointRepresentation<float, TAbstractIEEE754_FpConstants<u32, 23, 8>> CFp32Traits;

	template <typename T, u32 N> class TPrimitiveAABB
	{
	  public:
		typedef TVector<T, N> VectorType;
		VectorType m_Limits[2];

		TPrimitiveAABB() = default;
		TPrimitiveAABB(const VectorType& min, const VectorType& max) : m_Limits{min, max} {}

		static const TPrimitiveAABB ZERO;
		static const TPrimitiveAABB DEGENERATED;
		static const TPrimitiveAABB NORMALIZED_M1P1;
		static const TPrimitiveAABB NORMALIZED_01;
		static const TPrimitiveAABB kINFINITE;

		// Orders the corners component by component.
		static TPrimitiveAABB FromMinMax(const VectorType& a, const VectorType& b)
		{
			return TPrimitiveAABB(QZMin(a, b), QZMax(a, b));
		}
		static TPrimitiveAABB FromMinMaxUnchecked(const VectorType& min, const VectorType& max)
		{
			return TPrimitiveAABB(min, max);
		}
		static TPrimitiveAABB FromMinMaxUnordered(const VectorType& a, const VectorType& b) { return FromMinMax(a, b); }

		const VectorType& Min() const { return m_Limits[0]; }
		const VectorType& Max() const { return m_Limits[1]; }
		VectorType& Min() { return m_Limits[0]; }
		VectorType& Max() { return m_Limits[1]; }
		VectorType Extent() const { return m_Limits[1] - m_Limits[0]; }
		VectorType Center() const { return (m_Limits[0] + m_Limits[1]) * T(0.5); }
		T Width() const { return m_Limits[1][0] - m_Limits[0][0]; }
		template <u32 M = N, typename = std::enable_if_t<(M >= 2)>> T Height() const
		{
			return m_Limits[1][1] - m_Limits[0][1];
		}
		template <u32 M = N, typename = std::enable_if_t<(M >= 3)>> T Depth() const
		{
			return m_Limits[1][2] - m_Limits[0][2];
		}
		// Surface (3D) or area (2D).
		T Area() const
		{
			const VectorType e = Extent();
			if constexpr (N == 3)
				return T(2) * (e[0] * e[1] + e[1] * e[2] + e[2] * e[0]);
			else
				return e.AxialProduct();
		}
		T HalfArea() const { return Area() * T(0.5); }
		T Volume() const { return Extent().AxialProduct(); }

		// Valid: minimum <= maximum on every axis. Empty: no extent on some axis or invalid.
		bool Valid() const
		{
			for (u32 i = 0; i < N; i++)
				if (!(m_Limits[0][i] <= m_Limits[1][i]))
					return false;
			return true;
		}
		bool Empty() const
		{
			for (u32 i = 0; i < N; i++)
				if (!(m_Limits[0][i] < m_Limits[1][i]))
					return true;
			return false;
		}
		bool IsFinite() const { return m_Limits[0].IsFinite() && m_Limits[1].IsFinite(); }

		void Add(const VectorType& p)
		{
			m_Limits[0] = QZMin(m_Limits[0], p);
			m_Limits[1] = QZMax(m_Limits[1], p);
		}
		void Add(const TPrimitiveAABB& b)
		{
			m_Limits[0] = QZMin(m_Limits[0], b.m_Limits[0]);
			m_Limits[1] = QZMax(m_Limits[1], b.m_Limits[1]);
		}
		void Merge(const TPrimitiveAABB& b) { Add(b); }
		// Adds every point of the view (the strided view's stride in bytes; 0 repeats the first).
		void Add(const TStridedMemoryView<const VectorType>& points)
		{
			for (u32 i = 0; i < points.Count(); i++)
				Add(points[i]);
		}
		void SetupFromPointCloud(const TStridedMemoryView<const VectorType>& points)
		{
			Degenerate();
			Add(points);
		}
		// The bounds of the points transformed by `m`.
		template <u32 M = N, typename = std::enable_if_t<M == 3>>
		void SetupFromPointCloud(const TStridedMemoryView<const VectorType>& points, const TMatrix<T, 4, 4>& m)
		{
			Degenerate();
			for (u32 i = 0; i < points.Count(); i++)
				Add(m.TransformVector(points[i]));
		}

		void MoveTo(const VectorType& center)
		{
			const VectorType half = Extent() * T(0.5);
			m_Limits[0] = center - half;
			m_Limits[1] = center + half;
		}
		void SetMin(const VectorType& v) { m_Limits[0] = v; }
		void SetMax(const VectorType& v) { m_Limits[1] = v; }
		void SetMinMax(const VectorType& a, const VectorType& b) { *this = FromMinMax(a, b); }
		void SetMinMaxUnchecked(const VectorType& a, const VectorType& b) { *this = FromMinMaxUnchecked(a, b); }
		void SetMinMaxUnordered(const VectorType& a, const VectorType& b) { *this = FromMinMaxUnordered(a, b); }
		void SetupFromHalfExtent(const VectorType& center, const VectorType& halfExtent)
		{
			const VectorType h = QZAbs(halfExtent);
			m_Limits[0] = center - h;
			m_Limits[1] = center + h;
		}
		void Degenerate() { *this = DEGENERATED; }

		TPrimitiveAABB& operator+=(const VectorType& v)
		{
			m_Limits[0] += v;
			m_Limits[1] += v;
			return *this;
		}
		TPrimitiveAABB& operator-=(const VectorType& v)
		{
			m_Limits[0] -= v;
			m_Limits[1] -= v;
			return *this;
		}
		TPrimitiveAABB& operator+=(T s) { return *this += VectorType(s); }
		TPrimitiveAABB& operator-=(T s) { return *this -= VectorType(s); }
		// Scales about the origin; a negative factor keeps the corners ordered.
		TPrimitiveAABB& operator*=(const VectorType& v)
		{
			*this = FromMinMax(m_Limits[0] * v, m_Limits[1] * v);
			return *this;
		}
		TPrimitiveAABB& operator*=(T s) { return *this *= VectorType(s); }
		bool operator==(const TPrimitiveAABB& b) const
		{
			return m_Limits[0] == b.m_Limits[0] && m_Limits[1] == b.m_Limits[1];
		}
		bool operator!=(const TPrimitiveAABB& b) const { return !(*this == b); }

		// Closed boxes: touching faces overlap.
		bool Overlaps(const TPrimitiveAABB& b) const
		{
			for (u32 i = 0; i < N; i++)
				if (m_Limits[0][i] > b.m_Limits[1][i] || b.m_Limits[0][i] > m_Limits[1][i])
					return false;
			return true;
		}
		bool Overlaps(const VectorType& p) const { return Contains(p); }
		bool Contains(const VectorType& p) const
		{
			for (u32 i = 0; i < N; i++)
				if (!(p[i] >= m_Limits[0][i] && p[i] <= m_Limits[1][i]))
					return false;
			return true;
		}
		bool Contains(const TPrimitiveAABB& b) const { return Contains(b.m_Limits[0]) && Contains(b.m_Limits[1]); }

		// Corner i: bit k of i selects the maximum on axis k.
		VectorType ExtractCorner(u32 i) const
		{
			VectorType r;
			for (u32 k = 0; k < N; k++)
				r[k] = m_Limits[(i >> k) & 1][k];
			return r;
		}

		// Bounds of `box` transformed by `m` (the box of the transformed corners).
		template <u32 M = N, typename = std::enable_if_t<M == 3>>
		void SetupFromOBB(const TPrimitiveAABB& box, const TMatrix<T, 4, 4>& m)
		{
			const VectorType c = m.TransformVector(box.Center());
			const VectorType h = box.Extent() * T(0.5);
			VectorType r;
			for (u32 k = 0; k < 3; k++)
				r[k] = (MathsInternal::AbsValue(m[0][k]) * h[0] + MathsInternal::AbsValue(m[1][k]) * h[1]) +
				       MathsInternal::AbsValue(m[2][k]) * h[2];
			m_Limits[0] = c - r;
			m_Limits[1] = c + r;
		}
	};

	template <typename T, u32 N>
	const TPrimitiveAABB<T, N> TPrimitiveAABB<T, N>::ZERO = TPrimitiveAABB<T, N>(TVector<T, N>(T(0)),
	                                                                             TVector<T, N>(T(0)));
	template <typename T, u32 N>
	const TPrimitiveAABB<T, N>
	    TPrimitiveAABB<T, N>::DEGENERATED = TPrimitiveAABB<T, N>(TVector<T, N>(std::numeric_limits<T>::max()),
	                                                             TVector<T, N>(std::numeric_limits<T>::lowest()));
	template <typename T, u32 N>
	const TPrimitiveAABB<T, N> TPrimitiveAABB<T, N>::NORMALIZED_M1P1 = TPrimitiveAABB<T, N>(TVector<T, N>(T(-1)),
	                                                                                        TVector<T, N>(T(1)));
	template <typename T, u32 N>
	const TPrimitiveAABB<T, N> TPrimitiveAABB<T, N>::NORMALIZED_01 = TPrimitiveAABB<T, N>(TVector<T, N>(T(0)),
	                                                                                      TVector<T, N>(T(1)));
	template <typename T, u32 N>
	const TPrimitiveAABB<T, N>
	    TPrimitiveAABB<T, N>::kINFINITE = TPrimitiveAABB<T, N>(TVector<T, N>(-std::numeric_limits<T>::infinity()),
	                                                           TVector<T, N>(std::numeric_limits<T>::infinity()));

	template <typename T> class TPrimitiveSpherical
	{
	  public:
		TVector<T, 3> m_Center;
		T m_Radius;
		T m_SquaredRadius;

		TPrimitiveSpherical() = default;
		TPrimitiveSpherical(const TVector<T, 3>& center, T radius)
		    : m_Center(center), m_Radius(radius), m_SquaredRadius(radius * radius)
		{
		}
	};

	typedef TPrimitiveAABB<float, 2> CAABB2D;
	typedef TPrimitiveAABB<float, 3> CAABB;
	typedef TPrimitiveSpherical<float> CSphere;
} // namespace QuarzelFX
