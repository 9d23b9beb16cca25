//----------------------------------------------------------------------------
// kr_resources.cpp - resource type ids, the handler table and the Resources
// kernel module.
//----------------------------------------------------------------------------
#include "kr_resources.h"

#include "kr_main.h"
#include "layer_1/kr_call_context/kr_call_context.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_1/kr_profiler/kr_profiler.h"

#include <string.h>

namespace QuarzelFX
{
	u32 Kernel::g_LogModuleClass_Resources = CLog::kInvalidLogClass;

	namespace
	{
		u32 g_GlobalResourceCounter = 0;
		Threads::CCriticalSection& TypeIdLock()
		{
			static Threads::CCriticalSection lock;
			return lock;
		}
		CResourceManager* g_DefaultManager = nullptr;
		constexpr Profiler::SColor kResourceProfilerColor = {0.8f, 0.6f, 0.2f, 1.0f};
	}

	void Internal::InitializeResourceTypeID(s32* handlerID)
	{
		TypeIdLock().Lock();
		if (*handlerID < 0)
			*handlerID = (s32)++g_GlobalResourceCounter;
		TypeIdLock().Unlock();
	}

	//----------------------------------------------------------------------------
	// Handlers
	//----------------------------------------------------------------------------

	bool IResourceHandler::BindGPUContext(const SGPUContext&) { return true; }

	void IResourceHandler::UnbindGPUContext() {}

	void* IResourceHandler::SyncWait(const CResourceManager*, const SAsyncLoadStatus& asyncLoadStatus)
	{
		QZ_PROFILER_SCOPE("IResourceHandler::SyncWait", kResourceProfilerColor, 0);
		while (asyncLoadStatus.m_Resource == nullptr)
			CCurrentThread::Yield(255);
		return asyncLoadStatus.m_Resource;
	}

	void IResourceHandler::BroadcastResourceChanged(const CResourceManager*, const CFilePackPath&) {}

	bool SResourceMapper::RegisterHandler(u32 id, IResourceHandler* handler)
	{
		if (handler == nullptr)
			return false;
		m_HandlersLock.Lock();
		bool ok = true;
		if (id >= m_ResourceHandlers.Count())
		{
			const u32 previous = m_ResourceHandlers.Count();
			ok = m_ResourceHandlers.Resize(id + 1);
			for (u32 i = previous; ok && i < m_ResourceHandlers.Count(); ++i)
				m_ResourceHandlers[i] = nullptr;
		}
		if (ok)
		{
			QZ_ASSERT(m_ResourceHandlers[id] != handler);
			m_ResourceHandlers[id] = handler;
		}
		m_HandlersLock.Unlock();
		return ok;
	}

	void SResourceMapper::UnregisterHandler(u32 id, IResourceHandler* handler)
	{
		if (handler == nullptr)
			return;
		m_HandlersLock.Lock();
		if (id < m_ResourceHandlers.Count() && m_ResourceHandlers[id] == handler)
			m_ResourceHandlers[id] = nullptr;
		m_HandlersLock.Unlock();
	}

	IResourceHandler* SResourceMapper::Map(u32 id)
	{
		m_HandlersLock.Lock();
		IResourceHandler* handler = id < m_ResourceHandlers.Count() ? m_ResourceHandlers[id] : nullptr;
		const bool known = id < m_ResourceHandlers.Count();
		m_HandlersLock.Unlock();
		if (!known)
		{
			CLog::Log(CLog::Level_Error, Kernel::g_LogModuleClass_Resources,
					  "no resource handler registered for resource-type %d", (int)id);
			QZ_ASSERT_NOT_REACHED();
		}
		return handler;
	}

	void SResourceMapper::BroadcastResourceChanged(const CResourceManager* resourceManager,
												   const CFilePackPath& resourcePath)
	{
		m_HandlersLock.Lock();
		for (u32 i = 0; i < m_ResourceHandlers.Count(); ++i)
			if (m_ResourceHandlers[i] != nullptr)
				m_ResourceHandlers[i]->BroadcastResourceChanged(resourceManager, resourcePath);
		m_HandlersLock.Unlock();
	}

