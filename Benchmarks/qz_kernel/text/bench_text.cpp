//----------------------------------------------------------------------------
// bench_text.cpp - the kernel's text routines against the C and C++ libraries:
// the numeric scanner against strtod/strtof/strtoll and std::from_chars, and
// the printf dialect engine (formatting into a caller buffer) against snprintf.
// Prints the time ratios (ours / library; below 1 means ours is faster).
//----------------------------------------------------------------------------
#include "kr_main.h"
#include "layer_0/kr_buffer/kr_native_string_utils.h"
#include "layer_0/kr_buffer/kr_numeric_scanner.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <map>
#include <random>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

using namespace QuarzelFX;

namespace
{
	// Nanoseconds per text of each named run (the last repetition wins).
	std::map<std::string, double>& Times()
	{
		static std::map<std::string, double> times;
		return times;
	}

	struct STimer
	{
		STimer(benchmark::State& state, const char* name, u64 textsPerIteration)
			: m_State(state), m_Name(name), m_Texts(textsPerIteration), m_Start(std::chrono::steady_clock::now())
		{
		}
		~STimer()
		{
			const double ns =
				std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - m_Start).count();
			const double texts = (double)m_State.iterations() * (double)m_Texts;
			if (texts > 0)
				Times()[m_Name] = ns / texts;
			m_State.SetItemsProcessed((int64_t)texts);
		}
		benchmark::State& m_State;
		const char* m_Name;
		u64 m_Texts;
		std::chrono::steady_clock::time_point m_Start;
	};

	const u32 kTextCount = 4096;

	// Texts of floating-point values as configuration files hold them.
	const std::vector<std::string>& FloatTexts()
	{
		static const std::vector<std::string> texts = [] {
			std::mt19937 rng(1);
			std::uniform_real_distribution<double> mantissa(-1000.0, 1000.0);
			std::vector<std::string> out;
			char buffer[64];
			for (u32 i = 0; i < kTextCount; ++i)
			{
				snprintf(buffer, sizeof(buffer), (i & 3) == 0 ? "%.6e" : "%.5f", mantissa(rng));
				out.push_back(buffer);
			}
			return out;
		}();
		return texts;
	}

	const std::vector<std::string>& IntTexts()
	{
		static const std::vector<std::string> texts = [] {
			std::mt19937_64 rng(2);
			std::vector<std::string> out;
			for (u32 i = 0; i < kTextCount; ++i)
				out.push_back(std::to_string((s64)(rng() >> (rng() % 64)) * ((i & 1) ? -1 : 1)));
			return out;
		}();
		return texts;
	}

	//------------------------------------------------------------------------
	// Floating-point reading

	void BM_ScanFloat_Ours(benchmark::State& state)
	{
		const std::vector<std::string>& texts = FloatTexts();
		STimer timer(state, "float_ours", kTextCount);
		for (auto _ : state)
		{
			for (const std::string& s : texts)
			{
				float value = 0;
				benchmark::DoNotOptimize(CNumericScanner::UnsafeScanFloat(value, s.data(), s.data() + s.size()));
				benchmark::DoNotOptimize(value);
			}
		}
	}

	void BM_ScanFloat_Strtof(benchmark::State& state)
	{
		const std::vector<std::string>& texts = FloatTexts();
		STimer timer(state, "float_strtof", kTextCount);
		for (auto _ : state)
		{
			for (const std::string& s : texts)
				benchmark::DoNotOptimize(strtof(s.c_str(), nullptr));
		}
	}

	void BM_ScanFloat_FromChars(benchmark::State& state)
	{
		const std::vector<std::string>& texts = FloatTexts();
		STimer timer(state, "float_from_chars", kTextCount);
		for (auto _ : state)
		{
			for (const std::string& s : texts)
			{
				float value = 0;
				benchmark::DoNotOptimize(std::from_chars(s.data(), s.data() + s.size(), value));
				benchmark::DoNotOptimize(value);
			}
		}
	}

	void BM_ScanNumber_Ours(benchmark::State& state)
	{
		const std::vector<std::string>& texts = FloatTexts();
		STimer timer(state, "number_ours", kTextCount);
		for (auto _ : state)
		{
			for (const std::string& s : texts)
			{
				CNumericScanner::SNumber number = {};
				benchmark::DoNotOptimize(CNumericScanner::ScanNumber(s.c_str(), number, true));
				benchmark::DoNotOptimize(number.m_ValueFp);
			}
		}
	}

	void BM_ScanNumber_Strtod(benchmark::State& state)
	{
		const std::vector<std::string>& texts = FloatTexts();
		STimer timer(state, "number_strtod", kTextCount);
		for (auto _ : state)
		{
			for (const std::string& s : texts)
				benchmark::DoNotOptimize(strtod(s.c_str(), nullptr));
		}
	}

	void BM_ScanNumber_FromChars(benchmark::State& state)
	{
		const std::vector<std::string>& texts = FloatTexts();
		STimer timer(state, "number_from_chars", kTextCount);
		for (auto _ : state)
		{
			for (const std::string& s : texts)
			{
				double value = 0;
				benchmark::DoNotOptimize(std::from_chars(s.data(), s.data() + s.size(), value));
				benchmark::DoNotOptimize(value);
			}
		}
	}

	//------------------------------------------------------------------------
	// Integer reading

	void BM_ScanInt_Ours(benchmark::State& state)
	{
		const std::vector<std::string>& texts = IntTexts();
		STimer timer(state, "int_ours", kTextCount);
		for (auto _ : state)
		{
			for (const std::string& s : texts)
			{
				CNumericScanner::SNumber number = {};
				benchmark::DoNotOptimize(CNumericScanner::ScanNumber(s.c_str(), number, false));
				benchmark::DoNotOptimize(number.m_ValueInt);
			}
		}
	}

	void BM_ScanInt_Strtoll(benchmark::State& state)
	{
		const std::vector<std::string>& texts = IntTexts();
		STimer timer(state, "int_strtoll", kTextCount);
		for (auto _ : state)
		{
			for (const std::string& s : texts)
				benchmark::DoNotOptimize(strtoll(s.c_str(), nullptr, 10));
		}
	}

	void BM_ScanInt_FromChars(benchmark::State& state)
	{
		const std::vector<std::string>& texts = IntTexts();
		STimer timer(state, "int_from_chars", kTextCount);
		for (auto _ : state)
		{
			for (const std::string& s : texts)
			{
				long long value = 0;
				benchmark::DoNotOptimize(std::from_chars(s.data(), s.data() + s.size(), value));
				benchmark::DoNotOptimize(value);
			}
		}
	}

	//------------------------------------------------------------------------
	// Formatting: the same formats and values through both.

	struct SFormatCase
	{
		const char* m_Name;
		const char* m_Format;
	};
	const SFormatCase kFormatCases[] = {
		{"fmt_int", "frame %u: %d particles, id 0x%x"},
		{"fmt_str", "[%s] %s"},
		{"fmt_float", "pos %f %f %f"},
	};

	template <bool _Ours>
	void BM_Format(benchmark::State& state)
	{
		const SFormatCase& c = kFormatCases[state.range(0)];
		const std::string name = std::string(c.m_Name) + (_Ours ? "_ours" : "_snprintf");
		static std::map<std::string, std::string> names;
		const char* key = names.emplace(name, name).first->second.c_str();
		std::mt19937 rng(3);
		char buffer[256];
		STimer timer(state, key, 1);
		for (auto _ : state)
		{
			const u32 v = rng();
			u32 count = 0;
			switch (state.range(0))
			{
			case 0:
				if (_Ours)
					SNativeStringUtils::Format(buffer, buffer + sizeof(buffer), count, c.m_Format, v, (s32)v, v);
				else
					count = (u32)snprintf(buffer, sizeof(buffer), c.m_Format, v, (s32)v, v);
				break;
			case 1:
				if (_Ours)
					SNativeStringUtils::Format(buffer, buffer + sizeof(buffer), count, c.m_Format, "Particles", "spawner updated");
				else
					count = (u32)snprintf(buffer, sizeof(buffer), c.m_Format, "Particles", "spawner updated");
				break;
			default:
			{
				const double x = (double)(v & 0xFFFF) * 0.01, y = -x * 3.7, z = x * 1e-3;
				if (_Ours)
					SNativeStringUtils::Format(buffer, buffer + sizeof(buffer), count, c.m_Format, x, y, z);
				else
					count = (u32)snprintf(buffer, sizeof(buffer), c.m_Format, x, y, z);
				break;
			}
			}
			benchmark::DoNotOptimize(count);
			benchmark::ClobberMemory();
		}
	}
}

