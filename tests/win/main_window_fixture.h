// The main window created in the test's own process, the way AppMain
// creates it, and ended the way the program ends.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "res/resource.h"
#include "tests/win/block.h"
#include "ui/app_main.h"
#include "ui/main_window.h"
#include "ui/refresh_view.h"

inline BOOL CALLBACK FindOwnMainWindow(HWND window, LPARAM found)
{
    char name[100] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) == WindowClassName) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

inline void PumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Creates the main window as AppMain's first steps do; DestroyMainWindow
// ends it as the program's end does.
inline HWND CreateTestMainWindow()
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    LoadStringA(instance, IDS_APP_TITLE, WindowTitle, sizeof WindowTitle);
    LoadStringA(instance, IDR_MAINFRAME, WindowClassName, sizeof WindowClassName);
    RegisterMainClass(instance);
    if (!CreateMainWindow(instance, SW_SHOWNORMAL))
        return nullptr;
    HWND window = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindOwnMainWindow, reinterpret_cast<LPARAM>(&window));
    PumpMessages();
    return window;
}

inline void DestroyMainWindow(HWND window)
{
    DestroyWindow(window);
    PumpMessages(); // takes the quit message that WM_DESTROY posts
    DeleteObject(PaneFont);
    PaneFont = nullptr;
    StatusBar = TextPane = nullptr;
    ViewMode = Grouped;
}

// Ends a main window when the test leaves its scope, by a failed ASSERT too.
struct MainWindowGuard {
    HWND& window;
    ~MainWindowGuard()
    {
        if (window)
            DestroyMainWindow(window);
        window = nullptr;
    }
};

inline std::string TextOf(HWND window)
{
    char buffer[4096] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}


// A main window for each test, and a block slot that is closed after it.
class MainWindowFixture : public testing::Test {
protected:
    void SetUp() override
    {
        window = CreateTestMainWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        DestroyMainWindow(window);
        CloseBlock(block);
    }
    HWND window = nullptr;
    TestBlock block{};
};
