//----------------------------------------------------------------------------
// noise_fast_sse41.cpp - fast lattice noise: cell and fraction per axis, the
// corner values hashed through the permutation (the last axis added without a
// further permutation, which the doubled tables allow), blends along x, then
// y, z and w with lerp(p, q, s) = (q - p) * s + p.
//----------------------------------------------------------------------------
#include "qz_maths/noise/noise_fast.h"
#include "noise_permutation_internal.h"
#include "qz_maths/simd/simd_sse_trigonometry.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <string.h>

namespace QuarzelFX
{
	namespace Internal
	{
		const u32 kFastNoisePermutations[513] = {QZ_NOISE_PERMUTATION_513};
	}

	namespace
	{
		const u32 kLatticeBytes = 513 * sizeof(float);
		const u32 kBasisBytes = 3076;
		const float kPi = 3.1415927f, kTwoPi = 6.2831855f;

		QZ_FORCEINLINE u32 P(u32 i) { return Internal::kFastNoisePermutations[i]; }
		QZ_FORCEINLINE float Lerp(float p, float q, float s) { return (q - p) * s + p; }

		// Cell (floor modulo 256; a floor outside the 32-bit range gives cell 0) and fraction.
		QZ_FORCEINLINE void CellOf(float c, u32& cell, float& t)
		{
			const float f = _mm_cvtss_f32(SIMD_SSE::Isa::Floor(_mm_set_ss(c)));
			cell = (u32)SIMD_SSE::Isa::TruncateToIntSS(_mm_set_ss(f)) & 255u;
			t = c - f;
		}

		// The eight corner values of a 3D cell, indexed a + 2b + 4c.
		QZ_FORCEINLINE void Corners3(const float* G, u32 X, u32 Y, u32 Z, float L[8])
		{
			for (u32 a = 0; a < 2; ++a)
				for (u32 b = 0; b < 2; ++b)
				{
					const u32 h = P(P(X + a) + Y + b) + Z;
					L[a + 2 * b] = G[h];
					L[a + 2 * b + 4] = G[h + 1];
				}
		}

		template <typename F>
		QZ_FORCEINLINE float Value3Cell(const float* G, u32 X, u32 Y, u32 Z, float tx, float ty, float tz)
		{
			float L[8];
			Corners3(G, X, Y, Z, L);
			const float u = F::Fade(tx), v = F::Fade(ty), w = F::Fade(tz);
			const float x00 = Lerp(L[0], L[1], u), x10 = Lerp(L[2], L[3], u), x01 = Lerp(L[4], L[5], u),
			            x11 = Lerp(L[6], L[7], u);
			return Lerp(Lerp(x00, x10, v), Lerp(x01, x11, v), w);
		}

		template <typename F> QZ_FORCEINLINE float Value1(const float* G, const float* c)
		{
			u32 X;
			float tx;
			CellOf(c[0], X, tx);
			return Lerp(G[P(X)], G[P(X + 1)], F::Fade(tx));
		}
		template <typename F> QZ_FORCEINLINE float Value2(const float* G, const float* c)
		{
			u32 X, Y;
			float tx, ty;
			CellOf(c[0], X, tx);
			CellOf(c[1], Y, ty);
			const float u = F::Fade(tx), v = F::Fade(ty);
			const float y0 = Lerp(G[P(P(X) + Y)], G[P(P(X + 1) + Y)], u);
			const float y1 = Lerp(G[P(P(X) + Y + 1)], G[P(P(X + 1) + Y + 1)], u);
			return Lerp(y0, y1, v);
		}
		template <typename F> QZ_FORCEINLINE float Value3(const float* G, const float* c)
		{
			u32 X, Y, Z;
			float tx, ty, tz;
			CellOf(c[0], X, tx);
			CellOf(c[1], Y, ty);
			CellOf(c[2], Z, tz);
			return Value3Cell<F>(G, X, Y, Z, tx, ty, tz);
		}
		template <typename F> QZ_FORCEINLINE float Value4(const float* G, const float* c)
		{
			u32 cell[4];
			float t[4];
			for (int k = 0; k < 4; ++k)
				CellOf(c[k], cell[k], t[k]);
			// corner (a, b, c, d) -> G[P[P[P[X + a] + Y + b] + Z + c] + W + d], blended x, y, z, w
			float xs[8];
			const float u = F::Fade(t[0]);
			for (u32 bcd = 0; bcd < 8; ++bcd)
			{
				const u32 b = bcd & 1, cc = (bcd >> 1) & 1, d = bcd >> 2;
				const float p = G[P(P(P(cell[0]) + cell[1] + b) + cell[2] + cc) + cell[3] + d];
				const float q = G[P(P(P(cell[0] + 1) + cell[1] + b) + cell[2] + cc) + cell[3] + d];
				xs[bcd] = Lerp(p, q, u);
			}
			const float v = F::Fade(t[1]), w = F::Fade(t[2]), s = F::Fade(t[3]);
			const float y00 = Lerp(xs[0], xs[1], v), y10 = Lerp(xs[2], xs[3], v), y01 = Lerp(xs[4], xs[5], v),
			            y11 = Lerp(xs[6], xs[7], v);
			return Lerp(Lerp(y00, y10, w), Lerp(y01, y11, w), s);
		}

