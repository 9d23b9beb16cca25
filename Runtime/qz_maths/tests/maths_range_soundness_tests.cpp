//----------------------------------------------------------------------------
// Soundness and tightness of every range operation against scalar arithmetic.
//
// Soundness: for each operation and type, random operand ranges (special
// values, infinities, denormals, int extremes and exclusive edges included)
// and a million lane values drawn inside them; the scalar result of each must
// lie in the computed range. A float range admits both zeros wherever it
// admits 0. NaN results are outside the model (a float range describes
// numbers) and are not checked.
// Tightness: single-valued operands give exactly the scalar result.
//----------------------------------------------------------------------------
#include "maths_range_test_helpers.h"

#include <cfloat>
#include <vector>

using namespace QuarzelFX;
using namespace QuarzelFX::RangeTest;
using Range::SConstantRange;

namespace
{
	//------------------------------------------------------------------------
	// Random numbers (splitmix64: fast under the sanitizers)
	//------------------------------------------------------------------------
	struct SRng
	{
		u64 m_State;
		u64 Next()
		{
			u64 z = (m_State += 0x9E3779B97F4A7C15ull);
			z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
			z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
			return z ^ (z >> 31);
		}
		u32 U32() { return (u32)(Next() >> 32); }
		u32 Below(u32 n) { return (u32)(((Next() >> 32) * (u64)n) >> 32); }
		bool Chance(u32 percent) { return Below(100) < percent; }
	};

	// Float order key: increasing with the value, -0.0 just below +0.0.
	u32 Key(u32 f) { return (f & 0x80000000u) ? ~f : (f | 0x80000000u); }
	u32 Unkey(u32 k) { return (k & 0x80000000u) ? (k & 0x7FFFFFFFu) : ~k; }

	const float kFloatPool[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -2.0f, 3.0f, -3.0f, 0.25f, 1.5f, -1.5f, 2.5f,
								-2.5f, 0.75f, 4.0f, 7.0f, -8.0f, 10.0f, 16.0f, 100.0f, -100.0f, 0.1f, -0.1f, 1e-30f,
								-1e-30f, 1e-20f, 1e10f, -1e10f, 1e30f, -1e30f, FLT_MAX, -FLT_MAX, INFINITY, -INFINITY,
								1.4e-45f, -1.4e-45f, FLT_MIN, -FLT_MIN, 2.98023224e-08f, -2.98023224e-08f, 16777216.0f,
								16777217.0f, 2147483648.0f, -2147483648.0f, 88.72f, -103.9f, 128.0f, -150.0f,
								0.333333343f, 1e-5f, 65504.0f, 3e38f};

	const s32 kIntPool[] = {INT32_MIN, INT32_MIN + 1, -100000, -65536, -46341, -7, -3, -2, -1, 0, 1, 2, 3, 4, 5, 7, 8, 31,
							32, 33, 100, 46341, 65536, 100000, INT32_MAX - 1, INT32_MAX};

	u32 RandomFloatBits(SRng& rng)
	{
		const u32 pick = rng.Below(100);
		if (pick < 45)
			return FB(kFloatPool[rng.Below(QZ_ARRAY_COUNT(kFloatPool))]);
		if (pick < 60)
		{
			// A few units in the last place around a pool value.
			const u32 base = FB(kFloatPool[rng.Below(QZ_ARRAY_COUNT(kFloatPool))]);
			const u32 k = Key(base) + rng.Below(9) - 4;
			const u32 b = Unkey(k);
			return ((b & 0x7FFFFFFFu) > 0x7F800000u) ? base : b;
		}
		if (pick < 75)
			return FB((float)((s32)rng.Below(41) - 20) * 0.5f);
		if (pick < 90)
		{
			// Moderate magnitudes.
			const u32 exponent = 127 - 20 + rng.Below(41);
			return (rng.U32() & 0x807FFFFFu) | (exponent << 23);
		}
		u32 b = rng.U32();
		if ((b & 0x7F800000u) == 0x7F800000u)
			b &= 0xFF7FFFFFu;
		return b;
	}

	s32 RandomInt(SRng& rng)
	{
		const u32 pick = rng.Below(100);
		if (pick < 50)
			return kIntPool[rng.Below(QZ_ARRAY_COUNT(kIntPool))];
		if (pick < 80)
			return (s32)rng.Below(129) - 64;
		if (pick < 90)
			return (s32)((u32)kIntPool[rng.Below(QZ_ARRAY_COUNT(kIntPool))] + rng.Below(5) - 2u);
		return (s32)rng.U32();
	}

	//------------------------------------------------------------------------
	// Operand ranges and values inside them
	//------------------------------------------------------------------------

	// The admitted extremes of one lane, as float keys or ints; false when the lane is empty.
	bool FloatLaneKeys(const SConstantRange& r, u32 i, u32& lo, u32& hi)
	{
		u32 kl = Key(Lo(r, i)), kh = Key(Hi(r, i));
		if (!LoE(r, i))
		{
			if (Lo(r, i) == kPosInf)
				return false;
			kl = (Lo(r, i) & 0x7FFFFFFFu) == 0 ? Key(0) + 1 : kl + 1;
		}
		if (!HiE(r, i))
		{
			if (Hi(r, i) == kNegInf)
				return false;
			kh = (Hi(r, i) & 0x7FFFFFFFu) == 0 ? Key(0x80000000u) - 1 : kh - 1;
		}
		// Both zeros are one value: a lane admitting one admits the other.
		if (kl == Key(0))
			kl = Key(0x80000000u);
		if (kh == Key(0x80000000u))
			kh = Key(0);
		lo = kl;
		hi = kh;
		return kl <= kh;
	}

