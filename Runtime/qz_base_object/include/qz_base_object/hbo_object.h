//----------------------------------------------------------------------------
// hbo_object.h - CBaseObject, the base class of every reflected, persistent
// object, and the declaration macros of reflected classes.
//
//   class CMyNode : public CBaseObject            // or a reflected base
//   {
//       HBO_CLASS(CMyNode, CBaseObject);
//   public:
//       HBO_MEMBER(float, Scale);                  // float m_Scale + _GetFieldID_Scale()
//       HBO_MEMBER(HBO::CLink, Input);
//   };
//   // in a .cpp:
//   HBO_CLASS_DEFINITION_BEGIN(CMyNode)
//       HBO_FIELD(Scale)[HBO::Properties::MinMax(0.0f, 10.0f)];
//       HBO_FIELD(Input);
//   HBO_CLASS_DEFINITION_END
//
// CMyNode::RegisterHandler() at its library's start-up (after its base),
// CMyNode::UnregisterHandler() at shutdown (before its base).
// An object is identified in its file by its UID; it holds strong references
// to its link targets and each target holds its referrers, so objects die
// only after they are unlinked (deleted, or their file cleared or unloaded).
// Threads: an object is used by one thread at a time; only its reference
// counts and the live counter are atomic.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_handler.h"
#include "layer_0/kr_containers/kr_delegates.h"

namespace QuarzelFX
{
	namespace HBO
	{
		typedef FastDelegate<void()> CbContextDeferredCall;

		// One field of one object.
		class CField
		{
		public:
			CField() {}
			CField(const PBaseObject& object, CGuid fieldId) : m_DataFeed(object), m_FieldID(fieldId) {}
			PBaseObject m_DataFeed;
			CGuid m_FieldID;
		};
	}

	class CBaseObject : public CRefCountedObjectBase
	{
	public:
		typedef TSemiDynamicArray<TPair<TRefPtr<CBaseObject>, u32>, 1> ReferrerList;
		typedef HBO::EFieldVisibility EFieldVisibility;
		static constexpr EFieldVisibility FieldVisible = HBO::FieldVisible;
		static constexpr EFieldVisibility FieldFrozen = HBO::FieldFrozen;
		static constexpr EFieldVisibility FieldInvisible = HBO::FieldInvisible;

		CBaseObject();
		virtual ~CBaseObject();

		// The last strong reference went: destroy, and free unless allocated from a pool.
		static void _DeleteObject(const CBaseObject* object, const void* memory);
		virtual void _OnRefptrDestruct();
		virtual bool VirtualLink();
		virtual void VirtualUnlink();
		virtual HBO::CHandler* Handler() const = 0;
		virtual const HBO::CClassDefinition* GetClassDefinition() const = 0;

		// Identity and place.
		u32 UID() const { return _m_HBO_UID; }
		CBaseObjectFile* File() const { return m_Container; }
		HBO::CContext* Context() const { return m_Context; }
		u16 Flags() const { return _m_HBO_Flags; }
		bool Linked() const { return (_m_HBO_Flags & HBO::Flag_Linked) != 0; }
		bool Linking() const { return (_m_HBO_Flags & HBO::Flag_Linking) != 0; }
		bool VirtualLinking() const { return (_m_HBO_Flags & HBO::Flag_VirtualLinking) != 0; }
		bool Modified() const { return (_m_HBO_Flags & HBO::Flag_Modified) != 0; }
		const CString& HandlerName() const;
		const CString& FilePath() const;
		CString BuildFullPath() const; // "path/UID" with 8 upper-case hex digits; empty without file
		const ReferrerList& ReferencingBlocks() const { return _m_HBO_BlocksReferencingUs; }
		void* InternalUserData() const { return m_InternalUserData; }
		void SetInternalUserData(void* data) { m_InternalUserData = data; }

