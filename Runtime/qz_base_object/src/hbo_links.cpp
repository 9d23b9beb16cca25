//----------------------------------------------------------------------------
// hbo_links.cpp - link bookkeeping, link resolution from raw identifiers, and
// the linking of a batch of objects into a file.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_context.h"
#include "qz_base_object/hbo_serializer.h"
#include "qz_base_object/hbo_stats.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_1/kr_profiler/kr_profiler.h"

namespace QuarzelFX
{
	namespace HBO
	{
		namespace
		{
			constexpr Profiler::SColor kProfilerColor = {0.2f, 0.6f, 0.9f, 1.0f};

			// Calls fn(link) for every link slot of `object` (single links and array elements).
			template <typename Fn>
			void ForEachLinkSlot(CBaseObject* object, Fn&& fn)
			{
				for (CFieldDefinition* field : object->GetClassDefinition()->FlattenedFields())
				{
					if (field->Type().SubType() != GenericType_Link)
						continue;
					void* storage = field->Unlinked_UnsafeGetFieldForWriting(object);
					if (field->Type().IsArray())
					{
						TFieldArray<CLink>& links = *static_cast<TFieldArray<CLink>*>(storage);
						for (u32 i = 0; i < links.Count(); ++i)
							fn(links[i]);
					}
					else
						fn(*static_cast<CLink*>(storage));
				}
			}

			// The raw identifier a serializer left in a link slot, and the slot cleared without release.
			u32 TakeRawID(CLink& link)
			{
				u64 raw = 0;
				memcpy(&raw, (const void*)&link, sizeof(link));
				memset((void*)&link, 0, sizeof(link));
				return (u32)raw;
			}
		}

		CLink CInternals::Unlinked_LinkFromObject(CBaseObject* object) { return CLink(PBaseObject(object)); }

		void CInternals::_RegisterLinkRef(CBaseObject* source, const CLink& link)
		{
			CBaseObject* target = link.m_DataFeed.Get();
			if (target == nullptr)
				return;
			CBaseObject::ReferrerList& referrers = target->_m_HBO_BlocksReferencingUs;
			for (u32 i = 0; i < referrers.Count(); ++i)
			{
				if (referrers[i].m_First.Get() == source)
				{
					++referrers[i].m_Second;
					return;
				}
			}
			if (!referrers.PushBack(TPair<TRefPtr<CBaseObject>, u32>(source, 1)).Valid())
				CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject,
						  "Out of memory: the link from \"%s\" to \"%s\" is not recorded among the referrers",
						  source->BuildFullPath().Data(), target->BuildFullPath().Data());
		}

		void CInternals::_UnregisterLinkRef(CBaseObject* source, const CLink& link)
		{
			CBaseObject* target = link.m_DataFeed.Get();
			if (target == nullptr)
				return;
			CBaseObject::ReferrerList& referrers = target->_m_HBO_BlocksReferencingUs;
			for (u32 i = 0; i < referrers.Count(); ++i)
			{
				if (referrers[i].m_First.Get() != source)
					continue;
				if (referrers[i].m_Second == 0)
					return;
				if (--referrers[i].m_Second == 0)
					referrers.Remove_AndKeepOrder(i);
				return;
			}
		}

		void CInternals::_RegisterLinkRef(CBaseObject* source, const TMemoryView<const CLink>& links)
		{
			for (u32 i = 0; i < links.Count(); ++i)
				_RegisterLinkRef(source, links[i]);
		}

		void CInternals::_UnregisterLinkRef(CBaseObject* source, const TMemoryView<const CLink>& links)
		{
			for (u32 i = 0; i < links.Count(); ++i)
				_UnregisterLinkRef(source, links[i]);
		}

		u32 CInternals::ComputeValidLinkCountFromTo(const CBaseObject* source, const CBaseObject* target)
		{
			u32 count = 0;
			ForEachLinkSlot(const_cast<CBaseObject*>(source), [&](CLink& link) { count += link.m_DataFeed.Get() == target ? 1 : 0; });
			return count;
		}

		void CInternals::Unlinked_SetAllFieldsToDefaults(CBaseObject* object)
		{
			for (CFieldDefinition* field : object->GetClassDefinition()->FlattenedFields())
				field->Unlinked_SetToDefault(object);
		}

		//--------------------------------------------------------------------
		// Linker

		CLinker::CLinker(CBaseObjectFile* file)
		: m_Context(nullptr), m_File(nullptr), m_FileWasEmpty(file == nullptr || file->ObjectList().Empty()),
		  m_OnNameCollision(OnNameCollision_Error)
		{
			if (file != nullptr && file->Context() != nullptr && !file->Path().Empty())
			{
				m_Context = file->Context();
				m_File = file;
			}
		}

