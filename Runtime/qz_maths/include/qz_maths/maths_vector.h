//----------------------------------------------------------------------------
// maths_vector.h - small fixed vectors of 1 to 4 lanes.
// TVector<T, N> stores N elements of T packed in lane order x, y, z, w with no
// padding and no alignment beyond T's, so arrays of them can be handed to the
// stream kernels and stored in files as they are. Three layers:
//   TVectorBase<T, N, isFloat>  storage and compound arithmetic
//   TVectorImpl<T, N>           masks, comparisons, lengths, component queries
//   TVector<T, N>               constructors, lane accessors, swizzles, constants
// Mask vectors are TVector<int, N>: -1 (all bits) for true, 0 for false.
// Threads: plain values.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

#include <math.h>
#include <string.h>
#include <type_traits>

namespace QuarzelFX
{
	template <typename T, u32 N> class TVector;

	struct SVectorInit
	{
	};

	template <typename T> struct TVectorElementTraits
	{
		enum
		{
			IsFloat = std::is_floating_point<T>::value
		};
	};

	//----------------------------------------------------------------------------
	// Storage and compound arithmetic.
	//----------------------------------------------------------------------------
	template <typename T, u32 N, bool IsFloat> class TVectorBase
	{
	  public:
		typedef T ElementType;
		enum
		{
			Dimension = N
		};

		T m_Data[N];

		TVectorBase() = default;
		template <typename... A> constexpr explicit TVectorBase(SVectorInit, A... lanes) : m_Data{T(lanes)...} {}

		T& Axis(u32 i) { return m_Data[i]; }
		const T& Axis(u32 i) const { return m_Data[i]; }
		T& operator[](u32 i) { return m_Data[i]; }
		const T& operator[](u32 i) const { return m_Data[i]; }
		T* Data() { return m_Data; }
		const T* Data() const { return m_Data; }

#define QZ_VECTOR_COMPOUND(op)                                                                                         \
	TVectorBase& operator op(const TVectorBase& o)                                                                     \
	{                                                                                                                  \
		for (u32 i = 0; i < N; i++)                                                                                    \
			m_Data[i] op o.m_Data[i];                                                                                  \
		return *this;                                                                                                  \
	}                                                                                                                  \
	TVectorBase& operator op(T s)                                                                                      \
	{                                                                                                                  \
		for (u32 i = 0; i < N; i++)                                                                                    \
			m_Data[i] op s;                                                                                            \
		return *this;                                                                                                  \
	}
		QZ_VECTOR_COMPOUND(+=)
		QZ_VECTOR_COMPOUND(-=)
		QZ_VECTOR_COMPOUND(*=)
		QZ_VECTOR_COMPOUND(/=)
#undef QZ_VECTOR_COMPOUND

		// Integer-only compound operators.
#define QZ_VECTOR_COMPOUND_INT(op)                                                                                     \
	template <bool B = !IsFloat, typename = std::enable_if_t<B>> TVectorBase& operator op(const TVectorBase& o)        \
	{                                                                                                                  \
		for (u32 i = 0; i < N; i++)                                                                                    \
			m_Data[i] op o.m_Data[i];                                                                                  \
		return *this;                                                                                                  \
	}                                                                                                                  \
	template <bool B = !IsFloat, typename = std::enable_if_t<B>> TVectorBase& operator op(T s)                         \
	{                                                                                                                  \
		for (u32 i = 0; i < N; i++)                                                                                    \
			m_Data[i] op s;                                                                                            \
		return *this;                                                                                                  \
	}
		QZ_VECTOR_COMPOUND_INT(%=)
		QZ_VECTOR_COMPOUND_INT(|=)
		QZ_VECTOR_COMPOUND_INT(&=)
		QZ_VECTOR_COMPOUND_INT(^=)
		QZ_VECTOR_COMPOUND_INT(>>=)
		QZ_VECTOR_COMPOUND_INT(<<=)
#undef QZ_VECTOR_COMPOUND_INT
	};

