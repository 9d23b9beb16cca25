//----------------------------------------------------------------------------
// noise_fast.h - fast lattice noise and its rotatable (time-animated) form.
// A lattice of 256 values drawn in [-1, 1) from a random generator, hashed
// with the improved-noise permutation and blended with a linear, cubic or
// quintic fade; it repeats every 256 units per axis. Sampled in batches over
// strided views in one to four dimensions, at single points, at four coherent
// points (one cell), and with analytic first derivatives.
// CRotatableFastNoise3 makes every lattice value the sine of an angle that
// advances at its own spin rate: RotateBasis(t) moves the field through time.
// A sampler whose tables could not be allocated reports it through Valid()
// (and the log); sampling it writes zeros and raises an assertion.
// Threads: sampling is const and may run on any number of threads at once;
// ResetSampler, SetSpinVariation and RotateBasis must not overlap sampling.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_containers/kr_containers_defs.h"
#include "layer_0/kr_containers/kr_memoryviews.h"
#include "qz_maths/maths_random.h"
#include "qz_maths/maths_vector.h"
#include "qz_maths/simd/simd_sse.h"

namespace QuarzelFX
{
	enum ENoiseInterpolator
	{
		InterpolatorLinear = 0,
		InterpolatorCubic = 1,
		InterpolatorQuintic = 2,
	};

	namespace Noise
	{
		// Fades f(t) and their derivatives f'(t) on a fraction t in [0, 1); Fade also runs on
		// four lanes (SIMD_SSE::Float4) with the same operations.
		class CInterpolatorLinear
		{
		  public:
			template <typename T> static QZ_FORCEINLINE T Fade(T t) { return t; }
			static QZ_FORCEINLINE float Derivative(float) { return 1.0f; }
			static constexpr bool kHasDerivativeFactor = false;
		};
		class CInterpolatorCubic
		{
		  public:
			template <typename T> static QZ_FORCEINLINE T Fade(T t) { return (3.0f - (t + t)) * (t * t); }
			static QZ_FORCEINLINE float Derivative(float t) { return 6.0f * t - t * (6.0f * t); }
			static constexpr bool kHasDerivativeFactor = true;
		};
		class CInterpolatorQuintic
		{
		  public:
			template <typename T> static QZ_FORCEINLINE T Fade(T t)
			{
				return ((6.0f * t - 15.0f) * t + 10.0f) * ((t * t) * t);
			}
			static QZ_FORCEINLINE float Derivative(float t)
			{
				const float t30 = 30.0f * (t * t);
				return ((t * t) - (t + t)) * t30 + t30;
			}
			static constexpr bool kHasDerivativeFactor = true;
		};
	} // namespace Noise

	namespace Internal
	{
		// The improved-noise permutation of 0 to 255, the same again, then 151.
		extern const u32 kFastNoisePermutations[513];
	} // namespace Internal

	class CFastNoise3
	{
	  public:
		enum
		{
			kDimension = 256
		};

		// Draws the 256 lattice values from `sampler` in [-1, 1); without one the values are
		// undefined until ResetSampler is called with a generator.
		explicit CFastNoise3(CAbstractRandomGenerator* sampler);
		CFastNoise3(const CFastNoise3& other);
		CFastNoise3& operator=(const CFastNoise3& other);
		virtual ~CFastNoise3();

		virtual void ResetSampler(CAbstractRandomGenerator* sampler) { _ResetSampler(sampler); }
		void _ResetSampler(CAbstractRandomGenerator* sampler);
		// Copies entries 0 to 255 to 256 to 511 and entry 0 to 512.
		void _RefreshBasis();
		// False when the lattice table could not be allocated.
		bool Valid() const { return m_Gradients != nullptr; }
		const float* Gradients() const { return m_Gradients; }

#define QZ_FAST_NOISE_BATCH(Fade)                                                                                      \
	void Sample##Fade##1D(const TStridedMemoryView<float>& output, const TStridedMemoryView<const float>& vectors)     \
	    const;                                                                                                         \
	void Sample##Fade##2D(const TStridedMemoryView<float>& output, const TStridedMemoryView<const CFloat2>& vectors)   \
	    const;                                                                                                         \
	void Sample##Fade##3D(const TStridedMemoryView<float>& output, const TStridedMemoryView<const CFloat3>& vectors)   \
	    const;                                                                                                         \
	void Sample##Fade##4D(const TStridedMemoryView<float>& output, const TStridedMemoryView<const CFloat4>& vectors)   \
	    const;                                                                                                         \
	/* 3D value at x, y, z of `position` (w ignored), in lane 0 */                                                     \
	SIMD_SSE::Scalar Sample##Fade(SIMD_SSE::Float4 position) const;                                                    \
	/* Four points in one cell: the cell of the first point serves all four. */                                        \
	SIMD_SSE::Float4 CoherentSample##Fade(const SIMD_SSE::Float4* positions) const;                                    \
	/* d/dx, d/dy, d/dz in x, y, z (w undefined) */                                                                    \
	SIMD_SSE::Float4 Sample1stOrderDerivatives##Fade(SIMD_SSE::Float4 position) const;                                 \
	/* Each pair: fractions (x, y, z) and cells (X, Y, Z in 0 to 255) of a position. */                                \
	void Sample1stOrderDerivatives##Fade(const TMemoryView<const TPair<CFloat4, CInt4>>& src,                          \
	                                     const TMemoryView<CFloat4>& dst) const;

		QZ_FAST_NOISE_BATCH(Linear)
		QZ_FAST_NOISE_BATCH(Cubic)
		QZ_FAST_NOISE_BATCH(Quintic)
#undef QZ_FAST_NOISE_BATCH

	  protected:
		// 513 floats, 64-byte aligned: lattice values, their copy, and entry 0 again.
		float* m_Gradients;
	};

	class CRotatableFastNoise3 : public CFastNoise3
	{
	  public:
		explicit CRotatableFastNoise3(CAbstractRandomGenerator* sampler);
		CRotatableFastNoise3(const CRotatableFastNoise3& other);
		CRotatableFastNoise3& operator=(const CRotatableFastNoise3& other);
		~CRotatableFastNoise3() override;

		// Redraws the lattice and the spin rates and rebuilds the base angles; the lattice
		// stays unrotated until the next RotateBasis with a different time.
		void ResetSampler(CAbstractRandomGenerator* sampler) override;
		// Only the spin rates.
		void _ResetSampler(CAbstractRandomGenerator* sampler);
		// Base angles from the current lattice values.
		void _RefreshFromBasis();
		// Below 1e-5 every value spins at one turn per unit of time (the variation is kept).
		void SetSpinVariation(float variation);
		void RotateBasis(float t);

		float SpinVariation() const { return m_SpinVariation; }
		float CurrentBasisRotation() const { return m_CurrentBasisRotation; }
		bool Valid() const { return CFastNoise3::Valid() && m_RigidBasis != nullptr; }
		const float* BaseAngles() const { return m_RigidBasis; }
		const float* SpinRates() const { return m_SpinRate; }

	  private:
		void _CopyFrom(const CRotatableFastNoise3& other);

		// 3076 bytes, 64-byte aligned: 256 base angles, 256 spin rates, then room for
		// the angles of a rotation.
		float* m_RigidBasis;
		float* m_SpinRate;
		bool m_IgnoreSpinVariation;
		float m_SpinVariation;
		float m_CurrentBasisRotation;
	};
} // namespace QuarzelFX
