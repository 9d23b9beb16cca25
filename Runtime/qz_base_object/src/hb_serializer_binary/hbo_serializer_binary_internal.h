//----------------------------------------------------------------------------
// hbo_serializer_binary_internal.h - encoded sizes shared by the reader and
// the writer of the binary object file format.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_serializer_binary.h"
#include "qz_base_object/hbo_object.h"

#include <type_traits>

namespace QuarzelFX
{
	namespace HBO
	{
		namespace BinaryFormat
		{
			template <typename T>
			struct TIsFieldArray : std::false_type
			{
			};
			template <typename E>
			struct TIsFieldArray<TFieldArray<E>> : std::true_type
			{
			};

			// Bytes that one element of type E occupies in the file; for a localized string, its
			// smallest size (the entry count alone), which the reader checks counts against.
			template <typename E>
			constexpr u32 EncodedElementSize()
			{
				if constexpr (TFieldTypeTraits<E>::kType <= GenericType_StringLocalized || std::is_base_of<CLink, E>::value)
					return 4;
				else
					return TFieldTypeTraits<E>::kLanes * (u32)sizeof(typename TFieldTypeTraits<E>::LaneType);
			}

			// Bytes of one stored element: a localized string is its count and 8 bytes per entry.
			template <typename E>
			u64 EncodedSize(const E& value)
			{
				if constexpr (std::is_same<E, CStringLocalized>::value)
					return 4 + 8 * (u64)value.Count();
				else
				{
					(void)value;
					return EncodedElementSize<E>();
				}
			}
		}
	}
}
