//----------------------------------------------------------------------------
// hbo_serializer_binary_object_read.cpp - reading object blocks and their
// field records. Array counts are checked against the bytes left before the
// array grows, so a corrupt count cannot drive a large allocation.
//----------------------------------------------------------------------------
#include "hb_serializer_binary/hbo_serializer_binary_internal.h"
#include "qz_base_object/hb_field_definition.h"
#include "qz_base_object/hbo_handler.h"
#include "qz_base_object/hbo_object.h"
#include "qz_base_object/hbo_stats.h"

#include "kr_messages.h"

#include <string.h>

namespace QuarzelFX
{
	namespace HBO
	{
		namespace
		{
			u64 BytesLeft(const CConstMemoryStream& stream) { return stream.SizeInBytes() - stream.Tell(); }

			using BinaryFormat::EncodedElementSize;
			using BinaryFormat::TIsFieldArray;

			// UTF-8 bytes of the string table into a 16-bit text. The text ends at the first zero,
			// whether a zero byte or an (overlong) encoded zero: texts hold no zero unit, so the
			// value writes back to the same bytes. Invalid UTF-8 gives an empty text.
			CStringUnicode DecodeText(const CStringView& utf8)
			{
				const char* data = utf8.Data();
				u32 length = utf8.Length();
				const void* zero = length != 0 ? memchr(data, 0, length) : nullptr;
				if (zero != nullptr)
					length = (u32)((const char*)zero - data);
				CStringUnicode text = CStringUnicode::FromUTF8(data, length);
				const u16* units = text.Data();
				for (u32 i = 0; i < text.Length(); ++i)
				{
					if (units[i] == 0)
						return text.Extract(0, i);
				}
				return text;
			}

			struct SElementReader
			{
				const CSerializerBinary* m_Serializer;
				CConstMemoryStream* m_Stream;

				bool Read(CString& value) { return ReadStringFromTable(m_Serializer, m_Stream, value); }
				bool Read(CLink& value) { return ReadBinaryLink(m_Stream, value); }
				bool Read(CStringUnicode& value)
				{
					value.Clear();
					CStringView utf8;
					if (!ReadStringFromTable(m_Serializer, m_Stream, utf8))
						return false;
					value = DecodeText(utf8);
					return true;
				}
				// Entry count (below kMaxLanguageEntries, and 8 bytes per entry must remain), then
				// the (language key, text) pairs, inserted by key.
				bool Read(CStringLocalized& value)
				{
					value.Clear();
					u32 count = 0;
					if (!m_Stream->Read(count))
						return false;
					if (count >= CSerializerBinary::kMaxLanguageEntries || (u64)count * 8 > BytesLeft(*m_Stream))
						return false;
					for (u32 i = 0; i < count; ++i)
					{
						u32 key = 0;
						CStringUnicode text;
						if (!m_Stream->Read(key) || !Read(text) || !value.Insert(key, text))
							return false;
					}
					return true;
				}
				template <typename E>
				bool Read(E& value)
				{
					typedef typename TFieldTypeTraits<E>::LaneType Lane;
					constexpr u32 kLanes = TFieldTypeTraits<E>::kLanes;
					u8 bytes[16];
					const u32 size = EncodedElementSize<E>();
					if (m_Stream->Read(bytes, size) != size)
						return false;
					Lane* lanes = reinterpret_cast<Lane*>(&value);
					for (u32 i = 0; i < kLanes; ++i)
					{
						if constexpr (std::is_same<Lane, bool>::value)
							lanes[i] = bytes[i] != 0;
						else
							memcpy(&lanes[i], bytes + i * sizeof(Lane), sizeof(Lane));
					}
					return true;
				}
			};

			struct SFieldReader
			{
				SElementReader m_Reader;
				void* m_Storage;

				bool Unhandled() { return false; }

				template <typename T>
				bool Visit()
				{
					T& value = *static_cast<T*>(m_Storage);
					if constexpr (TIsFieldArray<T>::value)
					{
						typedef typename std::remove_reference<decltype(value[0])>::type E;
						u32 count = 0;
						if (!m_Reader.m_Stream->Read(count))
							return false;
						if (count >= CSerializerBinary::kMaxArrayCount)
							return false;
						// Each element takes at least its encoded size: a count that cannot fit in
						// what is left of the file is corrupt, and must not grow the array.
						if ((u64)count * EncodedElementSize<E>() > BytesLeft(*m_Reader.m_Stream))
							return false;
						if (!value.Resize(count))
							return false;
						for (u32 i = 0; i < count; ++i)
						{
							if (!m_Reader.Read(value[i]))
								return false;
						}
						return true;
					}
					else
						return m_Reader.Read(value);
				}
			};
		}

		bool ReadStringFromTable(const CSerializerBinary* serializer, CConstMemoryStream* stream, CString& output)
		{
			output = CString();
			u32 id = 0;
			if (!stream->Read(id))
				return false;
			if (id == CGuid::INVALID)
				return true;
			return serializer->MapString(id, output);
		}

		bool ReadStringFromTable(const CSerializerBinary* serializer, CConstMemoryStream* stream, CStringView& output)
		{
			output = CStringView();
			u32 id = 0;
			if (!stream->Read(id))
				return false;
			if (id == CGuid::INVALID)
				return true;
			return serializer->MapString(id, output);
		}

		bool ReadBinaryLink(CConstMemoryStream* stream, CLink& output)
		{
			output.m_DataFeed = nullptr;
			u32 id = 0;
			if (!stream->Read(id))
				return false;
			// The slot holds the identifier as a number until the links are resolved.
			const u64 raw = id;
			memcpy((void*)&output, &raw, sizeof(output));
			return true;
		}

