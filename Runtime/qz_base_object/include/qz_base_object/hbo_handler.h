//----------------------------------------------------------------------------
// hbo_handler.h - the registry of reflected classes: one CHandler per class,
// keyed by its published name, with its class definition (own and flattened
// fields), its base classes and the classes derived from it.
// Classes register at their library's start-up, bases before derived classes,
// and unregister at shutdown in reverse order (see HBO_CLASS in hbo_object.h).
// Threads: the registry has no lock: registrations happen on the thread that
// starts the runtime; lookups run later on any thread. One registration at a
// time is serialised by the registration listener's re-entrant lock.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hb_field_definition.h"
#include "kr_main.h"
#include "layer_0/kr_thread/kr_thread_locks.h"

#include <atomic>

namespace QuarzelFX
{
	namespace HBO
	{
		extern const char* const _DefaultCategoryName; // "General"

		class CClassDefinition
		{
		public:
			CClassDefinition();
			~CClassDefinition(); // destroys the own field definitions
			CClassDefinition(const CClassDefinition&) = delete;
			CClassDefinition& operator=(const CClassDefinition&) = delete;

			// A new definition from the kernel allocator, or null.
			static CClassDefinition* _Create(const char* name, u32 sizeOf);
			static void _Destroy(CClassDefinition* def);

			CClassDefinition& Category(const char* category)
			{
				m_Category = category;
				return *this;
			}
			// Appends an own field; when the list cannot grow the field is destroyed and the
			// definition remembers the failure (the class then fails to register).
			void _AddField(CFieldDefinition* field);
			void _MarkAllocationFailure() { m_AllocationFailed = true; }
			bool _AllocationFailed() const { return m_AllocationFailed; }
			void _Finalize(const CBaseObject* prototype);

			const char* Name() const { return m_Name; }
			TMemoryView<CFieldDefinition* const> Fields() const { return m_Fields.View(); }
			TMemoryView<CFieldDefinition* const> FlattenedFields() const { return m_FlattenedFields.View(); }

			const char* m_Name;
			const char* m_Category;
			u32 m_UserObjectNameFieldID;
			u32 m_UserObjectDescriptionFieldID;
			u32 m_Sizeof;
			u32 m_FirstLocalFieldInFlattenedList;
			TArray<CFieldDefinition*> m_Fields;
			TArray<CFieldDefinition*> m_FlattenedFields;
			bool m_AllocationFailed;
		};

		struct SInheritanceDefinition
		{
			CClassDefinition* m_Definition = nullptr;
			CHandler* m_Handler = nullptr;
			sreg m_RawObjectOffset = 0;
		};

		class CHandler
		{
		public:
			typedef CBaseObject* (*FnNewRawObject)();
			typedef CBaseObject* (*FnNewRawObjectFromSerializedMemory)(void*);
			typedef TArray<SInheritanceDefinition> TBaseClassList;
			typedef TArray<CHandler*> TChildClassList;

			CHandler() {}
			CHandler(const CHandler& other) = default;
			CHandler& operator=(const CHandler& other) = default;

			const CString& PublishedName() const { return m_PublishedName; }
			u32 ObjectSize() const { return m_ObjectSize; }
			const TBaseClassList& BaseClasses() const { return m_BaseClasses; }
			const TChildClassList& ChildClasses() const { return m_ChildClasses; }
			const CClassDefinition* ClassDefinition() const
			{
				return m_BaseClasses.Empty() ? nullptr : m_BaseClasses[0].m_Definition;
			}
			TMemoryView<CFieldDefinition* const> Fields() const;

			PBaseObject NewBareObject() const;
			PBaseObject NewBareObjectFromMemory(void* mem) const;
			// A new object inserted into `file` with `uid` (0 draws one); the context argument is unused.
			PBaseObject NewObject(CContext* context, CBaseObjectFile* file, u32 uid) const;

			bool IsBaseClassOf(const CHandler* other) const;
			bool IsBaseClassOf(const CBaseObject* obj) const;
			bool IsBaseClassOf(const PBaseObject& obj) const { return IsBaseClassOf(obj.Get()); }
			bool IsBaseClassOf(const PCBaseObject& obj) const { return IsBaseClassOf(obj.Get()); }
			bool InheritsFrom(const CHandler* other) const;
			bool InheritsFrom(const CBaseObject* obj) const;

			// Registration internals.
			bool _AddBaseClass(const SInheritanceDefinition& def) { return m_BaseClasses.PushBack(def).Valid(); }
			void _AddInheritedClass(CHandler* base);
			void _RemoveInheritedClass(CHandler* base);
			void _FinalizeHandler(const CBaseObject* prototype);
			void _DismantleHandler();

			FnNewRawObject m_NewRawObject = nullptr;
			FnNewRawObjectFromSerializedMemory m_NewRawObjectFromSerializedMemory = nullptr;
			TBaseClassList m_BaseClasses;
			TChildClassList m_ChildClasses;
			CString m_PublishedName;
			u32 m_ObjectSize = 0;
			const void* m_VTable = nullptr;
			bool m_Birth = false;
		};

		// Null when the name is taken (nothing changed) or the registry cannot take it.
		CHandler* HandlerRegister(const char* name, u32 objectSize, CHandler::FnNewRawObject newRawObject,
								  CHandler::FnNewRawObjectFromSerializedMemory newRawObjectFromMemory);
		// Force-unloads the global context's files that still hold objects of exactly this class,
		// then removes it. False for null.
		bool HandlerUnregister(const CHandler* handler);
		CHandler* LocateHandler(const CStringView& name);
		void FillRegisteredHandlerList(TArray<TPair<CString, CHandler*>>& out);

		// The registration in progress. Begin takes the lock until End.
		class CRegistrationListener
		{
		public:
			static void Begin(CHandler* handler);
			static bool RegistrationInProgress();
			// False (and the registration marked failed) when the base list cannot grow.
			bool Add(CClassDefinition* def, CHandler* handler, void* self);
			static void End(CBaseObject* prototype);
			static CRegistrationListener* Active();
			void _MarkFailed() { m_Failed = true; }
			bool _Failed() const { return m_Failed; }

			Threads::CCriticalSection m_Lock;
			CHandler* m_Handler = nullptr;
			bool m_Failed = false;
		};

		namespace Internal
		{
			// Flattens the fields of the class being registered; its definition, or null.
			CClassDefinition* RegisterHandler();
			// Null def: nothing at all. Otherwise unregisters the handler and frees the definition.
			void UnregisterHandler(CClassDefinition*& def, CHandler*& handler);
			u32 GetFieldLeafID(const CStringView& name, const TMemoryView<CFieldDefinition* const>& fields);
			// The end of a failed registration: message, handler unregistered, definition freed.
			bool _AbortRegistration(CClassDefinition*& def, CHandler*& handler, const char* name);
			void _ReportRegistrationRefused(const char* name);
		}
	}

	// Live counters: objects (CBaseObject constructor/destructor) and registered files.
	class CBaseObjectStats
	{
	public:
		static std::atomic<u32> m_HBO_RawCount;
		static std::atomic<u32> m_HBOFiles_Count;
	};

	// The base-object library: starts right after the kernel, stops right before it.
	class CQZBaseObjectBase
	{
	public:
		static constexpr const char* kLibraryName = "QZ-BaseObject";
		// Nothing of it is read here; it is passed to the modules untouched.
		typedef CQZKernelBase::Config Config;

		static bool InternalStartup(const Config& config);
		static bool InternalShutdown();
		static bool Active();
	};
}
