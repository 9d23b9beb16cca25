//----------------------------------------------------------------------------
// hbo_converters.cpp - objects and field values to and from text.
// Writing a set of objects must not leave the set: objects linking outside it,
// and objects whose UID collides, are written as bare copies. The copies only
// ever point to originals or to older copies, so no cycle keeps them alive.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_converters.h"
#include "qz_base_object/hb_field_definition.h"
#include "qz_base_object/hbo_file.h"
#include "qz_base_object/hbo_handler.h"
#include "qz_base_object/hbo_internals.h"
#include "qz_base_object/hbo_serializer_text.h"

#include "kr_messages.h"
#include "kr_streams.h"

namespace QuarzelFX
{
	namespace HBO
	{
		namespace
		{
			typedef TMemoryView<const CBaseObject* const> CObjectView;
			typedef TArray<TPair<const CBaseObject*, PBaseObject>> CClonePairs;

			bool InView(const CObjectView& view, const CBaseObject* object)
			{
				for (u32 i = 0; i < view.Count(); ++i)
				{
					if (view[i] == object)
						return true;
				}
				return false;
			}

			// Whether an entry before `position` (scanned from the first, up to the first null
			// one) has `uid`; with `otherFileThan`, only entries of another file count.
			bool EarlierEntryHasUID(const TArray<PCBaseObject>& list, u32 position, u32 uid, const CBaseObject* otherFileThan)
			{
				for (u32 i = 0; i < position && list[i] != nullptr; ++i)
				{
					if (list[i]->UID() == uid && (otherFileThan == nullptr || list[i]->File() != otherFileThan->File()))
						return true;
				}
				return false;
			}

			bool LinksOutside(const CBaseObject* object, const CObjectView& view)
			{
				for (const CFieldDefinition* def : object->Handler()->Fields())
				{
					if (def->Type().SubType() != GenericType_Link ||
						(def->GetBaseAttributes().m_Flags & CFieldAttributesBase::ForceSerializationNever) != 0)
						continue;
					const void* storage = def->UnsafeGet(object);
					if (def->Type().IsArray())
					{
						const TFieldArray<CLink>& links = *static_cast<const TFieldArray<CLink>*>(storage);
						for (u32 i = 0; i < links.Count(); ++i)
						{
							if (!links[i].Empty() && !InView(view, links[i].DataFeed().Get()))
								return true;
						}
					}
					else
					{
						const CLink& link = *static_cast<const CLink*>(storage);
						if (!link.Empty() && !InView(view, link.DataFeed().Get()))
							return true;
					}
				}
				return false;
			}

			// A bare copy of `source` with `uid` in `copy`; each link target goes through
			// `mapTarget`, which returns the target to keep (null drops it: a scalar link stays
			// empty, an array element is left out). `copy` is null when the object cannot be
			// created; false when it was created but a field could not be copied.
			template <typename F>
			bool CopyObject(const CBaseObject* source, u32 uid, F mapTarget, PBaseObject& copy)
			{
				copy = source->Handler()->NewBareObject();
				if (copy == nullptr)
					return true;
				CInternals::Unlinked_SetUID(copy.Get(), uid);
				for (const CFieldDefinition* def : source->Handler()->Fields())
				{
					const void* src = def->UnsafeGet(source);
					void* dst = def->Unlinked_UnsafeGetFieldForWriting(copy.Get());
					if (def->Type().SubType() != GenericType_Link)
					{
						if (!Internal::_RawFieldCopy(def->Type(), dst, src) && def->Type().SubType() < GenericType_Custom)
							return false;
					}
					else if (def->Type().IsArray())
					{
						const TFieldArray<CLink>& links = *static_cast<const TFieldArray<CLink>*>(src);
						TFieldArray<CLink>& out = *static_cast<TFieldArray<CLink>*>(dst);
						out.Clear();
						for (u32 i = 0; i < links.Count(); ++i)
						{
							CBaseObject* target = mapTarget(links[i].DataFeed().Get());
							if (target != nullptr && !out.PushBack(CInternals::Unlinked_LinkFromObject(target)).Valid())
								return false;
						}
					}
					else
					{
						CBaseObject* target = mapTarget(static_cast<const CLink*>(src)->DataFeed().Get());
						*static_cast<CLink*>(dst) = target != nullptr ? CInternals::Unlinked_LinkFromObject(target) : CLink();
					}
				}
				return true;
			}

			u32 NextUID(u32 uid) { return uid * 855957u + 2531011u; }

