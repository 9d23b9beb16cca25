//----------------------------------------------------------------------------
// kr_type_traits.h - the base scalar and vector types shared by the compiler,
// the particle storage and the samplers, and their traits table.
// The table is indexed by id + 1 (BaseType_Evolved is -1).
// Threads: any thread (constant data).
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	enum EBaseTypeID : s32
	{
		BaseType_Evolved = -1,
		BaseType_Void = 0,
		BaseType_Bool,
		BaseType_Bool2,
		BaseType_Bool3,
		BaseType_Bool4,
		BaseType_U8,
		BaseType_UByte2,
		BaseType_UByte3,
		BaseType_UByte4,
		BaseType_I8,
		BaseType_Byte2,
		BaseType_Byte3,
		BaseType_Byte4,
		BaseType_U16,
		BaseType_UWord2,
		BaseType_UWord3,
		BaseType_UWord4,
		BaseType_I16,
		BaseType_Word2,
		BaseType_Word3,
		BaseType_Word4,
		BaseType_U32,
		BaseType_UInt2,
		BaseType_UInt3,
		BaseType_UInt4,
		BaseType_I32,
		BaseType_Int2,
		BaseType_Int3,
		BaseType_Int4,
		BaseType_U64,
		BaseType_I64,
		BaseType_Float,
		BaseType_Float2,
		BaseType_Float3,
		BaseType_Float4,
		BaseType_Double,
		BaseType_Quaternion,
		__MaxBaseTypes
	};
	static_assert(__MaxBaseTypes == 37, "base type ids are stored in files");

	struct SBaseTypeTraits
	{
		EBaseTypeID m_Self;
		bool m_IsFp;
		bool m_IsSigned;
		EBaseTypeID m_FpPromotion;  // the float type of the same dimension
		EBaseTypeID m_ScalarType;
		u32 m_VectorDimension;
		u32 m_Size;  // bytes
		const char* m_Name;
	};

	class CBaseTypeTraits
	{
	public:
		static const SBaseTypeTraits m_BaseTypeTraits[__MaxBaseTypes + 1];

		static const SBaseTypeTraits& Traits(EBaseTypeID type) { return m_BaseTypeTraits[type + 1]; }
		// The member of the type's family with `dimension` components (1 to 4, the caller's duty);
		// types outside the four-member families and the float vectors are returned unchanged.
		static EBaseTypeID Revectorize(EBaseTypeID type, u32 dimension);
		static const SBaseTypeTraits& RevectorizeTraits(EBaseTypeID type, u32 dimension)
		{
			return Traits(Revectorize(type, dimension));
		}
	};
}
