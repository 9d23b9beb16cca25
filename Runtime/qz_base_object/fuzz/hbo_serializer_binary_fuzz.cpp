// Fuzz target: binary object files come from packs and from the engine. Any
// input must read or fail cleanly: no out-of-bounds access, no leak, no
// allocation far beyond the input's size. A file that reads must write back
// and read again to the same bytes.
#include "hbo_fuzz_classes.h"
#include "qz_base_object/hbo_serializer_binary.h"
#include "kr_messages.h"
#include "kr_streams.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

using namespace QuarzelFX;

namespace
{
	bool WriteFile(const CBaseObjectFile& file, CDynamicMemoryStream& out)
	{
		HBO::CSerializerBinary serializer;
		CMessageStream messages;
		return serializer.WriteFile(out, file, messages, false);
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 0xFFFFFu)
		return 0;
	HBO::CContext* context = FuzzClasses::StartFuzzing();
	CMessageStream messages;
	HBO::CConstMemoryStream stream(data, (u32)size);
	PBaseObjectFile file = context->LoadFileFromStream(stream, CString("fuzz.hbo"), true, &messages);
	if (file != nullptr && !file->ObjectList().Empty())
	{
		CDynamicMemoryStream first;
		if (!WriteFile(*file, first))
			abort();
		u32 firstSize = 0;
		void* firstBytes = first.ExportDataAndClose(firstSize);
		HBO::CConstMemoryStream again(firstBytes, firstSize);
		PBaseObjectFile reread = context->LoadFileFromStream(again, CString("fuzz_again.hbo"), true, &messages);
		if (reread == nullptr)
			abort();
		CDynamicMemoryStream second;
		if (!WriteFile(*reread, second))
			abort();
		if (second.Tell() != firstSize || memcmp(second.Buffer(), firstBytes, firstSize) != 0)
			abort();
		reread->Unload();
		Mem::_RawFree(firstBytes);
	}
	if (file != nullptr)
		file->Unload();
	return 0;
}
