//----------------------------------------------------------------------------
// hbo_serializer_text_file_write.cpp - the text serializer object and the
// writing of whole files: version line, generator line, object blocks.
//----------------------------------------------------------------------------
#include "hb_serializer_text/hbo_serializer_text_helpers_write.h"
#include "qz_base_object/hbo_file.h"
#include "qz_base_object/hbo_stats.h"

#include "kr_messages.h"
#include "kr_version.h"
#include "layer_0/kr_buffer/kr_native_string_utils.h"
#include "layer_1/kr_profiler/kr_profiler.h"

namespace QuarzelFX
{
	namespace HBO
	{
		namespace
		{
			constexpr Profiler::SColor kProfilerColor = {0.2f, 0.6f, 0.9f, 1.0f};
		}

		CSerializerText::~CSerializerText() {}

		ISerializer* CSerializerText::New()
		{
			return QZ_NEW(CSerializerText)();
		}

		bool CSerializerText::WriteFile(CStream& streamOut, const CBaseObjectFile& file, CMessageStream& outMessages,
										bool forceDefaultWrites)
		{
			QZ_PROFILER_SCOPE("WriteFile", kProfilerColor, 0);
			++Stats()->m_FilesTxtWritten;
			CScopedStatTimer timer(Stats()->m_TextWriteTimeInMicroseconds);

			const u32 key = BuildInfo().m_Version.m_Key;
			char line[64];
			u32 length = SNativeStringUtils::SPrintf(line, "Version = %d.%d.%d.%d;\n", (int)(key >> 29),
													 (int)((key >> 24) & 31), (int)((key >> 18) & 63),
													 (int)(key & 262143));
			if (!Internal::WriteBytesToStream(line, length, streamOut))
				return false;
			const u32 generator = file.GeneratorTag();
			if (generator == Generator_Editor || generator == Generator_Baker)
			{
				length = SNativeStringUtils::SPrintf(line, "Generator = %s;\n",
													 generator == Generator_Editor ? "EDITOR" : "BAKER");
				if (!Internal::WriteBytesToStream(line, length, streamOut))
					return false;
			}
			bool ok = true;
			const TArray<PBaseObject>& objects = file.ObjectList();
			for (u32 i = 0; i < objects.Count(); ++i)
			{
				// A file missing an object or a field would silently lose data when read back.
				if (objects[i] != nullptr &&
					!Internal::_WriteObject(*this, streamOut, *objects[i], outMessages, forceDefaultWrites, &file))
					ok = false;
			}
			return ok;
		}
	}
}
