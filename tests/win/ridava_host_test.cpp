// The sample host, run as its own process: the block it publishes is read
// back through ReadSharedBlock, and Quillon.exe shows it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/read_shared_block.h"
#include "res/resource.h"
#include "tests/model/bytes.h"
#include "tests/win/block.h"
#include "tests/win/child.h"
#include "tests/win/files.h"
#include "tests/win/processes.h"

namespace {

// Each test starts ridava-host.exe as its own process, gives it a file through its arguments and
// later newlines through its standard input, and then checks the shared block it publishes by
// reading it back with ReadSharedBlock. The host publishes on its own schedule, so block checks
// poll for up to five seconds instead of reading once. Each host is ended through Finish, which
// returns its exit code and collects what it printed, and the tests then check that code and
// message against what the host's help lists. Temporary names carry this process's id, so two test
// runs at once do not touch each other's files.
std::string TempPath(const char* name)
{
    char dir[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    // GetTempPathA's result ends with a backslash, so no separator is added: pid 1234 and
    // "reread.txt" give "<temp>quillon-test-1234-reread.txt".
    return std::string(dir) + "quillon-test-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

// Finish with everything it printed, output and errors.
DWORD FinishAll(Child& child, std::string& printed)
{
    std::string errors;
    const DWORD code = Finish(child, &printed, &errors);
    // Errors go after the output, so one search finds a message in either stream.
    printed += errors;
    return code;
}

// The block's content once it equals `expected`, or what it last was
// after five seconds; "<no block>" when there was none.
std::string BlockWhenItIs(const std::string& expected)
{
    ByteString content;
    for (const ULONGLONG deadline = GetTickCount64() + 5000;; Sleep(20)) {
        // Reset before every read, so content from an earlier pass that matched nothing does not
        // pass for the block's state after a later failed read.
        content = "<no block>";
        if (ReadSharedBlock(content) && content == expected)
            break;
        // The deadline is checked only after a read, so at least one read happens and the value
        // returned is the last one seen.
        if (GetTickCount64() >= deadline)
            break;
    }
    return content;
}

// A host that published `size` bytes once, then ended with the end of its
// input: 0, that line alone on its output, nothing on standard error.
void ExpectPublishedAndStopped(Child& host, std::size_t size, const std::string& what)
{
    std::string out, err;
    EXPECT_EQ(Finish(host, &out, &err), 0u) << what << ": " << err;
    // For the Hangul case below, own is 9 + 1 + 6 + 2 = 18 bytes, so the line expected is
    // "ridava-host: published 18 bytes".
    EXPECT_EQ(out, "ridava-host: published " + std::to_string(size) + " bytes\r\n") << what;
    EXPECT_EQ(err, "") << what;
}

struct PublishCase {
    const char* name;
    const char* option; // "" for bytes, "--text"
    std::string file;
    std::string content;
};

TEST(RidavaHost, PublishesFilesExactly)
{
    const PublishCase cases[] = {
        {"bytes as they are", "", Bytes("a.k␁v␍␊b.\t␁x␊␀tail"), Bytes("a.k␁v␍␊b.\t␁x␊␀tail")},
        {"text notation: tab and LF", "--text", "a.k\tv\nb.j\tw\n", Bytes("a.k␁v␍␊b.j␁w␍␊")},
        {"text notation: CR LF stays one line end", "--text", "a.k\tv\r\nb.j\tw", Bytes("a.k␁v␍␊b.j␁w")},
        {"text notation: Shift_JIS bytes pass", "--text", "g.\x96\xbc\x91\x4f\t\x92\x6c\n",
         Bytes("g.\x96\xbc\x91\x4f␁\x92\x6c␍␊")},
        {"text notation: a lone CR stays", "--text", "a.k\tone\rtwo\nb.j\tend\r",
         Bytes("a.k␁one␍two␍␊b.j␁end␍")},
        {"empty file: a block with no content", "", "", ""},
    };
    for (const PublishCase& c : cases) {
        const std::string path = TempPath("publish.txt");
        WriteFileBytes(path, c.file);
        Child host = Start(Beside("ridava-host.exe"), std::string(c.option) + " \"" + path + "\"");
        ASSERT_NE(host.process.hProcess, nullptr) << c.name;
        // A match returns at once, so only a failing case waits the full five seconds, and its
        // message shows the last content seen.
        EXPECT_EQ(Shown(BlockWhenItIs(c.content)), Shown(c.content)) << c.name;
        ExpectPublishedAndStopped(host, c.content.size(), c.name);
        // This is checked after Finish: once the host process is gone and no handle to the named
        // mapping is left, the name no longer exists.
        ByteString gone = "untouched";
        EXPECT_FALSE(ReadSharedBlock(gone)) << c.name << ": the block ends with the host";
        DeleteFileA(path.c_str());
    }
}

TEST(RidavaHost, ReReadsTheFileOnEachInputLine)
{
    const std::string path = TempPath("reread.txt");
    WriteFileBytes(path, "a.k\tfirst\n");
    Child host = Start(Beside("ridava-host.exe"), "--text \"" + path + "\"");
    ASSERT_NE(host.process.hProcess, nullptr);
    EXPECT_EQ(Shown(BlockWhenItIs(Bytes("a.k␁first␍␊"))), Shown(Bytes("a.k␁first␍␊")));

    // The file is rewritten before the newline is sent, because the newline is what makes the host
    // read the file again.
    WriteFileBytes(path, "b.k\tsecond, longer than the first\n");
    DWORD written;
    WriteFile(host.input, "\n", 1, &written, nullptr);
    const std::string longer = Bytes("b.k␁second, longer than the first␍␊");
    EXPECT_EQ(Shown(BlockWhenItIs(longer)), Shown(longer));

    // Shorter than the content before it, so a block that kept the old tail bytes would show up
    // here.
    WriteFileBytes(path, "c\tx\n");
    WriteFile(host.input, "\n", 1, &written, nullptr);
    EXPECT_EQ(Shown(BlockWhenItIs(Bytes("c␁x␍␊"))), Shown(Bytes("c␁x␍␊"))) << "shrinks";

    // A failed re-read keeps the last content: a file larger than the block
    // (made for 1 MiB), then no file at all.
    std::string errors;
    // The file is 2 + 1048576 + 1 = 1048579 bytes, already more than the block's 1048576 before
    // the LF becomes CR LF.
    WriteFileBytes(path, "d\t" + std::string(1 << 20, 'y') + "\n");
    WriteFile(host.input, "\n", 1, &written, nullptr);
    EXPECT_TRUE(ReadUntil(host.errors, errors, "no longer fits the block of 1048576 bytes")) << errors;
    EXPECT_EQ(Shown(BlockWhenItIs(Bytes("c␁x␍␊"))), Shown(Bytes("c␁x␍␊"))) << "too large";

    DeleteFileA(path.c_str());
    WriteFile(host.input, "\n", 1, &written, nullptr);
    // errors keeps growing across both ReadUntil calls, so it holds the earlier message as well.
    EXPECT_TRUE(ReadUntil(host.errors, errors, "cannot open ")) << errors;
    EXPECT_EQ(Shown(BlockWhenItIs(Bytes("c␁x␍␊"))), Shown(Bytes("c␁x␍␊"))) << "file gone";
    std::string printed;
    // Exit code 1 is "a re-read failed". The closing message may still be in the pipe after the
    // earlier reads, so both buffers are searched.
    EXPECT_EQ(FinishAll(host, printed), 1u) << printed;
    EXPECT_NE((errors + printed).find("keeps its last content"), std::string::npos) << errors << printed;
}

struct BadCase {
    const char* name;
    std::string arguments;
    const char* message;
    DWORD code;
};

TEST(RidavaHost, RefusesBadInputWithAMessage)
{
    const std::string missing = TempPath("does-not-exist.txt");
    const std::string folder = TempPath("folder");
    CreateDirectoryA(folder.c_str(), nullptr);
    // Larger than a 32-bit header can declare; sparse, so it costs no disk.
    const std::string huge = TempPath("huge.bin");
    HANDLE file = CreateFileA(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER end;
    // 0x100000000 is 4294967296 bytes, one more than a 32-bit header can declare. The limit the
    // host gives, 4294967291, is 4294967295 less the header's own four bytes.
    end.QuadPart = 0x100000000ll;
    SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);

    const BadCase cases[] = {
        {"no arguments", "", "usage:", 2},
        {"unknown option", "--fast x", "usage:", 2},
        {"too many arguments", "a b c", "usage:", 2},
        {"--text without FILE", "--text", "--text needs FILE", 2},
        {"FILE and --live", "x --live", "FILE cannot go with --live", 2},
        {"an option after \"--\" is a FILE", "--live -- --text", "FILE cannot go with --live", 2},
        {"missing file", "\"" + missing + "\"", "cannot open", 3},
        {"a folder", "\"" + folder + "\"", "cannot ", 3},
        {"too large for the header", "\"" + huge + "\"", "at most 4294967291", 3},
    };
    for (const BadCase& c : cases) {
        Child host = Start(Beside("ridava-host.exe"), c.arguments);
        ASSERT_NE(host.process.hProcess, nullptr) << c.name;
        std::string printed;
        EXPECT_EQ(FinishAll(host, printed), c.code) << c.name;
        EXPECT_NE(printed.find(c.message), std::string::npos) << c.name << ": printed " << printed;
        ByteString none = "untouched";
        // Checked only after the host has ended, so the refusal must leave no block behind.
        EXPECT_FALSE(ReadSharedBlock(none)) << c.name << ": nothing published";
    }
    DeleteFileA(huge.c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST(RidavaHost, RefusesANameThatIsTaken)
{
    const std::string path = TempPath("taken.txt");
    WriteFileBytes(path, "a.k\tv\n");
    const struct {
        const char* name;
        // Captureless lambdas turn into this plain function pointer. Each one creates the object
        // that takes the name "Ridava".
        HANDLE (*hold)();
        const char* message;
    } cases[] = {
        {"an event holds the name", [] { return CreateEventA(nullptr, TRUE, FALSE, "Ridava"); },
         "another kind of object"},
        {"another block holds the name",
         [] { return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "Ridava"); },
         "exists already"},
    };
    for (const auto& c : cases) {
        HANDLE holder = c.hold();
        // CreateEventA and CreateFileMappingA return NULL on failure, not INVALID_HANDLE_VALUE.
        ASSERT_NE(holder, nullptr) << c.name;
        Child host = Start(Beside("ridava-host.exe"), "--text \"" + path + "\"");
        std::string printed;
        // An event and a mapping share one object namespace, so both cases fail with code 4, which
        // the help lists as "the block".
        EXPECT_EQ(FinishAll(host, printed), 4u) << c.name;
        EXPECT_NE(printed.find(c.message), std::string::npos) << c.name << ": printed " << printed;
        // Closing the holder frees the name for the next case.
        CloseHandle(holder);
    }
    DeleteFileA(path.c_str());
}

// Each file publishes exactly its own bytes, whatever its name, also where
// the code page cannot spell the name and a look-alike ASCII file (what a
// best-fit mapping of the name gives) lies beside it.
TEST(RidavaHost, EveryFileNamePublishesItsOwnBytes)
{
    // The run that means to test under another code page says which.
    if (const char* code_page = std::getenv("QUILLON_EXPECT_ACP")) {
        // Without the variable the test runs under whatever code page the system has.
        ASSERT_EQ(GetACP(), UINT(std::atoi(code_page))) << "this run's code page";
    }
    const struct {
        const char* name;
        const char* file;       // UTF-8
        const char* look_alike; // ASCII
    } cases[] = {
        {"ASCII with spaces", "block one.txt", "block_one.txt"},
        {"Japanese", "\xE3\x83\x96\xE3\x83\xAD\xE3\x83\x83\xE3\x82\xAF.txt", "block.txt"}, // ブロック
        {"Hangul", "\xEB\xB8\x94\xEB\xA1\x9D.txt", "block.txt"},                           // 블록
        {"accented Latin", "caf\xC3\xA9.txt", "cafe.txt"},                                 // café
        {"emoji and a space", "\xF0\x9F\x93\xA6 box.txt", "box.txt"},                        // 📦
        {"accents and spaces", "na\xC3\xAFve r\xC3\xA9sum\xC3\xA9.txt", "naive resume.txt"},   // naïve résumé
    };
    for (const auto& c : cases) {
        const std::string folder = TempPath("names");
        CreateDirectoryA(folder.c_str(), nullptr);
        const std::string path = folder + "\\" + c.file;
        const std::string look_alike = folder + "\\" + c.look_alike;
        // Each case's bytes name the case, so a host that opened the look-alike would publish "the
        // look-alike" instead.
        const std::string own = "name.case\x01" + std::string(c.name) + "\r\n";
        WriteFileBytes(path, own);
        WriteFileBytes(look_alike, "name.case\x01the look-alike\r\n");
        // own has only CR LF line ends and no tab, so text notation leaves it as it is and both
        // options must publish the same bytes.
        for (const char* option : {"", "--text "}) {
            // The parentheses build a std::string first, because adding a string literal to the
            // const char* option would not compile.
            Child host = Start(Beside("ridava-host.exe"), option + ("\"" + path + "\""));
            ASSERT_NE(host.process.hProcess, nullptr) << c.name;
            EXPECT_EQ(Shown(BlockWhenItIs(own)), Shown(own)) << c.name << " " << option;
            ExpectPublishedAndStopped(host, own.size(), c.name + std::string(" ") + option);
        }
        // Wide calls are used because a narrow name goes through the code page, which may not be
        // able to spell the file's name.
        DeleteFileW(Utf16(path).c_str());
        DeleteFileW(Utf16(look_alike).c_str());
        RemoveDirectoryA(folder.c_str());
    }
}

// "--" ends the options, so a FILE whose name starts with "-" publishes;
// without it the name is an unknown option.
TEST(RidavaHost, DoubleDashEndsTheOptions)
{
    const std::string folder = TempPath("dash");
    CreateDirectoryA(folder.c_str(), nullptr);
    WriteFileBytes(folder + "\\-x", "a.k\tdash\n");
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    // The host is started from this folder so that the relative name "-x" is found there.
    SetCurrentDirectoryA(folder.c_str());
    const struct {
        const char* arguments;
        std::string content;
    } cases[] = {{"-- -x", "a.k\tdash\n"}, {"--text -- -x", Bytes("a.k␁dash␍␊")}};
    for (const auto& c : cases) {
        Child host = Start(Beside("ridava-host.exe"), c.arguments);
        EXPECT_NE(host.process.hProcess, nullptr) << c.arguments;
        EXPECT_EQ(Shown(BlockWhenItIs(c.content)), Shown(c.content)) << c.arguments;
        ExpectPublishedAndStopped(host, c.content.size(), c.arguments);
    }
    Child plain = Start(Beside("ridava-host.exe"), "-x");
    std::string printed;
    EXPECT_EQ(FinishAll(plain, printed), 2u) << printed;
    EXPECT_NE(printed.find("unknown option \"-x\""), std::string::npos) << printed;
    // The old directory is restored first, because a folder that is a process's current directory
    // cannot be removed.
    SetCurrentDirectoryA(previous);
    DeleteFileA((folder + "\\-x").c_str());
    RemoveDirectoryA(folder.c_str());
}

TEST(RidavaHost, HelpListsTheExitCodes)
{
    Child host = Start(Beside("ridava-host.exe"), "--help");
    std::string out, err;
    EXPECT_EQ(Finish(host, &out, &err), 0u) << err;
    // rfind(..., 0) == 0 means the help starts with the usage line.
    EXPECT_EQ(out.rfind("usage: ridava-host", 0), 0u) << out;
    for (const char* code : {"0 stopped", "1 a re-read failed", "2 bad usage", "3 FILE cannot be read", "4 the block",
                             "5 the usage or the version cannot", "6 the program has"})
        EXPECT_NE(out.find(code), std::string::npos) << code << " in " << out;
    EXPECT_EQ(err, "");
}

// The host's messages carry the file's name and the system's text as UTF-8
// when they go to a pipe, as they do to the terminal that runs Wine.
TEST(RidavaHost, MessagesAreUtf8OnAPipe)
{
    const std::string missing = TempPath("\xE5\xAD\x98\xE5\x9C\xA8\xE3\x81\x97\xE3\x81\xAA\xE3\x81\x84.txt"); // 存在しない
    Child host = Start(Beside("ridava-host.exe"), "\"" + missing + "\"");
    ASSERT_NE(host.process.hProcess, nullptr);
    std::string printed;
    EXPECT_EQ(FinishAll(host, printed), 3u) << printed;
    // The message gives the full path, then ": " and the system's text.
    EXPECT_NE(printed.find("cannot open " + missing + ": "), std::string::npos) << printed;
    // With MB_ERR_INVALID_CHARS the call returns 0 for any bad UTF-8 sequence, and also for empty
    // output.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, printed.data(), int(printed.size()), nullptr, 0) > 0,
              true)
        << "not UTF-8: " << printed;
}

// --- end to end: the host publishes, Quillon.exe shows it ---

TEST(RidavaHost, QuillonShowsWhatTheHostPublishes)
{
    const std::string path = TempPath("e2e.txt");
    WriteFileBytes(path, "b.name\tTwo\na.name\tOne\n");
    Child host = Start(Beside("ridava-host.exe"), "--text \"" + path + "\"");
    const std::string first = Bytes("b.name␁Two␍␊a.name␁One␍␊");
    ASSERT_EQ(Shown(BlockWhenItIs(first)), Shown(first));

    Child viewer = StartWindowed(Beside("Quillon.exe"), "");
    ASSERT_NE(viewer.process.hProcess, nullptr);
    WaitForInputIdle(viewer.process.hProcess, 10000);
    HWND window = WaitForQuillonWindow(viewer.process.dwProcessId);
    ASSERT_NE(window, nullptr);
    HWND pane = FindWindowExA(window, nullptr, "EDIT", nullptr);
    HWND status = FindWindowExA(window, nullptr, "msctls_statusbar32", nullptr);
    // The pane groups by the part before the dot and sorts the groups, so a comes before b even
    // though b is first in the file.
    EXPECT_EQ(Shown(WindowText(pane)), Shown(Bytes("id: a␍␊name: One␍␊␍␊id: b␍␊name: Two␍␊")));
    // Each line is 6 + 1 + 3 + 2 = 12 bytes, so 24 are in use, and 28 once the four header bytes
    // are added.
    EXPECT_EQ(WindowText(status), "Total 28 byte(s) / 24 byte(s) in use.");

    WriteFileBytes(path, "a.name\tUno\n");
    DWORD written;
    WriteFile(host.input, "\n", 1, &written, nullptr);
    const std::string second = Bytes("a.name␁Uno␍␊");
    ASSERT_EQ(Shown(BlockWhenItIs(second)), Shown(second)) << "re-read";
    // SendMessageA returns only after Quillon has handled the update, so the pane can be read
    // straight after it.
    SendMessageA(window, WM_COMMAND, CMD_UPDATE, 0);
    EXPECT_EQ(Shown(WindowText(pane)), Shown(Bytes("id: a␍␊name: Uno␍␊")));
    // The single line "a.name␁Uno␍␊" is 12 bytes, plus the four header bytes.
    EXPECT_EQ(WindowText(status), "Total 16 byte(s) / 12 byte(s) in use.");

    // PostMessageA does not wait for the window to close. Finish is what waits for Quillon to end.
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(Finish(viewer), 0u);
    EXPECT_EQ(Finish(host), 0u);
    DeleteFileA(path.c_str());
}

TEST(RidavaHost, LiveSampleChangesEverySecond)
{
    Child host = Start(Beside("ridava-host.exe"), "--live");
    ASSERT_NE(host.process.hProcess, nullptr);
    ByteString first, later;
    // This loop waits for the first non-empty content, so a block read before the host has
    // published does not count.
    for (ULONGLONG deadline = GetTickCount64() + 5000; first.empty() && GetTickCount64() < deadline; Sleep(20))
        ReadSharedBlock(first);
    for (const ULONGLONG deadline = GetTickCount64() + 5000; GetTickCount64() < deadline; Sleep(50)) {
        // Cleared on each pass, so a failed read cannot leave content from an earlier pass behind.
        // If nothing changes within five seconds, the check below fails.
        later.clear();
        if (ReadSharedBlock(later) && later != first)
            break;
    }
    EXPECT_NE(first, later);
    EXPECT_NE(first.find("clock.time\x01"), std::string::npos) << Shown(first);
    // Figures a spreadsheet plots: bare numbers, the unit in the key.
    for (const char* key : {"clock.uptime_s", "memory.load_percent", "memory.total_mib", "memory.free_mib"}) {
        const std::size_t at = first.find(std::string("\r\n") + key + "\x01");
        ASSERT_NE(at, std::string::npos) << key << " in " << Shown(first);
        // The value starts after "\r\n", the key and 0x01, so 3 bytes plus the key's length: for
        // "memory.load_percent" (19 bytes) that is at + 22. On the last line without CR LF, end is
        // npos and the value runs to the end of the block.
        const std::size_t from = at + 3 + std::strlen(key), end = first.find("\r\n", from);
        const std::string value = first.substr(from, end - from);
        // Digits only, so a sign, a decimal point or a unit in the value fails the check.
        EXPECT_TRUE(!value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
            << key << ": \"" << value << "\"";
    }
    EXPECT_EQ(Finish(host), 0u);
}

} // namespace
