// Fuzz target: binary object files come from packs and from the engine. Any
// input must read or fail cleanly: no out-of-bounds access, no leak, no
// allocation far beyond the input's size. A file that reads must write back
// and read again to the same bytes.
#include "qz_base_object/hbo_context.h"
#include "qz_base_object/hbo_serializer_binary.h"
#include "kr_messages.h"
#include "kr_streams.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace QuarzelFX
{
	namespace FuzzClasses
	{
		class A : public CBaseObject
		{
			HBO_CLASS(A, CBaseObject);

		public:
			HBO_MEMBER(s32, X);
			HBO_MEMBER(s32, Y);
			HBO_MEMBER(s32, Z);
		};
		HBO_CLASS_DEFINITION_BEGIN(A)
			HBO_FIELD(X);
			HBO_FIELD(Y);
			HBO_FIELD(Z);
		HBO_CLASS_DEFINITION_END

		class CAllTypes : public CBaseObject
		{
			HBO_CLASS(CAllTypes, CBaseObject);

		public:
			HBO_MEMBER(CString, S);
			HBO_MEMBER(bool, B1);
			HBO_MEMBER(CBool2, B2);
			HBO_MEMBER(CBool3, B3);
			HBO_MEMBER(CBool4, B4);
			HBO_MEMBER(s32, I1);
			HBO_MEMBER(CInt2, I2);
			HBO_MEMBER(CInt3, I3);
			HBO_MEMBER(CInt4, I4);
			HBO_MEMBER(u32, U1);
			HBO_MEMBER(CUint2, U2);
			HBO_MEMBER(CUint3, U3);
			HBO_MEMBER(CUint4, U4);
			HBO_MEMBER(float, F1);
			HBO_MEMBER(CFloat2, F2);
			HBO_MEMBER(CFloat3, F3);
			HBO_MEMBER(CFloat4, F4);
			HBO_MEMBER(HBO::CLink, L);
			HBO_MEMBER(HBO::TFieldArray<CString>, AS);
			HBO_MEMBER(HBO::TFieldArray<CBool3>, AB3);
			HBO_MEMBER(HBO::TFieldArray<s32>, AI1);
			HBO_MEMBER(HBO::TFieldArray<CUint4>, AU4);
			HBO_MEMBER(HBO::TFieldArray<float>, AF1);
			HBO_MEMBER(HBO::TFieldArray<CFloat3>, AF3);
			HBO_MEMBER(HBO::TFieldArray<HBO::CLink>, AL);
			HBO_MEMBER(CString, Named);
		};
		HBO_CLASS_DEFINITION_BEGIN(CAllTypes)
			HBO_FIELD(S);
			HBO_FIELD(B1);
			HBO_FIELD(B2);
			HBO_FIELD(B3);
			HBO_FIELD(B4);
			HBO_FIELD(I1);
			HBO_FIELD(I2);
			HBO_FIELD(I3);
			HBO_FIELD(I4);
			HBO_FIELD(U1);
			HBO_FIELD(U2);
			HBO_FIELD(U3);
			HBO_FIELD(U4);
			HBO_FIELD(F1)[HBO::Properties::DefaultValue(1.0f)];
			HBO_FIELD(F2);
			HBO_FIELD(F3);
			HBO_FIELD(F4);
			HBO_FIELD(L);
			HBO_FIELD(AS);
			HBO_FIELD(AB3);
			HBO_FIELD(AI1);
			HBO_FIELD(AU4);
			HBO_FIELD(AF1);
			HBO_FIELD(AF3);
			HBO_FIELD(AL);
			HBO_FIELD(Named)[HBO::Properties::DefaultValue(CString("default"))];
		HBO_CLASS_DEFINITION_END
	}
}

using namespace QuarzelFX;

namespace
{
	HBO::CContext* Setup()
	{
		static HBO::CContext* context = nullptr;
		if (context == nullptr)
		{
			if (!TQZLibrary<CQZBaseObjectBase>::Startup(CQZBaseObjectBase::Config()) ||
				!FuzzClasses::A::RegisterHandler() || !FuzzClasses::CAllTypes::RegisterHandler())
				abort();
			context = QZ_NEW(HBO::CContext)(nullptr);
		}
		return context;
	}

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
	HBO::CContext* context = Setup();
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
