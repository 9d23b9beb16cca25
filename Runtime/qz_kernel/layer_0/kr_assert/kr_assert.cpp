//----------------------------------------------------------------------------
// kr_assert.cpp - assertion reporting: the installed catcher, or the kernel's
// handler on the standard error stream.
//----------------------------------------------------------------------------
#include "kr_assert.h"

#include <signal.h>
#include <stdio.h>

namespace QuarzelFX
{
	namespace
	{
		Assert::CbCatcher g_Catcher = nullptr;

		Assert::EResult DefaultHandler(const char* file, const char* function, int line, const char* failed,
									   const char* expanded, const char* message)
		{
			fprintf(stderr,
					"QuarzelFX Assertion Failed:\n%s(%d)\n\t%s(...)\n\nMessage:  %s\nFailed:   %s\nExpanded: %s\n",
					file, line, function, message, failed, expanded);
			fprintf(stderr, "Skipping assert...\n");
			return Assert::Result_Skip;
		}
	}

	void Assert::SetCatcher(CbCatcher catcher) { g_Catcher = catcher; }

	Assert::CbCatcher Assert::Catcher() { return g_Catcher; }

	Assert::EResult Assert::EvalAssert(const char* file, const char* function, int line, const char* failed,
									   const char* expanded, const char* message)
	{
		if (g_Catcher != nullptr)
			return g_Catcher(file, function, line, failed, expanded, message);
		return DefaultHandler(file, function, line, failed, expanded, message);
	}

	Assert::EResult Assert::EvalAssertFormat(const char* file, const char* function, int line, const char* failed,
											 const char* expanded, const char* format, ...)
	{
		char buffer[256];
		va_list args;
		va_start(args, format);
		vsnprintf(buffer, sizeof(buffer), format, args);
		va_end(args);
		return EvalAssert(file, function, line, failed, expanded, buffer);
	}

	bool Assert::VerifyAssertFalse_Breaks(bool& ignored, const char* file, const char* function, int line,
										  const char* failed, const char* expanded, const char* message)
	{
		if (ignored)
			return false;
		const EResult result = EvalAssert(file, function, line, failed, expanded, message);
		if (result == Result_Ignore)
			ignored = true;
		return result == Result_Break;
	}

	bool Assert::VerifyAssertFalseFormat_Breaks(bool& ignored, const char* file, const char* function, int line,
												const char* failed, const char* expanded, const char* format, ...)
	{
		if (ignored)
			return false;
		char buffer[256];
		va_list args;
		va_start(args, format);
		vsnprintf(buffer, sizeof(buffer), format, args);
		va_end(args);
		buffer[sizeof(buffer) - 1] = 0;
		const EResult result = EvalAssert(file, function, line, failed, expanded, buffer);
		if (result == Result_Ignore)
			ignored = true;
		return result == Result_Break;
	}

	void Assert::Break() { raise(SIGTRAP); }
}