		// Fields, by flattened index (not checked except by GetFieldType).
		u32 FieldCount() const;
		CGuid GetFieldIndex(const CStringView& name) const;
		const HBO::CFieldDefinition& GetFieldDefinition(u32 index) const;
		const HBO::SGenericType& GetFieldType(u32 index) const;
		bool FieldHasType(u32 index, HBO::ETypeName type, bool isArray) const;
		const void* _UnsafeGetField(u32 index) const;
		bool _UnsafeSetField(u32 index, const void* value);
		bool SetField(u32 index, const CString& text);
		bool SetField(u32 index, const char* text);
		template <typename T>
		const T& GetField(u32 index) const
		{
			return *static_cast<const T*>(_UnsafeGetField(index));
		}
		template <typename T>
		bool SetFieldValue(u32 index, const T& value)
		{
			QZ_ASSERT(GetFieldType(index) == HBO::GenericTypeOf<T>());
			return _UnsafeSetField(index, &value);
		}
		void SetAllFieldsToDefaults();
		void SetFieldToDefault(u32 index);
		bool CopyFieldFrom(u32 dstIndex, const CBaseObject* src, u32 srcIndex);
		bool CopyFieldFromIFN(u32 dstIndex, const CBaseObject* src, u32 srcIndex);
		void TriggerFieldModification(u32 index);

		void SetModificationStatus(bool modified);

		// Deletion and unlinking.
		void SelfDelete();
		void UnlinkFromAllParents();
		void UnlinkFromAllChildren();

		// Link-driven notices.
		void TriggerModificationOfFieldsPluggedToObject(const CBaseObject* target);
		void TriggerModificationOfLinkedFieldsInReferencingObjects();

		// Graph queries.
		void GetConnectedObjects(TArray<PBaseObject>& out, bool crossFiles) const;
		static void GetCommonFields(const TArray<PBaseObject>& objects,
									TArray<TPair<CString, TArray<HBO::CField>>>& out);

		// Deferred calls (see HBO::CContext).
		bool CanDeferCalls() const;
		void DeferThisCall(const FastDelegate<void()>& call) const;

		u32 _m_HBO_UID;
		u16 _m_HBO_Flags;
		ReferrerList _m_HBO_BlocksReferencingUs;
		void* m_InternalUserData;
		HBO::CContext* m_Context;
		CBaseObjectFile* m_Container;
	};

	namespace HBO
	{
		// The value of a link field: a strong reference to the target object, or null.
		class CLink
		{
		public:
			CLink() {}
			CLink(const PBaseObject& target) : m_DataFeed(target) {}
			const PBaseObject& DataFeed() const { return m_DataFeed; }
			bool Empty() const { return m_DataFeed == nullptr; }
			bool operator==(const CLink& other) const { return m_DataFeed == other.m_DataFeed; }
			bool operator!=(const CLink& other) const { return m_DataFeed != other.m_DataFeed; }

			PBaseObject m_DataFeed;
		};

		// A link restricted to objects of class C (stored exactly as CLink).
		template <typename C>
		class TClassLink : public CLink
		{
		public:
			TClassLink() {}
			TClassLink(const CLink& link) : CLink(link) {}
			C* Target() const { return static_cast<C*>(m_DataFeed.Get()); }
		};
		static_assert(sizeof(CLink) == sizeof(void*), "a link is one pointer");

		// `obj` when its class is `handler` or derives from it, else null (pointer not adjusted).
		CBaseObject* RawCast(CBaseObject* obj, const CHandler* handler);
		const CBaseObject* RawCast(const CBaseObject* obj, const CHandler* handler);

		namespace Internal
		{
			// Depth-first walk from `root` appending every object of `handler`'s class (or derived)
			// once per path; false when an array cannot grow.
			bool _GatherDescendents_Impl(const CHandler* handler, CBaseObject* root, TArray<PBaseObject>& out,
										 bool crossFiles);
			bool _GatherDescendents_Impl(const CHandler* handler, const CBaseObject* root,
										 TArray<PCBaseObject>& out, bool crossFiles);

			template <typename C, typename O, typename A>
			bool GatherDescendents(O* root, A& out, bool crossFiles)
			{
				return _GatherDescendents_Impl(C::m_Handler, root, out, crossFiles);
			}

