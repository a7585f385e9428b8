#include "platform/code_page_text.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// Valid text is converted in runs of up to this many bytes: one platform
// call per run, and the scratch it needs stays small.
constexpr std::size_t kLongestRun = std::size_t{1} << 16;
// After a run the platform refused, this many bytes go one character at a
// time, then runs grow again by doubling: a few stray bytes cost little.
constexpr std::size_t kStretchByCharacter = 64;

// What a code page's bytes need to be read: its lead bytes, and whether
// the platform reports invalid input for it (a few code pages take no
// flags at all; they are then read as the platform reads them).
struct CodePageTraits {
    unsigned code_page = ~0u; // none yet
    bool lead[256] = {};
    DWORD strict = MB_ERR_INVALID_CHARS;
};
CodePageTraits Traits; // of the code page read last

const CodePageTraits& TraitsOf(unsigned code_page)
{
    if (Traits.code_page != code_page) {
        Traits.code_page = code_page;
        for (int b = 0; b < 256; ++b)
            Traits.lead[b] = IsDBCSLeadByteEx(code_page, static_cast<BYTE>(b)) != 0;
        WCHAR probe;
        Traits.strict = MB_ERR_INVALID_CHARS;
        if (!MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, "A", 1, &probe, 1) &&
            GetLastError() == ERROR_INVALID_FLAGS)
            Traits.strict = 0;
    }
    return Traits;
}

// Appends a run of whole characters as UTF-8; false, with utf8 as it was,
// when the platform refuses any byte of it.
bool AppendRun(const CodePageTraits& traits, const char* bytes, std::size_t size, std::string& utf8,
               std::wstring& wide)
{
    // A character of one or two bytes is one UTF-16 unit.
    wide.resize(size);
    const int units = MultiByteToWideChar(traits.code_page, traits.strict, bytes, static_cast<int>(size),
                                          wide.data(), static_cast<int>(wide.size()));
    if (units <= 0)
        return false;
    const std::size_t at = utf8.size();
    utf8.resize(at + std::size_t(units) * 3); // a UTF-16 unit is at most 3 bytes of UTF-8
    const int written = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, utf8.data() + at,
                                            static_cast<int>(utf8.size() - at), nullptr, nullptr);
    utf8.resize(at + std::size_t(std::max(written, 0)));
    return written > 0;
}

} // namespace

bool IsReadableCodePage(unsigned code_page)
{
    if (code_page == kUtf8CodePage)
        return true;
    CPINFOEXW info;
    return GetCPInfoExW(code_page, 0, &info) && info.CodePage == code_page && info.MaxCharSize <= 2;
}

std::size_t AppendDecoded(unsigned code_page, std::string_view bytes, std::string& utf8)
{
    const CodePageTraits& traits = TraitsOf(code_page);
    const char* const p = bytes.data();
    const std::size_t size = bytes.size();
    std::wstring wide;
    std::size_t replaced = 0;
    std::size_t run = kLongestRun;
    std::size_t i = 0;
    while (i < size) {
        // A run of whole characters as the lead bytes pair them; a lead
        // byte with nothing after it is left to the character-wise path.
        std::size_t end = i;
        while (end < size && end - i < run) {
            const std::size_t length = traits.lead[static_cast<std::uint8_t>(p[end])] ? 2 : 1;
            if (end + length > size)
                break;
            end += length;
        }
        if (end > i && AppendRun(traits, p + i, end - i, utf8, wide)) {
            i = end;
            run = std::min(run * 2, kLongestRun);
            continue;
        }
        run = kStretchByCharacter;
        const std::size_t stop = std::min(size, i + kStretchByCharacter);
        while (i < stop) {
            if (traits.lead[static_cast<std::uint8_t>(p[i])]) {
                if (i + 1 < size && AppendRun(traits, p + i, 2, utf8, wide)) {
                    i += 2;
                } else {
                    utf8 += kReplacement; // the lead alone; its next byte is read again
                    ++replaced;
                    ++i;
                }
                continue;
            }
            if (!AppendRun(traits, p + i, 1, utf8, wide)) {
                utf8 += kReplacement;
                ++replaced;
            }
            ++i;
        }
    }
    return replaced;
}

bool EncodeExactly(unsigned code_page, std::wstring_view text, std::string& out)
{
    out.clear();
    if (text.empty())
        return true;
    const int length = static_cast<int>(text.size());
    // UTF-8 takes WC_ERR_INVALID_CHARS and no used-default pointer: Windows
    // refuses the other two flags there (Wine accepts them).
    const bool utf8 = code_page == kUtf8CodePage;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL used_default = FALSE;
    BOOL* const used = utf8 ? nullptr : &used_default;
    int size = WideCharToMultiByte(code_page, flags, text.data(), length, nullptr, 0, nullptr, used);
    if (size > 0) {
        out.resize(std::size_t(size));
        size = WideCharToMultiByte(code_page, flags, text.data(), length, out.data(), size, nullptr, used);
        return size > 0 && !used_default;
    }
    if (GetLastError() != ERROR_INVALID_FLAGS && GetLastError() != ERROR_INVALID_PARAMETER)
        return false;
    // A code page that takes no flags: exact when the bytes read back as the
    // same text.
    size = WideCharToMultiByte(code_page, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return false;
    out.resize(std::size_t(size));
    WideCharToMultiByte(code_page, 0, text.data(), length, out.data(), size, nullptr, nullptr);
    std::wstring back(std::size_t(size), L'\0');
    const int units = MultiByteToWideChar(code_page, 0, out.data(), size, back.data(), size);
    return units > 0 && std::wstring_view(back.data(), std::size_t(units)) == text;
}
