// The main window: its class, its creation with the status bar, the pane and
// the pane's font, its procedure and the menu's commands.
#pragma once

#include <windows.h>

extern int StatusBarHeight; // measured once, right after the status bar is created
extern HFONT PaneFont;      // lives until the message loop ends

void RegisterMainClass(HINSTANCE instance);

// False only when the main window itself cannot be created.
bool CreateMainWindow(HINSTANCE instance, int show);

// The main window's procedure: one switch on the message.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The WM_COMMAND branch of MainWindowProc.
LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam);

// Switches between Grouped and Raw; the RAW item's check mark follows.
void ToggleRawMode(HWND window);
