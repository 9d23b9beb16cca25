//----------------------------------------------------------------------------
// kr_string_container.cpp - creation, growth and length updates of string containers.
//----------------------------------------------------------------------------
#include "layer_0/kr_string/kr_string_container.h"

#include "layer_0/kr_assert/kr_assert.h"

#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		// Character area of a fixed container: length + 1 rounded up to 16.
		QZ_FORCEINLINE u64 FixedArea(u32 length) { return ((u64)length + 16) & ~(u64)15; }
	}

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
		const u64 area = FixedArea(size);
		void* block = Mem::_RawAlloc(sizeof(CStringContainer) + area, 16, Mem::AllocType_Generic, Mem::Origin_New);
		if (block == nullptr)
			return PStringContainer();
		char* chars = (char*)block + sizeof(CStringContainer);
		memset(chars + area - 16, 0, 16);  // the terminating zero lies in the last block
		if (string != nullptr)
			memcpy(chars, string, size);
		return PStringContainer(new (block) CStringContainer(size, chars, 0));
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
				memcpy(c->m_Buffer, string, stringLen);
			c->UnsafeSetLength(stringLen);
		}
		return c;
	}

	PStringContainer CStringContainer::_NewEmptyResizable(u32 capacity)
	{
		QZ_ASSERT(capacity >= 16 && (capacity & 15) == 0);
		void* block = Mem::_RawAlloc(sizeof(CStringContainer), 16, Mem::AllocType_Generic, Mem::Origin_New);
		if (block == nullptr)
			return PStringContainer();
		char* buffer = (char*)Mem::_RawAlloc(capacity, 16, Mem::AllocType_Generic, Mem::Origin_Alloc);
		if (buffer == nullptr)
		{
			Mem::_RawFree(block, Mem::AllocType_Generic, Mem::Origin_New);
			return PStringContainer();
		}
		memset(buffer, 0, capacity);
		return PStringContainer(new (block) CStringContainer(kFlagResizable, buffer, capacity));
	}

	CStringContainer::~CStringContainer()
	{
		if (SupportsDynamicResize() && m_Buffer != nullptr)
			Mem::_RawFree(m_Buffer, Mem::AllocType_Generic, Mem::Origin_Alloc);
	}

	bool CStringContainer::DynamicResize(u32 newLength)
	{
		QZ_ASSERT_MESSAGE(SupportsDynamicResize(), "Only resizable string containers can grow");
		if (!SupportsDynamicResize() || newLength > kLengthMask)
			return false;
		if ((u64)m_Capacity >= (u64)newLength + 1)
			return true;
		const u32 newCapacity = (newLength + 271) & ~15u;
		char* buffer = (char*)Mem::_RawRealloc(m_Buffer, newCapacity, 16, Mem::AllocType_Generic);
		if (buffer == nullptr)
			return false;
		memset(buffer + m_Capacity, 0, newCapacity - m_Capacity);
		m_Buffer = buffer;
		m_Capacity = newCapacity;
		return true;
	}

	void CStringContainer::_InternalSetLength(u32 newLength)
	{
		const u32 oldLength = Length();
		UnsafeSetLength(newLength);
		if (newLength < oldLength)
			memset(m_Buffer + newLength, 0, oldLength - newLength);
	}

	void CStringContainer::Rebuild()
	{
		const u32 oldLength = Length();
		const char* zero = (const char*)memchr(m_Buffer, 0, oldLength);
		_InternalSetLength(zero != nullptr ? (u32)(zero - m_Buffer) : oldLength);
	}

	u32 CStringContainer::MemoryFootprint() const
	{
		if (SupportsDynamicResize())
			return (u32)sizeof(CStringContainer) + m_Capacity;
		return (u32)sizeof(CStringContainer) + (Length() & ~15u) + 16;
	}
}
