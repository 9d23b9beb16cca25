//----------------------------------------------------------------------------
// hbo_all_types.h - reflected classes shared by the object-file tests and fuzz
// targets: a small class of three integers and a class with one field of every
// stored type, with the values the round-trip tests give three such objects.
// Header-only (the class definitions are inline): each test or fuzz program
// registers the classes itself.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_object.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

namespace QuarzelFX
{
	namespace HBOTesting
	{
		class A : public CBaseObject
		{
			HBO_CLASS(A, CBaseObject);

		public:
			HBO_MEMBER(s32, X);
			HBO_MEMBER(s32, Y);
			HBO_MEMBER(s32, Z);
		};
		inline HBO_CLASS_DEFINITION_BEGIN(A)
			HBO_FIELD(X);
			HBO_FIELD(Y);
			HBO_FIELD(Z);
		HBO_CLASS_DEFINITION_END

		// One field of every stored type, scalar then array.
		class CAllTypes : public CBaseObject
		{
			HBO_CLASS(CAllTypes, CBaseObject);

		public:
			HBO_MEMBER(CString, S);
			HBO_MEMBER(bool, B1);
			HBO_MEMBER(CBool2, B2);
			HBO_MEMBER(CBool3, B3);
			HBO_MEMBER(CBool4, B4);
			HBO_MEMBER(s32, I1);
			HBO_MEMBER(CInt2, I2);
			HBO_MEMBER(CInt3, I3);
			HBO_MEMBER(CInt4, I4);
			HBO_MEMBER(u32, U1);
			HBO_MEMBER(CUint2, U2);
			HBO_MEMBER(CUint3, U3);
			HBO_MEMBER(CUint4, U4);
			HBO_MEMBER(float, F1);
			HBO_MEMBER(CFloat2, F2);
			HBO_MEMBER(CFloat3, F3);
			HBO_MEMBER(CFloat4, F4);
			HBO_MEMBER(HBO::CLink, L);
			HBO_MEMBER(HBO::TFieldArray<CString>, AS);
			HBO_MEMBER(HBO::TFieldArray<CBool3>, AB3);
			HBO_MEMBER(HBO::TFieldArray<s32>, AI1);
			HBO_MEMBER(HBO::TFieldArray<CUint4>, AU4);
			HBO_MEMBER(HBO::TFieldArray<float>, AF1);
			HBO_MEMBER(HBO::TFieldArray<CFloat3>, AF3);
			HBO_MEMBER(HBO::TFieldArray<HBO::CLink>, AL);
			HBO_MEMBER(CString, Named);
			HBO_MEMBER(CStringUnicode, SU);
			HBO_MEMBER(CStringLocalized, SL);
			HBO_MEMBER(HBO::TFieldArray<CStringUnicode>, ASU);
			HBO_MEMBER(HBO::TFieldArray<CStringLocalized>, ASL);
		};
		inline HBO_CLASS_DEFINITION_BEGIN(CAllTypes)
			HBO_FIELD(S);
			HBO_FIELD(B1);
			HBO_FIELD(B2);
			HBO_FIELD(B3);
			HBO_FIELD(B4);
			HBO_FIELD(I1);
			HBO_FIELD(I2);
			HBO_FIELD(I3);
			HBO_FIELD(I4);
			HBO_FIELD(U1);
			HBO_FIELD(U2);
			HBO_FIELD(U3);
			HBO_FIELD(U4);
			HBO_FIELD(F1)[HBO::Properties::DefaultValue(1.0f)];
			HBO_FIELD(F2);
			HBO_FIELD(F3);
			HBO_FIELD(F4);
			HBO_FIELD(L);
			HBO_FIELD(AS);
			HBO_FIELD(AB3);
			HBO_FIELD(AI1);
			HBO_FIELD(AU4);
			HBO_FIELD(AF1);
			HBO_FIELD(AF3);
			HBO_FIELD(AL);
			HBO_FIELD(Named)[HBO::Properties::DefaultValue(CString("default"))];
			HBO_FIELD(SU);
			HBO_FIELD(SL)[HBO::Properties::DefaultValue(CStringLocalized::kKeyEnglish, L"default")];
			HBO_FIELD(ASU);
			HBO_FIELD(ASL);
		HBO_CLASS_DEFINITION_END

