//----------------------------------------------------------------------------
// hbo_serializer_text_file_read.cpp - reading side of the text serializer.
// Placeholder until the text reader lands: every read reports failure.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_serializer_text.h"

#include "kr_messages.h"

namespace QuarzelFX
{
	namespace HBO
	{
		u32 CSerializerText::CanReadFile(CConstMemoryStream& /*streamIn*/)
		{
			return 0;
		}

		bool CSerializerText::ReadFile(SReadRawFile& /*inOutRawFile*/, const SReadLocalContext& /*localContext*/,
									   CConstMemoryStream& /*stream*/, CMessageStream& outMessages)
		{
			outMessages.ThrowError("Text loader: reading text object files is not available");
			return false;
		}

		bool CSerializerText::ReadObject(SReadRawFile& /*inOutRawFile*/, const SReadLocalContext& /*localContext*/,
										 CConstMemoryStream& /*streamIn*/, CMessageStream& outMessages)
		{
			outMessages.ThrowError("Text loader: reading text objects is not available");
			return false;
		}

		bool CSerializerText::ReadFieldValue(CBaseObject& /*object*/, u32 /*fieldId*/, CConstMemoryStream& /*streamIn*/,
											 CMessageStream& outMessages)
		{
			outMessages.ThrowError("Text loader: reading text field values is not available");
			return false;
		}

		bool CSerializerText::_ReadObject(const char* /*buffer*/, u32 /*bufferLength*/, u32& /*i*/,
										  SReadRawFile& /*inOutRawFile*/, const SReadLocalContext& /*localContext*/,
										  CMessageStream& outMessages)
		{
			outMessages.ThrowError("Text loader: reading text objects is not available");
			return false;
		}
	}
}
