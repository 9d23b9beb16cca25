//----------------------------------------------------------------------------
// hbo_serializer_text_object_write.cpp - object blocks and field values of the
// text format.
// Which fields are written is decided before anything of the statement is
// written, so only a real failure (escape buffer, stream, unwritable link)
// ever has to erase a statement, and such a failure fails the write.
//----------------------------------------------------------------------------
#include "hb_serializer_text/hbo_serializer_text_helpers_write.h"
#include "qz_base_object/hb_field_definition.h"
#include "qz_base_object/hbo_file.h"
#include "qz_base_object/hbo_handler.h"
#include "qz_base_object/hbo_object.h"

#include "kr_messages.h"
#include "layer_0/kr_buffer/kr_native_string_utils.h"
#include "layer_0/kr_string/kr_string_localized.h"
#include "layer_0/kr_string/kr_string_unicode.h"

namespace QuarzelFX
{
	namespace HBO
	{
		namespace Internal
		{
			namespace
			{
				template <typename T>
				struct TIsFieldArray : std::false_type
				{
				};
				template <typename E>
				struct TIsFieldArray<TFieldArray<E>> : std::true_type
				{
				};

				// Vector prefixes by lane family, indexed by lane count - 2.
				template <typename Lane>
				const char* VectorPrefix(u32 lanes)
				{
					static const char* const kBool[3] = {"bool2(", "bool3(", "bool4("};
					static const char* const kInt[3] = {"int2(", "int3(", "int4("};
					static const char* const kUint[3] = {"uint2(", "uint3(", "uint4("};
					static const char* const kFloat[3] = {"float2(", "float3(", "float4("};
					if constexpr (std::is_same<Lane, bool>::value)
						return kBool[lanes - 2];
					else if constexpr (std::is_same<Lane, float>::value)
						return kFloat[lanes - 2];
					else if constexpr (std::is_signed<Lane>::value)
						return kInt[lanes - 2];
					else
						return kUint[lanes - 2];
				}

				template <typename E>
				QZ_FORCEINLINE auto Lane(const E& value, u32 i)
				{
					if constexpr (std::is_arithmetic<E>::value)
					{
						(void)i;
						return value;
					}
					else
						return value.m_Data[i];
				}

				// Equality of the format: strings by their bytes (or their own equality), links
				// by target, numbers lane by lane with ordered comparison (-0.0 equals 0.0, a
				// NaN equals nothing).
				template <typename E>
				bool TextEquals(const E& a, const E& b)
				{
					if constexpr (std::is_same<E, CString>::value || std::is_same<E, CStringUnicode>::value ||
								  std::is_same<E, CStringLocalized>::value || std::is_base_of<CLink, E>::value)
						return Internal::_ValueEquals(a, b);
					else
					{
						for (u32 i = 0; i < TFieldTypeTraits<E>::kLanes; ++i)
						{
							if (!(Lane(a, i) == Lane(b, i)))
								return false;
						}
						return true;
					}
				}

				template <typename E>
				bool ArrayEquals(const TFieldArray<E>& a, const TFieldArray<E>& b)
				{
					if (a.Count() != b.Count())
						return false;
					for (u32 i = 0; i < a.Count(); ++i)
					{
						if (!TextEquals(a[i], b[i]))
							return false;
					}
					return true;
				}

				// Appends `text` to the number buffer; false past the 124 characters that no
				// value of the numeric types comes near.
				struct SNumberText
				{
					char m_Buffer[128];
					u32 m_Length = 0;

					bool Append(const char* text, u32 length)
					{
						if (m_Length + length > 124)
							return false;
						memcpy(m_Buffer + m_Length, text, length);
						m_Length += length;
						m_Buffer[m_Length] = 0;
						return true;
					}
					bool Append(const char* text) { return Append(text, SNativeStringUtils::Length(text)); }
				};

