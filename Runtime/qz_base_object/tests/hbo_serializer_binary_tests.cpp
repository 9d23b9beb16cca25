//----------------------------------------------------------------------------
// hbo_serializer_binary_tests.cpp - the binary object file format: byte-exact
// fixtures, version probes, round trips of every field type, the writer's
// failures and the reader's defences against corrupt counts and sizes.
//----------------------------------------------------------------------------
#include "hbo_test_classes.h"
#include "../testing/hbo_all_types.h"
#include "qz_base_object/hbo_serializer_binary.h"
#include "kr_messages.h"
#include "kr_streams.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace QuarzelFX
{
	namespace BinTest
	{
		class Loc;
	}
}

using namespace QuarzelFX;
using namespace QuarzelFX::BinTest;
using namespace QuarzelFX::HBOTesting;

namespace
{
	typedef std::vector<u8> Bytes;

	class BinarySerializer : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			ASSERT_TRUE(A::RegisterHandler());
			ASSERT_TRUE(CAllTypes::RegisterHandler());
		}
		static void TearDownTestSuite()
		{
			CAllTypes::UnregisterHandler();
			A::UnregisterHandler();
		}
		void SetUp() override { HBO::SetSerializerFactory(HBO::Read_Binary, &HBO::CSerializerBinary::New); }

		HBO::CContext m_Context{nullptr};

		PBaseObjectFile File(const char* path) { return m_Context.FindFile_AndCreateIFN(CString(path)); }

		static Bytes Write(const CBaseObjectFile& file, bool* ok = nullptr, CMessageStream* messages = nullptr)
		{
			HBO::CSerializerBinary serializer;
			CDynamicMemoryStream stream;
			CMessageStream local;
			const bool result = serializer.WriteFile(stream, file, messages != nullptr ? *messages : local, false);
			if (ok != nullptr)
				*ok = result;
			const u8* data = stream.Buffer();
			Bytes bytes(data, data + stream.Tell());
			return bytes;
		}

		// Reads `bytes` with a fresh serializer; the record is released like the context does.
		struct SRead
		{
			bool m_Ok = false;
			std::vector<std::string> m_Errors;
			std::vector<std::string> m_Warnings;
			u32 m_ObjectCount = 0;
		};
		static SRead Read(const Bytes& bytes)
		{
			HBO::CSerializerBinary serializer;
			return Read(bytes, serializer);
		}
		static SRead Read(const Bytes& bytes, HBO::CSerializerBinary& serializer)
		{
			SRead out;
			HBO::SReadRawFile raw;
			HBO::ISerializer::SReadLocalContext local;
			local.m_LocalFilePath = "test.hbo";
			CMessageStream messages;
			HBO::CConstMemoryStream stream(bytes.data(), (u32)bytes.size());
			out.m_Ok = serializer.ReadFile(raw, local, stream, messages);
			out.m_ObjectCount = raw.m_Objects.Count();
			for (const CMessageStream::SMessage& m : messages.Messages())
				(m.m_Level == CMessageStream::Error ? out.m_Errors : out.m_Warnings).push_back(m.m_Message.Data());
			HBO::CInternals::Unlinked_DropAllLinks(raw.m_Objects.View());
			raw.m_Objects.Clean();
			if (raw.m_ObjectsRawStorage != nullptr)
				Mem::_RawFree(raw.m_ObjectsRawStorage);
			return out;
		}

		PBaseObjectFile Load(const Bytes& bytes, const char* path, CMessageStream* messages = nullptr)
		{
			HBO::CConstMemoryStream stream(bytes.data(), (u32)bytes.size());
			return m_Context.LoadFileFromStream(stream, CString(path), true, messages);
		}

		template <typename T>
		static T* New(CBaseObjectFile* file)
		{
			return static_cast<T*>(T::m_Handler->NewObject(nullptr, file, 0).Get());
		}
	};

	void Put32(Bytes& b, size_t at, u32 v) { memcpy(&b[at], &v, 4); }

	const Bytes kOneObjectFile = {
		0x11, 0x0B, 0x00, 0xCA,                                                         // magic
		0x02, 0x12, 0x06, 0x01, 0x5D, 0x50, 0x00, 0x00,                                 // version, baker, build
		0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x35, 0x00, 0x00, 0x00,         // counts, strings at 53
		0x00, 0x00, 0x00, 0x00,                                                         // reserved
		0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                                 // type "A" x1
		0x0D, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, // block
		0x05, 0x00, 0x00, 0x00,                                                         // Z = 5
		0x01, 0x00, 0x00, 0x00, 0x01, 0x41};                                            // strings: "A"
}

