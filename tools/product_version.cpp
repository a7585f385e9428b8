/*
 * Reads the running executable's ProductVersion string from its version resource. It finds the
 * module path, loads the whole resource into a buffer, takes the first entry of its translation
 * table and builds the string-table query from it. Any failed step returns an empty string.
 */
#include "tools/product_version.h"

#include <windows.h>

#include <cwchar>
#include <vector>

std::string OwnProductVersion()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut short, so a truncated name is never queried.
    if (length == 0 || length >= MAX_PATH)
        return {};
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0)
        return {};
    std::vector<char> info(size);
    if (!GetFileVersionInfoW(path, 0, size, info.data()))
        return {};
    struct Translation {
        WORD language;
        WORD code_page;
    }* translations = nullptr;
    UINT bytes = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &bytes) ||
        bytes < sizeof *translations)
        return {};
    wchar_t query[64];
    // Language and code page as eight hex digits, e.g. 0x0409 and 0x04b0 give "040904b0".
    std::swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translations->language,
                  translations->code_page);
    wchar_t* version = nullptr;
    UINT characters = 0;
    if (!VerQueryValueW(info.data(), query, reinterpret_cast<void**>(&version), &characters) || characters == 0)
        return {};
    // The count includes the terminating NUL; the version is ASCII digits
    // and dots, kept as they are.
    std::string out;
    for (UINT i = 0; i < characters && version[i]; ++i)
        out += version[i] < 0x80 ? char(version[i]) : '?';
    return out;
}
