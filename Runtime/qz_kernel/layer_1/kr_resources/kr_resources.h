//----------------------------------------------------------------------------
// kr_resources.h - the resource manager: routes a request for a resource of
// type T at a path to the handler registered for T. Handlers own loading,
// caching and use counting; the manager holds no resources.
// Threads: the handler table is guarded by a recursive critical section; loads
// map under the lock and call the handler outside it, so they may run on
// several threads at once.
//----------------------------------------------------------------------------
#pragma once

#include "kr_messages.h"
#include "kr_refptr.h"
#include "layer_0/kr_containers/kr_containers.h"
#include "layer_0/kr_containers/kr_delegates.h"
#include "layer_0/kr_string/kr_string.h"
#include "layer_0/kr_thread/kr_thread_locks.h"
#include "layer_1/kr_file/kr_file.h"

namespace QuarzelFX
{
	class CResourceManager;

	// An opaque description of a GPU device, passed through to every handler.
	struct SGPUContext
	{
		void* m_Device = nullptr;
	};

	struct SResourceLoadCtl
	{
		bool m_Reload = false;               // load again even when the handler holds the resource already
		bool m_AlwaysReturnResource = false; // an empty resource object when the load failed

		SResourceLoadCtl() {}
		SResourceLoadCtl(bool reload, bool alwaysReturnResource)
			: m_Reload(reload), m_AlwaysReturnResource(alwaysReturnResource)
		{
		}
	};

	class IResourceHandler
	{
	public:
		struct SAsyncLoadStatus
		{
			void* volatile m_Resource = nullptr;
			volatile bool m_Done = false;
			volatile float m_Progress = 0.0f;
		};

		virtual ~IResourceHandler() {}

		virtual bool BindGPUContext(const SGPUContext& gpuContext);
		virtual void UnbindGPUContext();
		// The resource for the path (one use counted per successful load), or null.
		virtual void* Load(const CResourceManager* resourceManager, u32 resourceTypeID, const CString& resourcePath,
						   bool pathNotVirtual, const SResourceLoadCtl& loadCtl, CMessageStream& loadReport,
						   SAsyncLoadStatus* asyncLoadStatus) = 0;
		virtual void* Load(const CResourceManager* resourceManager, u32 resourceTypeID,
						   const CFilePackPath& resourcePath, const SResourceLoadCtl& loadCtl,
						   CMessageStream& loadReport, SAsyncLoadStatus* asyncLoadStatus) = 0;
		// Waits until the status holds the resource.
		virtual void* SyncWait(const CResourceManager* resourceManager, const SAsyncLoadStatus& asyncLoadStatus);
		// Releases one use of `resource`.
		virtual void Unload(const CResourceManager* resourceManager, u32 resourceTypeID, void* resource) = 0;
		virtual void AppendDependencies(const CResourceManager* resourceManager, u32 resourceTypeID, void* resource,
										TArray<CString>& outResourcePaths) = 0;
		virtual void AppendDependencies(const CResourceManager* resourceManager, u32 resourceTypeID,
										const CString& resourcePath, bool pathNotVirtual,
										TArray<CString>& outResourcePaths) = 0;
		virtual void AppendDependencies(const CResourceManager* resourceManager, u32 resourceTypeID,
										const CFilePackPath& resourcePath, TArray<CString>& outResourcePaths) = 0;
		// The file behind `resourcePath` changed.
		virtual void BroadcastResourceChanged(const CResourceManager* resourceManager, const CFilePackPath& resourcePath);
	};

	namespace Internal
	{
		// Assigns the next resource type id (from 1) to a class on its first use.
		void InitializeResourceTypeID(s32* handlerID);
	}

	template <typename T>
	struct TResourceRouter
	{
		static u32 ResourceTypeID()
		{
			if (handlerID < 0)
				Internal::InitializeResourceTypeID(&handlerID);
			return (u32)handlerID;
		}
		static s32 handlerID;
	};
	template <typename T>
	s32 TResourceRouter<T>::handlerID = -1;

	struct SResourceMapper
	{
		Threads::CCriticalSection m_HandlersLock;
		TArray<IResourceHandler*> m_ResourceHandlers; // indexed by resource type id

		bool RegisterHandler(u32 id, IResourceHandler* handler);
		void UnregisterHandler(u32 id, IResourceHandler* handler);
		// The handler of `id` (null when none); an id beyond the table is an error.
		IResourceHandler* Map(u32 id);
		void BroadcastResourceChanged(const CResourceManager* resourceManager, const CFilePackPath& resourcePath);
		bool BindGPUContext(const SGPUContext& gpuContext);
		void UnbindGPUContext();
	};

	// A strong reference to a loaded resource and the manager it came from.
	template <typename T>
	struct TResourceRawPtr
	{
		TRefPtr<T> m_ResPtr;
		const CResourceManager* m_ResManager = nullptr;
	};

	class CResourceManager
	{
	public:
		typedef FastDelegate<void(CString&, bool&, CMessageStream&)> FnRemapResourcePath;

