// RefreshView with a real EDIT control, a real status bar and a real block.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/model/bytes.h"
#include "tests/win/block.h"
#include "tests/win/fail_alloc.h"
#include "ui/refresh_view.h"

namespace {

// Reads the text in-process into a zeroed buffer, so a failed read gives an empty string; 4095
// characters are ample for every text these tests expect.
std::string TextOf(HWND window)
{
    char buffer[4096] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

class RefreshViewTest : public testing::Test {
protected:
    // Each test gets a fresh, never-shown parent holding a status bar and a read-only multiline
    // EDIT, stored in the globals StatusBar and TextPane that RefreshView works with; both start
    // with a "before" text so that any change made by a refresh shows.
    void SetUp() override
    {
        // The status bar class has to be registered before CreateStatusWindowA can create one.
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        parent = CreateWindowExA(0, "STATIC", "parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        StatusBar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE, "status before", parent, 0);
        TextPane = CreateWindowExA(0, "EDIT", "pane before", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, 0, 0,
                                   400, 200, parent, nullptr, nullptr, nullptr);
        ASSERT_NE(StatusBar, nullptr);
        ASSERT_NE(TextPane, nullptr);
        // Resets the shared mode, which earlier tests may have left at Raw.
        ViewMode = Grouped;
    }
    void TearDown() override
    {
        // Turns allocation failure off even when a test stopped midway, so later tests allocate
        // normally.
        FailAllocationAfter(0);
        CloseBlock(block);
        DestroyWindow(parent);
        // The windows are destroyed with their parent, so the globals are cleared rather than left
        // pointing at them.
        StatusBar = TextPane = nullptr;
        ViewMode = Grouped;
    }
    void ExpectTexts(const std::string& pane, const std::string& status, const char* where)
    {
        EXPECT_EQ(Shown(TextOf(TextPane)), Shown(pane)) << where;
        EXPECT_EQ(TextOf(StatusBar), status) << where;
    }

    HWND parent = nullptr;
    TestBlock block{};
};

// Bytes before the first NUL are in use: 12 + 12 + 10 = 34. All 47 content bytes plus the 4-byte
// header make 51. The text after the NUL is never shown.
const std::string kContent = Bytes("b.name␁Two␍␊a.name␁One␍␊a.age␁10␍␊␀x.hidden␁1␍␊");
// Keys split at the first '.'; groups and their lines come sorted, with id among them, and a blank
// line between groups.
const std::string kGrouped = Bytes("age: 10␍␊id: a␍␊name: One␍␊␍␊id: b␍␊name: Two␍␊");
// Raw keeps the block's order and shows each separator as a comma.
const std::string kRaw = Bytes("b.name,Two␍␊a.name,One␍␊a.age,10␍␊");
const std::string kStatus = "Total 51 byte(s) / 34 byte(s) in use.";

TEST_F(RefreshViewTest, NoBlockChangesNothingInEitherMode)
{
    EXPECT_FALSE(RefreshView(TextPane));
    ExpectTexts("pane before", "status before", "grouped");
    ViewMode = Raw;
    EXPECT_FALSE(RefreshView(TextPane));
    ExpectTexts("pane before", "status before", "after the switch to raw");
}

TEST_F(RefreshViewTest, EmptyContentChangesNothing)
{
    // A header counting only its own 4 bytes leaves no content, which a refresh treats like no
    // block at all.
    block = CreateBlock(4, "", 64);
    EXPECT_FALSE(RefreshView(TextPane));
    ExpectTexts("pane before", "status before", "header 4");
}

TEST_F(RefreshViewTest, ShowsTheBlockInEachMode)
{
    block = CreateBlock(kContent);
    EXPECT_TRUE(RefreshView(TextPane));
    ExpectTexts(kGrouped, kStatus, "grouped");
    EXPECT_TRUE(RefreshView(TextPane));
    ExpectTexts(kGrouped, kStatus, "grouped, refreshed again");

    ViewMode = Raw; // the pane shows the raw text up to its first NUL
    EXPECT_TRUE(RefreshView(TextPane));
    ExpectTexts(kRaw, kStatus, "raw");
    EXPECT_TRUE(RefreshView(TextPane));
    ExpectTexts(kRaw, kStatus, "raw, refreshed again");
}

TEST_F(RefreshViewTest, ContentStartingWithNulEmptiesThePane)
{
    // Here the header total is 8 (4 + 4 content bytes), while 0 bytes lie before the NUL; the
    // refresh still succeeds.
    block = CreateBlock(std::string("\0a.b", 4));
    EXPECT_TRUE(RefreshView(TextPane));
    ExpectTexts("", "Total 8 byte(s) / 0 byte(s) in use.", "grouped");
    ViewMode = Raw;
    EXPECT_TRUE(RefreshView(TextPane));
    ExpectTexts("", "Total 8 byte(s) / 0 byte(s) in use.", "raw");
}

TEST_F(RefreshViewTest, ShowsTheRewrittenBlock)
{
    block = CreateBlock(kContent);
    EXPECT_TRUE(RefreshView(TextPane));
    ExpectTexts(kGrouped, kStatus, "first");
    const std::string next = Bytes("z.k␁new␍␊");
    WriteBlock(block, std::uint32_t(next.size() + 4), next);
    EXPECT_TRUE(RefreshView(TextPane));
    ExpectTexts(Bytes("id: z␍␊k: new␍␊"), "Total 13 byte(s) / 9 byte(s) in use.", "rewritten");
    CloseBlock(block);
    // Once the block is gone the refresh fails but keeps the last texts shown.
    EXPECT_FALSE(RefreshView(TextPane));
    ExpectTexts(Bytes("id: z␍␊k: new␍␊"), "Total 13 byte(s) / 9 byte(s) in use.", "gone");
}

// Whichever allocation fails, a refresh either shows everything or changes
// nothing and says so.
TEST_F(RefreshViewTest, RunningOutOfMemoryChangesNothing)
{
    block = CreateBlock(kContent);
    for (DisplayMode mode : {Grouped, Raw}) {
        ViewMode = mode;
        int failures = 0;
        // Fails the nth allocation for n = 1..39; any n past the refresh's last allocation simply
        // succeeds.
        for (long n = 1; n < 40; ++n) {
            // Restores the before texts each round, so a partly applied refresh would be caught.
            SetWindowTextA(TextPane, "pane before");
            SetWindowTextA(StatusBar, "status before");
            FailAllocationAfter(n);
            const bool shown = RefreshView(TextPane);
            // Turned off before ExpectTexts, whose own allocations must not fail.
            FailAllocationAfter(0);
            if (shown) {
                ExpectTexts(mode == Raw ? kRaw : kGrouped, kStatus, "allocation that did not fail");
            } else {
                ++failures;
                ExpectTexts("pane before", "status before", "failed allocation");
            }
        }
        // Proves at least one n fell inside the refresh, so the loop really tested the failure
        // path.
        EXPECT_GT(failures, 0) << "no allocation failure was reached in mode " << mode;
    }
}

// A pane that takes its texts through this procedure: it notes the cursor
// at the moment the text arrives, and refuses the text when asked to, as an
// edit control does when it cannot make room for it.
WNDPROC original_pane_proc = nullptr;
// Globals, because a window procedure has no other place to keep test state.
bool pane_refuses = false;
HCURSOR cursor_at_set_text = nullptr;
long long held_at_set_text = 0; // HeldBytes() when the pane got its text

// Only WM_SETTEXT is watched; returning FALSE without forwarding leaves the old text in place,
// just as an edit control that cannot take the text does.
LRESULT CALLBACK WatchingPaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SETTEXT) {
        cursor_at_set_text = GetCursor();
        held_at_set_text = HeldBytes();
        if (pane_refuses)
            return FALSE;
    }
    return CallWindowProcA(original_pane_proc, window, message, wParam, lParam);
}

class WatchedPaneTest : public RefreshViewTest {
protected:
    void SetUp() override
    {
        RefreshViewTest::SetUp();
        // Keeps the EDIT's own procedure, which every message is forwarded to unless it is
        // refused.
        original_pane_proc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(TextPane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchingPaneProc)));
        pane_refuses = false;
        cursor_at_set_text = nullptr;
    }
};

