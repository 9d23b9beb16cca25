//----------------------------------------------------------------------------
// hbo_serializer_text_object_read.cpp - parsing one field's value text into
// the field (scalars, arrays, localized strings) and reading one object block
// of a text object file.
// Link slots of the objects being read hold raw UIDs, never references: any
// path that empties or resets a link field first clears those slots without
// releasing them.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_serializer_text.h"
#include "qz_base_object/hbo_serializer_text_read.h"
#include "qz_base_object/hbo_handler.h"
#include "qz_base_object/hbo_stats.h"
#include "hbo_serializer_text_read_internal.h"

#include "kr_messages.h"
#include "layer_0/kr_mem/kr_mem.h"
#include "layer_0/kr_buffer/kr_native_string_utils.h"
#include "layer_0/kr_buffer/kr_numeric_scanner.h"

#include <string.h>
#include <type_traits>

namespace QuarzelFX
{
	namespace HBO
	{
		using namespace TextRead;

		namespace
		{
			// Forgets what the link slots of one field hold (raw UIDs of an unlinked object)
			// without releasing it.
			void ForgetRawLinks(CBaseObject* object, const CFieldDefinition& field)
			{
				if (field.Type().SubType() != GenericType_Link)
					return;
				void* storage = field.Unlinked_UnsafeGetFieldForWriting(object);
				if (field.Type().IsArray())
				{
					TFieldArray<CLink>& links = *static_cast<TFieldArray<CLink>*>(storage);
					if (links.Count() != 0)
						memset((void*)links.Data(), 0, sizeof(CLink) * links.Count());
				}
				else
					memset(storage, 0, sizeof(CLink));
			}

			template <typename E>
			u32 ScanElement(const char* expr, u32 exprLen, CMessageStream& outMessages, E& value, const void* gtt)
			{
				if constexpr (std::is_same<E, CLink>::value)
					return ScanLink(expr, exprLen, 0, outMessages, value);
				else
					return Scan<E>(expr, exprLen, 0, outMessages, value, static_cast<const CGTTContainer<E>*>(gtt));
			}

			template <typename E>
			bool ParseArray(TFieldArray<E>& array, const char* expr, u32 exprLen, CMessageStream& outMessages, const void* gtt)
			{
				if (At(expr, exprLen, 0) != '{')
					return false;
				if constexpr (std::is_same<E, CLink>::value)
				{
					if (array.Count() != 0)
						memset((void*)array.Data(), 0, sizeof(CLink) * array.Count());
				}
				array.Clear();
				u32 i = 1;
				while (NextListItem(expr, exprLen, i))
				{
					// Every element takes at least one character: the array grows with the text only.
					if (!array.PushBack(E()).Valid())
						return false;
					const u32 n = ScanElement(expr + i, exprLen - i, outMessages, array.Last(), gtt);
					if (n == 0)
					{
						array.PopBack();
						if constexpr (std::is_same<E, CLink>::value)
						{
							if (array.Count() != 0)
								memset((void*)array.Data(), 0, sizeof(CLink) * array.Count());
						}
						return false;
					}
					i = SkipListItem(expr, exprLen, i, n);
				}
				return true;
			}

			template <typename E>
			bool ParseTyped(bool isArray, void* storage, const char* expr, u32 exprLen, CMessageStream& outMessages,
							const void* gtt)
			{
				if (isArray)
					return ParseArray(*static_cast<TFieldArray<E>*>(storage), expr, exprLen, outMessages, gtt);
				return ScanElement(expr, exprLen, outMessages, *static_cast<E*>(storage), gtt) != 0;
			}

			// One "@xyz:text" entry of a localized string into `target`; false when malformed.
			bool InsertLocalizedEntry(const CStringView& entry, CStringLocalized& target)
			{
				const char* v = entry.Data();
				if (entry.Length() < 5 || v[0] != '@' || v[4] != ':')
					return false;
				const u32 key = ((u32)(u8)ToLower(v[1]) << 16) | ((u32)(u8)ToLower(v[2]) << 8) | (u32)(u8)ToLower(v[3]);
				CString text = StringOf(v + 5, entry.Length() - 5);
				text.Unescape();
				return target.Insert(key, CStringUnicode::FromUTF8(text.Data(), text.Length()));
			}

