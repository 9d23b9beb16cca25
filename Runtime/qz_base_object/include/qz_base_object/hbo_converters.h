//----------------------------------------------------------------------------
// hbo_converters.h - objects and field values as text (the text object
// format's blocks and value texts): copy and paste, merging objects from one
// file into another, editing one field as a string.
// Every call builds its own serializer and streams; the objects and files
// given must not be used by another thread meanwhile.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_object.h"

namespace QuarzelFX
{
	class CMessageStream;

	namespace HBO
	{
		// The object blocks of `objects` in view order (null entries skipped), defaults left
		// out. An object that links outside the set is written as a copy (same UID) whose
		// outside links are empty. With `resolveCollisions`, an object whose UID is already
		// used by an earlier object of another file is written as a copy with a fresh UID,
		// and the links of the set that point to it follow. Empty when memory runs out, a
		// copy cannot be made or an object cannot be written.
		CString ConvertObjectsToString(const TMemoryView<const CBaseObject* const>& objects, CMessageStream& messages,
									   bool resolveCollisions);
		// The block of one object, defaults left out; empty when it cannot be written.
		CString ConvertObjectToString(const CBaseObject* object, CMessageStream& messages);
		// The value text of one field, forced (defaults and never-serialized fields included),
		// at indentation 0. False, `out` untouched, when the field cannot be written.
		bool ConvertFieldValueToString(const CBaseObject* object, u32 fieldIndex, CString& out, CMessageStream& messages);

		// Parses a text file or fragment and creates one new object in `file` per block, with
		// fresh UIDs and the parsed values (links among them follow); `out` receives them in
		// text order. False with an error when the text cannot be parsed or an object cannot
		// be created (the objects already created stay in the file and in `out`).
		bool ConvertStringToObjects(const CString& text, CBaseObjectFile* file, TArray<PBaseObject>& out,
									CMessageStream& messages);
		// Parses the first object block of `text` (no header lines) and links it into `file`,
		// renamed when its UID is taken. Null when there is no block or it cannot be parsed or
		// linked.
		PBaseObject ConvertStringToObject(const CString& text, CBaseObjectFile* file, CMessageStream& messages);
		// Parses `text` as the value text of one field and sets the field.
		bool ConvertStringToFieldValue(CBaseObject* object, u32 fieldIndex, const CString& text, CMessageStream& messages);
	}
}
