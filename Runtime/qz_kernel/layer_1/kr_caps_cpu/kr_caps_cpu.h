//----------------------------------------------------------------------------
// kr_caps_cpu.h - processor capabilities and floating-point scopes.
// The CapsCpu module fills one CPU::CCaps record at start-up (or takes the
// host's): packages with vendor, name, family, model, measured counter frequency
// and instruction-set extensions; logical processors with their APIC-derived
// package, core and hardware-thread ids; the core count; the process affinity.
// Code paths choose their SSE/AVX/AVX2/F16C/FMA variants from
// CommonExtensionsOverride().
// Threads: the record is read-only after start-up (except the override).
//----------------------------------------------------------------------------
#pragma once

#include "kr_caps_base.h"
#include "kr_defs.h"
#include "layer_0/kr_thread/kr_thread_affinity.h"
#include "layer_0/kr_thread/kr_thread_locks.h"

namespace QuarzelFX
{
	namespace CPU
	{
		class CCapsCPUExtensions
		{
		public:
			// Capability bits of the x86-64 build.
			enum ECapability
			{
				RDTSC = 0,
				MSR,
				CXCHG8,
				APIC,
				ACPI,
				FXSR,
				HThread,
				IA64,
				IA64Ext,
				CXCHG16,
				x2APIC,
				XSave,
				OsXSave,
				TSCInv,
				AA64,
				RDTSCP,
				MOVBE,
				POPCNT,
				CLMUL,
				LZCNT,
				BMI1,
				BMI2,
				F16C,
				AES,
				FMA3,
				FMA4,
				RDRAND,
				MMX,
				SSE,
				SSE2,
				SSE3,
				SSSE3,
				SSE4_1,
				SSE4_2,
				AVX,
				AVX2,
				AVX512F,
				AVX512CD,
				AVX512BW,
				AVX512DQ,
				AVX512VL,
				AVX512IFMA,
				AVX512VBMI,
				AVX_Fast,       // "AVX*": AVX is worth using
				AVX2_FastALU,   // "AVX2*A": AVX2 integer arithmetic is worth using
				AVX2_FastGather,  // "AVX2*G": AVX2 gathers are worth using
				__MaxCapabilities
			};

			CCapsCPUExtensions() { Clear(); }
			void Clear() { m_Extensions[0] = m_Extensions[1] = 0; }
			bool Has(ECapability c) const { return (m_Extensions[c >> 5] >> (c & 31)) & 1; }
			void Set(ECapability c) { m_Extensions[c >> 5] |= 1u << (c & 31); }
			void Unset(ECapability c) { m_Extensions[c >> 5] &= ~(1u << (c & 31)); }
			u32 CapSetCount() const
			{
				return (u32)__builtin_popcount(m_Extensions[0]) + (u32)__builtin_popcount(m_Extensions[1]);
			}
			void Merge_AND(const CCapsCPUExtensions& o)
			{
				m_Extensions[0] &= o.m_Extensions[0];
				m_Extensions[1] &= o.m_Extensions[1];
			}
			void Merge_OR(const CCapsCPUExtensions& o)
			{
				m_Extensions[0] |= o.m_Extensions[0];
				m_Extensions[1] |= o.m_Extensions[1];
			}
			bool operator==(const CCapsCPUExtensions& o) const
			{
				return m_Extensions[0] == o.m_Extensions[0] && m_Extensions[1] == o.m_Extensions[1];
			}
			// The 8-byte display name (7 characters padded with blanks).
			static const char* Name(ECapability c);

			u32 m_Extensions[2];
		};

		enum EVendor
		{
			Vendor_Unknown = 0,
			Vendor_Intel,
			Vendor_AMD,
			Vendor_IBM,
			Vendor_IBM_Sony,
			Vendor_ARM,
		};

		struct SCapsCPUPackage
		{
			u32 m_PackageID = 0xFFFFFFFFu;
			EVendor m_Vendor = Vendor_Unknown;
			char m_Name[48] = "???";
			u32 m_Model = 0;
			u32 m_Family = 0;
			float m_Frequency = 0.0f;
			float m_CyclesToSeconds = 0.0f;
			u32 m_MaxCPUIDLeaf = 0;
			u32 m_MaxCPUIDLeafExt = 0;
			CCapsCPUExtensions m_Extensions;