// While the pane copies a large text, the refresh holds that text and no
// more: the block's snapshot is already released.
TEST_F(WatchedPaneTest, OnlyTheTextIsHeldWhileThePaneCopiesIt)
{
    const std::size_t size = std::size_t{1} << 20;
    std::string content;
    // Lines such as "g0.k0", a separator, 40 'v' and CRLF, spread over 97 ids, repeated until at
    // least 1 MiB.
    for (int i = 0; content.size() < size; ++i) {
        content += 'g';
        content += std::to_string(i % 97);
        content += ".k";
        content += std::to_string(i);
        content += '\x01';
        content.append(40, 'v');
        content += "\r\n";
    }
    block = CreateBlock(content);
    for (DisplayMode mode : {Grouped, Raw}) {
        ViewMode = mode;
        const long long before = HeldBytes();
        // Preset, so a refresh that never sends WM_SETTEXT measures 0 held bytes.
        held_at_set_text = before;
        ASSERT_TRUE(RefreshView(TextPane)) << "mode " << mode;
        const long long held = held_at_set_text - before;
        // Under 1.5 × content leaves room for the text itself but not for a second copy of the
        // content beside it.
        EXPECT_LT(held, static_cast<long long>(content.size() * 3 / 2))
            << (mode == Raw ? "raw" : "grouped") << ": " << held << " bytes held for " << content.size()
            << " bytes of content";
    }
}

