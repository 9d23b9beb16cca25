//----------------------------------------------------------------------------
// bench_textwrite.cpp - text object file writing: MB/s of a generated file of
// 100k linked objects written into a growable memory stream, against the
// binary write of the same objects. Prints both figures and the ratio of
// their write times after the Google Benchmark table.
//----------------------------------------------------------------------------
#include "../common/bench_objects.h"
#include "qz_base_object/hbo_serializer_binary.h"
#include "qz_base_object/hbo_serializer_text.h"

#include <stdio.h>

using namespace QuarzelFX;
using namespace QuarzelFX::Bench;

namespace
{
	const u32 kObjectCount = 100000;

	CBaseObjectFile& File()
	{
		static PBaseObjectFile file = MakeFile("bench_text_write.pkfx", kObjectCount, false);
		return *file;
	}

	template <typename S>
	void WriteLoop(benchmark::State& state)
	{
		u64 bytes = 0;
		for (auto _ : state)
		{
			S serializer;
			CDynamicMemoryStream stream;
			CMessageStream messages;
			if (!serializer.WriteFile(stream, File(), messages, false))
			{
				state.SkipWithError("the file could not be written");
				break;
			}
			bytes = stream.Tell();
			benchmark::DoNotOptimize(stream.Buffer());
		}
		Record(state, bytes);
	}

	void BM_TextWrite(benchmark::State& state) { WriteLoop<HBO::CSerializerText>(state); }
	void BM_BinaryWrite(benchmark::State& state) { WriteLoop<HBO::CSerializerBinary>(state); }

	BENCHMARK(BM_TextWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
	BENCHMARK(BM_BinaryWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	CRatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	const double text = reporter.Rate("BM_TextWrite");
	const double binary = reporter.Rate("BM_BinaryWrite");
	const std::vector<u8> textBytes = [] {
		HBO::CSerializerText serializer;
		return WriteBytes(serializer, File());
	}();
	const std::vector<u8> binaryBytes = [] {
		HBO::CSerializerBinary serializer;
		return WriteBytes(serializer, File());
	}();
	const double textSeconds = text > 0 ? (double)textBytes.size() / 1e6 / text : 0.0;
	const double binarySeconds = binary > 0 ? (double)binaryBytes.size() / 1e6 / binary : 0.0;
	printf("text write: %.1f MB/s (%zu bytes), binary write of the same %u objects: %.1f MB/s (%zu bytes)\n", text,
		   textBytes.size(), kObjectCount, binary, binaryBytes.size());
	printf("write time ratio text/binary: %.1fx\n", binarySeconds > 0 ? textSeconds / binarySeconds : 0.0);
	File().Unload();
	benchmark::Shutdown();
	return 0;
}
