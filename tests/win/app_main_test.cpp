// AppMain itself, run on this test's thread with its message loop and its
// accelerators, while a second thread drives it through the keyboard; and
// the accelerator table that the built program carries.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "res/resource.h"
#include "tests/model/bytes.h"
#include "tests/win/block.h"
#include "tests/win/processes.h"
#include "ui/app_main.h"
#include "ui/main_window.h"
#include "ui/refresh_view.h"

namespace {

// What the loop's thread has taken from its queue: the message that says
// its loop runs, key releases of Alt, and the last character message.
constexpr UINT kLoopRuns = WM_APP + 1;
std::atomic<bool> loop_runs{false};
std::atomic<int> alt_releases{0};
std::atomic<int> last_char{0};

LRESULT CALLBACK NoteKeys(int code, WPARAM wParam, LPARAM lParam)
{
    const MSG* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        if (message->message == kLoopRuns && !message->hwnd)
            loop_runs = true;
        if ((message->message == WM_KEYUP || message->message == WM_SYSKEYUP) && message->wParam == VK_MENU)
            ++alt_releases;
        if (message->message == WM_CHAR || message->message == WM_SYSCHAR)
            last_char = int(message->wParam);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

HWND OwnMainWindow(DWORD thread)
{
    struct Search {
        HWND found = nullptr;
    } search;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM lParam) -> BOOL {
            char name[32] = {};
            GetClassNameA(window, name, sizeof name);
            if (std::string(name) != "QUILLON")
                return TRUE;
            reinterpret_cast<Search*>(lParam)->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Runs AppMain on this thread; `drive` runs on another once AppMain's loop
// takes messages (the window is made then), and the window is closed after
// it. AppMain's exit code.
int RunAppMain(const std::function<void(HWND)>& drive)
{
    const DWORD loop_thread = GetCurrentThreadId();
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, NoteKeys, nullptr, loop_thread);
    loop_runs = false;
    PostThreadMessageA(loop_thread, kLoopRuns, 0, 0); // the first message the loop takes
    std::thread driver([&] {
        HWND window = nullptr;
        if (WaitUntil([&] { return loop_runs.load(); }) && (window = OwnMainWindow(loop_thread)))
            drive(window);
        else
            ADD_FAILURE() << "no main window, or its loop did not start";
        // Whatever the checks said, the loop is ended.
        if (window && IsWindow(window))
            PostMessageA(window, WM_CLOSE, 0, 0);
    });
    const int code = AppMain(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
    driver.join();
    UnhookWindowsHookEx(hook);
    StatusBar = TextPane = nullptr;
    PaneFont = nullptr;
    ViewMode = Grouped;
    return code;
}

void Key(BYTE key, bool up)
{
    keybd_event(key, BYTE(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)), up ? KEYEVENTF_KEYUP : 0, 0);
}

// Presses the keys in order and releases them in reverse; returns once the
// loop has handled all of it (Alt, pressed first, is released last).
void Chord(HWND window, std::initializer_list<BYTE> keys)
{
    const int releases = alt_releases;
    for (BYTE k : keys)
        Key(k, false);
    for (auto k = keys.end(); k != keys.begin();)
        Key(*--k, true);
    EXPECT_TRUE(WaitUntil([&] { return alt_releases > releases; })) << "the keys did not reach the loop";
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer); // handled after them
}

std::string Text(HWND window)
{
    char buffer[4096] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

bool RawChecked(HWND window)
{
    return GetMenuState(GetMenu(window), CMD_RAW, MF_BYCOMMAND) & MF_CHECKED;
}

const std::string kFirst = Bytes("a.k␁one␍␊");
const std::string kSecond = Bytes("b.k␁two, longer␍␊");

class AppMainRun : public testing::Test {
protected:
    void TearDown() override { CloseBlock(block); }
    TestBlock block{};
};

// Each accelerator on its own, the block changed before it: neither reads
// the block nor moves the check mark; nor does opening the view menu; its
// RAW, reached the same way, does.
TEST_F(AppMainRun, EachAcceleratorDoesNothing)
{
    block = CreateBlock(std::uint32_t(kFirst.size() + 4), kFirst, 4096);
    const int code = RunAppMain([&](HWND window) {
        SetForegroundWindow(window);
        ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == window; })) << "no keyboard for the window";
        ASSERT_EQ(Shown(Text(TextPane)), Shown("id: a\r\nk: one\r\n"));
        WriteBlock(block, std::uint32_t(kSecond.size() + 4), kSecond);
        const struct {
            const char* name;
            std::initializer_list<BYTE> keys;
            char sent;
        } presses[] = {{"Alt+/", {VK_MENU, VK_OEM_2}, '/'}, {"Alt+?", {VK_MENU, VK_SHIFT, VK_OEM_2}, '?'}};
        for (const auto& press : presses) {
            last_char = 0;
            Chord(window, press.keys);
            EXPECT_EQ(last_char, press.sent) << press.name << ": the character the accelerator answers to";
            EXPECT_TRUE(IsWindow(window)) << press.name;
            EXPECT_EQ(Shown(Text(TextPane)), Shown("id: a\r\nk: one\r\n")) << press.name;
            EXPECT_EQ(Text(StatusBar), "Total 13 byte(s) / 9 byte(s) in use.") << press.name;
            EXPECT_FALSE(RawChecked(window)) << press.name;
            EXPECT_EQ(ViewMode, Grouped) << press.name;
        }
        // Alt+V opens the view menu, which does not read the block either;
        // R then chooses RAW, which does.
        Chord(window, {VK_MENU, 'V'});
        EXPECT_TRUE(WaitUntil([&] { return InMenu(window); })) << "Alt+V opened no menu";
        EXPECT_EQ(Shown(Text(TextPane)), Shown("id: a\r\nk: one\r\n")) << "the view menu open";
        EXPECT_EQ(Text(StatusBar), "Total 13 byte(s) / 9 byte(s) in use.") << "the view menu open";
        Key('R', false);
        Key('R', true);
        EXPECT_TRUE(WaitUntil([&] { return Text(TextPane) == "b.k,two, longer\r\n"; })) << Shown(Text(TextPane));
        EXPECT_TRUE(RawChecked(window));
    });
    EXPECT_EQ(code, 0);
}

