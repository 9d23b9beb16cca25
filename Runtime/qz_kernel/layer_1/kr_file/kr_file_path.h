//----------------------------------------------------------------------------
// kr_file_path.h - canonical ("pure") paths and their pieces.
// Paths are plain byte strings with '/' as separator. Every path is purified
// before it is stored or compared: '/' only, no empty, '.' or resolvable '..'
// segment, no trailing '/' except for a root ('/', '//', 'C:/'), an upper-case
// drive letter.
// Threads: every operation is reentrant.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "layer_0/kr_string/kr_string.h"
#include "layer_0/kr_string/kr_string_view.h"

namespace QuarzelFX
{
	class CFilePath
	{
	public:
		static constexpr u32 kInvalidIndex = 0xFFFFFFFFu;

		// Characters to show a user who typed an invalid name.
		static const char* DisallowedPathHumanChars() { return "\"*:<>?|"; }

		// In place; null or empty does nothing. The result is never longer than the input.
		static void Purify(char* path);
		static void Purify(CString& path);
		static bool IsPure(const char* path);
		static bool IsValid(const CStringView& path, bool isPath, bool isPathPureSlash);
		static bool IsAbsolute(const CStringView& path);

		// `path` relative to `base`; both pure and starting at the same root (empty result otherwise).
		static CString RelativizePure(const char* base, const char* path);
		static CString Relativize(const char* base, const char* path);

		static void StripFilenameInPlace(char* path);
		static CStringView StripFilename(const CStringView& path);
		static const char* ExtractFilename(const CString& path);
		static CStringView ExtractFilename(const CStringView& path);

		// Position of the extension's '.', or kInvalidIndex. A length of 0 measures the string.
		static u32 FindExtension(const char* path, u32 length = 0);
		static const char* ExtractExtension(const char* path, u32 length = 0);
		static CStringView ExtractExtension(const CStringView& path);
		static void StripExtensionInPlace(char* path);
		static CStringView StripExtension(const CStringView& path);
		static u32 PurifyAndStripExtension(char* path);
		static void PurifyAndStripExtension(CString& path);
	};
}
