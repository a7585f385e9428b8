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
//   ridava-dump --get NAME...          each value, then CR LF
//   ridava-dump --json                 the table as one JSON line
//   ridava-dump --help | --version
//
// and the modifiers --json, --utf8, --changes and --codepage N
// (tools/dump_scripts.h). Redirected, standard output takes bytes as they
// are: no line end is translated and no character set is converted unless
// --utf8 or --json asks for UTF-8; a console gets the text as UTF-16.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "model/view_text.h"
#include "platform/read_shared_block.h"
#include "tools/console_frame.h"
#include "platform/code_page_decoder.h"
#include "tools/console_text.h"
#include "tools/dump_scripts.h"
#include "tools/options.h"

namespace {

constexpr char kProgram[] = "ridava-dump";

constexpr char kUsage[] =
    "usage: ridava-dump [MODE] [--json] [--utf8] [--codepage N]\r\n"
    "       ridava-dump --watch SECONDS [--raw | --changes] [--json] [--utf8]\r\n"
    "                   [--codepage N]\r\n"
    "       ridava-dump --save FILE | --help | --version\r\n"
    "Prints the \"Ridava\" block as Quillon shows it. MODE is one of:\r\n"
    "  (nothing)              the grouped report (Quillon's default view)\r\n"
    "  --raw                  the raw text, each 0x01 as \",\", up to the first NUL\r\n"
    "  --status               the status line, \"Total N byte(s) / M byte(s) in use.\"\r\n"
    "  --get NAME...          each value named GROUP.KEY (split at the first \".\"),\r\n"
    "                         exactly as the table holds it, then CR LF, in order;\r\n"
    "                         names run to the next argument that starts with \"--\",\r\n"
    "                         and every argument after \"--\" is a NAME too\r\n"
    "  --save FILE            writes the block's content exactly to FILE, which\r\n"
    "                         \"ridava-host FILE\" publishes again; FILE is replaced\r\n"
    "                         only once the whole content is written\r\n"
    "  --watch SECONDS        reads again every SECONDS (at least 0.05) and prints\r\n"
    "                         the grouped report (or with --raw the raw text) each\r\n"
    "                         time the content changes, after a line with the time;\r\n"
    "                         Ctrl+C ends it\r\n"
    "Modifiers:\r\n"
    "  --json                 JSON, UTF-8, one line per print: the table, with\r\n"
    "                         --status the two numbers, with --get each value;\r\n"
    "                         with --watch one line per change, with \"time\" first\r\n"
    "  --changes              with --watch: the grouped report (or with --json the\r\n"
    "                         table) first, then only what was added (+), changed (~)\r\n"
    "                         or removed (-)\r\n"
    "  --utf8                 the text converted to UTF-8 (JSON is UTF-8 anyway)\r\n"
    "  --codepage N           the code page of the block's bytes: 932 (Shift_JIS,\r\n"
    "                         the default), 65001 for UTF-8, or another of the\r\n"
    "                         system's with characters of at most two bytes\r\n"
    "  --help                 this text\r\n"
    "  --version              \"ridava-dump\" and the version\r\n"
    "A console shows the text as Unicode, whatever its code page; a file or a pipe\r\n"
    "gets the bytes as they are, or UTF-8 with --utf8 or --json. Bytes that are no\r\n"
    "character of the code page become U+FFFD, with a note on standard error.\r\n"
    "Exit codes: 0 printed or saved; 1 no block, or its content is empty;\r\n"
    "2 bad usage; 3 FILE or standard output cannot be written; 4 a NAME of --get\r\n"
    "is not in the table (nothing printed, each such NAME on standard error).\r\n";

enum ExitCode { kDone = 0, kNothingToShow = 1, kBadUsage = 2, kCannotWrite = 3 };

// The command line: one mode at most (none, --raw, --status, --save,
// --get, --watch), --raw also with --watch; the modifiers --json, --utf8,
// --changes and --codepage where they mean something.
const std::vector<Option> kOptions = {
    {L"--raw", false, Takes::Nothing, nullptr, {}, {L"--status", L"--save", L"--get", L"--json", L"--changes"}, false},
    {L"--status", false, Takes::Nothing, nullptr, {}, {L"--save", L"--watch", L"--get"}, false},
    {L"--save", false, Takes::One, L"FILE", {},
     {L"--watch", L"--get", L"--json", L"--utf8", L"--changes", L"--codepage"}, false},
    {L"--get", false, Takes::OneOrMore, L"NAME", {}, {L"--watch"}, false},
    {L"--watch", false, Takes::One, L"SECONDS", {}, {}, false},
    {L"--json", false, Takes::Nothing, nullptr, {}, {}, false},
    {L"--utf8", false, Takes::Nothing, nullptr, {}, {}, false},
    {L"--changes", false, Takes::Nothing, nullptr, {L"--watch"}, {}, false},
    {L"--codepage", false, Takes::One, L"N", {}, {}, false},
    {L"--help", false, Takes::Nothing, nullptr, {}, {}, true},
    {L"--version", false, Takes::Nothing, nullptr, {}, {}, true},
};

int BadUsage(const std::string& why)
{
    if (!why.empty())
        PrintError(kProgram, why);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kUsage, DWORD(std::strlen(kUsage)), &written, nullptr);
    return kBadUsage;
}

// How much of a text a pane shows: the platform takes it up to its first
// NUL.
std::size_t ShownSize(const ByteString& text)
{
    return std::strlen(text.c_str());
}