TEST_F(BinarySerializer, WritesAndReadsTheByteExactFixtures)
{
	PBaseObjectFile file = File("one.hbo");
	file->SetGeneratorTag(HBO::Generator_Baker);
	A* a = New<A>(file.Get());
	a->SetFieldValue<s32>(2, 5);
	const Bytes bytes = Write(*file);
	EXPECT_EQ(bytes, kOneObjectFile);

	PBaseObjectFile loaded = Load(kOneObjectFile, "one_read.hbo");
	ASSERT_NE(loaded, nullptr);
	ASSERT_EQ(loaded->ObjectList().Count(), 1u);
	EXPECT_EQ(loaded->ObjectList()[0]->GetField<s32>(2), 5);
	EXPECT_EQ(loaded->ObjectList()[0]->GetField<s32>(0), 0);
	EXPECT_EQ(loaded->GeneratorTag(), (u32)HBO::Generator_Baker);

	// The empty file: 32 bytes, a warning about the empty pool, no objects.
	PBaseObjectFile empty = File("empty.hbo");
	const Bytes emptyBytes = Write(*empty);
	ASSERT_EQ(emptyBytes.size(), 32u);
	EXPECT_EQ(emptyBytes[20], 28u);
	EXPECT_EQ(emptyBytes[12] | emptyBytes[16] | emptyBytes[28], 0);
	const SRead read = Read(emptyBytes);
	EXPECT_TRUE(read.m_Ok);
	EXPECT_EQ(read.m_ObjectCount, 0u);
	ASSERT_EQ(read.m_Warnings.size(), 1u);
	EXPECT_EQ(read.m_Warnings[0], "Binary loader: Possibly corrupt file: suspicious memory pool size: 0 bytes");

	// A stream at its end reads nothing and succeeds.
	EXPECT_TRUE(Read(Bytes()).m_Ok);
}

