// ridava-host: a sample host that publishes the "Ridava" block for Quillon.
//
//   ridava-host FILE          publish FILE's bytes as the block's content
//   ridava-host --text FILE   the same, FILE written in the text notation
//                             (a tab for the 0x01 separator, lines end in LF
//                             or CR LF)
//   ridava-host --live        a live sample that changes every second
//   ridava-host --replay FILE a recording published again (host_replay.cpp)
//   ridava-host --help | --version
//
// The block lives until the host stops: Ctrl+C, a closed console, or the end
// of its standard input; a second Ctrl+C ends it at once. In file mode every
// line read from standard input re-reads the file. "--" ends the options,
// so FILE may start with "-".
//
// The command line and the file are taken in UTF-16, so every file name the
// system allows opens as itself. Messages go to a console as UTF-16 and
// anywhere else (a pipe, a file, the terminal that runs Wine) as UTF-8.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <new>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "model/recording_time.h"
#include "tools/console_frame.h"
#include "tools/console_text.h"
#include "tools/host_block.h"
#include "tools/host_content.h"
#include "tools/host_replay.h"
#include "tools/options.h"
#include "tools/product_version.h"

namespace {

constexpr std::uint64_t kSmallestBlock = 1 << 20; // room for a file to grow

// Exit codes, one for each way the host can end.
enum ExitCode {
    kDone = 0,          // stopped by Ctrl+C or the end of its input
    kRereadFailed = 1,  // a re-read failed; the block kept its last content
    kBadUsage = 2,
    kCannotReadFile = 3, // missing, unreadable, a folder, too large for a block, or beyond memory
    kCannotPublish = 4,  // the name is taken, or the block cannot be made
    kCannotTell = 5,     // the usage or the version cannot be written
    kNoVersion = 6,      // the program has no version resource to tell
    kCannotRun = 7,      // the system refused what the host runs on: an event, a thread, a wait
};

// The command line: FILE (with --text or without), --live, --replay FILE
// with its options, or --help or --version alone.
const std::vector<Option> kOptions = {
    {L"FILE", true, Takes::One, nullptr, {}, {L"--live", L"--replay"}, false},
    {L"--text", false, Takes::Nothing, nullptr, {L"FILE"}, {}, false},
    {L"--live", false, Takes::Nothing, nullptr, {}, {L"--text", L"--replay"}, false},
    {L"--replay", false, Takes::One, L"FILE", {}, {}, false},
    {L"--rate", false, Takes::One, L"R", {L"--replay"}, {L"--step"}, false},
    {L"--loop", false, Takes::Nothing, nullptr, {L"--replay"}, {}, false},
    {L"--from", false, Takes::One, L"TIME", {L"--replay"}, {}, false},
    {L"--step", false, Takes::Nothing, nullptr, {L"--replay"}, {}, false},
    {L"--help", false, Takes::Nothing, nullptr, {}, {}, true},
    {L"--version", false, Takes::Nothing, nullptr, {}, {}, true},
};

int Fail(ExitCode code, const std::string& message)
{
    PrintError("ridava-host", message);
    return code;
}

MachineFigures GatherFigures(unsigned long long update)
{
    MachineFigures f{};
    const std::time_t now = std::time(nullptr);
    localtime_s(&f.local_time, &now);
    f.tick_ms = GetTickCount64();
    f.process_id = GetCurrentProcessId();
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    f.handle_count = handles;
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatusEx(&memory);
    f.memory_load_percent = memory.dwMemoryLoad;
    f.physical_total = memory.ullTotalPhys;
    f.physical_free = memory.ullAvailPhys;
    f.update = update;
    return f;
}

// Watches standard input: each line asks for a re-read; its end (or a
// failed read, or no input at all) stops the host. Read with ReadFile on
// the handle, never through the C runtime's stdin, whose lock would keep the
// C runtime's exit waiting while this thread reads.
HANDLE reread = nullptr;
DWORD WINAPI WatchInput(void*)
{
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0)
        if (std::memchr(buffer, '\n', got))
            SetEvent(reread);
    AskStop();
    return 0;
}

constexpr char kUsage[] =
    "usage: ridava-host [--text] [--] FILE | ridava-host --live\r\n"
    "       ridava-host --replay FILE [--rate R | --step] [--loop] [--from TIME]\r\n"
    "       ridava-host --help | ridava-host --version\r\n"
    "Publishes the \"Ridava\" block until Ctrl+C, a closed console or the end of\r\n"
    "standard input; a second Ctrl+C ends it at once.\r\n"
    "  FILE                   FILE's bytes; each line on standard input re-reads it\r\n"
    "  --text FILE            FILE in the text notation (a tab for the 0x01\r\n"
    "                         separator, every line end as CR LF)\r\n"
    "  --live                 a sample that changes every second\r\n"
    "  --replay FILE          the recording FILE, each frame at its recorded time,\r\n"
    "                         one line per frame; the last one stays; the end of\r\n"
    "                         the input stops it once the last frame is out\r\n"
    "  --rate R               R times as fast (0.5 half speed, 2 double)\r\n"
    "  --loop                 from the start again after the last frame\r\n"
    "  --from TIME            from TIME: seconds from the start (12.5) or a clock\r\n"
    "                         time (2026-12-12T21:40:49.123+09:00)\r\n"
    "  --step                 the first frame at once, then the next one for each\r\n"
    "                         line on standard input\r\n"
    "  --help                 this text\r\n"
    "  --version              \"ridava-host\" and the version\r\n"
    "  --                     ends the options (for a FILE that starts with \"-\")\r\n"
    "Exit codes: 0 stopped, or the usage or version printed; 1 a re-read failed\r\n"
    "(the block kept its last content); 2 bad usage; 3 FILE cannot be read, is too\r\n"
    "large or does not fit in memory; 4 the block cannot be made (the name is\r\n"
    "taken); 5 the usage or the version cannot be written; 6 the program has no\r\n"
    "version resource (for --version); 7 the system refused an event, a thread or\r\n"
    "a wait the host needs; 12 FILE is not a recording, of an unknown\r\n"
    "version, or holds no frame; 13 the recording is damaged (a checksum, a size\r\n"
    "past the end, a delta outside its frame).\r\n";