// The block, or kNothingToShow with the reason on standard error.
int Read(ByteString& snapshot)
{
    if (!ReadSharedBlock(snapshot)) {
        PrintError(kProgram, "no block named \"Ridava\" (is its host running?)");
        return kNothingToShow;
    }
    if (snapshot.empty()) {
        PrintError(kProgram, "the block \"Ridava\" holds no content");
        return kNothingToShow;
    }
    return kDone;
}

int Print(DisplayMode mode, bool status)
{
    ByteString snapshot;
    if (const int code = Read(snapshot))
        return code;
    const ByteString text = status ? FormatStatusLine(snapshot) + "\r\n" : BuildViewText(snapshot, mode);
    DWORD error = 0;
    WriteOut(text.data(), ShownSize(text), error); // a closed output has nobody left to tell
    return kDone;
}

// Writes the content to a new file beside FILE, then puts it in FILE's
// place in one step: FILE is never half-written, and a failure or an
// interruption leaves an existing FILE as it was and no file behind.
int Save(const std::wstring& path)
{
    ByteString snapshot;
    if (const int code = Read(snapshot))
        return code;
    const std::string name = Utf8(path);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        PrintError(kProgram, "cannot write " + name + ": it is a folder");
        return kCannotWrite;
    }
    // Windows refuses to replace a read-only file, but not every platform
    // that runs this does (Wine replaces it): ask first.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        PrintError(kProgram, "cannot write " + name + ": it is read-only");
        return kCannotWrite;
    }
    const std::wstring temporary = path + L".ridava-dump-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        PrintError(kProgram, "cannot write " + name + ": " + SystemMessage(GetLastError()));
        return kCannotWrite;
    }
    std::string error;
    std::size_t done = 0;
    while (error.empty() && !StopAsked() && done < snapshot.size()) {
        DWORD written = 0;
        const DWORD chunk = DWORD(std::min<std::size_t>(snapshot.size() - done, 1u << 20));
        if (!WriteFile(file, snapshot.data() + done, chunk, &written, nullptr) || written == 0)
            error = SystemMessage(GetLastError());
        done += written;
    }
    if (error.empty() && !FlushFileBuffers(file))
        error = SystemMessage(GetLastError());
    CloseHandle(file);
    if (error.empty() && StopAsked())
        error = "interrupted";
    if (error.empty() &&
        !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = SystemMessage(GetLastError());
    if (!error.empty()) {
        DeleteFileW(temporary.c_str());
        PrintError(kProgram, "cannot write " + name + ": " + error);
        return kCannotWrite;
    }
    return kDone;
}

std::string SeparatorLine()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    char line[64];
    std::snprintf(line, sizeof line, "--- %04u-%02u-%02u %02u:%02u:%02u.%03u ---\r\n", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return line;
}

// Prints the rendering of every new content until Ctrl+C or until the
// output is closed; both end it normally. A rendering that does not end its
// last line gets a line end, so the next separator starts a line.
int Watch(double seconds, DisplayMode mode)
{
    const DWORD interval = DWORD(std::lround(seconds * 1000));
    ByteString last;
    bool printed = false;
    while (!StopAsked()) {
        ByteString snapshot;
        const bool read = ReadSharedBlock(snapshot);
        NoteBlockPresence(read, snapshot.empty());
        if (read && !snapshot.empty() && (!printed || snapshot != last)) {
            const std::string separator = SeparatorLine();
            const ByteString text = BuildViewText(snapshot, mode);
            const std::size_t shown = ShownSize(text);
            const bool ends_line = shown >= 2 && text.compare(shown - 2, 2, "\r\n") == 0;
            DWORD error = 0;
            if (!WriteOut(separator.data(), separator.size(), error) || !WriteOut(text.data(), shown, error) ||
                (!ends_line && !WriteOut("\r\n", 2, error)))
                break; // nobody reads any more
            NoteReplacements(TakeOutputReplacements());
            last.swap(snapshot);
            printed = true;
        }
        WaitForSingleObject(StopEvent(), interval);
    }
    return kDone;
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

    if (Has(given, L"--help")) {
        DWORD ignored = 0;
        WriteOut(kUsage, std::strlen(kUsage), ignored);
        return kDone;
    }
    if (Has(given, L"--version"))
        return PrintVersion(kProgram) ? kDone : kCannotWrite;
    unsigned code_page = 932; // Shift_JIS
    if (Has(given, L"--codepage") && !ParseCodePage(given[L"--codepage"][0], code_page))
        return BadUsage("--codepage takes the number of a code page of the system with characters of at most two "
                        "bytes, or 65001, not \"" + Utf8(given[L"--codepage"][0]) + "\"");
    const bool json = Has(given, L"--json");
    if (json)
        SetOutputText(kBytesDecoder, true); // UTF-8 already
    else
        SetOutputText(CodePageDecoder(code_page), Has(given, L"--utf8"));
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
        if (json || Has(given, L"--changes"))
            return WatchForScripts(seconds, json, Has(given, L"--changes"), code_page);
        return Watch(seconds, mode);
    }
    if (Has(given, L"--get"))
        return PrintValues(given[L"--get"], code_page, json);
    if (json)
        return PrintJson(Has(given, L"--status"), code_page);
    const int code = Print(mode, Has(given, L"--status"));
    NoteReplacements(TakeOutputReplacements());
    return code;
}
