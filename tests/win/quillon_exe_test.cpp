// Quillon.exe as a user meets it: started as its own process, driven through
// messages and the keyboard from here. (Another process's menu cannot be
// read under Wine; the menu is checked in-process, in main_window_test.)
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "res/resource.h"
#include "tests/model/bytes.h"
#include "tests/win/block.h"
#include "tests/win/processes.h"

namespace {

struct Quillon {
    PROCESS_INFORMATION process;
    HWND window;
    HWND pane;
    HWND status;
};

Quillon StartQuillon()
{
    Quillon q{};
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    const std::string path = Beside("Quillon.exe");
    if (!CreateProcessA(path.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &q.process))
        return q;
    WaitForInputIdle(q.process.hProcess, 10000);
    q.window = WaitForQuillonWindow(q.process.dwProcessId);
    q.pane = FindWindowExA(q.window, nullptr, "EDIT", nullptr);
    q.status = FindWindowExA(q.window, nullptr, "msctls_statusbar32", nullptr);
    return q;
}

// Waits for the process to end; its exit code, or -1 when it did not end.
long WaitForExit(Quillon& q, DWORD ms = 10000)
{
    if (!q.process.hProcess)
        return -1;
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(q.process.hProcess, ms) == WAIT_OBJECT_0)
        GetExitCodeProcess(q.process.hProcess, &code);
    else
        TerminateProcess(q.process.hProcess, 99);
    CloseHandle(q.process.hProcess);
    CloseHandle(q.process.hThread);
    q.process = {};
    return long(code);
}

// Waits until the pane shows `expected` (keyboard input arrives later than
// sent messages); returns what it showed last.
std::string PaneAfterInput(const Quillon& q, const std::string& expected)
{
    std::string text;
    WaitUntil([&] { return (text = WindowText(q.pane)) == expected; });
    return text;
}

void Key(BYTE key, bool up)
{
    keybd_event(key, BYTE(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)), up ? KEYEVENTF_KEYUP : 0, 0);
}

void Chord(std::initializer_list<BYTE> keys)
{
    for (BYTE k : keys)
        Key(k, false);
    for (auto k = keys.end(); k != keys.begin();)
        Key(*--k, true);
}

const std::string kContent = Bytes("b.name␁Two␍␊a.name␁One␍␊a.age␁10␍␊␀");
const std::string kGrouped = Bytes("age: 10␍␊id: a␍␊name: One␍␊␍␊id: b␍␊name: Two␍␊");
const std::string kRaw = Bytes("b.name,Two␍␊a.name,One␍␊a.age,10␍␊");
const std::string kStatus = "Total 39 byte(s) / 34 byte(s) in use.";

class QuillonExe : public testing::Test {
protected:
    void TearDown() override
    {
        if (q.process.hProcess) {
            if (q.window)
                PostMessageA(q.window, WM_CLOSE, 0, 0);
            WaitForExit(q, q.window ? 10000 : 0); // without a window, stopped at once
        }
        CloseBlock(block);
    }
    Quillon q{};
    TestBlock block{};
};

TEST_F(QuillonExe, StartsWithoutBlockAsAnEmptyWindowAndClosesWithZero)
{
    q = StartQuillon();
    ASSERT_NE(q.window, nullptr) << Beside("Quillon.exe");
    ASSERT_NE(q.pane, nullptr);
    ASSERT_NE(q.status, nullptr);
    RECT r;
    GetWindowRect(q.window, &r);
    EXPECT_EQ(r.right - r.left, 480);
    EXPECT_EQ(r.bottom - r.top, 480);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(WindowText(q.window), "Quillon");
    EXPECT_EQ(WindowText(q.pane), "");
    EXPECT_EQ(WindowText(q.status), "Quillon");
    EXPECT_TRUE(IsWindowVisible(q.window));

    PostMessageA(q.window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(q), 0);
}

