//----------------------------------------------------------------------------
// hb_field_properties.cpp - untyped attribute builders and their combination.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_object.h"

namespace QuarzelFX
{
	namespace HBO
	{
		void SFieldUntypedCallbacks::Merge(SFieldUntypedCallbacks& dst, const SFieldUntypedCallbacks& src)
		{
			if (src.m_Modified.Set())
				dst.m_Modified = src.m_Modified;
			if (src.m_ModifiedWithOldValue.Set())
				dst.m_ModifiedWithOldValue = src.m_ModifiedWithOldValue;
			if (src.m_InRange.Set())
				dst.m_InRange = src.m_InRange;
			if (src.m_VisibleInEditor.Set())
				dst.m_VisibleInEditor = src.m_VisibleInEditor;
		}

		void CFieldAttributesBase::MergeUntypedFields(const CFieldAttributesBase& other)
		{
			if (other.m_Description != nullptr)
				m_Description = other.m_Description;
			if ((other.m_Flags & HasCaracs) != 0)
				m_Caracs = other.m_Caracs;
			SFieldUntypedCallbacks::Merge(m_Callbacks, other.m_Callbacks);
			m_Flags |= other.m_Flags;
		}

		CFieldAttributesBase operator,(const CFieldAttributesBase& a, const CFieldAttributesBase& b)
		{
			CFieldAttributesBase result(a);
			result.MergeUntypedFields(b);
			return result;
		}

		namespace Properties
		{
			namespace
			{
				CFieldAttributesBase WithFlags(u32 flags)
				{
					CFieldAttributesBase result;
					result.m_Flags = flags;
					return result;
				}
			}

			CFieldAttributesBase Description(const char* text)
			{
				CFieldAttributesBase result;
				result.m_Description = text;
				return result;
			}

			CFieldAttributesBase Caracs(FieldCaracs caracs)
			{
				CFieldAttributesBase result = WithFlags(CFieldAttributesBase::HasCaracs);
				result.m_Caracs = caracs;
				return result;
			}

			CFieldAttributesBase AlwaysSerialize() { return WithFlags(CFieldAttributesBase::ForceSerializationAlways); }
			CFieldAttributesBase NeverSerialize() { return WithFlags(CFieldAttributesBase::ForceSerializationNever); }
			CFieldAttributesBase AliasesOtherField() { return WithFlags(CFieldAttributesBase::AliasesOtherField); }
			CFieldAttributesBase NoUndoRedo() { return WithFlags(CFieldAttributesBase::NoUndoRedo); }

			TFieldAttributes<CString> DefaultValue(const char* text)
			{
				return DefaultValue<CString>(text != nullptr && text[0] != 0 ? CString(text) : CString());
			}

			namespace
			{
				CStringUnicode UnicodeOf(const wchar_t* text)
				{
					static_assert(sizeof(wchar_t) == sizeof(u32), "wchar_t holds 32-bit code points");
					return text != nullptr && text[0] != 0 ? CStringUnicode::FromUTF32(reinterpret_cast<const u32*>(text))
														   : CStringUnicode();
				}
			}

			TFieldAttributes<CStringUnicode> DefaultValue(const wchar_t* text)
			{
				return DefaultValue<CStringUnicode>(UnicodeOf(text));
			}

			TFieldAttributes<CStringLocalized> DefaultValue(u32 languageKey, const wchar_t* text)
			{
				return DefaultValue<CStringLocalized>(CStringLocalized(languageKey, UnicodeOf(text)));
			}

			TFieldAttributes<CString> GTT(const char* name, const char* value)
			{
				return GTT<CString>(name, value != nullptr && value[0] != 0 ? CString(value) : CString());
			}
		}
	}
}
