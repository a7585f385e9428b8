// The grouped report and its references timed in one process, for a build
// that has no Google Benchmark (the Windows build, run under Wine by
// scripts/bench); built natively too, so that the same program can be
// compared across the two runtimes.
//
//   ratio_timing [--repetitions N] MEASURE/BLOCK...
//
// MEASURE is one of BuildGroupedText, Baseline (the plain way, in
// bench/blocks.h), Memcpy (a copy of the content into a fresh string),
// MemcpyInto (a copy into a buffer allocated beforehand), ToRawText and
// FormatStatusLine, and the report's pieces, to tell where two builds part:
// ParseEntries, FormatGroupedReport (of a table parsed beforehand),
// ScanLines (the scan of every line, nothing kept) and Memchr (a search of
// the whole content for a byte it does not hold, as the C runtime does it);
// BLOCK is a generated block of bench/blocks.h. Each
// repetition times every measure in turn, so that a noisy moment of the
// machine falls on all of them alike; a measure's time is the best
// repetition's time per call. Prints one JSON object on stdout:
//   {"repetitions": N, "times_ns": {"MEASURE/BLOCK": ns, ...},
//    "heap_held": {"MEASURE/BLOCK": bytes, ...}, "content_bytes": {"BLOCK": bytes, ...}}
// heap_held is the heap held at the peak of one call beyond what was held
// before it and beyond its result; large_blocks, the blocks of 1 MiB or more
// that one call asks for, its result's included: {"blocks": n, "bytes": n}.
//
// Exit codes: 0 done; 1 the report and the baseline differ on a block;
// 2 a wrong argument (an unknown measure or block).
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "bench/blocks.h"
#include "bench/heap_count.h"
#include "model/grouped_report.h"
#include "model/line_scan.h"
#include "model/parse_entries.h"
#include "model/view_text.h"

namespace {

// A repetition calls a measure until this much time has passed (at least
// once), so that the clock's resolution and the loop's cost vanish beside
// the calls even on the smallest block.
constexpr double kRepetitionSeconds = 0.05;
constexpr int kDefaultRepetitions = 5;

// Keeps the compiler from dropping a result that nothing reads, or a store
// into memory that nothing reads afterwards.
inline void Keep(const void* p)
{
    asm volatile("" : : "g"(p) : "memory");
}

using Clock = std::chrono::steady_clock;

struct Measure {
    std::string name;
    std::string block;
    const std::string* content = nullptr;
    std::string buffer; // MemcpyInto's, allocated beforehand
    EntryTable table;   // FormatGroupedReport's, parsed beforehand
    double best_ns = 0;
    double heap_held = -1; // -1: not a measure that returns a text
    std::size_t large_blocks = 0, large_bytes = 0; // asked for by one call
};

// One call of the measure; its text, for the measures that return one.
std::string Call(Measure& m)
{
    const std::string& c = *m.content;
    if (m.name == "BuildGroupedText")
        return BuildGroupedText(c);
    if (m.name == "Baseline")
        return BaselineGroupedText(c);
    if (m.name == "ToRawText")
        return ToRawText(c);
    if (m.name == "FormatStatusLine")
        return FormatStatusLine(c);
    if (m.name == "ParseEntries") {
        const EntryTable table = ParseEntries(c);
        Keep(table.entries.data());
        return {};
    }
    if (m.name == "FormatGroupedReport")
        return FormatGroupedReport(m.table);
    if (m.name == "ScanLines") {
        Line batch[kLineBatch];
        const char* p = c.data();
        std::size_t lines = 0;
        while (p < c.data() + c.size())
            lines += ScanLines(c.data(), p, c.data() + c.size(), batch, kLineBatch);
        Keep(&lines);
        return {};
    }
    if (m.name == "Memchr") {
        Keep(std::memchr(c.data(), 0x7F, c.size()));
        return {};
    }
    if (m.name == "Memcpy") {
        std::string copy(c);
        Keep(copy.data());
        return {};
    }
    std::memcpy(m.buffer.data(), c.data(), c.size());
    Keep(m.buffer.data());
    return {};
}

bool Known(const std::string& name)
{
    for (const char* known : {"BuildGroupedText", "Baseline", "ToRawText", "FormatStatusLine", "Memcpy", "MemcpyInto",
                              "ParseEntries", "FormatGroupedReport", "ScanLines", "Memchr"})
        if (name == known)
            return true;
    return false;
}

// The time of one repetition, per call, in nanoseconds.
double Repetition(Measure& m)
{
    long calls = 0;
    const Clock::time_point start = Clock::now();
    Clock::duration took{};
    do {
        const std::string text = Call(m);
        Keep(text.data());
        ++calls;
        took = Clock::now() - start;
    } while (took < std::chrono::duration<double>(kRepetitionSeconds));
    return std::chrono::duration<double, std::nano>(took).count() / double(calls);
}

double HeldBeyondResult(Measure& m)
{
    const std::size_t before = heap_now;
    heap_peak = heap_now;
    large_blocks = large_bytes = 0;
    const std::string result = Call(m);
    m.large_blocks = large_blocks;
    m.large_bytes = large_bytes;
    return double(heap_peak - before - result.capacity() - 1);
}

void PrintMap(const char* name, const std::vector<Measure>& measures, bool heap, bool large = false)
{
    std::printf("  \"%s\": {", name);
    const char* comma = "";
    for (const Measure& m : measures) {
        if (heap && m.heap_held < 0)
            continue;
        if (large)
            std::printf("%s\n    \"%s/%s\": {\"blocks\": %llu, \"bytes\": %llu}", comma, m.name.c_str(),
                        m.block.c_str(), static_cast<unsigned long long>(m.large_blocks),
                        static_cast<unsigned long long>(m.large_bytes));
        else
            std::printf("%s\n    \"%s/%s\": %.0f", comma, m.name.c_str(), m.block.c_str(),
                        heap ? m.heap_held : m.best_ns);
        comma = ",";
    }
    std::printf("\n  }");
}

} // namespace