TEST_F(BinarySerializer, VersionBytesScoreAndProbe)
{
	struct SCase
	{
		u8 m_Byte;
		u32 m_Score;
		bool m_Reads;
	};
	const SCase cases[] = {{202, 1000, true}, {169, 1000, false}, {200, 1000, false}, {201, 1000, false},
						   {69, 1000, false},  {105, 1000, false}, {203, 0, false},    {0, 0, false}};
	for (const SCase& c : cases)
	{
		Bytes bytes = kOneObjectFile;
		bytes[3] = c.m_Byte;
		HBO::CSerializerBinary serializer;
		HBO::CConstMemoryStream stream(bytes.data(), (u32)bytes.size());
		stream.Seek(7, CStreamReadOnly::SeekSet);
		EXPECT_EQ(serializer.CanReadFile(stream), c.m_Score) << (int)c.m_Byte;
		EXPECT_EQ(stream.Tell(), 7u);
		stream.Seek(0, CStreamReadOnly::SeekSet);
		u32 serializerVersion = 99, generator = 99;
		SEngineVersion version(5);
		EXPECT_EQ(HBO::CSerializerBinary::TryReadHeaderInfo(stream, serializerVersion, version, generator), c.m_Reads);
		EXPECT_EQ(stream.Tell(), 0u);
		EXPECT_EQ(serializerVersion, c.m_Score != 0 ? (u32)c.m_Byte : 0u);
		EXPECT_EQ(version, c.m_Reads ? SEngineVersion(2, 18, 6, 20573) : SEngineVersion());
		EXPECT_EQ(generator, c.m_Reads ? (u32)HBO::Generator_Baker : 0u);
		if (c.m_Score != 0 && !c.m_Reads)
		{
			const SRead read = Read(bytes);
			EXPECT_FALSE(read.m_Ok);
			ASSERT_FALSE(read.m_Errors.empty());
			EXPECT_EQ(read.m_Errors[0], "Binary loader: Please rebake your assets: Trying to load old file");
		}
	}
	HBO::CSerializerBinary::SChunkInfos infos;
	HBO::CConstMemoryStream stream(kOneObjectFile.data(), (u32)kOneObjectFile.size());
	ASSERT_TRUE(HBO::CSerializerBinary::ReadFileChunkInfos(stream, infos, HBO::CSerializerBinary::Flags_ReadStringTable));
	EXPECT_EQ(infos.m_StringTableCount, 1u);
	EXPECT_EQ(infos.m_StringTableSizeInBytes, 6u);
	EXPECT_EQ(infos.m_ObjectTypesCount, 1u);
	EXPECT_EQ(infos.m_ObjectTypesSizeInBytes, 8u);
}

TEST_F(BinarySerializer, EveryFieldTypeRoundTripsBitExact)
{
	PBaseObjectFile file = File("all.hbo");
	CAllTypes* first = New<CAllTypes>(file.Get());
	CAllTypes* second = New<CAllTypes>(file.Get());
	CAllTypes* third = New<CAllTypes>(file.Get());
	FillAllTypes(first, second, third);

	bool ok = false;
	const Bytes bytes = Write(*file, &ok);
	ASSERT_TRUE(ok);
	// Third: only its localized string differs from the defaults: 13 + index + count + 5 entries.
	EXPECT_EQ(HBO::CSerializerBinary::SerializedSizeInBytes(*third, false, false), 13u + 2 + 4 + 5 * 8);

	CMessageStream messages;
	PBaseObjectFile loaded = Load(bytes, "all_read.hbo", &messages);
	ASSERT_NE(loaded, nullptr);
	ASSERT_EQ(loaded->ObjectList().Count(), 3u);
	const CBaseObject* objects[3] = {first, second, third};
	for (u32 o = 0; o < 3; ++o)
	{
		const CGuid different = FirstDifferentField(objects[o], loaded->ObjectList()[o].Get());
		EXPECT_FALSE(different.Valid()) << "object " << o << " field " << different.Get();
	}
	EXPECT_TRUE(HBOTesting::HoldsTheFilledLinks(loaded->ObjectList()));
	const CAllTypes* c0 = static_cast<const CAllTypes*>(loaded->ObjectList()[0].Get());
	EXPECT_EQ(c0->m_Named.Length(), 0u);
	// One shared string for one table entry.
	EXPECT_EQ(c0->m_S.Data(), static_cast<const CAllTypes*>(loaded->ObjectList()[1].Get())->m_S.Data());
	EXPECT_EQ(c0->m_SL.Count(), 0u) << "no mapping, although the default has one";
	EXPECT_EQ(c0->m_ASL[2].Count(), 5u);
	// Writing the read file again gives the same bytes.
	EXPECT_EQ(Write(*loaded), bytes);
	loaded->Unload();
}

TEST_F(BinarySerializer, AWriteThatCannotStoreALinkFails)
{
	PBaseObjectFile file = File("a.hbo");
	PBaseObjectFile other = File("b.hbo");
	CAllTypes* source = New<CAllTypes>(file.Get());
	CAllTypes* target = New<CAllTypes>(other.Get());
	source->SetFieldValue<HBO::CLink>(17, HBO::CLink(PBaseObject(target)));
	bool ok = true;
	Write(*file, &ok);
	EXPECT_FALSE(ok);
	file->Unload();
	other->Unload();
}