	bool IntLaneBounds(const SConstantRange& r, u32 i, s64& lo, s64& hi)
	{
		lo = (s64)(s32)Lo(r, i) + (LoE(r, i) ? 0 : 1);
		hi = (s64)(s32)Hi(r, i) - (HiE(r, i) ? 0 : 1);
		return lo <= hi;
	}

	enum EOperandShape
	{
		Shape_Any,		 // random range, random edges
		Shape_Singular,	 // single-valued in every lane (inclusive), often
		Shape_Single,	 // single-valued in every lane (inclusive), always
		Shape_Selector,	 // bool selector, sometimes all false or all true
		Shape_Index,	 // int lane indices around 0 .. 3
	};

	// A random non-empty range per lane: two ordered values from `value`, exclusive edges at the
	// given rate.
	template <typename TValue>
	SConstantRange RandomOrderedRange(SRng& rng, EValueKind kind, u32 exclusivePercent, TValue value)
	{
		SConstantRange r;
		for (u32 i = 0; i < 4; ++i)
		{
			for (;;)
			{
				u32 a = value(rng), b = rng.Chance(15) ? a : value(rng);
				if (kind == VK_Float ? BF(b) < BF(a) : (s32)b < (s32)a)
					std::swap(a, b);
				SetLane(r, i, a, rng.Chance(exclusivePercent) ? X : I, b, rng.Chance(exclusivePercent) ? X : I);
				u32 kl, kh;
				s64 lo, hi;
				if (kind == VK_Float ? FloatLaneKeys(r, i, kl, kh) : IntLaneBounds(r, i, lo, hi))
					break;
			}
		}
		return r;
	}

	SConstantRange RandomFloatRange(SRng& rng) { return RandomOrderedRange(rng, VK_Float, 30, RandomFloatBits); }
	SConstantRange RandomIntRange(SRng& rng)
	{
		return RandomOrderedRange(rng, VK_Int, 20, [](SRng& g) { return (u32)RandomInt(g); });
	}

	SConstantRange RandomBoolRange(SRng& rng)
	{
		SConstantRange r;
		for (u32 i = 0; i < 4; ++i)
		{
			const u32 pick = rng.Below(3);
			SetLane(r, i, pick == 2 ? kTrue : 0, I, pick == 0 ? 0 : kTrue, I);
		}
		return r;
	}

	SConstantRange RandomRange(SRng& rng, EValueKind kind, EOperandShape shape)
	{
		if (shape == Shape_Selector)
		{
			const u32 pick = rng.Below(10);
			if (pick == 0)
				return SConstantRange::kX32_0;
			if (pick == 1)
				return SConstantRange::kB32_true;
			return RandomBoolRange(rng);
		}
		if (shape == Shape_Index)
		{
			SConstantRange r;
			for (u32 i = 0; i < 4; ++i)
			{
				s32 a = (s32)rng.Below(6) - 1, b = (s32)rng.Below(6) - 1;
				if (b < a)
					std::swap(a, b);
				SetLane(r, i, (u32)a, rng.Chance(20) ? X : I, (u32)b, rng.Chance(20) ? X : I);
				s64 lo, hi;
				if (!IntLaneBounds(r, i, lo, hi))
					SetLane(r, i, (u32)a, I, (u32)a, I);
			}
			return r;
		}
		SConstantRange r = kind == VK_Float ? RandomFloatRange(rng) : kind == VK_Int ? RandomIntRange(rng) : RandomBoolRange(rng);
		if ((shape == Shape_Singular && rng.Chance(75)) || shape == Shape_Single)
		{
			for (u32 i = 0; i < 4; ++i)
			{
				u32 v = Lo(r, i);
				if (kind == VK_Float)
				{
					u32 kl, kh;
					FloatLaneKeys(r, i, kl, kh);
					v = Unkey(kl);
				}
				else if (kind == VK_Int && !LoE(r, i))
					v += 1;
				SetLane(r, i, v, I, v, I);
			}
		}
		return r;
	}

	u32 DrawValue(SRng& rng, EValueKind kind, const SConstantRange& r, u32 i)
	{
		if (kind == VK_Float)
		{
			u32 kl, kh;
			FloatLaneKeys(r, i, kl, kh);
			const u32 pick = rng.Below(100);
			u32 k;
			const u32 step = rng.Below(3);
			if (pick < 15)
				k = kh - kl < step ? kl : kl + step;
			else if (pick < 30)
				k = kh - kl < step ? kh : kh - step;
			else if (pick < 40 && kl <= Key(0) && Key(0) <= kh)
				k = rng.Chance(50) ? Key(0) : Key(0x80000000u);
			else if (pick < 55)
			{
				// A round value inside, when there is one.
				const float lo = BF(Unkey(kl)), hi = BF(Unkey(kh));
				const float c = std::floor(lo + (float)rng.Below(1000) / 999.0f * (hi - lo));
				k = (c >= lo && c <= hi) ? Key(FB(c)) : kl;
			}
			else
				k = kl + (u32)(((u64)rng.U32() * ((u64)kh - kl + 1)) >> 32);
			return Unkey(k);
		}
		if (kind == VK_Int)
		{
			s64 lo, hi;
			IntLaneBounds(r, i, lo, hi);
			const u32 pick = rng.Below(100);
			if (pick < 15)
				return (u32)(s32)lo;
			if (pick < 30)
				return (u32)(s32)hi;
			if (pick < 40 && lo <= 0 && hi >= 0)
				return 0;
			return (u32)(s32)(lo + (s64)((rng.Next() >> 11) % (u64)(hi - lo + 1)));
		}
		const u32 lo = Lo(r, i), hi = Hi(r, i);
		return lo == hi ? lo : (rng.Chance(50) ? lo : hi);
	}