	namespace MathsInternal
	{
		template <typename T> inline bool IsNanValue(T v)
		{
			if constexpr (std::is_floating_point<T>::value)
				return v != v;
			else
				return false;
		}
		template <typename T> inline bool IsInfValue(T v)
		{
			if constexpr (std::is_floating_point<T>::value)
				return v == v && (v - v) != (v - v);
			else
				return false;
		}
		template <typename T> inline T AbsValue(T v) { return v < T(0) ? T(-v) : v; }
		template <typename T> inline T ByteSwap(T v)
		{
			u8 bytes[sizeof(T)];
			memcpy(bytes, &v, sizeof(T));
			for (u32 i = 0; i < sizeof(T) / 2; i++)
			{
				const u8 b = bytes[i];
				bytes[i] = bytes[sizeof(T) - 1 - i];
				bytes[sizeof(T) - 1 - i] = b;
			}
			memcpy(&v, bytes, sizeof(T));
			return v;
		}
	} // namespace MathsInternal

	//----------------------------------------------------------------------------
	// Masks, comparisons and queries.
	//----------------------------------------------------------------------------
	template <typename T, u32 N> class TVectorImpl : public TVectorBase<T, N, TVectorElementTraits<T>::IsFloat>
	{
		typedef TVectorBase<T, N, TVectorElementTraits<T>::IsFloat> Super;

	  public:
		typedef TVector<T, N> SelfType;
		typedef TVector<int, N> MaskType;

		using Super::m_Data;
		TVectorImpl() = default;
		template <typename... A> constexpr explicit TVectorImpl(SVectorInit tag, A... lanes) : Super(tag, lanes...) {}

		const SelfType& Self() const { return *static_cast<const SelfType*>(this); }
		SelfType& Self() { return *static_cast<SelfType*>(this); }

#define QZ_VECTOR_MASK(name, op)                                                                                       \
	MaskType name(T s) const                                                                                           \
	{                                                                                                                  \
		MaskType r;                                                                                                    \
		for (u32 i = 0; i < N; i++)                                                                                    \
			r.m_Data[i] = (m_Data[i] op s) ? -1 : 0;                                                                   \
		return r;                                                                                                      \
	}
		QZ_VECTOR_MASK(MaskEqual, ==)
		QZ_VECTOR_MASK(MaskNotEqual, !=)
		QZ_VECTOR_MASK(MaskGreater, >)
		QZ_VECTOR_MASK(MaskGreaterOrEqual, >=)
		QZ_VECTOR_MASK(MaskLower, <)
		QZ_VECTOR_MASK(MaskLowerOrEqual, <=)
		QZ_VECTOR_MASK(operator<, <)
		QZ_VECTOR_MASK(operator>, >)
		QZ_VECTOR_MASK(operator<=, <=)
		QZ_VECTOR_MASK(operator>=, >=)
#undef QZ_VECTOR_MASK

		MaskType MaskFinite() const
		{
			MaskType r;
			for (u32 i = 0; i < N; i++)
				r.m_Data[i] = (!MathsInternal::IsNanValue(m_Data[i]) && !MathsInternal::IsInfValue(m_Data[i])) ? -1 : 0;
			return r;
		}
		MaskType MaskInfinite() const
		{
			MaskType r;
			for (u32 i = 0; i < N; i++)
				r.m_Data[i] = MathsInternal::IsInfValue(m_Data[i]) ? -1 : 0;
			return r;
		}
		MaskType MaskNan() const
		{
			MaskType r;
			for (u32 i = 0; i < N; i++)
				r.m_Data[i] = MathsInternal::IsNanValue(m_Data[i]) ? -1 : 0;
			return r;
		}

		// Whole-vector tests against a scalar: every lane equal / some lane different.
		bool operator==(T s) const
		{
			for (u32 i = 0; i < N; i++)
				if (!(m_Data[i] == s))
					return false;
			return true;
		}
		bool operator!=(T s) const { return !(*this == s); }

		bool Equals(const SelfType& o) const
		{
			for (u32 i = 0; i < N; i++)
				if (!(m_Data[i] == o.m_Data[i]))
					return false;
			return true;
		}
		bool Equals(const SelfType& o, T tolerance) const
		{
			for (u32 i = 0; i < N; i++)
				if (!(MathsInternal::AbsValue(T(m_Data[i] - o.m_Data[i])) <= tolerance))
					return false;
			return true;
		}

		T AxialSum() const
		{
			T s = m_Data[0];
			for (u32 i = 1; i < N; i++)
				s += m_Data[i];
			return s;
		}
		T AxialProduct() const
		{
			T s = m_Data[0];
			for (u32 i = 1; i < N; i++)
				s *= m_Data[i];
			return s;
		}
		T LengthSquared() const
		{
			T s = m_Data[0] * m_Data[0];
			for (u32 i = 1; i < N; i++)
				s += m_Data[i] * m_Data[i];
			return s;
		}
		T Length() const { return T(sqrt((double)LengthSquared())); }

		SelfType Lerp(const SelfType& o, float t) const
		{
			SelfType r;
			for (u32 i = 0; i < N; i++)
				r.m_Data[i] = T(m_Data[i] + (o.m_Data[i] - m_Data[i]) * t);
			return r;
		}
		// A zero vector stays zero (no division by zero).
		SelfType Normalized() const
		{
			const T len = Length();
			SelfType r = Self();
			if (len > T(0))
				for (u32 i = 0; i < N; i++)
					r.m_Data[i] = m_Data[i] / len;
			return r;
		}
		void Normalize() { Self() = Normalized(); }
		bool IsNormalized(T tolerance) const { return MathsInternal::AbsValue(T(LengthSquared() - T(1))) <= tolerance; }
		bool IsZero(T tolerance) const
		{
			for (u32 i = 0; i < N; i++)
				if (!(MathsInternal::AbsValue(m_Data[i]) <= tolerance))
					return false;
			return true;
		}

		bool IsFinite() const
		{
			for (u32 i = 0; i < N; i++)
				if (MathsInternal::IsNanValue(m_Data[i]) || MathsInternal::IsInfValue(m_Data[i]))
					return false;
			return true;
		}
		bool IsNan() const
		{
			for (u32 i = 0; i < N; i++)
				if (MathsInternal::IsNanValue(m_Data[i]))
					return true;
			return false;
		}
		bool IsInfinite() const
		{
			for (u32 i = 0; i < N; i++)
				if (MathsInternal::IsInfValue(m_Data[i]))
					return true;
			return false;
		}

		u32 HighestComponentId() const
		{
			u32 best = 0;
			for (u32 i = 1; i < N; i++)
				if (m_Data[i] > m_Data[best])
					best = i;
			return best;
		}
		u32 LowestComponentId() const
		{
			u32 best = 0;
			for (u32 i = 1; i < N; i++)
				if (m_Data[i] < m_Data[best])
					best = i;
			return best;
		}
		T HighestComponent() const { return m_Data[HighestComponentId()]; }
		T LowestComponent() const { return m_Data[LowestComponentId()]; }

		// This build is little-endian: the little-endian conversion keeps the bytes.
		void ConvertLittleEndian() {}
		void ConvertBigEndian()
		{
			for (u32 i = 0; i < N; i++)
				m_Data[i] = MathsInternal::ByteSwap(m_Data[i]);
		}
		SelfType LittleEndian() const { return Self(); }
		SelfType BigEndian() const
		{
			SelfType r = Self();
			r.ConvertBigEndian();
			return r;
		}

		static SelfType UnitAxis(u32 axis)
		{
			SelfType r(T(0));
			r.m_Data[axis] = T(1);
			return r;
		}
	};

