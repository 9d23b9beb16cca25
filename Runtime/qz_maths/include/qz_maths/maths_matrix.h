//----------------------------------------------------------------------------
// maths_matrix.h - row-major 3x3 and 4x4 float matrices.
// Rows are the axes of the transformed frame (X, Y, Z, then the translation W).
// Row-vector convention: a point p maps to p.x*X + p.y*Y + p.z*Z + W, and A*B
// transforms by A, then by B.
// Threads: plain values.
//----------------------------------------------------------------------------
#pragma once

#include "qz_maths/maths_vector.h"

namespace QuarzelFX
{
	template <typename T, u32 R, u32 C> class TMatrix;

	template <typename T, u32 R, u32 C> struct TMatrixInternalTools
	{
	};

	// The 4x4 inverse: the transposed cofactor matrix divided by the determinant.
	// A singular matrix is not detected: it gives infinite or NaN entries.
	template <> struct TMatrixInternalTools<float, 4, 4>
	{
		static void Invert(const TMatrix<float, 4, 4>& source, TMatrix<float, 4, 4>& target);
	};
	template <> struct TMatrixInternalTools<float, 3, 3>
	{
		static void Invert(const TMatrix<float, 3, 3>& source, TMatrix<float, 3, 3>& target);
	};

	template <typename T, u32 R, u32 C> class TMatrixImpl
	{
	  public:
		typedef TVector<T, C> AxisType;
		typedef TMatrix<T, R, C> SelfType;
		enum
		{
			AxisCount = R,
			AxisDimensionCount = C,
			DiagonalSize = R < C ? R : C,
		};

		AxisType m_Axes[R];

		SelfType& Self() { return *static_cast<SelfType*>(this); }
		const SelfType& Self() const { return *static_cast<const SelfType*>(this); }

		AxisType& Axis(u32 i) { return m_Axes[i]; }
		const AxisType& Axis(u32 i) const { return m_Axes[i]; }
		AxisType& operator[](u32 i) { return m_Axes[i]; }
		const AxisType& operator[](u32 i) const { return m_Axes[i]; }
		AxisType& XAxis() { return m_Axes[0]; }
		const AxisType& XAxis() const { return m_Axes[0]; }
		AxisType& YAxis() { return m_Axes[1]; }
		const AxisType& YAxis() const { return m_Axes[1]; }
		AxisType& ZAxis() { return m_Axes[2]; }
		const AxisType& ZAxis() const { return m_Axes[2]; }
		TVector<T, 3>& StrippedAxis(u32 i) { return *reinterpret_cast<TVector<T, 3>*>(m_Axes[i].m_Data); }
		const TVector<T, 3>& StrippedAxis(u32 i) const
		{
			return *reinterpret_cast<const TVector<T, 3>*>(m_Axes[i].m_Data);
		}
		TVector<T, 3>& StrippedXAxis() { return StrippedAxis(0); }
		const TVector<T, 3>& StrippedXAxis() const { return StrippedAxis(0); }
		TVector<T, 3>& StrippedYAxis() { return StrippedAxis(1); }
		const TVector<T, 3>& StrippedYAxis() const { return StrippedAxis(1); }
		TVector<T, 3>& StrippedZAxis() { return StrippedAxis(2); }
		const TVector<T, 3>& StrippedZAxis() const { return StrippedAxis(2); }

		// R = A*B, R[i][j] = sum_k A[i][k]*B[k][j]; column j of R is accumulated as
		// ((B[0][j]*c0 + B[1][j]*c1) + B[2][j]*c2) + B[3][j]*c3 over A's columns ck.
		SelfType operator*(const SelfType& b) const
		{
			SelfType r;
			for (u32 i = 0; i < R; i++)
				for (u32 j = 0; j < C; j++)
				{
					T s = b.m_Axes[0][j] * m_Axes[i][0];
					for (u32 k = 1; k < C; k++)
						s = s + b.m_Axes[k][j] * m_Axes[i][k];
					r.m_Axes[i][j] = s;
				}
			return r;
		}
		SelfType operator*(T s) const
		{
			SelfType r = Self();
			r *= s;
			return r;
		}
		SelfType& operator*=(const SelfType& b) { return Self() = *this * b; }
		SelfType& operator*=(T s)
		{
			for (u32 i = 0; i < R; i++)
				m_Axes[i] *= s;
			return Self();
		}
#define QZ_MATRIX_ADDITIVE(op, cop)                                                                                    \
	SelfType operator op(const SelfType& b) const                                                                      \
	{                                                                                                                  \
		SelfType r;                                                                                                    \
		for (u32 i = 0; i < R; i++)                                                                                    \
			r.m_Axes[i] = m_Axes[i] op b.m_Axes[i];                                                                    \
		return r;                                                                                                      \
	}                                                                                                                  \
	SelfType operator op(T s) const                                                                                    \
	{                                                                                                                  \
		SelfType r;                                                                                                    \
		for (u32 i = 0; i < R; i++)                                                                                    \
			r.m_Axes[i] = m_Axes[i] op s;                                                                              \
		return r;                                                                                                      \
	}                                                                                                                  \
	SelfType& operator cop(const SelfType& b)                                                                          \
	{                                                                                                                  \
		for (u32 i = 0; i < R; i++)                                                                                    \
			m_Axes[i] cop b.m_Axes[i];                                                                                 \
		return Self();                                                                                                 \
	}                                                                                                                  \
	SelfType& operator cop(T s)                                                                                        \
	{                                                                                                                  \
		for (u32 i = 0; i < R; i++)                                                                                    \
			m_Axes[i] cop s;                                                                                           \
		return Self();                                                                                                 \
	}
		QZ_MATRIX_ADDITIVE(+, +=)
		QZ_MATRIX_ADDITIVE(-, -=)
#undef QZ_MATRIX_ADDITIVE
		SelfType operator-() const
		{
			SelfType r;
			for (u32 i = 0; i < R; i++)
				r.m_Axes[i] = -m_Axes[i];
			return r;
		}
		bool operator==(const SelfType& b) const
		{
			for (u32 i = 0; i < R; i++)
				if (m_Axes[i] != b.m_Axes[i])
					return false;
			return true;
		}
		bool operator!=(const SelfType& b) const { return !(*this == b); }
		bool operator==(T s) const
		{
			for (u32 i = 0; i < R; i++)
				if (m_Axes[i] != s)
					return false;
			return true;
		}
		bool operator!=(T s) const { return !(*this == s); }
		bool Equals(const SelfType& b, T tolerance) const
		{
			for (u32 i = 0; i < R; i++)
				if (!m_Axes[i].Equals(b.m_Axes[i], tolerance))
					return false;
			return true;
		}
		bool IsIdentity(T tolerance) const { return Equals(SelfType::IDENTITY, tolerance); }

		SelfType Transposed() const
		{
			SelfType r;
			for (u32 i = 0; i < R; i++)
				for (u32 j = 0; j < C; j++)
					r.m_Axes[j][i] = m_Axes[i][j];
			return r;
		}
		void Transpose() { Self() = Transposed(); }

		void Invert(SelfType& target) const { TMatrixInternalTools<T, R, C>::Invert(Self(), target); }
		SelfType Inverse() const
		{
			SelfType r;
			Invert(r);
			return r;
		}
		void Invert() { Self() = Inverse(); }

		// Rotation part inverse (the transposed 3x3 block; the rest of the matrix kept).
		SelfType InversePureRotations() const
		{
			SelfType r = Self();
			for (u32 i = 0; i < 3; i++)
				for (u32 j = 0; j < 3; j++)
					r.m_Axes[i][j] = m_Axes[j][i];
			return r;
		}
		void InvertPureRotations() { Self() = InversePureRotations(); }

		void Scale(T s)
		{
			for (u32 i = 0; i < 3; i++)
				m_Axes[i] *= s;
		}
		SelfType Scaled(T s) const
		{
			SelfType r = Self();
			r.Scale(s);
			return r;
		}
		TVector<T, 3> ScalingFactors() const
		{
			return TVector<T, 3>(StrippedAxis(0).Length(), StrippedAxis(1).Length(), StrippedAxis(2).Length());
		}
		TVector<T, 3> AbsScalingFactors() const { return ScalingFactors(); }
		// Normalises the three axes (a zero axis stays zero).
		void RemoveScale()
		{
			for (u32 i = 0; i < 3; i++)
				StrippedAxis(i) = StrippedAxis(i).Normalized();
		}
		bool IsLeftHanded() const { return Dot(Cross(StrippedAxis(0), StrippedAxis(1)), StrippedAxis(2)) < T(0); }
		// Axes mutually perpendicular (within the tolerance).
		bool Orthogonal(T tolerance = T(1.0e-4)) const
		{
			for (u32 i = 0; i < 3; i++)
				for (u32 j = i + 1; j < 3; j++)
					if (!(MathsInternal::AbsValue(Dot(StrippedAxis(i), StrippedAxis(j))) <= tolerance))
						return false;
			return true;
		}
		bool Orthonormal(T tolerance = T(1.0e-4)) const
		{
			if (!Orthogonal(tolerance))
				return false;
			for (u32 i = 0; i < 3; i++)
				if (!StrippedAxis(i).IsNormalized(tolerance))
					return false;
			return true;
		}
		T Determinant() const;

		static SelfType BuildDiagonalMatrix(T value)
		{
			SelfType r(T(0));
			for (u32 i = 0; i < DiagonalSize; i++)
				r.m_Axes[i][i] = value;
			return r;
		}
	};

