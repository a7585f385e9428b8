// The main window: its class, and its creation with the status bar, the
// pane and the pane's font.
#pragma once

#include <windows.h>

extern int StatusBarHeight; // measured once, right after the status bar is created
extern HFONT PaneFont;      // lives until the message loop ends

void RegisterMainClass(HINSTANCE instance);

// False only when the main window itself cannot be created.
bool CreateMainWindow(HINSTANCE instance, int show);
