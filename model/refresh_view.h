// The two renderings of a snapshot, the status line, and the refresh that
// puts them on screen.
#pragma once

#include "model/shared_block.h"

enum DisplayMode { Grouped = 0, Raw = 1 };

// The rendering in use; starts Grouped, switched by the RAW command.
extern DisplayMode ViewMode;

// The snapshot with every 0x01 byte turned into ",".
ByteString ToRawText(const ByteString& snapshot);

// "Total <length + 4> byte(s) / <bytes before the first NUL> byte(s) in use."
ByteString FormatStatusLine(const ByteString& snapshot);

// What the pane shows for a snapshot in a mode.
ByteString BuildViewText(const ByteString& snapshot, DisplayMode mode);

#ifdef _WIN32
#include <windows.h>

// Set by window creation; no window until then, and a text set on no window
// goes nowhere.
extern HWND StatusBar;
extern HWND TextPane;

// Reads the block afresh and shows it in the current mode: the pane's text
// first, then the status line. False, with nothing changed, when there is
// nothing to show (no block, empty content, or no memory for it).
bool RefreshView(HWND pane);
#endif
