//----------------------------------------------------------------------------
// hbo_main.cpp - start-up and shutdown of the base-object library: one module
// that registers the "BaseObject" log class and creates the class registry and
// the global context, run through the kernel's module-table machinery.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_context.h"
#include "qz_base_object/hbo_serializer_binary.h"
#include "qz_base_object/hbo_serializer_text.h"
#include "kr_config_flags.h"
#include "layer_0/kr_log/kr_log.h"

namespace QuarzelFX
{
	u32 g_LogModuleClass_BaseObject = CLog::kInvalidLogClass;
	std::atomic<u32> CBaseObjectStats::m_HBO_RawCount{0};
	std::atomic<u32> CBaseObjectStats::m_HBOFiles_Count{0};

	namespace HBO
	{
		extern THashMap<CHandler, CString, SStringKeyHasher>* g_BaseObjectHandlers;
		CContext* g_Context = nullptr;
	}

	namespace
	{
		bool g_BaseObjectActive = false;
		const SKernelConfigFlags kBaseObjectStaticConfig = QZ_STATIC_CONFIG_FLAGS;

		void BaseObjectStop()
		{
			if (HBO::g_BaseObjectHandlers != nullptr)
			{
				QZ_DELETE(HBO::g_BaseObjectHandlers);
				HBO::g_BaseObjectHandlers = nullptr;
			}
			if (HBO::g_Context != nullptr)
			{
				QZ_DELETE(HBO::g_Context);
				HBO::g_Context = nullptr;
			}
			CBaseObjectStats::m_HBO_RawCount = 0;
			CBaseObjectStats::m_HBOFiles_Count = 0;
		}

		bool BaseObjectStart(const CQZBaseObjectBase::Config& /*config*/)
		{
			HBO::g_Context = QZ_NEW(HBO::CContext)(nullptr);
			if (HBO::g_Context == nullptr)
				return false;
			HBO::g_BaseObjectHandlers = QZ_NEW(THashMap<HBO::CHandler, CString, HBO::SStringKeyHasher>)();
			if (HBO::g_BaseObjectHandlers == nullptr || !HBO::g_BaseObjectHandlers->Resize(512))
				return false; // the module table stops the module again, which frees what was made
			HBO::SetSerializerFactory(HBO::Read_Binary, &HBO::CSerializerBinary::New);
			HBO::SetSerializerFactory(HBO::Read_Text, &HBO::CSerializerText::New);
			return true;
		}

		CKernelBootableModule g_BootableModule_BaseObject("BaseObject", &g_LogModuleClass_BaseObject, &BaseObjectStart,
														  &BaseObjectStop);
		CKernelBootableModuleBase* const hb_modules[] = {&g_BootableModule_BaseObject, nullptr};

		const Kernel::SModuleTable& BaseObjectModuleTable()
		{
			static const Kernel::SModuleTable table = {hb_modules, 0, "BaseObject", Kernel::KernelVersion()};
			return table;
		}
	}

	bool CQZBaseObjectBase::InternalStartup(const Config& config)
	{
		if (g_BaseObjectActive)
			return true;
		if (!Kernel::CheckStaticConfigFlags(Kernel::g_BaseStaticConfig, kBaseObjectStaticConfig))
		{
			CLog::LogCoreDllBootMessage("BaseObject HAS MISMATCHING CORE STATIC BUILD CONFIGURATION");
			return false;
		}
		return Kernel::StartupModuleTable(BaseObjectModuleTable(), config, g_BaseObjectActive, nullptr);
	}

	bool CQZBaseObjectBase::InternalShutdown() { return Kernel::ShutdownModuleTable(BaseObjectModuleTable(), g_BaseObjectActive); }

	bool CQZBaseObjectBase::Active() { return g_BaseObjectActive; }
}
