//----------------------------------------------------------------------------
// kr_buffer_module.cpp - the two buffer kernel modules: BufferPreInit (before
// logging: the power-of-ten table) and Buffer (character tables, hexadecimal
// digit map, base64 pair table, block-skip table).
//----------------------------------------------------------------------------
#include "kr_main.h"
#include "layer_0/kr_buffer/kr_buffer_internals.h"
#include "layer_0/kr_log/kr_log.h"

namespace QuarzelFX
{
	u32 g_LogModuleClass_Buffer = CLog::kInvalidLogClass;

	namespace
	{
		bool BufferPreInitStart(const CQZKernelBase::Config&)
		{
			CBufferInternals::PRE_Startup();
			return true;
		}

		void BufferPreInitStop() { CBufferInternals::POST_Shutdown(); }

		bool BufferStart(const CQZKernelBase::Config&)
		{
			CBufferInternals::m_Started = true;
			if (!CBufferInternals::StartupCharset() || !CBufferInternals::StartupNumericScanner() ||
				!CBufferInternals::StartupBase64())
				return false;
			CBufferInternals::BuildFastBlockSkipLookup();
			return true;
		}

		void BufferStop() { CBufferInternals::ShutdownBase64(); }
	}

	CKernelBootableModule g_BootableModule_BufferPreInit(nullptr, nullptr, &BufferPreInitStart, &BufferPreInitStop);
	CKernelBootableModule g_BootableModule_Buffer("Kernel|Buffer", &g_LogModuleClass_Buffer, &BufferStart, &BufferStop);
}
