//----------------------------------------------------------------------------
// caps_cpu_x64.cpp - processor detection with CPUID and XGETBV, and the
// floating-point scopes (MXCSR and x87 control word).
//----------------------------------------------------------------------------
#include "layer_1/kr_caps_cpu/kr_caps_cpu.h"

#include "layer_0/kr_assert/kr_assert.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_0/kr_thread/kr_thread.h"
#include "layer_1/kr_caps_cpu/kr_caps_cpu_microbench.h"

#include <cpuid.h>
#include <new>
#include <stdio.h>
#include <string.h>
#include <xmmintrin.h>

namespace QuarzelFX
{
	namespace
	{
		typedef CPU::CCapsCPUExtensions E;

		struct SCPUIDReport
		{
			u32 m_EAX, m_EBX, m_ECX, m_EDX;
			void Capture(u32 leaf, u32 subLeaf) { __cpuid_count(leaf, subLeaf, m_EAX, m_EBX, m_ECX, m_EDX); }
		};

		u64 ReadXCR0()
		{
			u32 eax, edx;
			__asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
			return ((u64)edx << 32) | eax;
		}

		u32 BitWidth(u32 v)
		{
			u32 n = 0;
			while (v != 0)
			{
				++n;
				v >>= 1;
			}
			return n;
		}

		QZ_FORCEINLINE bool Bit(u32 reg, u32 bit) { return (reg >> bit) & 1; }

		struct SAPICTopology
		{
			u32 m_ThreadMask = 0;
			u32 m_CoreMask = 0;
			u32 m_CoreShift = 0;
			u32 m_PackageMask = 0xFFFFFFFFu;
			u32 m_PackageShift = 0;
			u32 m_ThreadBits = 0;
		};

		struct SPackageSetup
		{
			SCPUIDReport m_Leaf1 = {0, 0, 0, 0};
			bool m_Leaf4Usable = false;
			bool m_LeafBUsable = false;
		};

