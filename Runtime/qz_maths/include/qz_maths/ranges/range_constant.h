//----------------------------------------------------------------------------
// range_constant.h - per-lane value ranges of a base type, as the script
// compiler's range analysis uses them to prove facts about expressions
// (constant, non-negative, never zero, never NaN, comparison always true...).
//
// A range holds, for each of four 32-bit lanes, a lower and an upper bound,
// each inclusive or exclusive. Lane encodings:
//   bool : false = 0, true = 0xFFFFFFFF (false orders before true)
//   int  : signed 32-bit two's complement
//   float: IEEE-754 single; -0.0 and +0.0 are equal in every ordered comparison
// The used lanes of a type are 0 .. VectorDimension - 1; the spare lanes carry
// along. Canonical int and bool ranges have inclusive edges everywhere and
// [0, 0] spare lanes; float ranges keep their edges.
//
// Threads: pure functions and constants, any thread.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "kr_type_traits.h"
#include "qz_maths/simd/simd_sse.h"

namespace QuarzelFX
{
	namespace Range
	{
		enum ENaNOptions : u32
		{
			NaN_PreferLHS = 0,
			NaN_PreferRHS = 1,
		};

		static const u32 kValue_B32_True = 0xFFFFFFFFu;

		//--------------------------------------------------------------------
		// Four 32-bit lane values.
		//--------------------------------------------------------------------
		struct QZ_ALIGN(16) SConstantValue
		{
			union
			{
				u32 m_Data32u[4];
				s32 m_Data32s[4];
				float m_Data32f[4];
			};

			constexpr SConstantValue() : m_Data32u{0, 0, 0, 0} {}
			constexpr explicit SConstantValue(u32 all) : m_Data32u{all, all, all, all} {}
			constexpr SConstantValue(u32 x, u32 y, u32 z, u32 w) : m_Data32u{x, y, z, w} {}

			bool operator==(const SConstantValue& o) const
			{
				return m_Data32u[0] == o.m_Data32u[0] && m_Data32u[1] == o.m_Data32u[1] &&
					   m_Data32u[2] == o.m_Data32u[2] && m_Data32u[3] == o.m_Data32u[3];
			}
			bool operator!=(const SConstantValue& o) const { return !(*this == o); }
		};

		//--------------------------------------------------------------------
		// Four edge flags.
		//--------------------------------------------------------------------
		struct QZ_ALIGN(16) SConstantEdge
		{
			enum EType : u32
			{
				Exclusive = 0,
				Inclusive = 1,
			};
			EType m_Data[4];

			constexpr SConstantEdge() : m_Data{Inclusive, Inclusive, Inclusive, Inclusive} {}
			constexpr explicit SConstantEdge(EType all) : m_Data{all, all, all, all} {}
			constexpr SConstantEdge(EType x, EType y, EType z, EType w) : m_Data{x, y, z, w} {}

			bool operator==(const SConstantEdge& o) const
			{
				return m_Data[0] == o.m_Data[0] && m_Data[1] == o.m_Data[1] && m_Data[2] == o.m_Data[2] &&
					   m_Data[3] == o.m_Data[3];
			}
			bool operator!=(const SConstantEdge& o) const { return !(*this == o); }
		};

		//--------------------------------------------------------------------
		// One side (all minima or all maxima) of a range.
		// The masks compare this bound (left) with `other` (right) lane by lane;
		// a true lane is all ones. Ordered masks follow the bound order
		// (value first, then Exclusive before Inclusive); on a NaN lane the
		// lower masks are false and the greater masks true. MaskEqual and
		// MaskNotEqual compare bits and edges of all four lanes, whatever the type.
		//--------------------------------------------------------------------
		struct QZ_ALIGN(16) SRangeBound
		{
			SConstantValue m_Value;
			SConstantEdge m_Edge;

			constexpr SRangeBound() : m_Value(), m_Edge() {}
			constexpr SRangeBound(const SConstantValue& value, const SConstantEdge& edge) : m_Value(value), m_Edge(edge) {}

			bool operator==(const SRangeBound& o) const { return m_Value == o.m_Value && m_Edge == o.m_Edge; }
			bool operator!=(const SRangeBound& o) const { return !(*this == o); }

			SIMD_SSE::Float4 MaskEqual(const SRangeBound& other, EBaseTypeID type) const;
			SIMD_SSE::Float4 MaskNotEqual(const SRangeBound& other, EBaseTypeID type) const;
			SIMD_SSE::Float4 MaskLower(const SRangeBound& other, EBaseTypeID type) const;
			SIMD_SSE::Float4 MaskLowerOrEqual(const SRangeBound& other, EBaseTypeID type) const;
			SIMD_SSE::Float4 MaskGreater(const SRangeBound& other, EBaseTypeID type) const;
			SIMD_SSE::Float4 MaskGreaterOrEqual(const SRangeBound& other, EBaseTypeID type) const;

