//----------------------------------------------------------------------------
// kr_buffer_test_env.cpp - builds the buffer tables around the test run when
// the kernel start-up has not built them.
//----------------------------------------------------------------------------
#include "layer_0/kr_buffer/kr_buffer_internals.h"

#include <gtest/gtest.h>

namespace
{
	class CBufferTablesEnvironment : public ::testing::Environment
	{
	public:
		void SetUp() override
		{
			if (!QuarzelFX::CBufferInternals::m_Started)
			{
				ASSERT_TRUE(QuarzelFX::CBufferInternals::StartupAll());
				m_StartedHere = true;
			}
		}
		void TearDown() override
		{
			if (m_StartedHere)
				QuarzelFX::CBufferInternals::ShutdownAll();
		}

	private:
		bool m_StartedHere = false;
	};

	::testing::Environment* const g_BufferTablesEnvironment =
		::testing::AddGlobalTestEnvironment(new CBufferTablesEnvironment);
}
