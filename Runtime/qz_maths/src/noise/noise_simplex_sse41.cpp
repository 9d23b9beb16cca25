//----------------------------------------------------------------------------
// noise_simplex_sse41.cpp - simplex noise and its gradient. Each corner k of
// the simplex around a point contributes t^4 * (g . p) when its falloff
// t = r0 - |p|^2 is positive; the value is the output scale times the sum.
// The gradient is the analytic derivative of the same sum.
//----------------------------------------------------------------------------
#include "qz_maths/noise/noise_simplex.h"
#include "noise_permutation_internal.h"
#include "qz_maths/simd/simd_sse.h"
#include "../simd/simd_sse_stream_internal.h"

namespace QuarzelFX
{
	namespace Noise
	{
		const u8 kNoisePermutations[513] = {QZ_NOISE_PERMUTATION_513};

		const s32 kOrder3_Lookup_I[8][2][3] = {
		    {{1, 0, 0}, {1, 1, 0}}, {{0, 1, 0}, {0, 1, 1}}, {{0, 0, 1}, {1, 0, 1}}, {{0, 0, 1}, {0, 1, 1}},
		    {{1, 0, 0}, {1, 1, 0}}, {{0, 1, 0}, {1, 1, 0}}, {{1, 0, 0}, {1, 0, 1}}, {{0, 0, 1}, {0, 1, 1}},
		};
		const float kOrder3_Lookup_FX3[8][2][3] = {
		    {{-0.8333333f, 0.16666667f, 0.16666667f}, {-0.6666666f, -0.6666666f, 0.33333334f}},
		    {{0.16666667f, -0.8333333f, 0.16666667f}, {0.33333334f, -0.6666666f, -0.6666666f}},
		    {{0.16666667f, 0.16666667f, -0.8333333f}, {-0.6666666f, 0.33333334f, -0.6666666f}},
		    {{0.16666667f, 0.16666667f, -0.8333333f}, {0.33333334f, -0.6666666f, -0.6666666f}},
		    {{-0.8333333f, 0.16666667f, 0.16666667f}, {-0.6666666f, -0.6666666f, 0.33333334f}},
		    {{0.16666667f, -0.8333333f, 0.16666667f}, {-0.6666666f, -0.6666666f, 0.33333334f}},
		    {{-0.8333333f, 0.16666667f, 0.16666667f}, {-0.6666666f, 0.33333334f, -0.6666666f}},
		    {{0.16666667f, 0.16666667f, -0.8333333f}, {0.33333334f, -0.6666666f, -0.6666666f}},
		};

		namespace
		{
			const float kF2 = 0.3660254f, kG2 = 0.21132487f;
			const float kF3 = 0.33333334f, kG3 = 0.16666667f;
			const float kF4 = 0.309017f, kG4 = 0.1381966f;
			const float kScale1 = 0.395f, kScale1Four = 0.395061f, kScale2 = 40.0f, kScale3 = 32.0f, kScale4 = 27.0f;

			// 4D rank rule: a coordinate beats another when greater, the later one winning ties.
			struct SOrder4Table
			{
				u32 m_Ranks[64][4];
				constexpr SOrder4Table() : m_Ranks()
				{
					for (u32 bits = 0; bits < 64; ++bits)
					{
						const u32 b0 = bits & 1, b1 = (bits >> 1) & 1, b2 = (bits >> 2) & 1, b3 = (bits >> 3) & 1,
						          b4 = (bits >> 4) & 1, b5 = (bits >> 5) & 1;
						const u32 r[4] = {b0 + b3 + b4, (1 - b0) + b1 + b5, (1 - b1) + (1 - b3) + b2,
						                  (1 - b2) + (1 - b4) + (1 - b5)};
						u32 seen = 0;
						for (u32 k = 0; k < 4; ++k)
							seen |= 1u << r[k];
						if (seen != 0xF)
							continue; // contradictory comparisons: not reachable
						for (u32 k = 0; k < 4; ++k)
							m_Ranks[bits][k] = r[k];
					}
				}
			};
			constexpr SOrder4Table kOrder4Table;
			using SIMD_SSE::Float4;

