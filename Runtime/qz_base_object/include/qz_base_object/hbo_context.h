//----------------------------------------------------------------------------
// hbo_context.h - HBO::CContext: the object files loaded together over one
// resource manager, by purified path; listeners of file, object and field
// changes; and the calls that objects defer while a modification is under way.
// The global context HBO::g_Context lives between the library's start-up and
// shutdown; other components build contexts of their own.
// Threads: the file registry is guarded by a re-entrant lock; a load is not
// atomic (one context per loading thread). Listeners, deferred calls and the
// UID callback are used by one thread at a time.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_serializer.h"
#include "layer_0/kr_thread/kr_thread.h"

namespace QuarzelFX
{
	class CResourceManager;
	class IFileSystem;
	class CMessageStream;

	namespace HBO
	{
		class CContextCallbacks
		{
		public:
			virtual ~CContextCallbacks() {}
			virtual void ObjectModified(CContext* context, const char* oldFilePath, const char* newFilePath,
										CBaseObject* object, EContextAction action) = 0;
			virtual void FieldModified(CBaseObject* object, const CFieldDefinition& fieldDef,
									   EContextFieldAction action) = 0;
			virtual void FileModified(const CBaseObjectFile* file, EContextFileAction action) = 0;
		};

		class CContext
		{
		public:
			typedef u32 (*CbNewUID)(CBaseObjectFile* file, u32 previousState);
			struct SDeferredCall
			{
				PCBaseObject m_Object;
				CbContextDeferredCall m_Call;
			};
			typedef TArray<SDeferredCall> CDeferredCallsList;
			typedef THashMap<PBaseObjectFile, CString, SStringKeyHasher> CFileList;

			explicit CContext(CResourceManager* resourceManager);
			virtual ~CContext();
			CContext(const CContext&) = delete;
			CContext& operator=(const CContext&) = delete;

			virtual CResourceManager* ResourceManager() const { return m_ResourceManager; }
			// The resource manager's file system (null without one).
			virtual IFileSystem* FileController() const;

			// Loads (or returns the loaded) file. A reload reads and parses the new content first
			// and replaces the loaded file only when that succeeds. Null on failure; a file whose
			// objects could not all be linked stays loaded, but the result is null and the
			// messages hold the error.
			virtual PBaseObjectFile LoadFile(const CString& path, bool reload, bool* fileAlreadyLoaded,
											 CMessageStream* outMessages);
			virtual PBaseObjectFile LoadFile_Pure(const CStringView& purePath, bool reload, bool* fileAlreadyLoaded,
												  CMessageStream* outMessages);
			virtual PBaseObjectFile LoadFile_AndCreateIFN(const CString& path, bool reload, CMessageStream* outMessages);
			virtual PBaseObjectFile LoadFile_AndCreateIFN_Pure(const CStringView& purePath, bool reload,
															   CMessageStream* outMessages);
			PBaseObjectFile LoadFileFromStream(CConstMemoryStream& stream, const CString& path, bool reload,
											   CMessageStream* outMessages);
			PBaseObjectFile LoadFileFromStream_Pure(CConstMemoryStream& stream, const CStringView& purePath, bool reload,
													CMessageStream* outMessages);
			virtual bool WriteFile(const CBaseObjectFile* file, const CString& rawPath, bool pathNotVirtual,
								   CMessageStream* outMessages);
			static bool WriteFile(IFileSystem* fsController, const CBaseObjectFile* file, const CString& rawPath,
								  bool pathNotVirtual, CMessageStream* outMessages);

			PBaseObjectFile FindFile(const CString& filePath);
			PBaseObjectFile FindFile_Pure(const CStringView& pureFilePath);
			PBaseObjectFile FindFile_AndCreateIFN(const CString& filePath);
			PBaseObjectFile FindFile_AndCreateIFN_Pure(const CStringView& pureFilePath);

			void UnloadAllFiles();
			u32 FileCount();
			void ListFiles(TArray<PBaseObjectFile>& fileList);
			void ListFiles(bool (*callback)(void* arg, PBaseObjectFile& file, const CString& path), void* arg);

			bool AddModificationCallbacks(CContextCallbacks* cb, bool notifyAllFileLoaded);
			bool RemoveModificationCallbacks(CContextCallbacks* cb, bool notifyAllFileUnloaded);
			void NotifyObjectModificationCallback(CBaseObject* object, const char* oldFilePath, const char* newFilePath,
												  EContextAction action);
			void NotifyFieldModificationCallback(CBaseObject* object, const CFieldDefinition& fieldDef,
												 EContextFieldAction action);
			void NotifyFileModificationCallback(const CBaseObjectFile* file, EContextFileAction action);
			bool HasNotifyCallbacks() const { return !m_ModificationCallbacks.Empty(); }

			void SetNewUIDCallback(const CbNewUID& cbNewUID) { m_CbNewUID = cbNewUID; }
			CbNewUID NewUIDCallback() const { return m_CbNewUID; }

			bool CanDeferCalls() const { return m_DeferredCallsScopeDepth != 0; }
			void DeferThisCall(const CBaseObject* object, const CbContextDeferredCall& call);
			void CancelDeferredCall(const CBaseObject* object, const CbContextDeferredCall& call, bool optional);
			void _BeginDeferredCallsScope();
			void _EndDeferredCallsScope();
			bool _Unloading() const { return m_Unloading; }

			CResourceManager* m_ResourceManager;
			CFileList _m_FileList;
			Threads::CCriticalSection _m_FileListLock;
			bool m_Unloading;
			u32 m_DeferredCallsScopeDepth;
			CDeferredCallsList m_DeferredCalls;
			u32 m_CreationThread;
			TArray<CContextCallbacks*> m_ModificationCallbacks;
			CbNewUID m_CbNewUID;
			IFileSystem* m_PackNotifierFileSystem;

		private:
			PBaseObjectFile _NewEmptyFile(const CStringView& purePath, EContextFileAction notif);
			void _InitFileSystemLink();
			void _ReleaseFileSystemLink();
			bool _ReadRaw(CConstMemoryStream& stream, const CString& path, SReadRawFile& raw, CMessageStream& messages);
			PBaseObjectFile _ReplaceWithParsed(const CString& path, const PBaseObjectFile& existing,
											   CConstMemoryStream& stream, const void* inputBuffer,
											   CMessageStream& messages, bool& linked);
		};

		// Opens a deferred-call scope of a context for its lifetime.
		struct SScopedDeferredCalls
		{
			explicit SScopedDeferredCalls(CContext* context) : m_Context(context) { m_Context->_BeginDeferredCallsScope(); }
			~SScopedDeferredCalls() { m_Context->_EndDeferredCallsScope(); }
			CContext* m_Context;
		};

		typedef Threads::TScopedLock<Threads::CCriticalSection> CScopedFileListLock;

		extern CContext* g_Context;
	}
}
