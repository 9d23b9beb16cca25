//----------------------------------------------------------------------------
// hbo_context_io.cpp - loading and writing object files through a context:
// the whole file is read through the file system, parsed by the serializer
// that scores highest, and only then replaces a file already loaded; writing
// goes through the serializer of the file's form into memory, then to disk.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_context.h"
#include "qz_base_object/hbo_serializer.h"
#include "qz_base_object/hbo_stats.h"
#include "kr_messages.h"
#include "kr_streams.h"
#include "layer_0/kr_log/kr_log.h"
#include "layer_1/kr_call_context/kr_call_context.h"
#include "layer_1/kr_file/kr_file.h"
#include "layer_1/kr_file/kr_file_stream.h"
#include "layer_1/kr_profiler/kr_profiler.h"
#include "layer_1/kr_resources/kr_resources.h"

namespace QuarzelFX
{
	namespace HBO
	{
		namespace
		{
			constexpr Profiler::SColor kProfilerColor = {0.9f, 0.4f, 0.2f, 1.0f};
			FnNewSerializer g_SerializerFactories[3] = {nullptr, nullptr, nullptr};

			struct SSerializerDeleter
			{
				ISerializer* m_Serializer;
				~SSerializerDeleter() { QZ_DELETE(m_Serializer); }
			};

			// Frees what a raw record holds besides its objects: released first, since they may live
			// inside the storage block. The block is kept when `keepBlock` is it.
			void ReleaseRawRecord(SReadRawFile& raw, const void* keepBlock)
			{
				CInternals::Unlinked_DropAllLinks(raw.m_Objects.View());
				raw.m_Objects.Clean();
				if (raw.m_ObjectsRawStorage != nullptr && raw.m_ObjectsRawStorage != keepBlock)
					Mem::_RawFree(raw.m_ObjectsRawStorage);
				raw.m_ObjectsRawStorage = nullptr;
				raw.m_ObjectsRawStorage_Cur = nullptr;
				raw.m_ObjectsRawStorage_End = nullptr;
				raw.m_UsesRawStorage = false;
			}
		}

		void SetSerializerFactory(EReadMode form, FnNewSerializer factory)
		{
			if (form == Read_Text || form == Read_Binary)
				g_SerializerFactories[form] = factory;
		}

		ISerializer* NewSerializer(EReadMode form)
		{
			if (form != Read_Text && form != Read_Binary)
				return nullptr;
			return g_SerializerFactories[form] != nullptr ? g_SerializerFactories[form]() : nullptr;
		}

		void _FilePackChangedCallback(void* arg, CFilePack* pack, IFileSystem::EPackNotificationStatus status)
		{
			if (arg == nullptr || status != IFileSystem::PackStatus_Unloaded)
				return;
			CContext* context = static_cast<CContext*>(arg);
			IFileSystem* fs = File::DefaultFileSystem();
			if (fs == nullptr)
				return;
			TArray<PBaseObjectFile> files;
			context->ListFiles(files);
			for (PBaseObjectFile& file : files)
			{
				if (fs->Exists(CFilePackPath(PFilePack(pack), file->Path())))
					file->Unload();
			}
		}

		IFileSystem* CContext::FileController() const
		{
			return m_ResourceManager != nullptr ? m_ResourceManager->FileController() : nullptr;
		}

		void CContext::_InitFileSystemLink()
		{
			if (m_ResourceManager == nullptr)
				m_ResourceManager = Resource::DefaultManager();
			m_PackNotifierFileSystem = FileController();
			if (m_PackNotifierFileSystem != nullptr)
				m_PackNotifierFileSystem->AddPackNotifier(&_FilePackChangedCallback, this);
		}

		void CContext::_ReleaseFileSystemLink()
		{
			if (m_PackNotifierFileSystem != nullptr)
				m_PackNotifierFileSystem->RemovePackNotifier(&_FilePackChangedCallback, this);
			m_PackNotifierFileSystem = nullptr;
		}

		PBaseObjectFile CContext::LoadFile(const CString& path, bool reload, bool* fileAlreadyLoaded,
										   CMessageStream* outMessages)
		{
			CString purePath(path);
			CFilePath::Purify(purePath);
			return LoadFile_Pure(purePath, reload, fileAlreadyLoaded, outMessages);
		}

		PBaseObjectFile CContext::LoadFile_AndCreateIFN(const CString& path, bool reload, CMessageStream* outMessages)
		{
			CString purePath(path);
			CFilePath::Purify(purePath);
			return LoadFile_AndCreateIFN_Pure(purePath, reload, outMessages);
		}

		PBaseObjectFile CContext::LoadFileFromStream(CConstMemoryStream& stream, const CString& path, bool reload,
													 CMessageStream* outMessages)
		{
			CString purePath(path);
			CFilePath::Purify(purePath);
			return LoadFileFromStream_Pure(stream, purePath, reload, outMessages);
		}

