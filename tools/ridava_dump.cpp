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
//   ridava-dump [...] -- FILE | NAME...
//                                      "--" ends the options, so FILE or a
//                                      NAME may start with "-"
//
// and the modifiers --json, --utf8, --changes and --codepage N
// (tools/dump_scripts.h). Redirected, standard output takes bytes as they
// are: no line end is translated and no character set is converted unless
// --utf8 or --json asks for UTF-8; a console gets the text as UTF-16. This
// file reads the command line; the modes are in dump_modes, dump_scripts
// and dump_watch.
#include <windows.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "model/decoder.h"
#include "model/view_text.h"
#include "platform/code_page_decoder.h"
#include "tools/console_frame.h"
#include "tools/console_text.h"
#include "tools/dump_modes.h"
#include "tools/dump_scripts.h"
#include "tools/dump_csv.h"
#include "tools/dump_record.h"
#include "tools/dump_recording.h"
#include "tools/dump_watch.h"
#include "tools/options.h"
#include "tools/product_version.h"

namespace {

constexpr char kProgram[] = "ridava-dump";

constexpr char kUsage[] =
    "usage: ridava-dump [MODE] [--json] [--utf8] [--codepage N] [SOURCE]\r\n"
    "       ridava-dump --watch SECONDS [--raw | --changes] [--json] [--utf8]\r\n"
    "                   [--codepage N] [SOURCE]\r\n"
    "       ridava-dump --csv NAME... (--watch SECONDS | SOURCE) [--codepage N]\r\n"
    "       ridava-dump --record FILE [--every SECONDS] [--for SECONDS] [--append]\r\n"
    "       ridava-dump --recording FILE --info | --save FILE | --help | --version\r\n"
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
    "                         Ctrl+C or a closed output ends it\r\n"
    "  --csv NAME...          the values NAMEd as CSV (UTF-8, for a spreadsheet): a\r\n"
    "                         row with the time for each change of one of them\r\n"
    "  --record FILE          records the block to a new FILE: each new content\r\n"
    "                         every --every SECONDS (0.1), until --for SECONDS have\r\n"
    "                         passed or Ctrl+C; --append goes on with a recording\r\n"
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
    "  --                     ends the options (for a FILE or a NAME that starts\r\n"
    "                         with \"-\"); without --save, what follows are NAMEs\r\n"
    "SOURCE: --recording FILE reads a recording instead of the block, with its\r\n"
    "recorded times: a print takes its last frame, or --at TIME (seconds from the\r\n"
    "start, or a time as --json writes it) the frame then, or --frame N frame N;\r\n"
    "a watch or --csv takes every frame, or one each SECONDS; --info sums it up.\r\n"
    "A console shows the text as Unicode, whatever its code page; a file or a pipe\r\n"
    "gets the bytes as they are, or UTF-8 with --utf8 or --json. Bytes that are no\r\n"
    "character of the code page become U+FFFD, with a note on standard error.\r\n"
    "Ctrl+C abandons a save (3, FILE as it was) and ends a watch or a recording\r\n"
    "(0); a second Ctrl+C ends either at once, as it ends a plain print.\r\n"
    "Exit codes: 0 printed or saved, or recorded; 1 no block, or its content is\r\n"
    "empty (or no such frame); 2 bad usage; 3 FILE or standard output cannot be\r\n"
    "written (a print whose reader went away, without a message), or FILE cannot\r\n"
    "be read; 4 a NAME of --get is not in the table (nothing printed, each such\r\n"
    "NAME on standard error); 5 not enough memory; 6 the program has no version\r\n"
    "resource (for --version); 12 FILE is not a recording this program reads;\r\n"
    "13 the recording is damaged.\r\n";

// The command line: one mode at most (none, --raw, --status, --save,
// --get, --watch), --raw also with --watch; the modifiers --json, --utf8,
// --changes and --codepage where they mean something.
const std::vector<Option> kOptions = {
    {L"--raw", false, Takes::Nothing, nullptr, {}, {L"--status", L"--save", L"--get", L"--json", L"--changes"}, false},
    {L"--status", false, Takes::Nothing, nullptr, {}, {L"--save", L"--watch", L"--get"}, false},
    {L"--save", false, Takes::One, L"FILE", {},
     {L"--watch", L"--get", L"--json", L"--utf8", L"--changes", L"--codepage"}, false},
    {L"--get", false, Takes::OneOrMore, L"NAME", {}, {L"--watch"}, false},
    {L"--watch", false, Takes::Optional, L"SECONDS", {}, {}, false},
    {L"--json", false, Takes::Nothing, nullptr, {}, {}, false},
    {L"--utf8", false, Takes::Nothing, nullptr, {}, {}, false},
    {L"--changes", false, Takes::Nothing, nullptr, {L"--watch"}, {}, false},
    {L"--codepage", false, Takes::One, L"N", {}, {}, false},
    {L"--csv", false, Takes::OneOrMore, L"NAME", {},
     {L"--raw", L"--status", L"--save", L"--get", L"--json", L"--utf8", L"--changes"}, false},
    {L"--record", false, Takes::One, L"FILE", {},
     {L"--raw", L"--status", L"--save", L"--get", L"--watch", L"--json", L"--utf8", L"--changes", L"--codepage",
      L"--csv", L"--recording"}, false},
    {L"--every", false, Takes::One, L"SECONDS", {L"--record"}, {}, false},
    {L"--for", false, Takes::One, L"SECONDS", {L"--record"}, {}, false},
    {L"--append", false, Takes::Nothing, nullptr, {L"--record"}, {}, false},
    {L"--recording", false, Takes::One, L"FILE", {}, {}, false},
    {L"--info", false, Takes::Nothing, nullptr, {L"--recording"},
     {L"--raw", L"--status", L"--save", L"--get", L"--watch", L"--json", L"--utf8", L"--changes", L"--codepage",
      L"--csv", L"--at", L"--frame"}, false},
    {L"--at", false, Takes::One, L"TIME", {L"--recording"}, {L"--frame", L"--watch", L"--csv"}, false},
    {L"--frame", false, Takes::One, L"N", {L"--recording"}, {L"--watch", L"--csv"}, false},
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
    if (Has(given, L"--version")) {
        const std::string version = OwnProductVersion();
        if (version.empty()) {
            PrintError(kProgram, "the program has no version resource");
            return kNoVersion;
        }
        const std::string line = std::string(kProgram) + " " + version + "\r\n";
        return Output(line.data(), line.size());
    }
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
    if (Has(given, L"--record")) {
        double every = 0.1, for_seconds = 0;
        for (const auto& [name, value] : {std::pair{L"--every", &every}, std::pair{L"--for", &for_seconds}}) {
            if (Has(given, name) && !ParseSeconds(given[name][0], *value))
                return BadUsage(Utf8(name) + " takes a number of seconds from 0.05 to 86400, not \"" +
                                Utf8(given[name][0]) + "\"");
        }
        const std::wstring& path = given[L"--record"][0];
        if (path.empty())
            return BadUsage("--record takes FILE, not an empty name");
        CatchStop(); // Ctrl+C or a closed console: the normal end of a recording
        return Record(path, every, for_seconds, Has(given, L"--append"));
    }
    const bool recording = Has(given, L"--recording");
    if (recording) {
        const std::wstring& path = given[L"--recording"][0];
        if (path.empty())
            return BadUsage("--recording takes FILE, not an empty name");
        if (const int code = OpenRecordingFile(path))
            return code;
        if (Has(given, L"--info"))
            return PrintRecordingInfo();
    }
    if (Has(given, L"--watch") || Has(given, L"--csv")) {
        // SECONDS: how often the block is read; over a recording, how often
        // a frame is taken from it (left out: every frame).
        double seconds = 0;
        if (Has(given, L"--watch") && !given[L"--watch"].empty()) {
            const std::wstring& text = given[L"--watch"][0];
            if (!ParseSeconds(text, seconds))
                return BadUsage("--watch takes a number of seconds from 0.05 to 86400, not \"" + Utf8(text) + "\"");
        } else if (!recording) {
            return BadUsage(Has(given, L"--watch") ? "--watch takes SECONDS (it may be left out only with --recording)"
                                                   : "--csv needs --watch SECONDS, or --recording");
        }
        CatchStop(); // Ctrl+C: the normal end of a watch
        const WatchSource source = recording ? RecordedFrames(seconds) : LiveBlock(seconds);
        if (Has(given, L"--csv")) {
            SetOutputText(kBytesDecoder, true); // UTF-8 already
            return RunWatch(source, CsvPrinter(given[L"--csv"], code_page, recording ? RecordingStart() : -1),
                            WriteToOutput, true);
        }
        WatchFormat format;
        format.mode = mode;
        if (json)
            format.kind = Has(given, L"--changes") ? JsonChangesWatch : JsonWatch;
        else if (Has(given, L"--changes"))
            format.kind = ChangesWatch;
        return RunWatch(source, TextPrinter(format, code_page), WriteToOutput, WatchNeedsTable(format));
    }
    if (recording) {
        if (const int code = ChooseRecordedFrame(Has(given, L"--at") ? &given[L"--at"][0] : nullptr,
                                                 Has(given, L"--frame") ? &given[L"--frame"][0] : nullptr))
            return code;
    }
    if (Has(given, L"--save")) {
        const std::wstring& path = given[L"--save"][0];
        if (path.empty())
            return BadUsage("--save takes FILE, not an empty name");
        CatchStop(); // Ctrl+C: clean up, then stop
        return Save(path);
    }
    if (Has(given, L"--get"))
        return PrintValues(given[L"--get"], code_page, json);
    if (json)
        return PrintJson(Has(given, L"--status"), code_page);
    return Print(mode, Has(given, L"--status"));
}
