//----------------------------------------------------------------------------
// hbo_serializer_binary_write.cpp - writing a file into the binary object file
// format: sizes, counts and the string-table offset are patched in place.
// A field or block that cannot be written fails the write: the caller never
// receives a file that silently lacks data.
//----------------------------------------------------------------------------
#include "hb_serializer_binary/hbo_serializer_binary_internal.h"
#include "qz_base_object/hb_field_definition.h"
#include "qz_base_object/hbo_file.h"
#include "qz_base_object/hbo_handler.h"
#include "qz_base_object/hbo_object.h"
#include "qz_base_object/hbo_stats.h"

#include "kr_messages.h"
#include "kr_version.h"

namespace QuarzelFX
{
	namespace HBO
	{
		namespace
		{
			using BinaryFormat::EncodedElementSize;
			using BinaryFormat::TIsFieldArray;

			struct SElementWriter
			{
				CSerializerBinary* m_Serializer;
				CStream* m_Stream;
				const CBaseObject* m_Self;

				bool Write(const CString& value) { return WriteStringFromTable(m_Serializer, m_Stream, value); }
				bool Write(const CLink& value) { return WriteBinaryLink(m_Serializer, m_Self, m_Stream, value); }
				// A 16-bit text goes into the string table as UTF-8. A text that has no UTF-8 form
				// (an unpaired high surrogate) cannot be stored: it fails rather than read back empty.
				bool Write(const CStringUnicode& value)
				{
					const CString utf8 = value.ToUTF8();
					if (utf8.Length() == 0 && !value.Empty())
						return false;
					return WriteStringFromTable(m_Serializer, m_Stream, utf8);
				}
				// Entry count, then (language key, text) per mapping in stored order. The reader
				// refuses kMaxLanguageEntries entries or more: such a value is not written.
				bool Write(const CStringLocalized& value)
				{
					const u32 count = value.Count();
					if (count >= CSerializerBinary::kMaxLanguageEntries || !m_Stream->Write(count))
						return false;
					for (u32 i = 0; i < count; ++i)
					{
						const CStringLocalized::SMapping& mapping = value.MappingAt(i);
						if (!m_Stream->Write(mapping.m_Key) || !Write(mapping.m_String))
							return false;
					}
					return true;
				}
				template <typename E>
				bool Write(const E& value)
				{
					typedef typename TFieldTypeTraits<E>::LaneType Lane;
					constexpr u32 kLanes = TFieldTypeTraits<E>::kLanes;
					u8 bytes[16];
					const Lane* lanes = reinterpret_cast<const Lane*>(&value);
					for (u32 i = 0; i < kLanes; ++i)
					{
						if constexpr (std::is_same<Lane, bool>::value)
							bytes[i] = lanes[i] ? 1 : 0;
						else
							memcpy(bytes + i * sizeof(Lane), &lanes[i], sizeof(Lane));
					}
					const u32 size = EncodedElementSize<E>();
					return m_Stream->Write(bytes, size) == size;
				}
			};

			struct SFieldWriter
			{
				SElementWriter m_Writer;
				const void* m_Storage;

				bool Unhandled() { return false; }
				template <typename T>
				bool Visit()
				{
					const T& value = *static_cast<const T*>(m_Storage);
					if constexpr (TIsFieldArray<T>::value)
					{
						const u32 count = value.Count();
						if (count >= CSerializerBinary::kMaxArrayCount || !m_Writer.m_Stream->Write(count))
							return false;
						for (u32 i = 0; i < count; ++i)
						{
							if (!m_Writer.Write(value[i]))
								return false;
						}
						return true;
					}
					else
						return m_Writer.Write(value);
				}
			};

			struct SFieldSizer
			{
				const void* m_Storage;
				u32 Unhandled() { return 0; }
				template <typename T>
				u32 Visit()
				{
					const T& value = *static_cast<const T*>(m_Storage);
					if constexpr (TIsFieldArray<T>::value)
					{
						u64 size = 4;
						for (u32 i = 0; i < value.Count(); ++i)
							size += BinaryFormat::EncodedSize(value[i]);
						return (u32)size;
					}
					else
						return (u32)BinaryFormat::EncodedSize(value);
				}
			};

