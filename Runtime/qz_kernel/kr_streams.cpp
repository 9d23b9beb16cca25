//----------------------------------------------------------------------------
// kr_streams.cpp - PString reading and writing, memory streams.
//----------------------------------------------------------------------------
#include "kr_streams.h"

#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		// Never registered: messages show the class of slot 0, "???".
		const u32 g_LogModuleClass_QZKernel = CLog::kInvalidLogClass;

		// Extra prefix bytes after the first one, by first byte >> 5.
		const u8 kPStringExtraBytes[8] = {0, 0, 0, 0, 1, 1, 2, 3};

		// Length of a PString from its first byte and `extra` following prefix bytes.
		u32 PStringLength(u8 first, const u8* extraBytes, u32 extra)
		{
			u32 length = first & (0xFFu >> extra);
			for (u32 i = 0; i < extra; ++i)
				length = (length << 8) | extraBytes[i];
			return length;
		}

		bool WritePStringBytes(CStream& stream, const char* data, u32 length)
		{
			if (length > CStreamReadOnly::kPStringMaxLength)
			{
				CLog::Log(CLog::Level_Warning, g_LogModuleClass_QZKernel,
						  "string length overflowed maximum authorized: %08X, got %08X",
						  CStreamReadOnly::kPStringMaxLength, length);
				length = CStreamReadOnly::kPStringMaxLength;
			}
			u8 prefix[4];
			const u32 prefixSize = CStreamReadOnly::EncodePStringPrefix(length, prefix);
			for (u32 i = 0; i < prefixSize; ++i)
			{
				if (stream.Write(prefix + i, 1) != 1)
					return false;
			}
			return length == 0 || stream.Write(data, length) == length;
		}
	}

	u32 CStreamReadOnly::EncodePStringPrefix(u32 length, u8 (&out)[4])
	{
		if (length < 0x80u)
		{
			out[0] = (u8)length;
			return 1;
		}
		if (length < 0x4000u)
		{
			out[0] = (u8)(0x80u | (length >> 8));
			out[1] = (u8)length;
			return 2;
		}
		if (length < 0x200000u)
		{
			out[0] = (u8)(0xC0u | (length >> 16));
			out[1] = (u8)(length >> 8);
			out[2] = (u8)length;
			return 3;
		}
		if (length > kPStringMaxLength)
			length = kPStringMaxLength;
		out[0] = (u8)(0xE0u | (length >> 24));
		out[1] = (u8)(length >> 16);
		out[2] = (u8)(length >> 8);
		out[3] = (u8)length;
		return 4;
	}

	bool CStreamReadOnly::ReadPString(CString& str)
	{
		str = CString();
		u8 first;
		if (Read(&first, 1) != 1)
			return false;
		const u32 extra = kPStringExtraBytes[first >> 5];
		u8 extraBytes[3];
		if (extra != 0 && Read(extraBytes, extra) != extra)
			return false;
		const u32 length = PStringLength(first, extraBytes, extra);
		if (length == 0)
			return true;
		// The length comes from the data: make sure the stream holds that much before
		// allocating anything for it.
		const u64 size = SizeInBytes();
		const u64 position = Tell();
		const u64 left = size > position ? size - position : 0;
		if (length > left)
		{
			CLog::Log(CLog::Level_Error, g_LogModuleClass_QZKernel,
					  "ReadPString: stored length %u exceeds the %llu bytes left in the stream", length,
					  (unsigned long long)left);
			return false;
		}
		char small[256];
		char* buffer = length <= sizeof(small) ? small : (char*)Mem::_RawAlloc(length, 0);
		if (buffer == nullptr)
			return false;
		const bool complete = Read(buffer, length) == length;
		if (complete)
			str = CString(buffer, length);
		if (buffer != small)
			Mem::_RawFree(buffer);
		return complete;
	}

	bool CStreamReadOnly::ReadPString(CStringView& view)
	{
		view = CStringView();
		return false;
	}

	bool CStream::WritePString(const CString& str) { return WritePStringBytes(*this, str.Data(), str.Length()); }

	bool CStream::WritePString(const CStringView& str) { return WritePStringBytes(*this, str.Data(), str.Length()); }

	//----------------------------------------------------------------------------
	// Memory streams

	template <bool _Writable>
	u64 TMemoryStream<_Writable>::Read(void* dst, u64 size)
	{
		if (size > (u64)(m_Size - m_Position))
			return 0;
		if (size != 0)
			memcpy(dst, m_Buffer + m_Position, (size_t)size);
		m_Position += (u32)size;
		return size;
	}

	template <bool _Writable>
	bool TMemoryStream<_Writable>::Seek(s64 offset, ESeekMode mode)
	{
		s64 target = offset;
		if (mode == CStreamReadOnly::SeekCur)
		{
			if (__builtin_add_overflow(offset, (s64)m_Position, &target))
				target = offset < 0 ? -1 : (s64)m_Size + 1;
		}
		if (target < 0)
		{
			m_Position = 0;
			return false;
		}
		if ((u64)target > m_Size)
		{
			m_Position = m_Size;
			return false;
		}
		m_Position = (u32)target;
		return true;
	}

	template <bool _Writable>
	bool TMemoryStream<_Writable>::ReadPString(CStringView& view)
	{
		view = CStringView();
		if (m_Position >= m_Size)
			return false;
		const u8 first = m_Buffer[m_Position++];
		const u32 extra = kPStringExtraBytes[first >> 5];
		if (extra > m_Size - m_Position)
			return false;
		const u32 length = PStringLength(first, m_Buffer + m_Position, extra);
		m_Position += extra;
		if (length == 0)
			return true;
		if (length > m_Size - m_Position)
			return false;
		view = CStringView((const char*)m_Buffer + m_Position, length);
		m_Position += length;
		return true;
	}

	template class TMemoryStream<false>;
	template class TMemoryStream<true>;

	u64 CMemoryStream::Write(const void* src, u64 size)
	{
		if (size > (u64)(m_Size - m_Position))
			return 0;
		if (size != 0)
			memcpy(m_Buffer + m_Position, src, (size_t)size);
		m_Position += (u32)size;
		return size;
	}

	u64 CDynamicMemoryStream::Write(const void* src, u64 size)
	{
		const u64 needed = (u64)m_Position + size;
		if (needed > 0xFFFFFFFFull)
			return 0; // positions are 32-bit
		if (needed > m_Size)
		{
			u64 capacity = needed + needed / 4;
			if (capacity > 0xFFFFFFFFull)
				capacity = 0xFFFFFFFFull;
			// A fresh block (not a reallocation): a buffer handed over by the caller may
			// have another alignment than the 64 bytes the stream keeps.
			u8* buffer = (u8*)Mem::_RawAlloc(capacity, 64);
			if (buffer == nullptr)
				return 0;
			if (m_Position != 0)
				memcpy(buffer, m_Buffer, m_Position);
			Mem::_RawFree(m_Buffer);
			m_Buffer = buffer;
			m_Size = (u32)capacity;
		}
		if (size != 0)
			memcpy(m_Buffer + m_Position, src, (size_t)size);
		m_Position = (u32)needed;
		return size;
	}

	void CDynamicMemoryStream::Close()
	{
		Mem::_RawFree(m_Buffer);
		m_Buffer = nullptr;
		m_Size = 0;
		m_Position = 0;
	}

	void CDynamicMemoryStream::OpenResizableMemoryBuffer(void* buffer, u32 size)
	{
		Close();
		m_Buffer = (u8*)buffer;
		m_Size = buffer != nullptr ? size : 0;
		m_Position = 0;
	}

	void* CDynamicMemoryStream::ExportDataAndClose(u32& size)
	{
		void* buffer = m_Buffer;
		size = m_Position;
		m_Buffer = nullptr;
		m_Size = 0;
		m_Position = 0;
		return buffer;
	}
}
