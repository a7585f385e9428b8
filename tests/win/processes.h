// Quillon.exe and the sample host as processes of their own, seen from a
// test: where they are, their windows, and their texts across processes.
#pragma once

#include <windows.h>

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

// The Quillon main window of a process, waited for up to ten seconds.
inline HWND WaitForQuillonWindow(DWORD process_id)
{
    WindowSearch search{process_id, nullptr};
    for (int i = 0; i < 200 && !search.found; ++i) {
        EnumWindows(FindQuillonWindowOf, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            Sleep(50);
    }
    return search.found;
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
