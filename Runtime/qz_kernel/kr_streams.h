//----------------------------------------------------------------------------
// kr_streams.h - byte streams.
// CStreamReadOnly / CStream: the stream interfaces every file system and the
// memory streams implement. They also read and write PStrings, the system's
// length-prefixed strings:
//
//   first byte  prefix  length bits         lengths
//   0xxxxxxx    1 byte   7                  0 .. 127
//   10xxxxxx    2 bytes  14 (6, 8)          128 .. 16383
//   110xxxxx    3 bytes  21 (5, 8, 8)       16384 .. 2097151
//   111xxxxx    4 bytes  29 (5, 8, 8, 8)    2097152 .. 0x1FFFFFFF
//
// The length is big-endian (most significant bits in the first byte), then the
// raw bytes follow, without terminator. Writers use the shortest form.
//
// Memory streams: TMemoryStream<false> reads a caller's buffer; CMemoryStream
// also writes into it (fixed size); CDynamicMemoryStream owns a buffer that it
// grows while writing. Reads and writes are all or nothing.
// Threads: one thread at a time per stream.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_string/kr_string.h"
#include "layer_0/kr_string/kr_string_view.h"

#include <type_traits>

namespace QuarzelFX
{
	class CStreamReadOnly
	{
	public:
		enum ESeekMode
		{
			SeekSet = 0, // from the start
			SeekCur = 1, // from the current position
		};

		// Largest length a PString can store.
		static constexpr u32 kPStringMaxLength = 0x1FFFFFFFu;

		virtual ~CStreamReadOnly() {}

		// Returns the number of bytes read.
		virtual u64 Read(void* dst, u64 size) = 0;
		virtual bool Seek(s64 offset, ESeekMode mode) = 0;
		virtual u64 Tell() const = 0;
		virtual bool Eof() const = 0;
		virtual void Close() = 0;
		virtual u64 SizeInBytes() const = 0;
		// Reads a PString. False when the stream ends early or when the stored length is
		// larger than what is left in the stream (a message is logged and nothing is
		// allocated); `str` is then empty.
		virtual bool ReadPString(CString& str);
		// Zero-copy form: only memory streams can give a view (false here).
		virtual bool ReadPString(CStringView& view);

		// Reads sizeof(T) bytes; whether all of them arrived.
		template <typename T>
		bool Read(T& value)
		{
			static_assert(std::is_trivially_copyable<T>::value, "only plain values are read as bytes");
			return Read(&value, sizeof(T)) == sizeof(T);
		}

		// Encodes the prefix of a PString of `length` bytes (at most kPStringMaxLength) into
		// `out`; returns its size in bytes (1 to 4).
		static u32 EncodePStringPrefix(u32 length, u8 (&out)[4]);
	};

	class CStream : public CStreamReadOnly
	{
	public:
		using CStreamReadOnly::Read;

		// Returns the number of bytes written.
		virtual u64 Write(const void* src, u64 size) = 0;
		// Writes a PString; whether all of it was written. Longer strings than
		// kPStringMaxLength are cut to it with a warning.
		virtual bool WritePString(const CString& str);
		bool WritePString(const CStringView& str);

		// Writes sizeof(T) bytes; whether all of them were written.
		template <typename T>
		bool Write(const T& value)
		{
			static_assert(std::is_trivially_copyable<T>::value, "only plain values are written as bytes");
			return Write(&value, sizeof(T)) == sizeof(T);
		}
	};

	// The read side of the memory streams over a buffer of m_Size bytes. With
	// _Writable the class is a CStream (its writers are the derived classes).
	template <bool _Writable>
	class TMemoryStream : public std::conditional<_Writable, CStream, CStreamReadOnly>::type
	{
	public:
		using CStreamReadOnly::Read;
		using CStreamReadOnly::ReadPString;
		typedef CStreamReadOnly::ESeekMode ESeekMode;

		TMemoryStream() : m_Buffer(nullptr), m_Size(0), m_Position(0) {}
		TMemoryStream(const void* buffer, u32 size) : m_Buffer((u8*)const_cast<void*>(buffer)), m_Size(size), m_Position(0)
		{
		}

		// All or nothing: 0 when fewer than `size` bytes are left.
		u64 Read(void* dst, u64 size) override;
		// A target past the end stops at the end, one before the start at the start; both
		// return false.
		bool Seek(s64 offset, ESeekMode mode) override;
		u64 Tell() const override { return m_Position; }
		bool Eof() const override { return m_Position == m_Size; }
		// Forgets the buffer (it is not freed).
		void Close() override
		{
			m_Buffer = nullptr;
			m_Size = 0;
			m_Position = 0;
		}
		u64 SizeInBytes() const override { return m_Size; }
		// Points `view` into the buffer: valid as long as the buffer.
		bool ReadPString(CStringView& view) override;

		const u8* Buffer() const { return m_Buffer; }

	protected:
		u8* m_Buffer;
		u32 m_Size;
		u32 m_Position;
	};

	typedef TMemoryStream<false> CMemoryStreamReadOnly;

	// Reads and writes a caller's buffer of fixed size.
	class CMemoryStream : public TMemoryStream<true>
	{
	public:
		using CStream::Write;

		CMemoryStream() {}
		CMemoryStream(void* buffer, u32 size) : TMemoryStream<true>(buffer, size) {}

		// All or nothing against the fixed size.
		u64 Write(const void* src, u64 size) override;
	};

	// Writes into a buffer that it owns and grows: m_Size is the capacity and
	// m_Position the amount of data written. The buffer is 64-byte aligned.
	class CDynamicMemoryStream : public CMemoryStream
	{
	public:
		using CStream::Write;

		CDynamicMemoryStream() {}
		~CDynamicMemoryStream() override { Close(); }
		CDynamicMemoryStream(const CDynamicMemoryStream&) = delete;
		CDynamicMemoryStream& operator=(const CDynamicMemoryStream&) = delete;

		// Grows the buffer to (position + size) * 5 / 4 bytes when needed; 0 (nothing
		// written, old buffer kept) when memory runs out or the size exceeds 4 GiB.
		u64 Write(const void* src, u64 size) override;
		u64 SizeInBytes() const override { return 0x7FFFFFFFFFFFFFFFull; }
		// Frees the buffer.
		void Close() override;

		// Continues from `buffer` (allocated with the kernel allocator, now owned by the
		// stream) holding `size` bytes of capacity; the position starts at 0.
		void OpenResizableMemoryBuffer(void* buffer, u32 size);
		// Hands the buffer over (free it with Mem::_RawFree); `size` receives the amount of
		// data written and the stream ends empty. Null when the stream has no buffer.
		void* ExportDataAndClose(u32& size);
	};
}
