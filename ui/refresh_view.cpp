#include "ui/refresh_view.h"

#include <new>

#include "platform/read_shared_block.h"

HWND StatusBar = nullptr;
HWND TextPane = nullptr;

namespace {

// The status line follows the pane: when the pane refuses the new text (an
// edit control does when it cannot make room for it), the status bar keeps
// describing what the pane still shows.
bool ShowBlock(HWND pane)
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
    // The pane makes its own copy of the text: let the snapshot go first, so
    // that a large block is not held three times over while it copies.
    ByteString().swap(snapshot);
    if (!SetWindowTextA(pane, text.c_str()))
        return false;
    SetWindowTextA(StatusBar, status.c_str());
    return true;
}

} // namespace

// A large block keeps the window busy while the pane takes its text, so the
// wait cursor shows for the whole refresh.
bool RefreshView(HWND pane)
{
    const HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const bool shown = ShowBlock(pane);
    SetCursor(previous);
    return shown;
}
