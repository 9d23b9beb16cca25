//----------------------------------------------------------------------------
// hbo_test_classes.h - reflected classes and helpers shared by the tests of the
// base-object library. hbo_test_env.cpp starts the library and registers them.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_context.h"
#include "qz_base_object/hbo_serializer.h"
#include "qz_base_object/hbo_stats.h"

#include <string>
#include <vector>

namespace QuarzelFX
{
	namespace Test
	{
		enum EWave : u32
		{
			Wave_Noise = 3,
			Wave_Saw = 5,
		};

		// Three fields; its second one is the user-object name.
		class CTestBase : public CBaseObject
		{
			HBO_CLASS(CTestBase, CBaseObject);

		public:
			HBO_MEMBER(s32, Count);
			HBO_MEMBER(CString, Name);
			HBO_MEMBER(float, Scale);
		};

		// Two own fields after the base's three: links.
		class CTestDerived : public CTestBase
		{
			HBO_CLASS(CTestDerived, CTestBase);

		public:
			HBO_MEMBER(HBO::CLink, Link);
			HBO_MEMBER(HBO::TFieldArray<HBO::CLink>, Links);

			bool VirtualLink() override;
			void VirtualUnlink() override;
			static std::vector<std::string>* s_Trace; // "L:<uid>" / "U:<uid>" when set
		};

		// Derives from the base and declares its own user-object name as second own field.
		class CTestNamed : public CTestBase
		{
			HBO_CLASS(CTestNamed, CTestBase);

		public:
			HBO_MEMBER(bool, Flag);
			HBO_MEMBER(CString, Title);
		};

		// Fields with bounds, named values and callbacks driven by the test.
		class CTestValues : public CBaseObject
		{
			HBO_CLASS(CTestValues, CBaseObject);

		public:
			HBO_MEMBER(s32, Int);                            // [0, 10], callbacks
			HBO_MEMBER(float, Float);                        // min 0
			HBO_MEMBER(u32, Uint);                           // min 5
			HBO_MEMBER(CUint2, Uint2);                       // min (5, 5)
			HBO_MEMBER(HBO::TFieldArray<s32>, Ints);         // max 10
			HBO_MEMBER(EWave, Wave);                         // named values 3, 5
			HBO_MEMBER(CString, Text);                       // a minimum that nothing checks
			HBO_MEMBER(HBO::TClassLink<CTestBase>, Target);  // a link restricted to a class
			HBO_MEMBER(CInt2, Int2);                         // min (0, 0)
			HBO_MEMBER(bool, Bool);                          // range callback says no
			HBO_MEMBER(HBO::TFieldArray<float>, Floats);     // no default

			bool OnModified();
			bool OnModifiedOld(const s32& oldValue);
			bool OnRange(const void* value, bool isArray);

			// Test controls and trace.
			static bool s_ModifiedAnswer;
			static bool s_ModifiedOldAnswer;
			static std::vector<std::string> s_Calls;
		};

		// Context listener recording every notice as text.
		class CRecorder : public HBO::CContextCallbacks
		{
		public:
			void ObjectModified(HBO::CContext*, const char* oldPath, const char* newPath, CBaseObject* object,
								HBO::EContextAction action) override;
			void FieldModified(CBaseObject* object, const HBO::CFieldDefinition& field, HBO::EContextFieldAction action) override;
			void FileModified(const CBaseObjectFile* file, HBO::EContextFileAction action) override;

			std::vector<std::string> m_Events;
		};

		// Registers the test classes (bases first); false when one fails.
		bool RegisterTestClasses();
		void UnregisterTestClasses();
	}
}
