// ridava-dump run as its own process: what it prints is what a running
// Quillon.exe shows, its saved file publishes the same block again, its
// watch prints each change once, and every failure has its message, its
// exit code and leaves files as they were.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/read_shared_block.h"
#include "res/resource.h"
#include "tests/model/bytes.h"
#include "tests/win/block.h"
#include "tests/win/child.h"
#include "tests/win/files.h"
#include "tests/win/processes.h"

namespace {

struct Printed {
    DWORD code;
    std::string out;
    std::string err;
};

// ridava-dump run to its end; the test fails when it cannot be started or
// does not end by itself.
Printed Dump(const std::string& arguments)
{
    Child dump = Start(Beside("ridava-dump.exe"), arguments);
    Printed p{};
    if (!dump.process.hProcess) {
        ADD_FAILURE() << "ridava-dump " << arguments << ": not started, error " << dump.start_error;
        p.code = DWORD(-2);
        return p;
    }
    p.code = Finish(dump, &p.out, &p.err);
    if (p.code == DWORD(-1))
        ADD_FAILURE() << "ridava-dump " << arguments << ": did not end; printed " << p.out << p.err;
    return p;
}

// Waits up to ten seconds for the block to hold `content`.
bool BlockHolds(const std::string& content)
{
    for (const ULONGLONG deadline = GetTickCount64() + 10000; GetTickCount64() < deadline; Sleep(20)) {
        ByteString now;
        if (ReadSharedBlock(now) && now == content)
            return true;
    }
    return false;
}

std::string TempFolder(const char* name)
{
    char dir[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    const std::string folder = std::string(dir) + "quillon-dump-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

// The names in a folder, to see that nothing was left behind.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

void RemoveFolder(const std::string& folder)
{
    for (const std::string& name : FilesIn(folder)) {
        const std::string path = folder + "\\" + name;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileA(path.c_str()))
            RemoveDirectoryA(path.c_str());
    }
    RemoveDirectoryA(folder.c_str());
}

struct BlockCase {
    const char* name;
    std::uint32_t header; // 0: right for the content
    std::string content;
};

// Each block as Quillon.exe shows it (pane and status bar, in both modes)
// and as ridava-dump prints it.
TEST(RidavaDump, PrintsWhatQuillonShows)
{
    const BlockCase cases[] = {
        {"worked example", 0, Bytes("b.name␁Two␍␊a.name␁One␍␊a.age␁10␍␊")},
        {"Shift_JIS values", 0, Bytes("g.\x96\xbc\x91\x4f␁\x92\x6c\x82\xcd\x93\xfa\x96\x7b␍␊g.k␁\x83\x5c␍␊")},
        {"a NUL inside", 0, Bytes("a.k␁v␍␊␀b.k␁hidden␍␊")},
        {"lone CRs", 0, Bytes("a.k␁one␍two␍␊a.j␁␍␍␊")},
        {"0x01 inside a value", 0, Bytes("a.k␁x␁y␁z␍␊")},
        {"header of 4", 4, Bytes("a.k␁not declared␍␊")},
    };
    for (const BlockCase& c : cases) {
        const std::uint32_t header = c.header ? c.header : std::uint32_t(c.content.size() + 4);
        TestBlock block = CreateBlock(header, c.content, c.content.size() + 4);
        ASSERT_NE(block.view, nullptr) << c.name;

        Child viewer = StartWindowed(Beside("Quillon.exe"), "");
        EXPECT_NE(viewer.process.hProcess, nullptr) << c.name << ": not started, error " << viewer.start_error;
        if (viewer.process.hProcess)
            WaitForInputIdle(viewer.process.hProcess, 10000);
        HWND window = viewer.process.hProcess ? WaitForQuillonWindow(viewer.process.dwProcessId) : nullptr;
        EXPECT_NE(window, nullptr) << c.name;
        if (!window) {
            Finish(viewer);
            CloseBlock(block);
            continue;
        }
        HWND pane = FindWindowExA(window, nullptr, "EDIT", nullptr);
        HWND status = FindWindowExA(window, nullptr, "msctls_statusbar32", nullptr);
        const std::string grouped_pane = WindowText(pane);
        const std::string status_line = WindowText(status);
        SendMessageA(window, WM_COMMAND, CMD_RAW, 0);
        const std::string raw_pane = WindowText(pane);
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(Finish(viewer), 0u) << c.name;

        const Printed grouped = Dump(""), raw = Dump("--raw"), line = Dump("--status");
        if (header == 4) { // no content: Quillon shows nothing, the tool says so
            EXPECT_EQ(grouped_pane, "") << c.name;
            EXPECT_EQ(status_line, "Quillon") << c.name;
            for (const Printed* p : {&grouped, &raw, &line}) {
                EXPECT_EQ(p->code, 1u) << c.name;
                EXPECT_EQ(p->out, "") << c.name;
                EXPECT_NE(p->err.find("holds no content"), std::string::npos) << c.name << ": " << p->err;
            }
        } else {
            EXPECT_EQ(Shown(grouped.out), Shown(grouped_pane)) << c.name << ": grouped";
            EXPECT_EQ(Shown(raw.out), Shown(raw_pane)) << c.name << ": raw";
            EXPECT_EQ(line.out, status_line + "\r\n") << c.name << ": status";
            for (const Printed* p : {&grouped, &raw, &line}) {
                EXPECT_EQ(p->code, 0u) << c.name << ": " << p->err;
                EXPECT_EQ(p->err, "") << c.name << ": bytes pass as they are, with nothing to note";
            }
        }
        CloseBlock(block);
    }
}

TEST(RidavaDump, SavedFileRepublishesTheSameBlock)
{
    const std::string folder = TempFolder("save");
    const std::string first = folder + "\\first block.bin", second = folder + "\\second.bin";
    const std::string content = Bytes("b.k␁v␍␊␀after the NUL␁\x82\xa0␍lone CR␍␊a.");
    TestBlock block = CreateBlock(content);
    const Printed saved = Dump("--save \"" + first + "\"");
    CloseBlock(block);
    EXPECT_EQ(saved.code, 0u) << saved.err;
    EXPECT_EQ(saved.err, "");
    EXPECT_EQ(Shown(ReadFileBytes(first)), Shown(content));

    Child host = Start(Beside("ridava-host.exe"), "\"" + first + "\"");
    ASSERT_NE(host.process.hProcess, nullptr);
    EXPECT_TRUE(BlockHolds(content)) << "the host publishes the saved file";
    const Printed again = Dump("--save \"" + second + "\"");
    EXPECT_EQ(Finish(host), 0u);
    EXPECT_EQ(again.code, 0u) << again.err;
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(Shown(ReadFileBytes(second)), Shown(content)) << "saved, published and saved again";
    EXPECT_EQ(FilesIn(folder).size(), 2u) << "no temporary file is left";
    RemoveFolder(folder);
}

struct SaveCase {
    const char* name;
    const char* file;   // UTF-8, in the case's own folder
    bool relative;      // run in that folder and name FILE after "--"
    const char* before; // FILE before the save; nullptr for none
    std::string block;  // the block's content
    DWORD code;
    const char* err;   // all of stderr when the save succeeds, a part of it when it fails
    std::string after; // FILE after the save
};

TEST(RidavaDump, SaveReplacesFileOnlyWithAWholeSnapshot)
{
    const std::string content = Bytes("a.k␁new␍␊b.j␁\x82\xa0␍␊");
    const SaveCase cases[] = {
        {"over an existing FILE", "existing.bin", false, "old content, longer than the new one", content, 0, "",
         content},
        {"an empty block", "kept.bin", false, "kept", "", 1, "holds no content", "kept"},
        {"a non-ASCII name", "\xE3\x83\x96\xE3\x83\xAD\xE3\x83\x83\xE3\x82\xAF \xF0\x9F\x93\xA6.bin", false, nullptr,
         content, 0, "", content}, // ブロック 📦.bin
        {"a name that starts with -", "-x", true, "old", content, 0, "", content},
    };
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    for (const SaveCase& c : cases) {
        const std::string folder = TempFolder("save-cases");
        const std::string path = folder + "\\" + c.file;
        if (c.before)
            WriteFileBytes(path, c.before);
        TestBlock block = CreateBlock(c.block);
        Printed p{};
        if (c.relative) {
            SetCurrentDirectoryA(folder.c_str());
            p = Dump(std::string("--save -- ") + c.file);
            SetCurrentDirectoryA(previous);
        } else {
            p = Dump("--save \"" + path + "\"");
        }
        CloseBlock(block);
        EXPECT_EQ(p.code, c.code) << c.name << ": " << p.err;
        EXPECT_EQ(p.out, "") << c.name;
        if (c.code == 0) {
            EXPECT_EQ(p.err, c.err) << c.name;
        } else {
            EXPECT_NE(p.err.find(c.err), std::string::npos) << c.name << ": " << p.err;
        }
        EXPECT_EQ(Shown(ReadFileBytes(path)), Shown(c.after)) << c.name;
        EXPECT_EQ(FilesIn(folder).size(), 1u) << c.name << ": FILE alone, nothing beside it";
        DeleteFileW(Utf16(path).c_str());
        RemoveFolder(folder);
    }
}

// Saves running at once onto one FILE: each ends with 0, FILE holds the
// whole snapshot, and no temporary file is left. A save that renames its
// file over FILE while another still holds FILE open is refused by the
// system for a moment and tries again.
TEST(RidavaDump, SavesAtOnceEachLeaveOneWholeSnapshot)
{
    std::string content;
    for (int i = 0; content.size() < (4u << 20); ++i)
        content +=
            "group" + std::to_string(i % 97) + ".key" + std::to_string(i) + "\x01value " + std::to_string(i) + "\r\n";
    TestBlock block = CreateBlock(content);
    ASSERT_NE(block.view, nullptr);
    const std::string folder = TempFolder("saves-at-once");
    const std::string path = folder + "\\block.bin";
    for (int round = 0; round < 3; ++round) {
        Child saves[4];
        for (Child& save : saves)
            save = Start(Beside("ridava-dump.exe"), "--save \"" + path + "\"");
        for (Child& save : saves) {
            ASSERT_NE(save.process.hProcess, nullptr) << "round " << round;
            std::string out, err;
            EXPECT_EQ(Finish(save, &out, &err), 0u) << "round " << round << ": " << err;
        }
        const std::string saved = ReadFileBytes(path);
        EXPECT_TRUE(saved == content) << "round " << round << ": " << saved.size() << " bytes, not "
                                      << content.size();
        EXPECT_EQ(FilesIn(folder).size(), 1u) << "round " << round << ": no temporary file is left";
    }
    CloseBlock(block);
    RemoveFolder(folder);
}

// Whatever ends a save before its rename, the system removes its
// temporary file: here the save is killed while FILE, held open by the
// test, keeps it waiting to rename.
TEST(RidavaDump, AKilledSaveLeavesNoTemporaryFile)
{
    const std::string folder = TempFolder("killed-save");
    const std::string path = folder + "\\block.bin";
    WriteFileBytes(path, "kept");
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    TestBlock block = CreateBlock(Bytes("a.k␁v␍␊"));
    Child save = Start(Beside("ridava-dump.exe"), "--save \"" + path + "\"");
    ASSERT_NE(save.process.hProcess, nullptr);
    bool temporary_seen = false;
    for (const ULONGLONG deadline = GetTickCount64() + 10000; !temporary_seen && GetTickCount64() < deadline;
         Sleep(5))
        temporary_seen = FilesIn(folder).size() == 2;
    TerminateProcess(save.process.hProcess, 77);
    EXPECT_EQ(Finish(save), 77u);
    CloseHandle(held);
    CloseBlock(block);
    EXPECT_TRUE(temporary_seen) << "the save's temporary file beside FILE";
    std::vector<std::string> left = FilesIn(folder);
    for (const ULONGLONG deadline = GetTickCount64() + 5000; left.size() != 1 && GetTickCount64() < deadline;
         Sleep(20))
        left = FilesIn(folder);
    EXPECT_EQ(left, std::vector<std::string>{"block.bin"});
    EXPECT_EQ(ReadFileBytes(path), "kept");
    RemoveFolder(folder);
}

// A save whose temporary name is taken (a killed save's leftover, or a
// folder) takes the next name, and leaves what was in the way as it was;
// when every name is taken it fails, naming the file in the way. The save
// is started suspended, so that its process id is known before it runs.
TEST(RidavaDump, SaveGoesAroundWhatIsInTheWayOfItsTemporaryFile)
{
    const std::string content = Bytes("a.k␁saved␍␊");
    const struct {
        const char* name;
        int files;   // "FILE.ridava-dump-PID.tmp", then "-2" ... up to "-<files>"
        bool folder; // and a folder named as the next one
        DWORD code;
        std::string err; // all of standard error, or its start when the save fails
        std::string after;
    } cases[] = {
        {"a leftover and a folder", 1, true, 0, "", content},
        {"every name taken", 100, false, 3, "ridava-dump: cannot write ", "kept"},
    };
    for (const auto& c : cases) {
        const std::string folder = TempFolder("in-the-way");
        const std::string path = folder + "\\block.bin";
        WriteFileBytes(path, "kept");
        TestBlock block = CreateBlock(content);
        Child save = Start(Beside("ridava-dump.exe"), "--save \"" + path + "\"", CREATE_SUSPENDED);
        ASSERT_NE(save.process.hProcess, nullptr) << c.name << ": not started, error " << save.start_error;
        const std::string stem = path + ".ridava-dump-" + std::to_string(save.process.dwProcessId);
        const auto nth = [&](int n) { return stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".tmp"; };
        for (int n = 1; n <= c.files; ++n)
            WriteFileBytes(nth(n), "leftover " + std::to_string(n));
        if (c.folder)
            CreateDirectoryA(nth(c.files + 1).c_str(), nullptr);
        const std::size_t before = FilesIn(folder).size();
        ResumeThread(save.process.hThread);
        std::string out, err;
        EXPECT_EQ(Finish(save, &out, &err), c.code) << c.name << ": " << err;
        CloseBlock(block);
        EXPECT_EQ(out, "") << c.name;
        if (c.code == 0) {
            EXPECT_EQ(err, c.err) << c.name;
        } else {
            const std::string in_the_way = nth(c.files) + " is in the way";
            EXPECT_EQ(err.rfind(c.err + path + ": " + in_the_way, 0), 0u) << c.name << ": " << err;
        }
        EXPECT_EQ(Shown(ReadFileBytes(path)), Shown(c.after)) << c.name;
        for (int n = 1; n <= c.files; ++n)
            EXPECT_EQ(ReadFileBytes(nth(n)), "leftover " + std::to_string(n)) << c.name << ": " << nth(n);
        if (c.folder) {
            const DWORD attributes = GetFileAttributesA(nth(c.files + 1).c_str());
            EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << c.name;
        }
        EXPECT_EQ(FilesIn(folder).size(), before) << c.name << ": nothing left beside them";
        RemoveFolder(folder);
    }
}

std::size_t CountSeparators(const std::string& text)
{
    std::size_t n = 0;
    for (std::size_t at = text.find("--- "); at != std::string::npos; at = text.find("\r\n--- ", at + 1))
        ++n;
    return n;
}

// The block is rewritten three times (and each time once more with the same
// bytes) while the watch polls every 50 ms: one print for the first content
// and one per change. A closed output then ends the watch with 0.
TEST(RidavaDump, WatchPrintsEachChangeOnce)
{
    const std::string contents[] = {Bytes("a.k␁one␍␊"), Bytes("a.k␁two, longer␍␊"), Bytes("a.k␁3␍␊"),
                                    Bytes("b.k␁four␍␊")};
    const char* const shown[] = {"k: one\r\n", "k: two, longer\r\n", "k: 3\r\n", "id: b\r\nk: four\r\n"};
    TestBlock block = CreateBlock(std::uint32_t(contents[0].size() + 4), contents[0], 4096);
    Child watch = Start(Beside("ridava-dump.exe"), "--watch 0.05");
    ASSERT_NE(watch.process.hProcess, nullptr);
    std::string printed;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            WriteBlock(block, std::uint32_t(contents[i].size() + 4), contents[i]);
        EXPECT_TRUE(ReadUntil(watch.output, printed, shown[i])) << Shown(shown[i]) << " in " << Shown(printed);
        WriteBlock(block, std::uint32_t(contents[i].size() + 4), contents[i]); // the same bytes again
        Sleep(200); // four polls, to show that the same bytes print nothing
        ReadWhatIsThere(watch.output, printed);
        EXPECT_EQ(CountSeparators(printed), std::size_t(i + 1)) << Shown(printed);
    }
    const std::size_t line_end = printed.find("\r\n");
    ASSERT_NE(line_end, std::string::npos);
    EXPECT_EQ(printed.substr(0, 4), "--- ") << "the first line is the separator: " << Shown(printed);
    EXPECT_EQ(printed.substr(line_end - 4, 4), " ---") << Shown(printed.substr(0, line_end));

    CloseHandle(watch.output); // nobody reads any more ...
    watch.output = nullptr;
    const std::string last = Bytes("c.k␁five␍␊");
    WriteBlock(block, std::uint32_t(last.size() + 4), last); // ... which the next print finds
    std::string out, err;
    EXPECT_EQ(Finish(watch, &out, &err), 0u) << err;
    CloseBlock(block);
}

struct FailureCase {
    const char* name;
    std::string arguments;
    bool block;
    DWORD code;
    const char* message;
};

TEST(RidavaDump, FailuresSayWhyAndLeaveFilesAsTheyWere)
{
    const std::string folder = TempFolder("failures");
    const std::string existing = folder + "\\existing.bin";
    const std::string read_only = folder + "\\read-only.bin";
    const std::string sub = folder + "\\a folder";
    CreateDirectoryA(sub.c_str(), nullptr);
    WriteFileBytes(existing, "kept");
    WriteFileBytes(read_only, "kept too");
    SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_READONLY);
    const FailureCase cases[] = {
        {"no block", "", false, 1, "no block named \"Ridava\""},
        {"no block, raw", "--raw", false, 1, "no block named \"Ridava\""},
        {"no block, save over a file", "--save \"" + existing + "\"", false, 1, "no block named \"Ridava\""},
        {"unknown option", "--fast", true, 2, "unknown option \"--fast\""},
        {"an argument", "Ridava", true, 2, "unexpected argument"},
        {"two modes", "--raw --status", true, 2, "--raw cannot go with --status"},
        {"save without FILE", "--save", true, 2, "--save takes FILE"},
        {"watch without seconds", "--watch", true, 2, "--watch takes"},
        {"watch too often", "--watch 0.01", true, 2, "from 0.05"},
        {"watch, not a number", "--watch soon", true, 2, "from 0.05"},
        {"save to a folder", "--save \"" + sub + "\"", true, 3, "it is a folder"},
        {"save into a missing folder", "--save \"" + folder + "\\missing\\x.bin\"", true, 3, "cannot write"},
        // Windows' MoveFileEx refuses to replace a read-only file; Wine's
        // replaces it, so the tool checks the attribute itself.
        {"save over a read-only file", "--save \"" + read_only + "\"", true, 3, "it is read-only"},
    };
    for (const FailureCase& c : cases) {
        TestBlock block{};
        if (c.block)
            block = CreateBlock(Bytes("a.k␁v␍␊"));
        const Printed p = Dump(c.arguments);
        CloseBlock(block);
        EXPECT_EQ(p.code, c.code) << c.name << ": " << p.err;
        EXPECT_EQ(p.out, "") << c.name;
        EXPECT_NE(p.err.find(c.message), std::string::npos) << c.name << ": " << p.err;
        if (c.code == 2) {
            EXPECT_NE(p.err.find("usage: ridava-dump"), std::string::npos) << c.name << ": " << p.err;
        }
        EXPECT_EQ(ReadFileBytes(existing), "kept") << c.name;
        EXPECT_EQ(ReadFileBytes(read_only), "kept too") << c.name;
        EXPECT_EQ(FilesIn(folder).size(), 3u) << c.name << ": nothing written beside them";
        EXPECT_EQ(FilesIn(sub).size(), 0u) << c.name << ": nothing written in the folder";
    }
    const Printed help = Dump("--help");
    EXPECT_EQ(help.code, 0u);
    EXPECT_EQ(help.out.rfind("usage: ridava-dump", 0), 0u) << help.out;
    for (const char* code :
         {"0 printed or saved", "1 no block", "2 bad usage", "3 FILE or standard", "5 not enough", "6 the program has"})
        EXPECT_NE(help.out.find(code), std::string::npos) << code << " in " << help.out;
    EXPECT_EQ(help.err, "");
    SetFileAttributesA(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveFolder(folder);
}

} // namespace
