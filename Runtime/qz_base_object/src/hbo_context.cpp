//----------------------------------------------------------------------------
// hbo_context.cpp - contexts: file registry, listeners, deferred calls.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_context.h"
#include "layer_1/kr_file/kr_file_path.h"
#include "layer_1/kr_profiler/kr_profiler.h"

namespace QuarzelFX
{
	namespace HBO
	{
		namespace
		{
			constexpr Profiler::SColor kProfilerColor = {0.9f, 0.6f, 0.2f, 1.0f};

			bool EndsWithFx(const CString& path)
			{
				const u32 length = path.Length();
				if (length < 2)
					return false;
				const char a = path.Data()[length - 2];
				const char b = path.Data()[length - 1];
				return (a == 'f' || a == 'F') && (b == 'x' || b == 'X');
			}
		}

		CContext::CContext(CResourceManager* resourceManager)
		: m_ResourceManager(resourceManager), m_Unloading(false), m_DeferredCallsScopeDepth(0),
		  m_CreationThread(CCurrentThread::ThreadID()), m_CbNewUID(nullptr), m_PackNotifierFileSystem(nullptr)
		{
			_m_FileList.Resize(512);
			_InitFileSystemLink();
		}

		CContext::~CContext()
		{
			UnloadAllFiles();
			_ReleaseFileSystemLink();
			m_ModificationCallbacks.Clean();
			m_DeferredCalls.Clean(); // the calls still queued are not run
		}

		PBaseObjectFile CContext::FindFile(const CString& filePath)
		{
			CString path(filePath);
			CFilePath::Purify(path);
			return FindFile_Pure(path);
		}

		PBaseObjectFile CContext::FindFile_Pure(const CStringView& pureFilePath)
		{
			if (pureFilePath.Empty())
				return nullptr;
			const CString key(pureFilePath.Data(), pureFilePath.Length());
			CScopedFileListLock lock(_m_FileListLock);
			const PBaseObjectFile* file = _m_FileList.Find(key);
			return file != nullptr ? *file : PBaseObjectFile();
		}

		PBaseObjectFile CContext::FindFile_AndCreateIFN(const CString& filePath)
		{
			CString path(filePath);
			CFilePath::Purify(path);
			return FindFile_AndCreateIFN_Pure(path);
		}

		PBaseObjectFile CContext::_NewEmptyFile(const CStringView& purePath, EContextFileAction notif)
		{
			CBaseObjectFile* file = QZ_NEW(CBaseObjectFile)();
			if (file == nullptr)
				return nullptr;
			PBaseObjectFile keep(file);
			return CInternals::RegisterFile(this, purePath, file, notif);
		}

		PBaseObjectFile CContext::FindFile_AndCreateIFN_Pure(const CStringView& pureFilePath)
		{
			if (pureFilePath.Empty())
				return nullptr;
			CScopedFileListLock lock(_m_FileListLock);
			PBaseObjectFile file = FindFile_Pure(pureFilePath);
			if (file == nullptr)
				file = _NewEmptyFile(pureFilePath, FileAction_Loaded);
			return file;
		}

		void CContext::UnloadAllFiles()
		{
			CScopedFileListLock lock(_m_FileListLock);
			m_Unloading = true;
			TArray<PBaseObjectFile> files;
			ListFiles(files);
			for (u32 i = 0; i < files.Count();)
			{
				if (!EndsWithFx(files[i]->Path()))
				{
					files[i]->Unload();
					files.Remove_AndKeepOrder(i);
				}
				else
					++i;
			}
			for (PBaseObjectFile& file : files)
				file->Unload();
			m_Unloading = false;
		}

		u32 CContext::FileCount()
		{
			CScopedFileListLock lock(_m_FileListLock);
			return _m_FileList.Count();
		}

		void CContext::ListFiles(TArray<PBaseObjectFile>& fileList)
		{
			CScopedFileListLock lock(_m_FileListLock);
			if (!fileList.Reserve(fileList.Count() + _m_FileList.Count()))
				return;
			for (auto& element : _m_FileList)
				fileList.PushBack(element.Value());
		}

