// Quillon.exe and the sample host as processes of their own, seen from a
// test: where they are, their windows, and their texts across processes.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// A program in the folder of the running test executable.
inline std::string Beside(const char* name)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string s = path;
    return s.substr(0, s.find_last_of("\\/") + 1) + name;
}

struct WindowSearch {
    DWORD process_id;
    HWND found;
};

inline BOOL CALLBACK FindQuillonWindowOf(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<WindowSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (owner == search->process_id && std::string(name) == "QUILLON") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Polls `condition` until it holds or `ms` have passed; whether it held.
inline bool WaitUntil(const std::function<bool()>& condition, DWORD ms = 10000)
{
    const ULONGLONG deadline = GetTickCount64() + ms;
    while (!condition()) {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(10); // the poll's interval
    }
    return true;
}

// The Quillon main window of a process once it has shown its first content,
// waited for up to ten seconds (nullptr after that). The window exists
// before its pane, and the pane before its first text. The pane answers
// another process only where its program takes messages; its left margin of
// 5 is set right before the first refresh, with no such point in between:
// so once it answers with that margin, the first refresh is done.
// (WaitForInputIdle alone returns earlier under Wine.)
inline HWND WaitForQuillonWindow(DWORD process_id)
{
    WindowSearch search{process_id, nullptr};
    const bool ready = WaitUntil([&] {
        search.found = nullptr;
        EnumWindows(FindQuillonWindowOf, reinterpret_cast<LPARAM>(&search));
        HWND pane = search.found ? FindWindowExA(search.found, nullptr, "EDIT", nullptr) : nullptr;
        DWORD_PTR margins = 0;
        return pane && SendMessageTimeoutA(pane, EM_GETMARGINS, 0, 0, SMTO_ABORTIFHUNG, 1000, &margins) &&
               LOWORD(margins) == 5;
    });
    return ready ? search.found : nullptr;
}

// Whether the thread that owns `window` is in a menu (opened by the
// keyboard or the mouse), as the platform reports it across processes.
inline bool InMenu(HWND window)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) &&
           (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE));
}

// A window's text, read with WM_GETTEXT, which also works across processes.
inline std::string WindowText(HWND window)
{
    static char buffer[1 << 16];
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                             5000, &length))
        length = 0;
    return std::string(buffer, length);
}