	template <typename T, u32 R, u32 C> class TMatrix : public TMatrixImpl<T, R, C>
	{
	  public:
		TMatrix() = default;
		explicit TMatrix(T s)
		{
			for (u32 i = 0; i < R; i++)
				this->m_Axes[i] = TVector<T, C>(s);
		}
		static const TMatrix IDENTITY;
		static const TMatrix ZERO;
		static const TMatrix ONE;
	};

	template <typename T> class TMatrix<T, 3, 3> : public TMatrixImpl<T, 3, 3>
	{
	  public:
		TMatrix() = default;
		explicit TMatrix(T s)
		{
			for (u32 i = 0; i < 3; i++)
				this->m_Axes[i] = TVector<T, 3>(s);
		}
		TMatrix(const TVector<T, 3>& x, const TVector<T, 3>& y, const TVector<T, 3>& z)
		{
			this->m_Axes[0] = x;
			this->m_Axes[1] = y;
			this->m_Axes[2] = z;
		}
		TVector<T, 3> RotateVector(const TVector<T, 3>& v) const
		{
			return (this->m_Axes[0] * v.x() + this->m_Axes[1] * v.y()) + this->m_Axes[2] * v.z();
		}
		TVector<T, 3> TransformVector(const TVector<T, 3>& v) const { return RotateVector(v); }
		static const TMatrix IDENTITY;
		static const TMatrix ZERO;
		static const TMatrix ONE;
	};

