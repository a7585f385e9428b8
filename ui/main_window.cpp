/*
 * Registers the main window's class and builds the main window, with a status bar along the
 * bottom, a read-only multiline edit pane over the rest of the client area, and the pane's font,
 * then fills the pane through RefreshView. RegisterMainClass must run before CreateMainWindow,
 * because creation names the same class. CreateMainWindow stores the bar and pane handles in the
 * shared globals and records the bar's height, which the window procedure later uses when it
 * resizes the pane.
 */
#include "ui/main_window.h"

#include <commctrl.h>

#include "res/resource.h"
#include "ui/app_main.h"
#include "ui/refresh_view.h"

// Stays 0 if the bar's rectangle cannot be read, so the pane then covers the whole client area.
int StatusBarHeight = 0;
HFONT PaneFont = nullptr;

namespace {

// "ＭＳ ゴシック" in Shift_JIS.
constexpr char kPaneFontFace[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

constexpr DWORD kPaneStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                             ES_AUTOHSCROLL | ES_READONLY | ES_WANTRETURN;
static_assert(kPaneStyle == 0x503018C4);

} // namespace

void RegisterMainClass(HINSTANCE instance)
{
    WNDCLASSEXA window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = MainWindowProc;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_LARGE));
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // A class background takes a system color index plus one.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszMenuName = MAKEINTRESOURCEA(IDR_MAINFRAME);
    window_class.lpszClassName = WindowClassName;
    window_class.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(IDI_SMALL));
    RegisterClassExA(&window_class);
}

bool CreateMainWindow(HINSTANCE instance, int show)
{
    HWND window = CreateWindowExA(0, WindowClassName, WindowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, 480, 480,
                                  nullptr, nullptr, instance, nullptr);
    if (!window)
        return false;

    // The status bar's class lives in the common controls; registering it
    // first is what the platform asks of a program that uses it.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    // The pane's height below depends on this bar, so the bar is made first.
    StatusBar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "Quillon", window, 0);
    RECT bar;
    if (GetWindowRect(StatusBar, &bar))
        StatusBarHeight = bar.bottom - bar.top;

    RECT client;
    GetClientRect(window, &client);
    // The pane fills the client area above the bar: a 460-pixel-tall client area with a 20-pixel
    // bar gives a 440-pixel pane.
    TextPane = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", nullptr, kPaneStyle, 0, 0, client.right,
                               client.bottom - StatusBarHeight, window, nullptr, instance, nullptr);

    ShowWindow(window, show);
    UpdateWindow(window);

    PaneFont = CreateFontA(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_MODERN | VARIABLE_PITCH, kPaneFontFace);
    // TRUE has the pane redraw at once, since the window is already shown.
    SendMessageA(TextPane, WM_SETFONT, reinterpret_cast<WPARAM>(PaneFont), TRUE);
    // With EC_LEFTMARGIN alone, only the low word, 5 pixels, is used.
    SendMessageA(TextPane, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(5, 5));

    // Its result is ignored, so the window counts as created even if nothing is shown.
    RefreshView(TextPane);
    return true;
}