			QZ_FORCEINLINE float FloorF(float x) { return _mm_cvtss_f32(SIMD_SSE::Isa::Floor(_mm_set_ss(x))); }
			QZ_FORCEINLINE s32 Wrap(float cell) { return SIMD_SSE::Isa::TruncateToIntSS(_mm_set_ss(cell)) & 255; }
			QZ_FORCEINLINE u32 P(u32 i) { return kNoisePermutations[i]; }

			// Gradient vectors (the dot-product rules of each dimension, as vectors).
			QZ_FORCEINLINE float Grad1(u32 h) { return (h & 8) ? -(float)((h & 7) + 1) : (float)((h & 7) + 1); }
			QZ_FORCEINLINE void Grad2(u32 h, float g[2])
			{
				const float su = (h & 1) ? -1.0f : 1.0f, sv = (h & 2) ? -2.0f : 2.0f;
				const bool swap = (h & 4) != 0;
				g[0] = swap ? sv : su;
				g[1] = swap ? su : sv;
			}
			QZ_FORCEINLINE void Grad3(u32 h, float g[3])
			{
				h &= 15;
				g[0] = g[1] = g[2] = 0.0f;
				const int u = h < 8 ? 0 : 1;
				const int v = h < 4 ? 1 : (h == 12 || h == 14) ? 0 : 2;
				g[u] += (h & 1) ? -1.0f : 1.0f;
				g[v] += (h & 2) ? -1.0f : 1.0f;
			}
			QZ_FORCEINLINE void Grad4(u32 h, float g[4])
			{
				h &= 31;
				g[0] = g[1] = g[2] = g[3] = 0.0f;
				g[h < 24 ? 0 : 1] += (h & 1) ? -1.0f : 1.0f;
				g[h < 16 ? 1 : 2] += (h & 2) ? -1.0f : 1.0f;
				g[h < 8 ? 2 : 3] += (h & 4) ? -1.0f : 1.0f;
			}
			// The dot products, in the order of the rules: (+-u) + (+-v) [+ (+-w)].
			QZ_FORCEINLINE float Dot2(u32 h, float x, float y)
			{
				const float u = (h & 4) ? y : x, v = (h & 4) ? x : y;
				return ((h & 1) ? -u : u) + ((h & 2) ? -2.0f * v : 2.0f * v);
			}
			QZ_FORCEINLINE float Dot3(u32 h, const float p[3])
			{
				h &= 15;
				const float u = h < 8 ? p[0] : p[1];
				const float v = h < 4 ? p[1] : (h == 12 || h == 14) ? p[0] : p[2];
				return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
			}
			QZ_FORCEINLINE float Dot4(u32 h, const float p[4])
			{
				h &= 31;
				const float u = h < 24 ? p[0] : p[1], v = h < 16 ? p[1] : p[2], w = h < 8 ? p[2] : p[3];
				return (((h & 1) ? -u : u) + ((h & 2) ? -v : v)) + ((h & 4) ? -w : w);
			}

			// One corner: adds t^4 (g.p) to `value` and, when `grad` is given, the derivative
			// t^4 g - 8 t^3 (g.p) p.
			template <int N> QZ_FORCEINLINE void Corner(float r0, const float p[N], u32 h, float& value, float* grad)
			{
				float len2 = p[0] * p[0];
				for (int k = 1; k < N; ++k)
					len2 = len2 + p[k] * p[k];
				const float t = r0 - len2;
				if (!(t > 0.0f))
					return;
				const float t2 = t * t, t4 = t2 * t2;
				const float dot = N == 2 ? Dot2(h, p[0], p[1]) : N == 3 ? Dot3(h, p) : Dot4(h, p);
				value = value + t4 * dot;
				if (grad)
				{
					float g[4];
					if (N == 2)
						Grad2(h, g);
					else if (N == 3)
						Grad3(h, g);
					else
						Grad4(h, g);
					const float k8 = -8.0f * (t2 * t) * dot;
					for (int k = 0; k < N; ++k)
						grad[k] = grad[k] + (t4 * g[k] + k8 * p[k]);
				}
			}

