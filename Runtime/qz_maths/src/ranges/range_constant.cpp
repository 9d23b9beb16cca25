//----------------------------------------------------------------------------
// range_constant.cpp - the range record: shared constants, bound order,
// validity, canonical form, containment and sign tests.
//----------------------------------------------------------------------------
#include "range_internal.h"

namespace QuarzelFX
{
	namespace Range
	{
		using namespace Internal;

		namespace
		{
			constexpr SRangeBound Bound(u32 bits, SConstantEdge::EType edge)
			{
				return SRangeBound(SConstantValue(bits), SConstantEdge(edge));
			}
			constexpr SConstantRange Make(u32 minBits, SConstantEdge::EType minEdge, u32 maxBits,
										  SConstantEdge::EType maxEdge)
			{
				return SConstantRange(Bound(minBits, minEdge), Bound(maxBits, maxEdge));
			}
			constexpr SConstantEdge::EType I = SConstantEdge::Inclusive;
			constexpr SConstantEdge::EType X = SConstantEdge::Exclusive;
		}

		// Constant-initialised: usable from any static initialiser.
		const SConstantRange SConstantRange::kX32_0 = Make(0, I, 0, I);
		const SConstantRange SConstantRange::kF32_Full = Make(0xFF800000u, I, 0x7F800000u, I);
		const SConstantRange SConstantRange::kF32_Finite = Make(0xFF800000u, X, 0x7F800000u, X);
		const SConstantRange SConstantRange::kF32_Positive = Make(0, I, 0x7F800000u, I);
		const SConstantRange SConstantRange::kF32_PositiveX = Make(0, I, 0x7F800000u, X);
		const SConstantRange SConstantRange::kF32_Negative = Make(0xFF800000u, I, 0, X);
		const SConstantRange SConstantRange::kF32_NegativeX = Make(0xFF800000u, X, 0, X);
		const SConstantRange SConstantRange::kF32_1 = Make(0x3F800000u, I, 0x3F800000u, I);
		const SConstantRange SConstantRange::kF32_01 = Make(0, I, 0x3F800000u, I);
		const SConstantRange SConstantRange::kF32_m1p1 = Make(0xBF800000u, I, 0x3F800000u, I);
		const SConstantRange SConstantRange::kF32_UnitVec3 = Make(0xBF800000u, I, 0x3F800000u, I);
		const SConstantRange SConstantRange::kS32_Full = Make(0x80000000u, I, 0x7FFFFFFFu, I);
		const SConstantRange SConstantRange::kS32_Positive = Make(0, I, 0x7FFFFFFFu, I);
		const SConstantRange SConstantRange::kS32_Negative = Make(0x80000000u, I, 0xFFFFFFFFu, I);
		const SConstantRange SConstantRange::kS32_m1p1 = Make(0xFFFFFFFFu, I, 1, I);
		const SConstantRange SConstantRange::kB32_false_true = Make(0, I, 0xFFFFFFFFu, I);
		const SConstantRange SConstantRange::kB32_true = Make(0xFFFFFFFFu, I, 0xFFFFFFFFu, I);
		const SConstantRange SConstantRange::kQ32_Identity =
			SConstantRange(SRangeBound(SConstantValue(0, 0, 0, 0x3F800000u), SConstantEdge(I)),
						   SRangeBound(SConstantValue(0, 0, 0, 0x3F800000u), SConstantEdge(I)));

		//--------------------------------------------------------------------
		// Bound order
		//--------------------------------------------------------------------

