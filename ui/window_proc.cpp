/*
 * Handles the main window's messages: it keeps the pane and the status bar fitted to the client
 * area, passes menu commands to OnCommand, and ends the message loop when the window is destroyed.
 */
#include "ui/main_window.h"

#include "ui/refresh_view.h"

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        RECT client;
        GetClientRect(window, &client);
        // The pane's height leaves StatusBarHeight free at the bottom for the bar.
        SetWindowPos(TextPane, HWND_TOP, 0, 0, client.right, client.bottom - StatusBarHeight, 0);
        SendMessageA(StatusBar, WM_SIZE, wParam, lParam); // it docks itself along the bottom
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    // Returning 1 reports the background as erased without drawing it, because the pane covers the
    // client area.
    case WM_ERASEBKGND:
        return 1;
    case WM_CTLCOLORSTATIC: // the read-only pane asks here for its background
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case WM_COMMAND:
        return OnCommand(window, wParam, lParam);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
