// Fuzz target: text object files are written by hand and by tools, so any input
// must read or fail cleanly: no out-of-bounds access (libFuzzer's copy of the
// input ends at its last byte, with no terminator), no leak, no allocation far
// beyond the input's size. A file that reads must write back as text, read
// again, and write the same text a second time. The same bytes are also parsed
// as the value of every field of a fresh object, as pasting a field value does.
#include "hbo_fuzz_classes.h"
#include "qz_base_object/hbo_serializer_text.h"
#include "qz_base_object/hbo_serializer_text_read.h"
#include "kr_messages.h"
#include "kr_streams.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <stdint.h>
#include <stdlib.h>

#include <string>

namespace QuarzelFX
{
	namespace FuzzClasses
	{
		enum EOp : u32
		{
			Op_AddSub = 1,
			Op_Add = 2,
		};

		// Named values of several kinds.
		class CNamed : public CBaseObject
		{
			HBO_CLASS(CNamed, CBaseObject);

		public:
			HBO_MEMBER(EOp, Op);
			HBO_MEMBER(u32, Mask);
			HBO_MEMBER(CString, Mode);
			HBO_MEMBER(CFloat2, Point);
			HBO_MEMBER(HBO::TFieldArray<u32>, Ops);
		};
		HBO_CLASS_DEFINITION_BEGIN(CNamed)
			using namespace HBO::Properties;
			HBO_FIELD(Op)[GTT("AddSub", Op_AddSub), GTT("Add", Op_Add)];
			HBO_FIELD(Mask)[GTT("Low", 1u), GTT("High", 2u), Caracs(HBO::Caracs_BitMask)];
			HBO_FIELD(Mode)[GTT("Fast", "fast"), GTT("Slow", "slow")];
			HBO_FIELD(Point)[GTT("Origin", CFloat2(0.0f, 0.0f)), GTT("Unit", CFloat2(1.0f, 1.0f))];
			HBO_FIELD(Ops)[GTT("One", 1u), GTT("Two", 2u)];
		HBO_CLASS_DEFINITION_END
	}
}

using namespace QuarzelFX;

namespace
{
	// The file written as text; aborts when the write fails.
	std::string WriteText(const CBaseObjectFile& file)
	{
		HBO::CSerializerText serializer;
		CDynamicMemoryStream stream;
		CMessageStream messages;
		if (!serializer.WriteFile(stream, file, messages, false))
			abort();
		return std::string(reinterpret_cast<const char*>(stream.Buffer()), (size_t)stream.Tell());
	}

	bool RegisterNamed() { return FuzzClasses::CNamed::RegisterHandler(); }

	// Every field of a fresh object of `handler` takes the bytes as its value text.
	void ParseEveryField(const HBO::CHandler* handler, const char* text, u32 length, CMessageStream& messages)
	{
		PBaseObject object = handler->NewBareObject();
		if (object == nullptr)
			abort();
		for (u32 f = 0; f < object->FieldCount(); ++f)
			HBO::ParseField(object.Get(), f, text, length, 0, messages);
		HBO::CInternals::Unlinked_RawClearAllLinks(TMemoryView<const PBaseObject>(&object, 1));
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 0xFFFFFu)
		return 0;
	HBO::CContext* context = FuzzClasses::StartFuzzing(&RegisterNamed);
	CMessageStream messages;
	HBO::CConstMemoryStream stream(data, (u32)size);
	PBaseObjectFile file = context->LoadFileFromStream(stream, CString("fuzz.pkfx"), true, &messages);
	if (file != nullptr && !file->ObjectList().Empty())
	{
		const std::string first = WriteText(*file);
		HBO::CConstMemoryStream again(first.data(), (u32)first.size());
		PBaseObjectFile reread = context->LoadFileFromStream(again, CString("fuzz_again.pkfx"), true, &messages);
		if (reread == nullptr || reread->ObjectList().Count() != file->ObjectList().Count() || WriteText(*reread) != first)
			abort();
		reread->Unload();
	}
	if (file != nullptr)
		file->Unload();

	const char* text = reinterpret_cast<const char*>(data);
	ParseEveryField(FuzzClasses::CAllTypes::m_Handler, text, (u32)size, messages);
	ParseEveryField(FuzzClasses::CNamed::m_Handler, text, (u32)size, messages);
	messages.Clear();
	return 0;
}
