// Checksums against zlib and OpenSSL, FastLZ against LZ4, on the same bytes.
// Prints the throughput ratios (ours / theirs) after the Google Benchmark table.
#include "layer_0/kr_mem/kr_mem.h"
#include "layer_1/kr_checksum/kr_checksum.h"
#include "layer_1/kr_compression/kr_fastlz.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <chrono>
#include <dirent.h>
#include <map>
#include <random>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace QuarzelFX;

namespace
{
	// A few MB of real binaries (the system's shared libraries) as the common input.
	const std::vector<u8>& Corpus()
	{
		static std::vector<u8> corpus;
		if (!corpus.empty())
			return corpus;
		const std::string dir = "/usr/lib/x86_64-linux-gnu";
		if (DIR* d = opendir(dir.c_str()))
		{
			while (dirent* e = readdir(d))
			{
				const std::string path = dir + "/" + e->d_name;
				struct stat st;
				if (std::string(e->d_name).find(".so") == std::string::npos || lstat(path.c_str(), &st) != 0 ||
					!S_ISREG(st.st_mode) || st.st_size > (8 << 20))
					continue;
				if (FILE* f = fopen(path.c_str(), "rb"))
				{
					std::vector<u8> data((size_t)st.st_size);
					if (fread(data.data(), 1, data.size(), f) == data.size())
						corpus.insert(corpus.end(), data.begin(), data.end());
					fclose(f);
				}
				if (corpus.size() > (16u << 20))
					break;
			}
			closedir(d);
		}
		if (corpus.empty())
		{
			std::mt19937 rng(1);
			corpus.resize(16u << 20);
			for (u8& b : corpus)
				b = (u8)(rng() % 16);
		}
		return corpus;
	}

	std::map<std::string, double>& Rates()
	{
		static std::map<std::string, double> rates;
		return rates;
	}

	template <typename F>
	void Run(benchmark::State& state, const char* name, F&& body)
	{
		const std::vector<u8>& data = Corpus();
		const auto start = std::chrono::steady_clock::now();
		for (auto _ : state)
			benchmark::DoNotOptimize(body(data));
		const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
		Rates()[name] = seconds > 0 ? (double)state.iterations() * (double)data.size() / seconds : 0.0;
	}
}

static void BM_Crc32_Ours(benchmark::State& s) { Run(s, "crc_ours", [](const std::vector<u8>& d) { return CChecksumCRC32::Digest(d.data(), (u32)d.size()); }); }
static void BM_Crc32_Zlib(benchmark::State& s) { Run(s, "crc_zlib", [](const std::vector<u8>& d) { return (u32)crc32(0, d.data(), (uInt)d.size()); }); }
static void BM_Md5_Ours(benchmark::State& s) { Run(s, "md5_ours", [](const std::vector<u8>& d) { CDigestMD5 m(d.data(), (u32)d.size()); return m.m_Data[0]; }); }
static void BM_Md5_OpenSSL(benchmark::State& s)
{
	Run(s, "md5_openssl", [](const std::vector<u8>& d) { u8 out[16]; EVP_Digest(d.data(), d.size(), out, nullptr, EVP_md5(), nullptr); return out[0]; });
}
static void BM_Sha1_Ours(benchmark::State& s) { Run(s, "sha1_ours", [](const std::vector<u8>& d) { CDigestSHA1 m; m.Compute(d.data(), (u32)d.size()); return m.m_Data[0]; }); }
static void BM_Sha1_OpenSSL(benchmark::State& s)
{
	Run(s, "sha1_openssl", [](const std::vector<u8>& d) { u8 out[20]; EVP_Digest(d.data(), d.size(), out, nullptr, EVP_sha1(), nullptr); return out[0]; });
}

static void BM_FastLZ_Compress(benchmark::State& s)
{
	std::vector<u8> out(Corpus().size() * 2 + 66);
	u32 packed = 0;
	Run(s, "fastlz_c", [&](const std::vector<u8>& d) { return packed = fastlz_compress_level(2, d.data(), (u32)d.size(), out.data()); });
	s.counters["ratio"] = (double)packed / (double)Corpus().size();
}
static void BM_LZ4_Compress(benchmark::State& s)
{
	std::vector<char> out((size_t)LZ4_compressBound((int)Corpus().size()));
	int packed = 0;
	Run(s, "lz4_c", [&](const std::vector<u8>& d) { return packed = LZ4_compress_default((const char*)d.data(), out.data(), (int)d.size(), (int)out.size()); });
	s.counters["ratio"] = (double)packed / (double)Corpus().size();
}
static void BM_FastLZ_Decompress(benchmark::State& s)
{
	std::vector<u8> packed(Corpus().size() * 2 + 66), out(Corpus().size());
	const u32 size = fastlz_compress_level(2, Corpus().data(), (u32)Corpus().size(), packed.data());
	Run(s, "fastlz_d", [&](const std::vector<u8>&) { return fastlz_decompress(packed.data(), size, out.data(), (u32)out.size()); });
}
static void BM_LZ4_Decompress(benchmark::State& s)
{
	std::vector<char> packed((size_t)LZ4_compressBound((int)Corpus().size())), out(Corpus().size());
	const int size = LZ4_compress_default((const char*)Corpus().data(), packed.data(), (int)Corpus().size(), (int)packed.size());
	Run(s, "lz4_d", [&](const std::vector<u8>&) { return LZ4_decompress_safe(packed.data(), out.data(), size, (int)out.size()); });
}

BENCHMARK(BM_Crc32_Ours);
BENCHMARK(BM_Crc32_Zlib);
BENCHMARK(BM_Md5_Ours);
BENCHMARK(BM_Md5_OpenSSL);
BENCHMARK(BM_Sha1_Ours);
BENCHMARK(BM_Sha1_OpenSSL);
BENCHMARK(BM_FastLZ_Compress);
BENCHMARK(BM_LZ4_Compress);
BENCHMARK(BM_FastLZ_Decompress);
BENCHMARK(BM_LZ4_Decompress);

int main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::map<std::string, double>& r = Rates();
	auto ratio = [&](const char* a, const char* b) { return r.count(a) && r.count(b) && r[b] > 0 ? r[a] / r[b] : 0.0; };
	printf("\nThroughput ratios (ours / reference):\n");
	printf("  crc32/zlib %.2f, md5/openssl %.2f, sha1/openssl %.2f, fastlz/lz4 compress %.2f, decompress %.2f\n",
		   ratio("crc_ours", "crc_zlib"), ratio("md5_ours", "md5_openssl"), ratio("sha1_ours", "sha1_openssl"),
		   ratio("fastlz_c", "lz4_c"), ratio("fastlz_d", "lz4_d"));
	return 0;
}
