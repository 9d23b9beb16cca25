// The records the engine's managed side exchanges with the plug-in, declared as
// it declares them: sequential structures in the native layout (natural C
// alignment of the 64-bit target, 32-bit integers and booleans, 8-byte pointers).
using System;
using System.Runtime.InteropServices;

namespace QuarzelFX.ManagedTests
{
	// A 32-bit boolean: the plug-in reads only 1 as true.
	public enum ManagedBool : int
	{
		False = 0,
		True = 1,
	}

	[StructLayout(LayoutKind.Sequential)]
	public struct CFloat2
	{
		public float x, y;
	}

	[StructLayout(LayoutKind.Sequential)]
	public struct CFloat3
	{
		public float x, y, z;
	}

	[StructLayout(LayoutKind.Sequential)]
	public struct CFloat4
	{
		public float x, y, z, w;
	}

	// The engine's 4x4 matrix as it lies in memory (column after column).
	[StructLayout(LayoutKind.Sequential)]
	public struct CFloat4x4
	{
		public float m00, m10, m20, m30;
		public float m01, m11, m21, m31;
		public float m02, m12, m22, m32;
		public float m03, m13, m23, m33;

		public static CFloat4x4 Identity()
		{
			CFloat4x4 m = new CFloat4x4();
			m.m00 = m.m11 = m.m22 = m.m33 = 1.0f;
			return m;
		}
	}

	[StructLayout(LayoutKind.Sequential)]
	public struct SQuarzelFxSettings
	{
		public int m_DeviceType;
		public ManagedBool m_EnableFileLog;
		public ManagedBool m_EnableRaycastForCollisions;
		public ManagedBool m_DisableDynamicEffectBounds;
		public ManagedBool m_EnableGPUBillboarding;
		public ManagedBool m_EnableLocalizedPages;
		public ManagedBool m_EnableLocalizedByDefault;
		public ManagedBool m_FreeUnusedBatches;
		public uint m_FrameCountBeforeFreeingUnusedBatches;
		public ManagedBool m_IsUnitTesting;
		public ManagedBool m_UseApplicationAudioLoopback;
		public ManagedBool m_LightRendererEnabled;
		public ManagedBool m_SoundRendererEnabled;
		public ManagedBool m_SingleThreadedExecution;
		public ManagedBool m_OverrideThreadPool;
		public int m_WorkerCount;
		public IntPtr m_WorkerAffinities; // uint per worker
		public int m_RaycastHitSize;
		public int m_RaycastCommandSize;
		public uint m_CPPMarkerMaxDepth;
	}

	[StructLayout(LayoutKind.Sequential)]
	public struct SCamDesc
	{
		public CFloat4x4 m_ViewMatrix;
		public CFloat4x4 m_ProjectionMatrix;
		public uint m_ViewportWidth;
		public uint m_ViewportHeight;
		public int m_RenderPass;
		public float m_NearClip;
		public float m_FarClip;
	}

	[StructLayout(LayoutKind.Sequential)]
	public struct SFxDesc
	{
		public IntPtr m_EffectPath; // const char*
		public CFloat4x4 m_Transforms;
		public ManagedBool m_RequiresGameThreadCollect;
	}

	[StructLayout(LayoutKind.Sequential)]
	public struct SMeshDataToFill
	{
		public int m_IdxCount;
		public IntPtr m_Indices;
		public int m_VtxCount;
		public IntPtr m_Positions;
		public IntPtr m_Normals;
		public IntPtr m_Tangents;
		public IntPtr m_UVs;
		public IntPtr m_Colors;
		public IntPtr m_VtxBonesWeights;
		public IntPtr m_VtxBonesIndices;
		public int m_BonesCount;
	}

	[StructLayout(LayoutKind.Sequential)]
	public struct SMeshSamplerBaked
	{
		public IntPtr m_QzmmFileContent;
		public int m_QzmmFileContentSize;
		public int m_SubmeshId;
		public int m_BonesCount;
		public ManagedBool m_IsSkinned;
	}

	[StructLayout(LayoutKind.Sequential)]
	public struct SCurveSamplerToFill
	{
		public IntPtr m_KeyPoints;
		public int m_CurveDimension;
		public int m_KeyPointsCount;
	}

	[StructLayout(LayoutKind.Sequential)]
	public struct STextureSamplerToFill
	{
		public IntPtr m_TextureData;
		public int m_Width;
		public int m_Height;
		public int m_SizeInBytes;
		public int m_PixelFormat;
		public int m_WrapMode;
	}

	[StructLayout(LayoutKind.Sequential)]
	public struct SRetrieveRendererInfo
	{
		public IntPtr m_IsIndex32;
		public IntPtr m_VertexBufferSize;
		public IntPtr m_IndexBufferSize;
		public IntPtr m_InfoBSize;
		public IntPtr m_AtlasesBSize;
		public IntPtr m_IndirectArgsParticleCountMultiplier;
		public IntPtr m_VBHandler;
		public IntPtr m_IBHandler;
		public IntPtr m_InfoBHandler;
		public IntPtr m_AtlasesBHandler;
		public IntPtr m_IndirectArgsBHandler;
		public IntPtr m_UseComputeBuffers;
		public IntPtr m_HasCustomMaterial;
		public IntPtr m_CustomMatID;
	}

	[StructLayout(LayoutKind.Sequential)]
	public struct SUpdateRendererBounds
	{
		public CFloat3 m_Min;
		public CFloat3 m_Max;
	}

	public enum EMeshVertexAttributes
	{
		Attrib_Normal = 0,
		Attrib_Tangent = 1,
		Attrib_Color = 2,
		Attrib_Texcoord = 3,
		Attrib_BonesIndicesAndWeights = 4,
	}

	public enum EShapeType
	{
		BoxShape = 0,
		SphereShape = 1,
		CylinderShape = 2,
		CapsuleShape = 3,
		MeshShape = 4,
		MeshFilterShape = 5,
		SkinnedMeshShape = 6,
		BakedMeshShape = 7,
		ShapeUnsupported = 8,
	}

	// The engine's interface registry and graphics interface (tables of C function pointers).
	[StructLayout(LayoutKind.Sequential)]
	public struct UnityInterfaceGUID
	{
		public ulong m_GUIDHigh;
		public ulong m_GUIDLow;
	}

	[StructLayout(LayoutKind.Sequential)]
	public struct IUnityInterfaces
	{
		public IntPtr GetInterface;
		public IntPtr RegisterInterface;
		public IntPtr GetInterfaceSplit;
		public IntPtr RegisterInterfaceSplit;
	}

	[StructLayout(LayoutKind.Sequential)]
	public struct IUnityGraphics
	{
		public IntPtr GetRenderer;
		public IntPtr RegisterDeviceEventCallback;
		public IntPtr UnregisterDeviceEventCallback;
		public IntPtr ReserveEventIDRange;
	}
}
