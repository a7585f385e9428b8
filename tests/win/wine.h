// Whether a test runs under Wine or on Windows itself. Where the two answer
// differently, a case writes both answers and checks the one of the
// platform it runs on.
#pragma once

#include <windows.h>

// True under Wine: its ntdll exports wine_get_version, Windows' does not.
inline bool UnderWine()
{
    static const bool wine = [] {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version");
    }();
    return wine;
}

// The answer of the platform this runs on.
template <class T>
const T& OnThisPlatform(const T& windows, const T& wine)
{
    return UnderWine() ? wine : windows;
}

// The platform's name, for a failure's message.
inline const char* ThisPlatform()
{
    return UnderWine() ? "Wine" : "Windows";
}
