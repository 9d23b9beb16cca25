#include "layer_1/kr_file/kr_file_path.h"

#include <gtest/gtest.h>

#include <string>

using namespace QuarzelFX;

namespace
{
	std::string Purified(const char* in)
	{
		std::string buffer(in);
		CFilePath::Purify(&buffer[0]);
		return std::string(buffer.c_str());
	}

	CStringView View(const char* text) { return CStringView::FromNullTerminatedString(text); }

	// An empty CString has no characters at all: compare as std::string.
	std::string Str(const CString& s) { return s.Data() != nullptr ? std::string(s.Data(), s.Length()) : std::string(); }
}

TEST(FilePath, Purify)
{
	struct SCase
	{
		const char* m_In;
		const char* m_Out;
	};
	const SCase kCases[] = {
		{"a\\b//c/./d/", "a/b/c/d"},
		{"./", ""},
		{".", ""},
		{"c:\\x\\..\\y", "C:/y"},
		{"c:", "C:"},
		{"C:x", "C:x"},
		{"d:/", "D:/"},
		{"e:\\\\\\a", "E:/a"},
		{"///srv/x", "//srv/x"},
		{"\\\\srv\\share\\..", "//srv"},
		{"/..", "/.."},
		{"/a/..", "/"},
		{"a/..", ""},
		{"a/../../b", "../b"},
		{"../../a", "../../a"},
		{"../a/../../b/./c", "../../b/c"},
		{"x/.git/..x/..", "x/.git"},
		{"/", "/"},
		{"//", "//"},
		{"a/b/c/../../d", "a/d"},
		{"", ""},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_In);
		EXPECT_EQ(c.m_Out, Purified(c.m_In));
		// Purifying twice changes nothing.
		EXPECT_EQ(c.m_Out, Purified(c.m_Out));
	}
	CFilePath::Purify((char*)nullptr);
	CString s("a//b/../c/");
	CFilePath::Purify(s);
	EXPECT_STREQ("a/c", s.Data());
	EXPECT_EQ(3u, s.Length());
}

TEST(FilePath, IsPureIsValidIsAbsolute)
{
	struct SPure
	{
		const char* m_Path;
		bool m_Pure;
	};
	const SPure kPure[] = {{"../a", true}, {"a/../b", false}, {"a/", false}, {"//", true}, {"/", true},
						   {"///a", false}, {"a\\b", false}, {"a/./b", false}, {"C:/", false}, {"a/b", true},
						   {"", true}, {".git/..", true}};
	for (const SPure& c : kPure)
	{
		SCOPED_TRACE(c.m_Path);
		EXPECT_EQ(c.m_Pure, CFilePath::IsPure(c.m_Path));
	}
	EXPECT_TRUE(CFilePath::IsPure(nullptr));

	struct SValid
	{
		const char* m_Path;
		bool m_IsPath;
		bool m_PureSlash;
		bool m_Valid;
	};
	const SValid kValid[] = {
		{"a:b", true, false, false}, {"a/b", false, false, false}, {"a\\b", true, true, false},
		{"a\\b", true, false, true}, {"a/b", true, true, true},     {"a|b", true, false, false},
		{"a\tb", true, false, false}, {"", true, true, false},     {"name.ext", false, false, true},
	};
	for (const SValid& c : kValid)
	{
		SCOPED_TRACE(c.m_Path);
		EXPECT_EQ(c.m_Valid, CFilePath::IsValid(View(c.m_Path), c.m_IsPath, c.m_PureSlash));
	}

	struct SAbsolute
	{
		const char* m_Path;
		bool m_Absolute;
	};
	const SAbsolute kAbsolute[] = {{"/a", true}, {"C:/x", true}, {"c:\\x", true}, {"C:", false}, {"", false},
								   {"a/b", false}, {"1:/x", false}};
	for (const SAbsolute& c : kAbsolute)
	{
		SCOPED_TRACE(c.m_Path);
		EXPECT_EQ(c.m_Absolute, CFilePath::IsAbsolute(View(c.m_Path)));
	}
}

TEST(FilePath, Relativize)
{
	struct SCase
	{
		const char* m_Base;
		const char* m_Path;
		const char* m_Out;
	};
	const SCase kCases[] = {
		{"/a/b", "/a/b/c/d", "c/d"}, {"/a/b/c", "/a", "../.."}, {"/a/b", "/a/c/d", "../c/d"},
		{"x/a", "y/a", ""},          {"/a/b", "/a/b", "."},     {"/a", "/ab", "../ab"},
		{"a/b/c", "a/x", "../../x"},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(std::string(c.m_Base) + " -> " + c.m_Path);
		EXPECT_EQ(std::string(c.m_Out), Str(CFilePath::RelativizePure(c.m_Base, c.m_Path)));
	}
	EXPECT_STREQ("c", CFilePath::Relativize("\\a\\b\\", "/a/./b/c").Data());
	EXPECT_EQ(0u, CFilePath::RelativizePure(nullptr, "/a").Length());
}

TEST(FilePath, FilenameAndExtension)
{
	struct SCase
	{
		const char* m_Path;
		const char* m_Directory;
		const char* m_Filename;
		const char* m_Extension; // null: none
		const char* m_Stripped;
	};
	const SCase kCases[] = {
		{"dir/file.ext", "dir", "file.ext", "ext", "dir/file"},
		{"dir.old/file", "dir.old", "file", nullptr, "dir.old/file"},
		{"a.b/c", "a.b", "c", nullptr, "a.b/c"},
		{"file.", "", "file.", nullptr, "file."},
		{".hidden", "", ".hidden", "hidden", ""},
		{"x.tar.gz", "", "x.tar.gz", "gz", "x.tar"},
		{"a\\b.c", "a", "b.c", "c", "a\\b"},
	};
	for (const SCase& c : kCases)
	{
		SCOPED_TRACE(c.m_Path);
		const CStringView view = View(c.m_Path);
		EXPECT_EQ(std::string(c.m_Directory), Str(CFilePath::StripFilename(view).ToString()));
		EXPECT_EQ(std::string(c.m_Filename), Str(CFilePath::ExtractFilename(view).ToString()));
		EXPECT_STREQ(c.m_Filename, CFilePath::ExtractFilename(CString(c.m_Path)));
		const char* extension = CFilePath::ExtractExtension(c.m_Path);
		if (c.m_Extension == nullptr)
		{
			EXPECT_EQ(nullptr, extension);
			EXPECT_EQ(CFilePath::kInvalidIndex, CFilePath::FindExtension(c.m_Path));
			EXPECT_TRUE(CFilePath::ExtractExtension(view).Empty());
		}
		else
		{
			EXPECT_STREQ(c.m_Extension, extension);
			EXPECT_EQ(std::string(c.m_Extension), Str(CFilePath::ExtractExtension(view).ToString()));
		}
		EXPECT_EQ(std::string(c.m_Stripped), Str(CFilePath::StripExtension(view).ToString()));
		std::string inPlace(c.m_Path);
		CFilePath::StripExtensionInPlace(&inPlace[0]);
		EXPECT_EQ(std::string(c.m_Stripped), inPlace.c_str());
		std::string dir(c.m_Path);
		CFilePath::StripFilenameInPlace(&dir[0]);
		EXPECT_EQ(std::string(c.m_Directory), dir.c_str());
	}
	CString s("A\\B//c.txt");
	CFilePath::PurifyAndStripExtension(s);
	EXPECT_STREQ("A/B/c", s.Data());
}
