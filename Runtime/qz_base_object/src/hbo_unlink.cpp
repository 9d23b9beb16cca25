//----------------------------------------------------------------------------
// hbo_unlink.cpp - file registration and renaming, object deletion, clearing
// and unloading of files, and the removal of links to or from an object.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_context.h"
#include "qz_base_object/hbo_stats.h"
#include "layer_0/kr_log/kr_log.h"

namespace QuarzelFX
{
	namespace HBO
	{
		PBaseObjectFile CInternals::RegisterFile(CContext* context, const CStringView& pureVirtualPath,
												 CBaseObjectFile* fileToRegisterIFP, EContextFileAction notif)
		{
			PBaseObjectFile file(fileToRegisterIFP);
			const CString path(pureVirtualPath.Data(), pureVirtualPath.Length());
			if (file == nullptr || path.Length() != pureVirtualPath.Length())
				return nullptr; // the path could not be copied
			{
				CScopedFileListLock lock(context->_m_FileListLock);
				QZ_ASSERT_MESSAGE(context->_m_FileList.Find(path) == nullptr,
								  "File \"%s\" registered multiple times. Make sure you are not loading the same file on "
								  "multiple threads using the same HBO::CContext object.",
								  path.Data());
				if (context->_m_FileList.Insert(path, file) == nullptr)
					return nullptr;
				file->m_Path = path;
				file->m_Context = context;
			}
			context->NotifyFileModificationCallback(file.Get(), notif);
			++CBaseObjectStats::m_HBOFiles_Count;
			return file;
		}

		bool CInternals::UnregisterFile(CBaseObjectFile* file)
		{
			CContext* context = file->m_Context;
			if (file->m_Path.Empty() || context == nullptr)
				return false;
			PBaseObjectFile keep(file);
			bool removed;
			{
				CScopedFileListLock lock(context->_m_FileListLock);
				removed = context->_m_FileList.Remove(file->m_Path);
				file->m_Context = nullptr;
			}
			if (removed)
			{
				context->NotifyFileModificationCallback(file, FileAction_Unloaded);
				--CBaseObjectStats::m_HBOFiles_Count;
			}
			return removed;
		}

		bool CInternals::RenameFile(CBaseObjectFile* file, const CString& newPath)
		{
			CContext* context = file->m_Context;
			if (context == nullptr)
				return false;
			PBaseObjectFile keep(file);
			CScopedFileListLock lock(context->_m_FileListLock);
			if (context->_m_FileList.Find(newPath) != nullptr)
				return false;
			if (context->_m_FileList.Insert(newPath, keep) == nullptr)
				return false;
			const CString oldPath = file->m_Path;
			context->_m_FileList.Remove(oldPath);
			file->m_Path = newPath;
			if (context->HasNotifyCallbacks())
			{
				for (PBaseObject& object : file->m_ObjectList)
				{
					if (object != nullptr)
						context->NotifyObjectModificationCallback(object.Get(), oldPath.Data(), newPath.Data(), Action_Renamed);
				}
			}
			return true;
		}

		void CInternals::_VirtualUnlink(CBaseObject* object)
		{
			object->_m_HBO_Flags |= Flag_BaseVirtualUnlink_NotCalled;
			object->VirtualUnlink();
			if ((object->_m_HBO_Flags & Flag_BaseVirtualUnlink_NotCalled) != 0)
				CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject,
						  "%s: VirtualUnlink() not correctly broadcasted in the class hierarchy all the way down to CBaseObject",
						  object->HandlerName().Data());
			object->_m_HBO_Flags &= ~(Flag_Linked | Flag_BaseVirtualUnlink_NotCalled);
		}

