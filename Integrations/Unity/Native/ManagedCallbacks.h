//----------------------------------------------------------------------------
// ManagedCallbacks.h - the table of managed callbacks: 26 plain function
// pointers the engine's managed side registers through exported setters, and
// 26 exported invokers, one per callback, named after it. An invoker runs the
// managed function only on the main (game) thread; elsewhere it logs an error
// and returns the callback's default, so callers on other threads queue their
// calls for the main thread.
//
// QZ_MANAGED_CALLBACKS(X): X(name, result, default, (parameters), (arguments))
//----------------------------------------------------------------------------
#pragma once

#include "UnityPluginRecords.h"

struct SQuarzelRendererDesc;
struct SMeshRendererDesc;

#define QZ_MANAGED_CALLBACKS(X)                                                                                        \
	X(OnResourceLoad, QuarzelFX::u64, 0, (const char* path, void** handler), (path, handler))                         \
	X(OnResourceWrite, QuarzelFX::u64, 0, (const char* path, const void* data, QuarzelFX::u64 offset, QuarzelFX::u64 size), \
	  (path, data, offset, size))                                                                                      \
	X(OnRaycastStart, void, void(), (int count, void** cmd), (count, cmd))                                                   \
	X(OnRaycastEnd, void, void(), (), ())                                                                                    \
	X(OnRaycastPack, void, void(), (void** res), (res))                                                                      \
	X(OnFxStopped, void, void(), (int guid), (guid))                                                                         \
	X(OnRaiseEvent, void, void(),                                                                                            \
	  (QuarzelFX::u32 guid, QuarzelFX::u32 key, const char* eventName, QuarzelFX::u32 payloadCount, void* payloadDesc, \
	   void* payloadValues),                                                                                           \
	  (guid, key, eventName, payloadCount, payloadDesc, payloadValues))                                                \
	X(OnGetAudioWaveformData, float*, nullptr, (const char* name, int* nbSamples), (name, nbSamples))                 \
	X(OnGetAudioSpectrumData, float*, nullptr, (const char* name, int* nbSamples), (name, nbSamples))                 \
	X(OnSetupNewBillboardRenderer, int, -1, (const SQuarzelRendererDesc* rendererDesc, int idx), (rendererDesc, idx)) \
	X(OnSetupNewRibbonRenderer, int, -1, (const SQuarzelRendererDesc* rendererDesc, int idx), (rendererDesc, idx))    \
	X(OnSetupNewMeshRenderer, int, -1, (const SMeshRendererDesc* rendererDesc, int idx), (rendererDesc, idx))         \
	X(OnSetupNewTriangleRenderer, int, -1, (const SQuarzelRendererDesc* rendererDesc, int idx), (rendererDesc, idx))  \
	X(OnResizeRenderer, ManagedBool, ManagedBool_False,                                                               \
	  (int rendererGUID, int particleCount, int reservedVertexCount, int reservedIndexCount),                         \
	  (rendererGUID, particleCount, reservedVertexCount, reservedIndexCount))                                          \
	X(OnSetParticleCount, void, void(), (int rendererGUID, int particleCount), (rendererGUID, particleCount))               \
	X(OnSetRendererActive, void, void(), (int rendererGUID, ManagedBool active), (rendererGUID, active))                    \
	X(OnSetMeshInstancesCount, void, void(), (int rendererGUID, int submesh, int instancesCount),                           \
	  (rendererGUID, submesh, instancesCount))                                                                         \
	X(OnSetMeshInstancesBuffer, void, void(), (int rendererGUID, int submesh, void* instanceBuffer),                        \
	  (rendererGUID, submesh, instanceBuffer))                                                                         \
	X(OnSetLightsBuffer, void, void(), (void* lightInfos, int count), (lightInfos, count))                                  \
	X(OnSetSoundsBuffer, void, void(), (void* soundInfos, int count), (soundInfos, count))                                  \
	X(OnRetrieveCustomMaterialInfo, void, void(),                                                                            \
	  (int type, const void* rendererDesc, int idx, ManagedBool* hasCustomMaterial, int* customMaterialID),           \
	  (type, rendererDesc, idx, hasCustomMaterial, customMaterialID))                                                  \
	X(OnRetrieveRendererBufferInfo, void, void(), (int rendererGUID, const SRetrieveRendererInfo* info), (rendererGUID, info)) \
	X(OnUpdateRendererBounds, void, void(), (int rendererGUID, const SUpdateRendererBounds* bounds), (rendererGUID, bounds)) \
	X(OnGetMeshCount, int, -1, (int rendererGUID, int lod), (rendererGUID, lod))                                       \
	X(OnGetMeshLODsCount, int, -1, (int rendererGUID), (rendererGUID))                                                 \
	X(OnGetMeshBounds, void, void(), (int rendererGUID, int submesh, void* bbox), (rendererGUID, submesh, bbox))

#define QZ_DECLARE_MANAGED_CALLBACK(name, result, dflt, params, args)                                                  \
	QZ_EXPORT_C void SetDelegate##name(void* delegatePtr);                                                             \
	QZ_EXPORT_C result name params;
QZ_MANAGED_CALLBACKS(QZ_DECLARE_MANAGED_CALLBACK)
#undef QZ_DECLARE_MANAGED_CALLBACK

// Resets every callback pointer: nothing may call into managed code the managed side has released.
QZ_EXPORT_C void ClearNativeToManagedCallbacks();