		bool CContext::_ReadRaw(CConstMemoryStream& stream, const CString& path, SReadRawFile& raw,
								CMessageStream& messages)
		{
			SSerializerDeleter binary{NewSerializer(Read_Binary)};
			SSerializerDeleter text{NewSerializer(Read_Text)};
			const u32 binaryScore = binary.m_Serializer != nullptr ? binary.m_Serializer->CanReadFile(stream) : 0;
			const u32 textScore = text.m_Serializer != nullptr ? text.m_Serializer->CanReadFile(stream) : 0;
			ISerializer* chosen = binaryScore != 0 ? binary.m_Serializer : nullptr;
			if (textScore > binaryScore)
				chosen = text.m_Serializer;
			if (chosen == nullptr)
			{
				messages.ThrowError("no appropriate serializer found: cannot load HBO file \"%s\"", path.Data());
				return false;
			}
			ISerializer::SReadLocalContext localContext;
			localContext.m_LocalFilePath = path;
			raw.m_Objects.Reserve(20);
			if (!chosen->ReadFile(raw, localContext, stream, messages))
			{
				messages.ThrowError("Failed parsing HBO file \"%s\"", path.Data());
				return false;
			}
			return true;
		}

		PBaseObjectFile CContext::_ReplaceWithParsed(const CString& path, const PBaseObjectFile& existing,
													 CConstMemoryStream& stream, const void* inputBuffer,
													 CMessageStream& messages, bool& linked)
		{
			linked = false;
			SReadRawFile raw;
			if (!_ReadRaw(stream, path, raw, messages))
			{
				// The file already loaded stays as it was: the new content is read before anything is replaced.
				ReleaseRawRecord(raw, inputBuffer);
				return nullptr;
			}
			if (existing != nullptr)
				existing->Unload();
			PBaseObjectFile file = _NewEmptyFile(path, FileAction_AboutToLoad);
			if (file == nullptr)
			{
				ReleaseRawRecord(raw, inputBuffer);
				return nullptr;
			}
			linked = CInternals::LinkAll(file.Get(), raw, OnNameCollision_Error);
			// The storage block now belongs to the file when the objects live in it.
			const void* keep = raw.m_UsesRawStorage ? (const void*)raw.m_ObjectsRawStorage : inputBuffer;
			raw.m_ObjectsRawStorage = raw.m_UsesRawStorage ? nullptr : raw.m_ObjectsRawStorage;
			ReleaseRawRecord(raw, keep);
			if (!linked)
				messages.ThrowError("Failed linking HBO file \"%s\"", path.Data());
			return file;
		}

		PBaseObjectFile CContext::LoadFile_Pure(const CStringView& purePath, bool reload, bool* fileAlreadyLoaded,
												CMessageStream* outMessages)
		{
			QZ_PROFILER_SCOPE("LoadFile_Pure", kProfilerColor, 0);
			CCallContextScope callContext(CStringView("File", 4), purePath);
			CMessageStream localMessages;
			CMessageStream& messages = outMessages != nullptr ? *outMessages : localMessages;
			++Stats()->m_FilesLoaded;
			CScopedStatTimer timer(Stats()->m_LoadTimeInMicroseconds);
			if (fileAlreadyLoaded != nullptr)
				*fileAlreadyLoaded = false;
			if (purePath.Empty())
				return nullptr;
			PBaseObjectFile existing = FindFile_Pure(purePath);
			if (fileAlreadyLoaded != nullptr)
				*fileAlreadyLoaded = existing != nullptr;
			if (existing != nullptr && !reload)
				return existing;
			const CString path(purePath.Data(), purePath.Length());
			IFileSystem* fs = FileController();
			PFileStream stream = fs != nullptr ? fs->OpenStream(path, IFileSystem::Access_Read, false) : PFileStream();
			if (stream == nullptr)
			{
				if (existing != nullptr)
					CLog::Log(CLog::Level_Debug, g_LogModuleClass_BaseObject,
							  "Cannot reload file, does not exist anymore (keeping old one as-is): \"%s\"", path.Data());
				return existing;
			}
			u32 size = 0;
			const bool emptyContent = stream->SizeInBytes() == 0;
			u8* buffer = emptyContent ? nullptr : stream->Bufferize(size);
			stream->Close();
			if (!emptyContent && (buffer == nullptr || size == 0))
			{
				// Unreadable is not empty: the file already loaded (if any) stays.
				Mem::_RawFree(buffer);
				messages.ThrowError("Cannot read base object file: %s", path.Data());
				return existing;
			}
			if (emptyContent)
			{
				if (existing != nullptr)
					existing->Unload();
				PBaseObjectFile file = _NewEmptyFile(path, FileAction_AboutToLoad);
				messages.ThrowWarning("Loaded empty base object file: %s", path.Data());
				if (file != nullptr)
					NotifyFileModificationCallback(file.Get(), FileAction_Loaded);
				return file;
			}
			CConstMemoryStream memory(buffer, size);
			bool linked = false;
			PBaseObjectFile file = _ReplaceWithParsed(path, existing, memory, buffer, messages, linked);
			Mem::_RawFree(buffer == nullptr || (file != nullptr && file->m_RawStorage == buffer) ? nullptr : buffer);
			if (file == nullptr)
				return existing; // a failed reload keeps the file that was loaded; a failed first load gives null
			Stats()->m_ObjectsLoaded += file->ObjectList().Count();
			NotifyFileModificationCallback(file.Get(), FileAction_Loaded);
			return linked ? file : PBaseObjectFile(); // the file stays loaded as far as it was linked
		}