	//------------------------------------------------------------------------
	// The operations
	//------------------------------------------------------------------------

	typedef SConstantRange (*TRangeFn)(const SConstantRange* in);
	// Scalar reference for one lane (lane-wise operations).
	typedef u32 (*TLaneFn)(u32 a, u32 b, u32 c);
	// Scalar reference over whole vectors (reductions and lane shuffles); `lanes` is the lane count.
	typedef void (*TVectorFn)(const u32 (*in)[4], u32 lanes, u32 out[4]);

	struct SOp
	{
		const char* m_Name;
		u32 m_Arity;
		EValueKind m_In[3];
		EOperandShape m_Shape[3];
		EValueKind m_Out;
		u32 m_Lanes;  // lanes drawn and checked
		TRangeFn m_Range;
		TLaneFn m_Lane;
		TVectorFn m_Vector;
		bool m_Tight;  // single-valued operands give the single scalar result
	};

	// Scalar references.
	u32 FAdd(u32 a, u32 b, u32) { return FB(BF(a) + BF(b)); }
	u32 FSub(u32 a, u32 b, u32) { return FB(BF(a) - BF(b)); }
	u32 FMul(u32 a, u32 b, u32) { return FB(BF(a) * BF(b)); }
	u32 FDiv(u32 a, u32 b, u32) { return FB(BF(a) / BF(b)); }
	u32 IAdd(u32 a, u32 b, u32) { return a + b; }
	u32 ISub(u32 a, u32 b, u32) { return a - b; }
	u32 IMul(u32 a, u32 b, u32) { return a * b; }
	u32 IDiv(u32 a, u32 b, u32)
	{
		if (b == 0)
			return 0;
		if (a == 0x80000000u && b == 0xFFFFFFFFu)
			return a;
		return (u32)((s32)a / (s32)b);
	}
	u32 IMod(u32 a, u32 b, u32)
	{
		if (b == 0 || (a == 0x80000000u && b == 0xFFFFFFFFu))
			return 0;
		return (u32)((s32)a % (s32)b);
	}
	s32 SignOf(float f) { return f < 0.0f ? -1 : 1; }

	// Convert as the script language defines it: float truncates and saturates, bool true is 1.
	s32 FloatToInt(u32 a)
	{
		const float f = BF(a);
		if (f != f || f <= -2147483648.0f)
			return INT32_MIN;
		if (f >= 2147483648.0f)
			return INT32_MAX;
		return (s32)f;
	}

	void VDot(const u32 (*in)[4], u32 lanes, u32 out[4])
	{
		float s = BF(in[0][0]) * BF(in[1][0]);
		for (u32 i = 1; i < lanes; ++i)
			s = s + BF(in[0][i]) * BF(in[1][i]);
		for (u32 i = 0; i < 4; ++i)
			out[i] = FB(s);
	}
	void VDotInt(const u32 (*in)[4], u32 lanes, u32 out[4])
	{
		u32 s = in[0][0] * in[1][0];
		for (u32 i = 1; i < lanes; ++i)
			s += in[0][i] * in[1][i];
		for (u32 i = 0; i < 4; ++i)
			out[i] = s;
	}
	void VLengthSq(const u32 (*in)[4], u32 lanes, u32 out[4])
	{
		const u32 same[2][4] = {{in[0][0], in[0][1], in[0][2], in[0][3]}, {in[0][0], in[0][1], in[0][2], in[0][3]}};
		VDot(same, lanes, out);
	}
	void VLengthSqInt(const u32 (*in)[4], u32 lanes, u32 out[4])
	{
		const u32 same[2][4] = {{in[0][0], in[0][1], in[0][2], in[0][3]}, {in[0][0], in[0][1], in[0][2], in[0][3]}};
		VDotInt(same, lanes, out);
	}
	// The extreme coordinate of v after any rotation: +-|v| (checked as the negative one on lanes
	// 0 and 2, the positive one on lanes 1 and 3).
	void VFullRotation(const u32 (*in)[4], u32 lanes, u32 out[4])
	{
		VLengthSq(in, lanes, out);
		const float len = sqrtf(BF(out[0]));
		for (u32 i = 0; i < 4; ++i)
			out[i] = FB((i & 1) ? len : -len);
	}
	void VPermute(const u32 (*in)[4], u32 lanes, u32 out[4])
	{
		for (u32 k = 0; k < 4; ++k)
		{
			const s32 idx = (s32)in[1][k];
			out[k] = in[0][idx < 0 ? 0 : (idx > (s32)lanes - 1 ? (s32)lanes - 1 : idx)];
		}
	}
	void VAll(const u32 (*in)[4], u32 lanes, u32 out[4])
	{
		bool all = true;
		for (u32 i = 0; i < lanes; ++i)
			all = all && in[0][i] != 0;
		for (u32 i = 0; i < 4; ++i)
			out[i] = all ? kTrue : 0;
	}
	void VAny(const u32 (*in)[4], u32 lanes, u32 out[4])
	{
		bool any = false;
		for (u32 i = 0; i < lanes; ++i)
			any = any || in[0][i] != 0;
		for (u32 i = 0; i < 4; ++i)
			out[i] = any ? kTrue : 0;
	}
	// Union: lanes 0 and 1 take the lhs value, lanes 2 and 3 the rhs value.
	void VUnion(const u32 (*in)[4], u32, u32 out[4])
	{
		for (u32 i = 0; i < 4; ++i)
			out[i] = i < 2 ? in[0][i] : in[1][i];
	}

