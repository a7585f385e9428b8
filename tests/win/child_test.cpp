// The test helpers that run programs: whatever a program does, they return
// within their deadline, and a crash in a test ends its run at once.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/win/child.h"
#include "tests/win/processes.h"

namespace {

ULONGLONG Since(ULONGLONG start)
{
    return GetTickCount64() - start;
}

// Assertions on failures cannot see a test's locals.
Child stuck;
DWORD stuck_code;
std::string stuck_printed;

TEST(Finish, AChildThatDoesNotEndFailsAtItsDeadlineWithWhatItPrinted)
{
    // Quillon.exe does not end when its input closes.
    stuck = Start(Beside("Quillon.exe"), "");
    ASSERT_NE(stuck.process.hProcess, nullptr);
    const HANDLE process = [] {
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), stuck.process.hProcess, GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        return copy;
    }();
    const ULONGLONG start = GetTickCount64();
    EXPECT_NONFATAL_FAILURE(stuck_code = Finish(stuck, &stuck_printed, nullptr, 2000), "did not end");
    EXPECT_LT(Since(start), 6000u);
    EXPECT_EQ(stuck_code, DWORD(-1));
    EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0) << "the child is stopped";
    CloseHandle(process);
}

// cmd.exe, with a command line.
Child Cmd(const std::string& line)
{
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    return Start(std::string(system) + "\\cmd.exe", "/c " + line);
}

std::string TempFile(const char* name, const std::string& bytes)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

// A child that writes more to its standard error than a pipe holds before
// it writes its output: both are read at once, so neither side waits.
TEST(Finish, ReadsOutputAndErrorsTogether)
{
    const std::string much(256 * 1024, 'e');
    const std::string path = TempFile("quillon-child-much.txt", much);
    struct Remove {
        const std::string& path;
        ~Remove() { DeleteFileA(path.c_str()); }
    } remove{path};
    Child child = Cmd("type \"" + path + "\" 1>&2 & echo done");
    ASSERT_NE(child.process.hProcess, nullptr);
    std::string out, err;
    EXPECT_EQ(Finish(child, &out, &err, 20000), 0u);
    EXPECT_EQ(err.size(), much.size());
    EXPECT_EQ(out, "done\r\n");
}

TEST(ReadUntil, ReturnsWhatCameOnceTheConditionHoldsOrAtItsDeadline)
{
    Child child = Start(Beside("Quillon.exe"), ""); // prints nothing, never ends
    ASSERT_NE(child.process.hProcess, nullptr);
    std::string out, err;
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(ReadUntil(child, out, err, [](const std::string& s) { return !s.empty(); }, 500));
    EXPECT_GE(Since(start), 500u);
    EXPECT_LT(Since(start), 3000u);
    EXPECT_EQ(out, "");

    Child echo = Cmd("echo one&echo two");
    ASSERT_NE(echo.process.hProcess, nullptr);
    EXPECT_TRUE(ReadUntil(echo, out, err, [](const std::string& s) { return s.find("two\r\n") != s.npos; }));
    EXPECT_EQ(out, "one\r\ntwo\r\n");
    EXPECT_EQ(Finish(echo), 0u);
}

// Run only by the test below, in a process of its own.
TEST(TestMain, DISABLED_Crashes)
{
    *static_cast<volatile int*>(nullptr) = 1;
}

TEST(TestMain, ACrashEndsTheRunAtOnceWithTheExceptionAndTheTest)
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    Child run = Start(self, "--gtest_also_run_disabled_tests --gtest_filter=TestMain.DISABLED_Crashes");
    ASSERT_NE(run.process.hProcess, nullptr);
    const ULONGLONG start = GetTickCount64();
    std::string out, err;
    const DWORD code = Finish(run, &out, &err, 30000);
    EXPECT_LT(Since(start), 10000u);
    EXPECT_NE(code, 0u);
    EXPECT_NE(code, DWORD(-1)) << "it ended by itself";
    EXPECT_NE(err.find("crash: exception 0xC0000005"), std::string::npos) << err;
    EXPECT_NE(err.find("TestMain.DISABLED_Crashes"), std::string::npos) << err;
}

} // namespace