				template <typename L>
				bool AppendLane(SNumberText& out, L lane, CMessageStream* messages)
				{
					char text[64];
					u32 length;
					if constexpr (std::is_same<L, bool>::value)
						return out.Append(lane ? "true" : "false");
					else if constexpr (std::is_same<L, float>::value)
						length = FormatTextFloat(text, sizeof(text), lane, messages);
					else
						length = SNativeStringUtils::SPrintf(text, "%d", (s32)lane); // unsigned as signed 32 bits
					return length != 0 && out.Append(text, length);
				}

				bool WriteLink(const SFieldWriteContext& ctx, const CLink& link)
				{
					if (link.Empty())
						return WriteStringToStream("null", ctx.m_WriteTo);
					const CBaseObject* target = link.DataFeed().Get();
					const u32 uid = target->UID();
					// UIDs 0 and FFFFFFFF name no object on reading.
					if (uid == 0 || uid == 0xFFFFFFFFu)
						return false;
					if (ctx.m_LinkScope != nullptr && target->File() != ctx.m_LinkScope)
						return false;
					char text[16];
					const u32 length = SNativeStringUtils::SPrintf(text, "\"$%08X\"", uid);
					return WriteBytesToStream(text, length, ctx.m_WriteTo);
				}

				[[maybe_unused]] bool WriteLocalized(const SFieldWriteContext& ctx, const CStringLocalized& value)
				{
					CStream& out = ctx.m_WriteTo;
					if (!WriteStringToStream("{\n", out))
						return false;
					for (u32 i = 0; i < value.Count(); ++i)
					{
						const CStringLocalized::SMapping& mapping = value.MappingAt(i);
						const CString utf8 = mapping.m_String.ToUTF8();
						if (utf8.Length() == 0 && !mapping.m_String.Empty())
							return false;
						const char code[5] = {'@', (char)(mapping.m_Key >> 16), (char)(mapping.m_Key >> 8),
											  (char)mapping.m_Key, ':'};
						if (!WriteIndentToStream(ctx.m_Indentation + 1, out) ||
							!WriteFormattedTextStringToStream(utf8.View(), out, ctx.m_StringCache,
															  CStringView(code, sizeof(code))) ||
							!WriteStringToStream(",\n", out))
							return false;
					}
					return WriteIndentToStream(ctx.m_Indentation, out) && WriteStringToStream("}", out);
				}

				// The scalar form of one value (named values already handled).
				template <typename E>
				bool WriteElementText(const SFieldWriteContext& ctx, const E& value)
				{
					if constexpr (std::is_same<E, CString>::value)
						return WriteFormattedTextStringToStream(value.View(), ctx.m_WriteTo, ctx.m_StringCache);
					else if constexpr (std::is_same<E, CStringUnicode>::value)
					{
						const CString utf8 = value.ToUTF8();
						if (utf8.Length() == 0 && !value.Empty())
							return false;
						return WriteFormattedTextStringToStream(utf8.View(), ctx.m_WriteTo, ctx.m_StringCache);
					}
					else if constexpr (std::is_same<E, CStringLocalized>::value)
						return WriteLocalized(ctx, value);
					else if constexpr (std::is_base_of<CLink, E>::value)
						return WriteLink(ctx, value);
					else
					{
						typedef typename TFieldTypeTraits<E>::LaneType L;
						constexpr u32 kLanes = TFieldTypeTraits<E>::kLanes;
						SNumberText text;
						if constexpr (kLanes == 1)
						{
							if (!AppendLane<L>(text, value, ctx.m_OutMessages))
								return false;
						}
						else
						{
							if (!text.Append(VectorPrefix<L>(kLanes)))
								return false;
							for (u32 i = 0; i < kLanes; ++i)
							{
								if ((i != 0 && !text.Append(", ", 2)) || !AppendLane<L>(text, value.m_Data[i], ctx.m_OutMessages))
									return false;
							}
							if (!text.Append(")", 1))
								return false;
						}
						return WriteBytesToStream(text.m_Buffer, text.m_Length, ctx.m_WriteTo);
					}
				}

