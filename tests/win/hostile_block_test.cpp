// Blocks that a broken or racing host may leave: the window keeps running,
// shows a sound rendering or nothing new, and never reads outside the view.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "tests/model/bytes.h"
#include "tests/win/block.h"
#include "tests/win/main_window_fixture.h"

namespace {

struct Status {
    unsigned long long total = 0;
    unsigned long long in_use = 0;
    bool parsed = false;
};

Status ParseStatus(const std::string& line)
{
    Status s;
    s.parsed = std::sscanf(line.c_str(), "Total %llu byte(s) / %llu byte(s) in use.", &s.total, &s.in_use) == 2 &&
               line == "Total " + std::to_string(s.total) + " byte(s) / " + std::to_string(s.in_use) +
                           " byte(s) in use.";
    return s;
}

class HostileBlockTest : public MainWindowFixture {
protected:
    void Update() { SendMessageA(window, WM_COMMAND, CMD_UPDATE, 0); }
};

constexpr std::int64_t kFitting = -1; // the header that is right for the content

struct HostileCase {
    const char* name;
    std::int64_t header;
    std::string content;
    std::size_t mapping_size;
    const char* status; // nullptr: nothing shown, the texts stay as they were
    std::string pane;   // grouped text expected when status is set
};

TEST_F(HostileBlockTest, OddHeadersAndContentsGiveASoundRendering)
{
    const HostileCase cases[] = {
        {"header 0", 0, "a.b\x01" "c\r\n", 64, nullptr, ""},
        {"header 3", 3, "a.b\x01" "c\r\n", 64, nullptr, ""},
        {"header 4", 4, "a.b\x01" "c\r\n", 64, nullptr, ""},
        {"header 5", 5, "a.b\x01" "c\r\n", 64, "Total 5 byte(s) / 1 byte(s) in use.", ""},
        {"header 0xFFFFFFFF: the view", 0xFFFFFFFF, "a.b\x01" "c\r\n", 64, "Total 4096 byte(s) / 7 byte(s) in use.",
         "b: c\r\nid: a\r\n"},
        {"one byte beyond a one-page mapping", 4097, "a.b\x01" "c\r\n", 4096,
         "Total 4096 byte(s) / 7 byte(s) in use.", "b: c\r\nid: a\r\n"},
        // Views are whole pages: the one byte 0x41 and the zeros after it
        // read as header 65.
        {"a mapping of 1 byte", 0x41, "", 1, "Total 65 byte(s) / 0 byte(s) in use.", ""},
        {"only separators", kFitting, std::string(5000, '\x01'), 5004, "Total 5004 byte(s) / 5000 byte(s) in use.", ""},
        {"only CRs", kFitting, std::string(5000, '\r'), 5004, "Total 5004 byte(s) / 5000 byte(s) in use.", ""},
        {"only dots: one group with an empty id", kFitting, std::string(5000, '.'), 5004,
         "Total 5004 byte(s) / 5000 byte(s) in use.", "id: \r\n"},
    };
    for (const HostileCase& c : cases) {
        SetWindowTextA(TextPane, "before");
        SetWindowTextA(StatusBar, "before");
        const auto header = std::uint32_t(c.header == kFitting ? std::int64_t(c.content.size() + 4) : c.header);
        block = CreateBlock(header, c.content, c.mapping_size);
        ASSERT_NE(block.view, nullptr) << c.name;
        Update();
        EXPECT_TRUE(IsWindow(window)) << c.name;
        if (c.status) {
            EXPECT_EQ(TextOf(StatusBar), c.status) << c.name;
            EXPECT_EQ(Shown(TextOf(TextPane)), Shown(c.pane)) << c.name;
        } else {
            EXPECT_EQ(TextOf(StatusBar), "before") << c.name;
            EXPECT_EQ(TextOf(TextPane), "before") << c.name;
        }
        CloseBlock(block);
    }
}

TEST_F(HostileBlockTest, SixtyFourMebibyteBlock)
{
    // The content is a short entry and then zeros, so the pane's text stays
    // small while the whole block is copied and rendered.
    const std::size_t size = 64u << 20;
    block = CreateBlock(std::uint32_t(size), "a.b\x01" "c\r\n", size);
    ASSERT_NE(block.view, nullptr);
    for (DisplayMode mode : {Grouped, Raw}) {
        if (ViewMode != mode)
            SendMessageA(window, WM_COMMAND, CMD_RAW, 0);
        else
            Update();
        EXPECT_EQ(TextOf(StatusBar), "Total 67108864 byte(s) / 7 byte(s) in use.") << mode;
        EXPECT_EQ(Shown(TextOf(TextPane)), Shown(mode == Raw ? "a.b,c\r\n" : "b: c\r\nid: a\r\n")) << mode;
    }
}

// A writer thread rewrites content and header without pause while the window
// refreshes 1,000 times: every status line must be one that some snapshot
// could give, and the window must stay alive and answering.
TEST_F(HostileBlockTest, WriterRacingTheReader)
{
    const std::size_t mapping = 8 * 1024;
    block = CreateBlock(4, "", mapping);
    ASSERT_NE(block.view, nullptr);
    const std::uint32_t headers[] = {0, 3, 4, 5, 100, 1000, 4096, 8192, 9000, 0xFFFFFFFF};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::uint32_t seed = 12345;
        while (!stop) {
            seed = seed * 1103515245u + 12345u;
            const std::uint32_t header = headers[(seed >> 16) % 10];
            const std::size_t fill = (seed >> 8) % (mapping - 4);
            // A run of entries, then the rest left as it was: NULs and
            // stale bytes race with the copy.
            static const char line[] = "g.k\x01v\r\n";
            for (std::size_t i = 0; i < fill; ++i)
                block.view[4 + i] = static_cast<unsigned char>(line[(i + seed) % 7]);
            std::memcpy(block.view, &header, 4);
        }
    });

    std::set<unsigned long long> totals;
    int bad = 0;
    for (int i = 0; i < 1000; ++i) {
        if (i % 3 == 0)
            SendMessageA(window, WM_COMMAND, CMD_RAW, 0);
        else
            Update();
        const std::string status = TextOf(StatusBar);
        if (status == "Quillon")
            continue; // nothing shown yet: every read so far was empty
        const Status s = ParseStatus(status);
        // A snapshot's total is its length + 4: a header within the view, or
        // the view itself when clamped; in use never exceeds the length.
        const bool sound = s.parsed && s.total >= 5 && s.total <= mapping && s.in_use <= s.total - 4;
        if (!sound && ++bad <= 5)
            ADD_FAILURE() << "refresh " << i << ": status \"" << status << "\"";
        totals.insert(s.total);
    }
    stop = true;
    writer.join();
    EXPECT_EQ(bad, 0);
    EXPECT_GT(totals.size(), 1u) << "the writer should have been seen at several sizes";
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer));
}

} // namespace
