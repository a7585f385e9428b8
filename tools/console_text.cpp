/*
 * Converts between UTF-16 and UTF-8 with the system's CP_UTF8 conversions and writes messages to
 * standard error, as UTF-16 to a console and as bytes elsewhere.
 */
#include "tools/console_text.h"

#include <cstdio>

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    // The first call passes no buffer and only measures; a failure gives 0, which becomes an empty
    // string rather than a negative size.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Utf16(const std::string& utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

void PrintError(const char* program, const std::string& utf8)
{
    const std::string line = std::string(program) + ": " + utf8 + "\r\n";
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0, written = 0;
    // Flushes the C runtime's buffered stderr first, so text written through it appears before
    // this line.
    std::fflush(stderr);
    if (GetConsoleMode(err, &mode)) {
        const std::wstring wide = Utf16(line);
        WriteConsoleW(err, wide.data(), DWORD(wide.size()), &written, nullptr);
    } else {
        WriteFile(err, line.data(), DWORD(line.size()), &written, nullptr);
    }
}

std::string SystemMessage(DWORD error)
{
    wchar_t text[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                   sizeof text / sizeof *text, nullptr);
    std::string s = Utf8(text);
    // Strips the line end and full stop the system's text ends with, so a text ending in ".\r\n"
    // loses all three before the code is added.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s + " (error " + std::to_string(error) + ")";
}