			// Builds one field definition for the member at `member` and adds it to `def` when the
			// full expression ends (attributes given with [] are merged first).
			template <typename M>
			class TFieldAdder
			{
			public:
				typedef typename TFieldTypeTraits<M>::StorageType S;
				typedef TFieldDefinition_Impl<S> Definition;

				TFieldAdder(CClassDefinition* def, const char* name, M* member) : m_Def(def)
				{
					static_assert(sizeof(S) == sizeof(M), "the member is stored as its field type");
					m_Field = QZ_NEW(Definition)(def, name, reinterpret_cast<S*>(member));
					if (m_Field == nullptr)
						def->_MarkAllocationFailure();
					else
						_SetTarget(m_Field);
				}
				~TFieldAdder()
				{
					if (m_Field != nullptr)
						m_Def->_AddField(m_Field);
				}
				TFieldAdder(const TFieldAdder&) = delete;
				TFieldAdder& operator=(const TFieldAdder&) = delete;

				TFieldAdder& operator[](const CFieldAttributesBase& attributes)
				{
					if (m_Field != nullptr)
						(*m_Field)[attributes];
					return *this;
				}
				template <typename U>
				TFieldAdder& operator[](const TFieldAttributes<U>& attributes)
				{
					if (m_Field != nullptr)
						(*m_Field)[attributes];
					return *this;
				}
				TFieldAdder& Category(const char* name)
				{
					m_Def->Category(name);
					return *this;
				}

			private:
				template <typename X = M>
				static auto _SetTarget(Definition* field) -> decltype(TFieldTypeTraits<X>::TargetHandler(), void())
				{
					field->m_Attributes.m_TargetLinkClassHandler = TFieldTypeTraits<X>::TargetHandler();
				}
				static void _SetTarget(...) {}

				CClassDefinition* m_Def;
				Definition* m_Field;
			};

			// Appends C and its reflected bases (nearest first) to the listener's base list.
			template <typename C>
			void _AddHierarchy(CRegistrationListener* listener, C* prototype, CClassDefinition* ownDefinition)
			{
				listener->Add(ownDefinition, C::m_Handler, prototype);
				typedef typename C::Super B;
				if constexpr (!std::is_same<B, CBaseObject>::value)
					_AddHierarchy<B>(listener, static_cast<B*>(prototype), B::_LocalDefinition);
			}

			template <typename C>
			struct TRegistrar
			{
				static bool Register(const char* name)
				{
					CHandler* handler =
						HandlerRegister(name, (u32)sizeof(C), &C::_NewRawObject, &C::_NewRawObjectFromSerializedMemory);
					if (handler == nullptr)
					{
						// Registered already (success, nothing changes), or the registry refused it.
						if (C::_LocalDefinition != nullptr)
							return true;
						_ReportRegistrationRefused(name);
						return false;
					}
					C::m_Handler = handler;
					CRegistrationListener::Begin(C::m_Handler);
					CRegistrationListener* listener = CRegistrationListener::Active();
					alignas(C) u8 storage[sizeof(C)];
					C* prototype = new (storage) C();
					CClassDefinition* def = prototype->_SetupClassDefinition();
					if (def == nullptr)
						listener->_MarkFailed();
					_AddHierarchy<C>(listener, prototype, def);
					C::_LocalDefinition = RegisterHandler();
					if (C::_LocalDefinition == nullptr && def != nullptr)
						CClassDefinition::_Destroy(def); // never entered the base list
					const bool failed = listener->_Failed() || C::_LocalDefinition == nullptr ||
										C::_LocalDefinition->_AllocationFailed();
					CRegistrationListener::End(prototype);
					prototype->~C();
					if (failed)
						return _AbortRegistration(C::_LocalDefinition, C::m_Handler, name);
					return true;
				}
			};

			template <typename C>
			CBaseObject* _NewRawObject()
			{
				return QZ_NEW(C)();
			}
			template <typename C>
			CBaseObject* _NewRawObjectFromSerializedMemory(void* mem)
			{
				return mem != nullptr ? new (mem) C() : nullptr;
			}
		}
	}
}

