// Plays the engine's managed side against the built plug-in: checks the records'
// native layout, drives the exports through P/Invoke, registers delegates as
// the managed callbacks (files served from and stored into a temporary folder)
// and checks the plug-in reaches them. Exits 0 when every check passes.
//   mono qz_managed_tests.exe        (libQZ-UnityPlugin.so on LD_LIBRARY_PATH)
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;

namespace QuarzelFX.ManagedTests
{
	static class Plugin
	{
		const string Lib = "QZ-UnityPlugin";

		[DllImport(Lib)] public static extern int QuarzelFXDllLoaded();
		[DllImport(Lib)] public static extern void UnityPluginLoad(IntPtr unityInterfaces);
		[DllImport(Lib)] public static extern void UnityPluginUnload();
		[DllImport(Lib)] public static extern ManagedBool QuarzelFXStartup(ref SQuarzelFxSettings settings);
		[DllImport(Lib, EntryPoint = "QuarzelFXStartup")] public static extern ManagedBool QuarzelFXStartupNull(IntPtr settings);
		[DllImport(Lib)] public static extern void QuarzelFXShutdown();
		// A static text of the plug-in: read, never freed (so not marshalled as a string).
		[DllImport(Lib)] public static extern IntPtr GetRuntimeVersion();
		[DllImport(Lib)] public static extern void ClearAllCallbacks();
		[DllImport(Lib)] public static extern void SetMaxLogStack(int maxLogStack);
		[DllImport(Lib)] public static extern int GetStackLogNumber();
		[DllImport(Lib)] public static extern int UnstackLog(byte[] dstBuffer, int dstSize, ref int logSeverity);
		[DllImport(Lib)] public static extern void UpdateCamDesc(int camID, ref SCamDesc desc, ManagedBool update);
		[DllImport(Lib)] public static extern void UpdateParticles(float dt);
		[DllImport(Lib)] public static extern void SyncParticlesSimulation();
		[DllImport(Lib)] public static extern ManagedBool CanSkipUpdate();
		[DllImport(Lib)] public static extern IntPtr GetRenderEventFunc();
		[DllImport(Lib)] public static extern void DeepReset();
		[DllImport(Lib)] public static extern void Reset();
		[DllImport(Lib)] public static extern void SetMaxCameraCount(int count);
		[DllImport(Lib)] public static extern void SetCurrentQualityLevel(string qualityLvl);
		// The last argument is a one-byte C++ bool.
		[DllImport(Lib)] public static extern void SetQualityLevelSettings(string[] qualityLevelNames, int qualityLevelCount, int current, [MarshalAs(UnmanagedType.U1)] bool updateCookery);
		[DllImport(Lib)] public static extern void TransformAllParticles(CFloat3 worldOffset);
		[DllImport(Lib)] public static extern void SetApplicationLoopbackAudioVolume(float volume);

		[DllImport(Lib)] public static extern void SetDelegateOnResourceLoad(IntPtr fn);
		[DllImport(Lib)] public static extern void SetDelegateOnResourceWrite(IntPtr fn);
		[DllImport(Lib)] public static extern void SetDelegateOnFxStopped(IntPtr fn);
		[DllImport(Lib)] public static extern void SetDelegateOnResizeRenderer(IntPtr fn);
		// The invokers the runtime calls its managed callbacks through.
		[DllImport(Lib)] public static extern ulong OnResourceLoad(string path, out IntPtr handler);
		[DllImport(Lib)] public static extern ulong OnResourceWrite(string path, byte[] data, ulong offset, ulong size);
		[DllImport(Lib)] public static extern void OnFxStopped(int guid);
		[DllImport(Lib)] public static extern ManagedBool OnResizeRenderer(int rendererGUID, int particleCount, int reservedVertexCount, int reservedIndexCount);
	}