			// Whether the ordered mask holds in every (All) or some (Any) used lane of `type`.
			bool AllLower(const SRangeBound& other, EBaseTypeID type) const;
			bool AllLowerOrEqual(const SRangeBound& other, EBaseTypeID type) const;
			bool AllGreater(const SRangeBound& other, EBaseTypeID type) const;
			bool AllGreaterOrEqual(const SRangeBound& other, EBaseTypeID type) const;
			bool AnyLower(const SRangeBound& other, EBaseTypeID type) const;
			bool AnyLowerOrEqual(const SRangeBound& other, EBaseTypeID type) const;
			bool AnyGreater(const SRangeBound& other, EBaseTypeID type) const;
			bool AnyGreaterOrEqual(const SRangeBound& other, EBaseTypeID type) const;
		};

		//--------------------------------------------------------------------
		// Per-lane range [m_BoundMin, m_BoundMax].
		//--------------------------------------------------------------------
		struct QZ_ALIGN(16) SConstantRange
		{
			SRangeBound m_BoundMin;
			SRangeBound m_BoundMax;

			// The zero range: every lane [0, 0], edges inclusive.
			constexpr SConstantRange() : m_BoundMin(), m_BoundMax() {}
			constexpr SConstantRange(const SRangeBound& boundMin, const SRangeBound& boundMax)
			: m_BoundMin(boundMin), m_BoundMax(boundMax)
			{
			}
			// Inclusive range with the same bounds in every lane (raw 32-bit patterns).
			constexpr SConstantRange(u32 minBits, u32 maxBits)
			: m_BoundMin(SConstantValue(minBits), SConstantEdge()), m_BoundMax(SConstantValue(maxBits), SConstantEdge())
			{
			}

			bool operator==(const SConstantRange& o) const { return m_BoundMin == o.m_BoundMin && m_BoundMax == o.m_BoundMax; }
			bool operator!=(const SConstantRange& o) const { return !(*this == o); }

			bool Valid(EBaseTypeID type) const;
			bool Zero(EBaseTypeID type) const;
			bool AllPositive(EBaseTypeID type) const;
			bool AllNegative(EBaseTypeID type) const;
			void SetFull(EBaseTypeID type);
			bool IsCanonical(EBaseTypeID type) const;
			void Canonicalize(EBaseTypeID type);
			// Every value admitted by `rhs` is admitted by `lhs` (used lanes of `type`).
			static bool Contains(EBaseTypeID type, const SConstantRange& lhs, const SConstantRange& rhs);

			// Sets every lane to [0, 0] with inclusive edges.
			void Clear() { *this = SConstantRange(); }
			// Some used lane admits no value at all (inverted, or a single value with an exclusive edge).
			bool Empty(EBaseTypeID type) const;
			// All four lanes, spare lanes included, have bit-identical minimum and maximum values and
			// equal edges: the form the bitwise operations need of a constant operand.
			bool Singular() const;
			// Every used lane admits exactly one value (equal values, both edges inclusive).
			bool Constant(EBaseTypeID type) const;
			// Constant, and every used lane holds the same value.
			bool SingleValue(EBaseTypeID type) const;

			static const SConstantRange kX32_0;
			static const SConstantRange kF32_Full;
			static const SConstantRange kF32_Finite;
			static const SConstantRange kF32_Positive;
			static const SConstantRange kF32_PositiveX;
			static const SConstantRange kF32_Negative;
			static const SConstantRange kF32_NegativeX;
			static const SConstantRange kF32_1;
			static const SConstantRange kF32_01;
			static const SConstantRange kF32_m1p1;
			static const SConstantRange kF32_UnitVec3;
			static const SConstantRange kS32_Full;
			static const SConstantRange kS32_Positive;
			static const SConstantRange kS32_Negative;
			static const SConstantRange kS32_m1p1;
			static const SConstantRange kB32_false_true;
			static const SConstantRange kB32_true;
			static const SConstantRange kQ32_Identity;
		};

		namespace Details
		{
			enum EBoundCmp : u32
			{
				BoundCmp_Lower = 0,
				BoundCmp_LowerEqual = 1,
				BoundCmp_Greater = 2,
				BoundCmp_GreaterEqual = 3,
			};

			struct SBoundCmp
			{
				// Bit k of the result is lane k of the comparison (the spare lanes repeat the
				// last used lane; a type outside bool, int and float answers 0).
				static u32 CompareBits(EBoundCmp cmp, const SRangeBound& lhs, const SRangeBound& rhs, EBaseTypeID type);

				template <EBoundCmp k>
				static SIMD_SSE::Float4 Compare(const SRangeBound& lhs, const SRangeBound& rhs, EBaseTypeID type)
				{
					return SIMD_SSE::Float4::FromBitMask(CompareBits(k, lhs, rhs, type));
				}
			};
		}
	}
}