// Inside the class body: the class statics and the reflection hooks.
#define HBO_CLASS(Class, Base)                                                                                      \
public:                                                                                                            \
	typedef Base Super;                                                                                            \
	static inline ::QuarzelFX::HBO::CHandler* m_Handler = nullptr;                                                 \
	static inline ::QuarzelFX::HBO::CClassDefinition* _LocalDefinition = nullptr;                                  \
	static bool RegisterHandler() { return ::QuarzelFX::HBO::Internal::TRegistrar<Class>::Register(#Class); }     \
	static void UnregisterHandler() { ::QuarzelFX::HBO::Internal::UnregisterHandler(_LocalDefinition, m_Handler); } \
	static ::QuarzelFX::CBaseObject* _NewRawObject() { return ::QuarzelFX::HBO::Internal::_NewRawObject<Class>(); } \
	static ::QuarzelFX::CBaseObject* _NewRawObjectFromSerializedMemory(void* mem)                                  \
	{                                                                                                              \
		return ::QuarzelFX::HBO::Internal::_NewRawObjectFromSerializedMemory<Class>(mem);                          \
	}                                                                                                              \
	::QuarzelFX::HBO::CHandler* Handler() const override { return m_Handler; }                                     \
	const ::QuarzelFX::HBO::CClassDefinition* GetClassDefinition() const override { return _LocalDefinition; }     \
	::QuarzelFX::HBO::CClassDefinition* _SetupClassDefinition();                                                   \
	static ::QuarzelFX::u32 _GetFieldLeafID_FromLocalList(const ::QuarzelFX::CStringView& name)                   \
	{                                                                                                              \
		if (_LocalDefinition == nullptr)                                                                           \
			return ::QuarzelFX::CGuid::INVALID;                                                                    \
		const ::QuarzelFX::u32 id = ::QuarzelFX::HBO::Internal::GetFieldLeafID(name, _LocalDefinition->Fields());  \
		return id == ::QuarzelFX::CGuid::INVALID ? id : id + _LocalDefinition->m_FirstLocalFieldInFlattenedList;   \
	}                                                                                                              \
                                                                                                                   \
private:

// A field member m_<Name> and its flattened-index accessor _GetFieldID_<Name>().
#define HBO_MEMBER(Type, Name)                                                                                     \
	static ::QuarzelFX::u32 _GetFieldID_##Name()                                                                   \
	{                                                                                                              \
		static ::QuarzelFX::u32 kFieldID = ::QuarzelFX::CGuid::INVALID;                                            \
		if (kFieldID == ::QuarzelFX::CGuid::INVALID)                                                               \
			kFieldID = _GetFieldLeafID_FromLocalList(::QuarzelFX::CStringView(#Name, sizeof(#Name) - 1));          \
		return kFieldID;                                                                                           \
	}                                                                                                              \
	Type m_##Name

#define HBO_CLASS_DEFINITION_BEGIN(Class)                                                                          \
	::QuarzelFX::HBO::CClassDefinition* Class::_SetupClassDefinition()                                             \
	{                                                                                                              \
		::QuarzelFX::HBO::CClassDefinition* const _hboDef =                                                        \
			::QuarzelFX::HBO::CClassDefinition::_Create(#Class, (::QuarzelFX::u32)sizeof(Class));                  \
		if (_hboDef == nullptr)                                                                                    \
			return nullptr;

#define HBO_CLASS_CATEGORY(name) _hboDef->Category(name);

#define HBO_FIELD(Name)                                                                                            \
	::QuarzelFX::HBO::Internal::TFieldAdder<decltype(m_##Name)>(_hboDef, #Name, &m_##Name)

#define HBO_CLASS_DEFINITION_END                                                                                   \
	_hboDef->_Finalize(static_cast<const ::QuarzelFX::CBaseObject*>(this));                                        \
	return _hboDef;                                                                                                \
	}
