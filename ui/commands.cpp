/*
 * Handles main-window commands: exit destroys the window, CMD_RAW switches the shared ViewMode
 * between Grouped and Raw and mirrors it in the menu check mark, and CMD_UPDATE redraws the pane
 * in the current mode.
 */
#include "ui/main_window.h"

#include "res/resource.h"
#include "ui/refresh_view.h"

void ToggleRawMode(HWND window)
{
    MENUITEMINFOA item = {};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STATE;
    if (ViewMode == Grouped) {
        ViewMode = Raw;
        item.fState = MFS_CHECKED;
    } else {
        ViewMode = Grouped;
        item.fState = 0;
    }
    // Without a menu the mode still switches; only the check mark is skipped.
    if (HMENU menu = GetMenu(window))
        SetMenuItemInfoA(menu, CMD_RAW, FALSE, &item);
}

LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case CMD_EXIT:
        DestroyWindow(window);
        return 0;
    case CMD_RAW:
        // The mode changes first, so the refresh draws the pane in the new mode.
        ToggleRawMode(window);
        RefreshView(TextPane);
        return 0;
    case CMD_UPDATE:
        RefreshView(TextPane);
        return 0;
    default:
        return DefWindowProcA(window, WM_COMMAND, wParam, lParam);
    }
}