// Many distinct strings and links: one table entry per text in first-use order, every link
// to the right object, and the same bytes when the read file is written again.
TEST_F(BinarySerializer, ManyDistinctStringsAndLinksRoundTrip)
{
	const u32 count = 20000;
	PBaseObjectFile file = File("many.hbo");
	std::vector<CAllTypes*> objects;
	for (u32 i = 0; i < count; ++i)
	{
		CAllTypes* object = New<CAllTypes>(file.Get());
		object->m_S = CString(("name_" + std::to_string(i)).c_str());
		object->m_AS.PushBack(CString("shared"));
		if (i > 0)
			object->m_AS.PushBack(objects[i - 1]->m_S);
		objects.push_back(object);
	}
	// Each object links to the one before it; the first links forward to the last.
	for (u32 i = 0; i < count; ++i)
		objects[i]->SetFieldValue<HBO::CLink>(17, HBO::CLink(PBaseObject(objects[i == 0 ? count - 1 : i - 1])));

	HBO::CSerializerBinary serializer;
	CDynamicMemoryStream stream;
	CMessageStream messages;
	ASSERT_TRUE(serializer.WriteFile(stream, *file, messages, false));
	const Bytes bytes(stream.Buffer(), stream.Buffer() + stream.Tell());
	ASSERT_EQ(serializer.m_StringTable.Count(), count + 2);
	EXPECT_EQ(serializer.m_StringTable[0].m_Value, CStringView("CAllTypes"));
	EXPECT_EQ(serializer.m_StringTable[1].m_Value, CStringView("name_0"));
	EXPECT_EQ(serializer.m_StringTable[2].m_Value, CStringView("shared"));
	for (u32 i = 1; i < count; ++i)
		ASSERT_EQ(serializer.m_StringTable[i + 2].m_Value, objects[i]->m_S.View()) << i;

	PBaseObjectFile loaded = Load(bytes, "many_read.hbo");
	ASSERT_NE(loaded, nullptr);
	ASSERT_EQ(loaded->ObjectList().Count(), count);
	for (u32 i = 0; i < count; ++i)
	{
		const CAllTypes* object = static_cast<const CAllTypes*>(loaded->ObjectList()[i].Get());
		ASSERT_EQ(object->m_S, objects[i]->m_S) << i;
		ASSERT_EQ(object->m_AS.Count(), i > 0 ? 2u : 1u) << i;
		ASSERT_EQ(object->m_L.DataFeed(), loaded->ObjectList()[i == 0 ? count - 1 : i - 1]) << i;
		if (i > 0)
		{
			ASSERT_EQ(object->m_AS[1], objects[i - 1]->m_S) << i;
		}
	}
	EXPECT_EQ(Write(*loaded), bytes);
	loaded->Unload();
	file->Unload();
}