				// A named value's bare name when one is equal (the first in list order wins),
				// else the scalar form.
				template <typename E>
				bool WriteElement(const SFieldWriteContext& ctx, const E& value, const CGTTContainer<E>* gtt)
				{
					if (gtt != nullptr)
					{
						for (u32 i = 0; i < gtt->m_Elements.Count(); ++i)
						{
							if (TextEquals(gtt->m_Elements[i].m_Second, value))
								return WriteStringToStream(gtt->m_Elements[i].m_First, ctx.m_WriteTo);
						}
					}
					return WriteElementText(ctx, value);
				}

				// Every element is followed by a comma, the last one included.
				template <typename E>
				bool WriteArray(const SFieldWriteContext& ctx, const TFieldArray<E>& value, const CGTTContainer<E>* gtt)
				{
					CStream& out = ctx.m_WriteTo;
					if (!WriteStringToStream("{\n", out))
						return false;
					for (u32 i = 0; i < value.Count(); ++i)
					{
						if (!WriteIndentToStream(ctx.m_Indentation + 1, out) || !WriteElement(ctx, value[i], gtt) ||
							!WriteStringToStream(",\n", out))
							return false;
					}
					return WriteIndentToStream(ctx.m_Indentation, out) && WriteStringToStream("}", out);
				}

				// Decides whether a field is written and writes its value, preceded by the
				// statement's start ("\t<name> = ") when `statementName` is given.
				struct SValueWriter
				{
					const SFieldWriteContext& m_Ctx;
					const CFieldDefinition& m_Def;
					bool m_Forced;
					const char* m_StatementName;

					EFieldWriteResult Unhandled() { return FieldWrite_LeftOut; }

					bool WriteStatementStart() const
					{
						if (m_StatementName == nullptr)
							return true;
						return WriteIndentToStream(m_Ctx.m_Indentation, m_Ctx.m_WriteTo) &&
							   WriteStringToStream(m_StatementName, m_Ctx.m_WriteTo) &&
							   WriteBytesToStream(" = ", 3, m_Ctx.m_WriteTo);
					}

					template <typename T>
					EFieldWriteResult Visit()
					{
						typedef typename TFieldTypeTraits<T>::ElementType E;
						const TFieldAttributes<T>& attributes =
							*static_cast<const TFieldAttributes<T>*>(&m_Def.GetBaseAttributes());
						const T& value = *static_cast<const T*>(m_Def.UnsafeGet(m_Ctx.m_Self));
						const CGTTContainer<E>* gtt = nullptr;
						if constexpr (!std::is_base_of<CLink, E>::value)
						{
							if (attributes.m_AbstractGTT != nullptr && attributes.m_Caracs != Caracs_BitMask &&
								!attributes.m_GTT.m_Elements.Empty())
								gtt = &attributes.m_GTT;
						}
						if constexpr (TIsFieldArray<T>::value)
						{
							if constexpr (std::is_same<E, CStringLocalized>::value)
								return FieldWrite_LeftOut;
							else
							{
								if (!m_Forced && ArrayEquals(value, attributes.m_DefaultValue))
									return FieldWrite_LeftOut;
								return WriteStatementStart() && WriteArray(m_Ctx, value, gtt) ? FieldWrite_Written
																								: FieldWrite_Failed;
							}
						}
						else
						{
							if (!m_Forced && TextEquals(value, attributes.m_DefaultValue))
								return FieldWrite_LeftOut;
							return WriteStatementStart() && WriteElement(m_Ctx, value, gtt) ? FieldWrite_Written
																							 : FieldWrite_Failed;
						}
					}
				};
			}