			//------------------------------------------------------------
			// One point at a time
			//------------------------------------------------------------
			QZ_FORCEINLINE void Eval1(float x, float scale, float* value, float* deriv)
			{
				const float fi = FloorF(x);
				const u32 i = (u32)Wrap(fi);
				const float x0 = x - fi, x1 = x0 - 1.0f;
				const float g0 = Grad1(P(i)), g1 = Grad1(P(i + 1));
				if (value)
				{
					const float a0 = 1.0f - x0 * x0, a1 = 1.0f - x1 * x1;
					const float n0 = ((a0 * a0) * (a0 * a0)) * g0 * x0, n1 = ((a1 * a1) * (a1 * a1)) * g1 * x1;
					*value = scale * (n0 + n1);
				}
				if (deriv)
				{
					const auto term = [](float g, float v)
					{
						const float v2 = v * v, b = v2 - 1.0f;
						return (g * (9.0f * v2 - 1.0f)) * ((b * b) * b);
					};
					*deriv = scale * (term(g0, x0) + term(g1, x1));
				}
			}

			QZ_FORCEINLINE void Eval2(const float c[2], bool truncatedCells, float* value, float grad[2])
			{
				const float s = (c[0] + c[1]) * kF2;
				float cell[2];
				for (int k = 0; k < 2; ++k)
				{
					const float sk = c[k] + s;
					if (truncatedCells) // integer part, one less at or below zero
						cell[k] = (float)(SIMD_SSE::Isa::TruncateToIntSS(_mm_set_ss(sk)) - (sk <= 0.0f ? 1 : 0));
					else
						cell[k] = FloorF(sk);
				}
				const float t = (cell[0] + cell[1]) * kG2;
				const float p0[2] = {(c[0] - cell[0]) + t, (c[1] - cell[1]) + t};
				const u32 i1 = p0[0] > p0[1] ? 1 : 0, j1 = 1 - i1;
				const float p1[2] = {(p0[0] - (float)i1) + kG2, (p0[1] - (float)j1) + kG2};
				const float p2[2] = {(p0[0] - 1.0f) + 2.0f * kG2, (p0[1] - 1.0f) + 2.0f * kG2};
				const u32 ii = (u32)Wrap(cell[0]), jj = (u32)Wrap(cell[1]);
				float v = 0.0f, g[2] = {0.0f, 0.0f};
				float* gp = grad ? g : nullptr;
				Corner<2>(0.5f, p0, P(ii + P(jj)), v, gp);
				Corner<2>(0.5f, p1, P(ii + i1 + P(jj + j1)), v, gp);
				Corner<2>(0.5f, p2, P(ii + 1 + P(jj + 1)), v, gp);
				if (value)
					*value = kScale2 * v;
				if (grad)
					grad[0] = kScale2 * g[0], grad[1] = kScale2 * g[1];
			}

			QZ_FORCEINLINE void Eval3(const float c[3], float* value, float grad[3])
			{
				const float s = ((c[0] + c[1]) + c[2]) * kF3;
				const float cell[3] = {FloorF(c[0] + s), FloorF(c[1] + s), FloorF(c[2] + s)};
				const float t = ((cell[0] + cell[1]) + cell[2]) * kG3;
				const float p0[3] = {(c[0] - cell[0]) + t, (c[1] - cell[1]) + t, (c[2] - cell[2]) + t};
				const u32 cs = (p0[0] < p0[1] ? 1 : 0) | (p0[1] < p0[2] ? 2 : 0) | (p0[2] < p0[0] ? 4 : 0);
				const s32(&st)[2][3] = kOrder3_Lookup_I[cs];
				const float(&off)[2][3] = kOrder3_Lookup_FX3[cs];
				float p1[3], p2[3], p3[3];
				for (int k = 0; k < 3; ++k)
				{
					p1[k] = p0[k] + off[0][k];
					p2[k] = p0[k] + off[1][k];
					p3[k] = p0[k] + -0.5f;
				}
				const u32 ii = (u32)Wrap(cell[0]), jj = (u32)Wrap(cell[1]), kk = (u32)Wrap(cell[2]);
				float v = 0.0f, g[3] = {0.0f, 0.0f, 0.0f};
				float* gp = grad ? g : nullptr;
				Corner<3>(0.6f, p0, P(ii + P(jj + P(kk))), v, gp);
				Corner<3>(0.6f, p1, P(ii + st[0][0] + P(jj + st[0][1] + P(kk + st[0][2]))), v, gp);
				Corner<3>(0.6f, p2, P(ii + st[1][0] + P(jj + st[1][1] + P(kk + st[1][2]))), v, gp);
				Corner<3>(0.6f, p3, P(ii + 1 + P(jj + 1 + P(kk + 1))), v, gp);
				if (value)
					*value = kScale3 * v;
				if (grad)
					for (int k = 0; k < 3; ++k)
						grad[k] = kScale3 * g[k];
			}