		PBaseObjectFile CContext::LoadFile_AndCreateIFN_Pure(const CStringView& purePath, bool reload,
															 CMessageStream* outMessages)
		{
			CCallContextScope callContext(CStringView("File", 4), purePath);
			PBaseObjectFile file = LoadFile_Pure(purePath, reload, nullptr, outMessages);
			if (file != nullptr || purePath.Empty())
				return file;
			CScopedFileListLock lock(_m_FileListLock);
			file = FindFile_Pure(purePath); // loaded but not fully linked
			if (file == nullptr)
				file = _NewEmptyFile(purePath, FileAction_Loaded);
			return file;
		}

		PBaseObjectFile CContext::LoadFileFromStream_Pure(CConstMemoryStream& stream, const CStringView& purePath,
														  bool reload, CMessageStream* outMessages)
		{
			QZ_PROFILER_SCOPE("LoadFileFromStream_Pure", kProfilerColor, 0);
			CCallContextScope callContext(CStringView("File", 4), purePath);
			CMessageStream localMessages;
			CMessageStream& messages = outMessages != nullptr ? *outMessages : localMessages;
			++Stats()->m_FilesLoaded;
			CScopedStatTimer timer(Stats()->m_LoadTimeInMicroseconds);
			if (purePath.Empty())
				return nullptr;
			PBaseObjectFile existing = FindFile_Pure(purePath);
			if ((existing != nullptr && !reload) || stream.SizeInBytes() == 0 || stream.Eof())
				return existing;
			const CString path(purePath.Data(), purePath.Length());
			bool linked = false;
			PBaseObjectFile file = _ReplaceWithParsed(path, existing, stream, nullptr, messages, linked);
			if (file == nullptr)
				return existing;
			NotifyFileModificationCallback(file.Get(), FileAction_Loaded);
			return linked ? file : PBaseObjectFile();
		}

		bool CContext::WriteFile(const CBaseObjectFile* file, const CString& rawPath, bool pathNotVirtual,
								 CMessageStream* outMessages)
		{
			return WriteFile(FileController(), file, rawPath, pathNotVirtual, outMessages);
		}

		bool CContext::WriteFile(IFileSystem* fsController, const CBaseObjectFile* file, const CString& rawPath,
								 bool pathNotVirtual, CMessageStream* outMessages)
		{
			CCallContextScope callContext(CStringView("File", 4), rawPath.View());
			CMessageStream localMessages;
			CMessageStream& messages = outMessages != nullptr ? *outMessages : localMessages;
			++Stats()->m_FilesSaved;
			CScopedStatTimer timer(Stats()->m_SaveTimeInMicroseconds);
			if (file == nullptr)
				return false;
			if (!file->Serializable())
				return true;
			CDynamicMemoryStream memory;
			{
				SSerializerDeleter serializer{NewSerializer(file->Binary() ? Read_Binary : Read_Text)};
				if (serializer.m_Serializer == nullptr)
				{
					messages.ThrowError("no serializer for the %s form: cannot write \"%s\"", file->Binary() ? "binary" : "text",
										file->Path().Data());
					return false;
				}
				void* initial = Mem::_RawAlloc(4096, 64);
				if (initial != nullptr)
					memory.OpenResizableMemoryBuffer(initial, 4096);
				if (!serializer.m_Serializer->WriteFile(memory, *file, messages, false))
					return false;
			}
			Stats()->m_ObjectsSaved += file->ObjectList().Count();
			CString path = rawPath;
			if (path.Empty())
			{
				path = file->Path();
				pathNotVirtual = false;
			}
			else
				CFilePath::Purify(path);
			PFileStream out = fsController != nullptr ? fsController->OpenStream(path, IFileSystem::Access_WriteCreate, pathNotVirtual)
													  : PFileStream();
			if (out == nullptr)
			{
				messages.ThrowError("could not open \"%s\" for writing...", path.Data());
				return false;
			}
			u32 size = 0;
			void* data = memory.ExportDataAndClose(size);
			const bool written = size == 0 || out->Write(data, size) == size;
			out->Close();
			Mem::_RawFree(data);
			return written;
		}
	}

	bool CBaseObjectFile::Write(const CString& rawPath, bool pathNotVirtual)
	{
		if (m_Context != nullptr)
			return m_Context->WriteFile(this, rawPath, pathNotVirtual, nullptr);
		return HBO::CContext::WriteFile(File::DefaultFileSystem(), this, rawPath, pathNotVirtual, nullptr);
	}
}