		// Fills `pkg` for the processor the caller runs on. False when the package
		// cannot be used (no RDTSC).
		bool SetupPackage(CPU::SCapsCPUPackage& pkg, u32 packageId, SPackageSetup& setup)
		{
			const u32 lc = CCapsCpuInternals::LogClass();
			pkg.m_PackageID = packageId;
			SCPUIDReport r;
			r.Capture(0, 0);
			pkg.m_MaxCPUIDLeaf = r.m_EAX;
			if (r.m_EAX >= 256)
			{
				CLog::Log(CLog::Level_Warning, lc, "Unusually large CPUID leaf count: 0x%08X", r.m_EAX);
				pkg.m_MaxCPUIDLeaf = 255;
			}
			char vendor[13];
			memcpy(vendor + 0, &r.m_EBX, 4);
			memcpy(vendor + 4, &r.m_EDX, 4);
			memcpy(vendor + 8, &r.m_ECX, 4);
			vendor[12] = 0;
			SCPUIDReport ext;
			ext.Capture(0x80000000u, 0);
			pkg.m_MaxCPUIDLeafExt = ext.m_EAX & 0x7FFFFFFFu;
			if (pkg.m_MaxCPUIDLeafExt < 4)
				CLog::Log(CLog::Level_Warning, lc, "CPU does not support extended leaf 4. max=0x%08X", ext.m_EAX);
			if (pkg.m_MaxCPUIDLeafExt >= 256)
			{
				CLog::Log(CLog::Level_Warning, lc, "Unusually large CPUID Extended leaf count: 0x%08X", ext.m_EAX);
				pkg.m_MaxCPUIDLeafExt = 255;
			}
			if (strcmp(vendor, "AuthenticAMD") == 0)
				pkg.m_Vendor = CPU::Vendor_AMD;
			else if (strcmp(vendor, "GenuineIntel") == 0)
				pkg.m_Vendor = CPU::Vendor_Intel;
			else
			{
				pkg.m_Vendor = CPU::Vendor_Unknown;
				CLog::Log(CLog::Level_Warning, lc, "Unknown CPU vendor: \"%s\" (%08X %08X %08X)", vendor, r.m_EBX,
						  r.m_EDX, r.m_ECX);
			}
			const bool intel = pkg.m_Vendor == CPU::Vendor_Intel;
			const bool amd = pkg.m_Vendor == CPU::Vendor_AMD;
			SCPUIDReport& l1 = setup.m_Leaf1;
			l1.Capture(1, 0);
			setup.m_Leaf4Usable = pkg.m_MaxCPUIDLeaf > 3 && !amd;
			if (pkg.m_MaxCPUIDLeaf > 10)
			{
				SCPUIDReport lb;
				lb.Capture(0xB, 0);
				setup.m_LeafBUsable = lb.m_EBX != 0;
			}
			if (intel && pkg.m_MaxCPUIDLeaf <= 4 && pkg.m_MaxCPUIDLeafExt >= 5 &&
				(l1.m_EAX & 0x0FFF0FF0u) != 0x00010650u)
				CLog::Log(CLog::Level_Warning, lc,
						  "Your BIOS configuration has IA32_MISC_ENABLES[22] enabled, and limits CPUID reporting "
						  "capabilities. CPU detection might be innacurate.");
			pkg.m_Model = ((l1.m_EAX >> 12) & 0xF0) | ((l1.m_EAX >> 4) & 0xF);
			const u32 baseFamily = (l1.m_EAX >> 8) & 0xF;
			pkg.m_Family = baseFamily;
			if (!(amd && baseFamily != 15))
				pkg.m_Family += (l1.m_EAX >> 20) & 0xFF;

			E& x = pkg.m_Extensions;
			x.Clear();
			const u32 edx = l1.m_EDX, ecx = l1.m_ECX;
			struct SFlag
			{
				E::ECapability m_Cap;
				u32 m_Bit;
			};
			static const SFlag kEdx1[] = {{E::RDTSC, 4}, {E::MSR, 5}, {E::CXCHG8, 8}, {E::APIC, 9}, {E::FXSR, 24},
										  {E::HThread, 28}, {E::MMX, 23}, {E::SSE, 25}, {E::SSE2, 26}};
			static const SFlag kEcx1[] = {{E::CXCHG16, 13}, {E::XSave, 26},	  {E::OsXSave, 27}, {E::MOVBE, 22},
										  {E::POPCNT, 23},	{E::CLMUL, 1},	  {E::F16C, 29},	{E::AES, 25},
										  {E::FMA3, 12},	{E::RDRAND, 30},  {E::SSE3, 0},		{E::SSSE3, 9},
										  {E::SSE4_1, 19},	{E::SSE4_2, 20},  {E::AVX, 28}};
			for (const SFlag& f : kEdx1)
				if (Bit(edx, f.m_Bit))
					x.Set(f.m_Cap);
			for (const SFlag& f : kEcx1)
				if (Bit(ecx, f.m_Bit))
					x.Set(f.m_Cap);
			if (intel)
			{
				if (Bit(edx, 22))
					x.Set(E::ACPI);
				if (Bit(edx, 30))
					x.Set(E::IA64);
				if (Bit(ecx, 21))
					x.Set(E::x2APIC);
			}
			if (pkg.m_MaxCPUIDLeaf >= 7)
			{
				SCPUIDReport l7;
				l7.Capture(7, 0);
				if (Bit(l7.m_EBX, 3))
					x.Set(E::BMI1);
				if (Bit(l7.m_EBX, 8))
					x.Set(E::BMI2);
				if (Bit(l7.m_EBX, 5))
					x.Set(E::AVX2);
				if (Bit(l7.m_EBX, 16))
				{
					x.Set(E::AVX512F);
					if (Bit(l7.m_EBX, 28))
						x.Set(E::AVX512CD);
					if (Bit(l7.m_EBX, 30))
						x.Set(E::AVX512BW);
					if (Bit(l7.m_EBX, 17))
						x.Set(E::AVX512DQ);
					if (Bit(l7.m_EBX, 31))
						x.Set(E::AVX512VL);
					if (Bit(l7.m_EBX, 21))
						x.Set(E::AVX512IFMA);
					if (Bit(l7.m_ECX, 1))
						x.Set(E::AVX512VBMI);
				}
			}
			if (pkg.m_MaxCPUIDLeafExt >= 1)
			{
				SCPUIDReport e1;
				e1.Capture(0x80000001u, 0);
				if (amd || Bit(e1.m_ECX, 1))
					x.Unset(E::HThread);
				if (Bit(e1.m_EDX, 29))
					x.Set(intel ? E::IA64Ext : E::AA64);
				if (amd && Bit(e1.m_EDX, 27))
					x.Set(E::RDTSCP);
				if (amd && Bit(e1.m_ECX, 5))
					x.Set(E::POPCNT);
				if (Bit(e1.m_ECX, 5))
					x.Set(E::LZCNT);
				if (Bit(e1.m_ECX, 16))
					x.Set(E::FMA4);
			}
			// Operating-system support of the YMM / ZMM register state.
			bool ymm = false, zmm = false;
			if (x.Has(E::XSave) && x.Has(E::OsXSave))
			{
				const u64 xcr0 = ReadXCR0();
				ymm = (xcr0 & 0x6) == 0x6;
				zmm = (xcr0 & 0xE0) == 0xE0;
			}
			if (!(ymm && zmm))
			{
				static const E::ECapability kAvx512[] = {E::AVX512F,  E::AVX512CD,	 E::AVX512BW,  E::AVX512DQ,
														  E::AVX512VL, E::AVX512IFMA, E::AVX512VBMI};
				static const char* const kAvx512Names[] = {" AVX512F",	" AVX512CD",   " AVX512BW",	 " AVX512DQ",
														   " AVX512VL", " AVX512IFMA", " AVX512VBMI"};
				static const E::ECapability kYmm[] = {E::F16C, E::FMA3, E::FMA4, E::AVX, E::AVX2};
				static const char* const kYmmNames[] = {" F16C", " FMA3", " FMA4", " AVX", " AVX2"};
				char cleared[256] = "";
				if (!ymm)
				{
					for (u32 i = 0; i < QZ_ARRAY_COUNT(kYmm); ++i)
						if (x.Has(kYmm[i]))
						{
							x.Unset(kYmm[i]);
							strcat(cleared, kYmmNames[i]);
						}
				}
				for (u32 i = 0; i < QZ_ARRAY_COUNT(kAvx512); ++i)
					if (x.Has(kAvx512[i]))
					{
						x.Unset(kAvx512[i]);
						strcat(cleared, kAvx512Names[i]);
					}
				if (cleared[0] != 0)
					CLog::Log(CLog::Level_Info, lc,
							  "%s state disabled, operating system does not support AVX/AVX512. The following "
							  "extensions will be disabled: %s",
							  ymm ? "ZMM" : "YMM/ZMM", cleared);
			}
			if (pkg.m_MaxCPUIDLeafExt > 6)
			{
				SCPUIDReport e7;
				e7.Capture(0x80000007u, 0);
				if (Bit(e7.m_EDX, 8))
					x.Set(E::TSCInv);
			}
			if (intel)
			{
				if (x.Has(E::AVX))
					x.Set(E::AVX_Fast);
				if (x.Has(E::AVX2))
				{
					x.Set(E::AVX2_FastALU);
					x.Set(E::AVX2_FastGather);
				}
			}
			else
			{
				if (Microbench::Bench_AVX_betterThan_SSE_ALU(pkg))
					x.Set(E::AVX_Fast);
				if (Microbench::Bench_AVX2_betterThan_SSE2_ALU(pkg))
					x.Set(E::AVX2_FastALU);
				if (Microbench::Bench_AVX2_betterThan_SSE2_Gather(pkg))
					x.Set(E::AVX2_FastGather);
			}
			bool ok = true;
			if (x.Has(E::RDTSC))
			{
				pkg.m_Frequency = SCPUDetectionToolkit::GetCurrentPackageFrequencyInHz(true);
				pkg.m_CyclesToSeconds = pkg.m_Frequency > 0.0f ? 1.0f / pkg.m_Frequency : 0.0f;
			}
			else
			{
				CLog::Log(CLog::Level_Error, lc, "Processor does not support a mandatory extension: RDTSC");
				ok = false;
			}
			if (pkg.m_MaxCPUIDLeafExt <= 3)
				snprintf(pkg.m_Name, sizeof(pkg.m_Name), "Unknown Processor [CPUID.1.EAX:%08X]", l1.m_EAX);
			else
			{
				u32 brand[12];
				for (u32 i = 0; i < 3; ++i)
					__cpuid_count(0x80000002u + i, 0, brand[i * 4 + 0], brand[i * 4 + 1], brand[i * 4 + 2],
								  brand[i * 4 + 3]);
				memcpy(pkg.m_Name, brand, 48);
				pkg.m_Name[47] = 0;
			}
			return ok;
		}

