//----------------------------------------------------------------------------
// hb_field_attributes.h - attributes of reflected fields (defaults, bounds,
// characteristics, serialization flags, named values, callbacks) and the
// builders of HBO::Properties that classes combine with the comma operator:
//
//   HBO_FIELD(Waveform)[HBO::Properties::DefaultValue(0u), HBO::Properties::GTT("Noise", 0u),
//                       HBO::Properties::Description("Waveform to use.")];
//
// Later sets win for the default, the bounds, the characteristics, the
// description and each callback; flags accumulate.
// Threads: attribute sets are built during class registration (under the
// registration lock) and read-only afterwards.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hb_field_types.h"

namespace QuarzelFX
{
	namespace HBO
	{
		enum FieldCaracs : u32
		{
			Caracs_None = 0,
			Caracs_ResourceEffect,
			Caracs_ResourceTexture,
			Caracs_ResourceTextureAtlas,
			Caracs_ResourceFont,
			Caracs_ResourceVectorField,
			Caracs_ResourceMesh,
			Caracs_ResourceAlembic,
			Caracs_ResourceVideo,
			Caracs_ResourceSound,
			Caracs_ResourceSimCache,
			Caracs_ResourceMaterial,
			Caracs_ResourcePackage,
			Caracs_Path,
			Caracs_PathDir,
			Caracs_AbsPath,
			Caracs_AbsPathDir,
			Caracs_Color,
			Caracs_ColorLinear,
			Caracs_Distance,
			Caracs_3DCoordinate,
			Caracs_3DCoordinateDistance,
			Caracs_3DScale,
			Caracs_Hex,
			Caracs_Slider,
			Caracs_BitMask,
			Caracs_TextBuffer,
			Caracs_UserObjectName,
			Caracs_UserObjectDescription,
		};

		// A member function of the reflected class, kept without its object: it is always
		// called on the object whose field is concerned. "Set" when it holds a function.
		template <typename R, typename... Args>
		class TFieldCallback
		{
		public:
			typedef R (*FnThunk)(CBaseObject* object, const void* method, Args... args);

			bool Set() const { return m_Thunk != nullptr; }
			R operator()(CBaseObject* object, Args... args) const { return m_Thunk(object, m_Method, args...); }

			// `thunk` receives the bytes of `method` back.
			template <typename M>
			void Bind(M method, FnThunk thunk)
			{
				static_assert(sizeof(M) <= sizeof(m_Method), "member-function pointer too large");
				memcpy(m_Method, &method, sizeof(M));
				m_Thunk = thunk;
			}

		private:
			FnThunk m_Thunk = nullptr;
			alignas(8) u8 m_Method[16] = {};
		};

		struct SFieldUntypedCallbacks
		{
			TFieldCallback<bool> m_Modified;
			TFieldCallback<bool, const void*> m_ModifiedWithOldValue;
			TFieldCallback<bool, const void*, bool> m_InRange;
			TFieldCallback<EFieldVisibility> m_VisibleInEditor;

			// Each callback set in `src` replaces the one in `dst`.
			static void Merge(SFieldUntypedCallbacks& dst, const SFieldUntypedCallbacks& src);
		};

		class CFieldAttributesBase
		{
		public:
			enum EFlags : u32
			{
				HasMin = 1,
				HasMax = 2,
				HasDefaultValue = 4,
				HasCaracs = 8,
				ForceSerializationAlways = 16,
				ForceSerializationNever = 32,
				AliasesOtherField = 64,
				NoUndoRedo = 128,
			};

			explicit CFieldAttributesBase(void* abstractGTT = nullptr) : m_AbstractGTT(abstractGTT) {}
			CFieldAttributesBase(const CFieldAttributesBase& other) = default;
			CFieldAttributesBase& operator=(const CFieldAttributesBase& other) = default;

			// Description and caracs when `other` has them, its set callbacks, its flags (or-ed).
			void MergeUntypedFields(const CFieldAttributesBase& other);

			u32 m_Flags = 0;
			SFieldUntypedCallbacks m_Callbacks;
			CHandler** m_TargetLinkClassHandler = nullptr; // address of the target class's handler variable
			FieldCaracs m_Caracs = Caracs_None;
			const char* m_Description = nullptr;
			void* m_AbstractGTT; // the typed set's named values; null when untyped or without names
		};
		typedef CFieldAttributesBase CFieldAttributes_NULL;

		// Named values of a field, in declaration order (names are static texts).
		template <typename E>
		class CGTTContainer
		{
		public:
			typedef TArray<TPair<const char*, E>> ElementListType;

