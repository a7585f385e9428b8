// ridava-dump's print when memory runs out, run in-process with allocation
// failure on demand: the copy of the block and its rendering each end it
// with 5 and "not enough memory for N bytes", and nothing on its output.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "model/view_text.h"
#include "tests/win/block.h"
#include "tests/win/fail_alloc.h"
#include "tools/dump_modes.h"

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
    const struct {
        const char* name;
        long failing_allocation; // 1: the copy of the block; 2: the rendering
        DisplayMode mode;
        bool status;
        std::string message;
    } cases[] = {
        {"the copy", 1, Grouped, false, "not enough memory for " + std::to_string(content.size()) + " bytes"},
        {"the grouped report", 2, Grouped, false, "not enough memory for "},
        {"the raw text", 2, Raw, false, "not enough memory for "},
        {"the status line", 2, Grouped, true, "not enough memory for "},
    };
    for (const auto& c : cases) {
        Capture out = CaptureStd(STD_OUTPUT_HANDLE, "out"), err = CaptureStd(STD_ERROR_HANDLE, "err");
        FailAllocationAfter(c.failing_allocation);
        const int code = Print(c.mode, c.status);
        FailAllocationAfter(0);
        const std::string printed = Release(out), errors = Release(err);
        EXPECT_EQ(code, kNoMemory) << c.name << ": " << errors;
        EXPECT_EQ(printed, "") << c.name;
        EXPECT_NE(errors.find("ridava-dump: " + c.message), std::string::npos) << c.name << ": " << errors;
    }
    // And with memory enough, the same print works.
    Capture out = CaptureStd(STD_OUTPUT_HANDLE, "out");
    EXPECT_EQ(Print(Grouped, false), kDone);
    EXPECT_NE(Release(out).find("key: vvv"), std::string::npos);
    CloseBlock(block);
}

} // namespace