			// Whether the field would be written by its attributes and value.
			bool ShouldWrite(const CFieldDefinition& def, const CBaseObject& object, bool forceDefaultWrites)
			{
				const u32 flags = def.GetBaseAttributes().m_Flags;
				if (forceDefaultWrites)
					return true;
				if ((flags & (CFieldAttributesBase::ForceSerializationNever | CFieldAttributesBase::AliasesOtherField)) != 0)
					return false;
				if ((flags & CFieldAttributesBase::ForceSerializationAlways) != 0)
					return true;
				return !def.IsDefaultValue(&object);
			}
		}

		bool WriteStringFromTable(CSerializerBinary* serializer, CStream* stream, const CString& input)
		{
			u32 id = CGuid::INVALID;
			if (input.Length() != 0)
			{
				id = serializer->RegisterString(input);
				if (id == CGuid::INVALID)
					return false;
			}
			return stream->Write(id);
		}

		namespace
		{
			// Position plus 1 of the link target in self's file (0 for an empty link), by `index`
			// (object -> position in that file) when given, else by a search of the object list.
			bool WriteLinkId(const CBaseObject* self, CStream* stream, const CLink& link,
							 const THashMap<u32, const CBaseObject*>* index)
			{
				u32 id = 0;
				if (!link.Empty())
				{
					const CBaseObjectFile* file = self != nullptr ? self->File() : nullptr;
					if (file == nullptr)
						return false;
					if (index != nullptr)
					{
						const u32* position = index->Find(link.DataFeed().Get());
						if (position == nullptr)
							return false;
						id = *position + 1;
					}
					else
					{
						const TArray<PBaseObject>& objects = file->ObjectList();
						u32 i = 0;
						while (i < objects.Count() && objects[i] != link.DataFeed())
							++i;
						if (i == objects.Count())
							return false;
						id = i + 1;
					}
				}
				return stream->Write(id);
			}
		}

		bool WriteBinaryLink(const CBaseObject* self, CStream* stream, const CLink& link)
		{
			return WriteLinkId(self, stream, link, nullptr);
		}

		bool WriteBinaryLink(const CSerializerBinary* serializer, const CBaseObject* self, CStream* stream,
							 const CLink& link)
		{
			const CBaseObjectFile* file = self != nullptr ? self->File() : nullptr;
			return WriteLinkId(self, stream, link, serializer != nullptr ? serializer->ObjectIndexOf(file) : nullptr);
		}

		u32 CSerializerBinary::RegisterString(const CString& string)
		{
			if (!_IndexStrings())
				return CGuid::INVALID;
			const CStringView view = string.View();
			const u32* found = m_StringIndex.Find(view);
			if (found != nullptr)
				return *found;
			SStringEntry entry;
			entry.m_LazyString = string;
			// The view points into the shared text buffer, which the table entry keeps alive.
			entry.m_Value = entry.m_LazyString.View();
			const CGuid index = m_StringTable.PushBack(entry);
			if (!index.Valid())
				return CGuid::INVALID;
			if (!_AddToStringIndex(entry.m_Value, index.Get()))
			{
				m_StringTable.PopBack();
				return CGuid::INVALID;
			}
			m_IndexedStrings = m_StringTable.Count();
			return index.Get();
		}

		bool CSerializerBinary::_IndexStrings()
		{
			if (m_IndexedStrings > m_StringTable.Count())
			{
				m_StringIndex.Clear();
				m_IndexedStrings = 0;
			}
			// Entries another path appended (a read): the first entry of a text keeps its index.
			for (; m_IndexedStrings < m_StringTable.Count(); ++m_IndexedStrings)
			{
				const CStringView value = m_StringTable[m_IndexedStrings].m_Value;
				if (m_StringIndex.Find(value) == nullptr && !_AddToStringIndex(value, m_IndexedStrings))
					return false;
			}
			return true;
		}

		bool CSerializerBinary::_AddToStringIndex(const CStringView& value, u32 index)
		{
			// At most one element per cell on average.
			if (m_StringIndex.Count() >= m_StringIndex.Size() &&
				!m_StringIndex.Resize(m_StringIndex.Size() < 16 ? 16 : m_StringIndex.Size() * 2))
				return false;
			return m_StringIndex.Insert(value, index) != nullptr;
		}

