// Times the grouped report of the generated blocks for scripts/bench
// --against, which builds this program twice (against the working tree's
// model and against another commit's) and drives both through their
// standard streams, alternately, so that both see the same moments of a
// noisy machine.
//
// Each line read, "BLOCK CALLS", builds BLOCK's report CALLS times and
// answers "BLOCK NANOSECONDS SIZE CHECKSUM": the fastest call in the
// thread's CPU time (a machine shared with other work takes the core away
// now and then; that time is not the report's), and the
// report's size and FNV-1a hash, so that the driver can tell that both
// builds wrote the same bytes. An unknown block is answered with "? BLOCK"
// on stderr and ends the program with 2.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <time.h>
#include <vector>

#include "blocks.h"
#include "model/view_text.h"

namespace {

std::int64_t ThreadNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::uint64_t Fnv1a(const std::string& bytes)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h;
}

} // namespace

int main()
{
    const std::vector<BenchBlock> blocks = MakeBenchBlocks();
    std::string name;
    long calls = 0;
    std::cout << "ready" << std::endl;
    while (std::cin >> name >> calls) {
        const BenchBlock* block = nullptr;
        for (const BenchBlock& b : blocks)
            if (b.name == name)
                block = &b;
        if (!block || calls < 1) {
            std::cerr << "? " << name << std::endl;
            return 2;
        }
        std::string report;
        std::int64_t best = INT64_MAX;
        for (long i = 0; i < calls; ++i) {
            const std::int64_t start = ThreadNanoseconds();
            report = BuildViewText(block->content, Grouped);
            const std::int64_t took = ThreadNanoseconds() - start;
            if (took < best)
                best = took;
        }
        std::cout << name << ' ' << best << ' ' << report.size() << ' ' << Fnv1a(report) << std::endl;
    }
    return std::cin.eof() ? 0 : 2;
}