TEST_F(WatchedPaneTest, ARefusedTextLeavesTheStatusLineAndFails)
{
    block = CreateBlock(kContent);
    pane_refuses = true;
    for (DisplayMode mode : {Grouped, Raw}) {
        ViewMode = mode;
        // The status bar keeps its text too: it is set only once the pane has taken its text.
        EXPECT_FALSE(RefreshView(TextPane)) << "mode " << mode;
        ExpectTexts("pane before", "status before", mode == Raw ? "raw" : "grouped");
    }
    pane_refuses = false;
    // ViewMode is still Raw from the loop's last round.
    EXPECT_TRUE(RefreshView(TextPane));
    ExpectTexts(kRaw, kStatus, "once the pane takes the text again");
}

TEST_F(WatchedPaneTest, TheWaitCursorShowsWhileThePaneTakesItsText)
{
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
    // Identical cursors would let the checks below pass without proving anything.
    ASSERT_NE(arrow, wait);
    block = CreateBlock(kContent);
    for (bool refused : {false, true}) {
        pane_refuses = refused;
        SetCursor(arrow);
        cursor_at_set_text = nullptr;
        EXPECT_EQ(RefreshView(TextPane), !refused);
        // The cursor is read inside WM_SETTEXT, so it is the one shown during the copy.
        EXPECT_EQ(cursor_at_set_text, wait) << (refused ? "refused" : "taken") << ": while the pane takes its text";
        // The arrow comes back whether the pane took the text or refused it.
        EXPECT_EQ(GetCursor(), arrow) << (refused ? "refused" : "taken") << ": afterwards";
    }
    CloseBlock(block);
    SetCursor(arrow);
    EXPECT_FALSE(RefreshView(TextPane));
    EXPECT_EQ(GetCursor(), arrow) << "no block: the cursor is back too";
}

// With no pane there is nowhere to show the block: nothing is set, and the
// refresh says it showed nothing.
TEST(RefreshViewWithoutWindows, SetsNothingAndDoesNotCrash)
{
    // Leaves both globals null, so RefreshView receives a null pane.
    StatusBar = TextPane = nullptr;
    TestBlock block = CreateBlock(kContent);
    EXPECT_FALSE(RefreshView(TextPane));
    CloseBlock(block);
}

} // namespace
