//----------------------------------------------------------------------------
// UnityPluginRecords.h - the plain records exchanged with the engine's managed
// side through the exported functions and the callbacks. The managed side
// declares matching sequential structures, so every size and offset below is
// fixed (natural C alignment on the 64-bit target) and checked at compile time.
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

#include <stddef.h>

// A 32-bit boolean of the managed side: only 1 counts as true.
typedef int ManagedBool;
enum : int
{
	ManagedBool_False = 0,
	ManagedBool_True = 1,
};
inline bool IsManagedTrue(ManagedBool value) { return value == ManagedBool_True; }

struct CFloat2
{
	float x, y;
};
struct CFloat3
{
	float x, y, z;
};
struct CFloat4
{
	float x, y, z, w;
};
struct CFloat4x4
{
	float m[16];
};

struct SQuarzelFxSettings
{
	int m_DeviceType;
	ManagedBool m_EnableFileLog;
	ManagedBool m_EnableRaycastForCollisions;
	ManagedBool m_DisableDynamicEffectBounds;
	ManagedBool m_EnableGPUBillboarding;
	ManagedBool m_EnableLocalizedPages;
	ManagedBool m_EnableLocalizedByDefault;
	ManagedBool m_FreeUnusedBatches;
	QuarzelFX::u32 m_FrameCountBeforeFreeingUnusedBatches;
	ManagedBool m_IsUnitTesting;
	ManagedBool m_UseApplicationAudioLoopback;
	ManagedBool m_LightRendererEnabled;
	ManagedBool m_SoundRendererEnabled;
	ManagedBool m_SingleThreadedExecution;
	ManagedBool m_OverrideThreadPool;
	int m_WorkerCount;
	QuarzelFX::u32* m_WorkerAffinities;
	int m_RaycastHitSize;     // must be 44
	int m_RaycastCommandSize; // must be 40
	QuarzelFX::u32 m_CPPMarkerMaxDepth;

	// Logs the record (one info line of the class "UnityPlugin").
	void PrettyPrintSettings() const;
};

struct SCamDesc
{
	CFloat4x4 m_ViewMatrix;
	CFloat4x4 m_ProjectionMatrix;
	QuarzelFX::u32 m_ViewportWidth;
	QuarzelFX::u32 m_ViewportHeight;
	int m_RenderPass;
	float m_NearClip;
	float m_FarClip;
};

struct SFxDesc
{
	const char* m_EffectPath;
	CFloat4x4 m_Transforms;
	ManagedBool m_RequiresGameThreadCollect;
};

struct SMeshDataToFill
{
	int m_IdxCount = 0;
	QuarzelFX::u32* m_Indices = nullptr;
	int m_VtxCount = 0;
	CFloat3* m_Positions = nullptr;
	CFloat3* m_Normals = nullptr;
	CFloat4* m_Tangents = nullptr;
	CFloat2* m_UVs = nullptr;
	CFloat4* m_Colors = nullptr;
	float* m_VtxBonesWeights = nullptr;
	QuarzelFX::u32* m_VtxBonesIndices = nullptr;
	int m_BonesCount = 0;
};

struct SMeshSamplerBaked
{
	void* m_QzmmFileContent = nullptr;
	int m_QzmmFileContentSize = 0;
	int m_SubmeshId = 0;
	int m_BonesCount = 0;
	ManagedBool m_IsSkinned = ManagedBool_False;
};

struct SCurveSamplerToFill
{
	void* m_KeyPoints;
	int m_CurveDimension;
	int m_KeyPointsCount;
};

struct STextureSamplerToFill
{
	void* m_TextureData;
	int m_Width;
	int m_Height;
	int m_SizeInBytes;
	int m_PixelFormat;
	int m_WrapMode;
};

struct SRetrieveRendererInfo
{
	ManagedBool* m_IsIndex32;
	int* m_VertexBufferSize;
	int* m_IndexBufferSize;
	int* m_InfoBSize;
	int* m_AtlasesBSize;
	int* m_IndirectArgsParticleCountMultiplier;
	void** m_VBHandler;
	void** m_IBHandler;
	void** m_InfoBHandler;
	void** m_AtlasesBHandler;
	void** m_IndirectArgsBHandler;
	ManagedBool* m_UseComputeBuffers;
	ManagedBool* m_HasCustomMaterial;
	int* m_CustomMatID;
};

