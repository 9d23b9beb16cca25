//----------------------------------------------------------------------------
// hbo_handler.cpp - the class registry, handlers and the registration listener.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_context.h"
#include "layer_0/kr_log/kr_log.h"

namespace QuarzelFX
{
	namespace HBO
	{
		typedef THashMap<CHandler, CString, SStringKeyHasher> CHandlerRegistry;
		CHandlerRegistry* g_BaseObjectHandlers = nullptr;

		namespace
		{
			CRegistrationListener _RegistrationListenerInstance;
			CRegistrationListener* _RegistrationListener = nullptr;
		}

		//--------------------------------------------------------------------
		// Registry

		CHandler* HandlerRegister(const char* name, u32 objectSize, CHandler::FnNewRawObject newRawObject,
								  CHandler::FnNewRawObjectFromSerializedMemory newRawObjectFromMemory)
		{
			if (g_BaseObjectHandlers == nullptr)
				return nullptr;
			const CString key(name != nullptr && name[0] != 0 ? CString(name) : CString());
			if (key.Empty() && name != nullptr && name[0] != 0)
				return nullptr; // the name could not be copied
			if (g_BaseObjectHandlers->Find(key) != nullptr)
				return nullptr;
			CHandler handler;
			handler.m_NewRawObject = newRawObject;
			handler.m_NewRawObjectFromSerializedMemory = newRawObjectFromMemory;
			handler.m_PublishedName = key;
			handler.m_ObjectSize = objectSize;
			return g_BaseObjectHandlers->Insert(key, handler);
		}

		bool HandlerUnregister(const CHandler* handler)
		{
			if (handler == nullptr || g_BaseObjectHandlers == nullptr)
				return false;
			if (g_Context != nullptr)
			{
				TArray<PBaseObjectFile> files;
				g_Context->ListFiles(files);
				for (PBaseObjectFile& file : files)
				{
					for (u32 i = 0; i < file->ObjectList().Count(); ++i)
					{
						PBaseObject object = file->ObjectList()[i];
						if (object == nullptr || object->Handler() != handler)
							continue;
						CLog::Log(CLog::Level_Warning, g_LogModuleClass_BaseObject,
								  "Leaking object at %s::UnregisterHandler() (%d refs): '%s'",
								  handler->PublishedName().Data(), (s32)object->RefCount(),
								  object->BuildFullPath().Data());
						CLog::Log(CLog::Level_Warning, g_LogModuleClass_BaseObject, "  Forcing unload the whole file: %s",
								  file->Path().Data());
						object = nullptr;
						file->Unload();
						break;
					}
				}
			}
			const_cast<CHandler*>(handler)->_DismantleHandler();
			const CString name = handler->PublishedName(); // the handler dies with its element
			return g_BaseObjectHandlers->Remove(name);
		}

		CHandler* LocateHandler(const CStringView& name)
		{
			if (g_BaseObjectHandlers == nullptr)
				return nullptr;
			return g_BaseObjectHandlers->Find(name.Empty() ? CString() : CString(name.Data(), name.Length()));
		}

		void FillRegisteredHandlerList(TArray<TPair<CString, CHandler*>>& out)
		{
			out.Clear();
			if (g_BaseObjectHandlers == nullptr)
				return;
			for (auto& element : *g_BaseObjectHandlers)
				out.PushBack(TPair<CString, CHandler*>(element.Key(), &element.Value()));
		}

		//--------------------------------------------------------------------
		// Handler

		TMemoryView<CFieldDefinition* const> CHandler::Fields() const
		{
			const CClassDefinition* def = ClassDefinition();
			return def != nullptr ? def->FlattenedFields() : TMemoryView<CFieldDefinition* const>();
		}

		PBaseObject CHandler::NewBareObject() const
		{
			PBaseObject object = m_NewRawObject != nullptr ? m_NewRawObject() : nullptr;
			if (object != nullptr)
				CInternals::Unlinked_SetAllFieldsToDefaults(object.Get());
			return object;
		}

		PBaseObject CHandler::NewBareObjectFromMemory(void* mem) const
		{
			CBaseObject* raw = m_NewRawObjectFromSerializedMemory != nullptr ? m_NewRawObjectFromSerializedMemory(mem) : nullptr;
			if (raw == nullptr)
				return nullptr;
			CInternals::Unlinked_InitFromPool(raw);
			PBaseObject object(raw);
			CInternals::Unlinked_SetAllFieldsToDefaults(raw);
			return object;
		}

