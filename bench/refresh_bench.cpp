// The refresh path, measured on generated blocks: BuildGroupedText against
// the plain baseline and against two copies of the content (into a fresh
// string, and into a buffer allocated beforehand), ToRawText,
// FormatStatusLine and ExtractContent against the first copy, and the heap that BuildGroupedText holds on the way; and what
// scripts get (script_output_bench.cpp).
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench/blocks.h"
#include "bench/heap_count.h"
#include "bench/recording_bench.h"
#include "bench/script_output_bench.h"
#include "model/entry_table.h"
#include "model/grouped_report.h"
#include "model/parse_entries.h"
#include "model/view_text.h"

namespace {

std::vector<BenchBlock>& Blocks()
{
    static std::vector<BenchBlock> blocks = MakeBenchBlocks();
    return blocks;
}

// Bytes of heap held at the peak of one call beyond what was held before it
// and beyond its result.
template <class Call>
double HeldBeyondResult(Call call)
{
    const std::size_t before = heap_now;
    heap_peak = heap_now;
    const std::string result = call();
    return double(heap_peak - before - result.capacity() - 1);
}

// Bytes of heap held at the peak of one parse beyond what was held before
// it, the table it returns included: the parse's working memory is all
// freed before the report is written, so the report's peak does not show
// it.
double ParsePeak(const std::string& content)
{
    const std::size_t before = heap_now;
    heap_peak = heap_now;
    const EntryTable table = ParseEntries(content);
    return double(heap_peak - before);
}

void SetCounters(benchmark::State& state, const std::string& content)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(content.size()));
    state.counters["content_bytes"] = double(content.size());
}

void BM_BuildGroupedText(benchmark::State& state, const std::string* content)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildGroupedText(*content));
    SetCounters(state, *content);
    state.counters["heap_held"] = HeldBeyondResult([&] { return BuildGroupedText(*content); });
    state.counters["parse_peak"] = ParsePeak(*content);
}

void BM_Baseline(benchmark::State& state, const std::string* content)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BaselineGroupedText(*content));
    SetCounters(state, *content);
    state.counters["heap_held"] = HeldBeyondResult([&] { return BaselineGroupedText(*content); });
}

void BM_ToRawText(benchmark::State& state, const std::string* content)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ToRawText(*content));
    SetCounters(state, *content);
}

void BM_FormatStatusLine(benchmark::State& state, const std::string* content)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatStatusLine(*content));
    SetCounters(state, *content);
}

void BM_ExtractContent(benchmark::State& state, const std::string* content)
{
    std::string image(4, '\0');
    const auto total = std::uint32_t(content->size() + 4);
    std::memcpy(image.data(), &total, 4);
    image += *content;
    for (auto _ : state)
        benchmark::DoNotOptimize(ExtractContent(image.data(), image.size()));
    SetCounters(state, *content);
}

// The floor: a copy of the content into a fresh string of its size.
void BM_Memcpy(benchmark::State& state, const std::string* content)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(std::string(*content));
    SetCounters(state, *content);
}

// The second floor: a copy of the content into a buffer allocated
// beforehand, so that only the bytes' way through the caches is timed, not
// the allocation and the first touch of fresh pages.
void BM_MemcpyInto(benchmark::State& state, const std::string* content)
{
    std::string buffer(content->size(), '\0');
    for (auto _ : state) {
        std::memcpy(buffer.data(), content->data(), content->size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, *content);
}

} // namespace

int main(int argc, char** argv)
{
    for (const BenchBlock& block : Blocks()) {
        if (BuildGroupedText(block.content) != BaselineGroupedText(block.content)) {
            std::fprintf(stderr, "BuildGroupedText and the baseline differ on block %s\n", block.name.c_str());
            return 1;
        }
        const std::string* c = &block.content;
        benchmark::RegisterBenchmark(("BuildGroupedText/" + block.name).c_str(), BM_BuildGroupedText, c);
        benchmark::RegisterBenchmark(("Baseline/" + block.name).c_str(), BM_Baseline, c);
        benchmark::RegisterBenchmark(("ToRawText/" + block.name).c_str(), BM_ToRawText, c);
        benchmark::RegisterBenchmark(("FormatStatusLine/" + block.name).c_str(), BM_FormatStatusLine, c);
        benchmark::RegisterBenchmark(("ExtractContent/" + block.name).c_str(), BM_ExtractContent, c);
        benchmark::RegisterBenchmark(("Memcpy/" + block.name).c_str(), BM_Memcpy, c);
        benchmark::RegisterBenchmark(("MemcpyInto/" + block.name).c_str(), BM_MemcpyInto, c);
    }
    if (!RegisterScriptOutputBenchmarks(Blocks()) || !RegisterRecordingBenchmarks(Blocks()))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
