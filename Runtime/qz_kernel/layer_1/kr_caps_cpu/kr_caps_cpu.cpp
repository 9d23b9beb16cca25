//----------------------------------------------------------------------------
// kr_caps_cpu.cpp - the capabilities record, its log and the CapsCpu module.
// Detection itself is in the processor folder (x86-64/).
//----------------------------------------------------------------------------
#include "kr_caps_cpu.h"

#include "kr_main.h"

#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_mem/kr_mem.h"
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_0/kr_timers/kr_timers.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

namespace QuarzelFX
{
	u32 g_LogModuleClass_CapsCpu = CLog::kInvalidLogClass;
	u32 CCapsCpuInternals::LogClass() { return g_LogModuleClass_CapsCpu; }

	namespace
	{
		CPU::CCaps* g_CPU = nullptr;
		bool g_OwnsCapsCPU = false;

		const char kExtensionStrNames[CPU::CCapsCPUExtensions::__MaxCapabilities][8] = {
			"RDTSC  ", "MSR    ", "CXCHG8 ", "APIC   ", "ACPI   ", "FXSR   ", "HThread", "IA64   ", "IA64Ext", "CXCHG16",
			"x2APIC ", "XSave  ", "OsXSave", "TSCInv ", "AA64   ", "RDTSCP ", "MOVBE  ", "POPCNT ", "CLMUL  ", "LZCNT  ",
			"BMI1   ", "BMI2   ", "F16C   ", "AES    ", "FMA3   ", "FMA4   ", "RDRAND ", "MMX    ", "SSE    ", "SSE2   ",
			"SSE3   ", "SSSE3  ", "SSE4_1 ", "SSE4_2 ", "AVX    ", "AVX2   ", "AVX512F", "AVX512C", "AVX512B", "AVX512D",
			"AVX512V", "AVX512I", "AVX512M", "AVX*   ", "AVX2*A ", "AVX2*G "};

		const char* MicroarchitectureFriendlyName(CPU::EVendor vendor, u32 model, u32 family)
		{
			if (vendor == CPU::Vendor_AMD)
			{
				switch (family)
				{
				case 15: return "K8";
				case 16: return "K10";
				case 17: return "Turion X2";
				case 18: return "Llano APU";
				case 20: return "Bobcat";
				case 22: return "Jaguar";
				case 23: return "Ryzen";
				case 21:
					if (model <= 1)
						return "Bulldozer";
					if (model == 2 || (model >= 16 && model <= 31))
						return "Piledriver";
					if (model >= 48 && model <= 63)
						return "Steamroller";
					if (model >= 96 && model <= 127)
						return "Excavator";
					return "Bulldozer(?)";
				default: return nullptr;
				}
			}
			if (vendor != CPU::Vendor_Intel)
				return nullptr;
			if (family == 15)
				return (model == 3 || model == 4) ? "Prescott" : (model == 6 ? "Presler" : nullptr);
			if (family != 6)
				return nullptr;
			struct SModelName
			{
				u32 m_Model;
				const char* m_Name;
			};
			static const SModelName kModels[] = {
				{13, "Dothan"},		 {15, "Merom"},		   {22, "Merom"},		 {23, "Penryn"},	  {29, "Penryn"},
				{26, "Nehalem"},	 {30, "Nehalem"},	   {31, "Nehalem"},		 {46, "Nehalem"},	  {28, "Atom"},
				{38, "Atom"},		 {39, "Atom"},		   {53, "Atom"},		 {54, "Atom"},		  {37, "Westmere"},
				{44, "Westmere"},	 {47, "Westmere"},	   {42, "Sandy bridge"}, {45, "Sandy bridge"}, {55, "Silvermont"},
				{74, "Silvermont"},	 {77, "Silvermont"},   {90, "Silvermont"},	 {93, "Silvermont"},  {58, "Ivy bridge"},
				{62, "Ivy bridge"},	 {60, "Haswell"},	   {63, "Haswell"},		 {69, "Haswell"},	  {70, "Haswell"},
				{61, "Broadwell"},	 {71, "Broadwell"},	   {79, "Broadwell"},	 {86, "Broadwell"},	  {76, "Airmont"},
				{78, "Skylake"},	 {94, "Skylake"},	   {87, "Xeon Phi"},	 {142, "Kaby Lake"},  {158, "Kaby Lake"},
			};
			for (const SModelName& m : kModels)
			{
				if (m.m_Model == model)
					return m.m_Name;
			}
			return nullptr;
		}
	}

	const char* CPU::CCapsCPUExtensions::Name(ECapability c)
	{
		return (u32)c < __MaxCapabilities ? kExtensionStrNames[c] : "???????";
	}

	float CPU::SCapsCPUPackage::Frequency() const
	{
		return (float)(floor((double)m_Frequency * 1.0e-7 + 0.5) * 1.0e7);
	}

