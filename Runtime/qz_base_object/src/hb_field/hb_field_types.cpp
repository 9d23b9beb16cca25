//----------------------------------------------------------------------------
// hb_field_types.cpp - raw operations on field values by generic type.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_object.h"

#include <utility>

namespace QuarzelFX
{
	namespace HBO
	{
		namespace
		{
			template <typename T>
			constexpr bool IsPlain()
			{
				return !TFieldTypeTraits<T>::kIsArray && TFieldTypeTraits<T>::kIsPlain;
			}

			struct SConstruct
			{
				void* m_Dst;
				template <typename T>
				bool Visit()
				{
					if constexpr (!IsPlain<T>()) // plain values are left as they are
						new (m_Dst) T();
					return true;
				}
				bool Unhandled() { return false; }
			};

			struct SDestruct
			{
				void* m_Dst;
				template <typename T>
				bool Visit()
				{
					if constexpr (!IsPlain<T>())
						static_cast<T*>(m_Dst)->~T();
					return true;
				}
				bool Unhandled() { return false; }
			};

			struct SCopy
			{
				void* m_Dst;
				const void* m_Src;
				template <typename T>
				bool Visit()
				{
					T& dst = *static_cast<T*>(m_Dst);
					const T& src = *static_cast<const T*>(m_Src);
					if constexpr (IsPlain<T>())
						memcpy(m_Dst, m_Src, sizeof(T));
					else if constexpr (TFieldTypeTraits<T>::kIsArray)
					{
						if (&dst == &src || (dst.Data() != nullptr && dst.Data() == src.Data()))
							return true;
						dst.Copy(src); // left empty when the storage cannot grow
					}
					else
						dst = src;
					return true;
				}
				bool Unhandled() { return false; }
			};

			struct SSwap
			{
				void* m_A;
				void* m_B;
				template <typename T>
				bool Visit()
				{
					T& a = *static_cast<T*>(m_A);
					T& b = *static_cast<T*>(m_B);
					if constexpr (IsPlain<T>())
					{
						u8 tmp[sizeof(T)];
						memcpy(tmp, m_A, sizeof(T));
						memcpy(m_A, m_B, sizeof(T));
						memcpy(m_B, tmp, sizeof(T));
					}
					else if constexpr (TFieldTypeTraits<T>::kIsArray)
						a.Swap(b);
					else
						std::swap(a, b);
					return true;
				}
				bool Unhandled() { return false; }
			};

			struct SEquals
			{
				const void* m_A;
				const void* m_B;
				template <typename T>
				bool Visit()
				{
					const T& a = *static_cast<const T*>(m_A);
					const T& b = *static_cast<const T*>(m_B);
					if constexpr (TFieldTypeTraits<T>::kIsArray)
					{
						if (a.Count() != b.Count())
							return false;
						for (u32 i = 0; i < a.Count(); ++i)
						{
							if (!Internal::_ValueEquals(a[i], b[i]))
								return false;
						}
						return true;
					}
					else
						return Internal::_ValueEquals(a, b);
				}
				bool Unhandled() { return false; }
			};
		}

		void Internal::_RawFieldConstruct(const SGenericType& type, void* dst)
		{
			SConstruct v{dst};
			VisitFieldType<bool>(type, v);
		}

		void Internal::_RawFieldDestruct(const SGenericType& type, void* dst)
		{
			SDestruct v{dst};
			VisitFieldType<bool>(type, v);
		}

		bool Internal::_RawFieldCopy(const SGenericType& type, void* dst, const void* src)
		{
			SCopy v{dst, src};
			return VisitFieldType<bool>(type, v);
		}

		void Internal::_RawFieldSwap(const SGenericType& type, void* a, void* b)
		{
			SSwap v{a, b};
			VisitFieldType<bool>(type, v);
		}

		bool Internal::_RawFieldEquals(const SGenericType& type, const void* a, const void* b)
		{
			SEquals v{a, b};
			return VisitFieldType<bool>(type, v);
		}

		ETypeName RevectorizeTypeID(ETypeName type, u32 laneCount)
		{
			if (type < GenericType_Bool || type > GenericType_Float4)
				return __MaxGenericTypeFieldTypes;
			const u32 scalar = GenericType_Bool + ((type - GenericType_Bool) / 4) * 4;
			return (ETypeName)(scalar + laneCount - 1);
		}
	}
}
