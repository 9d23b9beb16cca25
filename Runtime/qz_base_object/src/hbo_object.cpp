//----------------------------------------------------------------------------
// hbo_object.cpp - CBaseObject: identity, field access, graph queries.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_context.h"

namespace QuarzelFX
{
	CBaseObject::CBaseObject()
	: _m_HBO_UID(0), _m_HBO_Flags(0), m_InternalUserData(nullptr), m_Context(nullptr), m_Container(nullptr)
	{
		++CBaseObjectStats::m_HBO_RawCount;
	}

	CBaseObject::~CBaseObject()
	{
		--CBaseObjectStats::m_HBO_RawCount;
		for (u32 i = 0; i < _m_HBO_BlocksReferencingUs.Count(); ++i)
			_m_HBO_BlocksReferencingUs[i].m_First = nullptr;
		_m_HBO_BlocksReferencingUs.Clean();
	}

	void CBaseObject::_DeleteObject(const CBaseObject* object, const void* /*memory*/)
	{
		const_cast<CBaseObject*>(object)->_OnRefptrDestruct();
	}

	void CBaseObject::_OnRefptrDestruct()
	{
		const bool fromPool = (_m_HBO_Flags & HBO::Flag_AllocatedFromPool) != 0;
		void* memory = dynamic_cast<void*>(this);
		this->~CBaseObject();
		if (!fromPool)
			Mem::_RawFree(memory, Mem::AllocType_Generic, Mem::Origin_New);
		else
			HBO::Internal::_PoolObjectDied(memory);
	}

	bool CBaseObject::VirtualLink()
	{
		_m_HBO_Flags &= ~HBO::Flag_BaseVirtualLink_NotCalled;
		return true;
	}

	void CBaseObject::VirtualUnlink() { _m_HBO_Flags &= ~HBO::Flag_BaseVirtualUnlink_NotCalled; }

	const CString& CBaseObject::HandlerName() const { return Handler()->PublishedName(); }

	const CString& CBaseObject::FilePath() const { return m_Container != nullptr ? m_Container->Path() : CString::EmptyString; }

	CString CBaseObject::BuildFullPath() const
	{
		if (m_Container == nullptr)
			return CString();
		return CString::Format("%s/%08X", m_Container->Path().Data(), _m_HBO_UID);
	}

	u32 CBaseObject::FieldCount() const { return Handler()->Fields().Count(); }

	CGuid CBaseObject::GetFieldIndex(const CStringView& name) const
	{
		return HBO::Internal::GetFieldLeafID(name, GetClassDefinition()->FlattenedFields());
	}

	const HBO::CFieldDefinition& CBaseObject::GetFieldDefinition(u32 index) const
	{
		return *GetClassDefinition()->m_FlattenedFields[index];
	}

	const HBO::SGenericType& CBaseObject::GetFieldType(u32 index) const
	{
		static const HBO::SGenericType _BaseClassType(HBO::GenericType_Custom, false);
		if (index >= FieldCount())
			return _BaseClassType;
		return GetFieldDefinition(index).Type();
	}

	bool CBaseObject::FieldHasType(u32 index, HBO::ETypeName type, bool isArray) const
	{
		return GetFieldType(index) == HBO::SGenericType(type, isArray);
	}

	const void* CBaseObject::_UnsafeGetField(u32 index) const { return GetFieldDefinition(index).UnsafeGet(this); }

	bool CBaseObject::_UnsafeSetField(u32 index, const void* value)
	{
		return HBO::CInternals::SetField(this, GetFieldDefinition(index), value);
	}

	bool CBaseObject::SetField(u32 index, const CString& text) { return _UnsafeSetField(index, &text); }

	bool CBaseObject::SetField(u32 index, const char* text)
	{
		const CString value(text != nullptr && text[0] != 0 ? CString(text) : CString());
		return _UnsafeSetField(index, &value);
	}

	void CBaseObject::SetAllFieldsToDefaults()
	{
		for (HBO::CFieldDefinition* field : GetClassDefinition()->FlattenedFields())
			field->SetToDefault(this);
	}