			// Frequency rounded to the nearest 10 MHz.
			float Frequency() const;
		};

		struct SCapsCPULogicalProcessor
		{
			u32 m_APICID;
			u32 m_PackageID;
			u32 m_CoreID;
			u32 m_HWThreadID;
		};

		typedef void (*FnCapsChanged)();

		class CCaps : public CBaseDigestableCaps
		{
		public:
			enum
			{
				MaxPackages = 64,
				MaxLogicalProcessors = 1024,
				MaxCallbacks = 16,
			};

			CCaps();
			~CCaps() override;
			// Nothing identifies this record in a digest.
			void FillDigestStream(CStream& stream) const override { QZ_UNUSED(stream); }

			bool Detect();
			bool BuildCPUHierarchy();
			u32 PackageIndexFromID(u32 id) const;
			void OverrideCommonExtensions(const CCapsCPUExtensions& mask, bool notify);
			const CCapsCPUExtensions& CommonExtensionsOverride() const { return m_CommonExtensionsOverride; }
			void Log() const;

			// Callbacks run when the override changes with notification.
			bool AddCapsChangedCallback(FnCapsChanged callback);

			CCapsCPUExtensions m_CommonExtensions;
			CCapsCPUExtensions m_CommonExtensionsOverride;
			u32 m_MaxLogicalCPUsSeenByOS = 0;
			u32 m_CoreCount = 0;
			CGenericAffinityMask m_ProcessAffinity;
			SCapsCPUPackage* m_ProcessorPackages;
			u32 m_ProcessorPackagesCount = 0;
			SCapsCPULogicalProcessor* m_LogicalProcessors;
			u32 m_LogicalProcessorsCount = 0;

		private:
			Threads::CRWSpinLock m_CallbacksLock;
			FnCapsChanged m_Callbacks[MaxCallbacks];
			u32 m_CallbacksCount = 0;
		};

		// The module's record, null when not started.
		const CCaps* Caps();
		CCaps* CapsForWriting();

		// MXCSR flush-to-zero + denormals-are-zero for the scope.
		class CScoped_FpuEnableFastMode
		{
		public:
			CScoped_FpuEnableFastMode();
			~CScoped_FpuEnableFastMode();
			static bool FastModeIsEnabled();

		private:
			u32 m_SavedMXCSR;
		};

		// Saves the x87 control word and MXCSR; restores them (after clearing pending flags).
		class CScoped_FpuBackupAndRestoreExceptions
		{
		public:
			CScoped_FpuBackupAndRestoreExceptions();
			~CScoped_FpuBackupAndRestoreExceptions();

		protected:
			u32 m_SavedMXCSR;
			u16 m_SavedControlWord;
			bool m_Saved;
		};

		// Masks all six exceptions in both units.
		class CScoped_FpuDisableExceptions : public CScoped_FpuBackupAndRestoreExceptions
		{
		public:
			CScoped_FpuDisableExceptions();
			static bool ExceptionsAreDisabled();
		};

		// Unmasks invalid, denormal, divide-by-zero, overflow and underflow.
		class CScoped_FpuEnableExceptions : public CScoped_FpuBackupAndRestoreExceptions
		{
		public:
			CScoped_FpuEnableExceptions();
		};
	}

	struct SCPUDetectionToolkit
	{
		// Counter frequency of the processor the caller runs on, in Hz (2 ms measurement).
		static float GetCurrentPackageFrequencyInHz(bool raisePriority);
		// The processors this process may use, bits 0..n-1 (n = configured processors).
		static void FillGenericAffinityMasks(CPU::CCaps& caps);
		// Number of configured processors of the system.
		static u32 ConfiguredProcessorCount();
	};

	// The CapsCpu module.
	class CCapsCpuInternals
	{
	public:
		// `hostCaps` (not owned) replaces detection when not null.
		static bool Startup(CPU::CCaps* hostCaps);
		static void Shutdown();
		static u32 LogClass();
	};
}
