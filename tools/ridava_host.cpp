// ridava-host: a sample host that publishes the "Ridava" block for Quillon.
//
//   ridava-host FILE          publish FILE's bytes as the block's content
//   ridava-host --text FILE   the same, FILE written in the text notation
//                             (a tab for the 0x01 separator, lines end in LF
//                             or CR LF)
//   ridava-host --live        a live sample that changes every second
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
#include <new>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "tools/console_frame.h"
#include "tools/console_text.h"
#include "tools/host_content.h"
#include "tools/options.h"
#include "tools/product_version.h"

namespace {

constexpr char kBlockName[] = "Ridava";
constexpr std::uint64_t kMaxContent = 0xFFFFFFFFull - 4; // the header is 32 bits
constexpr std::uint64_t kSmallestBlock = 1 << 20;        // room for a file to grow

// Exit codes, one for each way the host can end.
enum ExitCode {
    kDone = 0,          // stopped by Ctrl+C or the end of its input
    kRereadFailed = 1,  // a re-read failed; the block kept its last content
    kBadUsage = 2,
    kCannotReadFile = 3, // missing, unreadable, a folder, too large for a block, or beyond memory
    kCannotPublish = 4,  // the name is taken, or the block cannot be made
    kCannotTell = 5,     // the usage or the version cannot be written
    kNoVersion = 6,      // the program has no version resource to tell
};

// The command line: FILE (with --text or without), --live, or --help or
// --version alone.
const std::vector<Option> kOptions = {
    {L"FILE", true, Takes::One, nullptr, {}, {L"--live"}, false},
    {L"--text", false, Takes::Nothing, nullptr, {L"FILE"}, {}, false},
    {L"--live", false, Takes::Nothing, nullptr, {}, {L"--text"}, false},
    {L"--help", false, Takes::Nothing, nullptr, {}, {}, true},
    {L"--version", false, Takes::Nothing, nullptr, {}, {}, true},
};

int Fail(ExitCode code, const std::string& message)
{
    PrintError("ridava-host", message);
    return code;
}

// Reads a whole file as it is while it is read: a file that shrinks gives
// what it still held, one that grows gives what it grew by. False with the
// reason when it cannot be read, is too large for a block, or does not fit
// in memory.
bool ReadWholeFile(const std::wstring& wide_path, bool text, std::string& out, std::string& error)
{
    const std::string path = Utf8(wide_path);
    HANDLE file = CreateFileW(wide_path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "cannot open " + path + ": " + SystemMessage(GetLastError());
        return false;
    }
    const auto too_large = [&](std::uint64_t size) {
        error = path + " holds " + std::to_string(size) + " bytes; a block's content holds at most " +
                std::to_string(kMaxContent);
    };
    LARGE_INTEGER size{};
    std::uint64_t wanted = 0;
    bool ok = GetFileSizeEx(file, &size) != 0;
    if (!ok)
        error = "cannot read " + path + ": " + SystemMessage(GetLastError());
    else if ((wanted = std::uint64_t(size.QuadPart)) > kMaxContent)
        too_large(wanted), ok = false;
    try {
        std::string bytes;
        if (ok)
            bytes.resize(std::size_t(wanted));
        std::size_t done = 0;
        // The size the file had when it was opened, then whatever it grew by.
        while (ok && done < bytes.size()) {
            DWORD got = 0;
            const DWORD want = DWORD(std::min<std::size_t>(bytes.size() - done, 1u << 30));
            if (!ReadFile(file, bytes.data() + done, want, &got, nullptr)) {
                error = "cannot read " + path + ": " + SystemMessage(GetLastError());
                ok = false;
            } else if (got == 0) {
                bytes.resize(done); // it shrank while read: what it still held
            }
            done += got;
        }
        char more[1 << 16];
        for (DWORD got = 1; ok && got > 0;) {
            if (!ReadFile(file, more, sizeof more, &got, nullptr)) {
                error = "cannot read " + path + ": " + SystemMessage(GetLastError());
                ok = false;
            } else if (bytes.size() + got > kMaxContent) {
                too_large(bytes.size() + got); // it grew while read
                ok = false;
            } else {
                bytes.append(more, got);
            }
        }
        if (ok) {
            wanted = bytes.size() + bytes.size() / 16; // what the text notation may take
            out = text ? FromTextNotation(bytes) : std::move(bytes);
            if (out.size() > kMaxContent) {
                error = path + " gives " + std::to_string(out.size()) + " bytes of content; at most " +
                        std::to_string(kMaxContent) + " fit";
                ok = false;
            }
        }
    } catch (const std::bad_alloc&) {
        error = "not enough memory for " + std::to_string(wanted) + " bytes to read " + path;
        ok = false;
    }
    CloseHandle(file);
    return ok;
}

struct Block {
    HANDLE mapping;
    unsigned char* view;
    std::uint64_t size;
};

bool CreateBlock(std::uint64_t size, Block& block, std::string& error)
{
    block.mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, DWORD(size >> 32), DWORD(size),
                                       kBlockName);
    const DWORD last = GetLastError();
    if (!block.mapping) {
        error = last == ERROR_INVALID_HANDLE
                    ? std::string("the name \"Ridava\" is taken by another kind of object")
                    : "cannot create the block: " + SystemMessage(last);
        return false;
    }
    if (last == ERROR_ALREADY_EXISTS) {
        CloseHandle(block.mapping);
        error = "a block named \"Ridava\" exists already (is another host running?)";
        return false;
    }
    block.view = static_cast<unsigned char*>(MapViewOfFile(block.mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (!block.view) {
        error = "cannot map the block: " + SystemMessage(GetLastError());
        CloseHandle(block.mapping);
        return false;
    }
    block.size = size;
    return true;
}

// Header and content in an order that never lets a reader see a header that
// covers bytes not yet written: a growing content is written before its
// header, a shrinking one after it.
bool Publish(Block& block, const std::string& content, std::string& error)
{
    if (content.size() + 4 > block.size) {
        error = "the content (" + std::to_string(content.size()) + " bytes) no longer fits the block of " +
                std::to_string(block.size) + " bytes; restart the host to publish it";
        return false;
    }
    const auto total = std::uint32_t(content.size() + 4);
    std::uint32_t old_total;
    std::memcpy(&old_total, block.view, 4);
    volatile auto* header = reinterpret_cast<volatile std::uint32_t*>(block.view);
    if (total >= old_total) {
        std::memcpy(block.view + 4, content.data(), content.size());
        MemoryBarrier();
        *header = total;
    } else {
        *header = total;
        MemoryBarrier();
        std::memcpy(block.view + 4, content.data(), content.size());
    }
    return true;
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
    "       ridava-host --help | ridava-host --version\r\n"
    "Publishes the \"Ridava\" block until Ctrl+C, a closed console or the end of\r\n"
    "standard input; a second Ctrl+C ends it at once.\r\n"
    "  FILE                   FILE's bytes; each line on standard input re-reads it\r\n"
    "  --text FILE            FILE in the text notation (a tab for the 0x01\r\n"
    "                         separator, every line end as CR LF)\r\n"
    "  --live                 a sample that changes every second\r\n"
    "  --help                 this text\r\n"
    "  --version              \"ridava-host\" and the version\r\n"
    "  --                     ends the options (for a FILE that starts with \"-\")\r\n"
    "Exit codes: 0 stopped, or the usage or version printed; 1 a re-read failed\r\n"
    "(the block kept its last content); 2 bad usage; 3 FILE cannot be read, is too\r\n"
    "large or does not fit in memory; 4 the block cannot be made (the name is\r\n"
    "taken); 5 the usage or the version cannot be written; 6 the program has no\r\n"
    "version resource (for --version).\r\n";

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
    if (!ParseArguments(kOptions, {L"FILE", L"--live", L"--help", L"--version"}, args, given, error))
        return Usage(error);
    if (Has(given, L"--help"))
        return Tell(kUsage, "the usage");
    if (Has(given, L"--version")) {
        const std::string version = OwnProductVersion();
        if (version.empty())
            return Fail(kNoVersion, "the program has no version resource");
        return Tell("ridava-host " + version + "\r\n", "the version");
    }
    const bool live = Has(given, L"--live"), text = Has(given, L"--text");
    const std::wstring path = live ? std::wstring() : given[L"FILE"][0];

    std::string content;
    if (!live && !ReadWholeFile(path, text, content, error))
        return Fail(kCannotReadFile, error);
    if (live)
        content = LiveSample(GatherFigures(0));

    const std::uint64_t size = std::max<std::uint64_t>(kSmallestBlock, content.size() + 4);
    Block block{};
    if (!CreateBlock(size, block, error))
        return Fail(kCannotPublish, error);
    Publish(block, content, error);
    PrintLine("ridava-host: published " + std::to_string(content.size()) + " bytes");

    reread = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    CatchStop();
    if (HANDLE watcher = CreateThread(nullptr, 0, WatchInput, nullptr, 0, nullptr))
        CloseHandle(watcher);
    else
        AskStop(); // no way to hear the end of the input

    int status = kDone;
    for (unsigned long long update = 1; !StopAsked(); ++update) {
        HANDLE events[] = {StopEvent(), reread};
        const DWORD which = WaitForMultipleObjects(2, events, FALSE, live ? 1000 : INFINITE);
        if (StopAsked())
            break;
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
    UnmapViewOfFile(block.view);
    CloseHandle(block.mapping);
    return status;
}
