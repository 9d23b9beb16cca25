//----------------------------------------------------------------------------
// hbo_test_env.cpp - starts the base-object library around the test run and
// defines the test classes.
//----------------------------------------------------------------------------
#include "hbo_test_classes.h"

#include <gtest/gtest.h>

namespace QuarzelFX
{
	namespace Test
	{
		std::vector<std::string>* CTestDerived::s_Trace = nullptr;
		bool CTestValues::s_ModifiedAnswer = true;
		bool CTestValues::s_ModifiedOldAnswer = true;
		std::vector<std::string> CTestValues::s_Calls;

		HBO_CLASS_DEFINITION_BEGIN(CTestBase)
			HBO_FIELD(Count);
			HBO_FIELD(Name)[HBO::Properties::Caracs(HBO::Caracs_UserObjectName)];
			HBO_FIELD(Scale)[HBO::Properties::DefaultValue(1.0f)];
		HBO_CLASS_DEFINITION_END

		HBO_CLASS_DEFINITION_BEGIN(CTestDerived)
			HBO_FIELD(Link);
			HBO_FIELD(Links);
		HBO_CLASS_DEFINITION_END

		bool CTestDerived::VirtualLink()
		{
			if (s_Trace != nullptr)
				s_Trace->push_back("L:" + std::to_string(UID()));
			return Super::VirtualLink();
		}

		void CTestDerived::VirtualUnlink()
		{
			if (s_Trace != nullptr)
				s_Trace->push_back("U:" + std::to_string(UID()));
			Super::VirtualUnlink();
		}

		HBO_CLASS_DEFINITION_BEGIN(CTestNamed)
			HBO_FIELD(Flag);
			HBO_FIELD(Title)[HBO::Properties::Caracs(HBO::Caracs_UserObjectName)];
		HBO_CLASS_DEFINITION_END

		HBO_CLASS_DEFINITION_BEGIN(CTestValues)
			using namespace HBO::Properties;
			HBO_FIELD(Int)[MinMax(0, 10)][HBO::Properties::Modified(&CTestValues::OnModifiedOld), HBO::Properties::Modified(&CTestValues::OnModified)];
			HBO_FIELD(Float)[Min(0.0f)];
			HBO_FIELD(Uint)[Min(5u), DefaultValue(7u)];
			HBO_FIELD(Uint2)[Min(CUint2(5u, 5u)), DefaultValue(CUint2(6u, 6u))];
			HBO_FIELD(Ints)[Max(10)];
			HBO_FIELD(Wave)[GTT("Noise", Wave_Noise), GTT("Saw", Wave_Saw)];
			HBO_FIELD(Text)[Min(CString("zzz"))];
			HBO_FIELD(Target);
			HBO_FIELD(Int2)[Min(CInt2(0, 0))];
			HBO_FIELD(Bool)[InRange(&CTestValues::OnRange)];
			HBO_FIELD(Floats);
		HBO_CLASS_DEFINITION_END

		bool CTestValues::OnModified()
		{
			s_Calls.push_back("Modified");
			return s_ModifiedAnswer;
		}

		bool CTestValues::OnModifiedOld(const s32& oldValue)
		{
			s_Calls.push_back("ModifiedOld:" + std::to_string(oldValue) + "->" + std::to_string(m_Int));
			return s_ModifiedOldAnswer;
		}

		bool CTestValues::OnRange(const void*, bool)
		{
			s_Calls.push_back("InRange");
			return false;
		}

		namespace
		{
			std::string Text(const char* s) { return s != nullptr ? s : ""; }
		}

		void CRecorder::ObjectModified(HBO::CContext*, const char* oldPath, const char* newPath, CBaseObject* object,
									   HBO::EContextAction action)
		{
			static const char* const kNames[] = {"Modified", "Added", "Renamed", "AboutToDelete", "Deleted"};
			m_Events.push_back(std::string(kNames[action]) + ":" + std::to_string(object->UID()) + ":" + Text(oldPath) + ">" + Text(newPath));
		}

		void CRecorder::FieldModified(CBaseObject* object, const HBO::CFieldDefinition& field, HBO::EContextFieldAction action)
		{
			static const char* const kNames[] = {"PreSet", "SetSuccess", "SetFailure", "Modified_SelfOrDescendents"};
			m_Events.push_back(std::string(kNames[action]) + ":" + std::to_string(object->UID()) + ":" + Text(field.Name()));
		}

		void CRecorder::FileModified(const CBaseObjectFile* file, HBO::EContextFileAction action)
		{
			static const char* const kNames[] = {"AboutToLoad", "Loaded", "AboutToUnload", "Unloaded"};
			m_Events.push_back(std::string(kNames[action]) + ":" + Text(file->Path().Data()));
		}

		bool RegisterTestClasses()
		{
			return CTestBase::RegisterHandler() && CTestDerived::RegisterHandler() && CTestNamed::RegisterHandler() &&
				   CTestValues::RegisterHandler();
		}

		void UnregisterTestClasses()
		{
			CTestValues::UnregisterHandler();
			CTestNamed::UnregisterHandler();
			CTestDerived::UnregisterHandler();
			CTestBase::UnregisterHandler();
		}

		namespace
		{
			class CBaseObjectEnvironment : public ::testing::Environment
			{
			public:
				void SetUp() override
				{
					ASSERT_TRUE(TQZLibrary<CQZBaseObjectBase>::Startup(CQZBaseObjectBase::Config()));
					ASSERT_TRUE(RegisterTestClasses());
				}
				void TearDown() override
				{
					UnregisterTestClasses();
					TQZLibrary<CQZBaseObjectBase>::Shutdown();
				}
			};

			::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new CBaseObjectEnvironment);
		}
	}
}
