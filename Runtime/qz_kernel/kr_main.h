//----------------------------------------------------------------------------
// kr_main.h - start-up and shutdown of the kernel library.
// The kernel is a null-terminated table of bootable modules (kr_modules.cpp),
// started in order and stopped in reverse. The host fills a Config and starts
// the library through its guard:
//
//   CQZKernelBase::Config config(0x100000);
//   config.m_AssertCatcher = &MyCatcher;
//   TQZLibrary<CQZKernelBase>::Startup(config);
//   ...
//   TQZLibrary<CQZKernelBase>::Shutdown();
//
// Threads: start-up and shutdown run on the calling thread, unlocked.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"
#include "kr_refptr.h"
#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <stdarg.h>

namespace QuarzelFX
{
	class IFileSystem;
	namespace Threads
	{
		class CAbstractPool;
	}
	namespace Profiler
	{
		struct SNodeDescriptor;
		struct SGPUEventContext;
	}
	namespace CPU
	{
		class CCaps;
	}
	namespace Mem
	{
		class CCaps;
	}

	// Prints on the standard error stream (messages of the library guards).
	void _PlatformErrorVPrint(const char* format, va_list args);

	class CQZKernelBase
	{
	public:
		static constexpr const char* kLibraryName = "QZ-Kernel";

		// Filled by the host before start-up; passed to every module's Startup.
		struct Config
		{
			typedef void (*FnAddDefaultLogListeners)(void* userHandle);
			typedef IFileSystem* (*FnNewFileSystem)();
			typedef bool (*FnProfilerRecordEventStart)(void* arg, const Profiler::SNodeDescriptor* node);
			typedef void (*FnProfilerRecordEventEnd)(void* arg, const Profiler::SNodeDescriptor* node);
			typedef void (*FnProfilerRecordMemoryTransaction)(void* arg, sreg bytes);
			typedef void (*FnProfilerRecordThreadDependency)(void* arg, u32 threadId, u32 flags);
			typedef bool (*FnProfilerRecordEventStartGPU)(void* arg, const Profiler::SNodeDescriptor* node,
														  Profiler::SGPUEventContext* context);
			typedef void (*FnProfilerRecordEventEndGPU)(void* arg, const Profiler::SNodeDescriptor* node,
														Profiler::SGPUEventContext* context);
			typedef TRefPtr<Threads::CAbstractPool> (*FnCreateThreadPool)();
			typedef void (*FnThreadCallback)();

			explicit Config(u32 defaultThreadStackSize = 0) : m_DefaultThreadStackSize(defaultThreadStackSize) {}

			Assert::CbCatcher m_AssertCatcher = nullptr;
			Mem::FnSysAlloc m_DefaultAllocator_Alloc = nullptr;
			Mem::FnSysRealloc m_DefaultAllocator_Realloc = nullptr; // taken only with m_DefaultAllocator_Alloc
			Mem::FnSysFree m_DefaultAllocator_Free = nullptr;       // taken only with m_DefaultAllocator_Alloc
			Mem::FnOutOfMemory m_DefaultAllocator_OutOfMemory = nullptr;
			Mem::FnRawAlloc m_Allocator_Alloc = nullptr;
			Mem::FnRawRealloc m_Allocator_Realloc = nullptr;
			Mem::FnRawFree m_Allocator_Free = nullptr;
			// When set, called by the log module (with m_UserHandle) instead of installing
			// the default file and console listeners.
			FnAddDefaultLogListeners m_AddDefaultLogListeners = nullptr;
			FnNewFileSystem m_NewFileSystem = nullptr;
			void* m_ProfilerRecordArg = nullptr;
			FnProfilerRecordEventStart m_ProfilerRecordEventStart = nullptr;
			FnProfilerRecordEventEnd m_ProfilerRecordEventEnd = nullptr;
			FnProfilerRecordMemoryTransaction m_ProfilerRecordMemoryTransaction = nullptr;
			FnProfilerRecordThreadDependency m_ProfilerRecordThreadDependency = nullptr;
			FnProfilerRecordEventStartGPU m_ProfilerRecordEventStartGPU = nullptr;
			FnProfilerRecordEventEndGPU m_ProfilerRecordEventEndGPU = nullptr;
			bool m_InitStackDebugSymbols = false;
			u32 m_DefaultThreadStackSize;
			FnCreateThreadPool m_CreateThreadPool = nullptr;
			FnThreadCallback m_OnThreadStarted = nullptr;
			FnThreadCallback m_OnThreadStopped = nullptr;
			const u32* m_WorkerAffinityMasks = nullptr;
			u32 m_WorkerAffinityMasksCount = 0;
			u32 m_WorkerDefaultPriority = 3; // CThreadManager::EPriority; 3 = Priority_High
			u32 m_ReservedThreadsCount = 0;
			CPU::CCaps* m_CapsCPU = nullptr;
			Mem::CCaps* m_CapsMem = nullptr;
			void* m_UserHandle = nullptr;
		};