		CLinker::~CLinker() {}

		bool CLinker::AddObjectToLink(const PBaseObject& object)
		{
			if (m_Context == nullptr || object == nullptr)
				return false;
			if (object->Linked())
				return true;
			return m_FileOrder.PushBack(object).Valid();
		}

		bool CLinker::AddObjectsToLink(const TArray<PBaseObject>& objects)
		{
			if (m_Context == nullptr || !m_FileOrder.Reserve(m_FileOrder.Count() + objects.Count()))
				return false;
			for (const PBaseObject& object : objects)
			{
				if (object != nullptr && !object->Linked())
					m_FileOrder.PushBack(object);
			}
			return true;
		}

		bool CInternals::LinkNewObject(CBaseObjectFile* file, CBaseObject* object, u32 uid)
		{
			QZ_PROFILER_SCOPE("LinkNewObject", kProfilerColor, 0);
			if (uid == 0)
				uid = file->_GetObjectRandomNameSuffix();
			object->_m_HBO_UID = uid;
			CLinker linker(file);
			if (!object->Linked() && !linker.AddObjectToLink(object))
				return false;
			linker.m_OnNameCollision = OnNameCollision_Rename;
			return LinkAll(linker);
		}

		bool CInternals::LinkAll(CBaseObjectFile* file, const SReadRawFile& rawFile, EOnNameCollision onNameCollision)
		{
			QZ_PROFILER_SCOPE("LinkAll", kProfilerColor, 0);
			if (rawFile.m_UsesRawStorage)
			{
				const sreg size = rawFile.m_ObjectsRawStorage_End - rawFile.m_ObjectsRawStorage;
				file->_RawSetStorage(rawFile.m_ObjectsRawStorage, size > 0 ? (u32)size : 0);
				u32 inBlock = 0;
				for (const PBaseObject& object : rawFile.m_Objects)
					inBlock += object != nullptr && (const u8*)object.Get() >= rawFile.m_ObjectsRawStorage &&
									   (const u8*)object.Get() < rawFile.m_ObjectsRawStorage_End
								   ? 1
								   : 0;
				Internal::_PoolObjectsAdded(rawFile.m_ObjectsRawStorage, inBlock);
			}
			file->m_Version = rawFile.m_FileVersion;
			file->m_IsBinary = rawFile.m_ReadMode == Read_Binary;
			file->m_Generator = rawFile.m_Generator;
			CLinker linker(file);
			if (!linker.AddObjectsToLink(rawFile.m_Objects))
				return false;
			linker.m_OnNameCollision = onNameCollision;
			return LinkAll(linker);
		}

