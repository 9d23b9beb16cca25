#include "layer_1/kr_profiler/kr_profiler_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QuarzelFX;
using namespace QuarzelFX::Profiler;

namespace
{
	constexpr SNodeDescriptor kUpdate("Update", "update.cpp:Update", SColor{0.5f, 0.25f, 1.0f, 1.0f}, 0x10000001u);
	constexpr SNodeDescriptor kSpawn("Spawn", "spawn.cpp:Spawn", SColor{1.0f, 0.0f, 0.0f, 0.5f}, 2);

	SThreadProfileRecordEntry Entry(u64 begin, u32 duration, const SNodeDescriptor* d, u32 packed = 0)
	{
		SThreadProfileRecordEntry e;
		memset((void*)&e, 0, sizeof(e));
		e.m_TimingBegin = begin;
		e.m_TimingDuration = duration;
		e.m_PackedMemoryTransaction = packed;
		e.m_Descriptor = d;
		return e;
	}

	// Two threads: thread 0 with two depths, thread 1 without records.
	struct SFixture
	{
		std::vector<SThreadProfileRecordEntry> m_Depth0, m_Depth1;
		SEntryList m_Lists[2];
		SThreadProfileRecordBase m_Records[2];
		CProfilerReport m_Report;

		SFixture()
		{
			m_Depth0 = {Entry(1000, 500, &kUpdate), Entry(2000, 100, &kUpdate, 0x00400002u)};
			m_Depth1 = {Entry(1100, 50, &kSpawn, 0x00000008u)};
			m_Lists[0] = {m_Depth0.data(), (u32)m_Depth0.size(), (u32)m_Depth0.size()};
			m_Lists[1] = {m_Depth1.data(), (u32)m_Depth1.size(), (u32)m_Depth1.size()};
			m_Records[0].m_Nodes = m_Lists;
			m_Records[0].m_NodesCount = 2;
			m_Records[0].m_MemoryTransaction[0] = 64;
			m_Records[0].m_MemoryTransaction[1] = 4096;
			EXPECT_TRUE(m_Report.FromSThreadProfileRecord(m_Records, 2));
			m_Report.m_CyclesStart = 900;
			m_Report.m_CyclesToSeconds = 1.0 / 3.0e9;
		}
	};

	std::vector<u8> Write(const CProfilerReport& report)
	{
		CDynamicMemoryStream stream;
		EXPECT_TRUE(WriteProfileReport(report, stream, nullptr));
		u32 size = 0;
		u8* data = (u8*)stream.ExportDataAndClose(size);
		std::vector<u8> bytes(data, data + size);
		Mem::_RawFree(data);
		return bytes;
	}

	bool Read(const std::vector<u8>& bytes, CProfilerReport& report, CSerializedNodeDescriptors& descriptors,
			  std::string* error = nullptr)
	{
		CMemoryStreamReadOnly stream(bytes.data(), (u32)bytes.size());
		CMessageStream messages;
		const bool ok = ReadProfileReport(stream, report, descriptors, &messages);
		if (error != nullptr && messages.Messages().Count() > 0)
			*error = messages.Messages()[0].m_Message.Data();
		return ok;
	}

	template <typename T>
	void Put(std::vector<u8>& out, const T& value)
	{
		const u8* p = (const u8*)&value;
		out.insert(out.end(), p, p + sizeof(T));
	}
	void PutPString(std::vector<u8>& out, const char* text)
	{
		u8 prefix[4];
		const u32 n = CStreamReadOnly::EncodePStringPrefix((u32)strlen(text), prefix);
		out.insert(out.end(), prefix, prefix + n);
		out.insert(out.end(), text, text + strlen(text));
	}

