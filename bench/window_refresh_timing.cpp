// The refresh as a person meets it: Quillon's real main window, with its
// pane font and status bar, shown on the display, and the Update command
// sent to it as the menu sends it. Times the command until it returns and
// until the window has painted, for the 1.1 MiB block M in both modes and
// the 16 MiB block L in Grouped mode (L under code page 1252 only when asked
// for, since it takes minutes there). The code page is the locale's.
//
//   window_refresh_timing.exe [L]
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/blocks.h"
#include "res/resource.h"
#include "ui/app_main.h"
#include "ui/main_window.h"
#include "ui/refresh_view.h"

namespace {

double Now()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return double(t.QuadPart) / double(f.QuadPart);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Pump()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

BOOL CALLBACK FindMainWindow(HWND window, LPARAM found)
{
    char name[100] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, WindowClassName) == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    const bool with_large = argc > 1 && std::strcmp(argv[1], "L") == 0;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    LoadStringA(instance, IDS_APP_TITLE, WindowTitle, sizeof WindowTitle);
    LoadStringA(instance, IDR_MAINFRAME, WindowClassName, sizeof WindowClassName);
    RegisterMainClass(instance);
    if (!CreateMainWindow(instance, SW_SHOWNORMAL)) {
        std::fprintf(stderr, "window_refresh_timing: no main window\n");
        return 1;
    }
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindMainWindow, reinterpret_cast<LPARAM>(&window));
    Pump();

    std::printf("Update in Quillon's shown main window, code page %u (median of the runs):\n\n", GetACP());
    std::printf("| block | size | mode | runs | Update returns | painted |\n|---|---|---|---|---|---|\n");
    for (const BenchBlock& block : MakeBenchBlocks()) {
        const bool large = block.name == "L";
        if (block.name != "M" && !(large && (with_large || GetACP() == 932)))
            continue;
        const std::string& content = block.content;
        const auto total = std::uint32_t(content.size() + 4);
        HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, total, "Ridava");
        auto* view = mapping ? static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
        if (!view) {
            std::fprintf(stderr, "window_refresh_timing: cannot create the block\n");
            return 1;
        }
        std::memcpy(view + 4, content.data(), content.size());
        std::memcpy(view, &total, 4);
        for (DisplayMode mode : {Grouped, Raw}) {
            if (large && mode == Raw)
                continue;
            if (ViewMode != mode)
                ToggleRawMode(window);
            const int runs = large ? 3 : 5;
            std::vector<double> returned, painted;
            for (int i = 0; i < runs; ++i) {
                SetWindowTextA(TextPane, ""); // every run starts from a small pane
                Pump();
                const double t0 = Now();
                SendMessageA(window, WM_COMMAND, CMD_UPDATE, 0);
                const double t1 = Now();
                UpdateWindow(window);
                RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                Pump();
                const double t2 = Now();
                returned.push_back(t1 - t0);
                painted.push_back(t2 - t0);
            }
            std::printf("| %s | %.2f MiB | %s | %d | %.2f s | %.2f s |\n", block.name.c_str(),
                        content.size() / 1048576.0, mode == Grouped ? "Grouped" : "Raw", runs, Median(returned),
                        Median(painted));
            std::fflush(stdout);
        }
        UnmapViewOfFile(view);
        CloseHandle(mapping);
    }
    DestroyWindow(window);
    Pump();
    return 0;
}
