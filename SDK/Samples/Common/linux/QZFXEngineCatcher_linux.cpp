//----------------------------------------------------------------------------
// QZFXEngineCatcher_linux.cpp - the catcher of the engine start-up on Linux.
// There is no native dialog to ask with here, and a prompt on the terminal
// would stall the engine's game thread on an input nobody watches: failed
// assertions are logged and ignored from then on.
//----------------------------------------------------------------------------
#include "QZFXRuntimeStartup.h"

namespace QZFX
{
	QuarzelFX::Assert::CbCatcher EngineAssertCatcher() { return &AssertCatcher_LogOnly; }
}
