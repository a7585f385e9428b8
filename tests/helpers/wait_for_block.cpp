// wait-for-block: waits until a running Quillon shows a block, that is until
// its status line turns from the title to "Total ...", which it does for
// every non-empty block (also one whose grouped view is empty), and the
// window, shown, has painted it: no part of it or of its children is left
// to paint, and its thread has come back to its message loop since (two
// round trips of a sent message), where Wine puts the painted bits on the
// screen. Prints that status line and exits 0; exits 1 when no window showed
// a block within the given number of seconds. Used by scripts/run before its
// screenshot, and by the release's test.
//
//   wait-for-block SECONDS [--empty] [--print-pane] [--close]
//
// --empty        the block holds no content, so the status line keeps the
//                title: waits for the window only
// --print-pane   prints the pane's text after the status line
// --close        closes the window afterwards
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string TextOf(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
        return std::string();
    std::string text(length + 1, '\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 2000, &got))
        return std::string();
    text.resize(got);
    return text;
}

// Whether WINDOW and each of its children has nothing left to paint.
bool Painted(HWND window)
{
    if (GetUpdateRect(window, nullptr, FALSE))
        return false;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!Painted(child))
            return false;
    }
    return true;
}

// Returns once WINDOW's thread has handled a message sent to it, which it
// does from its message loop: whatever it was handling before, a paint
// included, is done.
bool RoundTrip(HWND window)
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    _setmode(_fileno(stdout), _O_BINARY); // the pane's CR LF as it is
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    bool empty = false, print_pane = false, close = false;
    for (int i = 2; i < argc; ++i) {
        empty |= std::strcmp(argv[i], "--empty") == 0;
        print_pane |= std::strcmp(argv[i], "--print-pane") == 0;
        close |= std::strcmp(argv[i], "--close") == 0;
    }
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    bool shown = false;
    for (;; Sleep(50)) {
        HWND window = FindWindowA("QUILLON", nullptr);
        HWND status = window ? FindWindowExA(window, nullptr, "msctls_statusbar32", nullptr) : nullptr;
        const std::string line = status ? TextOf(status) : std::string();
        shown = status && (empty || line.rfind("Total ", 0) == 0) && IsWindowVisible(window);
        if (shown && Painted(window) && RoundTrip(window) && RoundTrip(window) && Painted(window)) {
            std::printf("Quillon shows: %s\n", line.c_str());
            if (print_pane) {
                const std::string pane = TextOf(FindWindowExA(window, nullptr, "EDIT", nullptr));
                std::fwrite(pane.data(), 1, pane.size(), stdout);
            }
            std::fflush(stdout);
            if (close)
                PostMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        }
        if (GetTickCount64() >= deadline)
            break;
    }
    if (shown)
        std::fprintf(stderr, "wait-for-block: a Quillon window shows a block but did not finish painting it within %d s\n",
                     seconds);
    else
        std::fprintf(stderr, "wait-for-block: no Quillon window showed a block within %d s\n", seconds);
    return 1;
}
