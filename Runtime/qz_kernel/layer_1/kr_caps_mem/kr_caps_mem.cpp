//----------------------------------------------------------------------------
// kr_caps_mem.cpp - memory capability record and its report.
//----------------------------------------------------------------------------
#include "kr_caps_mem.h"

#include "layer_0/kr_log/kr_log.h"
#include "kr_main.h"
#include "layer_0/kr_mem/kr_mem.h"

namespace QuarzelFX
{
	u32 Kernel::g_LogModuleClass_CapsMem = 0xFFFFFFFFu;

	namespace
	{
		const Mem::CCaps* g_CurrentCaps = nullptr;

		// Whole megabytes and the first decimal of the fraction (truncated).
		struct SMegabytes
		{
			int m_Whole;
			int m_Tenth;
			explicit SMegabytes(u64 bytes)
			{
				const float mb = (float)bytes * (1.0f / 1048576.0f);
				m_Whole = (int)mb;
				m_Tenth = (int)((mb - (float)m_Whole) * 10.0f);
				if (m_Tenth > 9)
					m_Tenth = 9;
			}
		};
	}

	const Mem::CCaps* Mem::Caps() { return g_CurrentCaps; }

	void Mem::_SetCaps(const CCaps* caps) { g_CurrentCaps = caps; }

	Mem::CCaps::CCaps() : m_Total(), m_Available(), m_MinimumAddress(nullptr), m_MaximumAddress(nullptr) {}

	Mem::CCaps::~CCaps() {}

	void Mem::CCaps::FillDigestStream(CStream& stream) const { QZ_UNUSED(stream); }

	void Mem::CCaps::Refresh() const
	{
		for (u32 type = 0; type < __MaxTypes; ++type)
		{
			m_Total[type] = GetTotalMemory((EType)type);
			m_Available[type] = GetAvailableMemory((EType)type);
		}
	}

	bool Mem::CCaps::Detect()
	{
		CLog::Log(CLog::Level_Info, Kernel::g_LogModuleClass_CapsMem, "<b>Detecting memory:</b>");
		m_MinimumAddress = nullptr;
		m_MaximumAddress = (const void*)(ureg)0x80000000u;
		Refresh();
		Log();
		return true;
	}

	void Mem::CCaps::Log() const
	{
		static const char* const kLines[__MaxTypes] = {
			"     physical      : %8d.%01d Mb %8d.%01d Mb %8d.%01d Mb",
			"     page file     : %8d.%01d Mb %8d.%01d Mb %8d.%01d Mb",
			"     virtual       : %8d.%01d Mb %8d.%01d Mb %8d.%01d Mb",
		};
		const u32 logClass = Kernel::g_LogModuleClass_CapsMem;
		CLog::Log(CLog::Level_Info, logClass, "     MEMORY        :          USED     AVAILABLE         TOTAL");
		for (u32 type = 0; type < __MaxTypes; ++type)
		{
			const u64 total = m_Total[type];
			const u64 available = m_Available[type];
			const SMegabytes used(total > available ? total - available : 0), free(available), all(total);
			CLog::Log(CLog::Level_Info, logClass, kLines[type], used.m_Whole, used.m_Tenth, free.m_Whole, free.m_Tenth,
					  all.m_Whole, all.m_Tenth);
		}
		CLog::Log(CLog::Level_Info, logClass, "     Address range : %p - %p", m_MaximumAddress, m_MinimumAddress);
	}
}

//----------------------------------------------------------------------------
// The CapsMem kernel module: the host's record when the Config carries one (not
// owned, not detected), otherwise a detected record of its own.
//----------------------------------------------------------------------------

namespace QuarzelFX
{
	namespace
	{
		Mem::CCaps* g_OwnedCaps = nullptr;

		bool CapsMemStart(const CQZKernelBase::Config& config)
		{
			if (config.m_CapsMem != nullptr)
			{
				Mem::_SetCaps(config.m_CapsMem);
				return true;
			}
			Mem::CCaps* caps = QZ_NEW(Mem::CCaps)();
			if (caps == nullptr)
				return false;
			if (!caps->Detect())
			{
				QZ_DELETE(caps);
				return false;
			}
			g_OwnedCaps = caps;
			Mem::_SetCaps(caps);
			return true;
		}

		void CapsMemStop()
		{
			Mem::_SetCaps(nullptr);
			QZ_DELETE(g_OwnedCaps);
			g_OwnedCaps = nullptr;
		}
	}

	CKernelBootableModule g_BootableModule_CapsMem("Kernel|CapsMem", &Kernel::g_LogModuleClass_CapsMem, &CapsMemStart,
												   &CapsMemStop);
}
