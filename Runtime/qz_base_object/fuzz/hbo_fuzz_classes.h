//----------------------------------------------------------------------------
// hbo_fuzz_classes.h - start-up of the object-file fuzz targets and the classes
// they read into (the shared test classes, hbo_all_types.h).
// Each fuzz target is its own program and starts the libraries and registers
// the classes at its first input (StartFuzzing).
//----------------------------------------------------------------------------
#pragma once

#include "../testing/hbo_all_types.h"
#include "qz_base_object/hbo_context.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <stdlib.h>

namespace QuarzelFX
{
	namespace FuzzClasses
	{
		using HBOTesting::A;
		using HBOTesting::CAllTypes;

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
