//----------------------------------------------------------------------------
// kr_assert.cpp - assertion reporting: the installed catcher, or the kernel's
// handler (report on the standard error stream, prompt on a terminal), and the
// dictionary of ignored locations.
//----------------------------------------------------------------------------
#include "kr_assert.h"

#include "kr_assert_internal.h"
#include "kr_minimal_lock.h"
#include "layer_0/kr_buffer/kr_native_string_utils.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <stdio.h>
#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		typedef Assert::EResult (*FnTerminalHandler)(const char* file, const char* function, int line,
													 const char* failed, const char* expanded, const char* message);

		Assert::EResult ResolvingHandler(const char*, const char*, int, const char*, const char*, const char*);

		struct SAssertInternals
		{
			volatile bool m_Initialized = false;
			::QuarzelFX::KernelDetail::CMinimalRecursiveLock m_Lock;
			bool m_AlreadyInsideAssert = false;
			FnTerminalHandler m_Current = &ResolvingHandler;
			FILE* m_Input = nullptr;  // null: stdin
			FILE* m_Output = nullptr; // null: stderr
			int m_InputIsTerminal = -1;
		};
		SAssertInternals g_Assert;

		Assert::CbCatcher g_Catcher = nullptr;

		FILE* Output() { return g_Assert.m_Output != nullptr ? g_Assert.m_Output : stderr; }
		FILE* Input() { return g_Assert.m_Input != nullptr ? g_Assert.m_Input : stdin; }

		void PrintReport(const char* file, const char* function, int line, const char* failed, const char* expanded,
						 const char* message)
		{
			fprintf(Output(),
					"QuarzelFX Assertion Failed:\n%s(%d)\n\t%s(...)\n\nMessage:  %s\nFailed:   %s\nExpanded: %s\n",
					file != nullptr ? file : "", line, function != nullptr ? function : "",
					message != nullptr ? message : "", failed != nullptr ? failed : "",
					expanded != nullptr ? expanded : "");
		}

		Assert::EResult SkippingHandler(const char* file, const char* function, int line, const char* failed,
										const char* expanded, const char* message)
		{
			PrintReport(file, function, line, failed, expanded, message);
			fprintf(Output(), "Skipping assert...\n");
			fflush(Output());
			return Assert::Result_Skip;
		}

		Assert::EResult BreakingHandler(const char* file, const char* function, int line, const char* failed,
										const char* expanded, const char* message)
		{
			PrintReport(file, function, line, failed, expanded, message);
			fprintf(Output(), "Breaking on assert...\n");
			fflush(Output());
			return Assert::Result_Break;
		}

		Assert::EResult PromptingHandler(const char* file, const char* function, int line, const char* failed,
										 const char* expanded, const char* message)
		{
			if (CAssertDictionnary::IsLocationIgnored(file, function, line, failed))
				return Assert::Result_Skip;
			PrintReport(file, function, line, failed, expanded, message);
			fprintf(Output(), "0:break, 1:skip, 2:ignore, 3:break forever $> ");
			fflush(Output());
			int answer = 0;
			if (fscanf(Input(), "%d", &answer) != 1)
				answer = 0;
			switch (answer)
			{
			case 1:
				return Assert::Result_Skip;
			case 2:
				return Assert::Result_Ignore;
			case 3:
				g_Assert.m_Current = &BreakingHandler;
				return Assert::Result_Break;
			default:
				return Assert::Result_Break;
			}
		}

		Assert::EResult ResolvingHandler(const char* file, const char* function, int line, const char* failed,
										 const char* expanded, const char* message)
		{
			const bool terminal = g_Assert.m_InputIsTerminal >= 0 ? g_Assert.m_InputIsTerminal != 0
																  : Assert::Internal::StdinIsTerminal();
			g_Assert.m_Current = terminal ? &PromptingHandler : &SkippingHandler;
			return g_Assert.m_Current(file, function, line, failed, expanded, message);
		}

		// Ignored-location dictionary: a growable array (32 entries at a time).
		struct SAssertDictionary
		{
			Assert::SAssertLocation* m_Entries = nullptr;
			u32 m_Count = 0;
			u32 m_Capacity = 0;
		};
		SAssertDictionary g_Dictionary;
	}

	void Assert::SetCatcher(CbCatcher catcher) { g_Catcher = catcher; }

	Assert::CbCatcher Assert::Catcher() { return g_Catcher; }

	Assert::EResult Assert::KernelHandler(const char* file, const char* function, int line, const char* failed,
										  const char* expanded, const char* message)
	{
		::QuarzelFX::KernelDetail::TMinimalScopedLock<::QuarzelFX::KernelDetail::CMinimalRecursiveLock> lock(g_Assert.m_Lock);
		const bool wasInside = g_Assert.m_AlreadyInsideAssert;
		g_Assert.m_AlreadyInsideAssert = true;
		EResult result;
		if (wasInside)
		{
			fprintf(Output(), "!! Assert Recursion !!\n");
			PrintReport(file, function, line, failed, expanded, message);
			fflush(Output());
			result = Result_Break;
		}
		else
			result = g_Assert.m_Current(file, function, line, failed, expanded, message);
		g_Assert.m_AlreadyInsideAssert = wasInside;
		return result;
	}

	void Assert::_ResetKernelHandler(FILE* input, FILE* output, int inputIsTerminal, CbCatcher terminalHandler)
	{
		::QuarzelFX::KernelDetail::TMinimalScopedLock<::QuarzelFX::KernelDetail::CMinimalRecursiveLock> lock(g_Assert.m_Lock);
		g_Assert.m_Input = input;
		g_Assert.m_Output = output;
		g_Assert.m_InputIsTerminal = inputIsTerminal;
		g_Assert.m_Current = terminalHandler != nullptr ? terminalHandler : &ResolvingHandler;
	}

	Assert::EResult Assert::EvalAssert(const char* file, const char* function, int line, const char* failed,
									   const char* expanded, const char* message)
	{
		const CbCatcher catcher = g_Catcher;
		if (catcher != nullptr)
			return catcher(file, function, line, failed, expanded, message);
		return KernelHandler(file, function, line, failed, expanded, message);
	}

	Assert::EResult Assert::EvalAssertFormat(const char* file, const char* function, int line, const char* failed,
											 const char* expanded, const char* format, ...)
	{
		char buffer[256];
		va_list args;
		va_start(args, format);
		SNativeStringUtils::VSPrintf(buffer, sizeof(buffer), format, args);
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

	bool CAssertDictionnary::IgnoreLocation(const char* file, const char* function, int line, const char* failed)
	{
		if (g_Dictionary.m_Count == g_Dictionary.m_Capacity)
		{
			const u32 capacity = g_Dictionary.m_Capacity + 32;
			void* entries = QZ_REALLOC(g_Dictionary.m_Entries, (u64)capacity * sizeof(Assert::SAssertLocation));
			if (entries == nullptr)
				return false;
			g_Dictionary.m_Entries = (Assert::SAssertLocation*)entries;
			g_Dictionary.m_Capacity = capacity;
		}
		Assert::SAssertLocation& entry = g_Dictionary.m_Entries[g_Dictionary.m_Count++];
		entry.m_File = file;
		entry.m_Function = function;
		entry.m_Line = line;
		entry.m_Failed = failed;
		entry.m_Flags = (file == nullptr && function == nullptr) ? (u32)Assert::SAssertLocation::Location_AnyPlace : 0u;
		return true;
	}

	bool CAssertDictionnary::IsLocationIgnored(const char* file, const char* function, int line, const char* failed)
	{
		for (u32 i = 0; i < g_Dictionary.m_Count; ++i)
		{
			const Assert::SAssertLocation& e = g_Dictionary.m_Entries[i];
			if (e.m_Failed != failed)
				continue;
			if ((e.m_Flags & Assert::SAssertLocation::Location_AnyPlace) != 0 ||
				(e.m_File == file && e.m_Function == function && e.m_Line == line))
				return true;
		}
		return false;
	}

	void CAssertDictionnary::UnignoreLocation(u32 index)
	{
		if (index >= g_Dictionary.m_Count)
			return;
		memmove(&g_Dictionary.m_Entries[index], &g_Dictionary.m_Entries[index + 1],
				(g_Dictionary.m_Count - index - 1) * sizeof(Assert::SAssertLocation));
		--g_Dictionary.m_Count;
	}

	void CAssertDictionnary::IterateThroughAllIgnoredLocations(CbIterate callback, void* user)
	{
		for (u32 i = 0; i < g_Dictionary.m_Count; ++i)
			callback(user, i, g_Dictionary.m_Entries[i]);
	}

	u32 CAssertDictionnary::IgnoredLocationsCount() { return g_Dictionary.m_Count; }

	void CAssertDictionnary::Clear()
	{
		QZ_FREE(g_Dictionary.m_Entries);
		g_Dictionary = SAssertDictionary();
	}

	void Assert::Internal::SetInitialized(bool initialized) { g_Assert.m_Initialized = initialized; }
	bool Assert::Internal::Initialized() { return g_Assert.m_Initialized; }
}