	void CBaseObject::SetFieldToDefault(u32 index) { GetFieldDefinition(index).SetToDefault(this); }

	bool CBaseObject::CopyFieldFrom(u32 dstIndex, const CBaseObject* src, u32 srcIndex)
	{
		const HBO::CFieldDefinition& srcField = *src->Handler()->Fields()[srcIndex];
		return HBO::CInternals::SetField(this, *Handler()->Fields()[dstIndex], srcField.UnsafeGet(src));
	}

	bool CBaseObject::CopyFieldFromIFN(u32 dstIndex, const CBaseObject* src, u32 srcIndex)
	{
		const HBO::CFieldDefinition& dstField = *Handler()->Fields()[dstIndex];
		const HBO::CFieldDefinition& srcField = *src->Handler()->Fields()[srcIndex];
		if (dstField.Equals(this, srcField.UnsafeGet(src)))
			return true;
		return HBO::CInternals::SetField(this, dstField, srcField.UnsafeGet(src));
	}

	void CBaseObject::TriggerFieldModification(u32 index)
	{
		if (VirtualLinking())
			return;
		GetFieldDefinition(index).TriggerModification(this, nullptr);
	}

	void CBaseObject::SetModificationStatus(bool modified)
	{
		if (modified)
			_m_HBO_Flags |= HBO::Flag_Modified;
		else
			_m_HBO_Flags &= ~HBO::Flag_Modified;
	}

	void CBaseObject::SelfDelete() { HBO::CInternals::DeleteObject(this); }
	void CBaseObject::UnlinkFromAllParents() { HBO::CInternals::UnlinkObjectFromAllParents(this, false); }
	void CBaseObject::UnlinkFromAllChildren() { HBO::CInternals::UnlinkObjectFromAllChildren(this); }

	namespace
	{
		// Calls `fn(fieldIndex, link)` for every link value of `object` (single links and array
		// elements), in flattened field order.
		template <typename Fn>
		void ForEachLink(const CBaseObject* object, Fn&& fn)
		{
			const TMemoryView<HBO::CFieldDefinition* const> fields = object->GetClassDefinition()->FlattenedFields();
			for (u32 f = 0; f < fields.Count(); ++f)
			{
				const HBO::CFieldDefinition& field = *fields[f];
				if (field.Type().SubType() != HBO::GenericType_Link)
					continue;
				if (field.Type().IsArray())
				{
					const HBO::TFieldArray<HBO::CLink>& links =
						*static_cast<const HBO::TFieldArray<HBO::CLink>*>(field.UnsafeGet(object));
					for (u32 i = 0; i < links.Count(); ++i)
						fn(f, links[i]);
				}
				else
					fn(f, *static_cast<const HBO::CLink*>(field.UnsafeGet(object)));
			}
		}
	}

	void CBaseObject::TriggerModificationOfFieldsPluggedToObject(const CBaseObject* target)
	{
		if ((_m_HBO_Flags & (HBO::Flag_Linked | HBO::Flag_VirtualLinking)) != HBO::Flag_Linked)
			return;
		u32 lastTriggered = CGuid::INVALID;
		ForEachLink(this, [&](u32 fieldIndex, const HBO::CLink& link) {
			if (link.m_DataFeed.Get() == target && fieldIndex != lastTriggered)
			{
				lastTriggered = fieldIndex; // once per field, arrays included
				GetFieldDefinition(fieldIndex).TriggerModification(this, nullptr);
			}
		});
	}

	void CBaseObject::TriggerModificationOfLinkedFieldsInReferencingObjects()
	{
		if (VirtualLinking())
			return;
		TArray<PBaseObject> referrers;
		if (!referrers.Reserve(_m_HBO_BlocksReferencingUs.Count()))
			return;
		for (u32 i = 0; i < _m_HBO_BlocksReferencingUs.Count(); ++i)
			referrers.PushBack(_m_HBO_BlocksReferencingUs[i].m_First);
		for (PBaseObject& referrer : referrers)
			referrer->TriggerModificationOfFieldsPluggedToObject(this);
	}