			// The stream's text as a string (a NUL is written after it first).
			bool StreamToString(CDynamicMemoryStream& stream, CString& out)
			{
				const u8 zero = 0;
				if (stream.Write(&zero, 1) != 1)
					return false;
				out = CString((const char*)stream.Buffer(), (u32)stream.Tell() - 1);
				return true;
			}
		}

		CString ConvertObjectsToString(const CObjectView& objects, CMessageStream& messages, bool resolveCollisions)
		{
			TArray<PCBaseObject> list;
			if (!list.Resize(objects.Count()))
				return CString();
			CClonePairs clones;
			for (u32 w = 0; w < objects.Count(); ++w)
			{
				const CBaseObject* object = objects[w];
				list[w] = object;
				if (object == nullptr)
					continue;
				const bool collides = resolveCollisions && w != 0 && EarlierEntryHasUID(list, w, object->UID(), object);
				if (!collides && !LinksOutside(object, objects))
					continue;
				u32 uid = object->UID();
				if (collides)
				{
					uid = NextUID(uid);
					while (EarlierEntryHasUID(list, w, uid, nullptr))
						uid = NextUID(uid);
				}
				PBaseObject clone;
				const bool copied = CopyObject(
					object, uid, [&objects](CBaseObject* target) { return InView(objects, target) ? target : nullptr; },
					clone);
				if (!copied || clone == nullptr || !clones.PushBack(TPair<const CBaseObject*, PBaseObject>(object, clone)).Valid())
					return CString();
				list[w] = clone;
			}

			// Links of the set that point to a cloned object follow it to its clone.
			for (u32 p = 0; p < clones.Count(); ++p)
			{
				const CBaseObject* source = clones[p].m_First;
				CBaseObject* clone = clones[p].m_Second.Get();
				const CBaseObject::ReferrerList& referrers = source->ReferencingBlocks();
				for (u32 r = 0; r < referrers.Count(); ++r)
				{
					for (u32 k = 0; k < objects.Count(); ++k)
					{
						if (objects[k] == nullptr || objects[k] != referrers[r].m_First.Get())
							continue;
						// A copy that cannot be created leaves the entry as it is.
						const CBaseObject* entry = list[k].Get();
						PBaseObject copy;
						if (!CopyObject(
								entry, entry->UID(), [&](CBaseObject* target) { return target == source ? clone : target; },
								copy))
							return CString();
						if (copy != nullptr)
							list[k] = copy;
					}
				}
			}

			CSerializerText serializer;
			CDynamicMemoryStream stream;
			for (u32 i = 0; i < list.Count(); ++i)
			{
				if (list[i] != nullptr && !serializer.WriteObject(stream, *list[i], messages, false))
					return CString();
			}
			CString text;
			return StreamToString(stream, text) ? text : CString();
		}

		CString ConvertObjectToString(const CBaseObject* object, CMessageStream& messages)
		{
			if (object == nullptr)
				return CString();
			CSerializerText serializer;
			CDynamicMemoryStream stream;
			CString text;
			if (!serializer.WriteObject(stream, *object, messages, false) || !StreamToString(stream, text))
				return CString();
			return text;
		}

		bool ConvertFieldValueToString(const CBaseObject* object, u32 fieldIndex, CString& out, CMessageStream& messages)
		{
			if (object == nullptr)
				return false;
			CSerializerText serializer;
			CDynamicMemoryStream stream;
			CString text;
			if (!serializer.WriteFieldValue(*object, fieldIndex, stream, messages) || !StreamToString(stream, text))
				return false;
			out = text;
			return true;
		}
			namespace
		{
			// The links of parsed objects that point to `from[i]` are redirected to `to[i]`.
			void RedirectLinks(CBaseObject* object, const TArray<PBaseObject>& from, const TArray<PBaseObject>& to)
			{
				auto map = [&](CLink& link) {
					for (u32 i = 0; i < from.Count() && i < to.Count(); ++i)
					{
						if (!link.Empty() && link.DataFeed() == from[i])
						{
							link = CInternals::Unlinked_LinkFromObject(to[i].Get());
							return;
						}
					}
				};
				for (const CFieldDefinition* def : object->Handler()->Fields())
				{
					if (def->Type().SubType() != GenericType_Link)
						continue;
					void* storage = def->Unlinked_UnsafeGetFieldForWriting(object);
					if (def->Type().IsArray())
					{
						TFieldArray<CLink>& links = *static_cast<TFieldArray<CLink>*>(storage);
						for (u32 i = 0; i < links.Count(); ++i)
							map(links[i]);
					}
					else
						map(*static_cast<CLink*>(storage));
				}
			}

