//----------------------------------------------------------------------------
// range_internal.h - lane helpers shared by the range operations: the scalar
// kind of a base type, float bit tricks and edge arithmetic.
//----------------------------------------------------------------------------
#pragma once

#include "qz_maths/ranges/range_constant.h"

#include <string.h>

namespace QuarzelFX
{
	namespace Range
	{
		namespace Internal
		{
			enum EKind
			{
				Kind_Bool,
				Kind_Int,
				Kind_Float,  // float types and the quaternion
				Kind_Other,
			};

			inline bool KnownType(EBaseTypeID type) { return type >= BaseType_Evolved && type < __MaxBaseTypes; }

			inline EKind Kind(EBaseTypeID type)
			{
				if (type == BaseType_Quaternion)
					return Kind_Float;
				if (!KnownType(type))
					return Kind_Other;
				switch (CBaseTypeTraits::Traits(type).m_ScalarType)
				{
				case BaseType_Bool:
					return Kind_Bool;
				case BaseType_I32:
					return Kind_Int;
				case BaseType_Float:
					return Kind_Float;
				default:
					return Kind_Other;
				}
			}

			inline u32 LaneCount(EBaseTypeID type)
			{
				if (!KnownType(type))
					return 0;
				const u32 n = CBaseTypeTraits::Traits(type).m_VectorDimension;
				return n > 4 ? 4 : n;
			}

			inline bool IsFp(EBaseTypeID type) { return KnownType(type) && CBaseTypeTraits::Traits(type).m_IsFp; }

			static const u32 kI = SConstantEdge::Inclusive;
			static const u32 kE = SConstantEdge::Exclusive;
			static const u32 kF32_PosInf = 0x7F800000u;
			static const u32 kF32_NegInf = 0xFF800000u;
			static const u32 kF32_One = 0x3F800000u;
			static const u32 kS32_Min = 0x80000000u;
			static const u32 kS32_Max = 0x7FFFFFFFu;

			inline float F(u32 bits)
			{
				float f;
				memcpy(&f, &bits, 4);
				return f;
			}
			inline u32 U(float f)
			{
				u32 bits;
				memcpy(&bits, &f, 4);
				return bits;
			}
			inline bool IsNaN(u32 bits) { return (bits & 0x7FFFFFFFu) > 0x7F800000u; }
			inline bool IsNonFinite(u32 bits) { return (bits & 0x7F800000u) == 0x7F800000u; }
			inline bool IsZeroF(u32 bits) { return (bits & 0x7FFFFFFFu) == 0; }

			// The next float above / below (NaN unchanged, +inf stays +inf, -inf stays -inf; both zeros
			// step to the smallest denormal of the direction).
			inline u32 NextUp(u32 bits)
			{
				if (IsNaN(bits) || bits == kF32_PosInf)
					return bits;
				if (IsZeroF(bits))
					return 1u;
				return (bits & 0x80000000u) ? bits - 1 : bits + 1;
			}
			inline u32 NextDown(u32 bits)
			{
				if (IsNaN(bits) || bits == kF32_NegInf)
					return bits;
				if (IsZeroF(bits))
					return 0x80000001u;
				return (bits & 0x80000000u) ? bits + 1 : bits - 1;
			}

			// The admitted value nearest to a float bound: the bound itself when inclusive, else the
			// next float inward (up for a minimum, down for a maximum).
			inline float Inner(u32 bits, u32 edge, bool isMin)
			{
				if (edge == kI)
					return F(bits);
				return F(isMin ? NextUp(bits) : NextDown(bits));
			}

			// A float result bound may stay exclusive only when the result nearest to it that admitted
			// operands can produce (`nearest`) lies strictly inside: rounding can otherwise land an
			// operation of values just inside the operands' bounds exactly on the result bound.
			inline u32 SoundFloatEdge(u32 edge, float bound, float nearest, bool isMin)
			{
				if (edge == kI)
					return kI;
				return (isMin ? (nearest > bound) : (nearest < bound)) ? kE : kI;
			}

			// Strict and equal value tests by kind (float ordered, bool unsigned, int signed).
			inline bool Less(EKind kind, u32 a, u32 b)
			{
				switch (kind)
				{
				case Kind_Float:
					return F(a) < F(b);
				case Kind_Int:
					return (s32)a < (s32)b;
				default:
					return a < b;
				}
			}
			inline bool Equal(EKind kind, u32 a, u32 b)
			{
				if (kind == Kind_Float)
					return F(a) == F(b);
				return a == b;
			}

			inline u32 EdgeAnd(u32 a, u32 b) { return (a & b) & 1u; }
			inline u32 EdgeOr(u32 a, u32 b) { return (a | b) & 1u; }
			inline SConstantEdge::EType E(u32 edge) { return (SConstantEdge::EType)(edge & 1u); }

			// Lane accessors.
			inline u32 MinV(const SConstantRange& r, u32 i) { return r.m_BoundMin.m_Value.m_Data32u[i]; }
			inline u32 MaxV(const SConstantRange& r, u32 i) { return r.m_BoundMax.m_Value.m_Data32u[i]; }
			inline u32 MinE(const SConstantRange& r, u32 i) { return r.m_BoundMin.m_Edge.m_Data[i]; }
			inline u32 MaxE(const SConstantRange& r, u32 i) { return r.m_BoundMax.m_Edge.m_Data[i]; }
			inline void SetLane(SConstantRange& r, u32 i, u32 minV, u32 minE, u32 maxV, u32 maxE)
			{
				r.m_BoundMin.m_Value.m_Data32u[i] = minV;
				r.m_BoundMin.m_Edge.m_Data[i] = E(minE);
				r.m_BoundMax.m_Value.m_Data32u[i] = maxV;
				r.m_BoundMax.m_Edge.m_Data[i] = E(maxE);
			}
			inline void CopyLane(SConstantRange& dst, const SConstantRange& src, u32 i)
			{
				SetLane(dst, i, MinV(src, i), MinE(src, i), MaxV(src, i), MaxE(src, i));
			}

			// Full int range [-2^31, 2^31 - 1], full float range [-inf, +inf], inclusive, in one lane.
			inline void SetLaneS32Full(SConstantRange& r, u32 i) { SetLane(r, i, kS32_Min, kI, kS32_Max, kI); }
			inline void SetLaneF32Full(SConstantRange& r, u32 i) { SetLane(r, i, kF32_NegInf, kI, kF32_PosInf, kI); }

			// Bit k set when lane k of the two bounds has identical value bits and edges.
			inline u32 EqualBits(const SRangeBound& a, const SRangeBound& b)
			{
				u32 bits = 0;
				for (u32 i = 0; i < 4; ++i)
					if (a.m_Value.m_Data32u[i] == b.m_Value.m_Data32u[i] && a.m_Edge.m_Data[i] == b.m_Edge.m_Data[i])
						bits |= 1u << i;
				return bits;
			}

			inline SConstantRange MakeRange(u32 minBits, u32 minEdge, u32 maxBits, u32 maxEdge)
			{
				SConstantRange r;
				for (u32 i = 0; i < 4; ++i)
					SetLane(r, i, minBits, minEdge, maxBits, maxEdge);
				return r;
			}
		}
	}
}
