//----------------------------------------------------------------------------
// kr_file_stream.h - file streams: a reference-counted stream that remembers
// the file system, pack, physical path and mode it was opened with, and reads
// whole files into memory.
// Threads: a stream belongs to one thread at a time.
//----------------------------------------------------------------------------
#pragma once

#include "kr_streams.h"
#include "layer_0/kr_mem/kr_mem_buffer.h"
#include "layer_1/kr_file/kr_file.h"

namespace QuarzelFX
{
	class CFileStream : public CRefCountedObject, public CStream
	{
	public:
		CFileStream(IFileSystem* controller, const PFilePack& pack, const CString& path,
					IFileSystem::EAccessPolicy mode);
		~CFileStream() override {}

		virtual bool Flush() = 0;
		virtual bool Timestamps(SFileTimes& times) = 0;

		const CString& Path() const { return m_Path; }
		IFileSystem::EAccessPolicy Mode() const { return m_Mode; }
		const PFilePack& Pack() const { return m_Pack; }
		IFileSystem* Controller() const { return m_Controller; }

		// The whole file in a new buffer of size + 1 bytes (64-byte aligned, ending with a 0; freed with
		// Mem::_RawFree), or null. The stream position is kept unless it was 0.
		u8* Bufferize(u32& outSize);
		PRefCountedMemoryBuffer BufferizeToRefCountedMemoryBuffer();
		CString BufferizeToString();

	protected:
		IFileSystem* m_Controller;
		PFilePack m_Pack;
		CString m_Path;
		IFileSystem::EAccessPolicy m_Mode;

	private:
		// Size of the file, or 0xFFFFFFFF (with `message` logged) when it cannot be held in memory.
		u32 _BufferizableSize(const char* message);
		bool _ReadWhole(void* destination, u32 size);
	};
}
