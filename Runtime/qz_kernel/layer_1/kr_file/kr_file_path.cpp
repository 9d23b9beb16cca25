//----------------------------------------------------------------------------
// kr_file_path.cpp - path purification, tests and slicing.
//----------------------------------------------------------------------------
#include "kr_file_path.h"

#include <string.h>

namespace QuarzelFX
{
	namespace
	{
		QZ_FORCEINLINE bool IsSeparator(char c) { return c == '/' || c == '\\'; }
		QZ_FORCEINLINE bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

		// Position just after the last separator of [path, path + length), 0 when there is none.
		u32 FilenameStart(const char* path, u32 length)
		{
			for (u32 i = length; i > 0; --i)
				if (IsSeparator(path[i - 1]))
					return i;
			return 0;
		}

		u32 CountSegments(const char* text)
		{
			u32 count = 0;
			bool inSegment = false;
			for (; *text != 0; ++text)
			{
				const bool separator = *text == '/';
				if (!separator && !inSegment)
					++count;
				inSegment = !separator;
			}
			return count;
		}
	}

	void CFilePath::Purify(char* path)
	{
		if (path == nullptr || path[0] == 0)
			return;
		u32 r = 0;
		u32 w = 0;
		if (IsLetter(path[0]) && path[1] == ':' && (IsSeparator(path[2]) || path[2] == 0))
		{
			path[0] = (path[0] >= 'a' && path[0] <= 'z') ? (char)(path[0] - 'a' + 'A') : path[0];
			r = w = 2;
			if (IsSeparator(path[r]))
			{
				path[w++] = '/';
				while (IsSeparator(path[r]))
					++r;
			}
		}
		else if (IsSeparator(path[0]))
		{
			while (IsSeparator(path[r]))
				++r;
			path[w++] = '/';
			if (r >= 2)
				path[w++] = '/';
		}
		const u32 rootLength = w;

		// Real segments written since the root or since the last '..' that was kept.
		u32 removableSegments = 0;
		for (;;)
		{
			while (IsSeparator(path[r]))
				++r;
			if (path[r] == 0)
				break;
			const u32 start = r;
			while (path[r] != 0 && !IsSeparator(path[r]))
				++r;
			const u32 length = r - start;
			if (length == 1 && path[start] == '.')
				continue;
			if (length == 2 && path[start] == '.' && path[start + 1] == '.')
			{
				if (removableSegments > 0)
				{
					u32 cut = w;
					while (cut > rootLength && path[cut - 1] != '/')
						--cut;
					w = cut > rootLength ? cut - 1 : rootLength;
					--removableSegments;
					continue;
				}
				if (w > rootLength)
					path[w++] = '/';
				path[w++] = '.';
				path[w++] = '.';
				continue;
			}
			if (w > rootLength)
				path[w++] = '/';
			// w <= start: the copy moves bytes down and may overlap.
			memmove(path + w, path + start, length);
			w += length;
			++removableSegments;
		}
		path[w] = 0;
	}

	void CFilePath::Purify(CString& path)
	{
		if (path.Length() == 0)
			return;
		char* data = path.RawDataForWriting();
		if (data == nullptr)
			return;
		Purify(data);
		path.RebuildAfterRawModification();
	}

	bool CFilePath::IsPure(const char* path)
	{
		if (path == nullptr)
			return true;
		u32 i = 0;
		if (path[0] == '/' && path[1] == '/')
			i = 2;
		else if (path[0] == '/')
			i = 1;
		if (path[i] == 0)
			return true;
		bool previousSegmentIsDotted = true; // nothing before: a leading '..' is fine
		for (;;)
		{
			const u32 start = i;
			while (path[i] != 0 && path[i] != '/')
			{
				if (path[i] == '\\')
					return false;
				++i;
			}
			const u32 length = i - start;
			if (length == 0)
				return false; // '//' inside, or a trailing '/'
			if (length == 1 && path[start] == '.')
				return false;
			if (length == 2 && path[start] == '.' && path[start + 1] == '.' && !previousSegmentIsDotted)
				return false;
			previousSegmentIsDotted = path[start] == '.';
			if (path[i] == 0)
				return true;
			++i;
		}
	}

	bool CFilePath::IsValid(const CStringView& path, bool isPath, bool isPathPureSlash)
	{
		if (path.Empty())
			return false;
		const char* forbidden = !isPath ? "\"*/:<>?\\" : (isPathPureSlash ? "\"*:<>?\\" : "\"*:<>?");
		for (u32 i = 0; i < path.Length(); ++i)
		{
			const char c = path.Data()[i];
			if ((unsigned char)c < 0x20 || c == '|' || strchr(forbidden, c) != nullptr)
				return false;
		}
		return true;
	}

