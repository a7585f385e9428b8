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

// The Quillon main window of a process, waited for up to ten seconds.
inline HWND WaitForQuillonWindow(DWORD process_id)
{
    WindowSearch search{process_id, nullptr};
    WaitUntil([&] {
        EnumWindows(FindQuillonWindowOf, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
    });
    return search.found;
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
