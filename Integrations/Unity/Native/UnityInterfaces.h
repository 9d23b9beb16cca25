//----------------------------------------------------------------------------
// UnityInterfaces.h - the engine's native plug-in interfaces as this library
// uses them: the interface registry, the graphics interface and the profiler
// interface, laid out for the engine's C ABI (tables of C function pointers,
// 128-bit interface GUIDs passed as two 64-bit halves).
//----------------------------------------------------------------------------
#pragma once

#include "kr_defs.h"

struct UnityInterfaceGUID
{
	unsigned long long m_GUIDHigh;
	unsigned long long m_GUIDLow;
};

struct IUnityInterface
{
};

struct IUnityInterfaces
{
	IUnityInterface* (*GetInterface)(UnityInterfaceGUID guid);
	void (*RegisterInterface)(UnityInterfaceGUID guid, IUnityInterface* ptr);
	IUnityInterface* (*GetInterfaceSplit)(unsigned long long guidHigh, unsigned long long guidLow);
	void (*RegisterInterfaceSplit)(unsigned long long guidHigh, unsigned long long guidLow, IUnityInterface* ptr);
};

enum UnityGfxRenderer
{
	kUnityGfxRendererD3D11 = 2,
	kUnityGfxRendererNull = 4,
	kUnityGfxRendererOpenGLES20 = 8,
	kUnityGfxRendererOpenGLES30 = 11,
	kUnityGfxRendererPS4 = 13,
	kUnityGfxRendererXboxOne = 14,
	kUnityGfxRendererMetal = 16,
	kUnityGfxRendererOpenGLCore = 17,
	kUnityGfxRendererD3D12 = 18,
	kUnityGfxRendererVulkan = 21,
	kUnityGfxRendererNvn = 22,
	kUnityGfxRendererXboxOneD3D12 = 23,
	kUnityGfxRendererPS5 = 26,
};

enum UnityGfxDeviceEventType
{
	kUnityGfxDeviceEventInitialize = 0,
	kUnityGfxDeviceEventShutdown = 1,
	kUnityGfxDeviceEventBeforeReset = 2,
	kUnityGfxDeviceEventAfterReset = 3,
};

typedef void (*IUnityGraphicsDeviceEventCallback)(UnityGfxDeviceEventType eventType);
typedef void (*UnityRenderingEvent)(int eventId);

struct IUnityGraphics
{
	UnityGfxRenderer (*GetRenderer)();
	void (*RegisterDeviceEventCallback)(IUnityGraphicsDeviceEventCallback callback);
	void (*UnregisterDeviceEventCallback)(IUnityGraphicsDeviceEventCallback callback);
	int (*ReserveEventIDRange)(int count);
};

struct IUnityProfiler
{
	// Only the availability query is used by this library; the recorder entry points follow it
	// in the engine's table and are not called.
	int (*IsAvailable)();
};

// The engine's published interface GUIDs.
constexpr UnityInterfaceGUID kUnityGraphicsGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};
constexpr UnityInterfaceGUID kUnityProfilerGUID = {0x2CE79ED8316A4833ull, 0x87076B2013E1571Full};
