/*
 * Registers Google Benchmark cases that time the JSON rendering of a table and one step of a
 * changes-only watch, beside the grouped report of a Japanese block. Before it registers anything,
 * it checks that the JSON holds every entry without replacements and that the changed copy of
 * block L differs in exactly 3,000 entries. If a check fails, it returns false and registers
 * nothing. The benchmarks receive pointers to function-static data, so that data stays valid for
 * every later run.
 */
#include "bench/script_output_bench.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "model/entry_table.h"
#include "model/grouped_report.h"
#include "model/json_text.h"
#include "model/parse_entries.h"
#include "model/table_changes.h"
#include "model/watch_print.h"

namespace {

// The block's content, and a copy of it in which some entries have different values; a watch step
// compares the two.
struct ChangedPair {
    std::string before;
    std::string after;
};

// Sets throughput as iterations × content size; for example, 100 iterations over 16 MiB count as
// 1,600 MiB processed.
void SetCounters(benchmark::State& state, const std::string& content)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(content.size()));
    state.counters["content_bytes"] = double(content.size());
}

// Parsing is part of each timed call, because the JSON is built from a freshly parsed table; the
// count of replacements is discarded here.
std::string JsonText(const std::string& content)
{
    std::size_t replacements = 0;
    const EntryTable table = ParseEntries(content);
    return JsonTableLine(content, table, kUtf8Decoder, replacements);
}

// The grouped report, as the refresh benchmarks time it.
void BM_BuildGroupedText(benchmark::State& state, const std::string* content)
{
    // DoNotOptimize keeps the result alive, so the compiler cannot drop the rendering.
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildGroupedText(*content));
    SetCounters(state, *content);
}

void BM_JsonText(benchmark::State& state, const std::string* content)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(JsonText(*content));
    SetCounters(state, *content);
}

// One step of a watch, through the code ridava-dump's loop runs: the block
// copied and compared with the content read before, the snapshot made and
// what the watch prints for it against the snapshot printed last.
void WatchStep(benchmark::State& state, const ChangedPair* pair, WatchKind kind)
{
    const WatchFormat format{kind, Grouped};
    // The snapshot printed last is built once, outside the timed loop; only the new side is timed.
    const Snapshot printed = MakeSnapshot(std::string(pair->before), WatchNeedsTable(format));
    for (auto _ : state) {
        // The copy is made in each iteration because MakeSnapshot takes ownership of the string,
        // so the copy counts as the watch's copy of the block.
        std::string copy = pair->after;
        // Guards the premise of the step: with equal contents, there would be no changes to print.
        if (copy == *printed.content)
            state.SkipWithError("the contents are the same");
        const Snapshot now = MakeSnapshot(std::move(copy), WatchNeedsTable(format));
        std::size_t replacements = 0;
        benchmark::DoNotOptimize(WatchPrint(format, &printed, now, ClockTime{}, kUtf8Decoder, replacements));
    }
    SetCounters(state, pair->after);
}

void BM_ChangesStep(benchmark::State& state, const ChangedPair* pair)
{
    WatchStep(state, pair, ChangesWatch);
}

void BM_JsonChangesStep(benchmark::State& state, const ChangedPair* pair)
{
    WatchStep(state, pair, JsonChangesWatch);
}

} // namespace

bool RegisterScriptOutputBenchmarks(const std::vector<BenchBlock>& blocks)
{
    // Static so that the pointers handed to RegisterBenchmark remain valid after this function
    // returns.
    static BenchBlock japanese = MakeJapaneseBlock();
    static ChangedPair pair;
    // If several blocks are named "L", the last one wins.
    for (const BenchBlock& block : blocks)
        if (block.name == "L")
            pair.before = block.content;
    pair.after = WithOnePercentChanged(pair.before, 9);

    // The renderings timed hold what they should: every entry, no
    // replacement in valid UTF-8, and the 1 % of the entries changed.
    for (const std::string* content : {&pair.before, &japanese.content}) {
        std::size_t replacements = 0;
        const EntryTable table = ParseEntries(*content);
        const std::string json = JsonTableLine(*content, table, kUtf8Decoder, replacements);
        std::size_t names_and_values = 0;
        for (const Entry& entry : table.entries)
            names_and_values += entry.key_size + entry.value_size;
        // A block passes only with at least 300,000 entries, no replacements, and JSON at least as
        // long as all its keys and values together.
        if (table.entries.size() < 300000 || replacements != 0 || json.size() < names_and_values) {
            std::fprintf(stderr, "the JSON of a benchmark block is short or has replacements\n");
            return false;
        }
    }
    {
        const EntryTable before = ParseEntries(pair.before);
        const EntryTable after = ParseEntries(pair.after);
        // 3,000 is 1 % of 300,000, the smallest entry count the check above allows.
        const std::size_t changed = CompareTables(before, after).size();
        if (changed != 3000) {
            std::fprintf(stderr, "the changed block differs in %zu entries, not 3,000\n", changed);
            return false;
        }
    }

    benchmark::RegisterBenchmark("BuildGroupedText/L_japanese", BM_BuildGroupedText, &japanese.content);
    benchmark::RegisterBenchmark("JsonText/L", BM_JsonText, &pair.before);
    benchmark::RegisterBenchmark("JsonText/L_japanese", BM_JsonText, &japanese.content);
    benchmark::RegisterBenchmark("ChangesStep/L", BM_ChangesStep, &pair);
    benchmark::RegisterBenchmark("JsonChangesStep/L", BM_JsonChangesStep, &pair);
    return true;
}