		void CContext::ListFiles(bool (*callback)(void* arg, PBaseObjectFile& file, const CString& path), void* arg)
		{
			CScopedFileListLock lock(_m_FileListLock);
			for (auto& element : _m_FileList)
			{
				if (callback(arg, element.Value(), element.Key()))
					return;
			}
		}

		bool CContext::AddModificationCallbacks(CContextCallbacks* cb, bool notifyAllFileLoaded)
		{
			if (cb == nullptr || !m_ModificationCallbacks.PushBack(cb).Valid())
				return false;
			if (notifyAllFileLoaded)
			{
				CScopedFileListLock lock(_m_FileListLock);
				for (auto& element : _m_FileList)
					cb->FileModified(element.Value().Get(), FileAction_Loaded);
			}
			return true;
		}

		bool CContext::RemoveModificationCallbacks(CContextCallbacks* cb, bool notifyAllFileUnloaded)
		{
			u32 index = m_ModificationCallbacks.Count();
			while (index-- > 0 && m_ModificationCallbacks[index] != cb)
			{
			}
			if (index == CGuid::INVALID)
				return false;
			if (notifyAllFileUnloaded)
			{
				CScopedFileListLock lock(_m_FileListLock);
				for (auto& element : _m_FileList)
				{
					cb->FileModified(element.Value().Get(), FileAction_AboutToUnload);
					cb->FileModified(element.Value().Get(), FileAction_Unloaded);
				}
			}
			m_ModificationCallbacks.Remove(index);
			return true;
		}

		void CContext::NotifyObjectModificationCallback(CBaseObject* object, const char* oldFilePath,
														const char* newFilePath, EContextAction action)
		{
			for (u32 i = 0; i < m_ModificationCallbacks.Count(); ++i)
				m_ModificationCallbacks[i]->ObjectModified(this, oldFilePath, newFilePath, object, action);
		}

		void CContext::NotifyFieldModificationCallback(CBaseObject* object, const CFieldDefinition& fieldDef,
													   EContextFieldAction action)
		{
			for (u32 i = 0; i < m_ModificationCallbacks.Count(); ++i)
				m_ModificationCallbacks[i]->FieldModified(object, fieldDef, action);
		}

		void CContext::NotifyFileModificationCallback(const CBaseObjectFile* file, EContextFileAction action)
		{
			for (u32 i = 0; i < m_ModificationCallbacks.Count(); ++i)
				m_ModificationCallbacks[i]->FileModified(file, action);
		}

		void CContext::DeferThisCall(const CBaseObject* object, const CbContextDeferredCall& call)
		{
			if (m_DeferredCallsScopeDepth == 0)
			{
				call();
				return;
			}
			SDeferredCall entry;
			entry.m_Object = object;
			entry.m_Call = call;
			if (!m_DeferredCalls.PushBack(entry).Valid())
				call(); // no room to wait: run it now rather than lose it
		}

		void CContext::CancelDeferredCall(const CBaseObject* object, const CbContextDeferredCall& call, bool /*optional*/)
		{
			if (m_DeferredCallsScopeDepth == 0)
				return;
			for (u32 i = m_DeferredCalls.Count(); i-- > 0;)
			{
				if (m_DeferredCalls[i].m_Object.Get() == object && m_DeferredCalls[i].m_Call == call)
					m_DeferredCalls.Remove_AndKeepOrder(i);
			}
		}

		void CContext::_BeginDeferredCallsScope()
		{
			QZ_PROFILER_SCOPE("_BeginDeferredCallsScope", kProfilerColor, 0);
			++m_DeferredCallsScopeDepth;
		}

		void CContext::_EndDeferredCallsScope()
		{
			QZ_PROFILER_SCOPE("_EndDeferredCallsScope", kProfilerColor, 0);
			if (m_DeferredCallsScopeDepth == 0)
				return;
			if (m_DeferredCallsScopeDepth > 1)
			{
				--m_DeferredCallsScopeDepth;
				return;
			}
			for (u32 i = 0; i < m_DeferredCalls.Count(); ++i) // calls deferred meanwhile run in this flush
			{
				const SDeferredCall entry = m_DeferredCalls[i];
				if (entry.m_Object != nullptr && entry.m_Object->Linked())
					entry.m_Call();
			}
			m_DeferredCalls.Clear();
			m_DeferredCallsScopeDepth = 0;
		}
	}
}