		explicit CResourceManager(IFileSystem* fsController);
		CResourceManager(const CResourceManager&) = delete;
		CResourceManager& operator=(const CResourceManager&) = delete;

		IFileSystem* FileController() const { return m_FsController; }
		void SetRemapResourcePath(const FnRemapResourcePath& remap) { m_RemapResourcePath = remap; }

		template <typename T>
		bool RegisterHandler(IResourceHandler* handler)
		{
			return m_ResourceMapper.RegisterHandler(TResourceRouter<T>::ResourceTypeID(), handler);
		}
		template <typename T>
		void UnregisterHandler(IResourceHandler* handler)
		{
			m_ResourceMapper.UnregisterHandler(TResourceRouter<T>::ResourceTypeID(), handler);
		}

		template <typename T>
		TResourceRawPtr<T> Load(const CString& resourcePath, bool pathNotVirtual, const SResourceLoadCtl& loadCtl,
								CMessageStream& loadReport) const;
		template <typename T>
		TResourceRawPtr<T> Load(const CString& resourcePath, bool pathNotVirtual = false,
								const SResourceLoadCtl& loadCtl = SResourceLoadCtl()) const
		{
			CMessageStream report;
			return Load<T>(resourcePath, pathNotVirtual, loadCtl, report);
		}
		template <typename T>
		void Unload(T* resource) const
		{
			_Unload(TResourceRouter<T>::ResourceTypeID(), resource);
		}
		template <typename T>
		void Unload(const TRefPtr<T>& resource) const
		{
			_Unload(TResourceRouter<T>::ResourceTypeID(), resource.Get());
		}

		void RemapAndPurifyPathIFN(CString& inOutPath, bool& inOutPathNotVirtual, CMessageStream& report) const;
		void RemapAndPurifyPathIFN(CString& inOutPath, bool& inOutPathNotVirtual) const;
		void NotifyResourceChanged(const CFilePackPath& path) const;
		bool BindGPUContext(const SGPUContext& gpuContext) const;
		void UnbindGPUContext() const;

		// The handler of a type id (the mapper's Map).
		IResourceHandler* _Map(u32 resourceTypeID) const { return m_ResourceMapper.Map(resourceTypeID); }
		void* _Load(u32 resourceTypeID, const CString& resourcePath, bool pathNotVirtual,
					const SResourceLoadCtl& loadCtl, CMessageStream& loadReport) const;
		void _Unload(u32 resourceTypeID, void* resource) const;

	private:
		IFileSystem* m_FsController;
		mutable SResourceMapper m_ResourceMapper;
		FnRemapResourcePath m_RemapResourcePath;
	};

	template <typename T>
	TResourceRawPtr<T> CResourceManager::Load(const CString& resourcePath, bool pathNotVirtual,
											  const SResourceLoadCtl& loadCtl, CMessageStream& loadReport) const
	{
		TResourceRawPtr<T> result;
		T* resource = (T*)_Load(TResourceRouter<T>::ResourceTypeID(), resourcePath, pathNotVirtual, loadCtl, loadReport);
		if (resource != nullptr)
		{
			result.m_ResPtr = resource;
			result.m_ResManager = this;
		}
		return result;
	}

	// The owning handle a user keeps: destroying or clearing it unloads the resource through its manager.
	template <typename T>
	class TResourcePtr
	{
	public:
		TResourcePtr() {}
		explicit TResourcePtr(const TResourceRawPtr<T>& raw) : m_Ptr(raw) {}
		TResourcePtr(TResourcePtr&& other) noexcept : m_Ptr(other.m_Ptr) { other.m_Ptr = TResourceRawPtr<T>(); }
		TResourcePtr& operator=(TResourcePtr&& other) noexcept
		{
			StealOwnershipFrom(other);
			return *this;
		}
		TResourcePtr(const TResourcePtr&) = delete;
		TResourcePtr& operator=(const TResourcePtr&) = delete;
		~TResourcePtr() { Clear(); }

		void Clear()
		{
			if (m_Ptr.m_ResPtr != nullptr && m_Ptr.m_ResManager != nullptr)
				m_Ptr.m_ResManager->template Unload<T>(m_Ptr.m_ResPtr);
			m_Ptr = TResourceRawPtr<T>();
		}
		bool Empty() const { return m_Ptr.m_ResPtr == nullptr; }
		void StealOwnershipFrom(TResourcePtr& other)
		{
			if (&other == this)
				return;
			Clear();
			m_Ptr = other.m_Ptr;
			other.m_Ptr = TResourceRawPtr<T>();
		}
		T* Get() const { return m_Ptr.m_ResPtr.Get(); }
		T* operator->() const { return m_Ptr.m_ResPtr.Get(); }

	private:
		TResourceRawPtr<T> m_Ptr;
	};

	namespace Resource
	{
		// Null outside the resources module's life.
		CResourceManager* DefaultManager();
	}

	namespace Kernel
	{
		// Log class "Kernel|Resources", registered by the resources module.
		extern u32 g_LogModuleClass_Resources;
	}
}