BENCHMARK(BM_ScanFloat_Ours);
BENCHMARK(BM_ScanFloat_Strtof);
BENCHMARK(BM_ScanFloat_FromChars);
BENCHMARK(BM_ScanNumber_Ours);
BENCHMARK(BM_ScanNumber_Strtod);
BENCHMARK(BM_ScanNumber_FromChars);
BENCHMARK(BM_ScanInt_Ours);
BENCHMARK(BM_ScanInt_Strtoll);
BENCHMARK(BM_ScanInt_FromChars);
BENCHMARK_TEMPLATE(BM_Format, true)->DenseRange(0, 2);
BENCHMARK_TEMPLATE(BM_Format, false)->DenseRange(0, 2);

int main(int argc, char** argv)
{
	// The scanner reads the character tables the kernel builds at start-up.
	if (!TQZLibrary<CQZKernelBase>::Startup(CQZKernelBase::Config(0x100000)))
	{
		fprintf(stderr, "The kernel did not start\n");
		return 1;
	}
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	std::map<std::string, double>& t = Times();
	auto ratio = [&](const std::string& a, const std::string& b) {
		return t.count(a) && t.count(b) && t[b] > 0 ? t[a] / t[b] : 0.0;
	};
	printf("\nTime ratios (ours / library, below 1 is faster):\n");
	printf("  float reader (UnsafeScanFloat): vs strtof %.2f, vs std::from_chars %.2f\n",
		   ratio("float_ours", "float_strtof"), ratio("float_ours", "float_from_chars"));
	printf("  general reader, floats (ScanNumber): vs strtod %.2f, vs std::from_chars %.2f\n",
		   ratio("number_ours", "number_strtod"), ratio("number_ours", "number_from_chars"));
	printf("  general reader, 64-bit integers (ScanNumber): vs strtoll %.2f, vs std::from_chars %.2f\n",
		   ratio("int_ours", "int_strtoll"), ratio("int_ours", "int_from_chars"));
	for (const SFormatCase& c : kFormatCases)
		printf("  format \"%s\": dialect engine vs snprintf %.2f\n", c.m_Format,
			   ratio(std::string(c.m_Name) + "_ours", std::string(c.m_Name) + "_snprintf"));
	TQZLibrary<CQZKernelBase>::Shutdown();
	return 0;
}
