// The menu's commands, as the main window's procedure receives them.
#pragma once

#include <windows.h>

// The WM_COMMAND branch of MainWindowProc.
LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam);

// Switches between Grouped and Raw; the RAW item's check mark follows.
void ToggleRawMode(HWND window);
