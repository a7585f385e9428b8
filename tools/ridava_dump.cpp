// ridava-dump: the "Ridava" block on the command line, rendered by the same
// code as Quillon's window, so that it prints byte for byte what the pane
// and the status bar would show.
//
//   ridava-dump                        the grouped report
//   ridava-dump --raw                  the raw text, up to its first NUL
//   ridava-dump --status               the status line, then CR LF
//   ridava-dump --save FILE            the block's content, exactly, to FILE
//   ridava-dump --watch SECONDS [--raw]
//                                      reads again every SECONDS and prints
//                                      each new content, after a separator
//                                      line with the local time
//   ridava-dump --help
//   ridava-dump [...] -- FILE         "--" ends the options, so FILE may
//                                      start with "-"
//
// Standard output takes bytes as they are: no line end is translated and no
// character set is converted. This file reads the command line; the modes
// are in dump_modes.
#include <windows.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "model/view_text.h"
#include "tools/console_frame.h"
#include "tools/console_text.h"
#include "tools/dump_modes.h"
#include "tools/options.h"

namespace {

constexpr char kProgram[] = "ridava-dump";

constexpr char kUsage[] =
    "usage: ridava-dump [--raw | --status | --save FILE | --watch SECONDS [--raw] | --help]\r\n"
    "Prints the \"Ridava\" block as Quillon shows it:\r\n"
    "  (nothing)              the grouped report (Quillon's default view)\r\n"
    "  --raw                  the raw text, each 0x01 as \",\", up to the first NUL\r\n"
    "  --status               the status line, \"Total N byte(s) / M byte(s) in use.\"\r\n"
    "  --save FILE            writes the block's content exactly to FILE, which\r\n"
    "                         \"ridava-host FILE\" publishes again; FILE is replaced\r\n"
    "                         only once the whole content is written\r\n"
    "  --watch SECONDS        reads again every SECONDS (at least 0.05) and prints\r\n"
    "                         the grouped report (or with --raw the raw text) each\r\n"
    "                         time the content changes, after a line with the time;\r\n"
    "                         Ctrl+C or a closed output ends it\r\n"
    "  --help                 this text\r\n"
    "  --                     ends the options (for a FILE that starts with \"-\")\r\n"
    "Ctrl+C abandons a save (3, FILE as it was) and ends a watch (0); a second\r\n"
    "Ctrl+C ends either at once, as it ends a plain print.\r\n"
    "Exit codes: 0 printed or saved; 1 no block, or its content is empty;\r\n"
    "2 bad usage; 3 FILE or standard output cannot be written (a print whose\r\n"
    "reader went away, without a message); 5 not enough memory.\r\n";

// The command line: one mode at most, --raw also with --watch.
const std::vector<Option> kOptions = {
    {L"--raw", false, Takes::Nothing, nullptr, {}, {L"--status", L"--save"}, false},
    {L"--status", false, Takes::Nothing, nullptr, {}, {L"--save", L"--watch"}, false},
    {L"--save", false, Takes::One, L"FILE", {}, {L"--watch"}, false},
    {L"--watch", false, Takes::One, L"SECONDS", {}, {}, false},
    {L"--help", false, Takes::Nothing, nullptr, {}, {}, true},
};

int BadUsage(const std::string& why)
{
    if (!why.empty())
        PrintError(kProgram, why);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kUsage, DWORD(std::strlen(kUsage)), &written, nullptr);
    return kBadUsage;
}

// Seconds as the watch takes them: a plain decimal number, at least 0.05,
// at most a day.
bool ParseSeconds(const std::wstring& text, double& seconds)
{
    if (text.empty() || text.find_first_not_of(L"0123456789.") != std::wstring::npos)
        return false;
    wchar_t* end = nullptr;
    seconds = std::wcstod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(seconds) && seconds >= 0.05 && seconds <= 86400;
}

} // namespace

int main()
{
    std::vector<std::wstring> args;
    if (!WideArguments(args))
        return BadUsage("cannot read the command line");
    Given given;
    std::string error;
    if (!ParseArguments(kOptions, {}, args, given, error))
        return BadUsage(error);

    if (Has(given, L"--help"))
        return Output(kUsage, std::strlen(kUsage));
    const DisplayMode mode = Has(given, L"--raw") ? Raw : Grouped;
    if (Has(given, L"--save")) {
        const std::wstring& path = given[L"--save"][0];
        if (path.empty())
            return BadUsage("--save takes FILE, not an empty name");
        CatchStop(); // Ctrl+C: clean up, then stop
        return Save(path);
    }
    if (Has(given, L"--watch")) {
        const std::wstring& text = given[L"--watch"][0];
        double seconds = 0;
        if (!ParseSeconds(text, seconds))
            return BadUsage("--watch takes a number of seconds from 0.05 to 86400, not \"" + Utf8(text) + "\"");
        CatchStop(); // Ctrl+C: the normal end of a watch
        return Watch(seconds, mode);
    }
    return Print(mode, Has(given, L"--status"));
}