int main(int argc, char** argv)
{
    int repetitions = kDefaultRepetitions;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repetitions" && i + 1 < argc) {
            repetitions = std::atoi(argv[++i]);
            if (repetitions < 1) {
                std::fprintf(stderr, "ratio_timing: --repetitions needs a number of at least 1\n");
                return 2;
            }
        } else {
            wanted.push_back(arg);
        }
    }
    if (wanted.empty()) {
        std::fprintf(stderr, "usage: ratio_timing [--repetitions N] MEASURE/BLOCK...\n");
        return 2;
    }

    const std::vector<BenchBlock> blocks = MakeBenchBlocks();
    std::map<std::string, const std::string*> contents;
    for (const BenchBlock& block : blocks)
        contents[block.name] = &block.content;

    std::vector<Measure> measures;
    for (const std::string& arg : wanted) {
        const std::size_t slash = arg.find('/');
        Measure m;
        m.name = arg.substr(0, slash);
        m.block = slash == std::string::npos ? "" : arg.substr(slash + 1);
        const auto content = contents.find(m.block);
        if (!Known(m.name) || content == contents.end()) {
            std::fprintf(stderr, "ratio_timing: no measure %s\n", arg.c_str());
            return 2;
        }
        m.content = content->second;
        if (m.name == "MemcpyInto")
            m.buffer.assign(m.content->size(), '\0');
        if (m.name == "FormatGroupedReport")
            m.table = ParseEntries(*m.content);
        measures.push_back(std::move(m));
    }

    // The report must be the baseline's, byte for byte, on every block timed.
    std::map<std::string, bool> checked;
    for (const Measure& m : measures) {
        if (checked[m.block])
            continue;
        checked[m.block] = true;
        if (BuildGroupedText(*m.content) != BaselineGroupedText(*m.content)) {
            std::fprintf(stderr, "ratio_timing: BuildGroupedText and the baseline differ on block %s\n",
                         m.block.c_str());
            return 1;
        }
    }

    for (Measure& m : measures) {
        Repetition(m); // warms the caches and the heap
        m.best_ns = 1e300;
    }
    for (int r = 0; r < repetitions; ++r)
        for (Measure& m : measures) {
            const double ns = Repetition(m);
            if (ns < m.best_ns)
                m.best_ns = ns;
        }
    for (Measure& m : measures)
        if (m.name == "BuildGroupedText" || m.name == "Baseline" || m.name == "ToRawText" ||
            m.name == "FormatStatusLine")
            m.heap_held = HeldBeyondResult(m);

    std::printf("{\n  \"repetitions\": %d,\n", repetitions);
    PrintMap("times_ns", measures, false);
    std::printf(",\n");
    PrintMap("heap_held", measures, true);
    std::printf(",\n");
    PrintMap("large_blocks", measures, true, true);
    std::printf(",\n  \"content_bytes\": {");
    const char* comma = "";
    for (const auto& [block, done] : checked) {
        std::printf("%s\n    \"%s\": %llu", comma, block.c_str(), static_cast<unsigned long long>(contents[block]->size()));
        comma = ",";
    }
    std::printf("\n  }\n}\n");
    return 0;
}