		SAPICTopology ComputeTopology(const CPU::SCapsCPUPackage& probe, const SPackageSetup& setup)
		{
			SAPICTopology t;
			u32 threadBits = 0, coreBits = 0;
			const u32 lc = CCapsCpuInternals::LogClass();
			if (probe.m_Vendor == CPU::Vendor_AMD)
			{
				u32 logical = (setup.m_Leaf1.m_EBX >> 16) & 0xFF;
				u32 coreIdSize = 0;
				if (probe.m_MaxCPUIDLeafExt >= 8)
				{
					SCPUIDReport e8;
					e8.Capture(0x80000008u, 0);
					const u32 threads = (e8.m_ECX & 0xFF) + 1;
					if (logical != threads)
						CLog::Log(CLog::Level_Info, lc,
								  "CPUID: Mismatch between reported logicalCount (%d) and threadCount (%d)", logical,
								  threads);
					logical = threads;
					coreIdSize = (e8.m_ECX >> 12) & 0xF;
				}
				u32 perCore = 1;
				if (probe.m_MaxCPUIDLeafExt >= 0x1E && probe.m_Family != 0x15)
				{
					SCPUIDReport e1e;
					e1e.Capture(0x8000001Eu, 0);
					perCore = ((e1e.m_EBX >> 8) & 0xFF) + 1;
				}
				threadBits = BitWidth(perCore - 1);
				const u32 coreShiftBits = coreIdSize != 0 ? coreIdSize : (logical < perCore ? 0 : BitWidth(logical / perCore - 1));
				coreBits = coreShiftBits;
			}
			else if (probe.m_Vendor == CPU::Vendor_Intel && !Bit(setup.m_Leaf1.m_EDX, 28))
			{
				threadBits = coreBits = 0;
			}
			else if (probe.m_Vendor == CPU::Vendor_Intel && setup.m_LeafBUsable)
			{
				bool hasCore = false;
				for (u32 sub = 0;; ++sub)
				{
					SCPUIDReport lb;
					lb.Capture(0xB, sub);
					if (lb.m_EBX == 0)
						break;
					const u32 type = (lb.m_ECX >> 8) & 0xFF;
					if (type == 1)
						threadBits = lb.m_EAX & 0x1F;
					else if (type == 2)
					{
						coreBits = lb.m_EAX & 0x1F;
						hasCore = true;
					}
					else
						CLog::Log(CLog::Level_Error, lc, "Unsupported Intel LeafB level type: %d", type);
				}
				if (!hasCore)
					coreBits = threadBits;
			}
			else
			{
				u32 logical = (setup.m_Leaf1.m_EBX >> 16) & 0xFF;
				u32 c = 0;
				if (setup.m_Leaf4Usable)
				{
					SCPUIDReport l4;
					l4.Capture(4, 0);
					c = (l4.m_EAX >> 26) & 0x3F;
					logical = logical / (c + 1);
				}
				threadBits = logical != 0 ? BitWidth(logical - 1) : 0;
				coreBits = threadBits + BitWidth(c);
			}
			t.m_ThreadBits = threadBits;
			t.m_ThreadMask = (1u << threadBits) - 1;
			t.m_CoreMask = (1u << coreBits) - 1;
			t.m_CoreShift = threadBits;
			t.m_PackageShift = coreBits;
			return t;
		}

