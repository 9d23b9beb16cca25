//----------------------------------------------------------------------------
// hbo_internals.h - the base-object library's internal toolbox: setting fields
// (bounds, range and veto callbacks, notices), link bookkeeping, linking a
// batch of objects into a file, and the undoing side (file registration,
// renaming, deletion, clearing, unloading, unlinking).
// Links are strong both ways: a link holds its target and the target lists
// its referrers with a count, so objects die only once unlinked.
// Threads: linking, unlinking and field changes run on the thread that owns
// the file; registry changes take the context's lock.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_file.h"

namespace QuarzelFX
{
	namespace HBO
	{
		struct SReadRawFile;

		// The state of one linking batch.
		class CLinker
		{
		public:
			explicit CLinker(CBaseObjectFile* file);
			~CLinker();
			bool AddObjectToLink(const PBaseObject& object);
			bool AddObjectsToLink(const TArray<PBaseObject>& objects);

			CContext* m_Context;
			CBaseObjectFile* m_File;
			bool m_FileWasEmpty;
			EOnNameCollision m_OnNameCollision;
			TArray<PBaseObject> m_FileOrder;
			TArray<CBaseObject*> m_LinkOrder;
		};

		// What the per-type setters see of one SetField call.
		struct SSetFieldContext
		{
			CBaseObject* m_Object;
			const CFieldDefinition* m_FieldDef;
			const CFieldAttributesBase* m_Attributes;
		};

		class CInternals
		{
		public:
			// The one path of every field change of an object in a context.
			static bool SetField(CBaseObject* obj, const CFieldDefinition& field, const void* value);

			// Links.
			static CLink Unlinked_LinkFromObject(CBaseObject* object);
			static void _RegisterLinkRef(CBaseObject* source, const CLink& link);
			static void _UnregisterLinkRef(CBaseObject* source, const CLink& link);
			static void _RegisterLinkRef(CBaseObject* source, const TMemoryView<const CLink>& links);
			static void _UnregisterLinkRef(CBaseObject* source, const TMemoryView<const CLink>& links);
			static u32 ComputeValidLinkCountFromTo(const CBaseObject* source, const CBaseObject* target);

			// Linking.
			static bool LinkNewObject(CBaseObjectFile* file, CBaseObject* object, u32 uid);
			static bool LinkAll(CBaseObjectFile* file, const SReadRawFile& rawFile, EOnNameCollision onNameCollision);
			static bool LinkAll(CLinker& linker);
			static void _ResolveLinksRec(CLinker& linker, CBaseObject* object);
			static void _VirtualLink(CBaseObject* object);
			static bool ResolveLinksFromDirectIDs(const TMemoryView<const PBaseObject>& objectList);
			static bool ResolveLinksFromUIDs(const TMemoryView<const PBaseObject>& objectList);
			static bool ResolveLinksFromUIDs(CBaseObject* object, const TMemoryView<const PBaseObject>& objectList);
			static bool ResolveLinkFromUID(CBaseObject* object, u32 fieldId, const TMemoryView<const PBaseObject>& objectList);
			static void Unlinked_RawClearAllLinks(const TMemoryView<const PBaseObject>& objectList);
			// Drops every resolved link of the objects that were not linked into a file (a read
			// whose record is thrown away), so that link cycles among them do not keep them alive.
			static void Unlinked_DropAllLinks(const TMemoryView<const PBaseObject>& objectList);
			static void Unlinked_SetUID(CBaseObject* object, u32 uid) { object->_m_HBO_UID = uid; }
			static void Unlinked_InitFromPool(CBaseObject* object) { object->_m_HBO_Flags |= Flag_AllocatedFromPool; }
			static void Unlinked_SetAllFieldsToDefaults(CBaseObject* object);

			// Registration, deletion and unlinking.
			static PBaseObjectFile RegisterFile(CContext* context, const CStringView& pureVirtualPath,
												CBaseObjectFile* fileToRegisterIFP, EContextFileAction notif);
			static bool UnregisterFile(CBaseObjectFile* file);
			static bool RenameFile(CBaseObjectFile* objectFile, const CString& newPath);
			static void DeleteObject(CBaseObject* object);
			static void UnlinkObjectFromAllParents(CBaseObject* object, bool skipDetached);
			static void UnlinkObjectFromAllChildren(CBaseObject* object);
			static void _VirtualUnlink(CBaseObject* object);
			// Removes links whose change through SetField was refused, so that no cycle survives.
			static void _ForceClearLinksTo(CBaseObject* referrer, const CFieldDefinition& field, CBaseObject* target);
			static void _ForceClearAllLinks(CBaseObject* object, const CFieldDefinition& field);
			static void DeleteAllObjects(CBaseObjectFile* file) { _ClearFile(file, false); }
			static void UnloadFile(CBaseObjectFile* file) { _ClearFile(file, true); }
			static void _ClearFile(CBaseObjectFile* file, bool isUnload);
		};
	}
}