		const THashMap<u32, const CBaseObject*>* CSerializerBinary::ObjectIndexOf(const CBaseObjectFile* file) const
		{
			return file != nullptr && file == m_IndexedFile ? &m_ObjectIndex : nullptr;
		}

		void CSerializerBinary::_IndexObjects(const CBaseObjectFile& file)
		{
			_DropObjectIndex();
			const TArray<PBaseObject>& objects = file.ObjectList();
			if (objects.Empty() || !m_ObjectIndex.Resize(objects.Count()))
				return;
			for (u32 i = 0; i < objects.Count(); ++i)
			{
				const CBaseObject* object = objects[i].Get();
				// An object listed twice keeps its first position, as the search finds it.
				if (m_ObjectIndex.Find(object) == nullptr && m_ObjectIndex.Insert(object, i) == nullptr)
				{
					// Out of memory: links fall back to searching the list.
					m_ObjectIndex.Clean();
					return;
				}
			}
			m_IndexedFile = &file;
		}

		void CSerializerBinary::_DropObjectIndex()
		{
			m_IndexedFile = nullptr;
			m_ObjectIndex.Clean();
		}

		bool CSerializerBinary::_BuildObjectTypeList(const TMemoryView<const PBaseObject>& objectList)
		{
			m_Handlers.Clear();
			for (u32 o = 0; o < objectList.Count(); ++o)
			{
				const CHandler* handler = objectList[o] != nullptr ? objectList[o]->Handler() : nullptr;
				if (handler == nullptr)
					return false;
				u32 t = 0;
				while (t < m_Handlers.Count() && m_Handlers[t].m_Handler != handler)
					++t;
				if (t == m_Handlers.Count())
				{
					SHandlerEntry entry;
					entry.m_Handler = handler;
					if (!m_Handlers.PushBack(entry).Valid())
						return false;
				}
				++m_Handlers[t].m_ObjectCount;
			}
			return true;
		}

		CSerializerBinary::EWriteFieldResult CSerializerBinary::WriteFieldResult(const CBaseObject& object, u32 field,
																				 CStream& streamOut, bool forceDefaultWrites)
		{
			const TMemoryView<CFieldDefinition* const> fields = object.Handler()->Fields();
			if (field >= fields.Count())
				return WriteField_Failed;
			const CFieldDefinition& def = *fields[field];
			if (def.Type().SubType() >= GenericType_Custom || !ShouldWrite(def, object, forceDefaultWrites))
				return WriteField_LeftOut;
			SFieldWriter writer{{this, &streamOut, &object}, def.UnsafeGet(&object)};
			return Internal::VisitFieldType<bool>(def.Type(), writer) ? WriteField_Written : WriteField_Failed;
		}

		bool CSerializerBinary::WriteField(const CBaseObject& object, u32 field, CStream& streamOut, bool forceDefaultWrites)
		{
			return WriteFieldResult(object, field, streamOut, forceDefaultWrites) == WriteField_Written;
		}

		bool CSerializerBinary::WriteObject(CStream& streamOut, const CBaseObject& object, CMessageStream& outMessages,
											bool forceDefaultWrites)
		{
			const u64 start = streamOut.Tell();
			u32 t = 0;
			while (t < m_Handlers.Count() && m_Handlers[t].m_Handler != object.Handler())
				++t;
			const u8 flags = (u8)(HBO_BaseBlockVersion_V1 << 5);
			if (t == m_Handlers.Count() || !streamOut.Write((u32)0) || !streamOut.Write(flags) || !streamOut.Write(t))
				return false;
			const u32 fieldCount = object.Handler()->Fields().Count();
			if (fieldCount > 0xFFFF)
				return false;
			const u64 countPosition = streamOut.Tell();
			if (!streamOut.Write((u16)fieldCount))
				return false;
			u16 written = 0;
			for (u32 j = 0; j < fieldCount; ++j)
			{
				const u64 recordStart = streamOut.Tell();
				if (!streamOut.Write((u16)j))
					return false;
				const EWriteFieldResult result = WriteFieldResult(object, j, streamOut, forceDefaultWrites);
				if (result == WriteField_Failed)
				{
					outMessages.ThrowError("Binary writer: cannot write field \"%s\" of object %08X",
										   object.Handler()->Fields()[j]->Name(), object.UID());
					return false;
				}
				if (result == WriteField_LeftOut)
				{
					if (!streamOut.Seek((s64)recordStart, CStreamReadOnly::SeekSet))
						return false;
				}
				else
					++written;
			}
			const u64 end = streamOut.Tell();
			const u32 blockSize = (u32)(end - start - 4);
			return streamOut.Seek((s64)countPosition, CStreamReadOnly::SeekSet) && streamOut.Write(written) &&
				   streamOut.Seek((s64)start, CStreamReadOnly::SeekSet) && streamOut.Write(blockSize) &&
				   streamOut.Seek((s64)end, CStreamReadOnly::SeekSet);
		}