			CGuid FetchIDFromName(const TMemoryView<const char>& name) const
			{
				for (u32 i = 0; i < m_Elements.Count(); ++i)
				{
					const char* n = m_Elements[i].m_First;
					const u32 len = n != nullptr ? (u32)strlen(n) : 0;
					if (len == name.Count() && (len == 0 || memcmp(n, name.Data(), len) == 0))
						return i;
				}
				return CGuid::INVALID;
			}
			CGuid FetchID(const E& value) const
			{
				for (u32 i = 0; i < m_Elements.Count(); ++i)
				{
					if (Internal::_ValueEquals(m_Elements[i].m_Second, value))
						return i;
				}
				return CGuid::INVALID;
			}

			ElementListType m_Elements;
		};

		template <typename T>
		class TFieldAttributes : public CFieldAttributesBase
		{
		public:
			typedef typename TFieldTypeTraits<T>::ElementType ElementType;

			TFieldAttributes() : CFieldAttributesBase(&m_GTT), m_MinMax{ElementType(), ElementType()}, m_DefaultValue() {}
			TFieldAttributes(const TFieldAttributes& other)
			: CFieldAttributesBase(other), m_MinMax{other.m_MinMax[0], other.m_MinMax[1]},
			  m_DefaultValue(other.m_DefaultValue), m_GTT(other.m_GTT)
			{
				m_AbstractGTT = other.m_AbstractGTT != nullptr ? &m_GTT : nullptr;
			}
			TFieldAttributes& operator=(const TFieldAttributes& other)
			{
				if (this != &other)
				{
					CFieldAttributesBase::operator=(other);
					m_AbstractGTT = other.m_AbstractGTT != nullptr ? &m_GTT : nullptr;
					m_MinMax[0] = other.m_MinMax[0];
					m_MinMax[1] = other.m_MinMax[1];
					m_DefaultValue = other.m_DefaultValue;
					m_GTT = other.m_GTT;
				}
				return *this;
			}

			ElementType m_MinMax[2];
			T m_DefaultValue;
			CGTTContainer<ElementType> m_GTT;
		};

		namespace Internal
		{
			// Converts a value of an attribute set to the element type of the field (enumerations
			// to their 32-bit storage).
			template <typename To, typename From>
			To _CastAttributeValue(const From& v)
			{
				if constexpr (std::is_same<To, From>::value)
					return v;
				else
					return static_cast<To>(v);
			}
		}

		// Merges the typed set `src` into `dst`: named values (src's first when dst has fewer),
		// default, bounds, then the untyped part. U is T, T's element type (for array fields)
		// or an enumeration stored in T.
		template <typename T, typename U>
		void _MergeAndCastIFN(TFieldAttributes<T>& dst, const TFieldAttributes<U>& src)
		{
			typedef typename TFieldAttributes<T>::ElementType E;
			typedef typename TFieldAttributes<U>::ElementType F;
			auto& dstList = dst.m_GTT.m_Elements;
			const auto& srcList = src.m_GTT.m_Elements;
			if (!srcList.Empty())
			{
				typename CGTTContainer<E>::ElementListType converted;
				if (converted.Reserve(srcList.Count()))
				{
					for (u32 i = 0; i < srcList.Count(); ++i)
						converted.PushBack(TPair<const char*, E>(srcList[i].m_First,
																 Internal::_CastAttributeValue<E, F>(srcList[i].m_Second)));
				}
				if (dstList.Count() < converted.Count())
					dstList.Swap(converted);
				for (u32 i = 0; i < converted.Count(); ++i)
					dstList.PushBack(converted[i]);
				dst.m_AbstractGTT = &dst.m_GTT;
			}
			if ((src.m_Flags & CFieldAttributesBase::HasDefaultValue) != 0)
			{
				if constexpr (std::is_same<T, U>::value)
					dst.m_DefaultValue = src.m_DefaultValue;
				else if constexpr (!TFieldTypeTraits<T>::kIsArray && !TFieldTypeTraits<U>::kIsArray)
					dst.m_DefaultValue = Internal::_CastAttributeValue<T, U>(src.m_DefaultValue);
			}
			if ((src.m_Flags & CFieldAttributesBase::HasMin) != 0)
				dst.m_MinMax[0] = Internal::_CastAttributeValue<E, F>(src.m_MinMax[0]);
			if ((src.m_Flags & CFieldAttributesBase::HasMax) != 0)
				dst.m_MinMax[1] = Internal::_CastAttributeValue<E, F>(src.m_MinMax[1]);
			CFieldAttributesBase untyped(src);
			if constexpr (!std::is_same<T, U>::value)
			{
				// A default of another shape (a scalar given to an array field) is not taken.
				if ((src.m_Flags & CFieldAttributesBase::HasDefaultValue) != 0 &&
					(TFieldTypeTraits<T>::kIsArray || TFieldTypeTraits<U>::kIsArray))
					untyped.m_Flags &= ~(u32)CFieldAttributesBase::HasDefaultValue;
			}
			dst.MergeUntypedFields(untyped);
		}

