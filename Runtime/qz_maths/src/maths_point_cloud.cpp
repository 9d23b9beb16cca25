//----------------------------------------------------------------------------
// maths_point_cloud.cpp - bounds of strided point clouds through the stream
// bounds kernels.
//----------------------------------------------------------------------------
#include "qz_maths/maths_frustum.h"

#include "qz_maths/simd/simd_sse_streams.h"

namespace QuarzelFX
{
	void TPointCloudTools<TVector<float, 3>>::MergeMinMax(const TStridedMemoryView<const TVector<float, 3>>& pointList,
	                                                      CFloat3& outMin, CFloat3& outMax)
	{
		QZ_ASSERT_MESSAGE(pointList.Count() != 0, "Point-cloud bounds need at least one point");
		if (pointList.Count() == 0)
			return;
		alignas(16) CFloat4 found[2];
		const CFloat3* points = pointList.Data();
		const u32 count = pointList.Count();
		const u32 stride = pointList.Stride();
		if ((reinterpret_cast<uintptr_t>(points) & 15) != 0)
			SIMD_SSE::FindMinMaxFloat3Stream(points, stride, count, found[0], found[1]);
		else if (stride == 16)
			SIMD_SSE::FindMinMaxFloat4Stream_Aligned16(reinterpret_cast<const CFloat4*>(points), count, found[0],
			                                           found[1]);
		else if (stride == 12)
			SIMD_SSE::FindMinMaxFloat3Stream_Aligned16(points, count, found[0], found[1]);
		else
			SIMD_SSE::FindMinMaxFloat3Stream(points, stride, count, found[0], found[1]);
		// A NaN bound on either side takes the found value.
		outMin = QZMin(outMin, found[0].__xyz());
		outMax = QZMax(outMax, found[1].__xyz());
	}
} // namespace QuarzelFX