		// Values of every kind in three objects of one file: edge integers, -0.0, NaN (0x7FC00123),
		// a denormal, infinities, links between the three (L and AL), strings shared between
		// objects, an empty string unlike its default, 16-bit texts outside the basic plane and
		// localized strings held inside the object and in a heap block.
		inline void FillAllTypes(CAllTypes* first, CAllTypes* second, CAllTypes* third)
		{
			first->m_S = "shared";
			first->m_B1 = true;
			first->m_B2 = CBool2(true, false);
			first->m_B3 = CBool3(false, true, true);
			first->m_B4 = CBool4(true, true, false, true);
			first->m_I1 = -7;
			first->m_I2 = CInt2(-1, 2);
			first->m_I3 = CInt3(3, -4, 5);
			first->m_I4 = CInt4(INT32_MIN, INT32_MAX, 0, -1);
			first->m_U1 = 0xFFFFFFFFu;
			first->m_U2 = CUint2(1u, 2u);
			first->m_U3 = CUint3(3u, 4u, 5u);
			first->m_U4 = CUint4(6u, 7u, 8u, 0x80000000u);
			u32 nanBits = 0x7FC00123u;
			float nan;
			memcpy(&nan, &nanBits, 4);
			first->m_F1 = -0.0f;
			first->m_F2 = CFloat2(nan, 1e-45f);
			first->m_F3 = CFloat3(INFINITY, -INFINITY, 3.14159274f);
			first->m_F4 = CFloat4(0.1f, 1e38f, -2.5f, 16777217.0f);
			first->SetFieldValue<HBO::CLink>(17, HBO::CLink(PBaseObject(third)));
			first->m_AS.PushBack(CString("shared"));
			first->m_AS.PushBack(CString());
			first->m_AS.PushBack(CString("other"));
			first->m_AB3.PushBack(CBool3(true, false, true));
			first->m_AI1.PushBack(-3);
			first->m_AU4.PushBack(CUint4(1u, 2u, 3u, 4u));
			first->m_AF1.PushBack(nan);
			first->m_AF3.PushBack(CFloat3(-0.0f, 2.0f, 3.0f));
			HBO::TFieldArray<HBO::CLink> links;
			links.PushBack(HBO::CLink(PBaseObject(second)));
			links.PushBack(HBO::CLink());
			links.PushBack(HBO::CLink(PBaseObject(first)));
			first->SetFieldValue(24, links);
			first->m_Named = ""; // empty although the default is not: stored as the empty reference
			second->m_S = "shared";
			// 16-bit texts go through UTF-8: one outside the basic plane, one equal to a plain string
			// (one table entry for both); localized strings with mappings inside the object and in a heap block.
			first->m_SU = CStringUnicode::FromUTF8("h\xC3\xA9llo \xF0\x9F\x98\x80");
			second->m_SU = CStringUnicode::FromAscii("shared");
			first->m_SL = CStringLocalized();
			second->m_SL.Insert(CStringLocalized::MakeKey("fra"), CStringUnicode::FromAscii("oui"));
			for (const char* code : {"deu", "eng", "ita", "jpn", "spa"})
				third->m_SL.Insert(CStringLocalized::MakeKey(code), CStringUnicode::FromAscii(code));
			first->m_ASU.PushBack(CStringUnicode::FromAscii("other"));
			first->m_ASU.PushBack(CStringUnicode());
			first->m_ASL.PushBack(second->m_SL);
			first->m_ASL.PushBack(CStringLocalized());
			first->m_ASL.PushBack(third->m_SL);
		}

		// True when the first of three objects read back holds the links FillAllTypes gave it:
		// L to the third, AL to the second, nothing and itself.
		inline bool HoldsTheFilledLinks(const TArray<PBaseObject>& objects)
		{
			if (objects.Count() != 3)
				return false;
			const CAllTypes* first = static_cast<const CAllTypes*>(objects[0].Get());
			return first->m_L.DataFeed() == objects[2] && first->m_AL.Count() == 3 &&
				   first->m_AL[0].DataFeed() == objects[1] && first->m_AL[1].Empty() && first->m_AL[2].DataFeed() == objects[0];
		}

		// The flattened index of the first field (links left out) whose values differ between
		// two objects of one class, by the fields' own equality (floats by bits); INVALID when
		// none does.
		inline CGuid FirstDifferentField(const CBaseObject* a, const CBaseObject* b)
		{
			const TMemoryView<HBO::CFieldDefinition* const> fields = a->Handler()->Fields();
			for (u32 f = 0; f < fields.Count(); ++f)
			{
				if (fields[f]->Type().SubType() != HBO::GenericType_Link && !fields[f]->Equals(b, fields[f]->UnsafeGet(a)))
					return f;
			}
			return CGuid::INVALID;
		}
	}
}
