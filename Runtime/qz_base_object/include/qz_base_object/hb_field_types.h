//----------------------------------------------------------------------------
// hb_field_types.h - storage of each field value type and the raw operations
// that construct, destroy, copy, swap and compare a value knowing only its
// generic type.
// Storage: CString for String, CStringUnicode for StringUnicode, CStringLocalized
// for StringLocalized; bool/s32/u32/float and TVector of 2 to 4 lanes for the
// numeric families; CLink for links; TFieldArray<E> for arrays.
// Threads: the operations touch only the values they are given.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_types.h"
#include "layer_0/kr_string/kr_string_localized.h"
#include "layer_0/kr_string/kr_string_unicode.h"

#include <string.h>
#include <type_traits>

namespace QuarzelFX
{
	namespace HBO
	{
		// Type id of a storage type: kType, kIsArray, ElementType, kIsNumeric (bounds apply),
		// LaneType and kLanes (lanes of one element).
		template <typename T, typename _Enable = void>
		struct TFieldTypeTraits
		{
			static constexpr bool kValid = false;
		};

		template <typename T, ETypeName Id, typename Lane, u32 Lanes>
		struct TFieldTypeTraitsBase
		{
			static constexpr bool kValid = true;
			static constexpr ETypeName kType = Id;
			static constexpr bool kIsArray = false;
			static constexpr bool kIsNumeric = Id >= GenericType_Int && Id <= GenericType_Float4;
			static constexpr bool kIsPlain = Id >= GenericType_Bool && Id <= GenericType_Float4;
			static constexpr u32 kLanes = Lanes;
			typedef T ElementType;
			typedef T StorageType; // the type the field definition stores
			typedef Lane LaneType;
		};

		template <>
		struct TFieldTypeTraits<CString> : TFieldTypeTraitsBase<CString, GenericType_String, CString, 1>
		{
		};
		template <>
		struct TFieldTypeTraits<CStringUnicode>
		: TFieldTypeTraitsBase<CStringUnicode, GenericType_StringUnicode, CStringUnicode, 1>
		{
		};
		template <>
		struct TFieldTypeTraits<CStringLocalized>
		: TFieldTypeTraitsBase<CStringLocalized, GenericType_StringLocalized, CStringLocalized, 1>
		{
		};
		template <>
		struct TFieldTypeTraits<bool> : TFieldTypeTraitsBase<bool, GenericType_Bool, bool, 1>
		{
		};
		template <>
		struct TFieldTypeTraits<s32> : TFieldTypeTraitsBase<s32, GenericType_Int, s32, 1>
		{
		};
		template <>
		struct TFieldTypeTraits<u32> : TFieldTypeTraitsBase<u32, GenericType_Uint, u32, 1>
		{
		};
		template <>
		struct TFieldTypeTraits<float> : TFieldTypeTraitsBase<float, GenericType_Float, float, 1>
		{
		};
		// Vectors only of plain lanes (bool, numbers, enumerations).
		template <typename L, u32 N>
		struct TFieldTypeTraits<TVector<L, N>,
								typename std::enable_if<(N >= 2 && N <= 4) && TFieldTypeTraits<L>::kValid &&
														TFieldTypeTraits<L>::kIsPlain>::type>
		: TFieldTypeTraitsBase<TVector<L, N>, (ETypeName)(TFieldTypeTraits<L>::kType + N - 1), L, N>
		{
		};
		template <>
		struct TFieldTypeTraits<CLink> : TFieldTypeTraitsBase<CLink, GenericType_Link, CLink, 1>
		{
		};
		template <typename C>
		struct TFieldTypeTraits<TClassLink<C>> : TFieldTypeTraitsBase<CLink, GenericType_Link, CLink, 1>
		{
			// The target class's handler variable (not its value: it may register later).
			static CHandler** TargetHandler() { return &C::m_Handler; }
		};
		// Enumerations are stored as their 32-bit underlying value.
		template <typename T>
		struct TFieldTypeTraits<T, typename std::enable_if<std::is_enum<T>::value>::type>
		: TFieldTypeTraitsBase<T,
							   std::is_signed<typename std::underlying_type<T>::type>::value ? GenericType_Int
																							  : GenericType_Uint,
							   T, 1>
		{
			static_assert(sizeof(T) == 4, "enumeration fields are stored in 32 bits");
			typedef typename std::conditional<std::is_signed<typename std::underlying_type<T>::type>::value, s32,
											  u32>::type StorageType;
		};
		template <typename E, typename C>
		struct TFieldTypeTraits<TArray<E, C>, typename std::enable_if<TFieldTypeTraits<E>::kValid>::type>
		: TFieldTypeTraits<E>
		{
			static_assert(std::is_same<C, CArrayFieldController>::value, "array fields use CArrayFieldController");
			static constexpr bool kIsArray = true;
			typedef E ElementType;
			typedef TArray<typename TFieldTypeTraits<E>::StorageType, C> StorageType;
		};

