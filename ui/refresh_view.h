// The refresh: reads the block afresh and puts its rendering on screen.
#pragma once

#include <windows.h>

#include "model/view_text.h"

// Set by window creation; no window until then, and a text set on no window
// goes nowhere.
extern HWND StatusBar;
extern HWND TextPane;

// Reads the block afresh and shows it in the current mode: the pane's text
// first, then the status line, under the wait cursor. False, with nothing
// changed, when there is nothing to show (no block, empty content, or no
// memory for it) or when the pane refuses the text (the status line then
// stays as it was).
bool RefreshView(HWND pane);
