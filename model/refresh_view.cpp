/*
 * Refreshes the pane and the status line from a fresh read of the block. Both texts are built
 * before either window changes, so a failed allocation leaves the screen as it was.
 */
#include "model/refresh_view.h"

#include <new>

HWND StatusBar = nullptr;
HWND TextPane = nullptr;

bool RefreshView(HWND pane)
{
    ByteString snapshot;
    ReadSharedBlock(snapshot);
    if (snapshot.empty())
        return false;
    ByteString text, status;
    try {
        text = BuildViewText(snapshot, ViewMode);
        status = FormatStatusLine(snapshot);
    } catch (const std::bad_alloc&) {
        return false; // a rendering that does not fit changes nothing
    }
    SetWindowTextA(pane, text.c_str());
    SetWindowTextA(StatusBar, status.c_str());
    return true;
}