			QZ_FORCEINLINE void Eval4(const float c[4], float* value, float grad[4])
			{
				const float s = (((c[0] + c[1]) + c[2]) + c[3]) * kF4;
				float cell[4], p[5][4];
				for (int k = 0; k < 4; ++k)
					cell[k] = FloorF(c[k] + s);
				const float t = (((cell[0] + cell[1]) + cell[2]) + cell[3]) * kG4;
				for (int k = 0; k < 4; ++k)
					p[0][k] = (c[k] - cell[k]) + t;
				const u32 bits = (p[0][1] < p[0][0] ? 1 : 0) | (p[0][2] < p[0][1] ? 2 : 0) |
				                 (p[0][3] < p[0][2] ? 4 : 0) | (p[0][2] < p[0][0] ? 8 : 0) |
				                 (p[0][3] < p[0][0] ? 16 : 0) | (p[0][3] < p[0][1] ? 32 : 0);
				const u32* rank = kOrder4_Lookup[bits];
				u32 step[5][4];
				const float kOffsets[3] = {0.1381966f, 0.2763932f, 0.41458982f};
				for (int k = 0; k < 4; ++k)
				{
					step[0][k] = 0;
					for (int c2 = 1; c2 <= 3; ++c2)
					{
						step[c2][k] = rank[k] >= (u32)(4 - c2) ? 1 : 0;
						p[c2][k] = (p[0][k] - (float)step[c2][k]) + kOffsets[c2 - 1];
					}
					step[4][k] = 1;
					p[4][k] = p[0][k] + -0.4472136f;
				}
				const u32 ii = (u32)Wrap(cell[0]), jj = (u32)Wrap(cell[1]), kk = (u32)Wrap(cell[2]),
				          ll = (u32)Wrap(cell[3]);
				float v = 0.0f, g[4] = {0.0f, 0.0f, 0.0f, 0.0f};
				float* gp = grad ? g : nullptr;
				for (int c2 = 0; c2 <= 4; ++c2)
				{
					const u32* d = step[c2];
					Corner<4>(0.6f, p[c2], P(ii + d[0] + P(jj + d[1] + P(kk + d[2] + P(ll + d[3])))), v, gp);
				}
				if (value)
					*value = kScale4 * v;
				if (grad)
					for (int k = 0; k < 4; ++k)
						grad[k] = kScale4 * g[k];
			}

			// Point k of a strided input view (stride 0 repeats the first point).
			template <typename T> QZ_FORCEINLINE const float* In(const TStridedMemoryView<const T>& v, u32 k)
			{
				return reinterpret_cast<const float*>(reinterpret_cast<const u8*>(v.Data()) + (u64)k * v.Stride());
			}
			template <typename T> QZ_FORCEINLINE float* Out(const TStridedMemoryView<T>& v, u32 k)
			{
				return reinterpret_cast<float*>(reinterpret_cast<u8*>(v.Data()) + (u64)k * v.Stride());
			}

			//------------------------------------------------------------
			// Four points at a time (1D and 2D, packed aligned input)
			//------------------------------------------------------------
			// Per-lane gradient of 1D hashes.
			QZ_FORCEINLINE Float4 Grad1x4(const s32 cells[4], u32 add)
			{
				return Float4(Grad1(P((u32)cells[0] + add)), Grad1(P((u32)cells[1] + add)),
				              Grad1(P((u32)cells[2] + add)), Grad1(P((u32)cells[3] + add)));
			}