		// Analytic first derivatives of the 3D value inside a cell.
		template <typename F>
		QZ_FORCEINLINE SIMD_SSE::Float4 Derivatives3Cell(const float* G, u32 X, u32 Y, u32 Z, float tx, float ty,
		                                                 float tz)
		{
			float L[8];
			Corners3(G, X, Y, Z, L);
			const float L000 = L[0], L100 = L[1], L010 = L[2], L110 = L[3], L001 = L[4], L101 = L[5], L011 = L[6],
			            L111 = L[7];
			const float u = F::Fade(tx), v = F::Fade(ty), w = F::Fade(tz);
			const float k1 = L100 - L000, k2 = L010 - L000, k3 = L001 - L000;
			const float k4 = (L110 - L010) - (L100 - L000);
			const float k5 = (L011 - L001) - (L010 - L000);
			const float k6 = (L101 - L100) - (L001 - L000);
			const float m = (((L011 - L001) + (L110 - L010)) + (L101 - L100)) + (L000 - L111);
			float dx = (k6 * w - (m * w) * v) + (v * k4 + k1);
			float dy = (k4 * u - (m * u) * w) + (w * k5 + k2);
			float dz = (k5 * v - (m * v) * u) + (u * k6 + k3);
			if (F::kHasDerivativeFactor)
			{
				dx = dx * F::Derivative(tx);
				dy = dy * F::Derivative(ty);
				dz = dz * F::Derivative(tz);
			}
			return SIMD_SSE::Float4(dx, dy, dz, 0.0f);
		}

		QZ_FORCEINLINE const float* In(const void* base, u32 stride, u32 k)
		{
			return reinterpret_cast<const float*>(static_cast<const u8*>(base) + (u64)k * stride);
		}

		template <typename T> QZ_FORCEINLINE T LerpT(T p, T q, T s) { return (q - p) * s + p; }

