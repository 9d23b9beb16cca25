//----------------------------------------------------------------------------
// kr_string_container.cpp - creation, growth and length updates of string containers.
//----------------------------------------------------------------------------
#include "layer_0/kr_string/kr_string_container.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_string/kr_string_unicode.h"

#include <string.h>

namespace QuarzelFX
{
	//------------------------------------------------------------------------
	// Storage shared by both unit types

	template <typename TUnit>
	template <typename TContainer>
	TRefPtr<TContainer> TStringContainerBase<TUnit>::_AllocFixed(u32 length)
	{
		QZ_ASSERT(length != 0 && length <= kLengthMask);
		const u64 area = ((u64)(length + 1) * sizeof(TUnit) + 15) & ~(u64)15;
		void* block = Mem::_RawAlloc(sizeof(TContainer) + area, 16, Mem::AllocType_Generic, Mem::Origin_New);
		if (block == nullptr)
			return TRefPtr<TContainer>();
		u8* units = (u8*)block + sizeof(TContainer);
		memset(units + area - 16, 0, 16);  // the terminating zero lies in the last block
		return TRefPtr<TContainer>(new (block) TContainer(length, (TUnit*)units, 0));
	}

	template <typename TUnit>
	template <typename TContainer>
	TRefPtr<TContainer> TStringContainerBase<TUnit>::_AllocResizable(u32 capacity)
	{
		QZ_ASSERT(capacity >= 16 && (capacity & 15) == 0);
		void* block = Mem::_RawAlloc(sizeof(TContainer), 16, Mem::AllocType_Generic, Mem::Origin_New);
		if (block == nullptr)
			return TRefPtr<TContainer>();
		TUnit* buffer = (TUnit*)Mem::_RawAlloc(capacity, 16, Mem::AllocType_Generic, Mem::Origin_Alloc);
		if (buffer == nullptr)
		{
			Mem::_RawFree(block, Mem::AllocType_Generic, Mem::Origin_New);
			return TRefPtr<TContainer>();
		}
		memset(buffer, 0, capacity);
		return TRefPtr<TContainer>(new (block) TContainer(kFlagResizable, buffer, capacity));
	}

	template <typename TUnit>
	TStringContainerBase<TUnit>::~TStringContainerBase()
	{
		if (SupportsDynamicResize() && m_Buffer != nullptr)
			Mem::_RawFree(m_Buffer, Mem::AllocType_Generic, Mem::Origin_Alloc);
	}

	template <typename TUnit>
	bool TStringContainerBase<TUnit>::DynamicResize(u32 newLength)
	{
		QZ_ASSERT_MESSAGE(SupportsDynamicResize(), "Only resizable string containers can grow");
		if (!SupportsDynamicResize() || newLength > kLengthMask)
			return false;
		const u64 needed = ((u64)newLength + 1) * sizeof(TUnit);
		if ((u64)m_Capacity >= needed)
			return true;
		const u64 newCapacity = (needed + 270) & ~(u64)15;
		if (newCapacity > 0xFFFFFFF0ull)
			return false;
		TUnit* buffer = (TUnit*)Mem::_RawRealloc(m_Buffer, newCapacity, 16, Mem::AllocType_Generic);
		if (buffer == nullptr)
			return false;
		memset((u8*)buffer + m_Capacity, 0, (size_t)(newCapacity - m_Capacity));
		m_Buffer = buffer;
		m_Capacity = (u32)newCapacity;
		return true;
	}

	template <typename TUnit>
	void TStringContainerBase<TUnit>::_InternalSetLength(u32 newLength)
	{
		const u32 oldLength = Length();
		UnsafeSetLength(newLength);
		if (newLength < oldLength)
			memset(m_Buffer + newLength, 0, (oldLength - newLength) * sizeof(TUnit));
	}

	template <typename TUnit>
	void TStringContainerBase<TUnit>::Rebuild()
	{
		const u32 oldLength = Length();
		u32 length = 0;
		while (length < oldLength && m_Buffer[length] != 0)
			++length;
		_InternalSetLength(length);
	}

	template <typename TUnit>
	u32 TStringContainerBase<TUnit>::MemoryFootprint() const
	{
		if (SupportsDynamicResize())
			return (u32)sizeof(*this) + m_Capacity;
		return (u32)sizeof(*this) + ((Length() * (u32)sizeof(TUnit)) & ~15u) + 16;
	}

	template class TStringContainerBase<char>;
	template class TStringContainerBase<u16>;
	template PStringContainer TStringContainerBase<char>::_AllocFixed<CStringContainer>(u32);
	template PStringContainer TStringContainerBase<char>::_AllocResizable<CStringContainer>(u32);
	template PStringUnicodeContainer TStringContainerBase<u16>::_AllocFixed<CStringUnicodeContainer>(u32);
	template PStringUnicodeContainer TStringContainerBase<u16>::_AllocResizable<CStringUnicodeContainer>(u32);

	//------------------------------------------------------------------------
	// 8-bit containers

	PStringContainer CStringContainer::New(const char* string)
	{
		if (string == nullptr)
			return PStringContainer();
		const size_t len = strlen(string);
		if (len > kLengthMask)
			return PStringContainer();
		return New(string, (u32)len);
	}

	PStringContainer CStringContainer::New(const char* string, u32 size)
	{
		if (size == 0 || size > kLengthMask)
			return PStringContainer();
		PStringContainer c = _AllocFixed<CStringContainer>(size);
		if (c && string != nullptr)
			memcpy(c->Data(), string, size);
		return c;
	}

	PStringContainer CStringContainer::NewResizable(const char* string)
	{
		if (string == nullptr)
			return PStringContainer();
		const size_t len = strlen(string);
		if (len > kLengthMask)
			return PStringContainer();
		return NewResizable(string, (u32)len, 0);
	}

	PStringContainer CStringContainer::NewResizable(const char* string, u32 stringLen, u32 capacityLen)
	{
		QZ_ASSERT_MESSAGE(capacityLen == 0 || capacityLen >= stringLen, "Capacity must hold the string");
		if (stringLen == 0 || stringLen > kLengthMask || (capacityLen != 0 && capacityLen < stringLen))
			return PStringContainer();
		const u32 wanted = capacityLen != 0 ? capacityLen : (stringLen < 16 ? 16 : stringLen);
		if (wanted > kLengthMask)
			return PStringContainer();
		PStringContainer c = _NewEmptyResizable((wanted + 16) & ~15u);
		if (c)
		{
			if (string != nullptr)
				memcpy(c->Data(), string, stringLen);
			c->UnsafeSetLength(stringLen);
		}
		return c;
	}

	PStringContainer CStringContainer::_NewEmptyResizable(u32 capacity)
	{
		return _AllocResizable<CStringContainer>(capacity);
	}
}
