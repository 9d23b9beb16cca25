//----------------------------------------------------------------------------
// hb_field_definition.cpp - per-object operations of field definitions.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_context.h"
#include "hb_field/hb_field_internal.h"

namespace QuarzelFX
{
	namespace HBO
	{
		const CFieldDefinition_Null g_NullFieldDefinition;

		CFieldDefinition::CFieldDefinition(CClassDefinition* owner, const char* name, CFieldAttributesBase* attributes,
										   SGenericType type, void* fieldInPrototype)
		: m_Type(type), m_FieldOffset((uintptr_t)fieldInPrototype), m_BaseAttributes(attributes), m_Owner(owner),
		  m_FieldID(CGuid::INVALID), m_Name(name), m_Category(owner != nullptr ? owner->m_Category : nullptr)
		{
		}

		CFieldDefinition& CFieldDefinition::Category(const char* name)
		{
			if (m_Owner != nullptr)
				m_Owner->m_Category = name;
			return *this;
		}

		void CFieldDefinition::_Relocate(const void* prototype) { m_FieldOffset -= (uintptr_t)prototype; }

		namespace
		{
			// Drops an empty list of named values and settles the default of a non-array field:
			// its first named value, else zero lanes (strings stay empty).
			struct SFinalizeAttributes
			{
				CFieldAttributesBase* m_Attributes;
				template <typename T>
				bool Visit()
				{
					TFieldAttributes<T>& attributes = *static_cast<TFieldAttributes<T>*>(m_Attributes);
					const bool hasNames = !attributes.m_GTT.m_Elements.Empty();
					if (!hasNames)
						attributes.m_AbstractGTT = nullptr;
					if constexpr (!TFieldTypeTraits<T>::kIsArray)
					{
						if ((attributes.m_Flags & CFieldAttributesBase::HasDefaultValue) != 0)
							return true;
						attributes.m_Flags |= CFieldAttributesBase::HasDefaultValue;
						if constexpr (TFieldTypeTraits<T>::kType != GenericType_Link)
						{
							if (hasNames)
								attributes.m_DefaultValue = attributes.m_GTT.m_Elements[0].m_Second;
							else if constexpr (TFieldTypeTraits<T>::kIsPlain)
								memset((void*)&attributes.m_DefaultValue, 0, sizeof(T));
						}
					}
					return true;
				}
				bool Unhandled() { return false; }
			};

			struct SDefaultAddress
			{
				const CFieldAttributesBase* m_Attributes;
				template <typename T>
				const void* Visit()
				{
					return &static_cast<const TFieldAttributes<T>*>(m_Attributes)->m_DefaultValue;
				}
				const void* Unhandled() { return nullptr; }
			};

			struct SMinMaxAddress
			{
				const CFieldAttributesBase* m_Attributes;
				u32 m_Which;
				template <typename T>
				const void* Visit()
				{
					return &static_cast<const TFieldAttributes<T>*>(m_Attributes)->m_MinMax[m_Which];
				}
				const void* Unhandled() { return nullptr; }
			};

			struct SBounds
			{
				const CFieldDefinition* m_Field;
				const void* m_Value;
				bool m_IsArray;
				template <typename T>
				bool Visit()
				{
					typedef typename TFieldTypeTraits<T>::ElementType E;
					if constexpr (!(TFieldTypeTraits<T>::kType >= GenericType_Int && TFieldTypeTraits<T>::kType <= GenericType_Float4))
						return true;
					else
						return _Check<T, E>();
				}
				template <typename T, typename E>
				bool _Check()
				{
					const TFieldAttributes<T>& attributes = Internal::_TypedAttributes<T>(*m_Field);
					if (m_IsArray)
					{
						// Same rule as the setter: every lane of every element, an empty array passes.
						const TFieldArray<E>& array = *static_cast<const TFieldArray<E>*>(m_Value);
						const u32 flags = attributes.m_Flags & (CFieldAttributesBase::HasMin | CFieldAttributesBase::HasMax);
						for (u32 i = 0; flags != 0 && i < array.Count(); ++i)
						{
							if (!Internal::_ElementInBounds(array[i], attributes.m_MinMax, flags))
								return false;
						}
						return true;
					}
					TFieldAttributes<E> scalar;
					scalar.m_Flags = attributes.m_Flags;
					scalar.m_MinMax[0] = attributes.m_MinMax[0];
					scalar.m_MinMax[1] = attributes.m_MinMax[1];
					return Internal::_InBounds(*static_cast<const E*>(m_Value), scalar);
				}
				bool Unhandled() { return false; }
			};
		}

		void CFieldDefinition::_Finalize(const void* prototype)
		{
			_Relocate(prototype);
			SFinalizeAttributes v{m_BaseAttributes};
			Internal::VisitFieldType<bool>(m_Type, v);
		}

		const void* CFieldDefinition::UnsafeGetDefaultValue() const
		{
			SDefaultAddress v{m_BaseAttributes};
			return Internal::VisitFieldType<const void*>(m_Type, v);
		}

		bool CFieldDefinition::IsDefaultValue(const CBaseObject* obj) const
		{
			const void* def = UnsafeGetDefaultValue();
			return def != nullptr && Internal::_RawFieldEquals(m_Type, UnsafeGet(obj), def);
		}

		bool CFieldDefinition::Equals(const CBaseObject* obj, const void* value) const
		{
			return Internal::_RawFieldEquals(m_Type, UnsafeGet(obj), value);
		}