		// Four points at once (1D to 3D): the same operations as one at a time, lane by
		// lane, the lattice reads gathered per lane.
		template <typename F, int Dim> SIMD_SSE::Float4 ValueFour(const float* G, const float* const pts[4])
		{
			using SIMD_SSE::Float4;
			alignas(16) s32 cell[3][4];
			Float4 t[3];
			for (int d = 0; d < Dim; ++d)
			{
				const Float4 c(pts[0][d], pts[1][d], pts[2][d], pts[3][d]);
				const Float4 fl = SIMD_SSE::Floor(c);
				_mm_store_si128(reinterpret_cast<__m128i*>(cell[d]),
				                _mm_and_si128(SIMD_SSE::Isa::TruncateToInt(fl), _mm_set1_epi32(255)));
				t[d] = c - fl;
			}
			const Float4 u = F::Fade(t[0]);
			if (Dim == 1)
			{
				alignas(16) float p[4], q[4];
				for (int j = 0; j < 4; ++j)
					p[j] = G[P((u32)cell[0][j])], q[j] = G[P((u32)cell[0][j] + 1)];
				return LerpT(Float4::LoadAligned16(p), Float4::LoadAligned16(q), u);
			}
			if (Dim == 2)
			{
				alignas(16) float L[4][4]; // corner a + 2b, lane j
				for (int j = 0; j < 4; ++j)
				{
					const u32 X = (u32)cell[0][j], Y = (u32)cell[1][j];
					L[0][j] = G[P(P(X) + Y)], L[1][j] = G[P(P(X + 1) + Y)];
					L[2][j] = G[P(P(X) + Y + 1)], L[3][j] = G[P(P(X + 1) + Y + 1)];
				}
				const Float4 v = F::Fade(t[1]);
				const Float4 y0 = LerpT(Float4::LoadAligned16(L[0]), Float4::LoadAligned16(L[1]), u);
				const Float4 y1 = LerpT(Float4::LoadAligned16(L[2]), Float4::LoadAligned16(L[3]), u);
				return LerpT(y0, y1, v);
			}
			alignas(16) float L[8][4];
			for (int j = 0; j < 4; ++j)
			{
				float c8[8];
				Corners3(G, (u32)cell[0][j], (u32)cell[1][j], (u32)cell[2][j], c8);
				for (int k = 0; k < 8; ++k)
					L[k][j] = c8[k];
			}
			const Float4 v = F::Fade(t[1]), w = F::Fade(t[2]);
			const auto l = [&](int k) { return Float4::LoadAligned16(L[k]); };
			const Float4 x00 = LerpT(l(0), l(1), u), x10 = LerpT(l(2), l(3), u), x01 = LerpT(l(4), l(5), u),
			             x11 = LerpT(l(6), l(7), u);
			return LerpT(LerpT(x00, x10, v), LerpT(x01, x11, v), w);
		}

		// One value per input point; an unallocated lattice writes zeros. With `four`, packed
		// 16-byte aligned input and output go four points per step (the same values).
		template <typename TIn, typename FnValue, typename FnFour>
		void Batch(const float* G, const TStridedMemoryView<float>& output,
		           const TStridedMemoryView<const TIn>& vectors, FnValue value, FnFour four, bool fourWide = true)
		{
			const u32 count = output.Count();
			QZ_ASSERT_MESSAGE(G != nullptr, "Sampling a noise whose lattice could not be allocated");
			QZ_ASSERT_MESSAGE(vectors.Count() >= count || vectors.Stride() == 0,
			                  "Noise input view holds %u points for %u outputs", vectors.Count(), count);
			u8* out = reinterpret_cast<u8*>(output.Data());
			u32 k = 0;
			if (fourWide && G != nullptr && vectors.Stride() == sizeof(TIn) && ((ureg)vectors.Data() & 15) == 0 &&
			    ((ureg)out & 15) == 0)
			{
				for (; k + 4 <= count; k += 4)
				{
					const float* pts[4];
					for (u32 j = 0; j < 4; ++j)
						pts[j] = In(vectors.Data(), vectors.Stride(), k + j);
					float r[4];
					four(G, pts).StoreUnaligned(r);
					for (u32 j = 0; j < 4; ++j, out += output.Stride())
						memcpy(out, &r[j], sizeof(float));
				}
			}
			for (; k < count; ++k, out += output.Stride())
			{
				const float r = G ? value(G, In(vectors.Data(), vectors.Stride(), k)) : 0.0f;
				memcpy(out, &r, sizeof(r));
			}
		}

		float* AllocLattice() { return static_cast<float*>(Mem::_RawAlloc(kLatticeBytes, 64)); }
	} // namespace

	//------------------------------------------------------------------------
	// CFastNoise3
	//------------------------------------------------------------------------
	CFastNoise3::CFastNoise3(CAbstractRandomGenerator* sampler) : m_Gradients(AllocLattice())
	{
		if (m_Gradients != nullptr)
			_ResetSampler(sampler);
	}

	CFastNoise3::CFastNoise3(const CFastNoise3& other) : m_Gradients(AllocLattice())
	{
		if (m_Gradients != nullptr && other.m_Gradients != nullptr)
			memcpy(m_Gradients, other.m_Gradients, kLatticeBytes);
	}

