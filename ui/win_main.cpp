/*
 * Entry point that passes only the instance and show flag to AppMain.
 */
#include "ui/app_main.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    return AppMain(instance, show);
}
