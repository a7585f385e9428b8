/*
 * Checks ScanLines, which fills up to `room` Line records with offsets and sizes of each line's
 * id, key and value, reports how many it filled and moves a cursor onward. ScanAll drives it to
 * the end of the content in batches of 1, 3 and kLineBatch lines, so every resume point is
 * exercised, and turns each Line into "id|key=value" text, or "id|" for an incomplete one, to
 * compare with the case.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "model/line_scan.h"
#include "tests/model/bytes.h"

namespace {

struct ScanCase {
    const char* name;
    std::string content;
    // Escaped with Shown, so a CR or 0x01 inside a part reads as its symbol.
    std::vector<std::string> lines; // "id|key=value", or "id|" for a line cut short
};

std::string Repeated(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The whole content scanned in batches of `room` lines, each line checked
// against what the walk relies on: its key right after the id's dot, its
// value right after the key's 0x01, and where the scan resumes.
std::vector<std::string> ScanAll(const std::string& content, std::size_t room)
{
    const char* const base = content.data();
    const char* const end = base + content.size();
    const char* p = base;
    std::vector<std::string> listed;
    // Sized for the largest room used, kLineBatch, so no batch writes past it.
    Line lines[kLineBatch];
    while (p < end) {
        // ScanLines moves p itself; the loop ends only when p reaches end.
        const std::size_t n = ScanLines(base, p, end, lines, room);
        EXPECT_LE(n, room);
        for (std::size_t i = 0; i < n; ++i) {
            const Line& line = lines[i];
            const std::string id(base + line.id, line.id_size);
            std::string shown = Shown(id) + "|";
            if (line.complete) {
                // Each offset sits one byte past the previous part, skipping the dot and then the
                // 0x01; a dot in the key stays, since only the first one splits.
                EXPECT_EQ(line.key, line.id + line.id_size + 1);
                EXPECT_EQ(line.value, line.key + line.key_size + 1);
                shown += Shown({base + line.key, line.key_size}) + "=" + Shown({base + line.value, line.value_size});
            }
            listed.push_back(shown);
        }
        // Testing n == room first keeps lines[n - 1] from being read when n is 0; a full batch
        // whose last line is complete resumes 2 bytes past its value, after the CR LF.
        if (n == room && lines[n - 1].complete) {
            const Line& last = lines[n - 1];
            EXPECT_EQ(std::size_t(p - base), std::size_t(last.value) + last.value_size + 2)
                << "a full batch resumes right after its last CR LF";
        } else {
            // A batch with fewer lines than room, or ending on an incomplete line, must leave p at
            // end.
            EXPECT_EQ(p, end) << "a batch cut short ends the scan";
        }
    }
    return listed;
}

TEST(ScanLines, FindsTheDelimitersOfEveryLine)
{
    const std::string long_id(70, 'i');
    const std::string long_value = std::string(80, 'v') + Bytes("␍") + std::string(20, 'w');
    // Trailing "tail" gives no line at all, while "x.k" gives "x|": a line needs a dot before it
    // is listed.
    const ScanCase cases[] = {
        {"empty", "", {}},
        {"no dot", Bytes("abc␁def␍␊"), {}},
        {"two lines", Bytes("a.k␁v␍␊b.j␁w␍␊"), {"a|k=v", "b|j=w"}},
        {"empty id, key and value", Bytes(".␁␍␊"), {"|="}},
        {"a line without a dot runs into the next id", Bytes("junk␍␊x.k␁v␍␊"), {"junk␍␊x|k=v"}},
        {"a line without 0x01 runs into the next key", Bytes("x.k␍␊y.j␁v␍␊"), {"x|k␍␊y.j=v"}},
        {"a dot inside the key stays", Bytes("x.a.b␁v␍␊"), {"x|a.b=v"}},
        {"a lone CR and the byte after it stay", Bytes("x.k␁a␍b␍␊"), {"x|k=a␍b"}},
        {"CR CR LF keeps one CR", Bytes("x.k␁a␍␍␊"), {"x|k=a␍"}},
        {"0x01 inside the value stays", Bytes("x.k␁a␁b␍␊"), {"x|k=a␁b"}},
        {"cut short before the value", Bytes("a.k␁v␍␊x.k"), {"a|k=v", "x|"}},
        {"cut short in the value", Bytes("x.k␁v"), {"x|"}},
        {"cut short after the value's CR", Bytes("x.k␁v␍"), {"x|"}},
        {"nothing after the last line", Bytes("a.k␁v␍␊tail"), {"a|k=v"}},
        {"runs past the inline scan", long_id + "." + long_id + Bytes("␁") + long_value + Bytes("␍␊"),
         {long_id + "|" + long_id + "=" + Shown(long_value)}},
        {"more lines than a batch", Repeated(Bytes("g.k␁v␍␊"), int(kLineBatch) * 2 + 3),
         std::vector<std::string>(kLineBatch * 2 + 3, "g|k=v")},
    };
    // With room kLineBatch the last case takes three batches, the third holding 3 lines; room 1
    // resumes after every line.
    for (const ScanCase& c : cases)
        for (std::size_t room : {std::size_t(1), std::size_t(3), kLineBatch})
            EXPECT_EQ(ScanAll(c.content, room), c.lines) << c.name << ", " << room << " at a time";
}

} // namespace
