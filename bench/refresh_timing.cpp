// One refresh of a 1 MiB block under the real platform, timed in its parts:
// the read (ReadSharedBlock), the rendering, and SetWindowTextA into a real
// EDIT control with the pane's styles. Prints the medians of a few runs.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/blocks.h"
#include "platform/read_shared_block.h"
#include "ui/refresh_view.h"

namespace {

// Returns the performance counter as milliseconds (ticks × 1000 ÷ ticks per second), so the
// difference of two calls is the time between them; for example, 25,000,000 ticks at 10,000,000
// per second give 2,500 ms.
double Now()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

// Takes its own copy to sort and returns the element at index size/2; with the 7 runs below, that
// is index 3, the fourth smallest time.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    std::string content;
    for (const BenchBlock& block : MakeBenchBlocks())
        if (block.name == "M")
            content = block.content;
    // The block's total size counts its 4-byte size header as well; for example, 1,048,576 bytes
    // of content give 1,048,580.
    const auto total = std::uint32_t(content.size() + 4);
    // A mapping of exactly `total` bytes backed by the paging file under a fixed name; the view
    // below maps all of it (size 0).
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, total, "Ridava");
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (!view) {
        std::fprintf(stderr, "refresh_timing: cannot create the block\n");
        return 1;
    }
    // The content goes after the 4-byte header, and the header then holds `total`, which includes
    // the header itself.
    std::memcpy(view + 4, content.data(), content.size());
    std::memcpy(view, &total, 4);

    HWND parent = CreateWindowExA(0, "STATIC", "timing", WS_OVERLAPPEDWINDOW, 0, 0, 480, 480, nullptr, nullptr,
                                  nullptr, nullptr);
    // The edit control takes the style value as given, plus a client edge; it is the window whose
    // SetWindowTextA cost is timed as "pane".
    HWND pane = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", nullptr, 0x503018C4, 0, 0, 460, 400, parent, nullptr,
                                nullptr, nullptr);
    HWND status = CreateWindowExA(0, "STATIC", nullptr, WS_CHILD | WS_VISIBLE, 0, 400, 460, 20, parent, nullptr,
                                  nullptr, nullptr);

    std::printf("One refresh of a %.2f MiB block under Wine (median of 7):\n\n", content.size() / 1048576.0);
    std::printf("| mode | read | render | SetWindowTextA (pane) | status line | total | ours (read + render + status) |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (DisplayMode mode : {Grouped, Raw}) {
        std::vector<double> read, render, pane_text, status_text, all;
        for (int i = 0; i < 7; ++i) {
            const double t0 = Now();
            // A fresh snapshot is made in each run, so the read time also includes filling it.
            ByteString snapshot;
            ReadSharedBlock(snapshot);
            const double t1 = Now();
            const ByteString text = BuildViewText(snapshot, mode);
            const double t2 = Now();
            SetWindowTextA(pane, text.c_str());
            const double t3 = Now();
            SetWindowTextA(status, FormatStatusLine(snapshot).c_str());
            const double t4 = Now();
            read.push_back(t1 - t0);
            render.push_back(t2 - t1);
            pane_text.push_back(t3 - t2);
            status_text.push_back(t4 - t3);
            all.push_back(t4 - t0);
        }
        // The parts that do not set the pane's text, as a share of the median total; since a sum
        // of medians need not equal the median of sums, the share is an estimate.
        const double ours = Median(read) + Median(render) + Median(status_text);
        std::printf("| %s | %.2f ms | %.2f ms | %.1f ms | %.3f ms | %.1f ms | %.1f%% |\n",
                    mode == Grouped ? "Grouped" : "Raw", Median(read), Median(render), Median(pane_text),
                    Median(status_text), Median(all), 100.0 * ours / Median(all));
    }
    // Destroying the parent also destroys the pane and status children; the view is unmapped
    // before its mapping handle is closed.
    DestroyWindow(parent);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return 0;
}
