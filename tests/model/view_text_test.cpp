#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "model/view_text.h"
#include "tests/model/bytes.h"

namespace {

TEST(ToRawText, TurnsSeparatorsIntoCommasAndKeepsTheRest)
{
    EXPECT_EQ(Shown(ToRawText(Bytes("a.b␁c␍␊d.e␁f␁g␍␊"))), Shown(Bytes("a.b,c␍␊d.e,f,g␍␊")));
    EXPECT_EQ(Shown(ToRawText(Bytes("␁␀␁\xFF"))), Shown(Bytes(",␀,\xFF")));
    EXPECT_EQ(ToRawText(""), "");
}

// The text is made in blocks, wide registers first and single bytes last:
// every length around those edges must come out whole, each separator
// replaced wherever it falls, every other byte value kept.
TEST(ToRawText, EveryLengthAndPositionAroundTheBlockEdges)
{
    for (std::size_t size : {1u, 15u, 16u, 17u, 31u, 33u, 63u, 64u, 65u, 127u, 8191u, 8192u, 8193u, 16385u, 20000u}) {
        ByteString snapshot(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            snapshot[i] = i % 7 == 3 || i + 1 == size ? '\x01' : char(i * 37 % 256);
        ByteString expected = snapshot;
        for (char& c : expected)
            if (c == '\x01')
                c = ',';
        const ByteString raw = ToRawText(snapshot);
        ASSERT_EQ(raw.size(), size) << "length " << size;
        const auto first_difference = std::mismatch(raw.begin(), raw.end(), expected.begin()).first - raw.begin();
        EXPECT_EQ(raw, expected) << "length " << size << ": first difference at " << first_difference;
    }
}

struct StatusCase {
    const char* name;
    ByteString snapshot;
    const char* status;
};

TEST(FormatStatusLine, CountsTheTotalAndTheBytesBeforeTheFirstNul)
{
    ByteString first_nul_at_40(96, 'x');
    first_nul_at_40[40] = '\0';
    first_nul_at_40[70] = '\0';
    ByteString starts_with_nul("\0abc", 4);
    const StatusCase cases[] = {
        {"first NUL at 40 of 96", first_nul_at_40, "Total 100 byte(s) / 40 byte(s) in use."},
        {"96 bytes without NUL", ByteString(96, 'x'), "Total 100 byte(s) / 96 byte(s) in use."},
        {"content starts with NUL", starts_with_nul, "Total 8 byte(s) / 0 byte(s) in use."},
        {"empty", "", "Total 4 byte(s) / 0 byte(s) in use."},
    };
    for (const StatusCase& c : cases)
        EXPECT_EQ(FormatStatusLine(c.snapshot), c.status) << c.name;
}

TEST(BuildViewText, RawHidesNothingButGroupedStopsAtTheNul)
{
    const ByteString snapshot = Bytes("a.b␁c␍␊␀d.e␁f␍␊");
    EXPECT_EQ(Shown(BuildViewText(snapshot, Grouped)), Shown(Bytes("b: c␍␊id: a␍␊")));
    // The raw text keeps the bytes after the NUL; the pane, fed a
    // NUL-terminated string, shows only what comes before it.
    const ByteString raw = BuildViewText(snapshot, Raw);
    EXPECT_EQ(Shown(raw), Shown(Bytes("a.b,c␍␊␀d.e,f␍␊")));
    EXPECT_STREQ(raw.c_str(), "a.b,c\r\n");
    EXPECT_EQ(FormatStatusLine(snapshot), "Total 19 byte(s) / 7 byte(s) in use.");
}

TEST(BuildViewText, HeaderEightWithLeadingNulIsEmptyInBothModes)
{
    const ByteString snapshot("\0a.b", 4);
    EXPECT_EQ(BuildViewText(snapshot, Grouped), "");
    EXPECT_STREQ(BuildViewText(snapshot, Raw).c_str(), "");
}

} // namespace
