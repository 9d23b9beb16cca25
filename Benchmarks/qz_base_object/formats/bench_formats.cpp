//----------------------------------------------------------------------------
// bench_formats.cpp - object file formats: binary load speed of a generated
// file of 100k objects against memcpy of the same bytes, and binary write of a
// file whose objects hold many distinct strings. Prints MB/s and the ratios
// after the Google Benchmark table.
//----------------------------------------------------------------------------
#include "../common/bench_objects.h"
#include "qz_base_object/hbo_serializer_binary.h"

#include <stdio.h>
#include <string.h>

using namespace QuarzelFX;
using namespace QuarzelFX::Bench;

namespace
{
	const u32 kObjectCount = 100000;
	const u32 kDistinctStringCount = 100000; // objects, each with its own name and a link

	const std::vector<u8>& BinaryFile()
	{
		static const std::vector<u8> bytes = [] {
			PBaseObjectFile file = MakeFile("bench_source.hbo", kObjectCount, false);
			HBO::CSerializerBinary serializer;
			std::vector<u8> out = WriteBytes(serializer, *file);
			file->Unload();
			return out;
		}();
		return bytes;
	}

	void BM_BinaryLoad(benchmark::State& state)
	{
		const std::vector<u8>& bytes = BinaryFile();
		LoadLoop(state, bytes, "bench_load.hbo");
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
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	CRatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	const double load = reporter.Rate("BM_BinaryLoad");
	const double copy = reporter.Rate("BM_Memcpy");
	const double write = reporter.Rate("BM_BinaryWrite");
	printf("binary load: %.1f MB/s, memcpy: %.1f MB/s, ratio memcpy/load: %.1fx\n", load, copy,
		   load > 0 ? copy / load : 0.0);
	printf("binary write with %u distinct strings: %.1f MB/s\n", kDistinctStringCount, write);
	benchmark::Shutdown();
	return 0;
}
