//----------------------------------------------------------------------------
// kr_buffer_internals.h - the tables built by the two buffer kernel modules.
// BufferPreInit (before logging) fills the power-of-ten table of the number
// scanner; Buffer fills the character tables, the hexadecimal digit map, the
// base64 pair table and the block-skip table.
// Threads: start-up and shutdown on the kernel's start-up thread; the tables
// are read-only in between.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

namespace QuarzelFX
{
	class CBufferInternals
	{
	public:
		// Work of the BufferPreInit module: fills m_Exp10Lookup and sets m_Started.
		static void PRE_Startup();
		// Clears m_Started.
		static void POST_Shutdown();

		// Work of the Buffer module, in this order; each returns false on failure.
		static bool StartupCharset();
		static bool StartupNumericScanner();
		static bool StartupBase64(); // allocates m_Base64EncodeLookup
		static void BuildFastBlockSkipLookup();
		static void ShutdownBase64();

		// 10^e as a float, e clamped to [-128, 127]; 0 below the smallest normal
		// float, the largest finite float above the largest one.
		static QZ_FORCEINLINE float GetExp10Safe(s32 e)
		{
			if (e < -128)
				e = -128;
			if (e > 127)
				e = 127;
			return m_Exp10Lookup[e + 128];
		}

		static bool m_Started;
		static float m_Exp10Lookup[256];     // entry i = 10^(i - 128)
		static u8 m_FastBlockSkipLookup[256]; // 255 for the bytes SkipBlock must look at
		static u16* m_Base64EncodeLookup;    // 4096 pairs of alphabet characters
	};

	// Value of each hexadecimal digit byte, 255 for every other byte.
	extern u8 pv_CBufferHexRemappingLookup[256];
}
