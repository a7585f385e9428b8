// The main window, created in this process the way AppMain creates it.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "res/resource.h"
#include "tests/model/bytes.h"
#include "tests/win/block.h"
#include "tests/win/main_window_fixture.h"
#include "tests/win/wine.h"
#include "ui/main_window.h"
#include "ui/refresh_view.h"

namespace {

// Converts NUL-terminated UTF-16 text to UTF-8, used only to print the pane's text when a
// comparison fails; the -1 length makes the conversion include the terminator, so the result ends
// where the text does.
std::string Utf8Of(const wchar_t* text)
{
    char buffer[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

// Reads a menu item's label by position in UTF-16, so the Japanese labels compare exactly whatever
// the code page; the table below expects an empty string for the separator.
std::wstring MenuText(HMENU menu, UINT position)
{
    wchar_t buffer[100] = {};
    GetMenuStringW(menu, position, buffer, 100, MF_BYPOSITION);
    return buffer;
}

using MainWindowTest = MainWindowFixture;

// Sentinel for Item::wine_state meaning Wine must report the same bits as Windows; the loop
// substitutes item.state whenever it sees this value.
constexpr UINT kSameOnWine = ~0u;

// The fixture creates no block, so the window shows only what the resources and creation give it:
// the loaded title and class name, an empty pane, and the title repeated in the status bar.
TEST_F(MainWindowTest, StartsWithoutBlockAsAnEmptyWindow)
{
    EXPECT_STREQ(WindowTitle, "Quillon");
    EXPECT_STREQ(WindowClassName, "QUILLON");
    EXPECT_EQ(TextOf(window), "Quillon");
    RECT r;
    GetWindowRect(window, &r);
    // GetWindowRect measures the outer frame, so 480 by 480 includes the caption, menu and
    // borders, not just the client area.
    EXPECT_EQ(r.right - r.left, 480);
    EXPECT_EQ(r.bottom - r.top, 480);
    EXPECT_EQ(TextOf(TextPane), "");
    EXPECT_EQ(TextOf(StatusBar), "Quillon");
    EXPECT_EQ(GetParent(TextPane), window);
    EXPECT_EQ(GetParent(StatusBar), window);
    EXPECT_EQ(ViewMode, Grouped);
}

TEST_F(MainWindowTest, MenuHoldsTheJapaneseItems)
{
    HMENU menu = GetMenu(window);
    ASSERT_NE(menu, nullptr);
    // Three entries on the bar: two pop-ups and the help item, which is a plain command rather
    // than a pop-up.
    ASSERT_EQ(GetMenuItemCount(menu), 3);

    struct Item {
        int top;           // position in the menu bar
        int position;      // position in its pop-up, -1 for the bar item itself
        const wchar_t* text;
        UINT id;           // 0 for a pop-up or separator
        UINT state;        // MF_GRAYED, MF_CHECKED, MF_SEPARATOR bits expected
        UINT wine_state = kSameOnWine; // Wine's own bits, where they differ
    } const items[] = {
        {0, -1, L"ファイル(&F)", 0, 0},
        {0, 0, L"終了(&X)", CMD_EXIT, 0},
        {1, -1, L"表示(&V)", 0, 0},
        {1, 0, L"RAW(&R)", CMD_RAW, 0},
        // Windows documents no state for a separator; Wine reports it greyed.
        {1, 1, L"", 0, MF_SEPARATOR, MF_SEPARATOR | MF_GRAYED},
        {1, 2, L"更新(&U)", CMD_UPDATE, 0},
        {2, -1, L"ヘルプ(&H)", CMD_HELP, MF_GRAYED},
    };
    for (const Item& item : items) {
        const std::string row = "menu " + std::to_string(item.top) + "/" + std::to_string(item.position);
        // A bar item is looked up in the bar itself at its top position; a pop-up item is looked
        // up in the sub-menu under that top position.
        HMENU owner = item.position < 0 ? menu : GetSubMenu(menu, item.top);
        const UINT position = UINT(item.position < 0 ? item.top : item.position);
        ASSERT_NE(owner, nullptr) << row;
        EXPECT_TRUE(MenuText(owner, position) == item.text) << row;
        if (item.id) {
            EXPECT_EQ(GetMenuItemID(owner, int(position)), item.id) << row;
        }
        const UINT state = GetMenuState(owner, position, MF_BYPOSITION);
        // Wine's bits are used only when the row sets them and the run is under Wine; otherwise
        // the Windows bits are expected.
        const UINT expected = OnThisPlatform(item.state, item.wine_state == kSameOnWine ? item.state : item.wine_state);
        // For a pop-up, GetMenuState also carries MF_POPUP and the item count in its high byte, so
        // masking keeps only the three bits the table describes.
        EXPECT_EQ(state & (MF_GRAYED | MF_CHECKED | MF_SEPARATOR), expected) << row << " on " << ThisPlatform();
    }
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 1);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 1)), 3);
    // GetSubMenu returns null for an item with no pop-up, which confirms help is a command on the
    // bar itself.
    EXPECT_EQ(GetSubMenu(menu, 2), nullptr) << "help has no pop-up";
}