	//----------------------------------------------------------------------------
	// The vector: constructors, accessors, swizzles and constants.
	//----------------------------------------------------------------------------
	template <typename T, u32 N> class TVector : public TVectorImpl<T, N>
	{
		typedef TVectorImpl<T, N> Super;
		static_assert(N >= 1 && N <= 4, "TVector has 1 to 4 lanes");

	  public:
		using Super::m_Data;

		TVector() = default;
		constexpr explicit TVector(T s) : TVector(s, std::make_index_sequence<N>()) {}

		// N scalars.
		template <typename... A, typename = std::enable_if_t<sizeof...(A) + 1 == N && (N > 1)>>
		constexpr TVector(T a, A... rest) : Super(SVectorInit(), a, rest...)
		{
		}
		// Splits into a smaller vector plus scalars.
		template <u32 M = N, typename = std::enable_if_t<M == 3>>
		constexpr TVector(const TVector<T, 2>& xy, T z) : Super(SVectorInit(), xy.m_Data[0], xy.m_Data[1], z)
		{
		}
		template <u32 M = N, typename = std::enable_if_t<M == 3>>
		constexpr TVector(T x, const TVector<T, 2>& yz) : Super(SVectorInit(), x, yz.m_Data[0], yz.m_Data[1])
		{
		}
		template <u32 M = N, typename = std::enable_if_t<M == 4>>
		constexpr TVector(const TVector<T, 2>& xy, T z, T w) : Super(SVectorInit(), xy.m_Data[0], xy.m_Data[1], z, w)
		{
		}
		template <u32 M = N, typename = std::enable_if_t<M == 4>>
		constexpr TVector(T x, const TVector<T, 2>& yz, T w) : Super(SVectorInit(), x, yz.m_Data[0], yz.m_Data[1], w)
		{
		}
		template <u32 M = N, typename = std::enable_if_t<M == 4>>
		constexpr TVector(T x, T y, const TVector<T, 2>& zw) : Super(SVectorInit(), x, y, zw.m_Data[0], zw.m_Data[1])
		{
		}
		template <u32 M = N, typename = std::enable_if_t<M == 4>>
		constexpr TVector(const TVector<T, 2>& xy, const TVector<T, 2>& zw)
		    : Super(SVectorInit(), xy.m_Data[0], xy.m_Data[1], zw.m_Data[0], zw.m_Data[1])
		{
		}
		template <u32 M = N, typename = std::enable_if_t<M == 4>>
		constexpr TVector(const TVector<T, 3>& xyz, T w)
		    : Super(SVectorInit(), xyz.m_Data[0], xyz.m_Data[1], xyz.m_Data[2], w)
		{
		}
		template <u32 M = N, typename = std::enable_if_t<M == 4>>
		constexpr TVector(T x, const TVector<T, 3>& yzw)
		    : Super(SVectorInit(), x, yzw.m_Data[0], yzw.m_Data[1], yzw.m_Data[2])
		{
		}

		// Lane accessors, as far as N allows.
		T& x() { return m_Data[0]; }
		const T& x() const { return m_Data[0]; }
		template <u32 M = N, typename = std::enable_if_t<(M >= 2)>> T& y() { return m_Data[1]; }
		template <u32 M = N, typename = std::enable_if_t<(M >= 2)>> const T& y() const { return m_Data[1]; }
		template <u32 M = N, typename = std::enable_if_t<(M >= 3)>> T& z() { return m_Data[2]; }
		template <u32 M = N, typename = std::enable_if_t<(M >= 3)>> const T& z() const { return m_Data[2]; }
		template <u32 M = N, typename = std::enable_if_t<(M >= 4)>> T& w() { return m_Data[3]; }
		template <u32 M = N, typename = std::enable_if_t<(M >= 4)>> const T& w() const { return m_Data[3]; }

		// Runs of consecutive lanes as references into the same storage.
#define QZ_VECTOR_RUN(name, first, count)                                                                              \
	template <u32 M = N, typename = std::enable_if_t<(M >= first + count)>> TVector<T, count>& name()                  \
	{                                                                                                                  \
		return *reinterpret_cast<TVector<T, count>*>(m_Data + first);                                                  \
	}                                                                                                                  \
	template <u32 M = N, typename = std::enable_if_t<(M >= first + count)>> const TVector<T, count>& name() const      \
	{                                                                                                                  \
		return *reinterpret_cast<const TVector<T, count>*>(m_Data + first);                                            \
	}                                                                                                                  \
	template <u32 M = N, typename = std::enable_if_t<(M >= first + count)>> TVector<T, count> __##name() const         \
	{                                                                                                                  \
		return *reinterpret_cast<const TVector<T, count>*>(m_Data + first);                                            \
	}
		QZ_VECTOR_RUN(xy, 0, 2)
		QZ_VECTOR_RUN(yz, 1, 2)
		QZ_VECTOR_RUN(zw, 2, 2)
		QZ_VECTOR_RUN(xyz, 0, 3)
		QZ_VECTOR_RUN(yzw, 1, 3)
		QZ_VECTOR_RUN(xyzw, 0, 4)
#undef QZ_VECTOR_RUN

		// Read-only swizzles: lanes x, y, z, w and the constants 0 and 1 (lane indices 4 and 5).
		template <u32 L> T _SwizzleLane() const
		{
			static_assert(L < N || L >= 4, "swizzle lane out of range");
			if constexpr (L == 4)
				return T(0);
			else if constexpr (L == 5)
				return T(1);
			else
				return m_Data[L];
		}
		template <u32... L> TVector<T, sizeof...(L)> Swizzle() const
		{
			return TVector<T, sizeof...(L)>(_SwizzleLane<L>()...);
		}
#include "qz_maths/maths_vector_swizzles.inl"

		static const TVector ZERO;
		static const TVector ONE;
		static const TVector XAXIS;
		static const TVector YAXIS;
		static const TVector ZAXIS;
		static const TVector WAXIS;

	  private:
		template <size_t... I> constexpr TVector(T s, std::index_sequence<I...>) : Super(SVectorInit(), ((void)I, s)...)
		{
		}
		static constexpr TVector _Axis(u32 a)
		{
			TVector r(T(0));
			if (a < N)
				r.m_Data[a] = T(1);
			return r;
		}
	};