	const EBaseTypeID F4 = BaseType_Float4, I4 = BaseType_Int4, B4 = BaseType_Bool4;
	const EBaseTypeID F3 = BaseType_Float3, I3 = BaseType_Int3, B3 = BaseType_Bool3;
	const EBaseTypeID Q = BaseType_Quaternion;
	const Range::ENaNOptions L = Range::NaN_PreferLHS, R = Range::NaN_PreferRHS;

#define RANGE(expr) [](const SConstantRange* in) -> SConstantRange { return expr; }
#define LANE(expr) [](u32 a, u32 b, u32 c) -> u32 { (void)a, (void)b, (void)c; return expr; }
#define OP1(name, kin, kout, range, lane) {name, 1, {kin, kin, kin}, {Shape_Any, Shape_Any, Shape_Any}, kout, 4, RANGE(range), LANE(lane), nullptr, true}
#define OP2(name, kin, kout, range, lane) {name, 2, {kin, kin, kin}, {Shape_Any, Shape_Any, Shape_Any}, kout, 4, RANGE(range), LANE(lane), nullptr, true}
#define OP2S(name, kin, s0, s1, range, lane) {name, 2, {kin, kin, kin}, {s0, s1, Shape_Any}, kin, 4, RANGE(range), LANE(lane), nullptr, true}

