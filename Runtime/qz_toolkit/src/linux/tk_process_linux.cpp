//----------------------------------------------------------------------------
// tk_process_linux.cpp - child start with fork and execvp: the child searches
// PATH and inherits the environment and the standard streams.
//----------------------------------------------------------------------------
#include "qz_toolkit/tk_process.h"

#include "layer_0/kr_mem/kr_mem.h"

#include <stdlib.h>
#include <unistd.h>

namespace QuarzelFX
{
	bool CProcess::Start(const CString& program, const TMemoryView<const CString>& args, bool unused)
	{
		QZ_UNUSED(unused);
		if (m_Child != nullptr || program.Length() == 0)
			return false;
		SChild* child = (SChild*)QZ_MALLOC(sizeof(SChild));
		if (child == nullptr)
			return false;
		child->m_Pid = 0;
		child->m_Status = 0;
		child->m_Reaped = false;
		// program, the arguments, a null entry: the strings stay alive in the callers' CStrings.
		const u64 count = (u64)args.Count() + 2;
		const char** argv = (const char**)QZ_MALLOC(count * sizeof(char*));
		if (argv == nullptr)
		{
			QZ_FREE(child);
			return false;
		}
		argv[0] = program.Data();
		for (u32 i = 0; i < args.Count(); ++i)
			argv[i + 1] = args[i].Length() > 0 ? args[i].Data() : ""; // an empty CString has no characters
		argv[count - 1] = nullptr;

		const pid_t pid = fork();
		if (pid == 0)
		{
			execvp(argv[0], (char* const*)argv);
			abort();
		}
		QZ_FREE(argv);
		if (pid < 0)
		{
			QZ_FREE(child);
			return false;
		}
		child->m_Pid = (s32)pid;
		m_Child = child;
		return true;
	}
}
