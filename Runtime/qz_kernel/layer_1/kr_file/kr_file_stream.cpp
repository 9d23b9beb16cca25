//----------------------------------------------------------------------------
// kr_file_stream.cpp - whole-file reads shared by every file stream.
//----------------------------------------------------------------------------
#include "kr_file_stream.h"

#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_mem/kr_mem.h"

namespace QuarzelFX
{
	CFileStream::CFileStream(IFileSystem* controller, const PFilePack& pack, const CString& path,
							 IFileSystem::EAccessPolicy mode)
		: m_Controller(controller), m_Pack(pack), m_Path(path), m_Mode(mode)
	{
	}

	u32 CFileStream::_BufferizableSize(const char* message)
	{
		const u64 size = SizeInBytes();
		if (size >= 0xFFFFFFFFull)
		{
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_File, message,
					  m_Path.TextOrEmpty());
			return 0xFFFFFFFFu;
		}
		return (u32)size;
	}

	bool CFileStream::_ReadWhole(void* destination, u32 size)
	{
		const u64 position = Tell();
		if (position != 0)
			Seek(0, SeekSet);
		const bool complete = Read(destination, size) == size;
		if (position != 0)
			Seek((s64)position, SeekSet);
		return complete;
	}

	u8* CFileStream::Bufferize(u32& outSize)
	{
		const u32 size = _BufferizableSize("Failed to bufferize %s : File larger than 4Gb");
		if (size == 0xFFFFFFFFu)
			return nullptr;
		u8* buffer = (u8*)Mem::_RawAlloc((u64)size + 1, 64);
		if (buffer == nullptr)
			return nullptr;
		if (!_ReadWhole(buffer, size))
		{
			Mem::_RawFree(buffer);
			return nullptr;
		}
		buffer[size] = 0;
		outSize = size;
		return buffer;
	}

	PRefCountedMemoryBuffer CFileStream::BufferizeToRefCountedMemoryBuffer()
	{
		const u32 size = _BufferizableSize("Failed to bufferize %s : File larger than 4Gb");
		if (size == 0xFFFFFFFFu)
			return nullptr;
		PRefCountedMemoryBuffer buffer = CRefCountedMemoryBuffer::AllocAligned(size, 64);
		if (buffer == nullptr || !_ReadWhole(buffer->Data(), size))
			return nullptr;
		return buffer;
	}

	CString CFileStream::BufferizeToString()
	{
		const u32 size = _BufferizableSize("Failed to bufferize %s : File larger than 4Go");
		if (size == 0xFFFFFFFFu || size == 0)
			return CString();
		char* text = (char*)Mem::_RawAlloc(size, 16);
		if (text == nullptr)
			return CString();
		CString result;
		if (_ReadWhole(text, size))
			result = CString(text, size);
		Mem::_RawFree(text);
		return result;
	}
}