	template <typename T> class TMatrix<T, 4, 4> : public TMatrixImpl<T, 4, 4>
	{
	  public:
		TMatrix() = default;
		explicit TMatrix(T s)
		{
			for (u32 i = 0; i < 4; i++)
				this->m_Axes[i] = TVector<T, 4>(s);
		}
		TMatrix(const TVector<T, 4>& x, const TVector<T, 4>& y, const TVector<T, 4>& z, const TVector<T, 4>& w)
		{
			this->m_Axes[0] = x;
			this->m_Axes[1] = y;
			this->m_Axes[2] = z;
			this->m_Axes[3] = w;
		}
		// 12 floats: three axes of three lanes and the translation; the fourth column is (0, 0, 0, 1).
		TMatrix(T xx, T xy, T xz, T yx, T yy, T yz, T zx, T zy, T zz, T wx, T wy, T wz)
		    : TMatrix(TVector<T, 4>(xx, xy, xz, T(0)), TVector<T, 4>(yx, yy, yz, T(0)), TVector<T, 4>(zx, zy, zz, T(0)),
		              TVector<T, 4>(wx, wy, wz, T(1)))
		{
		}
		TMatrix(T m00, T m01, T m02, T m03, T m10, T m11, T m12, T m13, T m20, T m21, T m22, T m23, T m30, T m31, T m32,
		        T m33)
		    : TMatrix(TVector<T, 4>(m00, m01, m02, m03), TVector<T, 4>(m10, m11, m12, m13),
		              TVector<T, 4>(m20, m21, m22, m23), TVector<T, 4>(m30, m31, m32, m33))
		{
		}

		TVector<T, 4>& WAxis() { return this->m_Axes[3]; }
		const TVector<T, 4>& WAxis() const { return this->m_Axes[3]; }
		TVector<T, 4>& Translations() { return this->m_Axes[3]; }
		const TVector<T, 4>& Translations() const { return this->m_Axes[3]; }
		TVector<T, 3>& StrippedWAxis() { return this->StrippedAxis(3); }
		const TVector<T, 3>& StrippedWAxis() const { return this->StrippedAxis(3); }
		TVector<T, 3>& StrippedTranslations() { return this->StrippedAxis(3); }
		const TVector<T, 3>& StrippedTranslations() const { return this->StrippedAxis(3); }

		// Point: p.x*X + p.y*Y + p.z*Z + W (lane 3 dropped).
		TVector<T, 3> TransformVector(const TVector<T, 3>& p) const
		{
			const TVector<T, 4> r =
			    ((this->m_Axes[0] * p.x() + this->m_Axes[1] * p.y()) + this->m_Axes[2] * p.z()) + this->m_Axes[3];
			return r.__xyz();
		}
		// Four lanes: v.x*X + v.y*Y + v.z*Z + v.w*W.
		TVector<T, 4> TransformVector(const TVector<T, 4>& v) const
		{
			return ((this->m_Axes[0] * v.x() + this->m_Axes[1] * v.y()) + this->m_Axes[2] * v.z()) +
			       this->m_Axes[3] * v.w();
		}
		// Direction: the W row is not applied.
		TVector<T, 3> RotateVector(const TVector<T, 3>& d) const
		{
			const TVector<T, 4> r = (this->m_Axes[0] * d.x() + this->m_Axes[1] * d.y()) + this->m_Axes[2] * d.z();
			return r.__xyz();
		}
		TVector<T, 4> RotateVector(const TVector<T, 4>& d) const
		{
			return (this->m_Axes[0] * d.x() + this->m_Axes[1] * d.y()) + this->m_Axes[2] * d.z();
		}

		// Scales the three axes by the lanes of `s` (lane 3 unused).
		void Scale(T s) { TMatrixImpl<T, 4, 4>::Scale(s); }
		void Scale(const TVector<T, 4>& s)
		{
			for (u32 i = 0; i < 3; i++)
				this->m_Axes[i] *= s[i];
		}
		// Rigid transform inverse: transposed rotation, translation -W*R^T.
		TMatrix InversePureTransforms() const
		{
			TMatrix r = this->InversePureRotations();
			const TVector<T, 3> t = r.RotateVector(this->StrippedAxis(3));
			r.m_Axes[3] = TVector<T, 4>(-t, this->m_Axes[3].w());
			for (u32 i = 0; i < 3; i++)
				r.m_Axes[i][3] = this->m_Axes[i][3];
			return r;
		}
		void InvertPureTransforms() { *this = InversePureTransforms(); }
		// Divides by the w lane of the translation (w of 0 leaves the matrix as is).
		TMatrix Homogeneous() const
		{
			const T w = this->m_Axes[3].w();
			return w != T(0) ? *this * (T(1) / w) : *this;
		}

		static const TMatrix IDENTITY;
		static const TMatrix ZERO;
		static const TMatrix ONE;
	};