		PBaseObject CHandler::NewObject(CContext* /*context*/, CBaseObjectFile* file, u32 uid) const
		{
			PBaseObject object = NewBareObject();
			if (object != nullptr && file != nullptr)
				CInternals::LinkNewObject(file, object.Get(), uid);
			return object;
		}

		bool CHandler::IsBaseClassOf(const CHandler* other) const
		{
			if (other == nullptr)
				return false;
			for (const SInheritanceDefinition& base : other->m_BaseClasses)
			{
				if (base.m_Handler == this)
					return true;
			}
			return false;
		}

		bool CHandler::IsBaseClassOf(const CBaseObject* obj) const { return obj != nullptr && IsBaseClassOf(obj->Handler()); }

		bool CHandler::InheritsFrom(const CHandler* other) const
		{
			if (other == nullptr)
				return false;
			for (const SInheritanceDefinition& base : m_BaseClasses)
			{
				if (base.m_Handler == other)
					return true;
			}
			return false;
		}

		bool CHandler::InheritsFrom(const CBaseObject* obj) const { return obj != nullptr && InheritsFrom(obj->Handler()); }

		void CHandler::_AddInheritedClass(CHandler* base)
		{
			if (base->m_ChildClasses.Contains(this))
			{
				QZ_ASSERT_MESSAGE(false, "Multiple registrations of same inherited class.");
				return;
			}
			if (!base->m_ChildClasses.PushBack(this).Valid())
				CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject,
						  "Out of memory: \"%s\" is not listed among the classes derived from \"%s\"",
						  m_PublishedName.Data(), base->m_PublishedName.Data());
		}

		void CHandler::_RemoveInheritedClass(CHandler* base)
		{
			const CGuid index = base->m_ChildClasses.IndexOf(this);
			if (!index.Valid())
			{
				QZ_ASSERT_MESSAGE(false, "Multiple unregistrations of same inherited class.");
				return;
			}
			base->m_ChildClasses.Remove(index);
		}

		void CHandler::_FinalizeHandler(const CBaseObject* prototype)
		{
			if (m_BaseClasses.Empty())
				return;
			m_BaseClasses[0].m_RawObjectOffset -= (sreg)prototype;
			for (u32 i = 1; i < m_BaseClasses.Count(); ++i)
			{
				SInheritanceDefinition& heir = m_BaseClasses[i];
				heir.m_RawObjectOffset -= (sreg)prototype;
				if (heir.m_Handler == nullptr)
				{
					QZ_ASSERT_MESSAGE(heir.m_Handler != nullptr,
									  "BaseObject handler was registered before the handler of one of its derived parent classes.");
					continue;
				}
				_AddInheritedClass(heir.m_Handler);
			}
			memcpy(&m_VTable, (const void*)prototype, sizeof(m_VTable));
		}

		void CHandler::_DismantleHandler()
		{
			for (u32 i = 1; i < m_BaseClasses.Count(); ++i)
			{
				const SInheritanceDefinition& parent = m_BaseClasses[i];
				if (parent.m_Handler == nullptr)
				{
					QZ_ASSERT_MESSAGE(parent.m_Handler != nullptr,
									  "BaseObject handler was unregistered after the handler of one of its derived parent classes.");
					continue;
				}
				_RemoveInheritedClass(parent.m_Handler);
			}
		}

		//--------------------------------------------------------------------
		// Registration listener

		void CRegistrationListener::Begin(CHandler* handler)
		{
			_RegistrationListenerInstance.m_Lock.Lock();
			_RegistrationListener = &_RegistrationListenerInstance;
			_RegistrationListenerInstance.m_Handler = handler;
			_RegistrationListenerInstance.m_Failed = false;
			handler->m_Birth = true;
		}

		bool CRegistrationListener::RegistrationInProgress()
		{
			_RegistrationListenerInstance.m_Lock.Lock();
			const bool inProgress = _RegistrationListener != nullptr;
			_RegistrationListenerInstance.m_Lock.Unlock();
			return inProgress;
		}

