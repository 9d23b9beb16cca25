//----------------------------------------------------------------------------
// maths_frustum.cpp - plane set construction and overlap tests.
//----------------------------------------------------------------------------
#include "qz_maths/maths_frustum.h"

#include "qz_maths/simd/simd_sse.h"

namespace QuarzelFX
{
	void SPlaneCollectionHelper::SetupFromBox(const TMemoryView<CPackedPlane>& planes, const CAABB& box,
	                                          bool facingInwards)
	{
		QZ_ASSERT_MESSAGE(planes.Count() >= 6, "A box needs six planes");
		if (planes.Count() < 6)
			return;
		const CFloat3& mn = box.Min();
		const CFloat3& mx = box.Max();
		CPackedPlane* p = planes.Data();
		p[0] = CPackedPlane(CFloat4(1, 0, 0, -mn.x()));
		p[1] = CPackedPlane(CFloat4(-1, 0, 0, mx.x()));
		p[2] = CPackedPlane(CFloat4(0, 1, 0, -mn.y()));
		p[3] = CPackedPlane(CFloat4(0, -1, 0, mx.y()));
		p[4] = CPackedPlane(CFloat4(0, 0, 1, -mn.z()));
		p[5] = CPackedPlane(CFloat4(0, 0, -1, mx.z()));
		if (!facingInwards)
		{
			// Negation flips the sign bits only.
			for (u32 i = 0; i < 6; i++)
				p[i].m_PlaneEquation = -p[i].m_PlaneEquation;
		}
	}

	CFloat4 SPlaneCollectionHelper::NormalizePlane(const CFloat4& plane)
	{
		const float l = (plane.x() * plane.x() + plane.y() * plane.y()) + plane.z() * plane.z();
		const float r = SIMD_SSE::RsqrtEstimate(SIMD_SSE::Float4(l)).x();
		// Newton step (r * 0.5) * (3 - l*r*r); the step's term dropped for a zero or infinite length.
		const bool finiteNonZero = l != 0.0f && l - l == 0.0f;
		const float q = finiteNonZero ? (l * r) * r : 0.0f;
		return plane * ((r * 0.5f) * (3.0f - q));
	}

	void SPlaneCollectionHelper::SetupMinMaxPlanes(CPackedPlane& minPlane, CPackedPlane& maxPlane, const CFloat4& w,
	                                               const CFloat4& axis, float minLimit, float maxLimit)
	{
		minPlane = CPackedPlane(NormalizePlane(axis - w * minLimit));
		maxPlane = CPackedPlane(NormalizePlane(w * maxLimit - axis));
	}

	void SPlaneCollectionHelper::SetupFromMatrix(const TMemoryView<CPackedPlane>& planes,
	                                             const CFloat4x4& matrixWorldToLocal, const CAABB& frustumSpaceLimits)
	{
		QZ_ASSERT_MESSAGE(planes.Count() >= 6, "A frustum needs six planes");
		if (planes.Count() < 6)
			return;
		const CFloat4x4 t = matrixWorldToLocal.Transposed(); // row k of t = column k of the matrix
		CPackedPlane* p = planes.Data();
		for (u32 axis = 0; axis < 3; axis++)
			SetupMinMaxPlanes(p[2 * axis], p[2 * axis + 1], t[3], t[axis], frustumSpaceLimits.Min()[axis],
			                  frustumSpaceLimits.Max()[axis]);
	}

	namespace Topology
	{
		namespace
		{
			// Box as centre and projected radius against one plane.
			struct SBoxExtent
			{
				CFloat3 m_Center;
				CFloat3 m_Half;
				explicit SBoxExtent(const CAABB& box)
				    : m_Center((box.Min() + box.Max()) * 0.5f), m_Half(box.Max() - m_Center)
				{
				}
				float Radius(const CFloat4& n) const
				{
					return (MathsInternal::AbsValue(n.x()) * m_Half.x() + MathsInternal::AbsValue(n.y()) * m_Half.y()) +
					       MathsInternal::AbsValue(n.z()) * m_Half.z();
				}
			};

			// Visits the selected planes in index order until `rejects` answers true.
			template <typename TRejects>
			bool NoSelectedPlaneRejects(const TPlaneCollection<6>& f, u32 planeSelector, const TRejects& rejects)
			{
				for (u32 i = 0; i < f.Count(); i++)
					if ((planeSelector & (1u << i)) != 0 && rejects(f.Plane(i)))
						return false;
				return true;
			}
		} // namespace

		bool Touches(const TPlaneCollection<6>& f, const CAABB& box, u32 planeSelector)
		{
			const SBoxExtent b(box);
			return NoSelectedPlaneRejects(f, planeSelector,
			                              [&b](const CPackedPlane& p) {
				                              return p.SignedDistance(b.m_Center) + b.Radius(p.m_PlaneEquation) < 0.0f;
			                              });
		}

		bool Touches(const TPlaneCollection<6>& f, const CFloat3& point, u32 planeSelector)
		{
			return NoSelectedPlaneRejects(f, planeSelector,
			                              [&point](const CPackedPlane& p) { return p.SignedDistance(point) <= 0.0f; });
		}

		bool Touches(const TPlaneCollection<6>& f, const CSphere& sphere, u32 planeSelector)
		{
			return NoSelectedPlaneRejects(f, planeSelector,
			                              [&sphere](const CPackedPlane& p)
			                              { return p.SignedDistance(sphere.m_Center) <= -sphere.m_Radius; });
		}

		CTopologicalRelation GetRelationBetween(const TPlaneCollection<6>& frustum, const CAABB& box, u32 planeSelector)
		{
			if (frustum.Count() == 0)
				return CTopologicalRelation(CTopologicalRelation::ATouchesBMask | CTopologicalRelation::AContainsBMask);
			const SBoxExtent b(box);
			u32 cut = 0;
			for (u32 i = 0; i < frustum.Count(); i++)
			{
				if ((planeSelector & (1u << i)) == 0)
					continue;
				const CPackedPlane& p = frustum.Plane(i);
				const float d = p.SignedDistance(b.m_Center);
				const float rho = b.Radius(p.m_PlaneEquation);
				if (d + rho < 0.0f)
					return CTopologicalRelation(CTopologicalRelation::Zero);
				if (d - rho < 0.0f)
					cut |= 1u << i;
			}
			u8 flags = CTopologicalRelation::ATouchesBMask;
			if (cut == 0)
				flags |= CTopologicalRelation::AContainsBMask;
			if (cut == 63)
				flags |= CTopologicalRelation::BContainsAMask;
			return CTopologicalRelation(flags);
		}

		CTopologicalRelation GetRelationBetween(const CAABB& box, const TPlaneCollection<6>& frustum, u32 planeSelector)
		{
			const u8 r = GetRelationBetween(frustum, box, planeSelector).m_TopologicalRelation;
			u8 flags = r & CTopologicalRelation::ATouchesBMask;
			if (r & CTopologicalRelation::AContainsBMask)
				flags |= CTopologicalRelation::BContainsAMask;
			if (r & CTopologicalRelation::BContainsAMask)
				flags |= CTopologicalRelation::AContainsBMask;
			return CTopologicalRelation(flags);
		}

		CTopologicalRelation GetRelationBetween(const TPlaneCollection<6>&, const TPlaneCollection<6>&)
		{
			return CTopologicalRelation(CTopologicalRelation::Full);
		}
	} // namespace Topology
} // namespace QuarzelFX