// The string index follows entries a read appended, and the object index of one written file
// is never used for the objects of another.
TEST_F(BinarySerializer, IndexesFollowTheTableAndTheFileWritten)
{
	{
		HBO::CSerializerBinary serializer;
		ASSERT_TRUE(Read(kOneObjectFile, serializer).m_Ok);
		EXPECT_EQ(serializer.RegisterString(CString("A")), 0u);
		EXPECT_EQ(serializer.RegisterString(CString("B")), 1u);
		EXPECT_EQ(serializer.RegisterString(CString("A")), 0u);
		EXPECT_EQ(serializer.m_StringTable.Count(), 2u);
	}

	PBaseObjectFile first = File("first.hbo");
	PBaseObjectFile second = File("second.hbo");
	New<CAllTypes>(first.Get());
	CAllTypes* target = New<CAllTypes>(first.Get());
	New<CAllTypes>(second.Get());
	CAllTypes* source = New<CAllTypes>(second.Get());
	source->SetFieldValue<HBO::CLink>(17, HBO::CLink(PBaseObject(source)));
	HBO::CSerializerBinary serializer;
	CDynamicMemoryStream stream;
	CMessageStream messages;
	ASSERT_TRUE(serializer.WriteFile(stream, *first, messages, false));
	EXPECT_EQ(serializer.ObjectIndexOf(first.Get()), nullptr) << "the index lives only while the file is written";
	// `source` is second in its own file (identifier 2), whatever the first file held.
	for (const bool viaSerializer : {true, false})
	{
		CDynamicMemoryStream linkStream;
		const HBO::CLink link{PBaseObject(source)};
		ASSERT_TRUE(viaSerializer ? HBO::WriteBinaryLink(&serializer, source, &linkStream, link)
								  : HBO::WriteBinaryLink(source, &linkStream, link));
		ASSERT_EQ(linkStream.Tell(), 4u);
		u32 id = 0;
		memcpy(&id, linkStream.Buffer(), 4);
		EXPECT_EQ(id, 2u);
		CDynamicMemoryStream outside;
		EXPECT_FALSE(HBO::WriteBinaryLink(&serializer, source, &outside, HBO::CLink(PBaseObject(target))));
	}
	first->Unload();
	second->Unload();
}

TEST_F(BinarySerializer, CorruptCountsFailWithoutLargeAllocations)
{
	// Offsets into the fixture.
	const size_t objectCount = 12, typeCount = 16, stringOffset = 20, typeEntryCount = 32, blockSize = 36,
				 fieldIndex = 47, stringCount = 53;
	struct SCase
	{
		const char* m_Name;
		size_t m_At;
		u32 m_Value;
	};
	const SCase cases[] = {
		{"huge object count", objectCount, 0xFFFFFFFFu},
		{"huge type count", typeCount, 0x20000000u},
		{"huge string count", stringCount, 0x7FFFFFFFu},
		{"string table past the end", stringOffset, 0xFFFFFFF0u},
		{"type entry counts more objects than blocks", typeEntryCount, 0x00100000u},
		{"zero objects in a type entry", typeEntryCount, 0},
		{"more blocks than the type table counts", objectCount, 2},
		{"unknown field index", fieldIndex, 0x0007},
		{"empty block", blockSize, 0},
	};
	for (const SCase& c : cases)
	{
		Bytes bytes = kOneObjectFile;
		if (c.m_At == fieldIndex)
		{
			bytes[c.m_At] = (u8)c.m_Value;
			bytes[c.m_At + 1] = 0;
		}
		else
			Put32(bytes, c.m_At, c.m_Value);
		if (c.m_At == objectCount && c.m_Value == 2)
		{
			// A second block of class A, with the string table moved behind it.
			const Bytes block(kOneObjectFile.begin() + 36, kOneObjectFile.begin() + 53);
			bytes.insert(bytes.begin() + 53, block.begin(), block.end());
			Put32(bytes, stringOffset, 70);
		}
		const SRead read = Read(bytes);
		EXPECT_FALSE(read.m_Ok) << c.m_Name;
		EXPECT_FALSE(read.m_Errors.empty()) << c.m_Name;
	}

	// Records out of index order: a repeated link record would release a raw identifier.
	{
		const Bytes head = {0x11, 0x0B, 0x00, 0xCA, 2, 18, 6, 1, 0x5D, 0x50, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 53, 0, 0, 0, 0, 0, 0, 0,
							0, 0, 0, 0, 1, 0, 0, 0};
		for (const u8 second : {17, 16})
		{
			Bytes bytes = head;
			const u8 block[] = {19, 0, 0, 0, 0x20, 0, 0, 0, 0, 2, 0, 17, 0, 1, 0, 0, 0, second, 0, 1, 0, 0, 0};
			bytes.insert(bytes.end(), block, block + sizeof(block));
			Put32(bytes, stringOffset, (u32)bytes.size());
			const u8 table[] = {1, 0, 0, 0, 9, 'C', 'A', 'l', 'l', 'T', 'y', 'p', 'e', 's'};
			bytes.insert(bytes.end(), table, table + sizeof(table));
			const SRead read = Read(bytes);
			EXPECT_FALSE(read.m_Ok) << (int)second;
			ASSERT_FALSE(read.m_Errors.empty());
			EXPECT_EQ(read.m_Errors[0], "Binary loader: Failed reading field " + std::to_string(second) + ", aborting.");
		}
	}

	// Every truncation of a good file fails cleanly.
	for (size_t n = 1; n < kOneObjectFile.size(); ++n)
		EXPECT_FALSE(Read(Bytes(kOneObjectFile.begin(), kOneObjectFile.begin() + n)).m_Ok) << n;
}