			// The value text of one field. `writeAllFields` writes default values too;
			// `forceWrite` also writes the fields flagged never-serialized or aliasing.
			EFieldWriteResult WriteField_Part2_Value(const SFieldWriteContext& ctx, const CFieldDefinition& fieldDef,
													 bool writeAllFields, bool forceWrite, const char* statementName)
			{
				const u32 flags = fieldDef.GetBaseAttributes().m_Flags;
				if (fieldDef.Type().SubType() >= GenericType_Custom)
					return FieldWrite_LeftOut;
				if (!forceWrite &&
					(flags & (CFieldAttributesBase::ForceSerializationNever | CFieldAttributesBase::AliasesOtherField)) != 0)
					return FieldWrite_LeftOut;
				const bool forced =
					writeAllFields || forceWrite || (flags & CFieldAttributesBase::ForceSerializationAlways) != 0;
				SValueWriter writer{ctx, fieldDef, forced, statementName};
				return VisitFieldType<EFieldWriteResult>(fieldDef.Type(), writer);
			}

			// One statement line, or nothing. A failed statement is erased: the next write
			// starts where it began.
			EFieldWriteResult _WriteField(const SFieldWriteContext& ctx, const CFieldDefinition& fieldDef, bool forceWrite)
			{
				const u64 start = ctx.m_WriteTo.Tell();
				EFieldWriteResult result = WriteField_Part2_Value(ctx, fieldDef, forceWrite, false, fieldDef.Name());
				if (result == FieldWrite_Written && !WriteBytesToStream(";\n", 2, ctx.m_WriteTo))
					result = FieldWrite_Failed;
				if (result == FieldWrite_Failed)
				{
					const u8 zero = 0;
					ctx.m_WriteTo.Seek((s64)start, CStreamReadOnly::SeekSet);
					if (ctx.m_WriteTo.Write(&zero, 1) == 1)
						ctx.m_WriteTo.Seek(-1, CStreamReadOnly::SeekCur);
				}
				return result;
			}

			bool _WriteObject(CSerializerText& serializer, CStream& streamOut, const CBaseObject& object,
							  CMessageStream& outMessages, bool forceDefaultWrites, const CBaseObjectFile* linkScope)
			{
				const CHandler* handler = object.Handler();
				char suffix[16];
				const u32 suffixLength = SNativeStringUtils::SPrintf(suffix, "\t$%08X\n", object.UID());
				if (handler == nullptr || !WriteStringToStream(handler->PublishedName(), streamOut) ||
					!WriteBytesToStream(suffix, suffixLength, streamOut) || !WriteBytesToStream("{\n", 2, streamOut))
					return false;
				const SFieldWriteContext ctx(&object, streamOut, 1, serializer.m_StringCache, &outMessages, linkScope);
				bool ok = true;
				const TMemoryView<CFieldDefinition* const> fields = handler->Fields();
				for (u32 i = 0; i < fields.Count(); ++i)
				{
					if (_WriteField(ctx, *fields[i], forceDefaultWrites) == FieldWrite_Failed)
					{
						outMessages.ThrowError("Text writer: cannot write field \"%s\" of object %08X", fields[i]->Name(),
											   object.UID());
						ok = false;
					}
				}
				if (!WriteBytesToStream("}\n", 2, streamOut))
					return false;
				// Keeps a memory stream's bytes NUL-terminated just past the content; the next
				// write overwrites the NUL.
				const u8 zero = 0;
				if (streamOut.Write(&zero, 1) == 1)
					streamOut.Seek(-1, CStreamReadOnly::SeekCur);
				return ok;
			}
		}

		bool CSerializerText::WriteObject(CStream& streamOut, const CBaseObject& object, CMessageStream& outMessages,
										  bool forceDefaultWrites)
		{
			return Internal::_WriteObject(*this, streamOut, object, outMessages, forceDefaultWrites, nullptr);
		}

		bool CSerializerText::WriteFieldValue(const CBaseObject& object, u32 fieldId, CStream& streamOut,
											  CMessageStream& outMessages)
		{
			const CHandler* handler = object.Handler();
			if (handler == nullptr || fieldId >= handler->Fields().Count())
				return false;
			const Internal::SFieldWriteContext ctx(&object, streamOut, 0, m_StringCache, &outMessages, nullptr);
			return Internal::WriteField_Part2_Value(ctx, *handler->Fields()[fieldId], true, true, nullptr) ==
				   Internal::FieldWrite_Written;
		}
	}
}