	[UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate ulong ResourceLoadFn(IntPtr path, out IntPtr handler);
	[UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate ulong ResourceWriteFn(IntPtr path, IntPtr data, ulong offset, ulong size);
	[UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate void FxStoppedFn(int guid);
	[UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate ManagedBool ResizeRendererFn(int rendererGUID, int particleCount, int reservedVertexCount, int reservedIndexCount);
	[UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate IntPtr GetInterfaceFn(UnityInterfaceGUID guid);
	[UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate IntPtr GetInterfaceSplitFn(ulong high, ulong low);
	[UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate int GetRendererFn();
	[UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate void DeviceCallbackFn(IntPtr callback);
	[UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate int ReserveEventIDRangeFn(int count);
	[UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate void DeviceEventFn(int eventType);
	[UnmanagedFunctionPointer(CallingConvention.Cdecl)] delegate void RenderEventFn(int eventId);

	// The managed callbacks: files under one folder, and what the plug-in asked for. The delegates
	// live in static fields: the plug-in holds only their native entry points, which the garbage
	// collector does not see.
	static class ManagedSide
	{
		public static string Folder;
		public static readonly List<string> Loads = new List<string>();
		public static readonly List<string> Writes = new List<string>();
		public static readonly List<int> StoppedFx = new List<int>();
		static IntPtr s_LastLoad = IntPtr.Zero; // kept until the next load: the plug-in copies it

		static readonly ResourceLoadFn s_Load = Load;
		static readonly ResourceWriteFn s_Write = Write;
		static readonly FxStoppedFn s_FxStopped = guid => StoppedFx.Add(guid);
		// True only when every argument arrived as the plug-in was given it.
		static readonly ResizeRendererFn s_Resize = (guid, particles, vertices, indices) =>
			guid == 3 && particles == 256 && vertices == 768 && indices == 1024 ? ManagedBool.True : ManagedBool.False;

		public static void Register()
		{
			Plugin.SetDelegateOnResourceLoad(Marshal.GetFunctionPointerForDelegate(s_Load));
			Plugin.SetDelegateOnResourceWrite(Marshal.GetFunctionPointerForDelegate(s_Write));
			Plugin.SetDelegateOnFxStopped(Marshal.GetFunctionPointerForDelegate(s_FxStopped));
			Plugin.SetDelegateOnResizeRenderer(Marshal.GetFunctionPointerForDelegate(s_Resize));
		}

		public static void Release()
		{
			if (s_LastLoad != IntPtr.Zero)
				Marshal.FreeHGlobal(s_LastLoad);
			s_LastLoad = IntPtr.Zero;
		}

		static string FilePath(string path)
		{
			if (string.IsNullOrEmpty(path) || path.Contains("..") || Path.IsPathRooted(path))
				return null;
			return Path.Combine(Folder, path);
		}

		static ulong Load(IntPtr pathPtr, out IntPtr handler)
		{
			handler = IntPtr.Zero;
			string path = Marshal.PtrToStringAnsi(pathPtr);
			Loads.Add(path);
			string file = FilePath(path);
			if (file == null || !File.Exists(file))
				return 0;
			byte[] bytes = File.ReadAllBytes(file);
			if (bytes.Length == 0)
				return 0;
			Release();
			s_LastLoad = Marshal.AllocHGlobal(bytes.Length);
			Marshal.Copy(bytes, 0, s_LastLoad, bytes.Length);
			handler = s_LastLoad;
			return (ulong)bytes.Length;
		}

		static ulong Write(IntPtr pathPtr, IntPtr data, ulong offset, ulong size)
		{
			string path = Marshal.PtrToStringAnsi(pathPtr);
			Writes.Add(path);
			string file = FilePath(path);
			if (file == null || (data == IntPtr.Zero && size != 0) || size > int.MaxValue)
				return 0;
			byte[] bytes = new byte[size];
			if (size > 0)
				Marshal.Copy(data, bytes, 0, (int)size);
			using (FileStream stream = new FileStream(file, offset == 0 ? FileMode.Create : FileMode.OpenOrCreate))
			{
				stream.Seek((long)offset, SeekOrigin.Begin);
				stream.Write(bytes, 0, bytes.Length);
			}
			return size;
		}
	}

	// The engine's interface registry with a graphics interface reporting the "null" renderer (4).
	static class Engine
	{
		const ulong GraphicsHigh = 0x7CBA0A9CA4DDB544UL;
		const ulong GraphicsLow = 0x8C5AD4926EB17B11UL;
		public static readonly List<IntPtr> DeviceCallbacks = new List<IntPtr>();
		static IntPtr s_Interfaces, s_Graphics;

		static readonly GetInterfaceFn s_GetInterface = guid => GetInterfaceSplit(guid.m_GUIDHigh, guid.m_GUIDLow);
		static readonly GetInterfaceSplitFn s_GetInterfaceSplit = GetInterfaceSplit;
		static readonly GetRendererFn s_GetRenderer = () => 4;
		static readonly DeviceCallbackFn s_Register = callback => DeviceCallbacks.Add(callback);
		static readonly DeviceCallbackFn s_Unregister = callback => DeviceCallbacks.RemoveAll(c => c == callback);
		static readonly ReserveEventIDRangeFn s_Reserve = count => 0;

		static IntPtr GetInterfaceSplit(ulong high, ulong low)
		{
			return high == GraphicsHigh && low == GraphicsLow ? s_Graphics : IntPtr.Zero;
		}

		public static IntPtr Interfaces()
		{
			if (s_Interfaces == IntPtr.Zero)
			{
				IUnityGraphics graphics = new IUnityGraphics();
				graphics.GetRenderer = Marshal.GetFunctionPointerForDelegate(s_GetRenderer);
				graphics.RegisterDeviceEventCallback = Marshal.GetFunctionPointerForDelegate(s_Register);
				graphics.UnregisterDeviceEventCallback = Marshal.GetFunctionPointerForDelegate(s_Unregister);
				graphics.ReserveEventIDRange = Marshal.GetFunctionPointerForDelegate(s_Reserve);
				s_Graphics = Marshal.AllocHGlobal(Marshal.SizeOf(typeof(IUnityGraphics)));
				Marshal.StructureToPtr(graphics, s_Graphics, false);
				IUnityInterfaces interfaces = new IUnityInterfaces();
				interfaces.GetInterface = Marshal.GetFunctionPointerForDelegate(s_GetInterface);
				interfaces.GetInterfaceSplit = Marshal.GetFunctionPointerForDelegate(s_GetInterfaceSplit);
				s_Interfaces = Marshal.AllocHGlobal(Marshal.SizeOf(typeof(IUnityInterfaces)));
				Marshal.StructureToPtr(interfaces, s_Interfaces, false);
			}
			return s_Interfaces;
		}

		public static void Release()
		{
			Marshal.FreeHGlobal(s_Interfaces);
			Marshal.FreeHGlobal(s_Graphics);
			s_Interfaces = s_Graphics = IntPtr.Zero;
		}
	}

	static class Program
	{
		static int s_Failures;

		static void Check(bool ok, string what)
		{
			if (ok)
				return;
			Console.Error.WriteLine("CHECK FAILED: " + what);
			++s_Failures;
		}

		static string Version() { return Marshal.PtrToStringAnsi(Plugin.GetRuntimeVersion()); }

		struct SLine
		{
			public int Left, Level;
			public string Text;
		}

		// Pops one line into a buffer of `size` bytes (of a larger array filled with 'x').
		static SLine Unstack(int size, out byte[] buffer)
		{
			buffer = new byte[size + 16];
			for (int i = 0; i < buffer.Length; ++i)
				buffer[i] = (byte)'x';
			SLine line = new SLine();
			line.Level = 99;
			line.Left = Plugin.UnstackLog(buffer, size, ref line.Level);
			int end = Array.IndexOf(buffer, (byte)0);
			line.Text = Encoding.UTF8.GetString(buffer, 0, end < 0 ? 0 : end);
			return line;
		}

		static List<SLine> UnstackAll()
		{
			List<SLine> lines = new List<SLine>();
			for (;;)
			{
				byte[] buffer;
				SLine line = Unstack(4096, out buffer);
				if (line.Left < 0)
					return lines;
				lines.Add(line);
			}
		}

		static bool StackIsEmpty()
		{
			byte[] buffer;
			SLine line = Unstack(16, out buffer);
			return line.Left == -1 && line.Level == 99 && buffer[0] == (byte)'x' && Plugin.GetStackLogNumber() == 0;
		}

		// Every record and field offset the plug-in's side fixes.
		static void CheckLayouts()
		{
			object[][] layouts =
			{
				new object[] { typeof(CFloat2), 8 },
				new object[] { typeof(CFloat3), 12 },
				new object[] { typeof(CFloat4), 16 },
				new object[] { typeof(CFloat4x4), 64 },
				new object[] { typeof(SQuarzelFxSettings), 88, "m_DeviceType", 0, "m_EnableFileLog", 4,
					"m_EnableRaycastForCollisions", 8, "m_DisableDynamicEffectBounds", 12, "m_EnableGPUBillboarding", 16,
					"m_EnableLocalizedPages", 20, "m_EnableLocalizedByDefault", 24, "m_FreeUnusedBatches", 28,
					"m_FrameCountBeforeFreeingUnusedBatches", 32, "m_IsUnitTesting", 36, "m_UseApplicationAudioLoopback", 40,
					"m_LightRendererEnabled", 44, "m_SoundRendererEnabled", 48, "m_SingleThreadedExecution", 52,
					"m_OverrideThreadPool", 56, "m_WorkerCount", 60, "m_WorkerAffinities", 64, "m_RaycastHitSize", 72,
					"m_RaycastCommandSize", 76, "m_CPPMarkerMaxDepth", 80 },
				new object[] { typeof(SCamDesc), 148, "m_ViewMatrix", 0, "m_ProjectionMatrix", 64, "m_ViewportWidth", 128,
					"m_ViewportHeight", 132, "m_RenderPass", 136, "m_NearClip", 140, "m_FarClip", 144 },
				new object[] { typeof(SFxDesc), 80, "m_EffectPath", 0, "m_Transforms", 8, "m_RequiresGameThreadCollect", 72 },
				new object[] { typeof(SMeshDataToFill), 88, "m_IdxCount", 0, "m_Indices", 8, "m_VtxCount", 16,
					"m_Positions", 24, "m_Normals", 32, "m_Tangents", 40, "m_UVs", 48, "m_Colors", 56,
					"m_VtxBonesWeights", 64, "m_VtxBonesIndices", 72, "m_BonesCount", 80 },
				new object[] { typeof(SMeshSamplerBaked), 24, "m_QzmmFileContent", 0, "m_QzmmFileContentSize", 8,
					"m_SubmeshId", 12, "m_BonesCount", 16, "m_IsSkinned", 20 },
				new object[] { typeof(SCurveSamplerToFill), 16, "m_KeyPoints", 0, "m_CurveDimension", 8, "m_KeyPointsCount", 12 },
				new object[] { typeof(STextureSamplerToFill), 32, "m_TextureData", 0, "m_Width", 8, "m_Height", 12,
					"m_SizeInBytes", 16, "m_PixelFormat", 20, "m_WrapMode", 24 },
				new object[] { typeof(SRetrieveRendererInfo), 112, "m_IsIndex32", 0, "m_VertexBufferSize", 8,
					"m_IndexBufferSize", 16, "m_InfoBSize", 24, "m_AtlasesBSize", 32, "m_IndirectArgsParticleCountMultiplier", 40,
					"m_VBHandler", 48, "m_IBHandler", 56, "m_InfoBHandler", 64, "m_AtlasesBHandler", 72,
					"m_IndirectArgsBHandler", 80, "m_UseComputeBuffers", 88, "m_HasCustomMaterial", 96, "m_CustomMatID", 104 },
				new object[] { typeof(SUpdateRendererBounds), 24, "m_Min", 0, "m_Max", 12 },
			};
			foreach (object[] layout in layouts)
			{
				Type type = (Type)layout[0];
				int size = Marshal.SizeOf(type);
				Check(size == (int)layout[1], type.Name + " is " + layout[1] + " bytes, not " + size);
				Check(layout.Length == 2 || (layout.Length - 2) / 2 == type.GetFields().Length,
					type.Name + ": every field has its offset checked");
				for (int i = 2; i < layout.Length; i += 2)
				{
					long offset = Marshal.OffsetOf(type, (string)layout[i]).ToInt64();
					Check(offset == (int)layout[i + 1], type.Name + "." + layout[i] + " at " + layout[i + 1] + ", not " + offset);
				}
			}
		}

		// Lines the started runtime logs at the host's request, one per level it reaches.
		const string InfoLine = "OnGraphicsDeviceEvent: UnityGfxDeviceEventType == kUnityGfxDeviceEventInitialize";
		const string WarningLine = "Simulation not started before the call to UpdateParticles";
		const string ErrorLine = "OnFxStopped not called on main thread: callback ignored";

		static void LogInfo()
		{
			// The engine calls the device-event callback the plug-in registered.
			DeviceEventFn callback = (DeviceEventFn)Marshal.GetDelegateForFunctionPointer(Engine.DeviceCallbacks[0], typeof(DeviceEventFn));
			callback(0);
		}

		static void LogWarning() { Plugin.UpdateParticles(0.0f); }

		static void LogError()
		{
			Thread worker = new Thread(() => Plugin.OnFxStopped(5));
			worker.Start();
			worker.Join();
		}

		static void CheckLogStack()
		{
			Plugin.SetMaxLogStack(512);
			Check(StackIsEmpty(), "SetMaxLogStack empties the log stack");
			LogInfo();
			LogWarning();
			LogError();
			Check(Plugin.GetStackLogNumber() == 3, "three lines wait");
			List<SLine> lines = UnstackAll();
			Check(lines.Count == 3, "three lines are unstacked");
			string[] texts = { InfoLine, WarningLine, ErrorLine };
			for (int i = 0; i < lines.Count && i < 3; ++i)
			{
				Check(lines[i].Left == 2 - i, "UnstackLog answers the lines left");
				Check(lines[i].Level == i + 1, "UnstackLog gives the line's level: " + lines[i].Level);
				Check(lines[i].Text == texts[i], "UnstackLog gives the oldest line first: " + lines[i].Text);
			}
			Check(StackIsEmpty(), "UnstackLog on an empty stack answers -1 and writes nothing");

			// A short buffer takes the start of the line, zero-terminated, and nothing past its size.
			LogWarning();
			byte[] buffer;
			SLine cut = Unstack(8, out buffer);
			Check(cut.Left == 0 && cut.Level == 2 && cut.Text == "Simulat" && buffer[8] == (byte)'x',
				"UnstackLog cuts the line to the buffer: " + cut.Text);
		}

		static void CheckCallbacks(bool started)
		{
			File.WriteAllText(Path.Combine(ManagedSide.Folder, "fx.txt"), "managed bytes");
			ManagedSide.Loads.Clear();
			ManagedSide.Writes.Clear();
			ManagedSide.StoppedFx.Clear();
			GC.Collect();
			GC.WaitForPendingFinalizers();
			GC.Collect();

			IntPtr handler;
			ulong size = Plugin.OnResourceLoad("fx.txt", out handler);
			byte[] data = Encoding.ASCII.GetBytes("written by the plug-in");
			ulong written = Plugin.OnResourceWrite("out.txt", data, 0, (ulong)data.Length);
			Plugin.OnFxStopped(12);
			ManagedBool resized = Plugin.OnResizeRenderer(3, 256, 768, 1024);
			if (!started)
			{
				Check(size == 0 && written == 0 && ManagedSide.Loads.Count == 0 && ManagedSide.Writes.Count == 0 &&
					ManagedSide.StoppedFx.Count == 0 && resized == ManagedBool.False,
					"no managed callback is called once the plug-in was unloaded");
				return;
			}
			byte[] loaded = new byte[size];
			if (size > 0 && handler != IntPtr.Zero)
				Marshal.Copy(handler, loaded, 0, (int)size);
			Check(size == 13 && Encoding.ASCII.GetString(loaded) == "managed bytes", "OnResourceLoad reaches the managed file callback");
			Check(ManagedSide.Loads.Count == 1 && ManagedSide.Loads[0] == "fx.txt", "the path crosses as given");
			Check(written == (ulong)data.Length && File.ReadAllText(Path.Combine(ManagedSide.Folder, "out.txt")) == "written by the plug-in",
				"OnResourceWrite reaches the managed file callback");
			Check(ManagedSide.StoppedFx.Count == 1 && ManagedSide.StoppedFx[0] == 12, "OnFxStopped reaches its delegate");
			Check(resized == ManagedBool.True, "OnResizeRenderer passes its arguments and answers the delegate's result");

			// Off the main thread the invokers do not call managed code.
			ulong offThread = 1;
			Thread worker = new Thread(() => { IntPtr ignored; offThread = Plugin.OnResourceLoad("fx.txt", out ignored); });
			worker.Start();
			worker.Join();
			Check(offThread == 0 && ManagedSide.Loads.Count == 1, "OnResourceLoad off the main thread is refused");

			// ClearAllCallbacks: the managed side may release its delegates afterwards.
			Plugin.ClearAllCallbacks();
			Check(Plugin.OnResourceLoad("fx.txt", out handler) == 0 && ManagedSide.Loads.Count == 1, "ClearAllCallbacks clears the file callbacks");
			ManagedSide.Register();
			UnstackAll();
		}

		static IntPtr s_WorkerAffinities = IntPtr.Zero;

		// Single-threaded execution wins over the explicit worker masks, which are only printed.
		struct SGuardCase
		{
			public string Name;
			public Action Call;
			public string Warning; // logged once the runtime is started; null: nothing is logged
		}

		static readonly SGuardCase[] s_GuardCases =
		{
			new SGuardCase { Name = "SetMaxCameraCount", Call = () => Plugin.SetMaxCameraCount(4),
				Warning = "Simulation not started before the call to SetMaxCameraCount" },
			new SGuardCase { Name = "TransformAllParticles",
				Call = () => Plugin.TransformAllParticles(new CFloat3 { x = 1.0f, y = -2.0f, z = 3.5f }),
				Warning = "Simulation not started before the call to TransformAllParticles" },
			new SGuardCase { Name = "Reset", Call = Plugin.Reset },
			new SGuardCase { Name = "DeepReset", Call = Plugin.DeepReset },
			new SGuardCase { Name = "SetApplicationLoopbackAudioVolume", Call = () => Plugin.SetApplicationLoopbackAudioVolume(0.5f) },
			new SGuardCase { Name = "SetQualityLevelSettings",
				Call = () => Plugin.SetQualityLevelSettings(new string[] { "Low", null, "High" }, 3, 7, false) },
			new SGuardCase { Name = "SetCurrentQualityLevel", Call = () => Plugin.SetCurrentQualityLevel("High") },
		};

		// The exports that need the scene or carry no answer: what they log before and after the start.
		static void CheckGuards(bool started)
		{
			foreach (SGuardCase test in s_GuardCases)
			{
				test.Call();
				List<SLine> lines = UnstackAll();
				if (!started || test.Warning == null)
					Check(lines.Count == 0, test.Name + " logs nothing" + (started ? "" : " before the start"));
				else
					Check(lines.Count == 1 && lines[0].Level == 2 && lines[0].Text == test.Warning, test.Name + " answers through its guard");
			}
		}

		static SQuarzelFxSettings Settings()
		{
			if (s_WorkerAffinities == IntPtr.Zero)
			{
				s_WorkerAffinities = Marshal.AllocHGlobal(2 * sizeof(uint));
				Marshal.WriteInt32(s_WorkerAffinities, 0, 3);
				Marshal.WriteInt32(s_WorkerAffinities, sizeof(uint), 12);
			}
			SQuarzelFxSettings settings = new SQuarzelFxSettings();
			settings.m_OverrideThreadPool = ManagedBool.True;
			settings.m_WorkerCount = 2;
			settings.m_WorkerAffinities = s_WorkerAffinities;
			settings.m_DisableDynamicEffectBounds = ManagedBool.True;
			settings.m_EnableLocalizedPages = ManagedBool.True;
			settings.m_FreeUnusedBatches = ManagedBool.True;
			settings.m_FrameCountBeforeFreeingUnusedBatches = 1234;
			settings.m_SingleThreadedExecution = ManagedBool.True;
			settings.m_RaycastHitSize = 44;
			settings.m_RaycastCommandSize = 40;
			settings.m_CPPMarkerMaxDepth = 3;
			return settings;
		}

		static void RunOnce()
		{
			ManagedSide.Register();
			Plugin.UnityPluginLoad(Engine.Interfaces());
			Check(Version() == "2.18.6.20573", "GetRuntimeVersion once loaded: " + Version());
			Check(Engine.DeviceCallbacks.Count > 0, "the plug-in registers its device-event callback");
			List<SLine> boot = UnstackAll();
			Check(boot.Exists(l => l.Level == 1 && l.Text == "QuarzelFX Runtime initialisation OK"), "the start-up is logged");

			SQuarzelFxSettings settings = Settings();
			Check(Plugin.QuarzelFXStartupNull(IntPtr.Zero) == ManagedBool.False && Plugin.GetStackLogNumber() == 0,
				"QuarzelFXStartup without settings answers False silently");
			ManagedBool started = Plugin.QuarzelFXStartup(ref settings);
			Check(started == ManagedBool.True, "QuarzelFXStartup applies the settings");
			// The applied record is printed back: its fields crossed at their offsets.
			List<SLine> startup = UnstackAll();
			SLine printed = startup.Find(l => l.Text.StartsWith("QuarzelFX Unity plugin settings"));
			Check(printed.Text != null, "applied settings are printed");
			if (printed.Text != null)
			{
				string[] expected = { "DisableDynamicEffectBounds: ......... true", "EnableGPUBillboard: ................. false",
					"SingleThreadedExecution: ............ true", "LocalizedPages: ..................... true, false",
					"FreeUnusedBatches: ...................true", "FrameCountBeforeFreeingUnusedBatches: 1234",
					"OverrideThreadPool: ................. true", "Explicit worker count: .............. 2",
					"Explicit worker affinities: ......... true" };
				foreach (string text in expected)
					Check(printed.Text.Contains(text), "the settings as printed hold \"" + text + "\"");
			}

			SCamDesc camera = new SCamDesc();
			camera.m_ViewMatrix = CFloat4x4.Identity();
			camera.m_ProjectionMatrix = CFloat4x4.Identity();
			camera.m_ViewportWidth = 1280;
			camera.m_ViewportHeight = 720;
			camera.m_NearClip = 0.1f;
			camera.m_FarClip = 1000.0f;
			RenderEventFn render = (RenderEventFn)Marshal.GetDelegateForFunctionPointer(Plugin.GetRenderEventFunc(), typeof(RenderEventFn));
			for (int frame = 0; frame < 3; ++frame)
			{
				Plugin.UpdateCamDesc(0, ref camera, ManagedBool.True);
				Plugin.UpdateParticles(1.0f / 60.0f);
				Plugin.SyncParticlesSimulation();
				render(0x5AFE0000);
			}
			foreach (SLine line in UnstackAll())
				Check(line.Level >= 0 && line.Level <= 5, "every line has a level of 0 to 5");
			CheckGuards(true);

			CheckLogStack();
			CheckCallbacks(true);

			Plugin.UnityPluginUnload();
			Check(Version() == "Runtime not started", "GetRuntimeVersion once unloaded");
			Check(Engine.DeviceCallbacks.Count == 0, "the plug-in unregisters its device-event callback");
			Check(StackIsEmpty(), "no log stack once unloaded");
			CheckCallbacks(false);
			Plugin.QuarzelFXShutdown(); // a second shutdown only warns
			Check(Version() == "Runtime not started", "a second shutdown changes nothing");
		}

		static int Main()
		{
			ManagedSide.Folder = Path.Combine(Path.GetTempPath(), "qz_managed_" + Guid.NewGuid().ToString("N"));
			Directory.CreateDirectory(ManagedSide.Folder);
			try
			{
				CheckLayouts();
				Check(Plugin.QuarzelFXDllLoaded() == 42, "QuarzelFXDllLoaded answers 42");
				Check(Version() == "Runtime not started", "GetRuntimeVersion before the start");
				Check(StackIsEmpty(), "no log stack before the start");
				Check(Plugin.CanSkipUpdate() == ManagedBool.True, "CanSkipUpdate before the start is True");
				SQuarzelFxSettings settings = Settings();
				Check(Plugin.QuarzelFXStartup(ref settings) == ManagedBool.False, "QuarzelFXStartup before the start is False");
				CheckGuards(false);
				// The engine may load, start and stop the plug-in more than once in one process.
				RunOnce();
				RunOnce();
			}
			finally
			{
				ManagedSide.Release();
				Engine.Release();
				Marshal.FreeHGlobal(s_WorkerAffinities);
				Directory.Delete(ManagedSide.Folder, true);
			}
			if (s_Failures != 0)
			{
				Console.Error.WriteLine(s_Failures + " check(s) failed");
				return 1;
			}
			Console.WriteLine("all managed checks passed");
			return 0;
		}
	}
}