	CPU::CCaps::CCaps()
	{
		m_ProcessorPackages = (SCapsCPUPackage*)QZ_MALLOC(sizeof(SCapsCPUPackage) * MaxPackages);
		m_LogicalProcessors = (SCapsCPULogicalProcessor*)QZ_MALLOC(sizeof(SCapsCPULogicalProcessor) * MaxLogicalProcessors);
	}

	CPU::CCaps::~CCaps()
	{
		QZ_FREE(m_ProcessorPackages);
		QZ_FREE(m_LogicalProcessors);
	}

	bool CPU::CCaps::BuildCPUHierarchy()
	{
		// Distinct core ids among logical processors whose package is known.
		u32* cores = (u32*)QZ_MALLOC((u64)(m_LogicalProcessorsCount + 1) * sizeof(u32));
		if (cores == nullptr)
			return false;
		u32 count = 0;
		for (u32 i = 0; i < m_LogicalProcessorsCount; ++i)
		{
			const SCapsCPULogicalProcessor& lp = m_LogicalProcessors[i];
			if (PackageIndexFromID(lp.m_PackageID) == 0xFFFFFFFFu)
				continue;
			bool found = false;
			for (u32 c = 0; c < count && !found; ++c)
				found = cores[c] == lp.m_CoreID;
			if (!found)
				cores[count++] = lp.m_CoreID;
		}
		m_CoreCount = count;
		QZ_FREE(cores);
		return true;
	}

	u32 CPU::CCaps::PackageIndexFromID(u32 id) const
	{
		for (u32 i = 0; i < m_ProcessorPackagesCount; ++i)
		{
			if (m_ProcessorPackages[i].m_PackageID == id)
				return i;
		}
		return 0xFFFFFFFFu;
	}

	void CPU::CCaps::OverrideCommonExtensions(const CCapsCPUExtensions& mask, bool notify)
	{
		m_CommonExtensionsOverride = m_CommonExtensions;
		m_CommonExtensionsOverride.Merge_AND(mask);
		if (!notify)
			return;
		Threads::TScopedLockRead<Threads::CRWSpinLock> lock(m_CallbacksLock);
		for (u32 i = 0; i < m_CallbacksCount; ++i)
			m_Callbacks[i]();
	}

	bool CPU::CCaps::AddCapsChangedCallback(FnCapsChanged callback)
	{
		Threads::TScopedLockWrite<Threads::CRWSpinLock> lock(m_CallbacksLock);
		if (m_CallbacksCount >= MaxCallbacks)
			return false;
		m_Callbacks[m_CallbacksCount++] = callback;
		return true;
	}