			// Characters of a localized-string text consumed into `target`, 0 on failure.
			u32 ScanLocalized(const char* expr, u32 exprLen, CMessageStream& outMessages, CStringLocalized& target)
			{
				target.Clear();
				const char first = At(expr, exprLen, 0);
				if (first == '"')
				{
					CString text;
					const u32 n = ScanString(expr, exprLen, 0, outMessages, text);
					text.Unescape();
					outMessages.ThrowWarning("Text loader: Expected localized string, got regular string \"%s\"...", text.TextOrEmpty());
					return target.Insert(CStringLocalized::kKeyEnglish, CStringUnicode::FromUTF8(text.Data(), text.Length())) ? n : 0;
				}
				if (first != '{')
					return 0;
				u32 i = 1;
				while (NextListItem(expr, exprLen, i))
				{
					CStringView entry;
					const u32 n = ScanStringRaw(expr + i, exprLen - i, 0, outMessages, entry);
					if (n == 0 || !InsertLocalizedEntry(entry, target))
						return 0;
					i = SkipListItem(expr, exprLen, i, n);
				}
				return i;
			}

			bool ParseLocalized(CStringLocalized& output, const char* expr, u32 exprLen, CMessageStream& outMessages,
								const CGTTContainer<CStringLocalized>* gtt)
			{
				if (gtt != nullptr && gtt->m_Elements.Empty())
					gtt = nullptr;
				if (gtt != nullptr)
				{
					const u32 identifierLength = IdentifierLength(expr, exprLen);
					const CGuid named = FindNameByPrefix(*gtt, expr, identifierLength);
					if (named.Valid())
					{
						output = gtt->m_Elements[named].m_Second;
						if (identifierLength != 0)
							return true;
					}
				}
				if (gtt == nullptr)
					return ScanLocalized(expr, exprLen, outMessages, output) != 0;
				CStringLocalized literal;
				const u32 n = ScanLocalized(expr, exprLen, outMessages, literal);
				if (n != 0)
				{
					for (u32 e = 0; e < gtt->m_Elements.Count(); ++e)
					{
						if (gtt->m_Elements[e].m_Second == literal)
						{
							output = literal;
							return true;
						}
					}
				}
				outMessages.ThrowError("Text loader: Unexpected enum value: \"%s\"", n != 0 ? StringOf(expr, n).TextOrEmpty() : "(null)");
				return false;
			}
		}

		bool ParseField(CBaseObject* base, u32 fieldId, const char* expr, u32 exprLen, u32 /*exprStartId*/,
						CMessageStream& outMessages)
		{
			const CFieldDefinition& field = base->GetFieldDefinition(fieldId);
			const SGenericType type = field.Type();
			const CFieldAttributesBase& attributes = field.GetBaseAttributes();
			const void* gtt = attributes.m_Caracs == Caracs_BitMask ? nullptr : attributes.m_AbstractGTT;
			void* storage = field.Unlinked_UnsafeGetFieldForWriting(base);
			const bool isArray = type.IsArray();
			// Columns of the scanners' messages are relative to the value text.
			switch (type.SubType())
			{
			case GenericType_String:
				return ParseTyped<CString>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_StringUnicode:
				return ParseTyped<CStringUnicode>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_StringLocalized:
				if (isArray)
					return false;
				return ParseLocalized(*static_cast<CStringLocalized*>(storage), expr, exprLen, outMessages,
									  static_cast<const CGTTContainer<CStringLocalized>*>(gtt));
			case GenericType_Bool:
				return ParseTyped<bool>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Bool2:
				return ParseTyped<CBool2>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Bool3:
				return ParseTyped<CBool3>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Bool4:
				return ParseTyped<CBool4>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Int:
				return ParseTyped<s32>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Int2:
				return ParseTyped<CInt2>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Int3:
				return ParseTyped<CInt3>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Int4:
				return ParseTyped<CInt4>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Uint:
				return ParseTyped<u32>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Uint2:
				return ParseTyped<CUint2>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Uint3:
				return ParseTyped<CUint3>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Uint4:
				return ParseTyped<CUint4>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Float:
				return ParseTyped<float>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Float2:
				return ParseTyped<CFloat2>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Float3:
				return ParseTyped<CFloat3>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Float4:
				return ParseTyped<CFloat4>(isArray, storage, expr, exprLen, outMessages, gtt);
			case GenericType_Link:
				return ParseTyped<CLink>(isArray, storage, expr, exprLen, outMessages, nullptr);
			default:
				return false;
			}
		}

