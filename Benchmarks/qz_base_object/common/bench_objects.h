//----------------------------------------------------------------------------
// bench_objects.h - what the object-file benchmarks share: a reflected node
// class, a generated file of linked nodes, a context, the MB/s counter and a
// console reporter that keeps each benchmark's MB/s for the closing ratios.
//----------------------------------------------------------------------------
#pragma once

#include "qz_base_object/hbo_context.h"
#include "kr_messages.h"
#include "kr_streams.h"
#include "layer_0/kr_mem/kr_mem.h"

#include <benchmark/benchmark.h>

#include <map>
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

		inline HBO::CContext& Context()
		{
			static HBO::CContext* context = [] {
				// The kernel first: the text reader needs its character tables.
				TQZLibrary<CQZKernelBase>::Startup(CQZKernelBase::Config(0x100000));
				TQZLibrary<CQZBaseObjectBase>::Startup(CQZBaseObjectBase::Config());
				CBenchNode::RegisterHandler();
				return QZ_NEW(HBO::CContext)(nullptr);
			}();
			return *context;
		}

		// A file of `count` nodes; `distinctNames` gives each its own name.
		inline PBaseObjectFile MakeFile(const char* path, u32 count, bool distinctNames)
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

		// The bytes `serializer` writes for `file`.
		inline std::vector<u8> WriteBytes(HBO::ISerializer& serializer, const CBaseObjectFile& file)
		{
			CDynamicMemoryStream stream;
			CMessageStream messages;
			serializer.WriteFile(stream, file, messages, false);
			return std::vector<u8>(stream.Buffer(), stream.Buffer() + stream.Tell());
		}

		// One benchmark iteration loads `bytes` as a file through the global context.
		inline void LoadLoop(benchmark::State& state, const std::vector<u8>& bytes, const char* path)
		{
			for (auto _ : state)
			{
				HBO::CConstMemoryStream stream(bytes.data(), (u32)bytes.size());
				CMessageStream messages;
				PBaseObjectFile file = Context().LoadFileFromStream(stream, CString(path), true, &messages);
				benchmark::DoNotOptimize(file.Get());
				if (file == nullptr)
				{
					state.SkipWithError("the file did not load");
					break;
				}
				state.PauseTiming();
				file->Unload();
				state.ResumeTiming();
			}
		}

		inline void Record(benchmark::State& state, u64 bytes)
		{
			state.SetBytesProcessed((int64_t)(bytes * state.iterations()));
			state.counters["MB/s"] = benchmark::Counter((double)bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
		}

		// The console table, plus each run's MB/s by benchmark name.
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
			// The MB/s of the first benchmark whose name starts with `prefix`, 0 when none ran.
			double Rate(const char* prefix) const
			{
				for (const auto& r : m_Rates)
				{
					if (r.first.find(prefix) == 0)
						return r.second;
				}
				return 0.0;
			}
			std::map<std::string, double> m_Rates;
		};
	}
}
