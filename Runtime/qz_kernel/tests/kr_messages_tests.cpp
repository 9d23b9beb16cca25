#include "kr_messages.h"

#include "kr_containers_test_log.h"

#include <gtest/gtest.h>

#include <string>

using namespace QuarzelFX;

TEST(CMessageStream, LogsEveryLineWithThePrefix)
{
	Testing::CLogCapture capture;
	CMessageStream messages;
	messages.ThrowError("first %d\nsecond %s", 1, "two");
	messages.ThrowWarning(CString("careful"));
	messages.ThrowInfo("note");
	EXPECT_TRUE(messages.HasErrors());
	EXPECT_TRUE(messages.HasWarnings());
	ASSERT_EQ(3u, messages.Messages().Count());
	EXPECT_EQ(CMessageStream::Error, messages.Messages()[0].m_Level);
	messages.Log("Loader: ");
	ASSERT_EQ(4u, capture.Lines().size());
	const CLog::ELogLevel levels[] = {CLog::Level_Error, CLog::Level_Error, CLog::Level_Warning, CLog::Level_Info};
	const char* texts[] = {"Loader: first 1", "Loader: second two", "Loader: careful", "Loader: note"};
	for (u32 i = 0; i < 4; ++i)
	{
		EXPECT_EQ(levels[i], capture.Lines()[i].m_Level);
		EXPECT_EQ(texts[i], capture.Lines()[i].m_Text);
		EXPECT_EQ(CLog::kInvalidLogClass, capture.Lines()[i].m_Class);
	}

	// Messages longer than the 2048-byte formatting buffer are kept whole.
	const std::string longText(5000, 'z');
	CMessageStream big;
	big.ThrowInfo("%s!", longText.c_str());
	EXPECT_EQ(5001u, big.Messages()[0].m_Message.Length());
}

TEST(CMessageStream, AutoLogOnlyWhenDirty)
{
	Testing::CLogCapture capture;
	{
		CMessageStream messages(true);
		messages.ThrowError("a");
		messages.Log();
		EXPECT_EQ(1u, capture.Lines().size());
	} // logged already: nothing more
	EXPECT_EQ(1u, capture.Lines().size());
	{
		CMessageStream messages(true);
		messages.ThrowError("a");
		messages.Log();
		messages.ThrowWarning("b");
	} // dirty again: logs both
	EXPECT_EQ(4u, capture.Lines().size());
	{
		CMessageStream messages(true);
		messages.ThrowError("a");
		messages.Clear(); // forgets the error, keeps auto-logging
		EXPECT_FALSE(messages.HasErrors());
		EXPECT_TRUE(messages.Empty());
		EXPECT_EQ((u32)CMessageStream::FlagsAutoLogInDtor, messages.Flags());
		messages.ThrowInfo("c");
	}
	ASSERT_EQ(5u, capture.Lines().size());
	EXPECT_EQ("c", capture.Lines()[4].m_Text);
	{
		CMessageStream quiet;
		quiet.ThrowError("never logged");
	}
	EXPECT_EQ(5u, capture.Lines().size());
}

TEST(CMessageStream, AppendingStreams)
{
	CMessageStream target;
	CMessageStream source(true);
	source.ThrowWarning("w");
	source.ThrowError("e");
	{
		// Logged: the source's own dirty bit is cleared; the target's is set by the append.
		Testing::CLogCapture capture;
		source.Log();
	}
	target.ThrowInfo("i");
	target.ClearAutoLogDirtyBit();
	target += source;
	EXPECT_EQ((u32)(CMessageStream::FlagsHasMessages | CMessageStream::FlagsHasWarnings |
					CMessageStream::FlagsHasErrors | CMessageStream::FlagsAutoLogDirty),
			  target.Flags()); // not the source's auto-log request
	ASSERT_EQ(3u, target.Messages().Count());
	EXPECT_EQ("w", std::string(target.Messages()[1].m_Message.Data()));
	EXPECT_EQ("e", std::string(target.Messages()[2].m_Message.Data()));

	// A stream without messages adds nothing and leaves the dirty bit alone.
	target.ClearAutoLogDirtyBit();
	CMessageStream empty;
	target += empty;
	EXPECT_EQ(0u, target.Flags() & CMessageStream::FlagsAutoLogDirty);
	EXPECT_EQ(3u, target.Messages().Count());

	target += target; // appending itself doubles the list
	EXPECT_EQ(6u, target.Messages().Count());
}