		u32 Details::SBoundCmp::CompareBits(EBoundCmp cmp, const SRangeBound& lhs, const SRangeBound& rhs,
											EBaseTypeID type)
		{
			const EKind kind = Kind(type);
			const u32 lanes = LaneCount(type);
			if (kind == Kind_Other || lanes == 0)
				return 0;
			u32 bits = 0;
			bool answer = false;
			for (u32 i = 0; i < 4; ++i)
			{
				if (i < lanes)
				{
					const u32 lv = lhs.m_Value.m_Data32u[i];
					const u32 rv = rhs.m_Value.m_Data32u[i];
					const u32 le = lhs.m_Edge.m_Data[i];
					const u32 re = rhs.m_Edge.m_Data[i];
					const bool less = Less(kind, lv, rv);
					const bool equal = Equal(kind, lv, rv);
					const bool lower = less || (equal && le < re);
					const bool lowerEqual = less || (equal && le <= re);
					switch (cmp)
					{
					case Details::BoundCmp_Lower:
						answer = lower;
						break;
					case Details::BoundCmp_LowerEqual:
						answer = lowerEqual;
						break;
					case Details::BoundCmp_Greater:
						answer = !lowerEqual;
						break;
					default:
						answer = !lower;
						break;
					}
				}
				if (answer)
					bits |= 1u << i;
			}
			return bits;
		}

		namespace
		{
			u32 UsedMask(EBaseTypeID type) { return (1u << LaneCount(type)) - 1u; }
			bool AllOf(u32 bits, EBaseTypeID type) { return (bits & UsedMask(type)) == UsedMask(type); }
			bool AnyOf(u32 bits, EBaseTypeID type) { return (bits & UsedMask(type)) != 0; }
		}

		SIMD_SSE::Float4 SRangeBound::MaskEqual(const SRangeBound& other, EBaseTypeID) const
		{
			return SIMD_SSE::Float4::FromBitMask(EqualBits(*this, other));
		}
		SIMD_SSE::Float4 SRangeBound::MaskNotEqual(const SRangeBound& other, EBaseTypeID) const
		{
			return SIMD_SSE::Float4::FromBitMask(~EqualBits(*this, other) & 0xFu);
		}
		SIMD_SSE::Float4 SRangeBound::MaskLower(const SRangeBound& other, EBaseTypeID type) const
		{
			return Details::SBoundCmp::Compare<Details::BoundCmp_Lower>(*this, other, type);
		}
		SIMD_SSE::Float4 SRangeBound::MaskLowerOrEqual(const SRangeBound& other, EBaseTypeID type) const
		{
			return Details::SBoundCmp::Compare<Details::BoundCmp_LowerEqual>(*this, other, type);
		}
		SIMD_SSE::Float4 SRangeBound::MaskGreater(const SRangeBound& other, EBaseTypeID type) const
		{
			return Details::SBoundCmp::Compare<Details::BoundCmp_Greater>(*this, other, type);
		}
		SIMD_SSE::Float4 SRangeBound::MaskGreaterOrEqual(const SRangeBound& other, EBaseTypeID type) const
		{
			return Details::SBoundCmp::Compare<Details::BoundCmp_GreaterEqual>(*this, other, type);
		}

#define QZ_RANGE_BOUND_QUERY(name, reduce, cmp)                                                                   \
	bool SRangeBound::name(const SRangeBound& other, EBaseTypeID type) const                                      \
	{                                                                                                             \
		return LaneCount(type) != 0 && reduce(Details::SBoundCmp::CompareBits(Details::cmp, *this, other, type), type); \
	}
		QZ_RANGE_BOUND_QUERY(AllLower, AllOf, BoundCmp_Lower)
		QZ_RANGE_BOUND_QUERY(AllLowerOrEqual, AllOf, BoundCmp_LowerEqual)
		QZ_RANGE_BOUND_QUERY(AllGreater, AllOf, BoundCmp_Greater)
		QZ_RANGE_BOUND_QUERY(AllGreaterOrEqual, AllOf, BoundCmp_GreaterEqual)
		QZ_RANGE_BOUND_QUERY(AnyLower, AnyOf, BoundCmp_Lower)
		QZ_RANGE_BOUND_QUERY(AnyLowerOrEqual, AnyOf, BoundCmp_LowerEqual)
		QZ_RANGE_BOUND_QUERY(AnyGreater, AnyOf, BoundCmp_Greater)
		QZ_RANGE_BOUND_QUERY(AnyGreaterOrEqual, AnyOf, BoundCmp_GreaterEqual)
#undef QZ_RANGE_BOUND_QUERY