		bool CSerializerBinary::MapString(TGuid<u32> stringID, CString& output) const
		{
			if (!stringID.Valid() || stringID.Get() >= m_StringTable.Count())
				return false;
			SStringEntry& entry = m_StringTable[stringID.Get()];
			if (entry.m_LazyString.Length() == 0 && !entry.m_Value.Empty())
				entry.m_LazyString = CString(entry.m_Value.Data(), entry.m_Value.Length());
			output = entry.m_LazyString;
			return true;
		}

		bool CSerializerBinary::MapString(TGuid<u32> stringID, CStringView& output) const
		{
			if (!stringID.Valid() || stringID.Get() >= m_StringTable.Count())
				return false;
			output = m_StringTable[stringID.Get()].m_Value;
			return true;
		}

		bool CSerializerBinary::ReadField(CBaseObject& object, u32 field, CConstMemoryStream& streamIn)
		{
			const TMemoryView<CFieldDefinition* const> fields = object.Handler()->Fields();
			if (field >= fields.Count())
				return false;
			const CFieldDefinition& def = *fields[field];
			if (def.Type().SubType() >= GenericType_Custom)
				return false;
			SFieldReader reader{{this, &streamIn}, def.Unlinked_UnsafeGetFieldForWriting(&object)};
			return Internal::VisitFieldType<bool>(def.Type(), reader);
		}

		bool CSerializerBinary::_ReadFields(CBaseObject& object, CConstMemoryStream& streamIn,
											CMessageStream& outMessages, EHboBaseVersion version)
		{
			CScopedStatTimer timer(Stats()->m_BinaryReadFieldsTimeInMicroseconds);
			u16 count = 0;
			if (!streamIn.Read(count))
				return false;
			if (count == 0)
				return true;
			if (version == HBO_BaseBlockVersion_Original)
			{
				outMessages.ThrowError(
					"Binary loader: Old binary format is not supported anymore, cannot continue block read, aborting.");
				return false;
			}
			s32 previous = -1;
			for (u32 r = 0; r < count; ++r)
			{
				u16 index = 0;
				if (!streamIn.Read(index))
					return false;
				// Records come in increasing index order: a repeated field would overwrite a value
				// that may hold a raw link identifier, which must never be released as a target.
				if ((s32)index <= previous || !ReadField(object, index, streamIn))
				{
					outMessages.ThrowError("Binary loader: Failed reading field %d, aborting.", (s32)index);
					return false;
				}
				previous = index;
			}
			return true;
		}

		bool CSerializerBinary::ReadObject(SReadRawFile& inOutRawFile, const SReadLocalContext& /*localContext*/,
										   CConstMemoryStream& streamIn, CMessageStream& outMessages)
		{
			const u64 start = streamIn.Tell();
			u32 blockSize = 0;
			u8 flags = 0;
			u32 typeIndex = 0;
			const bool readSize = streamIn.Read(blockSize);
			const bool readFlags = streamIn.Read(flags);
			const bool readType = streamIn.Read(typeIndex);
			bool failedSilently = false;
			if (!readSize || !readFlags || !readType || typeIndex >= m_Handlers.Count() || blockSize == 0)
				outMessages.ThrowError("Binary loader: Fatal error reading node: file is probably corrupt");
			else
			{
				const CHandler* handler = m_Handlers[typeIndex].m_Handler;
				const uintptr_t cur = ((uintptr_t)inOutRawFile.m_ObjectsRawStorage_Cur + 15) & ~(uintptr_t)15;
				const uintptr_t end = (uintptr_t)inOutRawFile.m_ObjectsRawStorage_End;
				// The pool holds exactly what the type table counts: a block beyond it is corrupt.
				if (inOutRawFile.m_ObjectsRawStorage_Cur == nullptr || cur > end || end - cur < handler->ObjectSize())
				{
					outMessages.ThrowError("Binary loader: corrupt file: more object blocks than the type table counts");
					return false;
				}
				inOutRawFile.m_ObjectsRawStorage_Cur = (u8*)(cur + handler->ObjectSize());
				PBaseObject object = handler->NewBareObjectFromMemory((void*)cur);
				if (object == nullptr)
					outMessages.ThrowError("Binary loader: Failed creating new base object. handler=\"%s\"",
										   handler->PublishedName().Data());
				else
				{
					const u32 uid = inOutRawFile.m_Objects.Count() + 1;
					CInternals::Unlinked_SetUID(object.Get(), uid);
					// Block versions 1 to 7 are all read as version 1.
					if (_ReadFields(*object, streamIn, outMessages, (flags >> 5) == 0 ? HBO_BaseBlockVersion_Original : HBO_BaseBlockVersion_V1))
					{
						if (inOutRawFile.m_Objects.PushBack(object).Valid())
							return true;
						failedSilently = true;
					}
					else
						outMessages.ThrowError("Binary loader: ReadFields failed on node %08X", uid);
					CInternals::Unlinked_RawClearAllLinks(TMemoryView<const PBaseObject>(&object, 1));
				}
			}
			if (failedSilently)
				return false;
			const u64 skipTo = start + 4 + (u64)blockSize;
			if (skipTo > streamIn.SizeInBytes() || !streamIn.Seek((s64)skipTo, CStreamReadOnly::SeekSet))
				outMessages.ThrowError("Binary loader: Failed seeking @ offset %llu (skipped block size = %d)",
									   (unsigned long long)skipTo, (s32)blockSize);
			return false;
		}
	}
}
