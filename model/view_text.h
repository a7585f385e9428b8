// The two renderings of a snapshot and the status line: what a refresh
// shows, made without any window.
#pragma once

#include "model/shared_block.h"

enum DisplayMode { Grouped = 0, Raw = 1 };

// The rendering in use; starts Grouped, switched by the RAW command.
extern DisplayMode ViewMode;

// The raw rendering: the whole snapshot, byte for byte and of the same
// length, with every 0x01 byte turned into ",". It does not stop at a NUL:
// NULs and whatever follows them are kept.
ByteString ToRawText(const ByteString& snapshot);

// The two numbers of the status line: the block's total size (the content
// and its 4-byte header) and the bytes before the first NUL.
struct StatusNumbers {
    unsigned long long total;
    unsigned long long in_use;
};
StatusNumbers StatusNumbersOf(const ByteString& snapshot);

// The status line: "Total <total> byte(s) / <in_use> byte(s) in use.", the
// numbers of StatusNumbersOf. Looks at the snapshot only up to its first
// NUL; sizes past 32 bits are printed whole.
ByteString FormatStatusLine(const ByteString& snapshot);

// What the pane shows for a snapshot in a mode: ToRawText in Raw, and in
// Grouped the grouped report (model/grouped_report.h) of the entries before
// the first NUL.
ByteString BuildViewText(const ByteString& snapshot, DisplayMode mode);