	template <typename T, u32 N> const TVector<T, N> TVector<T, N>::ZERO = TVector<T, N>(T(0));
	template <typename T, u32 N> const TVector<T, N> TVector<T, N>::ONE = TVector<T, N>(T(1));
	template <typename T, u32 N> const TVector<T, N> TVector<T, N>::XAXIS = TVector<T, N>::_Axis(0);
	template <typename T, u32 N> const TVector<T, N> TVector<T, N>::YAXIS = TVector<T, N>::_Axis(1);
	template <typename T, u32 N> const TVector<T, N> TVector<T, N>::ZAXIS = TVector<T, N>::_Axis(2);
	template <typename T, u32 N> const TVector<T, N> TVector<T, N>::WAXIS = TVector<T, N>::_Axis(3);

	//----------------------------------------------------------------------------
	// Free operators and functions.
	//----------------------------------------------------------------------------
#define QZ_VECTOR_BINARY(op)                                                                                           \
	template <typename T, u32 N> inline TVector<T, N> operator op(const TVector<T, N>& a, const TVector<T, N>& b)      \
	{                                                                                                                  \
		TVector<T, N> r;                                                                                               \
		for (u32 i = 0; i < N; i++)                                                                                    \
			r.m_Data[i] = T(a.m_Data[i] op b.m_Data[i]);                                                               \
		return r;                                                                                                      \
	}                                                                                                                  \
	template <typename T, u32 N>                                                                                       \
	inline TVector<T, N> operator op(const TVector<T, N>& a, typename TVector<T, N>::ElementType s)                    \
	{                                                                                                                  \
		TVector<T, N> r;                                                                                               \
		for (u32 i = 0; i < N; i++)                                                                                    \
			r.m_Data[i] = T(a.m_Data[i] op s);                                                                         \
		return r;                                                                                                      \
	}                                                                                                                  \
	template <typename T, u32 N>                                                                                       \
	inline TVector<T, N> operator op(typename TVector<T, N>::ElementType s, const TVector<T, N>& a)                    \
	{                                                                                                                  \
		TVector<T, N> r;                                                                                               \
		for (u32 i = 0; i < N; i++)                                                                                    \
			r.m_Data[i] = T(s op a.m_Data[i]);                                                                         \
		return r;                                                                                                      \
	}
	QZ_VECTOR_BINARY(+)
	QZ_VECTOR_BINARY(-)
	QZ_VECTOR_BINARY(*)
	QZ_VECTOR_BINARY(/)
	QZ_VECTOR_BINARY(%)
	QZ_VECTOR_BINARY(&)
	QZ_VECTOR_BINARY(|)
	QZ_VECTOR_BINARY(^)
	QZ_VECTOR_BINARY(<<)
	QZ_VECTOR_BINARY(>>)
#undef QZ_VECTOR_BINARY