	const SOp kOps[] = {
		// Arithmetic
		OP2("AddF", VK_Float, VK_Float, Range::Add(in[0], in[1], F4, L), FAdd(a, b, 0)),
		OP2("AddF_PreferRHS", VK_Float, VK_Float, Range::Add(in[0], in[1], F4, R), FAdd(a, b, 0)),
		OP2("AddI", VK_Int, VK_Int, Range::Add(in[0], in[1], I4, L), IAdd(a, b, 0)),
		OP2("SubF", VK_Float, VK_Float, Range::Sub(in[0], in[1], F4, L), FSub(a, b, 0)),
		OP2("SubF_PreferRHS", VK_Float, VK_Float, Range::Sub(in[0], in[1], F4, R), FSub(a, b, 0)),
		OP2("SubI", VK_Int, VK_Int, Range::Sub(in[0], in[1], I4, L), ISub(a, b, 0)),
		OP1("NegF", VK_Float, VK_Float, Range::Neg(in[0], F4), a ^ 0x80000000u),
		OP1("NegI", VK_Int, VK_Int, Range::Neg(in[0], I4), 0u - a),
		OP2("MulF", VK_Float, VK_Float, Range::Mul(in[0], in[1], F4, L), FMul(a, b, 0)),
		OP2("MulF_PreferRHS", VK_Float, VK_Float, Range::Mul(in[0], in[1], F4, R), FMul(a, b, 0)),
		OP2("MulQ", VK_Float, VK_Float, Range::Mul(in[0], in[1], Q, L), FMul(a, b, 0)),
		OP2("MulI", VK_Int, VK_Int, Range::Mul(in[0], in[1], I4, L), IMul(a, b, 0)),
		OP2("DivF", VK_Float, VK_Float, Range::Div(in[0], in[1], F4, L), FDiv(a, b, 0)),
		OP2("DivI", VK_Int, VK_Int, Range::Div(in[0], in[1], I4, L), IDiv(a, b, 0)),
		OP1("RcpF", VK_Float, VK_Float, Range::Rcp(in[0], F4), FB(1.0f / BF(a))),
		OP2("ModF", VK_Float, VK_Float, Range::Mod(in[0], in[1], F4, L), FB(fmodf(BF(a), BF(b)))),
		OP2("ModI", VK_Int, VK_Int, Range::Mod(in[0], in[1], I4, L), IMod(a, b, 0)),
		OP1("AbsF", VK_Float, VK_Float, Range::Abs(in[0], F4), a & 0x7FFFFFFFu),
		OP1("AbsQ", VK_Float, VK_Float, Range::Abs(in[0], Q), a & 0x7FFFFFFFu),
		OP1("AbsI", VK_Int, VK_Int, Range::Abs(in[0], I4), (s32)a < 0 ? 0u - a : a),
		OP1("SignF", VK_Float, VK_Float, Range::Sign(in[0], F4), FB((float)SignOf(BF(a)))),
		OP1("SignQ", VK_Float, VK_Float, Range::Sign(in[0], Q), FB((float)SignOf(BF(a)))),
		OP1("SignI", VK_Int, VK_Int, Range::Sign(in[0], I4), (s32)a < 0 ? 0xFFFFFFFFu : 1u),
		{"LerpF", 3, {VK_Float, VK_Float, VK_Float}, {Shape_Any, Shape_Any, Shape_Any}, VK_Float, 4,
		 RANGE(Range::Lerp(in[0], in[1], in[2], F4)), LANE(FB(BF(a) + (BF(b) - BF(a)) * BF(c))), nullptr, true},
		{"LerpI", 3, {VK_Int, VK_Int, VK_Int}, {Shape_Any, Shape_Any, Shape_Any}, VK_Int, 4,
		 RANGE(Range::Lerp(in[0], in[1], in[2], I4)), LANE(a + (b - a) * c), nullptr, true},
		{"SelectF", 3, {VK_Float, VK_Float, VK_Bool}, {Shape_Any, Shape_Any, Shape_Selector}, VK_Float, 4,
		 RANGE(Range::Select(in[0], in[1], in[2], F4)), LANE(c ? b : a), nullptr, true},
		{"SelectI", 3, {VK_Int, VK_Int, VK_Bool}, {Shape_Any, Shape_Any, Shape_Selector}, VK_Int, 4,
		 RANGE(Range::Select(in[0], in[1], in[2], I4)), LANE(c ? b : a), nullptr, true},
		{"PermuteF3", 2, {VK_Float, VK_Int, VK_Int}, {Shape_Any, Shape_Index, Shape_Any}, VK_Float, 3,
		 RANGE(Range::Permute(in[0], in[1], F3)), nullptr, VPermute, true},
		{"PermuteI4", 2, {VK_Int, VK_Int, VK_Int}, {Shape_Any, Shape_Index, Shape_Any}, VK_Int, 4,
		 RANGE(Range::Permute(in[0], in[1], I4)), nullptr, VPermute, true},
		// Bitwise
		OP1("BitNotI", VK_Int, VK_Int, Range::BitNot(in[0], I4), ~a),
		OP1("BitNotB", VK_Bool, VK_Bool, Range::BitNot(in[0], B4), ~a),
		OP2S("BitAndI", VK_Int, Shape_Singular, Shape_Singular, Range::BitAnd(in[0], in[1], I4), a & b),
		OP2S("BitAndB", VK_Bool, Shape_Any, Shape_Singular, Range::BitAnd(in[0], in[1], B4), a & b),
		OP2S("BitOrI", VK_Int, Shape_Singular, Shape_Singular, Range::BitOr(in[0], in[1], I4), a | b),
		OP2S("BitOrB", VK_Bool, Shape_Any, Shape_Singular, Range::BitOr(in[0], in[1], B4), a | b),
		OP2S("BitXorI", VK_Int, Shape_Singular, Shape_Singular, Range::BitXor(in[0], in[1], I4), a ^ b),
		OP2S("BitSLLI", VK_Int, Shape_Singular, Shape_Singular, Range::BitSLL(in[0], in[1], I4), a << (b & 31)),
		OP2S("BitSLRI", VK_Int, Shape_Any, Shape_Singular, Range::BitSLR(in[0], in[1], I4), a >> (b & 31)),
		OP2S("BitSARI", VK_Int, Shape_Singular, Shape_Singular, Range::BitSAR(in[0], in[1], I4),
			 (u32)((s32)a >> (b & 31))),
		// Bound selection and comparisons
		OP2("MinF", VK_Float, VK_Float, Range::Min(in[0], in[1], F4), BF(a) < BF(b) ? a : b),
		OP2("MinI", VK_Int, VK_Int, Range::Min(in[0], in[1], I4), (s32)a < (s32)b ? a : b),
		OP2("MaxF", VK_Float, VK_Float, Range::Max(in[0], in[1], F4), BF(a) > BF(b) ? a : b),
		OP2("MaxI", VK_Int, VK_Int, Range::Max(in[0], in[1], I4), (s32)a > (s32)b ? a : b),
		{"UnionF", 2, {VK_Float, VK_Float, VK_Float}, {Shape_Any, Shape_Any, Shape_Any}, VK_Float, 4,
		 RANGE(Range::Union(in[0], in[1], F4, false)), nullptr, VUnion, false},
		{"UnionI", 2, {VK_Int, VK_Int, VK_Int}, {Shape_Any, Shape_Any, Shape_Any}, VK_Int, 4,
		 RANGE(Range::Union(in[0], in[1], I4, false)), nullptr, VUnion, false},
		{"ClampF", 3, {VK_Float, VK_Float, VK_Float}, {Shape_Any, Shape_Any, Shape_Any}, VK_Float, 4,
		 RANGE(Range::Clamp(in[0], in[1], in[2], F4)),
		 LANE(BF(BF(a) > BF(b) ? a : b) < BF(c) ? (BF(a) > BF(b) ? a : b) : c), nullptr, true},
		{"ClampI", 3, {VK_Int, VK_Int, VK_Int}, {Shape_Any, Shape_Any, Shape_Any}, VK_Int, 4,
		 RANGE(Range::Clamp(in[0], in[1], in[2], I4)),
		 LANE((s32)((s32)a > (s32)b ? a : b) < (s32)c ? ((s32)a > (s32)b ? a : b) : c), nullptr, true},
		// Two-operand clamp: the limits are the bounds of one range (single values here, so that
		// the scalar limits are those bounds).
		{"Clamp2F", 3, {VK_Float, VK_Float, VK_Float}, {Shape_Any, Shape_Single, Shape_Single}, VK_Float, 4,
		 RANGE(Range::Clamp(in[0], SConstantRange(in[1].m_BoundMin, in[2].m_BoundMax), F4)),
		 LANE(BF(BF(a) > BF(b) ? a : b) < BF(c) ? (BF(a) > BF(b) ? a : b) : c), nullptr, true},
		{"Clamp2I", 3, {VK_Int, VK_Int, VK_Int}, {Shape_Any, Shape_Single, Shape_Single}, VK_Int, 4,
		 RANGE(Range::Clamp(in[0], SConstantRange(in[1].m_BoundMin, in[2].m_BoundMax), I4)),
		 LANE((s32)((s32)a > (s32)b ? a : b) < (s32)c ? ((s32)a > (s32)b ? a : b) : c), nullptr, true},
		OP2("StepF", VK_Float, VK_Float, Range::Step(in[0], in[1], F4), BF(a) >= BF(b) ? FB(1.0f) : 0u),
		OP2("StepI", VK_Int, VK_Float, Range::Step(in[0], in[1], I4), (s32)a >= (s32)b ? FB(1.0f) : 0u),
		OP2("CmpEQF", VK_Float, VK_Bool, Range::CmpEQ(in[0], in[1], F4), BF(a) == BF(b) ? kTrue : 0),
		OP2("CmpNEF", VK_Float, VK_Bool, Range::CmpNE(in[0], in[1], F4), BF(a) != BF(b) ? kTrue : 0),
		OP2("CmpLTF", VK_Float, VK_Bool, Range::CmpLT(in[0], in[1], F4), BF(a) < BF(b) ? kTrue : 0),
		OP2("CmpLEF", VK_Float, VK_Bool, Range::CmpLE(in[0], in[1], F4), BF(a) <= BF(b) ? kTrue : 0),
		OP2("CmpGTF", VK_Float, VK_Bool, Range::CmpGT(in[0], in[1], F4), BF(a) > BF(b) ? kTrue : 0),
		OP2("CmpGEF", VK_Float, VK_Bool, Range::CmpGE(in[0], in[1], F4), BF(a) >= BF(b) ? kTrue : 0),
		OP2("CmpEQI", VK_Int, VK_Bool, Range::CmpEQ(in[0], in[1], I4), a == b ? kTrue : 0),
		OP2("CmpNEI", VK_Int, VK_Bool, Range::CmpNE(in[0], in[1], I4), a != b ? kTrue : 0),
		OP2("CmpLTI", VK_Int, VK_Bool, Range::CmpLT(in[0], in[1], I4), (s32)a < (s32)b ? kTrue : 0),
		OP2("CmpLEI", VK_Int, VK_Bool, Range::CmpLE(in[0], in[1], I4), (s32)a <= (s32)b ? kTrue : 0),
		OP2("CmpGTI", VK_Int, VK_Bool, Range::CmpGT(in[0], in[1], I4), (s32)a > (s32)b ? kTrue : 0),
		OP2("CmpGEI", VK_Int, VK_Bool, Range::CmpGE(in[0], in[1], I4), (s32)a >= (s32)b ? kTrue : 0),
		{"AllB3", 1, {VK_Bool, VK_Bool, VK_Bool}, {Shape_Any, Shape_Any, Shape_Any}, VK_Bool, 3,
		 RANGE(Range::All(in[0], B3)), nullptr, VAll, true},
		{"AnyB3", 1, {VK_Bool, VK_Bool, VK_Bool}, {Shape_Any, Shape_Any, Shape_Any}, VK_Bool, 3,
		 RANGE(Range::Any(in[0], B3)), nullptr, VAny, true},
		// Casts
		OP1("ConvertFI", VK_Float, VK_Int, Range::Convert(in[0], F4, I4), (u32)FloatToInt(a)),
		OP1("ConvertFB", VK_Float, VK_Bool, Range::Convert(in[0], F4, B4), FloatToInt(a) != 0 ? kTrue : 0),
		OP1("ConvertIF", VK_Int, VK_Float, Range::Convert(in[0], I4, F4), FB((float)(s32)a)),
		OP1("ConvertIB", VK_Int, VK_Bool, Range::Convert(in[0], I4, B4), a != 0 ? kTrue : 0),
		OP1("ConvertBI", VK_Bool, VK_Int, Range::Convert(in[0], B4, I4), a != 0 ? 1u : 0u),
		OP1("ConvertBF", VK_Bool, VK_Float, Range::Convert(in[0], B4, F4), a != 0 ? FB(1.0f) : 0u),
		OP1("ReinterpretFI", VK_Float, VK_Int, Range::Reinterpret(in[0], I4), a),
		OP1("ReinterpretIF", VK_Int, VK_Float, Range::Reinterpret(in[0], F4), a),
		// Functions
		OP1("CeilF", VK_Float, VK_Float, Range::Ceil(in[0], F4), FB(ceilf(BF(a)))),
		OP1("FloorF", VK_Float, VK_Float, Range::Floor(in[0], F4), FB(floorf(BF(a)))),
		OP1("TruncF", VK_Float, VK_Float, Range::Trunc(in[0], F4), FB(truncf(BF(a)))),
		OP1("RoundF", VK_Float, VK_Float, Range::Round(in[0], F4), FB(rintf(BF(a)))),
		OP1("FracF", VK_Float, VK_Float, Range::Frac(in[0], F4), FB(BF(a) - floorf(BF(a)))),
		OP1("FracSignF", VK_Float, VK_Float, Range::FracSign(in[0], F4), FB(fmodf(BF(a), 1.0f))),
		OP1("SqrtF", VK_Float, VK_Float, Range::Sqrt(in[0], F4), FB(sqrtf(fabsf(BF(a))))),
		OP1("RSqrtF", VK_Float, VK_Float, Range::RSqrt(in[0], F4), FB(1.0f / sqrtf(fabsf(BF(a))))),
		OP1("CbrtF", VK_Float, VK_Float, Range::Cbrt(in[0], F4), FB(powf(fabsf(BF(a)), BF(0x3EAAAAABu)))),
		OP1("ExpF", VK_Float, VK_Float, Range::Exp(in[0], F4), FB(expf(BF(a)))),
		OP1("Exp2F", VK_Float, VK_Float, Range::Exp2(in[0], F4), FB(exp2f(BF(a)))),
		OP1("LogF", VK_Float, VK_Float, Range::Log(in[0], F4), FB(logf(fabsf(BF(a))))),
		OP1("Log2F", VK_Float, VK_Float, Range::Log2(in[0], F4), FB(logf(fabsf(BF(a))) / BF(0x3F317218u))),
		{"DotF3", 2, {VK_Float, VK_Float, VK_Float}, {Shape_Any, Shape_Any, Shape_Any}, VK_Float, 3,
		 RANGE(Range::Dot(in[0], in[1], F3)), nullptr, VDot, true},
		{"DotI3", 2, {VK_Int, VK_Int, VK_Int}, {Shape_Any, Shape_Any, Shape_Any}, VK_Int, 3,
		 RANGE(Range::Dot(in[0], in[1], I3)), nullptr, VDotInt, true},
		{"LengthSqF3", 1, {VK_Float, VK_Float, VK_Float}, {Shape_Any, Shape_Any, Shape_Any}, VK_Float, 3,
		 RANGE(Range::LengthSq(in[0], F3)), nullptr, VLengthSq, true},
		{"LengthSqI3", 1, {VK_Int, VK_Int, VK_Int}, {Shape_Any, Shape_Any, Shape_Any}, VK_Int, 3,
		 RANGE(Range::LengthSq(in[0], I3)), nullptr, VLengthSqInt, true},
		{"FullRotationF3", 1, {VK_Float, VK_Float, VK_Float}, {Shape_Any, Shape_Any, Shape_Any}, VK_Float, 3,
		 RANGE(Range::FullRotation(in[0], F3)), nullptr, VFullRotation, false},
	};