int Usage(const std::string& why)
{
    if (!why.empty())
        PrintError("ridava-host", why);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kUsage, DWORD(std::strlen(kUsage)), &written, nullptr);
    return kBadUsage;
}

// The usage or the version to standard output: kDone, or kCannotTell with
// the reason.
int Tell(const std::string& text, const char* what)
{
    DWORD error = 0;
    if (WriteOut(text.data(), text.size(), error))
        return kDone;
    return Fail(kCannotTell, std::string("cannot write ") + what + " to standard output: " + WriteFailure(error));
}

} // namespace

int main()
{
    std::vector<std::wstring> args;
    Given given;
    std::string error;
    if (!WideArguments(args))
        return Usage("cannot read the command line");
    if (!ParseArguments(kOptions, {L"FILE", L"--live", L"--replay", L"--help", L"--version"}, args, given, error))
        return Usage(error);
    if (Has(given, L"--help"))
        return Tell(kUsage, "the usage");
    if (Has(given, L"--version")) {
        const std::string version = OwnProductVersion();
        if (version.empty())
            return Fail(kNoVersion, "the program has no version resource");
        return Tell("ridava-host " + version + "\r\n", "the version");
    }
    if (Has(given, L"--replay")) {
        ReplayOptions options{1.0, Has(given, L"--loop"), Has(given, L"--step"), {}};
        if (Has(given, L"--rate")) {
            const std::wstring& rate = given[L"--rate"][0];
            wchar_t* end = nullptr;
            options.rate = std::wcstod(rate.c_str(), &end);
            if (rate.empty() || *end || !(options.rate >= 0.001 && options.rate <= 1000))
                return Usage("--rate takes a number from 0.001 to 1000, not \"" + Utf8(rate) + "\"");
        }
        if (Has(given, L"--from")) {
            options.from = Utf8(given[L"--from"][0]);
            std::int64_t ignored = 0;
            if (!ParseRecordingPoint(options.from, 0, ignored))
                return Usage("--from takes seconds from the start (12.5) or a clock time "
                             "(2026-12-12T21:40:49.123+09:00), not \"" + options.from + "\"");
        }
        return ReplayRecording(given[L"--replay"][0], options);
    }
    const bool live = Has(given, L"--live"), text = Has(given, L"--text");
    const std::wstring path = live ? std::wstring() : given[L"FILE"][0];

    std::string content;
    if (!live && !ReadWholeFile(path, text, content, error))
        return Fail(kCannotReadFile, error);
    if (live)
        content = LiveSample(GatherFigures(0));

    // What hears the input and the stop, before anything is published: a
    // host that could not hear them would never end, or end at once.
    CatchStop();
    reread = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!reread)
        return Fail(kCannotRun, "cannot make an event: " + SystemMessage(GetLastError()));
    if (HANDLE watcher = CreateThread(nullptr, 0, WatchInput, nullptr, 0, nullptr))
        CloseHandle(watcher);
    else
        return Fail(kCannotRun, "cannot start a thread to read its input: " + SystemMessage(GetLastError()));

    const std::uint64_t size = std::max<std::uint64_t>(kSmallestBlock, content.size() + 4);
    Block block{};
    DWORD last_error = 0;
    if (!CreateBlock(size, block, error, last_error))
        return Fail(kCannotPublish, error);
    Publish(block, content, error);
    PrintLine("ridava-host: published " + std::to_string(content.size()) + " bytes");

    int status = kDone;
    for (unsigned long long update = 1; !StopAsked(); ++update) {
        HANDLE events[] = {StopEvent(), reread};
        const DWORD which = WaitForMultipleObjects(2, events, FALSE, live ? 1000 : INFINITE);
        if (StopAsked())
            break;
        if (which == WAIT_FAILED) {
            status = Fail(kCannotRun, "cannot wait for its input: " + SystemMessage(GetLastError()));
            break;
        }
        if (live && which == WAIT_TIMEOUT) {
            Publish(block, LiveSample(GatherFigures(update)), error);
        } else if (!live && which == WAIT_OBJECT_0 + 1) {
            std::string next;
            if (ReadWholeFile(path, text, next, error) && Publish(block, next, error)) {
                PrintLine("ridava-host: published " + std::to_string(next.size()) + " bytes");
            } else {
                PrintError("ridava-host", error + "; the block keeps its last content");
                status = kRereadFailed;
            }
        }
    }
    CloseBlock(block);
    return status;
}
