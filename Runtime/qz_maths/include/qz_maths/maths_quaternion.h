//----------------------------------------------------------------------------
// maths_quaternion.h - quaternions stored x, y, z (imaginary part) then w (real).
// Products are Hamilton products; rotations use unit quaternions, v' = q v q*.
// Threads: plain values.
//----------------------------------------------------------------------------
#pragma once

#include "qz_maths/maths_vector.h"

namespace QuarzelFX
{
	template <typename T> class TQuaternion
	{
	  public:
		typedef TVector<int, 4> MaskType;
		enum
		{
			Dimension = 4
		};

		T m_Imag[3];
		T m_Real;

		TQuaternion() = default;
		constexpr TQuaternion(T x, T y, T z, T w) : m_Imag{x, y, z}, m_Real(w) {}
		TQuaternion(const TVector<T, 3>& imag, T real) : m_Imag{imag.x(), imag.y(), imag.z()}, m_Real(real) {}

		static const TQuaternion IDENTITY;

		T& x() { return m_Imag[0]; }
		T& y() { return m_Imag[1]; }
		T& z() { return m_Imag[2]; }
		T& w() { return m_Real; }
		T x() const { return m_Imag[0]; }
		T y() const { return m_Imag[1]; }
		T z() const { return m_Imag[2]; }
		T w() const { return m_Real; }
		TVector<T, 3>& ImagComponent() { return *reinterpret_cast<TVector<T, 3>*>(m_Imag); }
		const TVector<T, 3>& ImagComponent() const { return *reinterpret_cast<const TVector<T, 3>*>(m_Imag); }
		T RealComponent() const { return m_Real; }
		const TVector<T, 4>& AsVector() const { return *reinterpret_cast<const TVector<T, 4>*>(this); }
		TVector<T, 4>& AsVector() { return *reinterpret_cast<TVector<T, 4>*>(this); }
		static TQuaternion FromVector(const TVector<T, 4>& v) { return TQuaternion(v.x(), v.y(), v.z(), v.w()); }

		TQuaternion operator+(const TQuaternion& o) const { return FromVector(AsVector() + o.AsVector()); }
		TQuaternion operator-(const TQuaternion& o) const { return FromVector(AsVector() - o.AsVector()); }
		TQuaternion operator-() const { return FromVector(-AsVector()); }
		TQuaternion operator*(T s) const { return FromVector(AsVector() * s); }
		TQuaternion operator/(T s) const { return FromVector(AsVector() / s); }
		TQuaternion operator*(const TQuaternion& o) const
		{
			TQuaternion r;
			Mult(o, r);
			return r;
		}
		TQuaternion operator/(const TQuaternion& o) const { return *this * o.Inverse(); }
		TQuaternion& operator+=(const TQuaternion& o) { return *this = *this + o; }
		TQuaternion& operator-=(const TQuaternion& o) { return *this = *this - o; }
		TQuaternion& operator*=(const TQuaternion& o) { return *this = *this * o; }
		TQuaternion& operator/=(const TQuaternion& o) { return *this = *this / o; }
		TQuaternion& operator*=(T s) { return *this = *this * s; }
		TQuaternion& operator/=(T s) { return *this = *this / s; }
		bool operator==(const TQuaternion& o) const { return AsVector() == o.AsVector(); }
		bool operator!=(const TQuaternion& o) const { return AsVector() != o.AsVector(); }

		MaskType MaskFinite() const { return AsVector().MaskFinite(); }
		MaskType MaskInfinite() const { return AsVector().MaskInfinite(); }
		MaskType MaskNan() const { return AsVector().MaskNan(); }
		bool IsFinite() const { return AsVector().IsFinite(); }
		bool IsNan() const { return AsVector().IsNan(); }
		bool IsInfinite() const { return AsVector().IsInfinite(); }
		bool IsReal() const { return m_Imag[0] == T(0) && m_Imag[1] == T(0) && m_Imag[2] == T(0); }

		// Hamilton product this * o.
		void Mult(const TQuaternion& o, TQuaternion& result) const
		{
			const TVector<T, 3>& a = ImagComponent();
			const TVector<T, 3>& b = o.ImagComponent();
			const TVector<T, 3> imag = (b * m_Real + a * o.m_Real) + Cross(a, b);
			result = TQuaternion(imag, m_Real * o.m_Real - QuarzelFX::Dot(a, b));
		}
		T Dot(const TQuaternion& o) const { return QuarzelFX::Dot(AsVector(), o.AsVector()); }
		TQuaternion Conjugate() const { return TQuaternion(-m_Imag[0], -m_Imag[1], -m_Imag[2], m_Real); }
		T LengthSquared() const { return AsVector().LengthSquared(); }
		T Length() const { return AsVector().Length(); }
		TQuaternion Normalized() const { return FromVector(AsVector().Normalized()); }
		void Normalize() { *this = Normalized(); }
		bool IsNormalized(T tolerance) const { return AsVector().IsNormalized(tolerance); }
		// Conjugate over the squared length (a zero quaternion gives infinities/NaN).
		TQuaternion Inverse() const { return Conjugate() / LengthSquared(); }
		void Invert() { *this = Inverse(); }
		// Rotation angle of a unit quaternion, in [0, 2*pi].
		T Angle() const
		{
			const T w = m_Real > T(1) ? T(1) : (m_Real < T(-1) ? T(-1) : m_Real);
			return T(2) * T(acos(double(w)));
		}

		static TQuaternion FromUnitAxisAngle(const TVector<T, 3>& unitAxis, T angle)
		{
			const T h = angle * T(0.5);
			return TQuaternion(unitAxis * T(sin(double(h))), T(cos(double(h))));
		}
		static TQuaternion FromAxisAngle(const TVector<T, 3>& axis, T angle)
		{
			return FromUnitAxisAngle(axis.Normalized(), angle);
		}
		void RotateAroundUnitAxis(const TVector<T, 3>& unitAxis, T angle)
		{
			*this = FromUnitAxisAngle(unitAxis, angle) * *this;
		}
		void RotateAroundAxis(const TVector<T, 3>& axis, T angle) { RotateAroundUnitAxis(axis.Normalized(), angle); }
		// Rotates a vector by this unit quaternion.
		TVector<T, 3> RotateVector(const TVector<T, 3>& v) const
		{
			const TVector<T, 3>& q = ImagComponent();
			const TVector<T, 3> t = Cross(q, v) * T(2);
			return (v + t * m_Real) + Cross(q, t);
		}
		// The shortest rotation taking direction `from` onto direction `to`.
		static TQuaternion AlignWith(const TVector<T, 3>& from, const TVector<T, 3>& to)
		{
			const TVector<T, 3> a = from.Normalized();
			const TVector<T, 3> b = to.Normalized();
			const T d = QuarzelFX::Dot(a, b);
			if (d < T(-0.999999))
			{
				// Opposite directions: half a turn around any axis perpendicular to `a`.
				TVector<T, 3> axis = Cross(TVector<T, 3>(T(1), T(0), T(0)), a);
				if (axis.LengthSquared() < T(1.0e-12))
					axis = Cross(TVector<T, 3>(T(0), T(1), T(0)), a);
				return TQuaternion(axis.Normalized(), T(0));
			}
			return TQuaternion(Cross(a, b), T(1) + d).Normalized();
		}
		// Angle of the rotation between two unit quaternions.
		T ErrorBetween(const TQuaternion& o) const
		{
			T d = MathsInternal::AbsValue(Dot(o));
			d = d > T(1) ? T(1) : d;
			return T(2) * T(acos(double(d)));
		}
		TQuaternion Nlerp(const TQuaternion& o, T t) const
		{
			return FromVector(AsVector() + (o.AsVector() - AsVector()) * t).Normalized();
		}
		// Takes the shorter arc.
		TQuaternion NlerpSafe(const TQuaternion& o, T t) const { return Nlerp(Dot(o) < T(0) ? -o : o, t); }
		TQuaternion Slerp(const TQuaternion& o, T t) const
		{
			const T d = Dot(o);
			if (d > T(0.9995) || d < T(-0.9995))
				return Nlerp(o, t);
			const double theta = acos(double(d));
			const double s = sin(theta);
			const T wa = T(sin((1.0 - t) * theta) / s);
			const T wb = T(sin(t * theta) / s);
			return FromVector(AsVector() * wa + o.AsVector() * wb);
		}
		TQuaternion SlerpSafe(const TQuaternion& o, T t) const { return Slerp(Dot(o) < T(0) ? -o : o, t); }
	};

	template <typename T> const TQuaternion<T> TQuaternion<T>::IDENTITY = TQuaternion<T>(T(0), T(0), T(0), T(1));

	template <typename T> inline TQuaternion<T> QZMin(const TQuaternion<T>& a, const TQuaternion<T>& b)
	{
		return TQuaternion<T>::FromVector(QZMin(a.AsVector(), b.AsVector()));
	}
	template <typename T> inline TQuaternion<T> QZMax(const TQuaternion<T>& a, const TQuaternion<T>& b)
	{
		return TQuaternion<T>::FromVector(QZMax(a.AsVector(), b.AsVector()));
	}

	typedef TQuaternion<float> CQuaternion;
	static_assert(sizeof(CQuaternion) == 16, "quaternion layout x, y, z, w");
} // namespace QuarzelFX
