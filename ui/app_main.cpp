/*
 * Loads the title and class name into the shared buffers, then creates the main window. It runs
 * the message loop, letting the IDR_MAINFRAME accelerators take keystrokes before normal
 * translation. After the loop it deletes the pane font and returns the quit message's code.
 */
#include "ui/app_main.h"

#include "res/resource.h"
#include "ui/main_window.h"

char WindowTitle[100];
char WindowClassName[100];

int AppMain(HINSTANCE instance, int show)
{
    LoadStringA(instance, IDS_APP_TITLE, WindowTitle, sizeof WindowTitle);
    LoadStringA(instance, IDR_MAINFRAME, WindowClassName, sizeof WindowClassName);
    RegisterMainClass(instance);
    if (!CreateMainWindow(instance, show))
        return 1; // no window, nothing shown: not a normal run

    HACCEL accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME));
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0)) {
        if (!TranslateAcceleratorA(message.hwnd, accelerators, &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    if (PaneFont)
        DeleteObject(PaneFont);
    return int(message.wParam);
}