		//--------------------------------------------------------------------
		// Range tests
		//--------------------------------------------------------------------

		bool SConstantRange::Valid(EBaseTypeID type) const
		{
			const EKind kind = Kind(type);
			const u32 lanes = LaneCount(type);
			if (type == BaseType_Evolved)
				return true;
			if (kind == Kind_Bool)
			{
				for (u32 i = 0; i < lanes; ++i)
				{
					const u32 lo = MinV(*this, i);
					const u32 hi = MaxV(*this, i);
					if ((lo != 0 && lo != kValue_B32_True) || (hi != 0 && hi != kValue_B32_True))
						return false;
					if (lo == kValue_B32_True && hi == 0)
						return false;
				}
				return true;
			}
			if (Details::SBoundCmp::CompareBits(Details::BoundCmp_LowerEqual, m_BoundMin, m_BoundMax, type) != 0xFu)
				return false;
			if (kind == Kind_Float)
			{
				for (u32 i = 0; i < lanes; ++i)
					if (IsNaN(MinV(*this, i)) || IsNaN(MaxV(*this, i)))
						return false;
			}
			return true;
		}

		bool SConstantRange::Zero(EBaseTypeID type) const
		{
			const EKind kind = Kind(type);
			const u32 lanes = LaneCount(type);
			for (u32 i = 0; i < lanes; ++i)
			{
				if (MinE(*this, i) != kI || MaxE(*this, i) != kI)
					return false;
				const bool zero = (kind == Kind_Float) ? (IsZeroF(MinV(*this, i)) && IsZeroF(MaxV(*this, i)))
													   : (MinV(*this, i) == 0 && MaxV(*this, i) == 0);
				if (!zero)
					return false;
			}
			return true;
		}

		bool SConstantRange::AllPositive(EBaseTypeID type) const
		{
			const EKind kind = Kind(type);
			if (kind == Kind_Bool)
				return true;
			if (type == BaseType_Quaternion || kind == Kind_Other)
				return false;
			for (u32 i = 0; i < 4; ++i)
			{
				const u32 lo = MinV(*this, i);
				if (kind == Kind_Int ? ((s32)lo < 0) : !(F(lo) >= 0.0f))
					return false;
			}
			return true;
		}

		bool SConstantRange::AllNegative(EBaseTypeID type) const
		{
			const EKind kind = Kind(type);
			if (type == BaseType_Quaternion || (kind != Kind_Int && kind != Kind_Float))
				return false;
			const u32 lanes = LaneCount(type);
			for (u32 i = 0; i < lanes; ++i)
			{
				const u32 hi = MaxV(*this, i);
				if (kind == Kind_Int ? !((s32)hi < 0) : !(F(hi) < 0.0f))
					return false;
			}
			return true;
		}

		void SConstantRange::SetFull(EBaseTypeID type)
		{
			m_BoundMin.m_Edge = SConstantEdge(SConstantEdge::Inclusive);
			m_BoundMax.m_Edge = SConstantEdge(SConstantEdge::Inclusive);
			switch (Kind(type))
			{
			case Kind_Bool:
				m_BoundMin.m_Value = SConstantValue(0u);
				m_BoundMax.m_Value = SConstantValue(kValue_B32_True);
				break;
			case Kind_Int:
				m_BoundMin.m_Value = SConstantValue(kS32_Min);
				m_BoundMax.m_Value = SConstantValue(kS32_Max);
				break;
			case Kind_Float:
				m_BoundMin.m_Value = SConstantValue(kF32_NegInf);
				m_BoundMax.m_Value = SConstantValue(kF32_PosInf);
				break;
			default:
				break;
			}
		}