	void ExpectSameReport(const CProfilerReport& a, const CProfilerReport& b)
	{
		ASSERT_EQ(a.m_NodesCount, b.m_NodesCount);
		EXPECT_EQ(a.m_CyclesStart, b.m_CyclesStart);
		EXPECT_EQ(a.m_CyclesToSeconds, b.m_CyclesToSeconds);
		for (u32 n = 0; n < a.m_NodesCount; ++n)
		{
			ASSERT_EQ(a.m_Nodes[n].m_RecordsCount, b.m_Nodes[n].m_RecordsCount);
			EXPECT_EQ(a.m_Nodes[n].m_MemoryTransaction[1], b.m_Nodes[n].m_MemoryTransaction[1]);
			for (u32 d = 0; d < a.m_Nodes[n].m_RecordsCount; ++d)
			{
				const SEntryView& x = a.m_Nodes[n].m_Records[d];
				const SEntryView& y = b.m_Nodes[n].m_Records[d];
				ASSERT_EQ(x.m_Count, y.m_Count);
				for (u32 e = 0; e < x.m_Count; ++e)
				{
					EXPECT_EQ(x.m_Data[e].m_TimingBegin, y.m_Data[e].m_TimingBegin);
					EXPECT_EQ(x.m_Data[e].m_TimingDuration, y.m_Data[e].m_TimingDuration);
					EXPECT_EQ(x.m_Data[e].m_PackedMemoryTransaction, y.m_Data[e].m_PackedMemoryTransaction);
					EXPECT_STREQ(x.m_Data[e].m_Descriptor->m_Name, y.m_Data[e].m_Descriptor->m_Name);
					EXPECT_STREQ(x.m_Data[e].m_Descriptor->m_FileAndFunction, y.m_Data[e].m_Descriptor->m_FileAndFunction);
					EXPECT_EQ(0, memcmp(x.m_Data[e].m_Descriptor->m_Color, y.m_Data[e].m_Descriptor->m_Color, 16));
				}
			}
		}
	}
}

TEST(ProfileReport, EmptyReportLayout)
{
	SThreadProfileRecordBase records[3];
	CProfilerReport report;
	ASSERT_TRUE(report.FromSThreadProfileRecord(records, 3));
	const std::vector<u8> bytes = Write(report);
	ASSERT_EQ(40u + 3 * 12 + 4, bytes.size());
	EXPECT_EQ(0, memcmp(bytes.data(), "QZPR\x03\0\0\0\x78\x56\x34\x12\n\n\n\n\x78\x56\x34\x12", 20));
}

TEST(ProfileReport, EntriesDescriptorsAndRoundTrip)
{
	SFixture f;
	const std::vector<u8> bytes = Write(f.m_Report);
	// Header 40, node 0: 12 + depth 0 (4 + 16 + 20) + depth 1 (4 + 20), node 1: 12, descriptor count 4.
	const size_t descriptorsAt = 40 + 12 + 4 + 16 + 20 + 4 + 20 + 12;
	u32 index0, index1, index2, count;
	memcpy(&index0, &bytes[40 + 12 + 4 + 12], 4);
	memcpy(&index1, &bytes[40 + 12 + 4 + 16 + 12], 4);
	memcpy(&index2, &bytes[40 + 12 + 4 + 16 + 20 + 4 + 12], 4);
	memcpy(&count, &bytes[descriptorsAt], 4);
	EXPECT_EQ(0u, index0);                // no memory field
	EXPECT_EQ(0x80000000u, index1);       // same call site, memory field follows
	EXPECT_EQ(0x80000001u, index2);       // second descriptor, first used here
	EXPECT_EQ(2u, count);
	u32 flags;
	memcpy(&flags, &bytes[descriptorsAt + 4 + 16], 4);
	EXPECT_EQ(0x10000001u & 0xF000FFFFu, flags);

	CProfilerReport read;
	CSerializedNodeDescriptors descriptors;
	ASSERT_TRUE(Read(bytes, read, descriptors));
	ExpectSameReport(f.m_Report, read);
	ASSERT_EQ(2u, descriptors.Descriptors().Count());
	EXPECT_EQ(4u, descriptors.Names().Count());
	EXPECT_STREQ("Update", descriptors.Descriptors()[0]->m_Name);
}

