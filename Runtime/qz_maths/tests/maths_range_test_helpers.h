//----------------------------------------------------------------------------
// maths_range_test_helpers.h - building and printing value ranges in tests.
//----------------------------------------------------------------------------
#pragma once

#include "qz_maths/ranges/range_constant.h"
#include "qz_maths/ranges/range_operations.h"
#include "maths_simd_test_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace QuarzelFX
{
	namespace RangeTest
	{
		using Range::SConstantRange;
		static const u32 I = Range::SConstantEdge::Inclusive;
		static const u32 X = Range::SConstantEdge::Exclusive;
		static const u32 kTrue = 0xFFFFFFFFu;
		static const u32 kPosInf = 0x7F800000u;
		static const u32 kNegInf = 0xFF800000u;

		inline u32 FB(float f) { return TestSimd::Bits(f); }
		inline float BF(u32 b) { return TestSimd::FromBits(b); }

		inline void SetLane(SConstantRange& r, u32 i, u32 lo, u32 loE, u32 hi, u32 hiE)
		{
			r.m_BoundMin.m_Value.m_Data32u[i] = lo;
			r.m_BoundMin.m_Edge.m_Data[i] = (Range::SConstantEdge::EType)loE;
			r.m_BoundMax.m_Value.m_Data32u[i] = hi;
			r.m_BoundMax.m_Edge.m_Data[i] = (Range::SConstantEdge::EType)hiE;
		}
		// The same bounds in all four lanes (raw 32-bit patterns).
		inline SConstantRange Bits(u32 lo, u32 hi, u32 loE = I, u32 hiE = I)
		{
			SConstantRange r;
			for (u32 i = 0; i < 4; ++i)
				SetLane(r, i, lo, loE, hi, hiE);
			return r;
		}
		inline SConstantRange Flt(float lo, float hi, u32 loE = I, u32 hiE = I) { return Bits(FB(lo), FB(hi), loE, hiE); }
		inline SConstantRange Int(s32 lo, s32 hi, u32 loE = I, u32 hiE = I) { return Bits((u32)lo, (u32)hi, loE, hiE); }
		inline SConstantRange Bool(bool lo, bool hi) { return Bits(lo ? kTrue : 0, hi ? kTrue : 0); }

		inline u32 Lo(const SConstantRange& r, u32 i = 0) { return r.m_BoundMin.m_Value.m_Data32u[i]; }
		inline u32 Hi(const SConstantRange& r, u32 i = 0) { return r.m_BoundMax.m_Value.m_Data32u[i]; }
		inline u32 LoE(const SConstantRange& r, u32 i = 0) { return r.m_BoundMin.m_Edge.m_Data[i]; }
		inline u32 HiE(const SConstantRange& r, u32 i = 0) { return r.m_BoundMax.m_Edge.m_Data[i]; }

		inline u32 MaskBits(SIMD_SSE::Float4 m)
		{
			u32 lanes[4];
			_mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), _mm_castps_si128(m));
			u32 bits = 0;
			for (u32 i = 0; i < 4; ++i)
			{
				EXPECT_TRUE(lanes[i] == 0 || lanes[i] == 0xFFFFFFFFu) << "mask lane " << i << " = " << lanes[i];
				if (lanes[i])
					bits |= 1u << i;
			}
			return bits;
		}

		enum EValueKind
		{
			VK_Float,
			VK_Int,
			VK_Bool,
		};

		inline std::string Value(EValueKind kind, u32 v)
		{
			char buf[64];
			if (kind == VK_Float)
				snprintf(buf, sizeof(buf), "%.9g(0x%08X)", BF(v), v);
			else if (kind == VK_Int)
				snprintf(buf, sizeof(buf), "%d", (s32)v);
			else
				snprintf(buf, sizeof(buf), "%s", v == 0 ? "false" : (v == kTrue ? "true" : "bad-bool"));
			return buf;
		}

		inline std::string Lane(EValueKind kind, const SConstantRange& r, u32 i)
		{
			return std::string(LoE(r, i) ? "[" : "(") + Value(kind, Lo(r, i)) + ", " + Value(kind, Hi(r, i)) +
				   (HiE(r, i) ? "]" : ")");
		}

		inline std::string Print(EValueKind kind, const SConstantRange& r)
		{
			std::string s;
			for (u32 i = 0; i < 4; ++i)
				s += (i ? " " : "") + Lane(kind, r, i);
			return s;
		}

		// Whether lane i of r admits value v (float: ordered comparisons, so both zeros are one value).
		inline bool Admits(EValueKind kind, const SConstantRange& r, u32 i, u32 v)
		{
			const u32 lo = Lo(r, i), hi = Hi(r, i);
			bool aboveLo, belowHi;
			if (kind == VK_Float)
			{
				const float f = BF(v), l = BF(lo), h = BF(hi);
				if (f != f)
					return false;
				aboveLo = LoE(r, i) ? f >= l : f > l;
				belowHi = HiE(r, i) ? f <= h : f < h;
			}
			else if (kind == VK_Int)
			{
				aboveLo = LoE(r, i) ? (s32)v >= (s32)lo : (s32)v > (s32)lo;
				belowHi = HiE(r, i) ? (s32)v <= (s32)hi : (s32)v < (s32)hi;
			}
			else
			{
				aboveLo = LoE(r, i) ? v >= lo : v > lo;
				belowHi = HiE(r, i) ? v <= hi : v < hi;
			}
			return aboveLo && belowHi;
		}

		// Expects lane `lane` of r to be exactly the given bounds and edges.
		inline void ExpectLane(EValueKind kind, const SConstantRange& r, u32 lane, u32 lo, u32 loE, u32 hi, u32 hiE)
		{
			EXPECT_TRUE(Lo(r, lane) == lo && Hi(r, lane) == hi && LoE(r, lane) == loE && HiE(r, lane) == hiE)
				<< "lane " << lane << ": got " << Lane(kind, r, lane) << ", expected "
				<< (loE ? "[" : "(") << Value(kind, lo) << ", " << Value(kind, hi) << (hiE ? "]" : ")");
		}
		inline void ExpectAll(EValueKind kind, const SConstantRange& r, u32 lo, u32 loE, u32 hi, u32 hiE)
		{
			for (u32 i = 0; i < 4; ++i)
				ExpectLane(kind, r, i, lo, loE, hi, hiE);
		}
		inline void ExpectFlt(const SConstantRange& r, float lo, float hi, u32 loE = I, u32 hiE = I)
		{
			ExpectAll(VK_Float, r, FB(lo), loE, FB(hi), hiE);
		}
		inline void ExpectInt(const SConstantRange& r, s32 lo, s32 hi, u32 loE = I, u32 hiE = I)
		{
			ExpectAll(VK_Int, r, (u32)lo, loE, (u32)hi, hiE);
		}
		inline void ExpectBool(const SConstantRange& r, bool lo, bool hi)
		{
			ExpectAll(VK_Bool, r, lo ? kTrue : 0, I, hi ? kTrue : 0, I);
		}
	}
}