TEST_F(BinarySerializer, ArrayCountLimits)
{
	// One CAllTypes object with a record for field 20 (AI1): count, then the elements.
	auto make = [](u32 count, u32 elementsPresent) {
		Bytes b = {0x11, 0x0B, 0x00, 0xCA, 2, 18, 6, 1, 0x5D, 0x50, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
		const u8 entry[8] = {0, 0, 0, 0, 1, 0, 0, 0};
		b.insert(b.end(), entry, entry + 8);
		const u32 blockSize = 7 + 2 + 4 + elementsPresent * 4;
		Bytes block(4 + blockSize, 0);
		Put32(block, 0, blockSize);
		block[4] = 0x20;
		block[9] = 1;
		block[11] = 20;
		Put32(block, 13, count);
		b.insert(b.end(), block.begin(), block.end());
		const u32 strings = (u32)b.size();
		Put32(b, 20, strings);
		const u8 table[] = {1, 0, 0, 0, 9, 'C', 'A', 'l', 'l', 'T', 'y', 'p', 'e', 's'};
		b.insert(b.end(), table, table + sizeof(table));
		return b;
	};
	EXPECT_TRUE(Read(make(3, 3)).m_Ok);
	EXPECT_TRUE(Read(make(0xFFFFFE, 0xFFFFFE)).m_Ok);
	EXPECT_FALSE(Read(make(0xFFFFFF, 0xFFFFFF)).m_Ok);
	// A count larger than what the file holds fails before the array grows.
	EXPECT_FALSE(Read(make(0xFFFFFE, 2)).m_Ok);
}

namespace
{
	// The 16-bit and localized string kinds alone, for byte-exact fixtures.
	const Bytes kTextsFile = {
		0x11, 0x0B, 0x00, 0xCA,                                                         // magic
		0x02, 0x12, 0x06, 0x01, 0x5D, 0x50, 0x00, 0x00,                                 // version, baker, build
		0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4B, 0x00, 0x00, 0x00,         // counts, strings at 75
		0x00, 0x00, 0x00, 0x00,                                                         // reserved
		0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                                 // type "Loc" x1
		0x23, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,             // block, 2 records
		0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                                             // U = "Hi"
		0x01, 0x00, 0x02, 0x00, 0x00, 0x00,                                             // L: 2 entries
		0x67, 0x6E, 0x65, 0x00, 0x01, 0x00, 0x00, 0x00,                                 //   eng "Hi"
		0x61, 0x72, 0x66, 0x00, 0x02, 0x00, 0x00, 0x00,                                 //   fra "Salut"
		0x03, 0x00, 0x00, 0x00, 0x03, 'L', 'o', 'c', 0x02, 'H', 'i', 0x05, 'S', 'a', 'l', 'u', 't'};
	const size_t kTextsLocalizedCount = 59;
}

namespace QuarzelFX
{
	namespace BinTest
	{
		class Loc : public CBaseObject
		{
			HBO_CLASS(Loc, CBaseObject);

		public:
			HBO_MEMBER(CStringUnicode, U);
			HBO_MEMBER(CStringLocalized, L);
		};
		HBO_CLASS_DEFINITION_BEGIN(Loc)
			HBO_FIELD(U);
			HBO_FIELD(L);
		HBO_CLASS_DEFINITION_END
	}
}

class BinaryTexts : public BinarySerializer
{
protected:
	static void SetUpTestSuite() { ASSERT_TRUE(Loc::RegisterHandler()); }
	static void TearDownTestSuite() { Loc::UnregisterHandler(); }

	// kTextsFile with a localized string of `count` entries of which `present` are in the file:
	// every entry but the last has an empty text, the last one is "Hi".
	static Bytes WithEntries(u32 count, u32 present)
	{
		Bytes bytes(kTextsFile.begin(), kTextsFile.begin() + kTextsLocalizedCount);
		Put32(bytes, kTextsLocalizedCount - 4, count);
		for (u32 i = 0; i < present; ++i)
		{
			const u32 entry[2] = {i + 1, i + 1 == present ? 1u : 0xFFFFFFFFu};
			bytes.insert(bytes.end(), (const u8*)entry, (const u8*)entry + 8);
		}
		Put32(bytes, 36, (u32)bytes.size() - 40);
		Put32(bytes, 20, (u32)bytes.size());
		bytes.insert(bytes.end(), kTextsFile.end() - 17, kTextsFile.end());
		return bytes;
	}
};

TEST_F(BinaryTexts, TextsWriteAndReadByteExact)
{
	PBaseObjectFile file = File("texts.hbo");
	file->SetGeneratorTag(HBO::Generator_Baker);
	Loc* loc = New<Loc>(file.Get());
	loc->m_U = CStringUnicode::FromAscii("Hi");
	loc->m_L.Insert(CStringLocalized::MakeKey("fra"), CStringUnicode::FromAscii("Salut"));
	loc->m_L.Insert(CStringLocalized::kKeyEnglish, CStringUnicode::FromAscii("Hi"));
	EXPECT_EQ(Write(*file), kTextsFile);
	EXPECT_EQ(HBO::CSerializerBinary::SerializedSizeInBytes(*loc, false, false), 13u + 6 + 2 + 4 + 16);

	PBaseObjectFile loaded = Load(kTextsFile, "texts_read.hbo");
	ASSERT_NE(loaded, nullptr);
	ASSERT_EQ(loaded->ObjectList().Count(), 1u);
	const Loc* read = static_cast<const Loc*>(loaded->ObjectList()[0].Get());
	EXPECT_TRUE(read->m_U.Equals(loc->m_U));
	EXPECT_TRUE(read->m_L == loc->m_L);
	loaded->Unload();
	file->Unload();
}

TEST_F(BinaryTexts, ReaderLimitsAndTextDecoding)
{
	struct SCase
	{
		const char* m_What;
		Bytes m_Bytes;
		bool m_Ok;
		u32 m_Mappings;
	};
	Bytes unknownString = kTextsFile;
	Put32(unknownString, 49, 3); // U references past the table
	Bytes badKeyString = kTextsFile;
	Put32(badKeyString, 71, 7);  // fra references past the table
	// Duplicate languages: the later text wins, as with CStringLocalized::Insert.
	Bytes duplicate = kTextsFile;
	Put32(duplicate, 67, CStringLocalized::kKeyEnglish);
	const SCase cases[] = {
		{"17575 entries", WithEntries(17575, 17575), true, 1},
		{"17576 entries", WithEntries(17576, 17576), false, 0},
		{"count beyond the file", WithEntries(17575, 3), false, 0},
		{"no entry", WithEntries(0, 0), true, 0},
		{"text past the table", unknownString, false, 0},
		{"localized text past the table", badKeyString, false, 0},
		{"duplicate language", duplicate, true, 1},
	};
	for (const SCase& c : cases)
	{
		CMessageStream messages;
		PBaseObjectFile loaded = Load(c.m_Bytes, "limits.hbo", &messages);
		EXPECT_EQ(loaded != nullptr, c.m_Ok) << c.m_What;
		if (loaded == nullptr)
		{
			EXPECT_FALSE(Read(c.m_Bytes).m_Errors.empty()) << c.m_What;
			continue;
		}
		const Loc* read = static_cast<const Loc*>(loaded->ObjectList()[0].Get());
		EXPECT_EQ(read->m_L.Count(), c.m_Mappings) << c.m_What;
		loaded->Unload();
	}

	// Texts: the first zero ends a text, whether a zero byte or an overlong encoded zero;
	// invalid UTF-8 gives an empty text.
	struct STextCase
	{
		std::vector<u8> m_Utf8;
		std::vector<u16> m_Units;
	};
	const STextCase texts[] = {
		{{'H', 'i'}, {'H', 'i'}},
		{{0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80}, {0xE9, 0xD83D, 0xDE00}},
		{{'a', 0x00, 'b'}, {'a'}},
		{{'a', 0xC0, 0x80, 'b'}, {'a'}},
		{{0xC0, 0x80, 'b'}, {}},
		{{'a', 0xFF}, {}},
	};
	for (const STextCase& t : texts)
	{
		Bytes bytes(kTextsFile.begin(), kTextsFile.end() - 17);
		const u8 table[] = {0x03, 0x00, 0x00, 0x00, 0x03, 'L', 'o', 'c', (u8)t.m_Utf8.size()};
		bytes.insert(bytes.end(), table, table + sizeof(table));
		bytes.insert(bytes.end(), t.m_Utf8.begin(), t.m_Utf8.end());
		const u8 salut[] = {0x05, 'S', 'a', 'l', 'u', 't'};
		bytes.insert(bytes.end(), salut, salut + sizeof(salut));
		PBaseObjectFile loaded = Load(bytes, "text.hbo");
		ASSERT_NE(loaded, nullptr);
		const Loc* read = static_cast<const Loc*>(loaded->ObjectList()[0].Get());
		const std::vector<u16> units(read->m_U.Data(), read->m_U.Data() + read->m_U.Length());
		EXPECT_EQ(units, t.m_Units) << t.m_Utf8.size();
		loaded->Unload();
	}
}

TEST_F(BinaryTexts, WriterRefusesWhatCannotBeReadBack)
{
	struct SCase
	{
		const char* m_What;
		std::function<void(Loc*)> m_Set;
		bool m_Ok;
	};
	const u16 lone[] = {'a', 0xD800, 'b', 0};
	// The most languages a file holds.
	CStringLocalized most;
	const CStringUnicode x = CStringUnicode::FromAscii("x");
	for (u32 k = 1; k <= 17575; ++k)
		most.Insert(k, x);
	const SCase cases[] = {
		{"17575 languages", [&](Loc* loc) { loc->m_L = most; }, true},
		{"17576 languages", [&](Loc* loc) {
			 loc->m_L = most;
			 loc->m_L.Insert(17576, x);
		 }, false},
		{"unpaired high surrogate", [&](Loc* loc) { loc->m_U = CStringUnicode::FromUTF16(lone); }, false},
		{"unpaired high surrogate in a localized text", [&](Loc* loc) {
			 loc->m_L.Insert(CStringLocalized::kKeyEnglish, CStringUnicode::FromUTF16(lone));
		 }, false},
	};
	for (const SCase& c : cases)
	{
		PBaseObjectFile file = File("refused.hbo");
		c.m_Set(New<Loc>(file.Get()));
		bool ok = !c.m_Ok;
		CMessageStream messages;
		const Bytes bytes = Write(*file, &ok, &messages);
		EXPECT_EQ(ok, c.m_Ok) << c.m_What;
		if (!ok)
		{
			EXPECT_FALSE(messages.Messages().Empty()) << c.m_What;
		}
		file->Unload();
	}
}