	namespace
	{
		void ConnectedRec(const CBaseObject* object, TArray<PBaseObject>& out, bool crossFiles)
		{
			ForEachLink(object, [&](u32, const HBO::CLink& link) {
				CBaseObject* target = link.m_DataFeed.Get();
				if (target == nullptr || (!crossFiles && target->File() != object->File()))
					return;
				if (out.Contains(link.m_DataFeed))
					return;
				if (!out.PushBack(link.m_DataFeed).Valid())
					return;
				ConnectedRec(target, out, false);
			});
		}
	}

	void CBaseObject::GetConnectedObjects(TArray<PBaseObject>& out, bool crossFiles) const
	{
		if (VirtualLinking())
			return;
		ConnectedRec(this, out, crossFiles);
	}

	void CBaseObject::GetCommonFields(const TArray<PBaseObject>& objects, TArray<TPair<CString, TArray<HBO::CField>>>& out)
	{
		out.Clear();
		if (objects.Empty())
			return;
		const CBaseObject* first = objects[0].Get();
		for (u32 f = 0; f < first->FieldCount(); ++f)
		{
			const HBO::CFieldDefinition& field = first->GetFieldDefinition(f);
			const CStringView name = CStringView::FromNullTerminatedString(field.Name());
			TArray<HBO::CField> matches;
			if (!matches.Resize(objects.Count()))
			{
				out.Clear();
				return;
			}
			matches[0] = HBO::CField(objects[0], f);
			bool all = true;
			for (u32 o = 1; o < objects.Count() && all; ++o)
			{
				const CGuid index = objects[o]->GetFieldIndex(name);
				all = index.Valid() && objects[o]->GetFieldType(index) == field.Type();
				if (all)
					matches[o] = HBO::CField(objects[o], index);
			}
			if (all)
				out.PushBack(TPair<CString, TArray<HBO::CField>>(CString(name.Data(), name.Length()), matches));
		}
	}

	bool CBaseObject::CanDeferCalls() const { return m_Context != nullptr && m_Context->CanDeferCalls(); }

	void CBaseObject::DeferThisCall(const FastDelegate<void()>& call) const
	{
		if (m_Context != nullptr)
			m_Context->DeferThisCall(this, call);
	}

	namespace HBO
	{
		CBaseObject* RawCast(CBaseObject* obj, const CHandler* handler)
		{
			return obj != nullptr && handler->IsBaseClassOf(obj->Handler()) ? obj : nullptr;
		}

		const CBaseObject* RawCast(const CBaseObject* obj, const CHandler* handler)
		{
			return obj != nullptr && handler->IsBaseClassOf(obj->Handler()) ? obj : nullptr;
		}

		namespace
		{
			template <typename O, typename P>
			bool GatherRec(const CHandler* handler, O* object, TArray<P>& out, bool crossFiles, TArray<const CBaseObject*>& path)
			{
				if (path.Contains(object))
					return true;
				if (!path.PushBack(object).Valid())
					return false;
				if (handler->IsBaseClassOf(object->Handler()) && !out.PushBack(P(object)).Valid())
					return false;
				bool ok = true;
				ForEachLink(object, [&](u32, const CLink& link) {
					O* target = link.m_DataFeed.Get();
					if (!ok || target == nullptr || (!crossFiles && target->File() != object->File()))
						return;
					ok = GatherRec(handler, target, out, crossFiles, path);
				});
				path.PopBack();
				return ok;
			}
		}

		bool Internal::_GatherDescendents_Impl(const CHandler* handler, CBaseObject* root, TArray<PBaseObject>& out,
											   bool crossFiles)
		{
			TArray<const CBaseObject*> path;
			if (root == nullptr || !path.Reserve(32))
				return root == nullptr;
			return GatherRec(handler, root, out, crossFiles, path);
		}

		bool Internal::_GatherDescendents_Impl(const CHandler* handler, const CBaseObject* root,
											   TArray<PCBaseObject>& out, bool crossFiles)
		{
			TArray<const CBaseObject*> path;
			if (root == nullptr || !path.Reserve(32))
				return root == nullptr;
			return GatherRec(handler, root, out, crossFiles, path);
		}
	}
}
