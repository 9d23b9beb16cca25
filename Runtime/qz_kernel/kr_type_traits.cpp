//----------------------------------------------------------------------------
// kr_type_traits.cpp - the base-type traits table.
//----------------------------------------------------------------------------
#include "kr_type_traits.h"

#include "layer_0/kr_assert/kr_assert.h"

namespace QuarzelFX
{
// One row of a four-member family: scalar id, signedness, element size, names.
#define QZ_BASE_TYPE_FAMILY(first, isSigned, elemSize, name)                                                      \
	{(EBaseTypeID)(first), false, isSigned, BaseType_Float, (EBaseTypeID)(first), 1, (elemSize), name},            \
		{(EBaseTypeID)((first) + 1), false, isSigned, BaseType_Float2, (EBaseTypeID)(first), 2, (elemSize) * 2,    \
		 name "2"},                                                                                                \
		{(EBaseTypeID)((first) + 2), false, isSigned, BaseType_Float3, (EBaseTypeID)(first), 3, (elemSize) * 3,    \
		 name "3"},                                                                                                \
	{                                                                                                              \
		(EBaseTypeID)((first) + 3), false, isSigned, BaseType_Float4, (EBaseTypeID)(first), 4, (elemSize) * 4,     \
			name "4"                                                                                               \
	}

	const SBaseTypeTraits CBaseTypeTraits::m_BaseTypeTraits[__MaxBaseTypes + 1] = {
		{BaseType_Evolved, false, false, BaseType_Void, BaseType_Evolved, 1, 8, "class"},
		{BaseType_Void, false, false, BaseType_Void, BaseType_Void, 0, 0, "void"},
		QZ_BASE_TYPE_FAMILY(BaseType_Bool, false, 1, "bool"),
		QZ_BASE_TYPE_FAMILY(BaseType_U8, false, 1, "ubyte"),
		QZ_BASE_TYPE_FAMILY(BaseType_I8, true, 1, "byte"),
		QZ_BASE_TYPE_FAMILY(BaseType_U16, false, 2, "uword"),
		QZ_BASE_TYPE_FAMILY(BaseType_I16, true, 2, "word"),
		QZ_BASE_TYPE_FAMILY(BaseType_U32, false, 4, "uint"),
		QZ_BASE_TYPE_FAMILY(BaseType_I32, true, 4, "int"),
		{BaseType_U64, false, false, BaseType_Float, BaseType_U64, 1, 8, "u64"},
		{BaseType_I64, false, true, BaseType_Float, BaseType_I64, 1, 8, "i64"},
		{BaseType_Float, true, true, BaseType_Float, BaseType_Float, 1, 4, "float"},
		{BaseType_Float2, true, true, BaseType_Float2, BaseType_Float, 2, 8, "float2"},
		{BaseType_Float3, true, true, BaseType_Float3, BaseType_Float, 3, 12, "float3"},
		{BaseType_Float4, true, true, BaseType_Float4, BaseType_Float, 4, 16, "float4"},
		{BaseType_Double, true, true, BaseType_Double, BaseType_Double, 1, 8, "double"},
		{BaseType_Quaternion, true, true, BaseType_Quaternion, BaseType_Float, 4, 16, "quaternion"},
	};
#undef QZ_BASE_TYPE_FAMILY

	EBaseTypeID CBaseTypeTraits::Revectorize(EBaseTypeID type, u32 dimension)
	{
		QZ_ASSERT(dimension >= 1 && dimension <= 4);
		const bool inFamilies = (type >= BaseType_Bool && type <= BaseType_Int4);
		const bool isFloatVector = (type >= BaseType_Float && type <= BaseType_Float4);
		if (!inFamilies && !isFloatVector)
			return type;
		return (EBaseTypeID)(Traits(type).m_ScalarType + (s32)dimension - 1);
	}
}
