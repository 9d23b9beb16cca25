//----------------------------------------------------------------------------
// hbo_stats.cpp - load and save statistics and their report.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_stats.h"
#include "qz_base_object/hbo_types.h"
#include "layer_0/kr_log/kr_log.h"

namespace QuarzelFX
{
	namespace HBO
	{
		namespace
		{
			CStats g_Stats;
		}

		CStats* Stats() { return &g_Stats; }

		void CStats::Reset()
		{
			for (Timer* t : {&m_LoadTimeInMicroseconds, &m_SaveTimeInMicroseconds, &m_TextReadTimeInMicroseconds,
							 &m_TextReadFieldsTimeInMicroseconds, &m_TextWriteTimeInMicroseconds,
							 &m_BinaryReadTimeInMicroseconds, &m_BinaryReadFieldsTimeInMicroseconds,
							 &m_BinaryReadStringsTimeInMicroseconds, &m_BinaryWriteTimeInMicroseconds,
							 &m_BinaryWriteStringsTimeInMicroseconds, &m_LinkTimeInMicroseconds,
							 &m_UnlinkTimeInMicroseconds, &m_VirtualLinkTimeInMicroseconds})
				t->exchange(0);
			for (Counter* c : {&m_FilesLoaded, &m_FilesSaved, &m_FilesTxtRead, &m_FilesTxtWritten, &m_FilesBinRead,
							   &m_FilesBinWritten, &m_ObjectsLoaded, &m_ObjectsSaved})
				c->exchange(0);
		}

		CString _StatLog_PrintTiming(const char* name, u32 count, u64 baseTiming)
		{
			if (count >= 2)
				return CString::Format("  %14s : %9d us (avg: %.3f ms)\n", name, (s32)baseTiming,
									   (double)((float)baseTiming * 0.001f / (float)count));
			if (count != 0 || baseTiming != 0)
				return CString::Format("  %14s : %9d us\n", name, (s32)baseTiming);
			return CString::Format("  %14s :       ---\n", name);
		}

		CString CStats::BuildReport() const
		{
			CString text = CString::Format("Global:\n  %14s : %9d (%d Txt, %d Bin, %d Obj)\n  %14s : %9d (%d Txt, %d Bin, %d Obj)\n",
										   "Loaded files", (s32)m_FilesLoaded.load(), (s32)m_FilesTxtRead.load(),
										   (s32)m_FilesBinRead.load(), (s32)m_ObjectsLoaded.load(), "Saved files",
										   (s32)m_FilesSaved.load(), (s32)m_FilesTxtWritten.load(),
										   (s32)m_FilesBinWritten.load(), (s32)m_ObjectsSaved.load());
			text += "Timings:\n";
			const struct
			{
				const char* m_Name;
				const Timer* m_Timer;
				const Counter* m_Count;
			} lines[] = {
				{"Load", &m_LoadTimeInMicroseconds, &m_FilesLoaded},
				{"Save", &m_SaveTimeInMicroseconds, &m_FilesSaved},
				{"Read (Txt)", &m_TextReadTimeInMicroseconds, &m_FilesTxtRead},
				{"FldRead (Txt)", &m_TextReadFieldsTimeInMicroseconds, &m_FilesTxtRead},
				{"Write (Txt)", &m_TextWriteTimeInMicroseconds, &m_FilesTxtWritten},
				{"Read (Bin)", &m_BinaryReadTimeInMicroseconds, &m_FilesBinRead},
				{"FldRead (Bin)", &m_BinaryReadFieldsTimeInMicroseconds, &m_FilesBinRead},
				{"StrRead (Bin)", &m_BinaryReadStringsTimeInMicroseconds, &m_FilesBinRead},
				{"Write (Bin)", &m_BinaryWriteTimeInMicroseconds, &m_FilesBinWritten},
				{"StrWrite (Bin)", &m_BinaryWriteStringsTimeInMicroseconds, &m_FilesBinWritten},
				{"Link", &m_LinkTimeInMicroseconds, &m_FilesLoaded},
				{"Unlink", &m_UnlinkTimeInMicroseconds, &m_FilesLoaded},
				{"VirtLink", &m_VirtualLinkTimeInMicroseconds, &m_FilesLoaded},
			};
			for (const auto& line : lines)
				text += _StatLog_PrintTiming(line.m_Name, line.m_Count->load(), line.m_Timer->load());
			return text;
		}

		void CStats::Log() const
		{
			CLog::Log(CLog::Level_Info, g_LogModuleClass_BaseObject, "BaseObject file stats:\n%sEnd BaseObject file stats",
					  BuildReport().Data());
		}
	}
}