		void CInternals::DeleteObject(CBaseObject* rawObject)
		{
			CBaseObjectFile* file = rawObject->m_Container;
			CContext* context = rawObject->m_Context;
			if (file == nullptr || context == nullptr)
				return;
			PBaseObject object(rawObject);
			PBaseObjectFile keepFile(file);
			{
				CScopedStatTimer timer(Stats()->m_UnlinkTimeInMicroseconds);
				UnlinkObjectFromAllParents(rawObject, false);
				UnlinkObjectFromAllChildren(rawObject);
				const char* path = file->Path().Data();
				if (context->HasNotifyCallbacks())
					context->NotifyObjectModificationCallback(rawObject, path, path, Action_AboutToDelete);
				_VirtualUnlink(rawObject);
				if (context->HasNotifyCallbacks())
					context->NotifyObjectModificationCallback(rawObject, path, path, Action_Deleted);
				rawObject->m_Container = nullptr;
				rawObject->m_Context = nullptr;
			}
			file->_RawRemoveObject(rawObject);
		}

		void CInternals::UnlinkObjectFromAllParents(CBaseObject* object, bool skipDetached)
		{
			PBaseObject keep(object);
			CBaseObject::ReferrerList& referrers = object->_m_HBO_BlocksReferencingUs;
			while (!referrers.Empty())
			{
				const u32 last = referrers.Count() - 1;
				PBaseObject referrer = referrers[last].m_First;
				u32 remaining = referrers[last].m_Second;
				if (!(skipDetached && referrer->m_Container == nullptr))
				{
					const TMemoryView<CFieldDefinition* const> fields = referrer->GetClassDefinition()->FlattenedFields();
					for (u32 f = 0; f < fields.Count() && remaining > 0; ++f)
					{
						const CFieldDefinition& field = *fields[f];
						if (field.Type().SubType() != GenericType_Link)
							continue;
						const void* storage = field.UnsafeGet(referrer.Get());
						if (field.Type().IsArray())
						{
							TFieldArray<CLink> copy(*static_cast<const TFieldArray<CLink>*>(storage));
							u32 removed = 0;
							for (u32 i = copy.Count(); i-- > 0 && removed < remaining;)
							{
								if (copy[i].m_DataFeed.Get() == object)
								{
									copy.Remove_AndKeepOrder(i);
									++removed;
								}
							}
							if (removed > 0)
							{
								remaining -= removed;
								if (!SetField(referrer.Get(), field, &copy))
									_ForceClearLinksTo(referrer.Get(), field, object);
							}
						}
						else if (static_cast<const CLink*>(storage)->m_DataFeed.Get() == object)
						{
							--remaining;
							const CLink empty;
							if (!SetField(referrer.Get(), field, &empty))
								_ForceClearLinksTo(referrer.Get(), field, object);
						}
					}
				}
				// Drop the entry if the changes above did not (detached referrer, or a count out of step).
				if (!referrers.Empty() && referrers[referrers.Count() - 1].m_First == referrer)
					referrers.Remove_AndKeepOrder(referrers.Count() - 1);
			}
		}

		void CInternals::_ForceClearLinksTo(CBaseObject* referrer, const CFieldDefinition& field, CBaseObject* target)
		{
			// The change was refused (no context, veto): the link must go all the same, or the two
			// objects would keep each other alive.
			void* storage = field.Unlinked_UnsafeGetFieldForWriting(referrer);
			if (field.Type().IsArray())
			{
				TFieldArray<CLink>& links = *static_cast<TFieldArray<CLink>*>(storage);
				for (u32 i = links.Count(); i-- > 0;)
				{
					if (links[i].m_DataFeed.Get() == target)
					{
						_UnregisterLinkRef(referrer, links[i]);
						links.Remove_AndKeepOrder(i);
					}
				}
			}
			else
			{
				CLink& link = *static_cast<CLink*>(storage);
				if (link.m_DataFeed.Get() == target)
				{
					_UnregisterLinkRef(referrer, link);
					link.m_DataFeed = nullptr;
				}
			}
		}

