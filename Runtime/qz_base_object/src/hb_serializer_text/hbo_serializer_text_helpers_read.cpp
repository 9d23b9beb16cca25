//----------------------------------------------------------------------------
// hbo_serializer_text_helpers_read.cpp - the value scanners of the text
// object format (strings, links, booleans, numbers, vectors, named values),
// the character rules of names and links, and the syntax warning.
// No scanner reads at or past the end of the text it is given: the end stands
// for the zero that a terminated buffer would hold there, so a value text that
// ends a stream without a terminator is read safely.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_serializer_text_read.h"
#include "hbo_serializer_text_read_internal.h"

#include "kr_messages.h"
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
			// The first `maxLength` characters of a text (at most `length`) as a zero-terminated string.
			CString Quote(const char* text, u32 length, u32 maxLength = 0xFFFFFFFFu)
			{
				return StringOf(text, length < maxLength ? length : maxLength);
			}

			bool StartsWithNoCase(const char* text, u32 length, const char* word, u32 wordLength)
			{
				if (length < wordLength)
					return false;
				for (u32 i = 0; i < wordLength; ++i)
				{
					if (ToLower(text[i]) != word[i])
						return false;
				}
				return true;
			}

			// Ordered equality of values (floats: -0 equals 0, a NaN equals nothing), as the named
			// values are matched on both sides of the format.
			template <typename T>
			bool NamedValueEquals(const T& a, const T& b)
			{
				if constexpr (std::is_same<T, CString>::value)
					return a.View() == b.View();
				else if constexpr (std::is_same<T, CStringUnicode>::value)
					return a.Equals(b);
				else if constexpr (std::is_same<T, float>::value)
					return a == b;
				else if constexpr (std::is_same<T, bool>::value || std::is_same<T, s32>::value || std::is_same<T, u32>::value)
					return a == b;
				else
				{
					typedef typename TFieldTypeTraits<T>::LaneType Lane;
					const Lane* la = reinterpret_cast<const Lane*>(&a);
					const Lane* lb = reinterpret_cast<const Lane*>(&b);
					for (u32 i = 0; i < TFieldTypeTraits<T>::kLanes; ++i)
					{
						if (!(la[i] == lb[i]))
							return false;
					}
					return true;
				}
			}

			template <typename T>
			CGuid FindValue(const CGTTContainer<T>& gtt, const T& value)
			{
				for (u32 e = 0; e < gtt.m_Elements.Count(); ++e)
				{
					if (NamedValueEquals(gtt.m_Elements[e].m_Second, value))
						return e;
				}
				return CGuid::INVALID;
			}

			template <typename T>
			struct TScannerNames;
			template <>
			struct TScannerNames<s32>
			{
				static constexpr const char* kError = "Text loader: Syntax error in [int]: \"%s\", expecting \"i0\", with 'i0' a 32-bits integer";
			};
			template <>
			struct TScannerNames<u32>
			{
				static constexpr const char* kError = "Text loader: Syntax error in [unsigned int]: \"%s\", expecting \"u0\", with 'u0' a 32-bits unsigned integer";
			};
			template <>
			struct TScannerNames<float>
			{
				static constexpr const char* kError = "Text loader: Syntax error in [float]: \"%s\", expecting \"f0\", with 'f0' a floating-point number";
			};

			const char* ScanNumber(s32& out, const char* p, const char* end) { return CNumericScanner::UnsafeScanI32(out, p, end); }
			const char* ScanNumber(u32& out, const char* p, const char* end) { return CNumericScanner::UnsafeScanU32(out, p, end); }
			const char* ScanNumber(float& out, const char* p, const char* end) { return CNumericScanner::UnsafeScanFloat(out, p, end); }

			template <typename T>
			u32 ScanScalarNumber(const char* expr, u32 exprLen, CMessageStream& outMessages, T& output)
			{
				const char* end = expr + exprLen;
				const char* p = exprLen != 0 ? ScanNumber(output, expr, end) : nullptr;
				if (p == nullptr)
				{
					ScannerSyntaxError<T>(expr, exprLen, outMessages);
					return 0;
				}
				return (u32)(p - expr);
			}

			// The length of `prefix` when the text starts with it, else 0 with a warning.
			u32 MatchVectorPrefix(const char* expr, u32 exprLen, const char* prefix, CMessageStream& outMessages)
			{
				const u32 prefixLength = (u32)strlen(prefix);
				if (exprLen < prefixLength || memcmp(expr, prefix, prefixLength) != 0)
				{
					outMessages.ThrowWarning("unexpected expression: \"%s\", expecting [%s];", Quote(expr, exprLen).TextOrEmpty(), prefix);
					return 0;
				}
				return prefixLength;
			}

			// The components of a number vector: `Lane` is float or s32.
			template <typename Lane>
			u32 ScanNumberVector(const char* expr, u32 exprLen, CMessageStream& outMessages, const char* prefix, u32 count,
								 Lane* output)
			{
				const u32 prefixLength = MatchVectorPrefix(expr, exprLen, prefix, outMessages);
				if (prefixLength == 0)
					return 0;
				const char* end = expr + exprLen;
				const char* p = expr + prefixLength;
				for (u32 c = 0; c < count; ++c)
				{
					Lane value = 0;
					p = p < end ? ScanNumber(value, p, end) : nullptr;
					if (p == nullptr)
						break;
					output[c] = value;
					const char expected = c + 1 < count ? ',' : ')';
					if (p >= end || *p != expected)
					{
						p = nullptr;
						break;
					}
					++p;
				}
				if (p == nullptr)
				{
					for (u32 c = 0; c < count; ++c)
						output[c] = 0;
					CommonVectorScanError(expr, exprLen, prefix, outMessages);
					return 0;
				}
				return (u32)(p - expr);
			}

			template <typename T>
			u32 ScanLiteral(const char* expr, u32 exprLen, u32 exprStartId, CMessageStream& outMessages, T& output)
			{
				typedef TFieldTypeTraits<T> Traits;
				if constexpr (std::is_same<T, CString>::value)
				{
					const u32 n = ScanString(expr, exprLen, exprStartId, outMessages, output);
					if (n != 0)
						output.Unescape();
					return n;
				}
				else if constexpr (std::is_same<T, CStringUnicode>::value)
				{
					CString utf8;
					const u32 n = ScanString(expr, exprLen, exprStartId, outMessages, utf8);
					if (n != 0)
					{
						utf8.Unescape();
						output = CStringUnicode::FromUTF8(utf8.Data(), utf8.Length());
					}
					return n;
				}
				else if constexpr (std::is_same<T, bool>::value)
					return ScanBool(expr, exprLen, outMessages, output);
				else if constexpr (std::is_same<T, s32>::value || std::is_same<T, u32>::value || std::is_same<T, float>::value)
					return ScanScalarNumber(expr, exprLen, outMessages, output);
				else
				{
					typedef typename Traits::LaneType Lane;
					constexpr u32 kLanes = Traits::kLanes;
					static const char kDigit[] = "01234";
					char prefix[8];
					const char* family = std::is_same<Lane, bool>::value ? "bool" : std::is_same<Lane, float>::value ? "float" : std::is_same<Lane, u32>::value ? "uint" : "int";
					const u32 familyLength = (u32)strlen(family);
					memcpy(prefix, family, familyLength);
					prefix[familyLength] = kDigit[kLanes];
					prefix[familyLength + 1] = '(';
					prefix[familyLength + 2] = '\0';
					Lane* lanes = reinterpret_cast<Lane*>(&output);
					if constexpr (std::is_same<Lane, bool>::value)
						return ScanVector_Bool(expr, exprLen, outMessages, prefix, kLanes, lanes);
					else if constexpr (std::is_same<Lane, float>::value)
						return ScanVector_F32(expr, exprLen, outMessages, prefix, kLanes, lanes);
					else
						return ScanVector_I32(expr, exprLen, outMessages, prefix, kLanes, reinterpret_cast<s32*>(lanes));
				}
			}
		}

		//--------------------------------------------------------------------
		// Character rules and the syntax warning

		bool IsLinkCharValid(char c) { return c != ',' && c != ';' && c != '}' && !IsWhiteSpace(c); }

		bool IsNodeNameFirstCharValid(char c)
		{
			if (IsIdentifierChar(c))
				return true;
			switch (c)
			{
			case '#': case '$': case '%': case '\'': case '*': case '+': case '.': case '/': case ':':
			case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '~':
				return true;
			default:
				return false;
			}
		}

		void Error_UnexpectedByte(char c, int column, const char* forWhat, const char* expected,
								  CMessageStream& outMessages)
		{
			const char* what = forWhat != nullptr ? forWhat : "";
			const bool hasExpected = expected != nullptr && expected[0] != '\0';
			if (c == '\0')
			{
				if (hasExpected)
					outMessages.ThrowWarning("parse error (c%d): unexpected end of file, %s", column, expected);
				else
					outMessages.ThrowWarning("parse error (c%d): unexpected end of file", column);
			}
			else if (c == '\t' || ((u8)c >= 0x20 && (u8)c <= 0x7E))
			{
				if (hasExpected)
					outMessages.ThrowWarning("syntax error (c%d): invalid character%s: '%c', %s", column, what, c, expected);
				else
					outMessages.ThrowWarning("syntax error (c%d): invalid character%s: '%c'", column, what, c);
			}
			else
			{
				if (hasExpected)
					outMessages.ThrowWarning("syntax error (c%d): invalid character%s: (ASCII %d), %s", column, what, (s32)(s8)c, expected);
				else
					outMessages.ThrowWarning("syntax error (c%d): invalid character%s: (ASCII %d)", column, what, (s32)(s8)c);
			}
		}

		void Error_UnexpectedChar(const char* p, int i, const char* forWhat, const char* expected,
								  CMessageStream& outMessages)
		{
			Error_UnexpectedByte(p[i], i, forWhat, expected, outMessages);
		}

		//--------------------------------------------------------------------
		// Scanners

		u32 ScanStringRaw(const char* expr, u32 exprLen, u32 exprStartId, CMessageStream& outMessages, CStringView& output)
		{
			if (exprLen != 0 && expr[0] == '"')
			{
				u32 i = 1;
				while (i < exprLen && expr[i] != '"')
					i = expr[i] == '\\' ? (i + 2 < exprLen ? i + 2 : exprLen) : i + 1;
				output = CStringView(expr + 1, i - 1);
				if (i < exprLen)
					return i + 1;
				// The closing quote was expected where the text ends.
				Error_UnexpectedByte('\0', (int)(exprStartId + exprLen), "", "missing \"", outMessages);
				return i;
			}
			u32 i = 0;
			while (i < exprLen)
			{
				const char c = expr[i];
				if ((u8)c < 0x21 || (u8)c > 0x7E || c == '(' || c == ')' || c == ';' || c == '{' || c == '}')
					break;
				i = c == '\\' ? (i + 2 < exprLen ? i + 2 : exprLen) : i + 1;
			}
			output = CStringView(expr, i);
			return i;
		}

		u32 ScanString(const char* expr, u32 exprLen, u32 exprStartId, CMessageStream& outMessages, CString& output)
		{
			CStringView view;
			const u32 n = ScanStringRaw(expr, exprLen, exprStartId, outMessages, view);
			if (n != 0)
				output = StringOf(view.Data(), view.Length());
			return n;
		}

		u32 ScanLink(const char* expr, u32 exprLen, u32 exprStartId, CMessageStream& outMessages, CLink& output)
		{
			if (exprLen >= 4 && memcmp(expr, "null", 4) == 0)
				return 4;
			const bool quoted = At(expr, exprLen, 0) == '"';
			u32 i = quoted ? 1 : 0;
			if (At(expr, exprLen, i) != '$')
			{
				outMessages.ThrowWarning("Link parse error: expecting '$'");
				return 0;
			}
			const u32 first = ++i;
			if (quoted)
			{
				while (i < exprLen && expr[i] != '"')
					++i;
			}
			else
			{
				if (!IsNodeNameFirstCharValid(At(expr, exprLen, i)))
				{
					Error_UnexpectedByte(At(expr, exprLen, i), (int)(exprStartId + i), " for a block link", nullptr, outMessages);
					return 0;
				}
				while (i < exprLen && IsLinkCharValid(expr[i]))
					++i;
			}
			u32 uid = 0;
			if (CNumericScanner::ScanHex(uid, expr + first, expr + i) != expr + i)
			{
				outMessages.ThrowWarning("Link parse error: ill-formed UID");
				return 0;
			}
			if (uid == 0 || uid == 0xFFFFFFFFu)
			{
				outMessages.ThrowWarning("Link parse error: %08X is not a valid object UID", uid);
				return 0;
			}
			if (quoted)
			{
				if (At(expr, exprLen, i) != '"')
				{
					outMessages.ThrowWarning("Link parse error: mismatching quote: \"");
					return 0;
				}
				++i;
			}
			// The slot holds the UID as a number until the links are resolved; whatever it held
			// before is a raw UID or nothing (the object is not linked), never a reference.
			const u64 raw = uid;
			memcpy((void*)&output, &raw, sizeof(output));
			return i;
		}

		u32 ScanBool(const char* expr, u32 exprLen, CMessageStream& outMessages, bool& output)
		{
			if (StartsWithNoCase(expr, exprLen, "false", 5))
			{
				output = false;
				return 5;
			}
			if (StartsWithNoCase(expr, exprLen, "true", 4))
			{
				output = true;
				return 4;
			}
			if (exprLen == 0)
				return 0;
			const char* end = expr + exprLen;
			u32 value = 0;
			const char* p = CNumericScanner::UnsafeScanU32(value, expr, end);
			if (p == nullptr || p >= end || *p != ')')
				return 0;
			if (value > 1)
			{
				outMessages.ThrowWarning("unexpected expression: \"%s\", expecting [bool]", Quote(expr, exprLen).TextOrEmpty());
				return 0;
			}
			output = value == 1;
			return (u32)(p + 1 - expr);
		}

		u32 ScanVector_F32(const char* expr, u32 exprLen, CMessageStream& outMessages, const char* prefix, u32 count,
						   float* output)
		{
			return ScanNumberVector(expr, exprLen, outMessages, prefix, count, output);
		}

		u32 ScanVector_I32(const char* expr, u32 exprLen, CMessageStream& outMessages, const char* prefix, u32 count,
						   s32* output)
		{
			return ScanNumberVector(expr, exprLen, outMessages, prefix, count, output);
		}

		u32 ScanVector_Bool(const char* expr, u32 exprLen, CMessageStream& outMessages, const char* prefix, u32 count,
							bool* output)
		{
			const u32 prefixLength = MatchVectorPrefix(expr, exprLen, prefix, outMessages);
			if (prefixLength == 0)
				return 0;
			u32 i = prefixLength;
			bool ok = true;
			for (u32 c = 0; c < count && ok; ++c)
			{
				if (c != 0)
					i = SkipBlanks(expr, exprLen, i);
				bool value = false;
				const u32 n = ScanBool(expr + i, exprLen - i, outMessages, value);
				if (n == 0)
				{
					ok = false;
					break;
				}
				output[c] = value;
				// A component read as a number took the closing parenthesis with it.
				const bool closed = expr[i + n - 1] == ')';
				i = SkipBlanks(expr, exprLen, i + n);
				if (c + 1 < count)
				{
					ok = !closed && At(expr, exprLen, i) == ',';
					++i;
				}
				else if (!closed)
				{
					ok = At(expr, exprLen, i) == ')';
					++i;
				}
			}
			if (!ok)
			{
				for (u32 c = 0; c < count; ++c)
					output[c] = false;
				CommonVectorScanError(expr, exprLen, prefix, outMessages);
				return 0;
			}
			return i;
		}

		u32 ScanInt2(const char* expr, u32 exprLen, CMessageStream& outMessages, CInt2& output)
		{
			return ScanVector_I32(expr, exprLen, outMessages, "int2(", 2, reinterpret_cast<s32*>(&output));
		}

		template <typename T>
		void ScannerSyntaxError(const char* expr, u32 exprLen, CMessageStream& outMessages)
		{
			outMessages.ThrowError(TScannerNames<T>::kError, Quote(expr, exprLen, 255).TextOrEmpty());
		}
		template void ScannerSyntaxError<s32>(const char*, u32, CMessageStream&);
		template void ScannerSyntaxError<u32>(const char*, u32, CMessageStream&);
		template void ScannerSyntaxError<float>(const char*, u32, CMessageStream&);

		void CommonVectorScanError(const char* expr, u32 exprLen, const char* prefix, CMessageStream& outMessages)
		{
			outMessages.ThrowWarning("syntax error in [%s]: \"%s\", expecting \"%s(i0,i1)\", with 'i0' and 'i1' two 32-bits integers",
									 prefix, Quote(expr, exprLen, 63).TextOrEmpty(), prefix);
		}

		template <typename T>
		u32 Scan(const char* expr, u32 exprLen, u32 exprStartId, CMessageStream& outMessages, T& output,
				 const CGTTContainer<T>* gtt)
		{
			if (gtt == nullptr || gtt->m_Elements.Empty())
				return ScanLiteral(expr, exprLen, exprStartId, outMessages, output);
			const u32 identifierLength = IdentifierLength(expr, exprLen);
			const CGuid named = FindNameByPrefix(*gtt, expr, identifierLength);
			if (named.Valid())
			{
				output = gtt->m_Elements[named].m_Second;
				if (identifierLength != 0)
					return identifierLength;
			}
			T literal = T();
			const u32 n = ScanLiteral(expr, exprLen, exprStartId, outMessages, literal);
			if (n != 0)
			{
				const CGuid match = FindValue(*gtt, literal);
				if (match.Valid())
				{
					output = literal;
					return n;
				}
			}
			outMessages.ThrowError("Text loader: Unexpected enum value: \"%s\"", n != 0 ? Quote(expr, n).TextOrEmpty() : "(null)");
			return 0;
		}

#define HBO_SCAN_INSTANCE(T)                                                                                          \
	template u32 Scan<T>(const char*, u32, u32, CMessageStream&, T&, const CGTTContainer<T>*);
		HBO_SCAN_INSTANCE(CString)
		HBO_SCAN_INSTANCE(CStringUnicode)
		HBO_SCAN_INSTANCE(bool)
		HBO_SCAN_INSTANCE(CBool2)
		HBO_SCAN_INSTANCE(CBool3)
		HBO_SCAN_INSTANCE(CBool4)
		HBO_SCAN_INSTANCE(s32)
		HBO_SCAN_INSTANCE(CInt2)
		HBO_SCAN_INSTANCE(CInt3)
		HBO_SCAN_INSTANCE(CInt4)
		HBO_SCAN_INSTANCE(u32)
		HBO_SCAN_INSTANCE(CUint2)
		HBO_SCAN_INSTANCE(CUint3)
		HBO_SCAN_INSTANCE(CUint4)
		HBO_SCAN_INSTANCE(float)
		HBO_SCAN_INSTANCE(CFloat2)
		HBO_SCAN_INSTANCE(CFloat3)
		HBO_SCAN_INSTANCE(CFloat4)
#undef HBO_SCAN_INSTANCE
	}
}