TEST(ProfileReport, ReadsVersionOneFiles)
{
	SFixture f;
	std::vector<u8> v1 = {'Q', 'Z', 'P', 'R'};
	Put(v1, (u32)1);
	Put(v1, f.m_Report.m_CyclesStart);
	Put(v1, f.m_Report.m_CyclesToSeconds);
	Put(v1, (u32)2);
	auto oldEntry = [&](u32 index, const SThreadProfileRecordEntry& e) {
		Put(v1, index);
		Put(v1, e.m_PackedMemoryTransaction);
		Put(v1, (u32)0);
		Put(v1, e.m_TimingBegin);
		Put(v1, e.m_TimingDuration);
	};
	Put(v1, (u32)64);
	Put(v1, (u32)4096);
	Put(v1, (u32)2);
	Put(v1, (u32)2);
	oldEntry(0, f.m_Depth0[0]);
	oldEntry(0, f.m_Depth0[1]);
	Put(v1, (u32)1);
	oldEntry(1, f.m_Depth1[0]);
	Put(v1, (u32)0);
	Put(v1, (u32)0);
	Put(v1, (u32)0);
	Put(v1, (u32)2);
	for (const SNodeDescriptor* d : {&kUpdate, &kSpawn})
	{
		Put(v1, d->m_Color);
		PutPString(v1, d->m_FileAndFunction);
		Put(v1, d->m_Flags & 0xF000FFFFu);
		PutPString(v1, d->m_Name);
	}
	CProfilerReport read;
	CSerializedNodeDescriptors descriptors;
	ASSERT_TRUE(Read(v1, read, descriptors));
	ExpectSameReport(f.m_Report, read);
}

TEST(ProfileReport, BadFilesFailCleanly)
{
	SFixture f;
	const std::vector<u8> good = Write(f.m_Report);
	CProfilerReport read;
	CSerializedNodeDescriptors descriptors;
	std::string error;

	// Line ends converted in text mode: the canary tells.
	std::vector<u8> crlf;
	for (u8 b : good)
	{
		if (b == 0x0A)
			crlf.push_back(0x0D);
		crlf.push_back(b);
	}
	EXPECT_FALSE(Read(crlf, read, descriptors, &error));
	EXPECT_EQ("Corrupt file: Probable LF to CRLF conversion, QZPR must be written in binary mode", error);

	// A descriptor index out of range frees what was read.
	std::vector<u8> badIndex = good;
	const u32 index = 7;
	memcpy(&badIndex[40 + 12 + 4 + 12], &index, 4);
	EXPECT_FALSE(Read(badIndex, read, descriptors, &error));
	EXPECT_EQ("Corrupt file: Invalid Descriptor index", error);
	EXPECT_EQ(0u, descriptors.Descriptors().Count());

	// Counts the remaining bytes cannot hold are refused before anything is allocated for them.
	std::vector<u8> hugeEntries = good;
	const u32 huge = 0xFFFFFF;
	memcpy(&hugeEntries[40 + 12], &huge, 4);
	EXPECT_FALSE(Read(hugeEntries, read, descriptors, &error));
	EXPECT_EQ("File truncated: Cannot read Entry", error);

	std::vector<u8> badMagic = good;
	badMagic[0] = 'X';
	EXPECT_FALSE(Read(badMagic, read, descriptors, &error));
	EXPECT_EQ("Not a QuarzelFX Profile Report qzpr file !", error);
	std::vector<u8> future = good;
	future[4] = 4;
	EXPECT_FALSE(Read(future, read, descriptors, &error));

	// Every truncation fails, none crashes.
	for (size_t cut = 0; cut < good.size(); ++cut)
	{
		std::vector<u8> truncated(good.begin(), good.begin() + cut);
		if (truncated.empty())
			truncated.push_back(0);
		EXPECT_FALSE(Read(truncated, read, descriptors)) << cut;
	}
}
