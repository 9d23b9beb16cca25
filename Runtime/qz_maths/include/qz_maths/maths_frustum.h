//----------------------------------------------------------------------------
// maths_frustum.h - planes, plane collections, frustums and their conservative
// overlap tests, and point-cloud bounds.
// A plane is (nx, ny, nz, w); the signed distance of p is n.p + w and the
// positive side is the inside. A plane's index in a collection is its bit in
// plane selectors. The tests are conservative: an object is rejected only when
// one selected plane has it wholly outside; a NaN distance never rejects.
// Threads: pure functions of their arguments.
//----------------------------------------------------------------------------
#pragma once

#include "layer_0/kr_containers/kr_containers_array.h"
#include "layer_0/kr_containers/kr_memoryviews.h"
#include "qz_maths/maths_primitives.h"

namespace QuarzelFX
{
	class CPackedPlane
	{
	  public:
		CFloat4 m_PlaneEquation;

		CPackedPlane() = default;
		explicit CPackedPlane(const CFloat4& equation) : m_PlaneEquation(equation) {}

		// ((nx*px + ny*py) + nz*pz) + w
		float SignedDistance(const CFloat3& p) const
		{
			const CFloat4& e = m_PlaneEquation;
			return ((e.x() * p.x() + e.y() * p.y()) + e.z() * p.z()) + e.w();
		}
	};

	template <typename T> class TPointCloudTools;

	template <> class TPointCloudTools<TVector<float, 3>>
	{
	  public:
		// Widens outMin and outMax to every point of the (non-empty) list; a NaN bound on either
		// side takes the points' bound.
		static void MergeMinMax(const TStridedMemoryView<const TVector<float, 3>>& pointList, CFloat3& outMin,
		                        CFloat3& outMax);
	};

	struct SPlaneCollectionHelper
	{
		// Six planes bounding the box; facing inwards, the inside of the box is the positive side.
		static void SetupFromBox(const TMemoryView<CPackedPlane>& planes, const CAABB& box, bool facingInwards);
		// Six normalised planes of the clip box `frustumSpaceLimits` of a world-to-clip matrix:
		// planes 0-1 from column 0 against column 3 with the x limits, 2-3 (y), 4-5 (z).
		static void SetupFromMatrix(const TMemoryView<CPackedPlane>& planes, const CFloat4x4& matrixWorldToLocal,
		                            const CAABB& frustumSpaceLimits);
		// minPlane = normalise(axis - minLimit * w), maxPlane = normalise(maxLimit * w - axis).
		static void SetupMinMaxPlanes(CPackedPlane& minPlane, CPackedPlane& maxPlane, const CFloat4& w,
		                              const CFloat4& axis, float minLimit, float maxLimit);
		// Scales the plane by the reciprocal length of its normal (estimate with one refinement).
		static CFloat4 NormalizePlane(const CFloat4& plane);
	};

	template <u32 N> class TPlaneCollection
	{
	  public:
		enum : u32
		{
			PlaneCount = N
		};
		TStaticCountedArray<CPackedPlane, N> m_Planes;

		u32 Count() const { return m_Planes.Count(); }
		const CPackedPlane& Plane(u32 i) const { return m_Planes[i]; }
		void Clear() { m_Planes.Clear(); }
		void SetupFromBox(const CAABB& box, bool facingInwards)
		{
			m_Planes.Resize(6);
			SPlaneCollectionHelper::SetupFromBox(m_Planes.ViewForWriting(), box, facingInwards);
		}
		void SetupFromMatrix(const CFloat4x4& matrixWorldToLocal, const CAABB& frustumSpaceLimits)
		{
			m_Planes.Resize(6);
			SPlaneCollectionHelper::SetupFromMatrix(m_Planes.ViewForWriting(), matrixWorldToLocal, frustumSpaceLimits);
		}
	};

	namespace Topology
	{
		// Flags between an object A and an object B.
		class CTopologicalRelation
		{
		  public:
			enum : u8
			{
				ATouchesBShift = 1,
				AContainsBShift = 2,
				BContainsAShift = 4,
				ATouchesBMask = 1 << ATouchesBShift,
				AContainsBMask = 1 << AContainsBShift,
				BContainsAMask = 1 << BContainsAShift,
				Zero = 0,
				Full = ATouchesBMask | AContainsBMask | BContainsAMask,
			};
			u8 m_TopologicalRelation;

			CTopologicalRelation(u8 flags = Zero) : m_TopologicalRelation(flags) {}
			bool ATouchesB() const { return (m_TopologicalRelation & ATouchesBMask) != 0; }
			bool AContainsB() const { return (m_TopologicalRelation & AContainsBMask) != 0; }
			bool BContainsA() const { return (m_TopologicalRelation & BContainsAMask) != 0; }
			bool operator==(const CTopologicalRelation& o) const
			{
				return m_TopologicalRelation == o.m_TopologicalRelation;
			}
		};

		// False when one selected plane has the object wholly on its negative side; true with no
		// planes or no plane selected. A box touching a plane touches; a point on a plane, or a
		// sphere tangent from outside, does not.
		bool Touches(const TPlaneCollection<6>& f, const CAABB& box, u32 planeSelector);
		bool Touches(const TPlaneCollection<6>& f, const CFloat3& point, u32 planeSelector);
		bool Touches(const TPlaneCollection<6>& f, const CSphere& sphere, u32 planeSelector);

		// Zero when a selected plane rejects the box; else ATouchesB, with AContainsB when no
		// selected plane cuts the box and BContainsA when all six do. No planes: ATouchesB | AContainsB.
		CTopologicalRelation GetRelationBetween(const TPlaneCollection<6>& frustum, const CAABB& box,
		                                        u32 planeSelector);
		// The same with the containment flags exchanged.
		CTopologicalRelation GetRelationBetween(const CAABB& box, const TPlaneCollection<6>& frustum,
		                                        u32 planeSelector);
		// Nothing can be excluded between two plane sets.
		CTopologicalRelation GetRelationBetween(const TPlaneCollection<6>& a, const TPlaneCollection<6>& b);
	} // namespace Topology

	typedef TPlaneCollection<6> CBasicFrustum;

	class CFrustum : public CBasicFrustum
	{
	  public:
		enum EPlane : u32
		{
			Plane_Left = 0,
			Plane_Right = 1,
			Plane_Top = 2,
			Plane_Bottom = 3,
			Plane_Near = 4,
			Plane_Far = 5,
			__MaxPlanes = 6,
		};
		enum : u32
		{
			PlaneSelector_Sides = 7,
			PlaneSelector_AllExceptFar = 31,
			PlaneSelector_AllExceptNear = 47,
			PlaneSelector_All = 63,
		};

		template <typename TPrimitive> bool Touches(const TPrimitive& prim, u32 planeSelector = PlaneSelector_All) const
		{
			return Topology::Touches(*this, prim, planeSelector);
		}
	};
} // namespace QuarzelFX