		bool SConstantRange::IsCanonical(EBaseTypeID type) const
		{
			if (!Valid(type))
				return false;
			const EKind kind = Kind(type);
			if (kind == Kind_Int || kind == Kind_Bool)
			{
				const u32 lanes = LaneCount(type);
				for (u32 i = 0; i < lanes; ++i)
					if (MinE(*this, i) != kI || MaxE(*this, i) != kI)
						return false;
			}
			return true;
		}

		void SConstantRange::Canonicalize(EBaseTypeID type)
		{
			const EKind kind = Kind(type);
			if (kind != Kind_Int && kind != Kind_Bool)
				return;
			const u32 lanes = LaneCount(type);
			for (u32 i = 0; i < 4; ++i)
			{
				if (i >= lanes)
				{
					SetLane(*this, i, 0, kI, 0, kI);
					continue;
				}
				u32 lo = MinV(*this, i);
				u32 hi = MaxV(*this, i);
				if (lo == hi)
					continue;
				if (kind == Kind_Int)
				{
					if (MinE(*this, i) == kE && lo != kS32_Max)
						++lo;
					if (MaxE(*this, i) == kE && hi != kS32_Min)
						--hi;
				}
				else
				{
					if (MinE(*this, i) == kE && lo == 0)
						lo = kValue_B32_True;
					if (MaxE(*this, i) == kE && hi == kValue_B32_True)
						hi = 0;
				}
				SetLane(*this, i, lo, kI, hi, kI);
			}
		}

		bool SConstantRange::Contains(EBaseTypeID type, const SConstantRange& lhs, const SConstantRange& rhs)
		{
			const EKind kind = Kind(type);
			if (kind == Kind_Other)
				return false;
			const u32 lanes = LaneCount(type);
			for (u32 i = 0; i < lanes; ++i)
			{
				const u32 lmin = MinV(lhs, i), rmin = MinV(rhs, i);
				const u32 lmax = MaxV(lhs, i), rmax = MaxV(rhs, i);
				// Float: a comparison involving NaN never fails the test.
				if (Less(kind, rmin, lmin) || Less(kind, lmax, rmax))
					return false;
				if (MinE(rhs, i) == kI && MinE(lhs, i) == kE && Equal(kind, lmin, rmin))
					return false;
				if (MaxE(rhs, i) == kI && MaxE(lhs, i) == kE && Equal(kind, lmax, rmax))
					return false;
			}
			return true;
		}

		bool SConstantRange::Empty(EBaseTypeID type) const
		{
			SConstantRange c = *this;
			c.Canonicalize(type);
			const EKind kind = Kind(type);
			const u32 lanes = LaneCount(type);
			for (u32 i = 0; i < lanes; ++i)
			{
				const u32 lo = MinV(c, i), hi = MaxV(c, i);
				if (Less(kind, hi, lo))
					return true;
				if (Equal(kind, lo, hi) && (MinE(c, i) == kE || MaxE(c, i) == kE))
					return true;
			}
			return false;
		}

		bool SConstantRange::Singular() const
		{
			return m_BoundMin.m_Value == m_BoundMax.m_Value && m_BoundMin.m_Edge == m_BoundMax.m_Edge;
		}

		bool SConstantRange::Constant(EBaseTypeID type) const
		{
			const u32 lanes = LaneCount(type);
			if (lanes == 0)
				return false;
			for (u32 i = 0; i < lanes; ++i)
				if (MinV(*this, i) != MaxV(*this, i) || MinE(*this, i) != kI || MaxE(*this, i) != kI)
					return false;
			return true;
		}

		bool SConstantRange::SingleValue(EBaseTypeID type) const
		{
			if (!Constant(type))
				return false;
			const u32 lanes = LaneCount(type);
			for (u32 i = 1; i < lanes; ++i)
				if (MinV(*this, i) != MinV(*this, 0))
					return false;
			return true;
		}
	}
}
