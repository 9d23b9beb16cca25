//----------------------------------------------------------------------------
// bench_textload.cpp - text object file loading: MB/s of a generated file of
// 100k linked objects read through the context, against the binary load of
// the same objects. Prints both figures and the ratio of their load times
// after the Google Benchmark table.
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

	struct SFiles
	{
		std::vector<u8> m_Text;
		std::vector<u8> m_Binary;
	};

	// The same objects in both forms.
	const SFiles& Files()
	{
		static const SFiles files = [] {
			PBaseObjectFile file = MakeFile("bench_text_source.pkfx", kObjectCount, false);
			SFiles out;
			HBO::CSerializerText text;
			out.m_Text = WriteBytes(text, *file);
			HBO::CSerializerBinary binary;
			out.m_Binary = WriteBytes(binary, *file);
			file->Unload();
			return out;
		}();
		return files;
	}

	void BM_TextLoad(benchmark::State& state)
	{
		const std::vector<u8>& bytes = Files().m_Text;
		LoadLoop(state, bytes, "bench_text_load.pkfx");
		Record(state, bytes.size());
	}

	void BM_BinaryLoad(benchmark::State& state)
	{
		const std::vector<u8>& bytes = Files().m_Binary;
		LoadLoop(state, bytes, "bench_binary_load.hbo");
		Record(state, bytes.size());
	}

	BENCHMARK(BM_TextLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
	BENCHMARK(BM_BinaryLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
}

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	CRatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	const double text = reporter.Rate("BM_TextLoad");
	const double binary = reporter.Rate("BM_BinaryLoad");
	const double textSeconds = text > 0 ? (double)Files().m_Text.size() / 1e6 / text : 0.0;
	const double binarySeconds = binary > 0 ? (double)Files().m_Binary.size() / 1e6 / binary : 0.0;
	printf("text load: %.1f MB/s (%zu bytes), binary load of the same %u objects: %.1f MB/s (%zu bytes)\n", text,
		   Files().m_Text.size(), kObjectCount, binary, Files().m_Binary.size());
	printf("load time ratio text/binary: %.1fx\n", binarySeconds > 0 ? textSeconds / binarySeconds : 0.0);
	benchmark::Shutdown();
	return 0;
}
