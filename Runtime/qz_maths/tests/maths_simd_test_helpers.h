// Helpers shared by the SIMD kernel tests: bit casts, sampled inputs, aligned
// buffers and the check that a stream gives the four-lane form's bits.
#pragma once

#include "qz_maths/simd/simd_sse.h"
#include "qz_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace QuarzelFX
{
	namespace TestSimd
	{
		inline u32 Bits(float f)
		{
			u32 u;
			memcpy(&u, &f, 4);
			return u;
		}
		inline float FromBits(u32 u)
		{
			float f;
			memcpy(&f, &u, 4);
			return f;
		}

		// A float buffer with 64 spare bytes in front, so `At(offset)` can start at any
		// 4-byte offset from a 64-byte boundary.
		struct SBuffer
		{
			std::vector<float> m_Storage;
			float* m_Data;
			SBuffer(u32 count, u32 offsetFloats) : m_Storage(count + 32)
			{
				float* p = m_Storage.data();
				while ((ureg)p % 64)
					++p;
				m_Data = p + offsetFloats;
			}
		};

		// Specials (zeros, denormals, infinities, NaNs, integers) first, then values drawn
		// by `draw`.
		inline std::vector<float> Inputs(u32 count, const std::function<float(std::mt19937&)>& draw, u32 seed = 1)
		{
			static const u32 kSpecials[] = {0x00000000u, 0x80000000u, 0x00000001u, 0x80400000u, 0x7F800000u,
			                                0xFF800000u, 0x7FC00000u, 0xFFC00000u, 0x3F800000u, 0xBF800000u,
			                                0x40000000u, 0x3F000000u, 0x7F7FFFFFu, 0xFF7FFFFFu, 0x4B000000u};
			std::vector<float> v;
			std::mt19937 rng(seed);
			for (u32 i = 0; i < count; ++i)
				v.push_back(i < QZ_ARRAY_COUNT(kSpecials) ? FromBits(kSpecials[i]) : draw(rng));
			return v;
		}

		// Float4 of lanes [i, i + 4) of `v` (missing lanes repeat the last one).
		inline SIMD_SSE::Float4 Lanes4(const std::vector<float>& v, size_t i)
		{
			float l[4];
			for (int k = 0; k < 4; ++k)
				l[k] = v[std::min(i + k, v.size() - 1)];
			return SIMD_SSE::Float4::LoadUnaligned(l);
		}

		inline float Lane(SIMD_SSE::Float4 v, int i)
		{
			float l[4];
			v.AsFloat4(l);
			return l[i];
		}

		// Expect `got` to hold the bits of `want`, element by element. NaNs match any
		// NaN: which operand's NaN a commutative operation passes on depends on the
		// order the compiler chose for that inlined copy.
		inline bool SameBits(float a, float b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); }
		inline void ExpectSameBits(const float* want, const float* got, u32 count, const char* what)
		{
			u32 failures = 0;
			for (u32 i = 0; i < count && failures < 5; ++i)
				if (!SameBits(want[i], got[i]))
				{
					++failures;
					ADD_FAILURE() << what << " element " << i << ": want " << std::hex << Bits(want[i]) << " got "
					              << Bits(got[i]);
				}
		}
	} // namespace TestSimd
} // namespace QuarzelFX
