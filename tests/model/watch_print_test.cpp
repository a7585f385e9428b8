/*
 * Checks the clock texts a watch stamps its prints with, how a Snapshot keeps its parsed table
 * tied to its content through moves, and what WatchPrint writes for each watch kind after the
 * snapshot printed before. Each step case builds its snapshots with MakeSnapshot, parsing a table
 * only when WatchNeedsTable asks for one. It then prints at the epoch in UTC, so the separator and
 * the JSON time prefix are fixed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "model/clock_text.h"
#include "model/grouped_report.h"
#include "model/watch_print.h"
#include "tests/model/bytes.h"

namespace {

TEST(ClockText, LocalTimeFromUtcAndOffset)
{
    // utc_ms counts milliseconds from the epoch, and offset_minutes is added to reach local time:
    // 540 gives +09:00, -570 gives -09:30, and -1 ms falls to the last millisecond of 1969.
    const struct {
        ClockTime time;
        const char* local;
        const char* offset;
    } cases[] = {
        {{0, 0}, "1970-01-01 00:00:00.000", "+00:00"},
        {{-1, 0}, "1969-12-31 23:59:59.999", "+00:00"},
        {{1797139518129, 540}, "2026-12-13 14:25:18.129", "+09:00"},
        {{1797139518129, -570}, "2026-12-12 19:55:18.129", "-09:30"},
        {{1709251199999, 0}, "2024-02-29 23:59:59.999", "+00:00"},
        {{951782400000, -300}, "2000-02-28 19:00:00.000", "-05:00"},
        {{4102444799999, -90}, "2099-12-31 22:29:59.999", "-01:30"},
    };
    for (const auto& c : cases) {
        const std::string local = c.local;
        EXPECT_EQ(LocalDateTimeText(c.time), local) << c.time.utc_ms << " " << c.time.offset_minutes;
        EXPECT_EQ(SeparatorText(c.time), "--- " + local + " ---\r\n") << c.time.utc_ms;
        std::string iso = local;
        // The offset text is the local text with date and time joined by T instead of a space,
        // followed by the offset.
        iso[10] = 'T';
        EXPECT_EQ(OffsetTimeText(c.time), iso + c.offset) << c.time.utc_ms << " " << c.time.offset_minutes;
    }
}

// The table points into the content the snapshot holds, wherever the
// snapshot is moved: a short content too, whose bytes a string would move.
TEST(Snapshot, MovedWholeItsTableStillReadsItsContent)
{
    std::vector<Snapshot> kept;
    for (const char* text : {"g.k␁v␍␊", "a.x␁1␍␊b.y␁2␍␊"}) {
        Snapshot made = MakeSnapshot(Bytes(text), true);
        kept.push_back(std::move(made));
    }
    // Growing the vector moves the snapshots again, and each table's content pointer must still
    // equal its own content's data.
    kept.reserve(16); // moves them again
    for (const Snapshot& s : kept) {
        ASSERT_EQ(s.table.content, s.content->data());
        EXPECT_EQ(SnapshotViewText(s, Grouped), BuildGroupedText(*s.content));
    }
    EXPECT_EQ(ValueOf(kept[0].table, kept[0].table.entries[1]), "v");
    // With no table: 9 bytes of content give a total of 13 with the 4-byte header, and in_use is
    // 7, the bytes before the NUL. The raw view still keeps what follows it.
    const Snapshot raw = MakeSnapshot(Bytes("g.k␁v␍␊␀x"), false);
    EXPECT_TRUE(raw.table.entries.empty());
    EXPECT_EQ(raw.numbers.total, 13u);
    EXPECT_EQ(raw.numbers.in_use, 7u);
    EXPECT_EQ(SnapshotViewText(raw, Raw), Bytes("g.k,v␍␊␀x"));
}

// One step of a watch: what it prints for a content, after the one it
// printed last (none for the first print). The time is the epoch in UTC.
struct StepCase {
    const char* name;
    WatchFormat format;
    std::optional<ByteString> printed;
    ByteString now;
    ByteString expected;
};

constexpr char kSeparator[] = "--- 1970-01-01 00:00:00.000 ---\r\n";
constexpr char kJsonTime[] = R"({"time":"1970-01-01T00:00:00.000+00:00",)";

TEST(WatchPrint, EachKindPrintsWhatItShows)
{
    const WatchFormat grouped{ViewWatch, Grouped}, raw{ViewWatch, Raw};
    const WatchFormat changes{ChangesWatch, Grouped}, json{JsonWatch, Grouped}, json_changes{JsonChangesWatch, Grouped};
    const ByteString sep = kSeparator, jt = kJsonTime;
    // An empty expected text means nothing is printed. Changes and json changes skip a step whose
    // table is unchanged. Json skips only when both the table and the numbers match, whatever the
    // order of the lines. A view prints every step and ends an unterminated last line.
    const StepCase cases[] = {
        {"view, first: the grouped report", grouped, std::nullopt, Bytes("b.k␁v␍␊a.x␁1␍␊"),
         sep + Bytes("id: a␍␊x: 1␍␊␍␊id: b␍␊k: v␍␊")},
        {"view, raw up to its NUL", raw, std::nullopt, Bytes("g.k␁v␍␊␀g.x␁y␍␊"), sep + Bytes("g.k,v␍␊")},
        {"view, raw with its last line ended", raw, std::nullopt, Bytes("g.k␁v"), sep + Bytes("g.k,v␍␊")},
        {"view, every new content, the same table too", raw, Bytes("g.k␁v␍␊"), Bytes("g.k␁v␍␊␀x"),
         sep + Bytes("g.k,v␍␊")},
        {"view, an empty report", grouped, std::nullopt, Bytes("␀g.k␁v␍␊"), sep + Bytes("␍␊")},
        {"changes, first: the grouped report", changes, std::nullopt, Bytes("g.k␁v␍␊"),
         sep + Bytes("id: g␍␊k: v␍␊")},
        {"changes, the same table", changes, Bytes("g.k␁v␍␊"), Bytes("g.k␁v␍␊␀x"), ""},
        {"changes, a value changed", changes, Bytes("g.k␁v␍␊g.j␁1␍␊"), Bytes("g.k␁w␍␊g.j␁1␍␊"),
         sep + Bytes("~ g.k: w␍␊")},
        {"json, first", json, std::nullopt, Bytes("g.k␁v␍␊"),
         jt + R"("total":11,"in_use":7,"groups":{"g":{"id":"g","k":"v"}}})" "\r\n"},
        {"json, only the numbers changed", json, Bytes("g.k␁v␍␊"), Bytes("g.k␁v␍␊␀x"),
         jt + R"("total":13,"in_use":7,"groups":{"g":{"id":"g","k":"v"}}})" "\r\n"},
        {"json, the same table and numbers", json, Bytes("a.k␁v␍␊b.k␁v␍␊"), Bytes("b.k␁v␍␊a.k␁v␍␊"), ""},
        {"json changes, first: the table", json_changes, std::nullopt, Bytes("g.k␁v␍␊"),
         jt + R"("total":11,"in_use":7,"groups":{"g":{"id":"g","k":"v"}}})" "\r\n"},
        {"json changes, what changed", json_changes, Bytes("g.k␁v␍␊"), Bytes("g.k␁w␍␊"),
         jt + R"("total":11,"in_use":7,"set":{"g":{"k":"w"}},"removed":{}})" "\r\n"},
        {"json changes, only the numbers changed", json_changes, Bytes("g.k␁v␍␊"), Bytes("g.k␁v␍␊␀x"), ""},
    };
    for (const StepCase& c : cases) {
        std::optional<Snapshot> printed;
        if (c.printed)
            printed = MakeSnapshot(ByteString(*c.printed), WatchNeedsTable(c.format));
        const Snapshot now = MakeSnapshot(ByteString(c.now), WatchNeedsTable(c.format));
        std::size_t replacements = 0;
        // A null printed snapshot marks the first print; replacements counts what the decoder had
        // to replace, and none is expected for these contents.
        EXPECT_EQ(WatchPrint(c.format, printed ? &*printed : nullptr, now, ClockTime{}, kUtf8Decoder, replacements),
                  c.expected)
            << c.name;
        EXPECT_EQ(replacements, 0u) << c.name;
    }
}

TEST(WatchPrint, OnlyARawViewGoesWithoutTheTable)
{
    // Only the raw view asks for no table; each other kind, the grouped view included, needs one.
    EXPECT_FALSE(WatchNeedsTable({ViewWatch, Raw}));
    for (const WatchFormat format : {WatchFormat{ViewWatch, Grouped}, WatchFormat{ChangesWatch, Grouped},
                                     WatchFormat{JsonWatch, Grouped}, WatchFormat{JsonChangesWatch, Grouped}})
        EXPECT_TRUE(WatchNeedsTable(format)) << format.kind;
}

} // namespace
