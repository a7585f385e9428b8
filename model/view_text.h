// The two renderings of a snapshot and the status line: what a refresh
// shows, made without any window.
#pragma once

#include "model/shared_block.h"

enum DisplayMode { Grouped = 0, Raw = 1 };

// The rendering in use; starts Grouped, switched by the RAW command.
extern DisplayMode ViewMode;

// The snapshot with every 0x01 byte turned into ",".
ByteString ToRawText(const ByteString& snapshot);

// The two numbers of the status line: the block's total size (the content
// and its 4-byte header) and the bytes before the first NUL.
struct StatusNumbers {
    unsigned long long total;
    unsigned long long in_use;
};
StatusNumbers StatusNumbersOf(const ByteString& snapshot);

// "Total <length + 4> byte(s) / <bytes before the first NUL> byte(s) in use."
ByteString FormatStatusLine(const ByteString& snapshot);

// What the pane shows for a snapshot in a mode.
ByteString BuildViewText(const ByteString& snapshot, DisplayMode mode);