TEST_F(MainWindowTest, RawCheckMarkFollowsTheMode)
{
    // The block is created after the window has made its start-up refresh, so the pane stays empty
    // until the first toggle reads it.
    block = CreateBlock(Bytes("g.k␁v␍␊"));
    HMENU menu = GetMenu(window);
    const struct {
        DisplayMode mode;
        bool checked;
        const char* pane;
    } steps[] = {{Raw, true, "g.k,v\r\n"}, {Grouped, false, "id: g\r\nk: v\r\n"}, {Raw, true, "g.k,v\r\n"},
                 {Grouped, false, "id: g\r\nk: v\r\n"}};
    EXPECT_FALSE(GetMenuState(menu, CMD_RAW, MF_BYCOMMAND) & MF_CHECKED) << "at start";
    int step = 0;
    for (const auto& s : steps) {
        // Each CMD_RAW flips the mode and re-reads the block: Raw shows the entry as written with
        // the separator as a comma, Grouped shows an id line and then key: value.
        EXPECT_EQ(SendMessageA(window, WM_COMMAND, CMD_RAW, 0), 0);
        EXPECT_EQ(ViewMode, s.mode) << "toggle " << step;
        EXPECT_EQ(bool(GetMenuState(menu, CMD_RAW, MF_BYCOMMAND) & MF_CHECKED), s.checked) << "toggle " << step;
        EXPECT_EQ(Shown(TextOf(TextPane)), Shown(s.pane)) << "toggle " << step;
        ++step;
    }
}

