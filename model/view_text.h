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

// The status line: "Total <length + 4> byte(s) / <bytes before the first
// NUL> byte(s) in use.", the 4 being the header's bytes. Looks at the
// snapshot only up to its first NUL; sizes past 32 bits are printed whole.
ByteString FormatStatusLine(const ByteString& snapshot);

// What the pane shows for a snapshot in a mode: ToRawText in Raw, and in
// Grouped the grouped report (model/grouped_report.h) of the entries before
// the first NUL.
ByteString BuildViewText(const ByteString& snapshot, DisplayMode mode);
