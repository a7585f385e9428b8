// The main window: its class, its creation with the status bar and the pane,
// its procedure and its commands.
#pragma once

#include <windows.h>

extern char WindowTitle[100];
extern char WindowClassName[100];
extern int StatusBarHeight; // measured once, right after the status bar is created
extern HFONT PaneFont;      // lives until the message loop ends

// Runs the program; returns the exit code: the quit message's, or 1 when the
// main window cannot be created.
int AppMain(HINSTANCE instance, int show);

void RegisterMainClass(HINSTANCE instance);

// False only when the main window itself cannot be created.
bool CreateMainWindow(HINSTANCE instance, int show);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The WM_COMMAND branch of MainWindowProc.
LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam);

// Switches between Grouped and Raw; the RAW item's check mark follows.
void ToggleRawMode(HWND window);