struct SUpdateRendererBounds
{
	CFloat3 m_Min;
	CFloat3 m_Max;
};

// Bit numbers of the mesh attribute flags.
enum EMeshVertexAttributes
{
	Attrib_Normal = 0,
	Attrib_Tangent = 1,
	Attrib_Color = 2,
	Attrib_Texcoord = 3,
	Attrib_BonesIndicesAndWeights = 4,
};

enum EShapeType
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
};

static_assert(sizeof(SQuarzelFxSettings) == 88, "SQuarzelFxSettings is 88 bytes");
static_assert(offsetof(SQuarzelFxSettings, m_EnableFileLog) == 4, "layout");
static_assert(offsetof(SQuarzelFxSettings, m_FrameCountBeforeFreeingUnusedBatches) == 32, "layout");
static_assert(offsetof(SQuarzelFxSettings, m_SingleThreadedExecution) == 52, "layout");
static_assert(offsetof(SQuarzelFxSettings, m_WorkerCount) == 60, "layout");
static_assert(offsetof(SQuarzelFxSettings, m_WorkerAffinities) == 64, "layout");
static_assert(offsetof(SQuarzelFxSettings, m_RaycastHitSize) == 72, "layout");
static_assert(offsetof(SQuarzelFxSettings, m_RaycastCommandSize) == 76, "layout");
static_assert(offsetof(SQuarzelFxSettings, m_CPPMarkerMaxDepth) == 80, "layout");
static_assert(sizeof(SCamDesc) == 148, "SCamDesc is 148 bytes");
static_assert(offsetof(SCamDesc, m_ProjectionMatrix) == 64, "layout");
static_assert(offsetof(SCamDesc, m_ViewportWidth) == 128, "layout");
static_assert(offsetof(SCamDesc, m_RenderPass) == 136, "layout");
static_assert(offsetof(SCamDesc, m_FarClip) == 144, "layout");
static_assert(sizeof(SFxDesc) == 80, "SFxDesc is 80 bytes");
static_assert(offsetof(SFxDesc, m_Transforms) == 8, "layout");
static_assert(offsetof(SFxDesc, m_RequiresGameThreadCollect) == 72, "layout");
static_assert(sizeof(SMeshDataToFill) == 88, "SMeshDataToFill is 88 bytes");
static_assert(offsetof(SMeshDataToFill, m_Indices) == 8, "layout");
static_assert(offsetof(SMeshDataToFill, m_VtxCount) == 16, "layout");
static_assert(offsetof(SMeshDataToFill, m_Positions) == 24, "layout");
static_assert(offsetof(SMeshDataToFill, m_Colors) == 56, "layout");
static_assert(offsetof(SMeshDataToFill, m_VtxBonesIndices) == 72, "layout");
static_assert(offsetof(SMeshDataToFill, m_BonesCount) == 80, "layout");
static_assert(sizeof(SMeshSamplerBaked) == 24, "SMeshSamplerBaked is 24 bytes");
static_assert(offsetof(SMeshSamplerBaked, m_QzmmFileContentSize) == 8, "layout");
static_assert(offsetof(SMeshSamplerBaked, m_IsSkinned) == 20, "layout");
static_assert(sizeof(SCurveSamplerToFill) == 16, "SCurveSamplerToFill is 16 bytes");
static_assert(offsetof(SCurveSamplerToFill, m_KeyPointsCount) == 12, "layout");
static_assert(sizeof(STextureSamplerToFill) == 32, "STextureSamplerToFill is 32 bytes");
static_assert(offsetof(STextureSamplerToFill, m_WrapMode) == 24, "layout");
static_assert(sizeof(SRetrieveRendererInfo) == 112, "SRetrieveRendererInfo is 112 bytes");
static_assert(offsetof(SRetrieveRendererInfo, m_CustomMatID) == 104, "layout");
static_assert(sizeof(SUpdateRendererBounds) == 24, "SUpdateRendererBounds is 24 bytes");
static_assert(offsetof(SUpdateRendererBounds, m_Max) == 12, "layout");

namespace QZFX
{
	// One block holding the record and every array it declares (released with one Mem::_RawFree).
	// Null for negative counts, counts whose arrays cannot be sized, or when memory runs out.
	SMeshDataToFill* CreateMeshDataToFill(int vertexCount, int indexCount, int bonesCount, int vertexAttributes);
}
