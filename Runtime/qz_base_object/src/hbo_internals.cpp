//----------------------------------------------------------------------------
// hbo_internals.cpp - HBO::CInternals::SetField, the one path of every field
// change of an object in a context: bounds, range callback, assignment with
// link bookkeeping, veto callbacks (old value restored) and notices.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_context.h"
#include "hb_field/hb_field_internal.h"
#include "layer_0/kr_log/kr_log.h"

namespace QuarzelFX
{
	namespace HBO
	{
		namespace
		{
			// Assigns `value` to the field storage `field`, keeping the targets' referrer lists exact.
			template <typename T>
			void Assign(CBaseObject* obj, T& field, const T& value)
			{
				typedef TFieldTypeTraits<T> Traits;
				if constexpr (Traits::kType == GenericType_Link && !Traits::kIsArray)
				{
					CInternals::_UnregisterLinkRef(obj, field);
					field = value;
					CInternals::_RegisterLinkRef(obj, field);
				}
				else if constexpr (Traits::kType == GenericType_Link)
				{
					if (&field == &value)
						return;
					CInternals::_UnregisterLinkRef(obj, field.View());
					field.Copy(value); // left empty when the storage cannot grow
					CInternals::_RegisterLinkRef(obj, field.View());
				}
				else if constexpr (Traits::kIsArray)
				{
					if (&field != &value)
						field.Copy(value);
				}
				else if constexpr (Traits::kIsPlain)
					memcpy((void*)&field, (const void*)&value, sizeof(T));
				else
					field = value;
			}

			struct SSetFieldVisitor
			{
				SSetFieldContext& m_Context;
				const void* m_Value;

				template <typename T>
				bool Visit()
				{
					CBaseObject* obj = m_Context.m_Object;
					const T& value = *static_cast<const T*>(m_Value);
					T& field = *static_cast<T*>(m_Context.m_FieldDef->Unlinked_UnsafeGetFieldForWriting(obj));
					const TFieldAttributes<T>& attributes = *static_cast<const TFieldAttributes<T>*>(m_Context.m_Attributes);
					const SFieldUntypedCallbacks& callbacks = attributes.m_Callbacks;
					if (!Internal::_InBounds(value, attributes))
						return false;
					if (callbacks.m_InRange.Set() && !callbacks.m_InRange(obj, m_Value, TFieldTypeTraits<T>::kIsArray))
						return false;
					if (!callbacks.m_ModifiedWithOldValue.Set() && !callbacks.m_Modified.Set())
					{
						Assign(obj, field, value);
						return true;
					}
					const T kept(field);
					if constexpr (TFieldTypeTraits<T>::kIsArray)
					{
						if (kept.Count() != field.Count())
						{
							CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject,
									  "Out of memory: field \"%s\" of \"%s\" cannot keep its previous value, change refused",
									  m_Context.m_FieldDef->Name(), obj->HandlerName().Data());
							return false;
						}
					}
					Assign(obj, field, value);
					if (callbacks.m_ModifiedWithOldValue.Set() && !callbacks.m_ModifiedWithOldValue(obj, &kept))
					{
						Assign(obj, field, kept);
						return false;
					}
					if (callbacks.m_Modified.Set() && !callbacks.m_Modified(obj))
					{
						Assign(obj, field, kept);
						return false;
					}
					return true;
				}
				bool Unhandled() { return false; }
			};
		}

		bool CInternals::SetField(CBaseObject* obj, const CFieldDefinition& field, const void* value)
		{
			CContext* context = obj->m_Context;
			if (context == nullptr)
				return false;
			context->_BeginDeferredCallsScope();
			const bool notify = context->HasNotifyCallbacks();
			const SFieldUntypedCallbacks& callbacks = field.GetBaseAttributes().m_Callbacks;
			bool result;
			if (value == field.UnsafeGet(obj))
			{
				// The caller changed the storage itself: only the callbacks and notices remain.
				QZ_ASSERT_MESSAGE(value != field.UnsafeGet(obj), "src != dst");
				QZ_ASSERT_MESSAGE(field.Type().SubType() != GenericType_Link, "Link references will leak");
				if (notify)
					context->NotifyFieldModificationCallback(obj, field, FieldAction_PreSet);
				result = true;
				if (callbacks.m_ModifiedWithOldValue.Set() && !callbacks.m_ModifiedWithOldValue(obj, value))
					result = false;
				else if (callbacks.m_Modified.Set() && !callbacks.m_Modified(obj))
					result = false;
				context->_EndDeferredCallsScope();
				if (notify)
					context->NotifyFieldModificationCallback(obj, field, result ? FieldAction_SetSuccess : FieldAction_SetFailure);
				return result;
			}
			if (notify)
				context->NotifyFieldModificationCallback(obj, field, FieldAction_PreSet);
			SSetFieldContext setContext{obj, &field, &field.GetBaseAttributes()};
			SSetFieldVisitor visitor{setContext, value};
			result = Internal::VisitFieldType<bool>(field.Type(), visitor);
			context->_EndDeferredCallsScope();
			if (notify)
			{
				context->NotifyFieldModificationCallback(obj, field, result ? FieldAction_SetSuccess : FieldAction_SetFailure);
				context->NotifyFieldModificationCallback(obj, field, FieldAction_Modified_SelfOrDescendents);
			}
			return result;
		}
	}
}