			void Noise1DFour(const float* x4, float* value4, float* deriv4)
			{
				const Float4 x = Float4::LoadAligned16(x4);
				const Float4 fl = SIMD_SSE::Floor(x);
				alignas(16) s32 cells[4];
				_mm_store_si128(reinterpret_cast<__m128i*>(cells),
				                _mm_and_si128(SIMD_SSE::Isa::TruncateToInt(fl), _mm_set1_epi32(255)));
				const Float4 x0 = x - fl, x1 = x0 - Float4::One();
				const Float4 g0 = Grad1x4(cells, 0), g1 = Grad1x4(cells, 1);
				const Float4 scale(kScale1Four);
				if (value4)
				{
					const Float4 a0 = Float4::One() - x0 * x0, a1 = Float4::One() - x1 * x1;
					const Float4 n0 = ((a0 * a0) * (a0 * a0)) * g0 * x0, n1 = ((a1 * a1) * (a1 * a1)) * g1 * x1;
					(scale * (n0 + n1)).StoreAligned16(value4);
				}
				if (deriv4)
				{
					const auto term = [](Float4 g, Float4 v)
					{
						const Float4 v2 = v * v, b = v2 - Float4::One();
						return (g * (Float4(9.0f) * v2 - Float4::One())) * ((b * b) * b);
					};
					(scale * (term(g0, x0) + term(g1, x1))).StoreAligned16(deriv4);
				}
			}

			// Four 2D points (x and y lanes); true floors for the cells.
			void Noise2DFour(const float* xy8, float* value4, float* grad8)
			{
				const Float4 a = Float4::LoadAligned16(xy8), b = Float4::LoadAligned16(xy8 + 4);
				const Float4 X = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)),
				             Y = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
				const Float4 s = (X + Y) * Float4(kF2);
				const Float4 I = SIMD_SSE::Floor(X + s), J = SIMD_SSE::Floor(Y + s);
				const Float4 t = (I + J) * Float4(kG2);
				const Float4 X0 = (X - I) + t, Y0 = (Y - J) + t;
				const Float4 i1 = SIMD_SSE::MaskGreater(X0, Y0) & Float4::One();
				const Float4 j1 = Float4::One() - i1;
				const Float4 X1 = (X0 - i1) + Float4(kG2), Y1 = (Y0 - j1) + Float4(kG2);
				const Float4 X2 = (X0 - Float4::One()) + Float4(2.0f * kG2),
				             Y2 = (Y0 - Float4::One()) + Float4(2.0f * kG2);
				alignas(16) s32 ci[4], cj[4];
				alignas(16) float fi1[4];
				_mm_store_si128(reinterpret_cast<__m128i*>(ci),
				                _mm_and_si128(SIMD_SSE::Isa::TruncateToInt(I), _mm_set1_epi32(255)));
				_mm_store_si128(reinterpret_cast<__m128i*>(cj),
				                _mm_and_si128(SIMD_SSE::Isa::TruncateToInt(J), _mm_set1_epi32(255)));
				i1.StoreAligned16(fi1);
				alignas(16) float gx[3][4], gy[3][4];
				for (int l = 0; l < 4; ++l)
				{
					const u32 ii = (u32)ci[l], jj = (u32)cj[l], di = fi1[l] != 0.0f ? 1 : 0;
					const u32 h[3] = {P(ii + P(jj)), P(ii + di + P(jj + 1 - di)), P(ii + 1 + P(jj + 1))};
					for (int k = 0; k < 3; ++k)
					{
						float g[2];
						Grad2(h[k], g);
						gx[k][l] = g[0];
						gy[k][l] = g[1];
					}
				}
				const Float4 Xs[3] = {X0, X1, X2}, Ys[3] = {Y0, Y1, Y2};
				Float4 v = Float4::Zero(), dx = Float4::Zero(), dy = Float4::Zero();
				for (int k = 0; k < 3; ++k)
				{
					const Float4 Gx = Float4::LoadAligned16(gx[k]), Gy = Float4::LoadAligned16(gy[k]);
					const Float4 tk = Float4(0.5f) - (Xs[k] * Xs[k] + Ys[k] * Ys[k]);
					const Float4 live = SIMD_SSE::MaskGreater(tk, Float4::Zero());
					const Float4 t2 = tk * tk, t4 = t2 * t2;
					const Float4 dot = Gx * Xs[k] + Gy * Ys[k];
					v = v + ((t4 * dot) & live);
					const Float4 k8 = Float4(-8.0f) * (t2 * tk) * dot;
					dx = dx + ((t4 * Gx + k8 * Xs[k]) & live);
					dy = dy + ((t4 * Gy + k8 * Ys[k]) & live);
				}
				const Float4 scale(kScale2);
				if (value4)
					(scale * v).StoreAligned16(value4);
				if (grad8)
				{
					const Float4 sx = scale * dx, sy = scale * dy;
					Float4(_mm_unpacklo_ps(sx, sy)).StoreAligned16(grad8);
					Float4(_mm_unpackhi_ps(sx, sy)).StoreAligned16(grad8 + 4);
				}
			}