	std::string OpName(const testing::TestParamInfo<u32>& info) { return kOps[info.param].m_Name; }

	// Evaluates the scalar reference on one draw.
	void Evaluate(const SOp& op, const u32 (*values)[4], u32 out[4])
	{
		if (op.m_Vector)
			op.m_Vector(values, op.m_Lanes, out);
		else
			for (u32 i = 0; i < 4; ++i)
				out[i] = op.m_Lane(values[0][i], values[1][i], values[2][i]);
	}

	class RangeSoundness : public testing::TestWithParam<u32>
	{
	};

	TEST_P(RangeSoundness, ResultsOfValuesInsideTheOperandsLieInTheRange)
	{
		const SOp& op = kOps[GetParam()];
		SRng rng = {0x5EED0000ull + GetParam() * 7919ull};
		const u32 kRangeSets = 2000;
		const u32 kDraws = 1000000 / (kRangeSets * op.m_Lanes) + 1;
		u64 checked = 0, violations = 0;
		for (u32 set = 0; set < kRangeSets; ++set)
		{
			SConstantRange in[3];
			for (u32 k = 0; k < op.m_Arity; ++k)
				in[k] = RandomRange(rng, op.m_In[k], op.m_Shape[k]);
			const SConstantRange result = op.m_Range(in);
			for (u32 d = 0; d < kDraws; ++d)
			{
				u32 values[3][4] = {};
				for (u32 k = 0; k < op.m_Arity; ++k)
					for (u32 i = 0; i < 4; ++i)
						values[k][i] = DrawValue(rng, op.m_In[k], in[k], i);
				u32 out[4];
				Evaluate(op, values, out);
				for (u32 i = 0; i < op.m_Lanes; ++i)
				{
					if (op.m_Out == VK_Float && (out[i] & 0x7FFFFFFFu) > 0x7F800000u)
						continue;  // NaN results are outside the model
					++checked;
					if (Admits(op.m_Out, result, i, out[i]))
						continue;
					if (++violations <= 5)
					{
						std::string operands;
						for (u32 k = 0; k < op.m_Arity; ++k)
							operands += "\n  operand " + std::to_string(k) + ": " + Lane(op.m_In[k], in[k], i) +
										" value " + Value(op.m_In[k], values[k][i]);
						ADD_FAILURE() << op.m_Name << " lane " << i << operands << "\n  result "
									  << Value(op.m_Out, out[i]) << " outside " << Lane(op.m_Out, result, i);
					}
				}
			}
		}
		EXPECT_GE(checked, 500000u);
		EXPECT_EQ(0u, violations) << op.m_Name << ": " << violations << " violations in " << checked << " values";
	}

