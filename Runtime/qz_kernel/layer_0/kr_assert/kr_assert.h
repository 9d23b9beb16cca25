//----------------------------------------------------------------------------
// kr_assert.h - assertions of the runtime.
// A failed assertion is reported to one replaceable catcher which answers
// break, ignore (this site, from now on) or skip (this occurrence).
// Threads: any thread; reports are serialised by the kernel handler.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

#include <stdarg.h>
#include <stdio.h>

namespace QuarzelFX
{
	namespace Assert
	{
		enum EResult
		{
			Result_Break = 0,
			Result_Ignore = 1,
			Result_Skip = 2,
		};

		// file, function, line, failed expression (as written), expanded expression, message
		typedef EResult (*CbCatcher)(const char* file, const char* function, int line, const char* failed,
									 const char* expanded, const char* message);

		void SetCatcher(CbCatcher catcher);
		CbCatcher Catcher();

		EResult EvalAssert(const char* file, const char* function, int line, const char* failed, const char* expanded,
						   const char* message);
		EResult EvalAssertFormat(const char* file, const char* function, int line, const char* failed,
								 const char* expanded, const char* format, ...) QZ_PRINTF_FORMAT(6, 7);

		// Return whether the caller must break; set `ignored` on Result_Ignore; return false
		// at once, reporting nothing, when `ignored` is already set.
		bool VerifyAssertFalse_Breaks(bool& ignored, const char* file, const char* function, int line,
									  const char* failed, const char* expanded, const char* message);
		bool VerifyAssertFalseFormat_Breaks(bool& ignored, const char* file, const char* function, int line,
											const char* failed, const char* expanded, const char* format, ...)
			QZ_PRINTF_FORMAT(7, 8);

		// Trap into the debugger (used on Result_Break).
		void Break();

		// A place (or, with m_Flags = Location_AnyPlace, an expression anywhere) whose reports
		// the prompting handler passes over. Texts are the literals of the assertion site and
		// are compared by address.
		struct SAssertLocation
		{
			enum EFlags : u32
			{
				Location_AnyPlace = 1,
			};
			const char* m_File;
			const char* m_Function;
			int m_Line;
			const char* m_Failed;
			u32 m_Flags;
		};

		// The kernel's own handler (used when no catcher is installed): serialised by a
		// process-wide lock; an assertion raised while one is handled prints
		// "!! Assert Recursion !!" and answers break. Otherwise the terminal handler answers:
		// it prompts when the standard input is a terminal and skips when it is not.
		EResult KernelHandler(const char* file, const char* function, int line, const char* failed,
							  const char* expanded, const char* message);

		// Test seam: the kernel handler reads answers from `input`, writes reports to `output`
		// and takes `inputIsTerminal` as the terminal test (-1: ask the system), and chooses
		// its terminal handler again at the next report (or uses `terminalHandler` when given).
		// Null streams restore stdin/stderr.
		void _ResetKernelHandler(FILE* input, FILE* output, int inputIsTerminal, CbCatcher terminalHandler = nullptr);
	}

	// Locations ignored by the prompting handler. Not locked: the catcher that changes it
	// runs on the reporting threads.
	class CAssertDictionnary
	{
	public:
		typedef void (*CbIterate)(void* user, u32 index, const Assert::SAssertLocation& location);

		// Null file and function match the expression at any place. False when memory runs out.
		static bool IgnoreLocation(const char* file, const char* function, int line, const char* failed);
		static bool IsLocationIgnored(const char* file, const char* function, int line, const char* failed);
		// Removes the entry, keeping the order of the later ones.
		static void UnignoreLocation(u32 index);
		static void IterateThroughAllIgnoredLocations(CbIterate callback, void* user);
		static u32 IgnoredLocationsCount();
		// Forgets every entry and frees the storage.
		static void Clear();
	};
}

#if QZ_HAS_ASSERTS
// QZ_ASSERT(cond): report when cond is false, then go on.
#	define QZ_ASSERT(cond)                                                                                       \
		do                                                                                                       \
		{                                                                                                        \
			if (QZ_UNLIKELY(!(cond)))                                                                            \
			{                                                                                                    \
				static bool _qzAssertIgnored = false;                                                            \
				if (::QuarzelFX::Assert::VerifyAssertFalse_Breaks(_qzAssertIgnored, __FILE__, __func__, __LINE__, \
																  #cond, QZ_STRINGIZE(cond), ""))                \
					::QuarzelFX::Assert::Break();                                                                \
			}                                                                                                    \
		} while (0)
// QZ_ASSERT_MESSAGE(cond, format, ...): same, with a printf-style message.
#	define QZ_ASSERT_MESSAGE(cond, ...)                                                                          \
		do                                                                                                       \
		{                                                                                                        \
			if (QZ_UNLIKELY(!(cond)))                                                                            \
			{                                                                                                    \
				static bool _qzAssertIgnored = false;                                                            \
				if (::QuarzelFX::Assert::VerifyAssertFalseFormat_Breaks(_qzAssertIgnored, __FILE__, __func__,     \
																		__LINE__, #cond, QZ_STRINGIZE(cond),     \
																		__VA_ARGS__))                            \
					::QuarzelFX::Assert::Break();                                                                \
			}                                                                                                    \
		} while (0)
#else
#	define QZ_ASSERT(cond) ((void)0)
#	define QZ_ASSERT_MESSAGE(cond, ...) ((void)0)
#endif

#define QZ_ASSERT_NOT_REACHED() QZ_ASSERT_MESSAGE(false, "Control point shouldn't be reached.")