TEST_F(MainWindowTest, RawWithoutBlockMovesOnlyTheCheckMark)
{
    HMENU menu = GetMenu(window);
    // With no block, the toggle still moves the check mark but the read finds nothing, so the pane
    // and status bar keep their start-up text.
    SendMessageA(window, WM_COMMAND, CMD_RAW, 0);
    EXPECT_TRUE(GetMenuState(menu, CMD_RAW, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(TextOf(TextPane), "");
    EXPECT_EQ(TextOf(StatusBar), "Quillon");
}

TEST_F(MainWindowTest, UpdateShowsTheBlockAndOtherCommandsGoToDefault)
{
    block = CreateBlock(Bytes("g.k␁v␍␊"));
    // The handled command returns 0, and Update reads the block at once into both the pane and the
    // status bar.
    EXPECT_EQ(SendMessageA(window, WM_COMMAND, CMD_UPDATE, 0), 0);
    EXPECT_EQ(Shown(TextOf(TextPane)), Shown("id: g\r\nk: v\r\n"));
    EXPECT_EQ(TextOf(StatusBar), "Total 11 byte(s) / 7 byte(s) in use.");
    // The accelerators' command and an accelerator-origin Update.
    EXPECT_EQ(SendMessageA(window, WM_COMMAND, CMD_ACCELERATOR, 0), 0);
    // The entry is rewritten with header 11 so that only the pane's text, not the status line,
    // tells the old read from the new one.
    WriteBlock(block, 11, Bytes("h.k␁w␍␊"));
    // A notification code of 1 in the high word is how an accelerator sends its command; the
    // window must still treat the low word as Update.
    EXPECT_EQ(SendMessageA(window, WM_COMMAND, MAKEWPARAM(CMD_UPDATE, 1), 0), 0);
    EXPECT_EQ(Shown(TextOf(TextPane)), Shown("id: h\r\nk: w\r\n"));
}

// Commands the window does not handle: the menu's greyed help item, the
// accelerators' command, a pane notification (control id 0), ids between
// and beyond the handled ones. None reads the block, moves the check mark
// or ends the window.
TEST_F(MainWindowTest, OtherCommandsChangeNothingShown)
{
    // Header 11 over a 4096-byte mapping, so the rewrite below stays inside the view and keeps the
    // same status line.
    block = CreateBlock(std::uint32_t(11), Bytes("g.k␁v␍␊"), 4096);
    SendMessageA(window, WM_COMMAND, CMD_UPDATE, 0);
    ASSERT_EQ(Shown(TextOf(TextPane)), Shown("id: g\r\nk: v\r\n"));
    // The block now holds h and w, so any command below that re-read it would change the pane away
    // from g and v.
    WriteBlock(block, 11, Bytes("h.k␁w␍␊"));
    // MAKEWPARAM(0, EN_SETFOCUS) mimics a notification from a child edit control with id 0; the
    // bare 0 is the same id with no notification code.
    const WPARAM commands[] = {CMD_ACCELERATOR, CMD_HELP, MAKEWPARAM(0, EN_SETFOCUS), 0, 106, 32772, 32774};
    for (WPARAM command : commands) {
        SendMessageA(window, WM_COMMAND, command, 0);
        // Labels each failure with the command id and notification code split back out of wParam.
        const std::string row = "command " + std::to_string(LOWORD(command)) + "/" + std::to_string(HIWORD(command));
        ASSERT_TRUE(IsWindow(window)) << row;
        EXPECT_EQ(Shown(TextOf(TextPane)), Shown("id: g\r\nk: v\r\n")) << row;
        EXPECT_EQ(TextOf(StatusBar), "Total 11 byte(s) / 7 byte(s) in use.") << row;
        EXPECT_EQ(ViewMode, Grouped) << row;
        EXPECT_FALSE(GetMenuState(GetMenu(window), CMD_RAW, MF_BYCOMMAND) & MF_CHECKED) << row;
    }
}

// The block is read at start-up, on Update and on RAW only: whatever else
// the window goes through leaves the pane and the status bar as they were.
TEST_F(MainWindowTest, NothingButUpdateAndRawReadsTheBlock)
{
    block = CreateBlock(std::uint32_t(11), Bytes("g.k␁v␍␊"), 4096);
    SendMessageA(window, WM_COMMAND, CMD_UPDATE, 0);
    ASSERT_EQ(Shown(TextOf(TextPane)), Shown("id: g\r\nk: v\r\n"));
    // From here the block differs from what is shown, so any event below that read it would change
    // the pane to h and w.
    WriteBlock(block, 11, Bytes("h.k␁w␍␊"));
    HMENU menu = GetMenu(window);
    const struct {
        const char* name;
        // A plain function pointer, so each lambda captures nothing and receives the window and
        // menu as arguments.
        void (*act)(HWND window, HMENU menu);
    } events[] = {
        {"resize", [](HWND w, HMENU) { SetWindowPos(w, nullptr, 0, 0, 600, 300, SWP_NOMOVE | SWP_NOZORDER); }},
        {"minimise and restore",
         [](HWND w, HMENU) {
             ShowWindow(w, SW_MINIMIZE);
             ShowWindow(w, SW_RESTORE);
         }},
        {"repaint",
         [](HWND w, HMENU) {
             RedrawWindow(w, nullptr, nullptr,
                          RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
         }},
        {"activation",
         [](HWND w, HMENU) {
             SendMessageA(w, WM_ACTIVATEAPP, TRUE, 0);
             SendMessageA(w, WM_NCACTIVATE, TRUE, 0);
             SendMessageA(w, WM_ACTIVATE, WA_CLICKACTIVE, 0);
             // Moves focus to the window and then into the pane, so focus changes reach both the
             // main window and its child.
             SetActiveWindow(w);
             SetFocus(w);
             SetFocus(TextPane);
         }},
        {"a menu opened and closed",
         [](HWND w, HMENU m) {
             // Replays the messages of a menu being used without choosing anything: enter the
             // loop, initialise the bar and both pop-ups, hover Update, close its pop-up and
             // leave.
             SendMessageA(w, WM_ENTERMENULOOP, FALSE, 0);
             SendMessageA(w, WM_INITMENU, reinterpret_cast<WPARAM>(m), 0);
             for (int i = 0; i < 2; ++i) {
                 SendMessageA(w, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(m, i)), i);
                 SendMessageA(w, WM_MENUSELECT, MAKEWPARAM(i, MF_POPUP), reinterpret_cast<LPARAM>(m));
             }
             SendMessageA(w, WM_MENUSELECT, MAKEWPARAM(CMD_UPDATE, 0), reinterpret_cast<LPARAM>(GetSubMenu(m, 1)));
             SendMessageA(w, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(GetSubMenu(m, 1)), 0);
             // A WM_MENUSELECT with flags 0xFFFF and no menu handle is the platform's signal that
             // the menu has closed.
             SendMessageA(w, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
             SendMessageA(w, WM_EXITMENULOOP, FALSE, 0);
         }},
    };
    for (const auto& event : events) {
        event.act(window, menu);
        // Handles whatever the event posted before the pane is checked, so a read deferred through
        // the queue would still be caught.
        PumpMessages();
        EXPECT_EQ(Shown(TextOf(TextPane)), Shown("id: g\r\nk: v\r\n")) << event.name;
        EXPECT_EQ(TextOf(StatusBar), "Total 11 byte(s) / 7 byte(s) in use.") << event.name;
    }
    // The final Update shows the rewrite was there to be read all along, so the unchanged pane
    // above came from nothing reading the block.
    SendMessageA(window, WM_COMMAND, CMD_UPDATE, 0);
    EXPECT_EQ(Shown(TextOf(TextPane)), Shown("id: h\r\nk: w\r\n")) << "Update reads it";
}

// Pane from the top-left to StatusBarHeight above the client's bottom; the
// status bar along the bottom, full width.
void ExpectLayout(HWND window, const std::string& row)
{
    RECT client, pane, bar;
    GetClientRect(window, &client);
    GetWindowRect(TextPane, &pane);
    GetWindowRect(StatusBar, &bar);
    // Converts both corners of each screen rectangle into the main window's client coordinates,
    // the frame GetClientRect uses.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&pane), 2);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bar), 2);
    EXPECT_EQ(pane.left, 0) << row;
    EXPECT_EQ(pane.top, 0) << row;
    EXPECT_EQ(pane.right, client.right) << row;
    // The pane ends exactly where the status bar begins: a 400-pixel client with a 22-pixel bar
    // would put the pane's bottom at 378.
    EXPECT_EQ(pane.bottom, client.bottom - StatusBarHeight) << row;
    EXPECT_EQ(bar.bottom, client.bottom) << row;
    EXPECT_EQ(bar.left, 0) << row;
    EXPECT_EQ(bar.right, client.right) << row;
    EXPECT_EQ(bar.bottom - bar.top, StatusBarHeight) << row;
}

TEST_F(MainWindowTest, LayoutFollowsEveryResize)
{
    EXPECT_GT(StatusBarHeight, 0);
    ExpectLayout(window, "as created");
    // Sizes both larger and smaller than the start, ending back at 480 by 480.
    const SIZE sizes[] = {{640, 400}, {200, 150}, {1000, 700}, {480, 480}};
    for (const SIZE& size : sizes) {
        SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        PumpMessages();
        ExpectLayout(window, std::to_string(size.cx) + "x" + std::to_string(size.cy));
    }

    // A minimised window has an empty client area, so the resize handler is asked to lay out zero
    // height.
    ShowWindow(window, SW_MINIMIZE);
    PumpMessages();
    RECT client, pane;
    GetClientRect(window, &client);
    GetWindowRect(TextPane, &pane);
    EXPECT_EQ(client.bottom, 0) << "minimised";
    // The handler asks for a height of -StatusBarHeight; the platform
    // makes that an empty pane.
    EXPECT_EQ(pane.bottom - pane.top, 0) << "minimised";

    ShowWindow(window, SW_RESTORE);
    PumpMessages();
    ExpectLayout(window, "restored");
}

TEST_F(MainWindowTest, PaneHasTheStylesFontMarginsAndWhiteBrush)
{
    const DWORD style = DWORD(GetWindowLongA(TextPane, GWL_STYLE));
    // Only the mask is compared, so every one of these style bits must be set while any others may
    // be too.
    EXPECT_EQ(style & 0x503018C4u, 0x503018C4u);
    EXPECT_TRUE(GetWindowLongA(TextPane, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    char pane_class[16] = {};
    GetClassNameA(TextPane, pane_class, sizeof pane_class);
    EXPECT_STREQ(pane_class, "Edit");

    ASSERT_NE(PaneFont, nullptr);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(TextPane, WM_GETFONT, 0, 0)), PaneFont);
    LOGFONTA font = {};
    // GetObjectA returns the number of bytes copied, so a full LOGFONTA confirms PaneFont is a
    // font handle.
    ASSERT_EQ(GetObjectA(PaneFont, sizeof font, &font), int(sizeof font));
    EXPECT_EQ(font.lfHeight, 12);
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfItalic | font.lfUnderline | font.lfStrikeOut, 0);
    EXPECT_EQ(font.lfCharSet, 128);
    EXPECT_EQ(font.lfOutPrecision, 4);
    EXPECT_EQ(font.lfClipPrecision, 0);
    EXPECT_EQ(font.lfQuality, 0);
    EXPECT_EQ(font.lfPitchAndFamily, 0x32);
    // The face name is compared as the raw code-page bytes the A call returns, not as converted
    // text.
    EXPECT_STREQ(font.lfFaceName, "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E");

    // The left margin is set; the right one stays as the control made it
    // for this font, which a twin of the pane, given only the font, shows.
    const LRESULT margins = SendMessageA(TextPane, EM_GETMARGINS, 0, 0);
    EXPECT_EQ(LOWORD(margins), 5);
    // The twin gets the pane's style and font but no margin message, so its right margin is the
    // edit control's own default for that font.
    HWND twin = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", nullptr, style, 0, 0, 100, 100, window, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(twin, nullptr);
    SendMessageA(twin, WM_SETFONT, reinterpret_cast<WPARAM>(PaneFont), TRUE);
    const LRESULT made = SendMessageA(twin, EM_GETMARGINS, 0, 0);
    DestroyWindow(twin);
    EXPECT_EQ(HIWORD(margins), HIWORD(made)) << "right margin";

    HDC dc = GetDC(TextPane);
    // The window answers WM_CTLCOLORSTATIC for the pane with the stock white brush.
    EXPECT_EQ(SendMessageA(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(TextPane)),
              reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(TextPane, dc);
    // A nonzero reply to WM_ERASEBKGND tells the system the background counts as erased, so the
    // default erase does not run behind the children.
    EXPECT_EQ(SendMessageA(window, WM_ERASEBKGND, 0, 0), 1);
}

// Where the code page is Shift_JIS (932), the pane holds the block's
// Shift_JIS values as the characters they spell, also those whose second
// byte is a backslash (表, ソ) and the half-width kana.
TEST_F(MainWindowTest, ShiftJisValuesReadBackAsTheirCharacters)
{
    // QUILLON_EXPECT_ACP, when set, makes a run meant for a given code page fail on the wrong one
    // instead of skipping the test.
    if (const char* code_page = std::getenv("QUILLON_EXPECT_ACP")) {
        ASSERT_EQ(GetACP(), UINT(std::atoi(code_page))) << "this run's code page";
    }
    if (GetACP() != 932)
        GTEST_SKIP() << "runs where the code page is 932 (main_window_win_tests_932)";
    // 日本語 表示 ソフト ｶﾅ
    const std::string value = "\x93\xFA\x96\x7B\x8C\xEA \x95\x5C\x8E\xA6 \x83\x5C\x83\x74\x83\x67 \xB6\xC5";
    // The value sits in one entry, so the grouped pane shows it on the line after id.
    block = CreateBlock("g.k\x01" + value + "\r\n");
    SendMessageA(window, WM_COMMAND, CMD_UPDATE, 0);
    wchar_t text[256] = {};
    // SendMessageW reads the characters the edit control holds as UTF-16, free of the code-page
    // conversion that TextOf goes through.
    SendMessageW(TextPane, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    EXPECT_TRUE(std::wstring(text) == L"id: g\r\nk: \u65E5\u672C\u8A9E \u8868\u793A \u30BD\u30D5\u30C8 \uFF76\uFF85\r\n")
        << "the pane's UTF-16 text, as UTF-8: " << Utf8Of(text);
    // Reading back through the A call must give the very same Shift_JIS bytes, trail bytes equal
    // to a backslash included.
    EXPECT_EQ(TextOf(TextPane), "id: g\r\nk: " + value + "\r\n") << "and the same bytes in the code page";
}

TEST_F(MainWindowTest, ExitDestroysTheWindowAndPostsQuitZero)
{
    // CMD_EXIT destroys the window before SendMessageA returns, and its WM_DESTROY posts WM_QUIT
    // with code 0 to this thread's queue.
    EXPECT_EQ(SendMessageA(window, WM_COMMAND, CMD_EXIT, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    MSG message;
    // Removing the quit message here keeps it from ending a later message loop in this test
    // process.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(message.wParam, 0u);
}

TEST(MainWindowStart, FirstRefreshShowsABlockThatExists)
{
    // The block exists before the window, so the start-up refresh alone must show it; ids a then
    // b, each group's keys in alphabetical order, a blank line between groups.
    TestBlock block = CreateBlock(Bytes("b.name␁Two␍␊a.name␁One␍␊a.age␁10␍␊␀"));
    // Declared block first, so the window guard is destroyed first and the window ends before the
    // block is closed.
    BlockGuard block_guard{block};
    HWND window = CreateTestMainWindow();
    MainWindowGuard window_guard{window};
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Shown(TextOf(TextPane)), Shown(Bytes("age: 10␍␊id: a␍␊name: One␍␊␍␊id: b␍␊name: Two␍␊")));
    // Total 39 is the 35 content bytes plus four; in use, 34, counts the bytes before the trailing
    // NUL.
    EXPECT_EQ(TextOf(StatusBar), "Total 39 byte(s) / 34 byte(s) in use.");
}

// Refuses the creation of the main window, as the platform does when it
// cannot make one: AppMain must not report a normal run.
LRESULT CALLBACK RefuseMainWindow(int code, WPARAM wParam, LPARAM lParam)
{
    // HCBT_CREATEWND arrives before a window is created, and a nonzero return makes that creation
    // fail.
    if (code == HCBT_CREATEWND) {
        char name[100] = {};
        GetClassNameA(reinterpret_cast<HWND>(wParam), name, sizeof name);
        if (std::string(name) == "QUILLON")
            return 1;
    }
    // Every other hook event, and the creation of any other class's window, goes on unchanged.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(MainWindowStart, AWindowThatCannotBeCreatedEndsWithCodeOne)
{
    // Installed for this thread only, the thread where AppMain creates its window.
    HHOOK hook = SetWindowsHookExA(WH_CBT, RefuseMainWindow, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    // AppMain runs in this process with the hook in place, so its CreateMainWindow call sees the
    // refusal.
    const int code = AppMain(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
    // Removed as soon as AppMain returns, before any check, so no later window in this process is
    // refused.
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(TextPane, nullptr) << "no pane without a main window";
    EXPECT_EQ(StatusBar, nullptr) << "no status bar without a main window";
}

} // namespace
