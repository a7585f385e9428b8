// wait-for-block: waits until a running Quillon shows a block, that is until
// its status line turns from the title to "Total ...", which it does for
// every non-empty block (also one whose grouped view is empty). Prints that
// status line and exits 0; exits 1 when no window showed a block within the
// given number of seconds. Used by scripts/run before its screenshot, and by
// the release's test.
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
    for (int i = 0; i < seconds * 20; ++i, Sleep(50)) {
        HWND window = FindWindowA("QUILLON", nullptr);
        HWND status = window ? FindWindowExA(window, nullptr, "msctls_statusbar32", nullptr) : nullptr;
        const std::string line = status ? TextOf(status) : std::string();
        if (status && (empty || line.rfind("Total ", 0) == 0)) {
            RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            Sleep(300); // let it paint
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
    }
    std::fprintf(stderr, "wait-for-block: no Quillon window showed a block within %d s\n", seconds);
    return 1;
}