	void CPU::CCaps::Log() const
	{
		const u32 lc = CCapsCpuInternals::LogClass();
		CLog::Log(CLog::Level_Info, lc, "%s-Core system, %s-threaded cores",
				  m_ProcessorPackagesCount < m_CoreCount ? "Multi" : "Single",
				  m_CoreCount < m_LogicalProcessorsCount ? "Multi" : "Single");
		CLog::Log(CLog::Level_Info, lc, "     Logical processors reported by OS : %d", m_MaxLogicalCPUsSeenByOS);
		CLog::Log(CLog::Level_Info, lc, "     Visible logical processors        : %d", m_LogicalProcessorsCount);
		CLog::Log(CLog::Level_Info, lc, "     Cores                             : %d", m_CoreCount);
		CLog::Log(CLog::Level_Info, lc, "     Physical packages                 : %d", m_ProcessorPackagesCount);
		static const char* const kVendors[] = {"Unknown", "GenuineIntel", "AuthenticAMD", "IBM", "Sony/IBM/Toshiba",
											   "ARM"};
		for (u32 p = 0; p < m_ProcessorPackagesCount; ++p)
		{
			const SCapsCPUPackage& pkg = m_ProcessorPackages[p];
			CLog::Log(CLog::Level_Info, lc, "---- Package %d -------------------------", p);
			if ((u32)pkg.m_Vendor < QZ_ARRAY_COUNT(kVendors))
				CLog::Log(CLog::Level_Info, lc, "     Vendor                            : %s", kVendors[pkg.m_Vendor]);
			CLog::Log(CLog::Level_Info, lc, "     CPU Name                          : \"%s\"", pkg.m_Name);
			const float rounded = pkg.Frequency();
			if (rounded != pkg.m_Frequency)
				CLog::Log(CLog::Level_Info, lc, "     Frequency                         : %.1f MHz (%.3f measured)",
						  rounded * 1.0e-6, pkg.m_Frequency * 1.0e-6);
			else
				CLog::Log(CLog::Level_Info, lc, "     Frequency                         : %.1f MHz", rounded * 1.0e-6);
			const char* friendly = MicroarchitectureFriendlyName(pkg.m_Vendor, pkg.m_Model, pkg.m_Family);
			char arch[16];
			snprintf(arch, sizeof(arch), "%02X-%02X", pkg.m_Family, pkg.m_Model);
			CLog::Log(CLog::Level_Info, lc, "     Microarchitecture                 : %s, %s%s",
					  friendly != nullptr ? friendly : arch, "64-bits", "");
			char line[12 * 8 + 1];
			u32 inLine = 0;
			bool first = true;
			for (u32 c = 0; c < CCapsCPUExtensions::__MaxCapabilities; ++c)
			{
				if (!pkg.m_Extensions.Has((CCapsCPUExtensions::ECapability)c))
					continue;
				memcpy(line + inLine * 8, kExtensionStrNames[c], 7);
				line[inLine * 8 + 7] = ' ';
				line[++inLine * 8] = 0;
				if (inLine == 12)
				{
					CLog::Log(CLog::Level_Info, lc, first ? "     Extensions                        : %s"
														  : "                                         %s",
							  line);
					first = false;
					inLine = 0;
				}
			}
			if (inLine != 0)
				CLog::Log(CLog::Level_Info, lc, first ? "     Extensions                        : %s"
													  : "                                         %s",
						  line);
			typedef CCapsCPUExtensions E;
			if (pkg.m_Extensions.Has(E::AVX) && !pkg.m_Extensions.Has(E::AVX_Fast))
				CLog::Log(CLog::Level_Info, lc,
						  "     CPU supports AVX instructions, but with poor performance compared to equivalent SSE "
						  "version. Runtime will not use AVX.");
			const bool alu = pkg.m_Extensions.Has(E::AVX2_FastALU);
			const bool gather = pkg.m_Extensions.Has(E::AVX2_FastGather);
			if (pkg.m_Extensions.Has(E::AVX2) && !(alu && gather))
				CLog::Log(CLog::Level_Info, lc,
						  "     CPU supports AVX2 instructions, but with poor performance compared to equivalent SSE2 "
						  "version. Runtime will not use AVX2%s.",
						  alu ? " Gather" : (gather ? " ALU" : ""));
			CLog::Log(CLog::Level_Info, lc, "     CPUID Leaves                      : %08X-%08X", pkg.m_MaxCPUIDLeaf,
					  pkg.m_MaxCPUIDLeafExt);
		}
	}

	const CPU::CCaps* CPU::Caps() { return g_CPU; }
	CPU::CCaps* CPU::CapsForWriting() { return g_CPU; }

	float SCPUDetectionToolkit::GetCurrentPackageFrequencyInHz(bool raisePriority)
	{
		CThreadManager::EPriority saved = CThreadManager::Priority_Normal;
		if (raisePriority)
		{
			saved = CCurrentThread::GetPriority();
			CCurrentThread::SetPriority(CThreadManager::Priority_Critical);
		}
		const u64 wall0 = Timer::WallClockMicroseconds();
		const u64 c0 = Timer::ReadCpuCycles();
		CCurrentThread::Sleep(2);
		const u64 c1 = Timer::ReadCpuCycles();
		const u64 wall1 = Timer::WallClockMicroseconds();
		if (raisePriority)
			CCurrentThread::SetPriority(saved);
		const double seconds = (double)(wall1 - wall0) * 1.0e-6;
		return seconds > 0.0 ? (float)((double)(c1 - c0) / seconds) : 0.0f;
	}

	bool CCapsCpuInternals::Startup(CPU::CCaps* hostCaps)
	{
		if (hostCaps != nullptr)
		{
			g_CPU = hostCaps;
			g_OwnsCapsCPU = false;
			return true;
		}
		CPU::CCaps* caps = QZ_NEW(CPU::CCaps)();
		if (caps == nullptr || caps->m_ProcessorPackages == nullptr || caps->m_LogicalProcessors == nullptr)
		{
			QZ_DELETE(caps);
			return false;
		}
		if (!caps->Detect())
		{
			QZ_DELETE(caps);
			return false;
		}
		g_CPU = caps;
		g_OwnsCapsCPU = true;
		return true;
	}

	void CCapsCpuInternals::Shutdown()
	{
		if (g_OwnsCapsCPU)
			QZ_DELETE(g_CPU);
		g_CPU = nullptr;
		g_OwnsCapsCPU = false;
	}

	namespace
	{
		bool CapsCpuStart(const CQZKernelBase::Config& config) { return CCapsCpuInternals::Startup(config.m_CapsCPU); }
	}

	CKernelBootableModule g_BootableModule_CapsCpu("Kernel|CapsCpu", &g_LogModuleClass_CapsCpu, &CapsCpuStart,
												   &CCapsCpuInternals::Shutdown);
}
