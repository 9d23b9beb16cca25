//----------------------------------------------------------------------------
// hbo_class_definition.cpp - class definitions: own fields, flattened fields,
// category and user-object field indices.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_object.h"
#include "layer_0/kr_log/kr_log.h"

namespace QuarzelFX
{
	namespace HBO
	{
		const char* const _DefaultCategoryName = "General";

		CClassDefinition::CClassDefinition()
		: m_Name(nullptr), m_Category(_DefaultCategoryName), m_UserObjectNameFieldID(CGuid::INVALID),
		  m_UserObjectDescriptionFieldID(CGuid::INVALID), m_Sizeof(0), m_FirstLocalFieldInFlattenedList(0),
		  m_AllocationFailed(false)
		{
		}

		CClassDefinition::~CClassDefinition()
		{
			for (CFieldDefinition* field : m_Fields)
				QZ_DELETE(field);
		}

		CClassDefinition* CClassDefinition::_Create(const char* name, u32 sizeOf)
		{
			CClassDefinition* def = QZ_NEW(CClassDefinition)();
			if (def == nullptr)
			{
				CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject,
						  "Out of memory while registering class \"%s\": no class definition", name);
				return nullptr;
			}
			def->m_Name = name;
			def->m_Sizeof = sizeOf;
			return def;
		}

		void CClassDefinition::_Destroy(CClassDefinition* def) { QZ_DELETE(def); }

		void CClassDefinition::_AddField(CFieldDefinition* field)
		{
			if (!m_Fields.PushBack(field).Valid())
			{
				CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject,
						  "Out of memory while registering class \"%s\": field \"%s\" dropped", m_Name, field->Name());
				QZ_DELETE(field);
				m_AllocationFailed = true;
			}
		}

		void CClassDefinition::_Finalize(const CBaseObject* prototype)
		{
			m_Fields.Condense();
			for (u32 i = 0; i < m_Fields.Count(); ++i)
			{
				CFieldDefinition* field = m_Fields[i];
				field->_Finalize(prototype);
				const CFieldAttributesBase& attributes = field->GetBaseAttributes();
				if ((attributes.m_Flags & CFieldAttributesBase::HasCaracs) == 0)
					continue;
				if (attributes.m_Caracs == Caracs_UserObjectName)
					m_UserObjectNameFieldID = i;
				else if (attributes.m_Caracs == Caracs_UserObjectDescription)
					m_UserObjectDescriptionFieldID = i;
			}
		}
	}
}
