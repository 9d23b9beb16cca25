//----------------------------------------------------------------------------
// hbo_serializer_text_file_write.cpp - the text serializer object and the
// writing of whole files.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_serializer_text.h"

#include "kr_messages.h"

namespace QuarzelFX
{
	namespace HBO
	{
		CSerializerText::~CSerializerText() {}

		ISerializer* CSerializerText::New()
		{
			return QZ_NEW(CSerializerText)();
		}

		bool CSerializerText::WriteFile(CStream& /*streamOut*/, const CBaseObjectFile& /*file*/,
										CMessageStream& /*outMessages*/, bool /*forceDefaultWrites*/)
		{
			return false;
		}

		bool CSerializerText::WriteObject(CStream& /*streamOut*/, const CBaseObject& /*object*/,
										  CMessageStream& /*outMessages*/, bool /*forceDefaultWrites*/)
		{
			return false;
		}

		bool CSerializerText::WriteFieldValue(const CBaseObject& /*object*/, u32 /*fieldId*/, CStream& /*streamOut*/,
											  CMessageStream& /*outMessages*/)
		{
			return false;
		}
	}
}