		//--------------------------------------------------------------------
		// One object block

		bool CSerializerText::_ReadObject(const char* buffer, u32 bufferLength, u32& i, SReadRawFile& inOutRawFile,
										  const SReadLocalContext& localContext, CMessageStream& outMessages)
		{
			const char* b = buffer;
			const u32 len = bufferLength;
			u32 p = SkipBlanks(b, len, i);
			if (p >= len)
			{
				i = p;
				return true;
			}

			// Class name.
			const u32 nameStart = p;
			if (!IsIdentifierStart(b[p]))
			{
				outMessages.ThrowError("Text loader: Corrupt object in file \"%s\": Failed reading object type", localContext.PathToLog());
				return false;
			}
			while (IsIdentifierChar(At(b, len, p)))
				++p;
			const CStringView className(b + nameStart, p - nameStart);

			// UID token: a bare run up to a quote or "{", or a quoted run with its quotes.
			p = SkipBlanks(b, len, p);
			const u32 tokenStart = p;
			const char first = At(b, len, p);
			bool tokenOk = true;
			if (first == '"')
				p = SkipQuoted(b, len, p);
			else if (IsNodeNameFirstCharValid(first))
			{
				while (p < len && (u8)b[p] >= 0x21 && (u8)b[p] <= 0x7E && b[p] != '"' && b[p] != '{')
					++p;
			}
			else
				tokenOk = false;
			u32 uid = 0;
			if (tokenOk)
			{
				CStringView token;
				const u32 n = ScanStringRaw(b + tokenStart, p - tokenStart, tokenStart, outMessages, token);
				const char* t = token.Data();
				tokenOk = n == p - tokenStart && token.Length() == 9 && t[0] == '$' &&
						  CNumericScanner::ScanHex(uid, t + 1, t + 9) == t + 9 && uid != 0;
			}
			if (!tokenOk)
			{
				outMessages.ThrowError("Text loader: Corrupt object in file \"%s\": Failed reading object UID", localContext.PathToLog());
				return false;
			}

			p = SkipBlanks(b, len, p);
			if (At(b, len, p) != '{')
			{
				outMessages.ThrowError("Text loader: Unexpected char '%c' before node opening '{'", At(b, len, p));
				return false;
			}
			++p;

			const CHandler* handler = LocateHandler(className);
			PBaseObject object = handler != nullptr ? handler->NewBareObject() : PBaseObject();
			if (object == nullptr)
			{
				if (handler == nullptr)
				{
					const CString name = StringOf(className.Data(), className.Length());
					const u32 generator = inOutRawFile.m_Generator;
					const bool silent = name.StartsWith("CEditor") || name.StartsWith("CRHI") || generator == 0 ||
										generator == Generator_Editor;
					if (!silent)
						outMessages.ThrowWarning("Text loader: \"%s\": skipping unknown object handler: \"%s\"",
												 localContext.PathToLog(), name.Data());
				}
				const u32 end = SBufferParsingUtils::SkipBlock(b, p);
				if (At(b, len, end) != '}')
				{
					outMessages.ThrowError("Text loader: Hit EOF prematurely : missing '}'");
					return false;
				}
				i = end + 1;
				return true;
			}
			CInternals::Unlinked_SetUID(object.Get(), uid);

			// Fields.
			const TMemoryView<CFieldDefinition* const> fields = object->Handler()->Fields();
			const u32 fieldCount = fields.Count();
			u8 stackBits[32];
			u8* readBits = stackBits;
			if (fieldCount > 256)
			{
				readBits = static_cast<u8*>(QZ_MALLOC((fieldCount + 7) / 8));
				if (readBits == nullptr)
				{
					outMessages.ThrowError("Text loader: Error parsing node %08X, probably because of a syntax error in the source file.", uid);
					return false;
				}
			}
			memset(readBits, 0, (fieldCount + 7) / 8);
			bool ok = true;
			{
				CScopedStatTimer timer(Stats()->m_TextReadFieldsTimeInMicroseconds);
				for (;;)
				{
					char c = At(b, len, p);
					if (c == '}' || c == '\0')
						break;
					p = SkipBlanks(b, len, p);
					c = At(b, len, p);
					if (c == ';')
					{
						p = SkipBlanks(b, len, p + 1);
						continue;
					}
					if (c == '\0' || c == '}')
						break;
					if (!IsIdentifierStart(c))
					{
						Error_UnexpectedByte(c, 0, " for a block type", "expected: A-Za-z_", outMessages);
						ok = false;
						break;
					}
					const u32 fieldNameStart = p;
					while (IsIdentifierChar(At(b, len, p)))
						++p;
					const u32 fieldNameLength = p - fieldNameStart;
					const char afterName = At(b, len, p);
					p = SkipBlanks(b, len, p);
					if (At(b, len, p) != '=')
					{
						outMessages.ThrowError("Text loader: Expecting '='");
						Error_UnexpectedByte(afterName, (int)fieldNameLength, " for a block type", "expected: '='", outMessages);
						ok = false;
						break;
					}
					p = SkipBlanks(b, len, p + 1);

					// The value runs to the first ";" outside quotes and brace blocks.
					const u32 valueStart = p;
					u32 q = p;
					for (;;)
					{
						const char v = At(b, len, q);
						if (v == '\0' || v == ';')
							break;
						if (v == '"')
							q = SkipQuoted(b, len, q);
						else if (v == '{')
						{
							q = SBufferParsingUtils::SkipBlock(b, q + 1);
							if (At(b, len, q) != '\0')
								++q;
						}
						else
							++q;
					}
					const u32 valueLength = q - valueStart;
					if (At(b, len, q) != ';')
					{
						Error_UnexpectedByte('\0', (int)valueLength, " for a block name", "missing ';'", outMessages);
						ok = false;
						break;
					}
					if (valueLength == 0)
					{
						Error_UnexpectedByte(';', 0, nullptr, "empty statement", outMessages);
						ok = false;
						break;
					}

					const CStringView fieldName(b + fieldNameStart, fieldNameLength);
					const CGuid fieldId = object->GetFieldIndex(fieldName);
					if (!fieldId.Valid() || fieldId.Get() >= fieldCount)
					{
						const CString name = StringOf(fieldName.Data(), fieldName.Length());
						outMessages.ThrowWarning("Text loader: Skipping unknown field \"%s\"...", name.Data());
					}
					else
					{
						const u32 f = fieldId.Get();
						if (ParseField(object.Get(), f, b + valueStart, valueLength, 0, outMessages))
							readBits[f >> 3] |= (u8)(1u << (f & 7));
						else
						{
							// A failed statement keeps nothing of its text: the field is reset below,
							// even when an earlier statement had set it.
							readBits[f >> 3] &= (u8)~(1u << (f & 7));
							const CString name = StringOf(fieldName.Data(), fieldName.Length());
							outMessages.ThrowError("Text loader: Failed parsing field \"%s\"...", name.Data());
						}
					}
					p = SkipBlanks(b, len, q + 1);
				}
				// A block that reaches the end of the text without its "}" is cut short: the file fails.
				if (ok)
				{
					if (At(b, len, p) == '}')
						++p;
					else
					{
						outMessages.ThrowError("Text loader: Hit EOF prematurely : missing '}'");
						ok = false;
					}
				}

				// Fields the block did not set go back to their defaults.
				for (u32 f = 0; f < fieldCount; ++f)
				{
					if ((readBits[f >> 3] & (1u << (f & 7))) != 0)
						continue;
					const CFieldDefinition& field = *fields[f];
					if ((field.GetBaseAttributes().m_Flags & (CFieldAttributesBase::ForceSerializationNever | CFieldAttributesBase::AliasesOtherField)) != 0)
						continue;
					ForgetRawLinks(object.Get(), field);
					if (!field.IsDefaultValue(object.Get()))
						field.Unlinked_SetToDefault(object.Get());
				}
			}
			if (readBits != stackBits)
				QZ_FREE(readBits);

			if (!ok)
			{
				outMessages.ThrowError("Text loader: Error parsing node %08X, probably because of a syntax error in the source file.", uid);
				CInternals::Unlinked_RawClearAllLinks(TMemoryView<const PBaseObject>(&object, 1));
				return false;
			}
			if (!inOutRawFile.m_Objects.PushBack(object).Valid())
			{
				CInternals::Unlinked_RawClearAllLinks(TMemoryView<const PBaseObject>(&object, 1));
				return false;
			}
			i = p;
			return true;
		}
	}
}