		bool CFieldDefinition::UnsafeSet(CBaseObject* obj, const void* value) const
		{
			return CInternals::SetField(obj, *this, value);
		}

		bool CFieldDefinition::SetToDefault(CBaseObject* obj) const
		{
			const void* def = UnsafeGetDefaultValue();
			if (def == nullptr)
				return false;
			return CInternals::SetField(obj, *this, def);
		}

		void CFieldDefinition::Unlinked_SetToDefault(CBaseObject* obj) const
		{
			const void* def = UnsafeGetDefaultValue();
			if (def != nullptr)
				Internal::_RawFieldCopy(m_Type, Unlinked_UnsafeGetFieldForWriting(obj), def);
		}

		const void* CFieldDefinition::UnsafeGetMinOrMaxValue(u32 which) const
		{
			QZ_ASSERT(which < 2);
			if (m_Type.SubType() >= GenericType_Link)
				return nullptr;
			const u32 flag = which == 0 ? CFieldAttributesBase::HasMin : CFieldAttributesBase::HasMax;
			if ((m_BaseAttributes->m_Flags & flag) == 0)
				return nullptr;
			SMinMaxAddress v{m_BaseAttributes, which};
			return Internal::VisitFieldType<const void*>(m_Type, v);
		}

		namespace
		{
			struct SGrabMinOrMax
			{
				void* m_Out;
				const void* m_MinMax;
				u32 m_Which;
				template <typename E>
				bool Visit()
				{
					if constexpr (TFieldTypeTraits<E>::kIsPlain)
						memcpy((u8*)m_Out + m_Which * sizeof(E), (const u8*)m_MinMax + m_Which * sizeof(E), sizeof(E));
					else
						static_cast<E*>(m_Out)[m_Which] = static_cast<const E*>(m_MinMax)[m_Which];
					return true;
				}
				bool Unhandled() { return false; }
			};
		}

		bool _GrabMinOrMax(void* out, const void* minMax, u32 which, ETypeName subtype)
		{
			if (subtype >= GenericType_Link)
				return false;
			SGrabMinOrMax v{out, minMax, which};
			return Internal::VisitFieldType<bool>(SGenericType(subtype, false), v);
		}

		const void* CFieldDefinition::_MinMaxPair() const
		{
			SMinMaxAddress v{m_BaseAttributes, 0};
			return Internal::VisitFieldType<const void*>(m_Type, v);
		}

		bool CFieldDefinition::GetMin(void* out) const
		{
			return UnsafeGetMinOrMaxValue(0) != nullptr && _GrabMinOrMax(out, _MinMaxPair(), 0, m_Type.SubType());
		}

		bool CFieldDefinition::GetMax(void* out) const
		{
			return UnsafeGetMinOrMaxValue(1) != nullptr && _GrabMinOrMax(out, _MinMaxPair(), 1, m_Type.SubType());
		}

		void CFieldDefinition::GetMinMax(void* out) const
		{
			const u32 mask = m_BaseAttributes->m_Flags & 3;
			memcpy(out, &mask, sizeof(mask));
			void* pair = (u8*)out + 4;
			GetMin(pair);
			GetMax(pair);
		}

		bool CFieldDefinition::InRange(const CBaseObject* obj, const void* value, bool isArray) const
		{
			const ETypeName subtype = m_Type.SubType();
			if (subtype > GenericType_Link)
				return false;
			if (subtype < GenericType_Int || subtype == GenericType_Link)
				return true; // strings, bools and links have no range
			SBounds v{this, value, isArray};
			if (!Internal::VisitFieldType<bool>(SGenericType(subtype, false), v))
				return false;
			const auto& inRange = m_BaseAttributes->m_Callbacks.m_InRange;
			return !inRange.Set() || inRange(const_cast<CBaseObject*>(obj), value, isArray);
		}

		EFieldVisibility CFieldDefinition::VisibleInEditor(const CBaseObject* obj) const
		{
			const auto& visible = m_BaseAttributes->m_Callbacks.m_VisibleInEditor;
			return visible.Set() ? visible(const_cast<CBaseObject*>(obj)) : FieldVisible;
		}

		bool CFieldDefinition::TriggerModification(CBaseObject* obj, const void* oldValue) const
		{
			const void* old = oldValue != nullptr ? oldValue : UnsafeGet(obj);
			const SFieldUntypedCallbacks& callbacks = m_BaseAttributes->m_Callbacks;
			if (callbacks.m_ModifiedWithOldValue.Set() && !callbacks.m_ModifiedWithOldValue(obj, old))
				return false;
			if (callbacks.m_Modified.Set() && !callbacks.m_Modified(obj))
				return false;
			CContext* context = obj->m_Context;
			if (context != nullptr && context->HasNotifyCallbacks())
				context->NotifyFieldModificationCallback(obj, *this, FieldAction_Modified_SelfOrDescendents);
			return true;
		}

		CFieldDefinition_Null::CFieldDefinition_Null()
		: CFieldDefinition(nullptr, nullptr, &m_Attributes_Dummy, SGenericType(GenericType_Custom, false), nullptr)
		{
		}

		void CFieldDefinition_Null::_Error() const
		{
			QZ_ASSERT_MESSAGE(false, "The null field definition was used");
		}

		bool GTT_IsFieldNameValid(const char* name)
		{
			if (name == nullptr)
				return false;
			for (const char* c = name; *c != 0; ++c)
			{
				const char ch = *c;
				const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
				if (!ok)
					return false;
			}
			return true;
		}
	}
}