		void CInternals::UnlinkObjectFromAllChildren(CBaseObject* object)
		{
			PBaseObject keep(object);
			for (CFieldDefinition* field : object->GetClassDefinition()->FlattenedFields())
			{
				if (field->Type().SubType() != GenericType_Link)
					continue;
				const void* storage = field->UnsafeGet(object);
				bool refused;
				if (field->Type().IsArray())
				{
					if (static_cast<const TFieldArray<CLink>*>(storage)->Empty())
						continue;
					const TFieldArray<CLink> empty;
					refused = !SetField(object, *field, &empty);
				}
				else
				{
					if (static_cast<const CLink*>(storage)->Empty())
						continue;
					const CLink empty;
					refused = !SetField(object, *field, &empty);
				}
				if (refused)
					_ForceClearAllLinks(object, *field);
			}
		}

		void CInternals::_ForceClearAllLinks(CBaseObject* object, const CFieldDefinition& field)
		{
			void* storage = field.Unlinked_UnsafeGetFieldForWriting(object);
			if (field.Type().IsArray())
			{
				TFieldArray<CLink>& links = *static_cast<TFieldArray<CLink>*>(storage);
				_UnregisterLinkRef(object, links.View());
				links.Clean();
			}
			else
			{
				CLink& link = *static_cast<CLink*>(storage);
				_UnregisterLinkRef(object, link);
				link.m_DataFeed = nullptr;
			}
		}

		void CInternals::_ClearFile(CBaseObjectFile* file, bool isUnload)
		{
			CContext* context = file->m_Context;
			if (context == nullptr)
				return;
			file->m_InternalFlags |= CBaseObjectFile::BaseObjectFileFlag_Clearing;
			context->_BeginDeferredCallsScope();
			PBaseObjectFile keepFile(file);
			const bool notify = context->HasNotifyCallbacks();
			if (notify && isUnload)
				context->NotifyFileModificationCallback(file, FileAction_AboutToUnload);
			TArray<PBaseObject> objects;
			{
				CScopedStatTimer timer(Stats()->m_UnlinkTimeInMicroseconds);
				const char* path = file->Path().Data();
				for (u32 i = 0; i < file->m_ObjectList.Count(); ++i)
				{
					CBaseObject* object = file->m_ObjectList[i].Get();
					if (object == nullptr || (object->m_Container == nullptr && object->m_Context == nullptr))
						continue;
					if (notify && !isUnload)
						context->NotifyObjectModificationCallback(object, path, path, Action_AboutToDelete);
					_VirtualUnlink(object);
					object->m_Container = nullptr;
					object->m_Context = nullptr;
				}
				objects.Swap(file->m_ObjectList);
				file->_RawClearObjectLookup();
				if (notify && !isUnload)
				{
					for (PBaseObject& object : objects)
					{
						if (object != nullptr)
							context->NotifyObjectModificationCallback(object.Get(), path, path, Action_Deleted);
					}
				}
				if (isUnload && !file->m_Path.Empty())
					UnregisterFile(file);
				for (PBaseObject& object : objects)
				{
					if (object == nullptr)
						continue;
					CBaseObject* raw = object.Get();
					for (CFieldDefinition* field : raw->GetClassDefinition()->FlattenedFields())
					{
						if (field->Type().SubType() != GenericType_Link)
							continue;
						void* storage = field->Unlinked_UnsafeGetFieldForWriting(raw);
						// Every dropped link leaves its target's referrer list, whatever file the target is
						// in, so that no referrer entry outlives its link.
						auto drop = [&](CLink& link) { _UnregisterLinkRef(raw, link); };
						if (field->Type().IsArray())
						{
							TFieldArray<CLink>& links = *static_cast<TFieldArray<CLink>*>(storage);
							for (CLink& link : links)
								drop(link);
							links.Clean();
						}
						else
						{
							CLink& link = *static_cast<CLink*>(storage);
							drop(link);
							link.m_DataFeed = nullptr;
						}
					}
					if (context->_Unloading())
						raw->_m_HBO_BlocksReferencingUs.Clean();
					else
						UnlinkObjectFromAllParents(raw, true);
				}
				file->m_InternalFlags &= ~CBaseObjectFile::BaseObjectFileFlag_Clearing;
				objects.Clean();
			}
			keepFile = nullptr;
			context->_EndDeferredCallsScope();
		}
	}
}
