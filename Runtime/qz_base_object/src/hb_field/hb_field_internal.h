//----------------------------------------------------------------------------
// hb_field_internal.h - helpers shared by the field definitions and the field
// setter: lane access and the inclusive bound check of the numeric families.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hb_field_definition.h"

namespace QuarzelFX
{
	namespace HBO
	{
		namespace Internal
		{
			template <typename E>
			QZ_FORCEINLINE auto _Lane(const E& value, u32 i)
			{
				if constexpr (std::is_arithmetic<E>::value || std::is_enum<E>::value)
				{
					(void)i;
					return value;
				}
				else
					return value.m_Data[i];
			}

			// Every lane within the declared bounds (inclusive; a NaN lane passes).
			template <typename E>
			bool _ElementInBounds(const E& value, const E* minMax, u32 flags)
			{
				typedef TFieldTypeTraits<E> Traits;
				for (u32 i = 0; i < Traits::kLanes; ++i)
				{
					const auto lane = _Lane(value, i);
					if ((flags & CFieldAttributesBase::HasMin) != 0 && _Lane(minMax[0], i) > lane)
						return false;
					if ((flags & CFieldAttributesBase::HasMax) != 0 && lane > _Lane(minMax[1], i))
						return false;
				}
				return true;
			}

			// The bound check of a value of storage type T (arrays: every element; empty passes).
			// Only the Int, Uint and Float families have bounds.
			template <typename T>
			bool _InBounds(const T& value, const TFieldAttributes<T>& attributes)
			{
				typedef TFieldTypeTraits<T> Traits;
				if constexpr (!(Traits::kType >= GenericType_Int && Traits::kType <= GenericType_Float4))
					return true;
				else
				{
					const u32 flags = attributes.m_Flags & (CFieldAttributesBase::HasMin | CFieldAttributesBase::HasMax);
					if (flags == 0)
						return true;
					if constexpr (Traits::kIsArray)
					{
						for (u32 i = 0; i < value.Count(); ++i)
						{
							if (!_ElementInBounds(value[i], attributes.m_MinMax, flags))
								return false;
						}
						return true;
					}
					else
						return _ElementInBounds(value, attributes.m_MinMax, flags);
				}
			}

			template <typename T>
			const TFieldAttributes<T>& _TypedAttributes(const CFieldDefinition& field)
			{
				return *static_cast<const TFieldAttributes<T>*>(&field.GetBaseAttributes());
			}
		}
	}
}