	bool SResourceMapper::BindGPUContext(const SGPUContext& gpuContext)
	{
		bool ok = true;
		m_HandlersLock.Lock();
		for (u32 i = 0; ok && i < m_ResourceHandlers.Count(); ++i)
			if (m_ResourceHandlers[i] != nullptr)
				ok = m_ResourceHandlers[i]->BindGPUContext(gpuContext);
		m_HandlersLock.Unlock();
		return ok;
	}

	void SResourceMapper::UnbindGPUContext()
	{
		m_HandlersLock.Lock();
		for (u32 i = 0; i < m_ResourceHandlers.Count(); ++i)
			if (m_ResourceHandlers[i] != nullptr)
				m_ResourceHandlers[i]->UnbindGPUContext();
		m_HandlersLock.Unlock();
	}

	//----------------------------------------------------------------------------
	// Manager
	//----------------------------------------------------------------------------

	CResourceManager::CResourceManager(IFileSystem* fsController) : m_FsController(fsController) {}

	void CResourceManager::RemapAndPurifyPathIFN(CString& inOutPath, bool& inOutPathNotVirtual,
												 CMessageStream& report) const
	{
		CString purified = inOutPath;
		CFilePath::Purify(purified);
		if (!m_RemapResourcePath.Empty())
		{
			CString remapped = purified;
			bool pathNotVirtual = inOutPathNotVirtual;
			m_RemapResourcePath(remapped, pathNotVirtual, report);
			if (remapped != purified)
			{
				CFilePath::Purify(remapped);
				purified = remapped;
			}
			inOutPathNotVirtual = pathNotVirtual;
		}
		inOutPath = purified;
	}

	void CResourceManager::RemapAndPurifyPathIFN(CString& inOutPath, bool& inOutPathNotVirtual) const
	{
		CMessageStream report;
		RemapAndPurifyPathIFN(inOutPath, inOutPathNotVirtual, report);
	}

	void CResourceManager::NotifyResourceChanged(const CFilePackPath& path) const
	{
		m_ResourceMapper.BroadcastResourceChanged(this, path);
	}

	bool CResourceManager::BindGPUContext(const SGPUContext& gpuContext) const
	{
		return m_ResourceMapper.BindGPUContext(gpuContext);
	}

	void CResourceManager::UnbindGPUContext() const { m_ResourceMapper.UnbindGPUContext(); }

	void* CResourceManager::_Load(u32 resourceTypeID, const CString& resourcePath, bool pathNotVirtual,
								  const SResourceLoadCtl& loadCtl, CMessageStream& loadReport) const
	{
		CCallContextScope scope(CStringView("Resource load", 13), CStringView(resourcePath));
		IResourceHandler* handler = m_ResourceMapper.Map(resourceTypeID);
		if (handler == nullptr)
			return nullptr;
		CString path = resourcePath;
		bool notVirtual = pathNotVirtual;
		RemapAndPurifyPathIFN(path, notVirtual, loadReport);
		return handler->Load(this, resourceTypeID, path, notVirtual, loadCtl, loadReport, nullptr);
	}

	void CResourceManager::_Unload(u32 resourceTypeID, void* resource) const
	{
		if (resource == nullptr)
			return;
		IResourceHandler* handler = m_ResourceMapper.Map(resourceTypeID);
		if (handler != nullptr)
			handler->Unload(this, resourceTypeID, resource);
	}

	CResourceManager* Resource::DefaultManager() { return g_DefaultManager; }

	//----------------------------------------------------------------------------
	// The Resources kernel module
	//----------------------------------------------------------------------------

	namespace
	{
		bool ResourcesStart(const CQZKernelBase::Config&)
		{
			g_DefaultManager = QZ_NEW(CResourceManager)(File::DefaultFileSystem());
			return g_DefaultManager != nullptr;
		}

		void ResourcesStop()
		{
			QZ_DELETE(g_DefaultManager);
			g_DefaultManager = nullptr;
			g_GlobalResourceCounter = 0;
		}
	}

	CKernelBootableModule g_BootableModule_Resources("Kernel|Resources", &Kernel::g_LogModuleClass_Resources,
													 &ResourcesStart, &ResourcesStop);
}
