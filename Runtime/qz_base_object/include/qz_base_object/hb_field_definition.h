//----------------------------------------------------------------------------
// hb_field_definition.h - one reflected field of a class: its name, generic
// type, offset inside every object of the class, attributes, declaring class,
// flattened index and category, and the per-object operations on it (read,
// compare, reset, bounds, visibility, modification notice).
// Class definitions own their field definitions. Definitions are built under
// the registration lock and immutable afterwards: any thread may read them.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hb_field_attributes.h"

namespace QuarzelFX
{
	namespace HBO
	{
		class CFieldDefinition
		{
		public:
			CFieldDefinition(CClassDefinition* owner, const char* name, CFieldAttributesBase* attributes,
							 SGenericType type, void* fieldInPrototype);
			virtual ~CFieldDefinition() {}
			CFieldDefinition(const CFieldDefinition&) = delete;
			CFieldDefinition& operator=(const CFieldDefinition&) = delete;

			const SGenericType& Type() const { return m_Type; }
			const CFieldAttributesBase& GetBaseAttributes() const { return *m_BaseAttributes; }
			u32 _FieldOffset() const { return (u32)m_FieldOffset; }
			const char* Name() const { return m_Name; }
			const char* FieldCategory() const { return m_Category; }
			CClassDefinition* Owner() const { return m_Owner; }
			CGuid FieldID() const { return m_FieldID; }

			// Sets the owner's current category: it applies to the fields constructed afterwards.
			CFieldDefinition& Category(const char* name);

			// Offset from the prototype and the default of every non-array field (once, at registration).
			void _Finalize(const void* prototype);
			void _Relocate(const void* prototype);

			const void* UnsafeGet(const CBaseObject* obj) const { return (const u8*)obj + (u32)m_FieldOffset; }
			void* Unlinked_UnsafeGetFieldForWriting(CBaseObject* obj) const { return (u8*)obj + (u32)m_FieldOffset; }
			const void* UnsafeGetDefaultValue() const;
			bool IsDefaultValue(const CBaseObject* obj) const;
			bool Equals(const CBaseObject* obj, const void* value) const;
			bool UnsafeSet(CBaseObject* obj, const void* value) const;
			bool SetToDefault(CBaseObject* obj) const;
			void Unlinked_SetToDefault(CBaseObject* obj) const;

			// Address of the minimum (0) or maximum (1) when declared; null otherwise and for
			// Link and Custom fields.
			const void* UnsafeGetMinOrMaxValue(u32 which) const;
			// `out` is a pair of values of the element type; GetMin writes the first, GetMax the second.
			bool GetMin(void* out) const;
			bool GetMax(void* out) const;
			// u32 mask (bit 0 min, bit 1 max) followed 4 bytes later by the pair.
			void GetMinMax(void* out) const;

			// Bounds (numeric families), then the range callback.
			bool InRange(const CBaseObject* obj, const void* value, bool isArray) const;
			EFieldVisibility VisibleInEditor(const CBaseObject* obj) const;
			// The notice that the owner changed the field in place (old value given or the storage).
			bool TriggerModification(CBaseObject* obj, const void* oldValue) const;

			const void* _MinMaxPair() const;

			SGenericType m_Type;
			uintptr_t m_FieldOffset;
			CFieldAttributesBase* m_BaseAttributes;
			CClassDefinition* m_Owner;
			CGuid m_FieldID;
			const char* m_Name;
			const char* m_Category;
		};

		template <typename T>
		class TFieldDefinition_Impl : public CFieldDefinition
		{
		public:
			TFieldDefinition_Impl(CClassDefinition* owner, const char* name, T* fieldInPrototype)
			: CFieldDefinition(owner, name, &m_Attributes, GenericTypeOf<T>(), fieldInPrototype)
			{
			}

			TFieldDefinition_Impl& operator[](const CFieldAttributesBase& attributes)
			{
				m_Attributes.MergeUntypedFields(attributes);
				return *this;
			}
			template <typename U>
			TFieldDefinition_Impl& operator[](const TFieldAttributes<U>& attributes)
			{
				_MergeAndCastIFN<T, U>(m_Attributes, attributes);
				return *this;
			}

			TFieldAttributes<T> m_Attributes;
		};

		class CFieldDefinition_Null : public CFieldDefinition
		{
		public:
			CFieldDefinition_Null();
			void _Error() const;

			CFieldAttributes_NULL m_Attributes_Dummy;
		};
		extern const CFieldDefinition_Null g_NullFieldDefinition;

		// Letters, digits and underscores only (the empty string is valid, null is not).
		bool GTT_IsFieldNameValid(const char* name);

		// Copies value `which` of the pair at `minMax` into value `which` of the pair at `out`.
		bool _GrabMinOrMax(void* out, const void* minMax, u32 which, ETypeName subtype);
	}
}
