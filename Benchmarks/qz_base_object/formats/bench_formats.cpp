//----------------------------------------------------------------------------
// bench_formats.cpp - object file formats: binary load speed of a generated
// file of 100k objects against memcpy of the same bytes, and binary write of a
// file whose objects hold many distinct strings. Prints MB/s and the ratios
// after the Google Benchmark table.
//----------------------------------------------------------------------------
#include "qz_base_object/hbo_context.h"
#include "qz_base_object/hbo_serializer_binary.h"
#include "kr_messages.h"
#include "kr_streams.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <benchmark/benchmark.h>

#include <map>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

namespace QuarzelFX
{
	namespace Bench
	{
		class CBenchNode : public CBaseObject
		{
			HBO_CLASS(CBenchNode, CBaseObject);

		public:
			HBO_MEMBER(CString, Name);
			HBO_MEMBER(s32, Count);
			HBO_MEMBER(CFloat3, Position);
			HBO_MEMBER(HBO::CLink, Next);
			HBO_MEMBER(HBO::TFieldArray<float>, Curve);
		};
		HBO_CLASS_DEFINITION_BEGIN(CBenchNode)
			HBO_FIELD(Name);
			HBO_FIELD(Count);
			HBO_FIELD(Position);
			HBO_FIELD(Next);
			HBO_FIELD(Curve);
		HBO_CLASS_DEFINITION_END
	}
}

using namespace QuarzelFX;
using namespace QuarzelFX::Bench;

namespace
{
	const u32 kObjectCount = 100000;
	const u32 kDistinctStringCount = 10000; // string registration is a linear search

	HBO::CContext& Context()
	{
		static HBO::CContext* context = [] {
			TQZLibrary<CQZBaseObjectBase>::Startup(CQZBaseObjectBase::Config());
			CBenchNode::RegisterHandler();
			return QZ_NEW(HBO::CContext)(nullptr);
		}();
		return *context;
	}

	// A file of kObjectCount nodes; `distinctNames` gives each its own name.
	PBaseObjectFile MakeFile(const char* path, u32 count, bool distinctNames)
	{
		PBaseObjectFile file = Context().FindFile_AndCreateIFN(CString(path));
		std::vector<CBenchNode*> nodes;
		for (u32 i = 0; i < count; ++i)
		{
			CBenchNode* node = static_cast<CBenchNode*>(CBenchNode::m_Handler->NewObject(nullptr, file.Get(), 0).Get());
			node->m_Name = distinctNames ? CString(("node_" + std::to_string(i)).c_str()) : CString("node");
			node->m_Count = (s32)i;
			node->m_Position = CFloat3((float)i, 0.5f, -1.0f);
			for (u32 k = 0; k < 4; ++k)
				node->m_Curve.PushBack((float)(i + k));
			// Links form a shallow tree (node i refers to node i / 2), not a deep chain.
			if (i != 0)
				node->SetFieldValue<HBO::CLink>(3, HBO::CLink(PBaseObject(nodes[i / 2])));
			nodes.push_back(node);
		}
		return file;
	}

	const std::vector<u8>& BinaryFile()
	{
		static const std::vector<u8> bytes = [] {
			PBaseObjectFile file = MakeFile("bench_source.hbo", kObjectCount, false);
			HBO::CSerializerBinary serializer;
			CDynamicMemoryStream stream;
			CMessageStream messages;
			serializer.WriteFile(stream, *file, messages, false);
			std::vector<u8> out(stream.Buffer(), stream.Buffer() + stream.Tell());
			file->Unload();
			return out;
		}();
		return bytes;
	}

	void Record(benchmark::State& state, u64 bytes)
	{
		state.SetBytesProcessed((int64_t)(bytes * state.iterations()));
		state.counters["MB/s"] = benchmark::Counter((double)bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
	}

	void BM_BinaryLoad(benchmark::State& state)
	{
		const std::vector<u8>& bytes = BinaryFile();
		for (auto _ : state)
		{
			HBO::CConstMemoryStream stream(bytes.data(), (u32)bytes.size());
			CMessageStream messages;
			PBaseObjectFile file = Context().LoadFileFromStream(stream, CString("bench_load.hbo"), true, &messages);
			benchmark::DoNotOptimize(file.Get());
			state.PauseTiming();
			file->Unload();
			state.ResumeTiming();
		}
		Record(state, bytes.size());
	}

	void BM_Memcpy(benchmark::State& state)
	{
		const std::vector<u8>& bytes = BinaryFile();
		std::vector<u8> copy(bytes.size());
		for (auto _ : state)
		{
			memcpy(copy.data(), bytes.data(), bytes.size());
			benchmark::ClobberMemory();
		}
		Record(state, bytes.size());
	}

	void BM_BinaryWriteDistinctStrings(benchmark::State& state)
	{
		PBaseObjectFile file = MakeFile("bench_write.hbo", kDistinctStringCount, true);
		u64 size = 0;
		for (auto _ : state)
		{
			HBO::CSerializerBinary serializer;
			CDynamicMemoryStream stream;
			CMessageStream messages;
			serializer.WriteFile(stream, *file, messages, false);
			size = stream.Tell();
		}
		file->Unload();
		Record(state, size);
	}

	BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
	BENCHMARK(BM_BinaryLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
	BENCHMARK(BM_BinaryWriteDistinctStrings)->Unit(benchmark::kMillisecond)->Iterations(3);

	class CRatioReporter : public benchmark::ConsoleReporter
	{
	public:
		void ReportRuns(const std::vector<Run>& runs) override
		{
			ConsoleReporter::ReportRuns(runs);
			for (const Run& run : runs)
			{
				auto it = run.counters.find("MB/s");
				if (it != run.counters.end())
					m_Rates[run.benchmark_name()] = it->second.value;
			}
		}
		std::map<std::string, double> m_Rates;
	};
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	CRatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	double load = 0, copy = 0, write = 0;
	for (const auto& r : reporter.m_Rates)
	{
		if (r.first.find("BM_BinaryLoad") == 0)
			load = r.second;
		else if (r.first.find("BM_Memcpy") == 0)
			copy = r.second;
		else if (r.first.find("BM_BinaryWrite") == 0)
			write = r.second;
	}
	printf("binary load: %.1f MB/s, memcpy: %.1f MB/s, ratio memcpy/load: %.1fx\n", load, copy,
		   load > 0 ? copy / load : 0.0);
	printf("binary write with %u distinct strings: %.1f MB/s\n", kDistinctStringCount, write);
	benchmark::Shutdown();
	return 0;
}
