//----------------------------------------------------------------------------
// hbo_fuzz_classes.h - the reflected classes the object-file fuzz targets read
// into: a small class of three integers and one field of every stored type.
// Each fuzz target is its own program and starts the libraries and registers
// the classes at its first input (StartFuzzing).
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_context.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <stdlib.h>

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
			HBO_MEMBER(CStringUnicode, SU);
			HBO_MEMBER(CStringLocalized, SL);
			HBO_MEMBER(HBO::TFieldArray<CStringUnicode>, ASU);
			HBO_MEMBER(HBO::TFieldArray<CStringLocalized>, ASL);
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
			HBO_FIELD(SU);
			HBO_FIELD(SL)[HBO::Properties::DefaultValue(CStringLocalized::kKeyEnglish, L"default")];
			HBO_FIELD(ASU);
			HBO_FIELD(ASL);
		HBO_CLASS_DEFINITION_END

		// The kernel (whose character tables the text reader needs), the base-object library
		// and the classes above, once; then `registerMore` for a target's own classes. The
		// context every input loads into.
		inline HBO::CContext* StartFuzzing(bool (*registerMore)() = nullptr)
		{
			static HBO::CContext* context = nullptr;
			if (context == nullptr)
			{
				if (!TQZLibrary<CQZKernelBase>::Startup(CQZKernelBase::Config(0x100000)) ||
					!TQZLibrary<CQZBaseObjectBase>::Startup(CQZBaseObjectBase::Config()) || !A::RegisterHandler() ||
					!CAllTypes::RegisterHandler() || (registerMore != nullptr && !registerMore()))
					abort();
				context = QZ_NEW(HBO::CContext)(nullptr);
			}
			return context;
		}
	}
}