	bool CFilePath::IsAbsolute(const CStringView& path)
	{
		const char* p = path.Data();
		const u32 length = path.Length();
		if (length == 0)
			return false;
		if (p[0] == '/')
			return true;
		return length > 2 && IsLetter(p[0]) && p[1] == ':' && IsSeparator(p[2]);
	}

	CString CFilePath::RelativizePure(const char* base, const char* path)
	{
		if (base == nullptr || path == nullptr)
			return CString();
		if (strcmp(base, path) == 0)
			return CString(".");
		if (base[0] != path[0])
			return CString();
		u32 i = 1;
		u32 shared = 1;
		if (base[0] != 0)
		{
			while (base[i] != 0 && base[i] == path[i])
			{
				if (base[i] == '/')
					shared = i + 1;
				++i;
			}
		}
		CString result;
		if (base[i] == 0 && path[i] == '/')
			return CString(path + i + 1);
		if (path[i] == 0 && base[i] == '/')
		{
			const u32 count = CountSegments(base + i + 1);
			for (u32 s = 0; s < count; ++s)
				result.Append(s == 0 ? ".." : "/..");
			return result;
		}
		const u32 count = CountSegments(base + shared);
		for (u32 s = 0; s < count; ++s)
			result.Append("../");
		result.Append(path + shared);
		return result;
	}

	CString CFilePath::Relativize(const char* base, const char* path)
	{
		CString pureBase(base);
		CString purePath(path);
		Purify(pureBase);
		Purify(purePath);
		return RelativizePure(base != nullptr ? pureBase.Data() : nullptr, path != nullptr ? purePath.Data() : nullptr);
	}

	void CFilePath::StripFilenameInPlace(char* path)
	{
		if (path == nullptr)
			return;
		const u32 start = FilenameStart(path, (u32)strlen(path));
		path[start > 0 ? start - 1 : 0] = 0;
	}

	CStringView CFilePath::StripFilename(const CStringView& path)
	{
		const u32 start = FilenameStart(path.Data(), path.Length());
		return CStringView(path.Data(), start > 0 ? start - 1 : 0);
	}

	const char* CFilePath::ExtractFilename(const CString& path)
	{
		return path.Data() + FilenameStart(path.Data(), path.Length());
	}

	CStringView CFilePath::ExtractFilename(const CStringView& path)
	{
		const u32 start = FilenameStart(path.Data(), path.Length());
		return CStringView(path.Data() + start, path.Length() - start);
	}

	u32 CFilePath::FindExtension(const char* path, u32 length)
	{
		if (path == nullptr)
			return kInvalidIndex;
		if (length == 0)
			length = (u32)strlen(path);
		for (u32 i = length; i > 0; --i)
		{
			const char c = path[i - 1];
			if (IsSeparator(c))
				return kInvalidIndex;
			if (c == '.')
				return i == length ? kInvalidIndex : i - 1;
		}
		return kInvalidIndex;
	}

	const char* CFilePath::ExtractExtension(const char* path, u32 length)
	{
		const u32 dot = FindExtension(path, length);
		return dot == kInvalidIndex ? nullptr : path + dot + 1;
	}

	CStringView CFilePath::ExtractExtension(const CStringView& path)
	{
		if (path.Length() == 0)
			return CStringView();
		const u32 dot = FindExtension(path.Data(), path.Length());
		if (dot == kInvalidIndex)
			return CStringView();
		return CStringView(path.Data() + dot + 1, path.Length() - dot - 1);
	}

	void CFilePath::StripExtensionInPlace(char* path)
	{
		const u32 dot = FindExtension(path, 0);
		if (dot != kInvalidIndex)
			path[dot] = 0;
	}

	CStringView CFilePath::StripExtension(const CStringView& path)
	{
		if (path.Length() == 0)
			return path;
		const u32 dot = FindExtension(path.Data(), path.Length());
		return dot == kInvalidIndex ? path : CStringView(path.Data(), dot);
	}

	u32 CFilePath::PurifyAndStripExtension(char* path)
	{
		if (path == nullptr)
			return 0;
		Purify(path);
		StripExtensionInPlace(path);
		return (u32)strlen(path);
	}

	void CFilePath::PurifyAndStripExtension(CString& path)
	{
		if (path.Length() == 0)
			return;
		char* data = path.RawDataForWriting();
		if (data == nullptr)
			return;
		PurifyAndStripExtension(data);
		path.RebuildAfterRawModification();
	}
}