	CFastNoise3& CFastNoise3::operator=(const CFastNoise3& other)
	{
		if (this != &other && m_Gradients != nullptr && other.m_Gradients != nullptr)
			memcpy(m_Gradients, other.m_Gradients, kLatticeBytes);
		return *this;
	}

	CFastNoise3::~CFastNoise3() { Mem::_RawFree(m_Gradients); }

	void CFastNoise3::_ResetSampler(CAbstractRandomGenerator* sampler)
	{
		if (m_Gradients == nullptr)
			return;
		if (sampler != nullptr)
			sampler->RandomFp32BatchRange(TMemoryView<float>(m_Gradients, kDimension), -1.0f, 1.0f);
		_RefreshBasis();
	}

	void CFastNoise3::_RefreshBasis()
	{
		if (m_Gradients == nullptr)
			return;
		memcpy(m_Gradients + kDimension, m_Gradients, kDimension * sizeof(float));
		m_Gradients[2 * kDimension] = m_Gradients[0];
	}

#define QZ_FAST_NOISE_BODIES(Fade, Policy)                                                                             \
	void CFastNoise3::Sample##Fade##1D(const TStridedMemoryView<float>& output,                                        \
	                                   const TStridedMemoryView<const float>& vectors) const                           \
	{                                                                                                                  \
		Batch(                                                                                                         \
		    m_Gradients, output, vectors, [](const float* G, const float* c) { return Value1<Policy>(G, c); },         \
		    [](const float* G, const float* const* p) { return ValueFour<Policy, 1>(G, p); });                         \
	}                                                                                                                  \
	void CFastNoise3::Sample##Fade##2D(const TStridedMemoryView<float>& output,                                        \
	                                   const TStridedMemoryView<const CFloat2>& vectors) const                         \
	{                                                                                                                  \
		Batch(                                                                                                         \
		    m_Gradients, output, vectors, [](const float* G, const float* c) { return Value2<Policy>(G, c); },         \
		    [](const float* G, const float* const* p) { return ValueFour<Policy, 2>(G, p); });                         \
	}                                                                                                                  \
	void CFastNoise3::Sample##Fade##3D(const TStridedMemoryView<float>& output,                                        \
	                                   const TStridedMemoryView<const CFloat3>& vectors) const                         \
	{                                                                                                                  \
		Batch(                                                                                                         \
		    m_Gradients, output, vectors, [](const float* G, const float* c) { return Value3<Policy>(G, c); },         \
		    [](const float* G, const float* const* p) { return ValueFour<Policy, 3>(G, p); });                         \
	}                                                                                                                  \
	void CFastNoise3::Sample##Fade##4D(const TStridedMemoryView<float>& output,                                        \
	                                   const TStridedMemoryView<const CFloat4>& vectors) const                         \
	{                                                                                                                  \
		Batch(                                                                                                         \
		    m_Gradients, output, vectors, [](const float* G, const float* c) { return Value4<Policy>(G, c); },         \
		    [](const float*, const float* const*) { return SIMD_SSE::Float4::Zero(); }, false);                        \
	}                                                                                                                  \
	SIMD_SSE::Scalar CFastNoise3::Sample##Fade(SIMD_SSE::Float4 position) const                                        \
	{                                                                                                                  \
		QZ_ASSERT_MESSAGE(m_Gradients != nullptr, "Sampling a noise whose lattice could not be allocated");            \
		float c[4];                                                                                                    \
		position.AsFloat4(c);                                                                                          \
		return SIMD_SSE::Scalar(m_Gradients ? Value3<Policy>(m_Gradients, c) : 0.0f);                                  \
	}                                                                                                                  \
	SIMD_SSE::Float4 CFastNoise3::CoherentSample##Fade(const SIMD_SSE::Float4* positions) const                        \
	{                                                                                                                  \
		QZ_ASSERT_MESSAGE(m_Gradients != nullptr, "Sampling a noise whose lattice could not be allocated");            \
		if (m_Gradients == nullptr)                                                                                    \
			return SIMD_SSE::Float4::Zero();                                                                           \
		float p0[4];                                                                                                   \
		positions[0].AsFloat4(p0);                                                                                     \
		u32 X, Y, Z;                                                                                                   \
		float t0[3];                                                                                                   \
		CellOf(p0[0], X, t0[0]);                                                                                       \
		CellOf(p0[1], Y, t0[1]);                                                                                       \
		CellOf(p0[2], Z, t0[2]);                                                                                       \
		float r[4];                                                                                                    \
		for (int k = 0; k < 4; ++k)                                                                                    \
		{                                                                                                              \
			float pk[4];                                                                                               \
			positions[k].AsFloat4(pk);                                                                                 \
			r[k] = Value3Cell<Policy>(m_Gradients, X, Y, Z, (pk[0] - p0[0]) + t0[0], (pk[1] - p0[1]) + t0[1],          \
			                          (pk[2] - p0[2]) + t0[2]);                                                        \
		}                                                                                                              \
		return SIMD_SSE::Float4::LoadUnaligned(r);                                                                     \
	}                                                                                                                  \
	SIMD_SSE::Float4 CFastNoise3::Sample1stOrderDerivatives##Fade(SIMD_SSE::Float4 position) const                     \
	{                                                                                                                  \
		QZ_ASSERT_MESSAGE(m_Gradients != nullptr, "Sampling a noise whose lattice could not be allocated");            \
		if (m_Gradients == nullptr)                                                                                    \
			return SIMD_SSE::Float4::Zero();                                                                           \
		float c[4];                                                                                                    \
		position.AsFloat4(c);                                                                                          \
		u32 X, Y, Z;                                                                                                   \
		float tx, ty, tz;                                                                                              \
		CellOf(c[0], X, tx);                                                                                           \
		CellOf(c[1], Y, ty);                                                                                           \
		CellOf(c[2], Z, tz);                                                                                           \
		return Derivatives3Cell<Policy>(m_Gradients, X, Y, Z, tx, ty, tz);                                             \
	}                                                                                                                  \
	void CFastNoise3::Sample1stOrderDerivatives##Fade(const TMemoryView<const TPair<CFloat4, CInt4>>& src,             \
	                                                  const TMemoryView<CFloat4>& dst) const                           \
	{                                                                                                                  \
		QZ_ASSERT_MESSAGE(m_Gradients != nullptr, "Sampling a noise whose lattice could not be allocated");            \
		QZ_ASSERT_MESSAGE(dst.Count() >= src.Count(), "Derivative output holds %u vectors for %u sources",             \
		                  dst.Count(), src.Count());                                                                   \
		const u32 count = src.Count() < dst.Count() ? src.Count() : dst.Count();                                       \
		for (u32 k = 0; k < count; ++k)                                                                                \
		{                                                                                                              \
			const TPair<CFloat4, CInt4>& s = src[k];                                                                   \
			const SIMD_SSE::Float4 d =                                                                                 \
			    m_Gradients ? Derivatives3Cell<Policy>(m_Gradients, (u32)s.m_Second.x() & 255u,                        \
			                                           (u32)s.m_Second.y() & 255u, (u32)s.m_Second.z() & 255u,         \
			                                           s.m_First.x(), s.m_First.y(), s.m_First.z())                    \
			                : SIMD_SSE::Float4::Zero();                                                                \
			d.StoreUnaligned(&dst[k]);                                                                                 \
		}                                                                                                              \
	}

	QZ_FAST_NOISE_BODIES(Linear, Noise::CInterpolatorLinear)
	QZ_FAST_NOISE_BODIES(Cubic, Noise::CInterpolatorCubic)
	QZ_FAST_NOISE_BODIES(Quintic, Noise::CInterpolatorQuintic)
