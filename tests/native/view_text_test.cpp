/*
 * Checks the raw and grouped view texts and the status line that model/refresh_view.h provides, on
 * small snapshots.
 */
#include <gtest/gtest.h>

#include "model/refresh_view.h"
#include "tests/native/bytes.h"

namespace {

TEST(ToRawText, TurnsSeparatorsIntoCommasAndKeepsTheRest)
{
    EXPECT_EQ(Shown(ToRawText(Bytes("a.b␁c␍␊d.e␁f␁g␍␊"))), Shown(Bytes("a.b,c␍␊d.e,f,g␍␊")));
    EXPECT_EQ(Shown(ToRawText(Bytes("␁␀␁\xFF"))), Shown(Bytes(",␀,\xFF")));
    EXPECT_EQ(ToRawText(""), "");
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
    // The total counts the 4-byte header with the content, so 96 bytes give 100 and empty gives 4.
    // In use counts only the bytes before the first NUL; the later NUL at 70 does not matter.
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
    // Grouped reads only up to the NUL, so group d is dropped, and key b is listed before the
    // automatic id entry.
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
    // With the NUL first, the grouped text is empty, and the raw text, though it keeps the bytes,
    // reads as empty once taken as NUL-terminated.
    const ByteString snapshot("\0a.b", 4);
    EXPECT_EQ(BuildViewText(snapshot, Grouped), "");
    EXPECT_STREQ(BuildViewText(snapshot, Raw).c_str(), "");
}

} // namespace