			// One parse of a text into a raw file record, for the file the objects go to.
			struct SParse
			{
				SParse(const CString& text, const CBaseObjectFile* file, u32 expectedObjects)
				: m_Stream(text.Data(), text.Length())
				{
					m_Raw.m_Objects.Reserve(expectedObjects);
					m_Local.m_LocalFilePath = file->m_Path;
				}
				// Parsed objects that never joined a file are released with the links among
				// them dropped first, so that a cycle does not keep them alive.
				~SParse() { CInternals::Unlinked_DropAllLinks(m_Raw.m_Objects.View()); }
				SParse(const SParse&) = delete;
				SParse& operator=(const SParse&) = delete;

				// After a failed read: slots may still hold raw UIDs, which are no references.
				void ClearRawLinks() { CInternals::Unlinked_RawClearAllLinks(m_Raw.m_Objects.View()); }

				CConstMemoryStream m_Stream;
				SReadRawFile m_Raw;
				ISerializer::SReadLocalContext m_Local;
				CSerializerText m_Serializer;
			};
		}

		bool ConvertStringToObjects(const CString& text, CBaseObjectFile* file, TArray<PBaseObject>& out,
									CMessageStream& messages)
		{
			if (file == nullptr)
				return false;
			SParse parse(text, file, 16);
			const TArray<PBaseObject>& parsed = parse.m_Raw.m_Objects;
			if (!parse.m_Serializer.ReadFile(parse.m_Raw, parse.m_Local, parse.m_Stream, messages))
			{
				messages.ThrowError("Failed parsing text object to merge in \"%s\"", file->m_Path.Data());
				parse.ClearRawLinks();
				return false;
			}
			out.Clean();
			if (!out.Resize(parsed.Count()))
				return false;
			for (u32 i = 0; i < parsed.Count(); ++i)
			{
				PBaseObject created = parsed[i]->Handler()->NewObject(file->m_Context, file, 0);
				if (created == nullptr || created->File() != file)
				{
					messages.ThrowError("Failed creating new object");
					return false;
				}
				out[i] = created;
			}
			for (u32 i = 0; i < parsed.Count(); ++i)
				RedirectLinks(parsed[i].Get(), parsed, out);
			// From the last to the first, so that link targets hold their values before their
			// referrers are set.
			for (u32 i = parsed.Count(); i-- > 0;)
			{
				const CBaseObject* source = parsed[i].Get();
				CBaseObject* target = out[i].Get();
				const TMemoryView<CFieldDefinition* const> fields = source->Handler()->Fields();
				for (u32 f = 0; f < fields.Count(); ++f)
				{
					if (!fields[f]->IsDefaultValue(source))
						target->_UnsafeSetField(f, fields[f]->UnsafeGet(source));
				}
				target->SetModificationStatus(true);
			}
			return true;
		}

		PBaseObject ConvertStringToObject(const CString& text, CBaseObjectFile* file, CMessageStream& messages)
		{
			if (file == nullptr)
				return nullptr;
			SParse parse(text, file, 1);
			SReadRawFile& raw = parse.m_Raw;
			if (!parse.m_Serializer.ReadObject(raw, parse.m_Local, parse.m_Stream, messages))
			{
				messages.ThrowError("Failed parsing object in \"%s\"", file->m_Path.Data());
				parse.ClearRawLinks();
				return nullptr;
			}
			if (raw.m_Objects.Empty())
				return nullptr;
			if (!CInternals::ResolveLinksFromUIDs(raw.m_Objects.View()))
				return nullptr;
			// Linking copies the record's header into the file: the record carries the file's
			// own, so that pasting an object changes neither its version, generator nor form.
			raw.m_FileVersion = file->m_Version;
			raw.m_Generator = file->m_Generator;
			raw.m_ReadMode = file->m_IsBinary ? Read_Binary : Read_Text;
			if (!CInternals::LinkAll(file, raw, OnNameCollision_Rename))
			{
				messages.ThrowError("Failed linking object in \"%s\"", file->m_Path.Data());
				return nullptr;
			}
			return raw.m_Objects[0];
		}

		bool ConvertStringToFieldValue(CBaseObject* object, u32 fieldIndex, const CString& text, CMessageStream& messages)
		{
			if (object == nullptr)
				return false;
			CConstMemoryStream stream(text.Data(), text.Length());
			CSerializerText serializer;
			return serializer.ReadFieldValue(*object, fieldIndex, stream, messages);
		}
	}
}
