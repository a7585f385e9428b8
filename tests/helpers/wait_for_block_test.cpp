// wait-for-block against a window that is slow to draw: a stand-in for
// Quillon (its class, a status bar that shows a block, a pane) whose paint
// finishes its drawing in a message of its own, a second and a half later,
// as a thread that is slow under load can. The window is shown the moment
// wait-for-block first reads the status line, so that however long the
// helper takes to start, it meets the window just shown. It may return only
// after that drawing: scripts/run takes its screenshot the moment it
// returns. No time it guesses is long enough; it must wait for the window's
// thread. The helper is the wait-for-block.exe beside this program.
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace {

std::atomic<bool> painted{false};
std::atomic<bool> painted_when_it_returned{false};
std::atomic<DWORD> helper_exit_code{0xFFFFFFFF};
std::string helper;
HWND main_window;
WNDPROC status_bar_proc;

// The status bar, watched: the first read of its text from another process
// shows the window.
LRESULT CALLBACK WatchedStatusBarProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_GETTEXT && InSendMessage() && !IsWindowVisible(main_window))
        ShowWindow(main_window, SW_SHOWNORMAL);
    return CallWindowProcA(status_bar_proc, window, message, wparam, lparam);
}

LRESULT CALLBACK SlowWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        // The children now, so that nothing is left to paint while the
        // drawing goes on.
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        PostMessageA(window, WM_APP + 1, 0, 0);
        return 0;
    }
    case WM_APP + 1: { // the drawing, slow: the case under test
        Sleep(1500);
        HDC dc = GetDC(window);
        TextOutA(dc, 10, 10, "painted", 7);
        ReleaseDC(window, dc);
        painted = true;
        return 0;
    }
    case WM_APP: // the helper has ended
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        return 0; // ended by the test, not by a helper's --close
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Runs the helper while the window's thread goes on with its message loop.
DWORD WINAPI RunHelper(void*)
{
    std::string command = "\"" + helper + "\" 60";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, 120000);
        painted_when_it_returned = painted.load();
        DWORD code = 0xFFFFFFFF;
        GetExitCodeProcess(process.hProcess, &code);
        helper_exit_code = code;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        std::fprintf(stderr, "cannot start %s: error %lu\n", helper.c_str(), GetLastError());
    }
    PostMessageA(main_window, WM_APP, 0, 0);
    return 0;
}

} // namespace

int main()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) {
        std::fprintf(stderr, "GetModuleFileName failed: error %lu\n", GetLastError());
        return 1;
    }
    helper = path;
    helper = helper.substr(0, helper.find_last_of('\\') + 1) + "wait-for-block.exe";
    InitCommonControls();
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = SlowWindowProc;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = "QUILLON";
    if (!RegisterClassA(&window_class)) {
        std::fprintf(stderr, "RegisterClass failed: error %lu\n", GetLastError());
        return 1;
    }
    main_window = CreateWindowA("QUILLON", "Quillon", WS_OVERLAPPEDWINDOW, 0, 0, 480, 480, nullptr, nullptr,
                                window_class.hInstance, nullptr);
    HWND status = main_window ? CreateWindowA(STATUSCLASSNAMEA, "Total 15 byte(s) / 11 byte(s) in use.",
                                              WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, main_window, nullptr,
                                              window_class.hInstance, nullptr)
                              : nullptr;
    if (!status || !CreateWindowA("EDIT", "a.k: first", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 0, 0,
                                  460, 400, main_window, nullptr, window_class.hInstance, nullptr)) {
        std::fprintf(stderr, "the stand-in window cannot be made: error %lu\n", GetLastError());
        return 1;
    }
    status_bar_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(status, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchedStatusBarProc)));
    HANDLE runner = CreateThread(nullptr, 0, RunHelper, nullptr, 0, nullptr);
    if (!runner) {
        std::fprintf(stderr, "CreateThread failed: error %lu\n", GetLastError());
        return 1;
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    WaitForSingleObject(runner, INFINITE);
    CloseHandle(runner);
    DestroyWindow(main_window);

    if (helper_exit_code != 0) {
        std::fprintf(stderr, "FAIL: wait-for-block exited with %lu, expected 0\n", helper_exit_code.load());
        return 1;
    }
    if (!painted_when_it_returned) {
        std::fprintf(stderr, "FAIL: wait-for-block returned before the window had painted\n");
        return 1;
    }
    std::printf("wait-for-block waits for a slow paint: ok\n");
    return 0;
}
