// wait-for-pane: waits until a running Quillon shows text in its pane.
// Exits 0 once it does, 1 when no window or no text appeared within the
// given number of seconds (default 30). Used by scripts/run before it takes
// its screenshot.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    for (int i = 0; i < seconds * 10; ++i, Sleep(100)) {
        HWND window = FindWindowA("QUILLON", nullptr);
        HWND pane = window ? FindWindowExA(window, nullptr, "EDIT", nullptr) : nullptr;
        if (pane && SendMessageA(pane, WM_GETTEXTLENGTH, 0, 0) > 0) {
            Sleep(500); // let it paint
            return 0;
        }
    }
    std::fprintf(stderr, "wait-for-pane: no Quillon pane with text after %d s\n", seconds);
    return 1;
}