	template <typename T, u32 N> inline TVector<T, N> operator-(const TVector<T, N>& a)
	{
		TVector<T, N> r;
		for (u32 i = 0; i < N; i++)
			r.m_Data[i] = T(-a.m_Data[i]);
		return r;
	}
	template <typename T, u32 N, typename = std::enable_if_t<!TVectorElementTraits<T>::IsFloat>>
	inline TVector<T, N> operator~(const TVector<T, N>& a)
	{
		TVector<T, N> r;
		for (u32 i = 0; i < N; i++)
			r.m_Data[i] = T(~a.m_Data[i]);
		return r;
	}

	// Whole-vector equality: every lane equal (a NaN lane is never equal).
	template <typename T, u32 N> inline bool operator==(const TVector<T, N>& a, const TVector<T, N>& b)
	{
		return a.Equals(b);
	}
	template <typename T, u32 N> inline bool operator!=(const TVector<T, N>& a, const TVector<T, N>& b)
	{
		return !a.Equals(b);
	}

	template <typename T, u32 N> inline T Dot(const TVector<T, N>& a, const TVector<T, N>& b)
	{
		T s = a.m_Data[0] * b.m_Data[0];
		for (u32 i = 1; i < N; i++)
			s += a.m_Data[i] * b.m_Data[i];
		return s;
	}
	template <typename T> inline TVector<T, 3> Cross(const TVector<T, 3>& a, const TVector<T, 3>& b)
	{
		return TVector<T, 3>(a.m_Data[1] * b.m_Data[2] - a.m_Data[2] * b.m_Data[1],
		                     a.m_Data[2] * b.m_Data[0] - a.m_Data[0] * b.m_Data[2],
		                     a.m_Data[0] * b.m_Data[1] - a.m_Data[1] * b.m_Data[0]);
	}