		template <typename T>
		SGenericType GenericTypeOf()
		{
			static_assert(TFieldTypeTraits<T>::kValid, "not a field value type");
			return SGenericType(TFieldTypeTraits<T>::kType, TFieldTypeTraits<T>::kIsArray);
		}

		template <typename T>
		bool SGenericType::Has() const
		{
			return SubType() == TFieldTypeTraits<T>::kType;
		}

		namespace Internal
		{
			void _RawFieldConstruct(const SGenericType& type, void* dst);
			void _RawFieldDestruct(const SGenericType& type, void* dst);
			bool _RawFieldCopy(const SGenericType& type, void* dst, const void* src);
			void _RawFieldSwap(const SGenericType& type, void* a, void* b);
			bool _RawFieldEquals(const SGenericType& type, const void* a, const void* b);

			// Equality of two values of one element type, by the rules of _RawFieldEquals
			// (numbers by bit pattern, strings by units, localized strings mapping by mapping,
			// links by target).
			template <typename E>
			bool _ValueEquals(const E& a, const E& b)
			{
				if constexpr (std::is_same<E, CString>::value)
					return a.View() == b.View();
				else if constexpr (std::is_same<E, CStringUnicode>::value)
					return a.Equals(b);
				else if constexpr (std::is_same<E, CStringLocalized>::value)
					return a == b;
				else if constexpr (std::is_base_of<CLink, E>::value)
					return a.m_DataFeed == b.m_DataFeed;
				else
					return memcmp(&a, &b, sizeof(E)) == 0;
			}

			// Calls v.template Visit<T>() with the storage type T of `type` (TFieldArray<E> for
			// arrays); v.Unhandled() for Custom and unknown types.
			template <typename R, typename V>
			R VisitFieldType(const SGenericType& type, V& v)
			{
#define HBO_VISIT_CASE(id, T)                                                                                         \
	case id:                                                                                                           \
		return type.IsArray() ? v.template Visit<TFieldArray<T>>() : v.template Visit<T>();
				switch (type.SubType())
				{
					HBO_VISIT_CASE(GenericType_String, CString)
					HBO_VISIT_CASE(GenericType_StringUnicode, CStringUnicode)
					HBO_VISIT_CASE(GenericType_StringLocalized, CStringLocalized)
					HBO_VISIT_CASE(GenericType_Bool, bool)
					HBO_VISIT_CASE(GenericType_Bool2, CBool2)
					HBO_VISIT_CASE(GenericType_Bool3, CBool3)
					HBO_VISIT_CASE(GenericType_Bool4, CBool4)
					HBO_VISIT_CASE(GenericType_Int, s32)
					HBO_VISIT_CASE(GenericType_Int2, CInt2)
					HBO_VISIT_CASE(GenericType_Int3, CInt3)
					HBO_VISIT_CASE(GenericType_Int4, CInt4)
					HBO_VISIT_CASE(GenericType_Uint, u32)
					HBO_VISIT_CASE(GenericType_Uint2, CUint2)
					HBO_VISIT_CASE(GenericType_Uint3, CUint3)
					HBO_VISIT_CASE(GenericType_Uint4, CUint4)
					HBO_VISIT_CASE(GenericType_Float, float)
					HBO_VISIT_CASE(GenericType_Float2, CFloat2)
					HBO_VISIT_CASE(GenericType_Float3, CFloat3)
					HBO_VISIT_CASE(GenericType_Float4, CFloat4)
					HBO_VISIT_CASE(GenericType_Link, CLink)
				default:
					return v.Unhandled();
				}
#undef HBO_VISIT_CASE
			}
		}
	}
}