#undef QZ_FAST_NOISE_BODIES

	//------------------------------------------------------------------------
	// CRotatableFastNoise3
	//------------------------------------------------------------------------
	CRotatableFastNoise3::CRotatableFastNoise3(CAbstractRandomGenerator* sampler)
	    : CFastNoise3(sampler), m_RigidBasis(static_cast<float*>(Mem::_RawAlloc(kBasisBytes, 64))),
	      m_SpinRate(m_RigidBasis != nullptr ? m_RigidBasis + kDimension : nullptr), m_IgnoreSpinVariation(false),
	      m_SpinVariation(0.2f), m_CurrentBasisRotation(0.0f)
	{
		if (!Valid())
			return;
		_ResetSampler(sampler);
		_RefreshFromBasis();
	}

	CRotatableFastNoise3::CRotatableFastNoise3(const CRotatableFastNoise3& other)
	    : CFastNoise3(other), m_RigidBasis(static_cast<float*>(Mem::_RawAlloc(kBasisBytes, 64))),
	      m_SpinRate(m_RigidBasis != nullptr ? m_RigidBasis + kDimension : nullptr)
	{
		_CopyFrom(other);
	}

	CRotatableFastNoise3& CRotatableFastNoise3::operator=(const CRotatableFastNoise3& other)
	{
		if (this != &other)
		{
			CFastNoise3::operator=(other);
			_CopyFrom(other);
		}
		return *this;
	}

	void CRotatableFastNoise3::_CopyFrom(const CRotatableFastNoise3& other)
	{
		if (m_RigidBasis != nullptr && other.m_RigidBasis != nullptr)
			memcpy(m_RigidBasis, other.m_RigidBasis, kBasisBytes);
		m_IgnoreSpinVariation = other.m_IgnoreSpinVariation;
		m_SpinVariation = other.m_SpinVariation;
		m_CurrentBasisRotation = other.m_CurrentBasisRotation;
	}

	CRotatableFastNoise3::~CRotatableFastNoise3() { Mem::_RawFree(m_RigidBasis); }

	void CRotatableFastNoise3::ResetSampler(CAbstractRandomGenerator* sampler)
	{
		if (!Valid())
			return;
		CFastNoise3::_ResetSampler(sampler);
		_ResetSampler(sampler);
		_RefreshFromBasis();
	}

	void CRotatableFastNoise3::_ResetSampler(CAbstractRandomGenerator* sampler)
	{
		if (m_SpinRate == nullptr)
			return;
		const float r = m_SpinVariation * kPi;
		if (sampler != nullptr)
			sampler->RandomFp32BatchRange(TMemoryView<float>(m_SpinRate, kDimension), kTwoPi - r, r + kTwoPi);
		else
		{
			const float mid = ((kTwoPi - r) + (r + kTwoPi)) * 0.5f;
			for (u32 i = 0; i < kDimension; ++i)
				m_SpinRate[i] = mid;
		}
	}

	void CRotatableFastNoise3::_RefreshFromBasis()
	{
		if (!Valid())
			return;
		SIMD_SSE::FullPrecision::ArcSinStream_Aligned16(m_Gradients, m_RigidBasis, kDimension);
		for (u32 i = 1; i < kDimension; i += 2)
			m_RigidBasis[i] = -m_RigidBasis[i] + kPi;
	}

	void CRotatableFastNoise3::SetSpinVariation(float variation)
	{
		if (variation < 0.00001f)
		{
			m_IgnoreSpinVariation = true;
			return;
		}
		m_IgnoreSpinVariation = false;
		const float oldRange = m_SpinVariation * kPi, newRange = variation * kPi;
		m_SpinVariation = variation;
		if (m_SpinRate == nullptr)
			return;
		const float ratio = newRange / oldRange;
		for (u32 i = 0; i < kDimension; ++i)
			m_SpinRate[i] = (m_SpinRate[i] - (kTwoPi - oldRange)) * ratio + (kTwoPi - newRange);
	}

	void CRotatableFastNoise3::RotateBasis(float t)
	{
		if (t == m_CurrentBasisRotation || !Valid())
			return;
		m_CurrentBasisRotation = t;
		float* angles = m_RigidBasis + 2 * kDimension; // room after the spin rates
		if (m_IgnoreSpinVariation)
		{
			const float turn = t * kTwoPi;
			for (u32 i = 0; i < kDimension; ++i)
				angles[i] = m_RigidBasis[i] + turn;
		}
		else
		{
			for (u32 i = 0; i < kDimension; ++i)
				angles[i] = m_SpinRate[i] * t + m_RigidBasis[i];
		}
		SIMD_SSE::LowPrecision::SinStream_Aligned16(angles, m_Gradients, kDimension);
		_RefreshBasis();
	}
} // namespace QuarzelFX