TEST_F(QuillonExe, ShowsTheBlockAndFollowsRawAndUpdate)
{
    block = CreateBlock(kContent);
    q = StartQuillon();
    ASSERT_NE(q.window, nullptr);
    EXPECT_EQ(Shown(WindowText(q.pane)), Shown(kGrouped)) << "at start";
    EXPECT_EQ(WindowText(q.status), kStatus) << "at start";

    SendMessageA(q.window, WM_COMMAND, CMD_RAW, 0);
    EXPECT_EQ(Shown(WindowText(q.pane)), Shown(kRaw)) << "raw";

    const std::string next = Bytes("z.k␁new␍␊");
    WriteBlock(block, std::uint32_t(next.size() + 4), next);
    SendMessageA(q.window, WM_COMMAND, CMD_UPDATE, 0);
    EXPECT_EQ(Shown(WindowText(q.pane)), Shown(Bytes("z.k,new␍␊"))) << "update in raw";
    EXPECT_EQ(WindowText(q.status), "Total 13 byte(s) / 9 byte(s) in use.") << "update in raw";

    SendMessageA(q.window, WM_COMMAND, CMD_RAW, 0);
    EXPECT_EQ(Shown(WindowText(q.pane)), Shown(Bytes("id: z␍␊k: new␍␊"))) << "back to grouped";

    CloseBlock(block);
    SendMessageA(q.window, WM_COMMAND, CMD_UPDATE, 0);
    SendMessageA(q.window, WM_COMMAND, CMD_RAW, 0);
    EXPECT_EQ(Shown(WindowText(q.pane)), Shown(Bytes("id: z␍␊k: new␍␊"))) << "block gone";
    EXPECT_EQ(WindowText(q.status), "Total 13 byte(s) / 9 byte(s) in use.") << "block gone";

    SendMessageA(q.window, WM_COMMAND, CMD_EXIT, 0);
    EXPECT_EQ(WaitForExit(q), 0) << "exit command";
}

TEST_F(QuillonExe, KeyboardReachesTheMenuButNotTheDeadAccelerators)
{
    block = CreateBlock(kContent);
    q = StartQuillon();
    ASSERT_NE(q.window, nullptr);
    ASSERT_EQ(WindowText(q.pane), kGrouped);
    SetForegroundWindow(q.window);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == q.window; })) << "no keyboard for the window";

    // Alt+"/" and Alt+"?" send a command nothing handles (each is checked on
    // its own in app_main_test): the block changes first, so that a refresh
    // either caused would show. Keys are taken in order, so once Alt+V has
    // opened the menu (which reads nothing either) they have been handled.
    const std::string next = Bytes("z.k␁new␍␊");
    WriteBlock(block, std::uint32_t(next.size() + 4), next);
    Chord({VK_MENU, VK_OEM_2});
    Chord({VK_MENU, VK_SHIFT, VK_OEM_2});
    Chord({VK_MENU, 'V'});
    ASSERT_TRUE(WaitUntil([&] { return InMenu(q.window); })) << "Alt+V opened no menu";
    EXPECT_EQ(Shown(WindowText(q.pane)), Shown(kGrouped)) << "after Alt+/ and Alt+?";
    EXPECT_EQ(WindowText(q.status), kStatus) << "after Alt+/ and Alt+?";
    EXPECT_TRUE(IsWindow(q.window));

    // R chooses RAW in the open view menu, which reads the block again.
    Chord({'R'});
    const std::string raw = Bytes("z.k,new␍␊");
    EXPECT_EQ(Shown(PaneAfterInput(q, raw)), Shown(raw)) << "Alt+V, R";
    EXPECT_EQ(WindowText(q.status), "Total 13 byte(s) / 9 byte(s) in use.") << "Alt+V, R";
    ASSERT_TRUE(WaitUntil([&] { return !InMenu(q.window); })) << "the menu stays open";

    // And Alt+F, X leaves.
    Chord({VK_MENU, 'F'});
    ASSERT_TRUE(WaitUntil([&] { return InMenu(q.window); })) << "Alt+F opened no menu";
    Chord({'X'});
    EXPECT_EQ(WaitForExit(q), 0) << "Alt+F, X";
}

} // namespace
