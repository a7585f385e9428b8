// Blocks that a broken or racing host may leave: the window keeps running,
// shows a sound rendering or nothing new, and never reads outside the view.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "tests/model/bytes.h"
#include "tests/model/odd_headers.h"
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

// Headers that do not fit their content: the window shows what the reader
// copied, or nothing new.
TEST_F(HostileBlockTest, OddHeadersGiveASoundRendering)
{
    for (const OddHeader& c : kOddHeaders) {
        if (c.size == 0)
            continue; // no mapping of 0 bytes
        SetWindowTextA(TextPane, "before");
        SetWindowTextA(StatusBar, "before");
        block = CreateBlock(c.header, c.content, c.size);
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

struct ContentCase {
    const char* name;
    std::string content; // under a header that fits it
    const char* status;
    std::string pane; // grouped
};

TEST_F(HostileBlockTest, OddContentsGiveASoundRendering)
{
    const ContentCase cases[] = {
        {"only separators", std::string(5000, '\x01'), "Total 5004 byte(s) / 5000 byte(s) in use.", ""},
        {"only CRs", std::string(5000, '\r'), "Total 5004 byte(s) / 5000 byte(s) in use.", ""},
        {"only dots: one group with an empty id", std::string(5000, '.'),
         "Total 5004 byte(s) / 5000 byte(s) in use.", "id: \r\n"},
    };
    for (const ContentCase& c : cases) {
        block = CreateBlock(c.content);
        ASSERT_NE(block.view, nullptr) << c.name;
        Update();
        EXPECT_TRUE(IsWindow(window)) << c.name;
        EXPECT_EQ(TextOf(StatusBar), c.status) << c.name;
        EXPECT_EQ(Shown(TextOf(TextPane)), Shown(c.pane)) << c.name;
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