		CRegistrationListener* CRegistrationListener::Active() { return _RegistrationListener; }

		bool CRegistrationListener::Add(CClassDefinition* def, CHandler* handler, void* self)
		{
			SInheritanceDefinition entry;
			entry.m_Definition = def;
			entry.m_Handler = handler;
			entry.m_RawObjectOffset = (sreg)self;
			if (m_Handler == nullptr || !m_Handler->_AddBaseClass(entry))
			{
				m_Failed = true;
				return false;
			}
			return true;
		}

		void CRegistrationListener::End(CBaseObject* prototype)
		{
			CRegistrationListener& listener = _RegistrationListenerInstance;
			listener.m_Handler->_FinalizeHandler(prototype);
			listener.m_Handler->m_Birth = false;
			listener.m_Handler = nullptr;
			_RegistrationListener = nullptr;
			listener.m_Lock.Unlock();
		}

		//--------------------------------------------------------------------
		// Registration of a class's fields

		CClassDefinition* Internal::RegisterHandler()
		{
			CRegistrationListener* listener = _RegistrationListener;
			if (listener == nullptr || listener->m_Handler == nullptr || listener->m_Handler->m_BaseClasses.Empty())
				return nullptr;
			CHandler::TBaseClassList& bases = listener->m_Handler->m_BaseClasses;
			// Entry 0 must be the class itself (its entry may have been lost to memory failure).
			if (bases[0].m_Handler != listener->m_Handler)
				return nullptr;
			CClassDefinition* def = bases[0].m_Definition;
			if (def == nullptr)
				return nullptr;
			CClassDefinition* parent = bases.Count() >= 2 ? bases[1].m_Definition : nullptr;
			if (parent != nullptr && parent != def && !def->m_FlattenedFields.Copy(parent->m_FlattenedFields))
				listener->_MarkFailed();
			def->m_FirstLocalFieldInFlattenedList = def->m_FlattenedFields.Count();
			if (def->m_FlattenedFields.PushBack(def->m_Fields.View()).Valid())
			{
				for (u32 i = def->m_FirstLocalFieldInFlattenedList; i < def->m_FlattenedFields.Count(); ++i)
					def->m_FlattenedFields[i]->m_FieldID = i;
			}
			else
				listener->_MarkFailed();
			if (def->m_UserObjectNameFieldID != CGuid::INVALID)
				def->m_UserObjectNameFieldID += def->m_FirstLocalFieldInFlattenedList;
			else if (parent != nullptr)
				def->m_UserObjectNameFieldID = parent->m_UserObjectNameFieldID;
			if (def->m_UserObjectDescriptionFieldID != CGuid::INVALID)
				def->m_UserObjectDescriptionFieldID += def->m_FirstLocalFieldInFlattenedList;
			else if (parent != nullptr)
				def->m_UserObjectDescriptionFieldID = parent->m_UserObjectDescriptionFieldID;
			return def;
		}

		void Internal::UnregisterHandler(CClassDefinition*& def, CHandler*& handler)
		{
			if (def == nullptr)
				return;
			HandlerUnregister(handler);
			handler = nullptr;
			CClassDefinition::_Destroy(def);
			def = nullptr;
		}

		bool Internal::_AbortRegistration(CClassDefinition*& def, CHandler*& handler, const char* name)
		{
			CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject,
					  "Out of memory while registering class \"%s\": the class is not registered", name);
			if (handler != nullptr)
				HandlerUnregister(handler);
			handler = nullptr;
			if (def != nullptr)
				CClassDefinition::_Destroy(def);
			def = nullptr;
			return false;
		}

		void Internal::_ReportRegistrationRefused(const char* name)
		{
			CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject,
					  "Class \"%s\" is not registered: its name is taken by another class or memory ran out", name);
		}

		u32 Internal::GetFieldLeafID(const CStringView& name, const TMemoryView<CFieldDefinition* const>& fields)
		{
			if (name.Empty())
				return CGuid::INVALID;
			for (u32 i = 0; i < fields.Count(); ++i)
			{
				const char* fieldName = fields[i]->Name();
				if (fieldName != nullptr && CStringView::FromNullTerminatedString(fieldName) == name)
					return i;
			}
			return CGuid::INVALID;
		}
	}
}