		bool SetupLogicalProcessors(CPU::CCaps& caps, const SAPICTopology& topo, bool x2apic)
		{
			const u32 lc = CCapsCpuInternals::LogClass();
			SCPUDetectionToolkit::FillGenericAffinityMasks(caps);
			const CGenericAffinityMask& mask = caps.m_ProcessAffinity;
			u32 recorded = 0;
			for (u32 p = mask.FirstBitSet(); mask.NumBitsSet() != 0 && p <= mask.LastBitSet(); ++p)
			{
				if (!mask.TestAffinityBit(p))
				{
					CLog::Log(CLog::Level_Warning, lc, "Access to logical processor #%d has been denied... skipping", p);
					continue;
				}
				if (!CCurrentThread::SetTargetProcessor(p))
				{
					CLog::Log(CLog::Level_Warning, lc, "CPU: Failed scheduling thread to logical processor %d", p);
					continue;
				}
				if (caps.m_LogicalProcessorsCount >= CPU::CCaps::MaxLogicalProcessors)
					break;
				SCPUIDReport r;
				u32 apic;
				if (x2apic)
				{
					r.Capture(0xB, 0);
					apic = r.m_EDX;
				}
				else
				{
					r.Capture(1, 0);
					apic = r.m_EBX >> 24;
				}
				CPU::SCapsCPULogicalProcessor& lp = caps.m_LogicalProcessors[caps.m_LogicalProcessorsCount];
				lp.m_APICID = apic;
				lp.m_HWThreadID = apic & topo.m_ThreadMask;
				lp.m_CoreID = (apic & topo.m_CoreMask) >> topo.m_CoreShift;
				lp.m_PackageID = (apic & topo.m_PackageMask) >> topo.m_PackageShift;
				u32 pkgIndex = caps.PackageIndexFromID(lp.m_PackageID);
				bool added = false;
				if (pkgIndex == 0xFFFFFFFFu)
				{
					if (caps.m_ProcessorPackagesCount >= CPU::CCaps::MaxPackages)
						continue;
					pkgIndex = caps.m_ProcessorPackagesCount++;
					new (&caps.m_ProcessorPackages[pkgIndex]) CPU::SCapsCPUPackage();
					added = true;
					SPackageSetup setup;
					if (!SetupPackage(caps.m_ProcessorPackages[pkgIndex], lp.m_PackageID, setup))
					{
						CLog::Log(CLog::Level_Error, lc, "CPU: Failed setting-up package %d", lp.m_PackageID);
						--caps.m_ProcessorPackagesCount;
						continue;
					}
					QZ_ASSERT_MESSAGE(setup.m_LeafBUsable == x2apic,
									  "Inconsistent processor packages: some support x2APIC, some do not.");
				}
				QZ_UNUSED(added);
				++caps.m_LogicalProcessorsCount;
				++recorded;
			}
			if (recorded < caps.m_MaxLogicalCPUsSeenByOS)
				CLog::Log(CLog::Level_Warning, lc,
						  "The process is running with reduced affinity rights, performance might be reduced. %d/%d "
						  "hardware threads were disabled for this process.",
						  caps.m_MaxLogicalCPUsSeenByOS - recorded, caps.m_MaxLogicalCPUsSeenByOS);
			if (topo.m_ThreadBits != 0)
			{
				for (u32 i = 0; i < caps.m_ProcessorPackagesCount; ++i)
					caps.m_ProcessorPackages[i].m_Extensions.Set(E::HThread);
			}
			return true;
		}
	}

