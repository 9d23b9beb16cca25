//----------------------------------------------------------------------------
// noise_simplex.h - simplex noise in one to four dimensions and its analytic
// gradient, sampled in batches over strided views. Stateless: constant tables
// only, so any number of threads may sample at once.
// The number of points is the output view's count; point k is read at the
// input pointer plus k times the input stride (0 repeats the first point) and
// written at the output pointer plus k times the output stride.
// 1D and 2D take four points per SIMD step when input and output are 16-byte
// aligned and the input is packed; 1D then scales by 0.395061 instead of 0.395.
// Non-finite inputs give non-finite or meaningless outputs.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_containers/kr_memoryviews.h"
#include "qz_maths/maths_vector.h"

namespace QuarzelFX
{
	namespace Noise
	{
		// The improved-noise permutation of 0 to 255, the same 256 bytes again, then 151.
		extern const u8 kNoisePermutations[513];
		// 3D traversal: per case (bit 0 x0 < y0, bit 1 y0 < z0, bit 2 z0 < x0) the first and
		// second corner steps, and the offsets k * G - step added to the first corner's offset.
		extern const s32 kOrder3_Lookup_I[8][2][3];
		extern const float kOrder3_Lookup_FX3[8][2][3];
		// 4D ranks (0 smallest to 3 largest) of x, y, z, w by six comparison bits: bit 0
		// y0 < x0, bit 1 z0 < y0, bit 2 w0 < z0, bit 3 z0 < x0, bit 4 w0 < x0, bit 5 w0 < y0;
		// unreachable combinations hold zeros.
		extern const u32 (&kOrder4_Lookup)[64][4];

		void SampleSimplexNoise1D(const TStridedMemoryView<float>& output,
		                          const TStridedMemoryView<const float>& vectors);
		void SampleSimplexNoise2D(const TStridedMemoryView<float>& output,
		                          const TStridedMemoryView<const CFloat2>& vectors);
		void SampleSimplexNoise3D(const TStridedMemoryView<float>& output,
		                          const TStridedMemoryView<const CFloat3>& vectors);
		void SampleSimplexNoise4D(const TStridedMemoryView<float>& output,
		                          const TStridedMemoryView<const CFloat4>& vectors);

		void SampleSimplexNoiseDerivative1D(const TStridedMemoryView<float>& output,
		                                    const TStridedMemoryView<const float>& vectors);
		void SampleSimplexNoiseDerivative2D(const TStridedMemoryView<CFloat2>& output,
		                                    const TStridedMemoryView<const CFloat2>& vectors);
		void SampleSimplexNoiseDerivative3D(const TStridedMemoryView<CFloat3>& output,
		                                    const TStridedMemoryView<const CFloat3>& vectors);
		void SampleSimplexNoiseDerivative4D(const TStridedMemoryView<CFloat4>& output,
		                                    const TStridedMemoryView<const CFloat4>& vectors);
	} // namespace Noise
} // namespace QuarzelFX