		// Starts the module table. True at once when already active. On a module failure the
		// modules started so far and the failing one are shut down in reverse and false is returned.
		static bool InternalStartup(const Config& config);
		// Stops every module in reverse. True when not active.
		static bool InternalShutdown();
		static bool Active();
	};

	// Contract of every module of a library's table. Startup registers the module's log
	// class, sends the StartupBegin boot message, does its work, sends StartupEnd and
	// returns true; on failure it returns false without the end message. Shutdown sends
	// ShutdownBegin, undoes the work, sends ShutdownEnd and unregisters the log class.
	template <typename Library>
	class TBaseBootableModule
	{
	public:
		virtual ~TBaseBootableModule() {}
		virtual bool Startup(const typename Library::Config& config) = 0;
		virtual void Shutdown() = 0;
	};

	typedef TBaseBootableModule<CQZKernelBase> CKernelBootableModuleBase;

	// The guard the host uses to start and stop a library once between two shutdowns.
	template <typename Library>
	class TQZLibrary
	{
	public:
		static bool Startup(const typename Library::Config& config)
		{
			if (m_Started)
			{
				_PlatformErrorPrint(
					"%s ALREADY INITIALIZED: Cannot call Startup() multiple times without calling Shutdown() "
					"in-between !\n",
					Library::kLibraryName);
				return false;
			}
			if (!Library::InternalStartup(config))
				return false;
			m_Started = true;
			return true;
		}

		static bool Shutdown()
		{
			if (!m_Started)
			{
				_PlatformErrorPrint("%s ALREADY RELEASED, OR NOT YET INITIALIZED: Cannot call Shutdown() multiple "
									"times without calling Startup() in-between !\n",
									Library::kLibraryName);
				return false;
			}
			if (!Library::InternalShutdown())
				return false;
			m_Started = false;
			return true;
		}

		static bool Started() { return m_Started; }

		static void _PlatformErrorPrint(const char* format, ...) QZ_PRINTF_FORMAT(1, 2)
		{
			va_list args;
			va_start(args, format);
			_PlatformErrorVPrint(format, args);
			va_end(args);
		}

	private:
		static inline bool m_Started = false;
	};

	namespace Kernel
	{
		// A null-terminated table of at most kMaxModules modules. The first m_PreLogCount
		// entries (up to the log module) start before the build-configuration report and
		// the library boot lines.
		struct SModuleTable
		{
			CKernelBootableModuleBase* const* m_Modules;
			u32 m_PreLogCount;
			const char* m_DisplayName; // "Kernel" in "| ... BOOTING Kernel v2.18.6.20573 ..."
			const char* m_Version;
		};
		static constexpr u32 kMaxModules = 42;

		// The table walks of InternalStartup/InternalShutdown, on any table (`active` is the
		// library's m_Active). `reportBuildConfig` is called after the pre-log modules.
		bool StartupModuleTable(const SModuleTable& table, const CQZKernelBase::Config& config, bool& active,
								void (*reportBuildConfig)());
		bool ShutdownModuleTable(const SModuleTable& table, bool& active);

		// The kernel's own table (kr_modules.cpp).
		const SModuleTable& KernelModuleTable();
		const char* KernelVersion(); // "2.18.6.20573"
	}

	// A kernel module made of a log class and two functions. Startup registers the class
	// (its id in *logClassId) and sends the boot messages around `start` (no end message when
	// it fails); Shutdown sends them around `stop`, then unregisters the class and resets the
	// id. A module without a log class name only calls its functions (the modules that run
	// while the log is not up). `stop` is also called after a failed `start`, so it must
	// undo a partial start-up.
	// Every kernel component defines its module in its own .cpp:
	//   CKernelBootableModule g_BootableModule_Foo("Kernel|Foo", &g_LogModuleClass_Foo, &FooStart, &FooStop);
	// and lists it in kr_modules.cpp.
	class CKernelBootableModule : public CKernelBootableModuleBase
	{
	public:
		typedef bool (*FnStart)(const CQZKernelBase::Config& config);
		typedef void (*FnStop)();

		constexpr CKernelBootableModule(const char* logClassName, u32* logClassId, FnStart start, FnStop stop)
		: m_LogClassName(logClassName), m_LogClassId(logClassId), m_Start(start), m_Stop(stop)
		{
		}

		bool Startup(const CQZKernelBase::Config& config) override;
		void Shutdown() override;

	private:
		const char* m_LogClassName;
		u32* m_LogClassId;
		FnStart m_Start;
		FnStop m_Stop;
	};
}