	// Widenings the operations document for single values: int sums that overflow give the full int
	// range; a float zero may be either zero (its reciprocal, a quotient by it and its bits hold both
	// signs; +0.0 against -0.0 may compare either way); a logical shift of a negative int gives every
	// shifted pattern; int quotients are not tracked; a quaternion range never counts as all
	// positive, so its absolute value and sign keep both sides.
	bool Overflows(s64 v) { return v != (s64)(s32)v; }
	bool DocumentedWidening(const std::string& name, const u32 (*v)[4], u32 lane)
	{
		const u32 a = v[0][lane], b = v[1][lane], c = v[2][lane];
		const bool zeroA = (a & 0x7FFFFFFFu) == 0, zeroB = (b & 0x7FFFFFFFu) == 0;
		if (name == "AddI")
			return Overflows((s64)(s32)a + (s32)b);
		if (name == "SubI")
			return Overflows((s64)(s32)a - (s32)b);
		if (name == "LerpI")
			return Overflows((s64)(s32)b - (s32)a) || Overflows((s64)(s32)(b - a) * (s32)c) ||
				   Overflows((s64)(s32)a + (s32)((b - a) * c));
		if (name == "DotI3" || name == "LengthSqI3")
		{
			const u32 k = name == "DotI3" ? 1 : 0;
			s64 sum = 0;
			for (u32 i = 0; i < 3; ++i)
			{
				const s64 p = (s64)(s32)v[0][i] * (s32)v[k][i];
				sum += p;
				if (Overflows(p) || Overflows(sum))
					return true;
			}
			return false;
		}
		if (name == "DivI" || name == "AbsQ" || name == "SignQ")
			return true;
		if (name == "RcpF" || name == "ReinterpretFI")
			return zeroA;
		if (name == "DivF")
			return zeroB;
		if (name == "CmpEQF" || name == "CmpNEF")
			return zeroA && zeroB && a != b;
		if (name == "BitSLRI")
			return (s32)a < 0 && (b & 31) != 0;
		return false;
	}