	bool CPU::CCaps::Detect()
	{
		const u32 lc = CCapsCpuInternals::LogClass();
		m_MaxLogicalCPUsSeenByOS = SCPUDetectionToolkit::ConfiguredProcessorCount();
		CGenericAffinityMask savedAffinity;
		CCurrentThread::GetAffinity(savedAffinity);
		CCurrentThread::SetTargetProcessor(0);

		m_ProcessorPackagesCount = 0;
		m_LogicalProcessorsCount = 0;
		SCapsCPUPackage probe;
		SPackageSetup probeSetup;
		const bool probeOk = SetupPackage(probe, 0, probeSetup);
		if (probeOk)
		{
			SAPICTopology topo;
			if (probe.m_Extensions.Has(E::APIC))
				topo = ComputeTopology(probe, probeSetup);
			else
				CLog::Log(CLog::Level_Warning, lc, "Processor does not support the APIC IDs extension");
			SetupLogicalProcessors(*this, topo, probeSetup.m_LeafBUsable);
			if (m_LogicalProcessorsCount == 0)
			{
				m_ProcessorPackagesCount = 0;
				for (u32 i = 0; i < m_MaxLogicalCPUsSeenByOS && i < MaxLogicalProcessors; ++i)
					m_LogicalProcessors[m_LogicalProcessorsCount++] = SCapsCPULogicalProcessor{0, 0, i, i};
			}
			BuildCPUHierarchy();
		}
		m_CommonExtensions.Clear();
		if (m_ProcessorPackagesCount == 0)
			m_CommonExtensions = probe.m_Extensions;
		else
		{
			m_CommonExtensions = m_ProcessorPackages[0].m_Extensions;
			for (u32 i = 1; i < m_ProcessorPackagesCount; ++i)
				m_CommonExtensions.Merge_AND(m_ProcessorPackages[i].m_Extensions);
		}
		m_CommonExtensionsOverride = m_CommonExtensions;
		if (savedAffinity.NumBitsSet() != 0)
			CCurrentThread::SetAffinity(savedAffinity);
		Log();
		if (m_LogicalProcessorsCount == 0)
		{
			CLog::Log(CLog::Level_ErrorCritical, lc,
					  "FATAL! serious error: failed detecting CPU. 0 logical processors. cannot continue. please "
					  "report this, along with detailed system information.");
			return false;
		}
		return true;
	}