	template <typename T, u32 R, u32 C>
	const TMatrix<T, R, C> TMatrix<T, R, C>::IDENTITY = TMatrix<T, R, C>::BuildDiagonalMatrix(T(1));
	template <typename T, u32 R, u32 C> const TMatrix<T, R, C> TMatrix<T, R, C>::ZERO = TMatrix<T, R, C>(T(0));
	template <typename T, u32 R, u32 C> const TMatrix<T, R, C> TMatrix<T, R, C>::ONE = TMatrix<T, R, C>(T(1));
	template <typename T>
	const TMatrix<T, 3, 3> TMatrix<T, 3, 3>::IDENTITY = TMatrix<T, 3, 3>::BuildDiagonalMatrix(T(1));
	template <typename T> const TMatrix<T, 3, 3> TMatrix<T, 3, 3>::ZERO = TMatrix<T, 3, 3>(T(0));
	template <typename T> const TMatrix<T, 3, 3> TMatrix<T, 3, 3>::ONE = TMatrix<T, 3, 3>(T(1));
	template <typename T>
	const TMatrix<T, 4, 4> TMatrix<T, 4, 4>::IDENTITY = TMatrix<T, 4, 4>::BuildDiagonalMatrix(T(1));
	template <typename T> const TMatrix<T, 4, 4> TMatrix<T, 4, 4>::ZERO = TMatrix<T, 4, 4>(T(0));
	template <typename T> const TMatrix<T, 4, 4> TMatrix<T, 4, 4>::ONE = TMatrix<T, 4, 4>(T(1));

	template <typename T, u32 R, u32 C> T TMatrixImpl<T, R, C>::Determinant() const
	{
		static_assert(R == C && (R == 3 || R == 4), "determinant of 3x3 and 4x4 matrices");
		const SelfType& m = Self();
		if constexpr (R == 3)
			return Dot(Cross(m.m_Axes[0], m.m_Axes[1]), m.m_Axes[2]);
		else
		{
			T det = T(0);
			for (u32 c = 0; c < 4; c++)
			{
				// 3x3 minor of entry (0, c).
				TVector<T, 3> rows[3];
				for (u32 r = 1; r < 4; r++)
				{
					u32 k = 0;
					for (u32 j = 0; j < 4; j++)
						if (j != c)
							rows[r - 1][k++] = m.m_Axes[r][j];
				}
				const T minor = Dot(Cross(rows[0], rows[1]), rows[2]);
				det += ((c & 1) ? -minor : minor) * m.m_Axes[0][c];
			}
			return det;
		}
	}

	typedef TMatrix<float, 3, 3> CFloat3x3;
	typedef TMatrix<float, 4, 4> CFloat4x4;

	static_assert(sizeof(CFloat4x4) == 64 && alignof(CFloat4x4) == alignof(float), "packed matrix layout");
} // namespace QuarzelFX