		CFieldAttributesBase operator,(const CFieldAttributesBase& a, const CFieldAttributesBase& b);

		template <typename T>
		TFieldAttributes<T> operator,(const TFieldAttributes<T>& a, const CFieldAttributesBase& b)
		{
			TFieldAttributes<T> result(a);
			result.MergeUntypedFields(b);
			return result;
		}

		template <typename T>
		TFieldAttributes<T> operator,(const TFieldAttributes<T>& a, const TFieldAttributes<T>& b)
		{
			TFieldAttributes<T> result(a);
			_MergeAndCastIFN<T, T>(result, b);
			return result;
		}

		namespace Properties
		{
			CFieldAttributesBase Description(const char* text);
			CFieldAttributesBase Caracs(FieldCaracs caracs);
			CFieldAttributesBase AlwaysSerialize();
			CFieldAttributesBase NeverSerialize();
			CFieldAttributesBase AliasesOtherField();
			CFieldAttributesBase NoUndoRedo();

			template <typename C>
			CFieldAttributesBase Modified(bool (C::*method)())
			{
				CFieldAttributesBase result;
				result.m_Callbacks.m_Modified.Bind(method, [](CBaseObject* object, const void* m) -> bool {
					bool (C::*fn)();
					memcpy(&fn, m, sizeof(fn));
					return (static_cast<C*>(object)->*fn)();
				});
				return result;
			}

			template <typename C>
			CFieldAttributesBase VisibleInEditor(EFieldVisibility (C::*method)() const)
			{
				CFieldAttributesBase result;
				result.m_Callbacks.m_VisibleInEditor.Bind(method, [](CBaseObject* object, const void* m) {
					EFieldVisibility (C::*fn)() const;
					memcpy(&fn, m, sizeof(fn));
					return (static_cast<const C*>(object)->*fn)();
				});
				return result;
			}

			// A range check asked before the field changes (value, whether the field is an array).
			template <typename C>
			CFieldAttributesBase InRange(bool (C::*method)(const void* value, bool isArray))
			{
				CFieldAttributesBase result;
				result.m_Callbacks.m_InRange.Bind(method,
												  [](CBaseObject* object, const void* m, const void* value, bool isArray) {
													  bool (C::*fn)(const void*, bool);
													  memcpy(&fn, m, sizeof(fn));
													  return (static_cast<C*>(object)->*fn)(value, isArray);
												  });
				return result;
			}

			template <typename C, typename V>
			TFieldAttributes<V> Modified(bool (C::*method)(const V& oldValue))
			{
				TFieldAttributes<V> result;
				result.m_Callbacks.m_ModifiedWithOldValue.Bind(method, [](CBaseObject* object, const void* m,
																		  const void* oldValue) -> bool {
					bool (C::*fn)(const V&);
					memcpy(&fn, m, sizeof(fn));
					return (static_cast<C*>(object)->*fn)(*static_cast<const V*>(oldValue));
				});
				return result;
			}

			template <typename T>
			TFieldAttributes<T> DefaultValue(const T& value)
			{
				TFieldAttributes<T> result;
				result.m_DefaultValue = value;
				result.m_Flags |= CFieldAttributesBase::HasDefaultValue;
				return result;
			}
			TFieldAttributes<CString> DefaultValue(const char* text);
			// The UTF-16 string of a 32-bit text (empty when null or empty).
			TFieldAttributes<CStringUnicode> DefaultValue(const wchar_t* text);
			// One mapping: `languageKey` (CStringLocalized::MakeKey) to the text.
			TFieldAttributes<CStringLocalized> DefaultValue(u32 languageKey, const wchar_t* text);

			template <typename T>
			TFieldAttributes<T> Min(const T& value)
			{
				TFieldAttributes<T> result;
				result.m_MinMax[0] = value;
				result.m_Flags |= CFieldAttributesBase::HasMin;
				return result;
			}
			template <typename T>
			TFieldAttributes<T> Max(const T& value)
			{
				TFieldAttributes<T> result;
				result.m_MinMax[1] = value;
				result.m_Flags |= CFieldAttributesBase::HasMax;
				return result;
			}
			template <typename T>
			TFieldAttributes<T> MinMax(const T& min, const T& max)
			{
				TFieldAttributes<T> result;
				result.m_MinMax[0] = min;
				result.m_MinMax[1] = max;
				result.m_Flags |= CFieldAttributesBase::HasMin | CFieldAttributesBase::HasMax;
				return result;
			}

			// One named value (the name is kept by pointer: a static text).
			template <typename T>
			TFieldAttributes<T> GTT(const char* name, const T& value)
			{
				TFieldAttributes<T> result;
				result.m_GTT.m_Elements.PushBack(TPair<const char*, T>(name, value));
				return result;
			}
			TFieldAttributes<CString> GTT(const char* name, const char* value);
		}
	}
}
