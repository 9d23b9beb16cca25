//----------------------------------------------------------------------------
// hbo_types.h - the value types of reflected fields and the small enumerations
// shared by the whole base-object model.
// A field holds one value of a closed set of 21 types (or an array of them);
// SGenericType is the type id with the array flag in bit 31.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "kr_hash.h"
#include "kr_refptr.h"
#include "layer_0/kr_containers/kr_containers.h"
#include "layer_0/kr_string/kr_string.h"
#include "qz_maths/maths_vector.h"

namespace QuarzelFX
{
	class CBaseObject;
	class CBaseObjectFile;
	typedef TRefPtr<CBaseObject> PBaseObject;
	typedef TRefPtr<const CBaseObject> PCBaseObject;
	typedef TRefPtr<CBaseObjectFile> PBaseObjectFile;
	typedef TRefPtr<const CBaseObjectFile> PCBaseObjectFile;

	namespace Containers
	{
		// Registry keys (class names, file paths) compare by their bytes.
		template <>
		struct TKeyEqual<CString>
		{
			static bool Equal(const CString& a, const CString& b) { return a.View() == b.View(); }
		};
	}

	// Log class "BaseObject"; CLog::kInvalidLogClass while the library is stopped.
	extern u32 g_LogModuleClass_BaseObject;

	namespace HBO
	{
		class CHandler;
		class CClassDefinition;
		class CFieldDefinition;
		class CContext;
		class CInternals;

		enum ETypeName : u32
		{
			GenericType_String = 0,
			GenericType_StringUnicode,
			GenericType_StringLocalized,
			GenericType_Bool,
			GenericType_Bool2,
			GenericType_Bool3,
			GenericType_Bool4,
			GenericType_Int,
			GenericType_Int2,
			GenericType_Int3,
			GenericType_Int4,
			GenericType_Uint,
			GenericType_Uint2,
			GenericType_Uint3,
			GenericType_Uint4,
			GenericType_Float,
			GenericType_Float2,
			GenericType_Float3,
			GenericType_Float4,
			GenericType_Link,
			GenericType_Custom,
			__MaxGenericTypeFieldTypes
		};

		enum ETypeFlags : u32
		{
			TypeFlag_IsArray = 0x80000000u,
			_TypeFlagsMask = 0x80000000u,
		};

		struct SGenericType
		{
			u32 m_TypeAndFlags;

			SGenericType() : m_TypeAndFlags(GenericType_Custom) {}
			SGenericType(ETypeName type, bool isArray) : m_TypeAndFlags((u32)type | (isArray ? TypeFlag_IsArray : 0u)) {}

			ETypeName SubType() const { return (ETypeName)(m_TypeAndFlags & ~(u32)_TypeFlagsMask); }
			bool IsArray() const { return (m_TypeAndFlags & TypeFlag_IsArray) != 0; }
			bool operator==(const SGenericType& other) const { return m_TypeAndFlags == other.m_TypeAndFlags; }
			bool operator!=(const SGenericType& other) const { return m_TypeAndFlags != other.m_TypeAndFlags; }
			template <typename T>
			bool Has() const;
		};

		// Murmur3 of a string's bytes, seeded with its length: the key hash of the handler and
		// file registries.
		struct SStringKeyHasher
		{
			static u32 Hash(const CString& key) { return CRawHasher_Murmur3::Hash(key.Data(), key.Length(), key.Length()); }
		};

		// The same family with `laneCount` lanes (1 to 4, not checked); __MaxGenericTypeFieldTypes
		// for the string, link and custom types.
		ETypeName RevectorizeTypeID(ETypeName type, u32 laneCount);
		inline bool Any(bool b) { return b; }

		// The controller of every array field: 16-byte aligned storage.
		typedef TArrayStaticController<16, 8, 8, 0, 2> CArrayFieldController;
		template <typename E>
		using TFieldArray = TArray<E, CArrayFieldController>;

		// Flag bits of CBaseObject::_m_HBO_Flags.
		enum EObjectFlags : u16
		{
			Flag_Linking = 1,
			Flag_Modified = 2,
			Flag_Linked = 4,
			Flag_BaseVirtualLink_NotCalled = 8,
			Flag_BaseVirtualUnlink_NotCalled = 16,
			Flag_VirtualLinking = 32,
			Flag_AllocatedFromPool = 64,
		};

		enum EFieldVisibility
		{
			FieldVisible = 0,
			FieldFrozen = 1,
			FieldInvisible = 2,
		};

		enum EContextAction
		{
			Action_Modified = 0,
			Action_Added,
			Action_Renamed,
			Action_AboutToDelete,
			Action_Deleted,
		};

		enum EContextFieldAction
		{
			FieldAction_PreSet = 0,
			FieldAction_SetSuccess,
			FieldAction_SetFailure,
			FieldAction_Modified_SelfOrDescendents,
		};

		enum EContextFileAction
		{
			FileAction_AboutToLoad = 0,
			FileAction_Loaded,
			FileAction_AboutToUnload,
			FileAction_Unloaded,
		};

		enum EOnNameCollision
		{
			OnNameCollision_Error = 0,
			OnNameCollision_Rename = 1,
		};

		// The value of a link field (hbo_object.h).
		class CLink;
		template <typename C>
		class TClassLink;
	}
}
