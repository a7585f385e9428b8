// ridava-dump's print when memory runs out, run in-process with allocation
// failure on demand: the copy of the block, its rendering (the report, the
// JSON, the values of --get) and the conversion of its text for the output
// each end it with 5 and "not enough memory for N bytes", and nothing on its
// output.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "model/decoder.h"
#include "model/view_text.h"
#include "tests/win/block.h"
#include "tests/win/fail_alloc.h"
#include "tools/console_frame.h"
#include "tools/dump_modes.h"
#include "tools/dump_scripts.h"

namespace {

// A file that takes the place of standard output or standard error.
struct Capture {
    DWORD which;
    HANDLE saved;
    HANDLE file;
    std::string path;
};

Capture CaptureStd(DWORD which, const char* name)
{
    char dir[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    Capture c{which, GetStdHandle(which), nullptr,
              std::string(dir) + "quillon-memory-" + std::to_string(GetCurrentProcessId()) + "-" + name};
    c.file = CreateFileA(c.path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    SetStdHandle(which, c.file);
    return c;
}

// Puts the standard handle back and returns what was written to it.
std::string Release(Capture& c)
{
    SetStdHandle(c.which, c.saved);
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    SetFilePointer(c.file, 0, nullptr, FILE_BEGIN);
    while (ReadFile(c.file, buffer, sizeof buffer, &got, nullptr) && got)
        text.append(buffer, got);
    CloseHandle(c.file);
    return text;
}

TEST(RidavaDumpMemory, CopyAndRenderingBeyondMemoryExitFive)
{
    const std::string content = "a.key\x01" + std::string(1000, 'v') + "\r\n";
    TestBlock block = CreateBlock(content);
    ASSERT_NE(block.view, nullptr);
    const std::vector<std::wstring> names = {L"a.key"};
    const std::string copy = "not enough memory for " + std::to_string(content.size()) + " bytes";
    const struct {
        const char* name;
        long failing_allocation; // 1: the copy of the block; 2: the rendering
        std::function<int()> print;
        std::string message;
    } cases[] = {
        {"the copy", 1, [] { return Print(Grouped, false); }, copy},
        {"the grouped report", 2, [] { return Print(Grouped, false); }, "not enough memory for "},
        {"the raw text", 2, [] { return Print(Raw, false); }, "not enough memory for "},
        {"the status line", 2, [] { return Print(Grouped, true); }, "not enough memory for "},
        {"the copy for --json", 1, [] { return PrintJson(false, 932); }, copy},
        {"the JSON table", 2, [] { return PrintJson(false, 932); }, "not enough memory for "},
        {"the JSON numbers", 2, [] { return PrintJson(true, 932); }, "not enough memory for "},
        {"the copy for --get", 1, [&] { return PrintValues(names, 932, false); }, copy},
        {"the values of --get", 2, [&] { return PrintValues(names, 932, false); }, "not enough memory for "},
        {"the JSON values of --get", 2, [&] { return PrintValues(names, 932, true); }, "not enough memory for "},
    };
    for (const auto& c : cases) {
        Capture out = CaptureStd(STD_OUTPUT_HANDLE, "out"), err = CaptureStd(STD_ERROR_HANDLE, "err");
        FailAllocationAfter(c.failing_allocation);
        const int code = c.print();
        FailAllocationAfter(0);
        const std::string printed = Release(out), errors = Release(err);
        EXPECT_EQ(code, kNoMemory) << c.name << ": " << errors;
        EXPECT_EQ(printed, "") << c.name;
        EXPECT_NE(errors.find("ridava-dump: " + c.message), std::string::npos) << c.name << ": " << errors;
    }
    // And with memory enough, the same prints work.
    Capture out = CaptureStd(STD_OUTPUT_HANDLE, "out");
    EXPECT_EQ(Print(Grouped, false), kDone);
    EXPECT_EQ(PrintJson(false, 932), kDone);
    EXPECT_EQ(PrintValues(names, 932, false), kDone);
    const std::string printed = Release(out);
    EXPECT_NE(printed.find("key: vvv"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\"key\":\"vvv"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\r\nvvv"), std::string::npos) << printed;
    CloseBlock(block);
}

// Text converted for the output (--utf8, --json, a console) needs memory of
// its own: when it has none, 5 and nothing written.
TEST(RidavaDumpMemory, ConversionForTheOutputBeyondMemoryExitsFive)
{
    std::string text = "k: ";
    for (int i = 0; i < 100; ++i)
        text += "\xE6\x97\xA5"; // beyond what a string holds without an allocation
    text += "\r\n";
    Capture out = CaptureStd(STD_OUTPUT_HANDLE, "out"), err = CaptureStd(STD_ERROR_HANDLE, "err");
    SetOutputText(kUtf8Decoder, true);
    FailAllocationAfter(1);
    const int failed = Output(text.data(), text.size());
    FailAllocationAfter(0);
    const int written = Output(text.data(), text.size());
    SetOutputText(kBytesDecoder, false); // bytes as they are again, for the tests after this one
    const std::string printed = Release(out), errors = Release(err);
    EXPECT_EQ(failed, kNoMemory) << errors;
    EXPECT_NE(errors.find("ridava-dump: not enough memory for " + std::to_string(text.size()) + " bytes"),
              std::string::npos)
        << errors;
    EXPECT_EQ(written, kDone) << errors;
    EXPECT_EQ(printed, text) << "only the second, whole";
}

} // namespace
