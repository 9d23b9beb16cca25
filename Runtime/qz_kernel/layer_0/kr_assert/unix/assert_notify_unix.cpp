//----------------------------------------------------------------------------
// assert_notify_unix.cpp - terminal test and debugger trap of the assert handler.
//----------------------------------------------------------------------------
#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_assert/kr_assert_internal.h"

#include <signal.h>
#include <unistd.h>

namespace QuarzelFX
{
	bool Assert::Internal::StdinIsTerminal() { return isatty(STDIN_FILENO) != 0; }

	void Assert::Break() { raise(SIGTRAP); }
}