// The font lives as long as the window and goes with the program's end.
TEST_F(AppMainRun, TheFontIsDeletedWhenTheProgramEnds)
{
    HFONT font = nullptr;
    const int code = RunAppMain([&](HWND) {
        font = PaneFont;
        EXPECT_EQ(GetObjectType(font), DWORD(OBJ_FONT)) << "while the window is open";
    });
    EXPECT_EQ(code, 0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(GetObjectType(font), 0u) << "after the end";
}

// The accelerator table as the built program carries it.
TEST(QuillonAccelerators, TwoAltCharactersSendingTheUnhandledCommand)
{
    HMODULE program = LoadLibraryExA(Beside("Quillon.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr) << Beside("Quillon.exe");
    HACCEL table = LoadAcceleratorsA(program, MAKEINTRESOURCEA(109));
    ASSERT_NE(table, nullptr);
    ACCEL entries[8] = {};
    const int count = CopyAcceleratorTableA(table, entries, 8);
    const ACCEL expected[] = {{FALT | FNOINVERT, '/', 104}, {FALT | FNOINVERT, '?', 104}};
    ASSERT_EQ(count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(entries[i].fVirt, expected[i].fVirt) << "entry " << i;
        EXPECT_EQ(entries[i].key, expected[i].key) << "entry " << i;
        EXPECT_EQ(entries[i].cmd, expected[i].cmd) << "entry " << i;
    }
    DestroyAcceleratorTable(table);
    FreeLibrary(program);
}

} // namespace
