// The program's run: start-up, message loop and end.
#pragma once

#include <windows.h>

// Loaded from the resources at start-up.
extern char WindowTitle[100];
extern char WindowClassName[100];

// Runs the program; returns the exit code: the quit message's, or 1 when the
// main window cannot be created.
int AppMain(HINSTANCE instance, int show);
