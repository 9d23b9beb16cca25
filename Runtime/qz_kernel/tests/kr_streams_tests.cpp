#include "kr_messages.h"
#include "kr_streams.h"

#include "kr_containers_test_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	std::vector<u8> Bytes(const CDynamicMemoryStream& s)
	{
		return std::vector<u8>(s.Buffer(), s.Buffer() + s.Tell());
	}
}

TEST(PString, PrefixSizesAndRoundTrips)
{
	struct SCase
	{
		u32 m_Length;
		std::vector<u8> m_Prefix;
	};
	const SCase kCases[] = {
		{0, {0x00}},
		{127, {0x7F}},
		{128, {0x80, 0x80}},
		{300, {0x81, 0x2C}},
		{16383, {0xBF, 0xFF}},
		{16384, {0xC0, 0x40, 0x00}},
		{20000, {0xC0, 0x4E, 0x20}},
		{2097151, {0xDF, 0xFF, 0xFF}},
		{2097152, {0xE0, 0x20, 0x00, 0x00}},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Length);
		std::string text(c.m_Length, 'x');
		for (u32 i = 0; i < c.m_Length; ++i)
			text[i] = (char)('a' + i % 26);
		CDynamicMemoryStream out;
		ASSERT_TRUE(out.WritePString(CString(text.c_str(), c.m_Length)));
		const std::vector<u8> bytes = Bytes(out);
		ASSERT_EQ(c.m_Prefix.size() + c.m_Length, bytes.size());
		EXPECT_EQ(c.m_Prefix, std::vector<u8>(bytes.begin(), bytes.begin() + c.m_Prefix.size()));

		// Read back: as a string from any stream, as a view from a memory stream.
		CMemoryStreamReadOnly in(bytes.data(), (u32)bytes.size());
		CString str("previous");
		ASSERT_TRUE(in.ReadPString(str));
		EXPECT_EQ(text, std::string(str.Data() != nullptr ? str.Data() : "", str.Length()));
		EXPECT_TRUE(in.Eof());
		ASSERT_TRUE(in.Seek(0, CStreamReadOnly::SeekSet));
		CStringView view;
		ASSERT_TRUE(in.ReadPString(view));
		EXPECT_EQ(c.m_Length, view.Length());
		if (c.m_Length != 0)
		{
			EXPECT_EQ((const char*)bytes.data() + c.m_Prefix.size(), view.Data()); // no copy
		}
		EXPECT_TRUE(in.Eof());
	}
	u8 prefix[4];
	EXPECT_EQ(4u, CStreamReadOnly::EncodePStringPrefix(0x1FFFFFFF, prefix));
	EXPECT_EQ((std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF}), std::vector<u8>(prefix, prefix + 4));
}

TEST(PString, TruncatedAndOversizedInput)
{
	struct SCase
	{
		const char* m_Name;
		std::vector<u8> m_Bytes;
		bool m_StringOk;
		bool m_ViewOk;
		u64 m_ViewPosition; // after a failed or successful view read
	};
	const SCase kCases[] = {
		{"empty stream", {}, false, false, 0},
		{"byte 0 is the empty string", {0x00, 0x41}, true, true, 1},
		{"missing prefix byte", {0xC0, 0x01}, false, false, 1},
		{"contents cut short", {0x05, 'a', 'b'}, false, false, 1},
		{"length far past the end", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, false, false, 4},
		{"exact fit", {0x02, 'o', 'k'}, true, true, 3},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Name);
		CMemoryStreamReadOnly in(c.m_Bytes.data(), (u32)c.m_Bytes.size());
		CString str("previous");
		EXPECT_EQ(c.m_StringOk, in.ReadPString(str));
		if (!c.m_StringOk)
		{
			EXPECT_TRUE(str.Empty());
		}
		in.Seek(0, CStreamReadOnly::SeekSet);
		CStringView view;
		EXPECT_EQ(c.m_ViewOk, in.ReadPString(view));
		EXPECT_EQ(c.m_ViewPosition, in.Tell());
	}

	// A length prefix larger than what is left fails with a message before anything is
	// allocated for it.
	const u8 lie[] = {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'};
	CMemoryStreamReadOnly in(lie, sizeof(lie));
	Testing::CLogCapture capture;
	CMemStats::EnableCounterTracking(true);
	CMemStats::Reset();
	CString str;
	EXPECT_FALSE(in.ReadPString(str));
	const u32 allocations = CMemStats::AllocCount();
	CMemStats::EnableCounterTracking(false);
	EXPECT_EQ(0u, allocations);
	ASSERT_EQ(1u, capture.Lines().size());
	EXPECT_EQ(CLog::Level_Error, capture.Lines()[0].m_Level);
	EXPECT_NE(std::string::npos, capture.Text().find("536870911 exceeds the 3 bytes left")) << capture.Text();
}