	//----------------------------------------------------------------------------
	// Floating-point scopes
	//----------------------------------------------------------------------------

	namespace
	{
		u16 ReadX87ControlWord()
		{
			u16 cw;
			__asm__ volatile("fnstcw %0" : "=m"(cw));
			return cw;
		}

		void WriteX87ControlWord(u16 cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }
	}

	CPU::CScoped_FpuEnableFastMode::CScoped_FpuEnableFastMode() : m_SavedMXCSR(_mm_getcsr())
	{
		_mm_setcsr(m_SavedMXCSR | 0x8040);
	}

	CPU::CScoped_FpuEnableFastMode::~CScoped_FpuEnableFastMode() { _mm_setcsr(m_SavedMXCSR); }

	bool CPU::CScoped_FpuEnableFastMode::FastModeIsEnabled() { return (_mm_getcsr() & 0x8040) == 0x8040; }

	CPU::CScoped_FpuBackupAndRestoreExceptions::CScoped_FpuBackupAndRestoreExceptions()
	: m_SavedMXCSR(_mm_getcsr()), m_SavedControlWord(ReadX87ControlWord()), m_Saved(true)
	{
	}

	CPU::CScoped_FpuBackupAndRestoreExceptions::~CScoped_FpuBackupAndRestoreExceptions()
	{
		__asm__ volatile("fnclex");
		_mm_setcsr(_mm_getcsr() & ~0x3Fu);
		if (m_Saved)
		{
			WriteX87ControlWord(m_SavedControlWord);
			_mm_setcsr(m_SavedMXCSR & ~0x3Fu);
		}
	}

	CPU::CScoped_FpuDisableExceptions::CScoped_FpuDisableExceptions()
	{
		WriteX87ControlWord(m_SavedControlWord | 0x3F);
		_mm_setcsr(_mm_getcsr() | 0x1F80);
	}

	bool CPU::CScoped_FpuDisableExceptions::ExceptionsAreDisabled()
	{
		return (ReadX87ControlWord() & 0x3F) == 0x3F && (_mm_getcsr() & 0x1F80) == 0x1F80;
	}

	CPU::CScoped_FpuEnableExceptions::CScoped_FpuEnableExceptions()
	{
		WriteX87ControlWord((u16)(m_SavedControlWord & ~0x1Fu));
		_mm_setcsr(_mm_getcsr() & ~0xF80u);
	}
}
