//----------------------------------------------------------------------------
// kr_caps_mem.h - the machine's memory: totals and available amounts of
// physical memory, page file and virtual memory, and the usable address range.
// The memory-capabilities module detects one record at start-up unless the
// host passes its own in the kernel configuration.
// Threads: detection runs at start-up; the record is read-only afterwards.
//----------------------------------------------------------------------------
#pragma once

#include "kr_caps_base.h"

namespace QuarzelFX
{
	namespace Mem
	{
		class CCaps : public CBaseDigestableCaps
		{
		public:
			enum EType : u32
			{
				Type_Physical = 0,
				Type_PageFile = 1,
				Type_Virtual = 2,
				__MaxTypes = 3,
			};

			CCaps();
			virtual ~CCaps();

			void FillDigestStream(CStream& stream) const override;
			// Platform queries; 0 for a type above Type_Virtual or when the system cannot tell.
			virtual u64 GetTotalMemory(EType type) const;
			virtual u64 GetAvailableMemory(EType type) const;
			// Re-reads the totals and available amounts of the three types.
			virtual void Refresh() const;

			u64 Total(EType type) const { return type < __MaxTypes ? m_Total[type] : 0; }
			u64 Available(EType type) const { return type < __MaxTypes ? m_Available[type] : 0; }
			const void* MinimumAddress() const { return m_MinimumAddress; }
			const void* MaximumAddress() const { return m_MaximumAddress; }

			// Logs "Detecting memory:", sets the address range, refreshes and logs the report.
			bool Detect();
			void Log() const;

		private:
			mutable u64 m_Total[__MaxTypes];
			mutable u64 m_Available[__MaxTypes];
			const void* m_MinimumAddress;
			const void* m_MaximumAddress;
		};

		// The current record; null while the memory-capabilities module is not running.
		const CCaps* Caps();
		// Installs the current record (the kernel module does this at start-up and shutdown).
		void _SetCaps(const CCaps* caps);
	}

	namespace Kernel
	{
		// Log class "Kernel|CapsMem", registered by the memory-capabilities module.
		extern u32 g_LogModuleClass_CapsMem;
	}
}