TEST(MemoryStreams, ReadSeekAndWriteAreAllOrNothing)
{
	u8 buffer[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
	CMemoryStream s(buffer, sizeof(buffer));
	ASSERT_TRUE(s.Seek(8, CStreamReadOnly::SeekSet));
	u32 word = 0;
	EXPECT_EQ(0u, s.Read(&word, 4));
	EXPECT_EQ(8u, s.Tell());
	EXPECT_FALSE(s.Read(word));
	u16 half = 0;
	EXPECT_TRUE(s.Read(half));
	EXPECT_EQ(0x0908, half);
	EXPECT_TRUE(s.Eof());

	EXPECT_FALSE(s.Seek(12, CStreamReadOnly::SeekSet));
	EXPECT_EQ(10u, s.Tell());
	EXPECT_TRUE(s.Eof());
	EXPECT_TRUE(s.Seek(-4, CStreamReadOnly::SeekCur));
	EXPECT_EQ(6u, s.Tell());
	EXPECT_FALSE(s.Seek(-7, CStreamReadOnly::SeekCur)); // before the start: clamped to it
	EXPECT_EQ(0u, s.Tell());

	EXPECT_TRUE(s.Seek(7, CStreamReadOnly::SeekSet));
	const u8 four[4] = {0xA, 0xB, 0xC, 0xD};
	EXPECT_EQ(0u, s.Write(four, 4));
	EXPECT_EQ(7u, s.Tell());
	EXPECT_EQ(3u, s.Write(four, 3));
	EXPECT_EQ(0xC, buffer[9]);
	EXPECT_EQ(10u, s.SizeInBytes());
	s.Close();
	EXPECT_EQ(0u, s.SizeInBytes());
	EXPECT_EQ(0xC, buffer[9]); // not freed, not touched
}

TEST(MemoryStreams, DynamicStreamGrowsByAQuarter)
{
	CDynamicMemoryStream s;
	u8 block[100];
	for (u32 i = 0; i < 100; ++i)
		block[i] = (u8)i;
	EXPECT_EQ(100u, s.Write(block, 100));
	EXPECT_EQ(0u, (ureg)s.Buffer() % 64);
	EXPECT_EQ(100u, s.Write(block, 100));
	EXPECT_EQ(100u, s.Write(block, 100));
	EXPECT_EQ(300u, s.Tell());
	EXPECT_EQ(0x7FFFFFFFFFFFFFFFull, s.SizeInBytes());
	EXPECT_TRUE(s.Write((u32)0xDEADBEEF));

	u32 size = 0;
	u8* data = (u8*)s.ExportDataAndClose(size);
	ASSERT_NE(nullptr, data);
	EXPECT_EQ(304u, size);
	EXPECT_EQ(99, data[299]);
	EXPECT_EQ(0u, s.Tell());
	EXPECT_EQ(nullptr, s.Buffer());

	// Continue from a caller's buffer: the stream owns it and frees it.
	CDynamicMemoryStream again;
	again.OpenResizableMemoryBuffer(data, size);
	EXPECT_EQ(4u, again.Write(block, 4));
	EXPECT_EQ(1, data[1]); // written over from the start
	EXPECT_EQ(100u, again.Write(block, 100));
	EXPECT_EQ(104u, again.Tell());
}

TEST(MemoryStreams, DynamicFirstBufferIs125Bytes)
{
	CDynamicMemoryStream s;
	u8 block[125] = {};
	EXPECT_EQ(100u, s.Write(block, 100));
	const u8* first = s.Buffer();
	EXPECT_EQ(25u, s.Write(block, 25)); // fits the 125-byte buffer
	EXPECT_EQ(first, s.Buffer());
	EXPECT_EQ(1u, s.Write(block, 1)); // 126 needs a new one
	EXPECT_NE(first, s.Buffer());
}
