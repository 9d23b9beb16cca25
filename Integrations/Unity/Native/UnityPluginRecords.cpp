//----------------------------------------------------------------------------
// UnityPluginRecords.cpp - the one record whose arrays live in its own block.
//----------------------------------------------------------------------------
#include "UnityPluginRecords.h"

#include "layer_0/kr_mem/kr_mem.h"

#include <new>

using namespace QuarzelFX;

namespace QZFX
{
	namespace
	{
		// The next 16-byte boundary at or after p.
		u8* Align16(u8* p) { return (u8*)(((ureg)p + 15) & ~(ureg)15); }
	}

	SMeshDataToFill* CreateMeshDataToFill(int vertexCount, int indexCount, int bonesCount, int vertexAttributes)
	{
		// The counts come from the managed side: refuse what no block can hold instead of
		// letting the size wrap around to a short allocation.
		const int kMaxCount = 1 << 26;
		if (vertexCount < 0 || indexCount < 0 || vertexCount > kMaxCount || indexCount > kMaxCount)
			return nullptr;
		const u64 v = (u64)vertexCount;
		const u64 i = (u64)indexCount;
		const u32 a = (u32)vertexAttributes;
		u64 size = 120 + 4 * i + 16 * v;
		for (u32 bit = 0; bit <= 2; ++bit)
			if ((a & (1u << bit)) != 0)
				size += 16 * v + 16;
		if ((a & (1u << Attrib_Texcoord)) != 0)
			size += 8 * v + 16;
		if ((a & (1u << Attrib_BonesIndicesAndWeights)) != 0)
			size += 2 * (16 * v + 16);
		u8* block = (u8*)Mem::_RawAlloc(size, 16);
		if (block == nullptr)
			return nullptr;
		SMeshDataToFill* mesh = new (block) SMeshDataToFill();
		mesh->m_IdxCount = indexCount;
		mesh->m_VtxCount = vertexCount;
		mesh->m_BonesCount = bonesCount;
		u8* next = Align16(block + sizeof(SMeshDataToFill));
		mesh->m_Indices = (u32*)next;
		next = Align16(next + 4 * i);
		mesh->m_Positions = (CFloat3*)next;
		next = Align16(next + 12 * v);
		if ((a & (1u << Attrib_Normal)) != 0)
		{
			mesh->m_Normals = (CFloat3*)next;
			next = Align16(next + 12 * v);
		}
		if ((a & (1u << Attrib_Tangent)) != 0)
		{
			mesh->m_Tangents = (CFloat4*)next;
			next = Align16(next + 16 * v);
		}
		if ((a & (1u << Attrib_Texcoord)) != 0)
		{
			mesh->m_UVs = (CFloat2*)next;
			next = Align16(next + 8 * v);
		}
		if ((a & (1u << Attrib_Color)) != 0)
		{
			mesh->m_Colors = (CFloat4*)next;
			next = Align16(next + 16 * v);
		}
		if ((a & (1u << Attrib_BonesIndicesAndWeights)) != 0)
		{
			mesh->m_VtxBonesWeights = (float*)next;
			next = Align16(next + 16 * v);
			mesh->m_VtxBonesIndices = (u32*)next;
		}
		return mesh;
	}
}