	TEST_P(RangeSoundness, SingleValuedOperandsGiveTheScalarResult)
	{
		const SOp& op = kOps[GetParam()];
		if (!op.m_Tight)
			GTEST_SKIP() << op.m_Name << " is not a single-valued operation";
		// Lane-wise operations get the same value in every lane: their sign tests (AllPositive and
		// AllNegative) look at the whole vector. Shuffles and reductions get distinct lanes.
		const bool distinctLanes = op.m_Vector && op.m_Vector != VLengthSq && op.m_Vector != VLengthSqInt;
		SRng rng = {0x71647400ull + GetParam()};
		u32 mismatches = 0;
		for (u32 n = 0; n < 20000; ++n)
		{
			SConstantRange in[3];
			u32 values[3][4] = {};
			for (u32 k = 0; k < op.m_Arity; ++k)
			{
				const SConstantRange r = RandomRange(rng, op.m_In[k], op.m_Shape[k] == Shape_Index ? Shape_Index : Shape_Any);
				for (u32 i = 0; i < 4; ++i)
				{
					const u32 v = (i == 0 || distinctLanes) ? DrawValue(rng, op.m_In[k], r, i) : values[k][0];
					values[k][i] = v;
					SetLane(in[k], i, v, I, v, I);
				}
			}
			u32 out[4];
			Evaluate(op, values, out);
			const SConstantRange result = op.m_Range(in);
			for (u32 i = 0; i < op.m_Lanes; ++i)
			{
				if (op.m_Out == VK_Float && (out[i] & 0x7FFFFFFFu) > 0x7F800000u)
					continue;
				const bool exact = LoE(result, i) == I && HiE(result, i) == I &&
								   (op.m_Out == VK_Float ? (BF(Lo(result, i)) == BF(out[i]) && BF(Hi(result, i)) == BF(out[i]))
														 : (Lo(result, i) == out[i] && Hi(result, i) == out[i]));
				if (exact)
					continue;
				if (DocumentedWidening(op.m_Name, values, i) && Admits(op.m_Out, result, i, out[i]))
					continue;
				if (++mismatches <= 5)
				{
					std::string operands;
					for (u32 k = 0; k < op.m_Arity; ++k)
						operands += " " + Value(op.m_In[k], values[k][i]);
					ADD_FAILURE() << op.m_Name << " of" << operands << ": scalar " << Value(op.m_Out, out[i])
								  << ", range " << Lane(op.m_Out, result, i);
				}
			}
		}
		EXPECT_EQ(0u, mismatches);
	}

	INSTANTIATE_TEST_SUITE_P(Ops, RangeSoundness, testing::Range(0u, (u32)QZ_ARRAY_COUNT(kOps)), OpName);
}