		bool CSerializerBinary::WriteFile(CStream& streamOut, const CBaseObjectFile& file, CMessageStream& outMessages,
										  bool forceDefaultWrites)
		{
			++Stats()->m_FilesBinWritten;
			CScopedStatTimer timer(Stats()->m_BinaryWriteTimeInMicroseconds);
			if (streamOut.Write(kBinaryFileheader, 4) != 4)
				return false;
			const TArray<PBaseObject>& objects = file.ObjectList();
			if (!_BuildObjectTypeList(objects.View()))
				return false;
			// Links of this file's objects find their targets by the index while the file is written.
			struct SObjectIndexScope
			{
				CSerializerBinary* m_Serializer;
				~SObjectIndexScope() { m_Serializer->_DropObjectIndex(); }
			} objectIndexScope{this};
			_IndexObjects(file);
			const u64 headerPosition = streamOut.Tell();
			const u32 key = BuildInfo().m_Version.m_Key;
			SHboHeader_V3 header;
			memset(&header, 0, sizeof(header));
			header.m_VersionMajor = (u8)(key >> 29);
			header.m_VersionMinor = (u8)((key >> 24) & 0x1F);
			header.m_VersionPatch = (u8)((key >> 18) & 0x3F);
			header.m_Generator = file.GeneratorTag() == Generator_Baker ? 1 : 0;
			header.m_RevisionID = key & 0x3FFFF;
			header.m_ObjectCount = objects.Count();
			header.m_ObjectTypeCount = m_Handlers.Count();
			if (!streamOut.Write(header))
				return false;
			for (u32 t = 0; t < m_Handlers.Count(); ++t)
			{
				const u32 entry[2] = {RegisterString(m_Handlers[t].m_Handler->PublishedName()), m_Handlers[t].m_ObjectCount};
				if (entry[0] == CGuid::INVALID || streamOut.Write(entry, sizeof(entry)) != sizeof(entry))
					return false;
			}
			for (u32 o = 0; o < objects.Count(); ++o)
			{
				// A missing block would shift every later link identifier: the file fails instead.
				if (!WriteObject(streamOut, *objects[o], outMessages, forceDefaultWrites))
					return false;
			}
			CScopedStatTimer stringTimer(Stats()->m_BinaryWriteStringsTimeInMicroseconds);
			const u64 stringTable = streamOut.Tell();
			if (stringTable > 0xFFFFFFFFull || !streamOut.Write(m_StringTable.Count()))
				return false;
			for (u32 i = 0; i < m_StringTable.Count(); ++i)
			{
				if (!streamOut.WritePString(m_StringTable[i].m_LazyString))
					return false;
			}
			const u64 end = streamOut.Tell();
			if (!streamOut.Seek((s64)(headerPosition + 16), CStreamReadOnly::SeekSet) || !streamOut.Write((u32)stringTable))
				return false;
			streamOut.Seek((s64)end, CStreamReadOnly::SeekSet);
			return true;
		}

		u32 CSerializerBinary::SerializedSizeInBytes(const CBaseObject& object, bool /*includeAllDescendents*/,
													 bool forceDefaultWrites)
		{
			u32 size = 13;
			const TMemoryView<CFieldDefinition* const> fields = object.Handler()->Fields();
			const u32 count = (u16)fields.Count();
			for (u32 j = 0; j < count; ++j)
			{
				const CFieldDefinition& def = *fields[j];
				if (def.Type().SubType() >= GenericType_Custom || !ShouldWrite(def, object, forceDefaultWrites))
					continue;
				SFieldSizer sizer{def.UnsafeGet(&object)};
				size += 2 + Internal::VisitFieldType<u32>(def.Type(), sizer);
			}
			return size;
		}
	}
}