	// Lane-wise minimum and maximum, each lane "a < b ? a : b" (or "a > b ? a : b"): a NaN
	// on either side gives b's lane.
	template <typename T> inline T QZMin(T a, T b) { return a < b ? a : b; }
	template <typename T> inline T QZMax(T a, T b) { return a > b ? a : b; }
	template <typename T, u32 N> inline TVector<T, N> QZMin(const TVector<T, N>& a, const TVector<T, N>& b)
	{
		TVector<T, N> r;
		for (u32 i = 0; i < N; i++)
			r.m_Data[i] = a.m_Data[i] < b.m_Data[i] ? a.m_Data[i] : b.m_Data[i];
		return r;
	}
	template <typename T, u32 N> inline TVector<T, N> QZMax(const TVector<T, N>& a, const TVector<T, N>& b)
	{
		TVector<T, N> r;
		for (u32 i = 0; i < N; i++)
			r.m_Data[i] = a.m_Data[i] > b.m_Data[i] ? a.m_Data[i] : b.m_Data[i];
		return r;
	}
	template <typename T, u32 N> inline TVector<T, N> QZAbs(const TVector<T, N>& a)
	{
		TVector<T, N> r;
		for (u32 i = 0; i < N; i++)
			r.m_Data[i] = MathsInternal::AbsValue(a.m_Data[i]);
		return r;
	}

	typedef TVector<float, 1> CFloat1;
	typedef TVector<float, 2> CFloat2;
	typedef TVector<float, 3> CFloat3;
	typedef TVector<float, 4> CFloat4;
	typedef TVector<int, 1> CInt1;
	typedef TVector<int, 2> CInt2;
	typedef TVector<int, 3> CInt3;
	typedef TVector<int, 4> CInt4;
	typedef TVector<unsigned int, 2> CUint2;
	typedef TVector<unsigned int, 3> CUint3;
	typedef TVector<unsigned int, 4> CUint4;
	typedef TVector<bool, 1> CBool1;
	typedef TVector<bool, 2> CBool2;
	typedef TVector<bool, 3> CBool3;
	typedef TVector<bool, 4> CBool4;
	typedef TVector<unsigned char, 3> CUbyte3;
	typedef TVector<unsigned char, 4> CUbyte4;
	typedef TVector<unsigned short, 2> CUword2;
	typedef TVector<unsigned short, 3> CUword3;
	typedef TVector<unsigned short, 4> CUword4;

	static_assert(sizeof(CFloat3) == 12 && sizeof(CFloat4) == 16 && sizeof(CUbyte4) == 4, "packed vector layout");
	static_assert(alignof(CFloat4) == alignof(float), "vectors carry only their element's alignment");
	static_assert(std::is_trivially_copyable<CFloat4>::value, "vectors are plain values");
} // namespace QuarzelFX