		bool CInternals::LinkAll(CLinker& linker)
		{
			QZ_PROFILER_SCOPE("LinkAll", kProfilerColor, 0);
			CBaseObjectFile* file = linker.m_File;
			if (file == nullptr)
				return false;
			bool ok = true;
			{
				CScopedStatTimer linkTimer(Stats()->m_LinkTimeInMicroseconds);
				linker.m_LinkOrder.Clear();
				if (linker.m_FileOrder.Empty())
					return true;
				const u32 batch = linker.m_FileOrder.Count();
				if (!linker.m_LinkOrder.Reserve(batch) || !file->_RawReserveObjects(file->m_ObjectList.Count() + batch))
					return false;
				for (u32 i = 0; i < batch; ++i)
				{
					CBaseObject* object = linker.m_FileOrder[i].Get();
					if ((object->_m_HBO_Flags & (Flag_Linking | Flag_Linked)) == 0)
						_ResolveLinksRec(linker, object);
				}
				const u32 first = file->m_ObjectList.Count();
				if (first == 0)
					file->m_ObjectList.Swap(linker.m_FileOrder);
				else if (!file->m_ObjectList.PushBack(linker.m_FileOrder.View()).Valid())
				{
					// Nothing entered the file: undo what the resolution did.
					for (CBaseObject* object : linker.m_LinkOrder)
					{
						object->_m_HBO_Flags &= ~Flag_Linking;
						object->m_Container = nullptr;
						ForEachLinkSlot(object, [&](CLink& link) { _UnregisterLinkRef(object, link); });
					}
					linker.m_LinkOrder.Clear();
					return false;
				}
				for (u32 i = first; i < file->m_ObjectList.Count(); ++i)
				{
					CBaseObject* object = file->m_ObjectList[i].Get();
					const u32 uid = object->UID();
					if (uid == 0 || file->FindObjectID(uid).Valid())
					{
						u32 fresh = file->_GetObjectRandomNameSuffix();
						while (fresh == 0 || fresh == CGuid::INVALID || file->FindObjectID(fresh).Valid())
							fresh = file->_GetObjectRandomNameSuffix();
						// A loaded object never stays in the file half-registered: it takes a new UID.
						if (linker.m_OnNameCollision == OnNameCollision_Error)
							CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject,
									  "Unexpected BaseObject name collision: \"%s/%08X\" is given the new UID %08X",
									  file->Path().Data(), uid, fresh);
						object->_m_HBO_UID = fresh;
					}
					if (file->_RawInsertObject(i))
					{
						object->m_Container = file;
						object->m_Context = linker.m_Context;
					}
					else
						ok = false;
				}
				if (linker.m_Context->HasNotifyCallbacks() && !linker.m_FileWasEmpty)
				{
					const char* path = file->Path().Data();
					for (CBaseObject* object : linker.m_LinkOrder)
					{
						if (object->m_Context != nullptr)
							linker.m_Context->NotifyObjectModificationCallback(object, path, path, Action_Added);
					}
				}
			}
			{
				CScopedStatTimer virtualLinkTimer(Stats()->m_VirtualLinkTimeInMicroseconds);
				for (CBaseObject* object : linker.m_LinkOrder)
				{
					if (object->m_Context != nullptr)
						_VirtualLink(object);
					else
						object->_m_HBO_Flags &= ~Flag_Linking;
				}
			}
			linker.m_LinkOrder.Clear();
			return ok;
		}

		void CInternals::_ResolveLinksRec(CLinker& linker, CBaseObject* object)
		{
			object->_m_HBO_Flags |= Flag_Linking;
			object->m_Container = linker.m_File;
			ForEachLinkSlot(object, [&](CLink& link) {
				CBaseObject* target = link.m_DataFeed.Get();
				if (target == nullptr)
					return;
				_RegisterLinkRef(object, link);
				if ((target->_m_HBO_Flags & (Flag_Linking | Flag_Linked)) == 0)
					_ResolveLinksRec(linker, target);
			});
			linker.m_LinkOrder.PushBack(object); // room was reserved for the batch
		}

		void CInternals::_VirtualLink(CBaseObject* object)
		{
			object->_m_HBO_Flags |= Flag_Linked | Flag_BaseVirtualLink_NotCalled | Flag_VirtualLinking;
			if (!object->VirtualLink())
				CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject, "%s: HBO failed virtual linking \"%s\"",
						  object->HandlerName().Data(), object->BuildFullPath().Data());
			if ((object->_m_HBO_Flags & Flag_BaseVirtualLink_NotCalled) != 0)
				CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject,
						  "%s: VirtualLink() not correctly broadcasted in the class hierarchy all the way down to CBaseObject",
						  object->HandlerName().Data());
			object->_m_HBO_Flags &= ~(Flag_Linking | Flag_VirtualLinking | Flag_BaseVirtualLink_NotCalled);
		}

		//--------------------------------------------------------------------
		// Resolution of raw identifiers

		bool CInternals::ResolveLinksFromDirectIDs(const TMemoryView<const PBaseObject>& objectList)
		{
			bool result = true;
			for (u32 o = 0; o < objectList.Count(); ++o)
			{
				CBaseObject* object = objectList[o].Get();
				if (object == nullptr)
					continue;
				for (CFieldDefinition* field : object->GetClassDefinition()->FlattenedFields())
				{
					if (field->Type().SubType() != GenericType_Link)
						continue;
					void* storage = field->Unlinked_UnsafeGetFieldForWriting(object);
					auto resolve = [&](CLink& link, bool always) {
						const u32 k = TakeRawID(link);
						if (k > objectList.Count())
						{
							CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject, "Unresolved object DID=%08X", k);
							result = false;
						}
						else if (k != 0 && (always || result))
							link.m_DataFeed = objectList[k - 1];
					};
					if (field->Type().IsArray())
					{
						TFieldArray<CLink>& links = *static_cast<TFieldArray<CLink>*>(storage);
						for (u32 i = 0; i < links.Count(); ++i)
							resolve(links[i], true);
					}
					else
						resolve(*static_cast<CLink*>(storage), false);
				}
			}
			return result;
		}

		namespace
		{
			// Lookup of UIDs: (uid << 32 | index in the list), keyed on the UID.
			struct SUIDLookupTraits
			{
				typedef TFastHashMapDefaultController<CFastHashMapProbe_PseudoQuadratic, 32, 16> Controller;
				static constexpr u64 Invalid = 0;
				static constexpr u64 Probe = ~0ull;
				static u32 Hash(const u64& v) { return TTypeHasher<u32>::Hash((u32)(v >> 32)); }
				static bool Equal(const u64& a, const u64& b) { return (a >> 32) == (b >> 32); }
			};
			typedef TFastHashMap<u64, SUIDLookupTraits> CUIDLookup;

			CGuid FindInList(const TMemoryView<const PBaseObject>& objects, u32 uid)
			{
				for (u32 i = 0; i < objects.Count(); ++i)
				{
					if (objects[i] != nullptr && objects[i]->UID() == uid)
						return i;
				}
				return CGuid::INVALID;
			}

			void SetupLookup(const TMemoryView<const PBaseObject>& objects, CUIDLookup& lookup)
			{
				for (u32 i = 0; i < objects.Count(); ++i)
				{
					const CBaseObject* object = objects[i].Get();
					if (object == nullptr || object->UID() == 0 || object->UID() == CGuid::INVALID)
						continue;
					const u64 entry = ((u64)object->UID() << 32) | i;
					if (lookup.IndexOf(entry).Valid())
						continue; // the first object of a UID wins
					if (!lookup.Insert(entry).Valid())
						return;
				}
			}

			void ResolveField(CBaseObject* object, const CFieldDefinition& field, const TMemoryView<const PBaseObject>& objects,
							  const CUIDLookup* lookup)
			{
				if (field.Type().SubType() != GenericType_Link)
					return;
				auto resolve = [&](CLink& link) {
					u64 raw = 0;
					memcpy(&raw, (const void*)&link, sizeof(link));
					const u32 uid = (u32)raw;
					if (uid == 0)
						return;
					TakeRawID(link);
					CGuid index;
					if (lookup != nullptr && !lookup->Empty())
					{
						const CGuid slot = lookup->IndexOf((u64)uid << 32);
						if (slot.Valid())
							index = (u32)lookup->At(slot);
					}
					else
						index = FindInList(objects, uid);
					if (index.Valid())
						link.m_DataFeed = objects[index];
					else
						CLog::Log(CLog::Level_Error, g_LogModuleClass_BaseObject, "Unresolved object UID=%08X", uid);
				};
				void* storage = field.Unlinked_UnsafeGetFieldForWriting(object);
				if (field.Type().IsArray())
				{
					TFieldArray<CLink>& links = *static_cast<TFieldArray<CLink>*>(storage);
					for (u32 i = 0; i < links.Count(); ++i)
						resolve(links[i]);
				}
				else
					resolve(*static_cast<CLink*>(storage));
			}
		}

		bool CInternals::ResolveLinksFromUIDs(const TMemoryView<const PBaseObject>& objectList)
		{
			CUIDLookup lookup;
			if (objectList.Count() > 4)
				SetupLookup(objectList, lookup);
			for (u32 o = 0; o < objectList.Count(); ++o)
			{
				CBaseObject* object = objectList[o].Get();
				if (object == nullptr)
					continue;
				for (CFieldDefinition* field : object->GetClassDefinition()->FlattenedFields())
					ResolveField(object, *field, objectList, &lookup);
			}
			return true;
		}

		bool CInternals::ResolveLinksFromUIDs(CBaseObject* object, const TMemoryView<const PBaseObject>& objectList)
		{
			for (CFieldDefinition* field : object->GetClassDefinition()->FlattenedFields())
				ResolveField(object, *field, objectList, nullptr);
			return true;
		}

		bool CInternals::ResolveLinkFromUID(CBaseObject* object, u32 fieldId, const TMemoryView<const PBaseObject>& objectList)
		{
			ResolveField(object, object->GetFieldDefinition(fieldId), objectList, nullptr);
			return true;
		}

		void CInternals::Unlinked_DropAllLinks(const TMemoryView<const PBaseObject>& objectList)
		{
			for (u32 o = 0; o < objectList.Count(); ++o)
			{
				CBaseObject* object = objectList[o].Get();
				if (object == nullptr || object->Linked())
					continue;
				ForEachLinkSlot(object, [object](CLink& link) {
					_UnregisterLinkRef(object, link);
					link.m_DataFeed = nullptr;
				});
			}
		}

		void CInternals::Unlinked_RawClearAllLinks(const TMemoryView<const PBaseObject>& objectList)
		{
			for (u32 o = 0; o < objectList.Count(); ++o)
			{
				if (objectList[o] != nullptr)
					ForEachLinkSlot(objectList[o].Get(), [](CLink& link) { TakeRawID(link); });
			}
		}
	}
}