			template <typename TOut, typename TIn, typename FnOne, typename FnFour>
			void Run(const TStridedMemoryView<TOut>& output, const TStridedMemoryView<const TIn>& vectors,
			         bool fourWide, u32 outFloats, FnOne one, FnFour four)
			{
				const u32 count = output.Count();
				QZ_ASSERT_MESSAGE(vectors.Count() >= count || vectors.Stride() == 0,
				                  "Noise input view holds %u points for %u outputs", vectors.Count(), count);
				u32 k = 0;
				if (fourWide && vectors.Stride() == sizeof(TIn) && SIMD_SSE::IsAligned16(vectors.Data()) &&
				    SIMD_SSE::IsAligned16(output.Data()))
				{
					alignas(16) float res[8];
					for (; k + 4 <= count; k += 4)
					{
						four(In(vectors, k), res);
						for (u32 j = 0; j < 4; ++j)
							memcpy(Out(output, k + j), res + j * outFloats, outFloats * sizeof(float));
					}
				}
				for (; k < count; ++k)
					one(In(vectors, k), Out(output, k));
			}
		} // namespace

		const u32 (&kOrder4_Lookup)[64][4] = kOrder4Table.m_Ranks;

		void SampleSimplexNoise1D(const TStridedMemoryView<float>& output,
		                          const TStridedMemoryView<const float>& vectors)
		{
			Run(
			    output, vectors, true, 1, [](const float* c, float* o) { Eval1(*c, kScale1, o, nullptr); },
			    [](const float* c, float* o) { Noise1DFour(c, o, nullptr); });
		}
		void SampleSimplexNoise2D(const TStridedMemoryView<float>& output,
		                          const TStridedMemoryView<const CFloat2>& vectors)
		{
			Run(
			    output, vectors, true, 1, [](const float* c, float* o) { Eval2(c, true, o, nullptr); },
			    [](const float* c, float* o) { Noise2DFour(c, o, nullptr); });
		}
		void SampleSimplexNoise3D(const TStridedMemoryView<float>& output,
		                          const TStridedMemoryView<const CFloat3>& vectors)
		{
			Run(
			    output, vectors, false, 1, [](const float* c, float* o) { Eval3(c, o, nullptr); },
			    [](const float*, float*) {});
		}
		void SampleSimplexNoise4D(const TStridedMemoryView<float>& output,
		                          const TStridedMemoryView<const CFloat4>& vectors)
		{
			Run(
			    output, vectors, false, 1, [](const float* c, float* o) { Eval4(c, o, nullptr); },
			    [](const float*, float*) {});
		}
		void SampleSimplexNoiseDerivative1D(const TStridedMemoryView<float>& output,
		                                    const TStridedMemoryView<const float>& vectors)
		{
			Run(
			    output, vectors, true, 1, [](const float* c, float* o) { Eval1(*c, kScale1, nullptr, o); },
			    [](const float* c, float* o) { Noise1DFour(c, nullptr, o); });
		}
		void SampleSimplexNoiseDerivative2D(const TStridedMemoryView<CFloat2>& output,
		                                    const TStridedMemoryView<const CFloat2>& vectors)
		{
			Run(
			    output, vectors, true, 2, [](const float* c, float* o) { Eval2(c, true, nullptr, o); },
			    [](const float* c, float* o) { Noise2DFour(c, nullptr, o); });
		}
		void SampleSimplexNoiseDerivative3D(const TStridedMemoryView<CFloat3>& output,
		                                    const TStridedMemoryView<const CFloat3>& vectors)
		{
			Run(
			    output, vectors, false, 3, [](const float* c, float* o) { Eval3(c, nullptr, o); },
			    [](const float*, float*) {});
		}
		void SampleSimplexNoiseDerivative4D(const TStridedMemoryView<CFloat4>& output,
		                                    const TStridedMemoryView<const CFloat4>& vectors)
		{
			Run(
			    output, vectors, false, 4, [](const float* c, float* o) { Eval4(c, nullptr, o); },
			    [](const float*, float*) {});
		}
	} // namespace Noise
} // namespace QuarzelFX
