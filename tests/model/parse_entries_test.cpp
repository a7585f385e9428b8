/*
 * Checks ParseEntries and the reports built on it against the entry rules. Content is read up to
 * its first NUL. Each line gives a group before the first dot, a key up to 0x01 and a value up to
 * CR LF. Every group gains an id entry holding its own name, the last write of a key wins, and
 * groups and keys come out in unsigned byte order. Listed flattens a table so it can be compared
 * directly, and a seeded test checks BuildGroupedText against ordered maps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/reference_parser.h"
#include "model/entry_table.h"
#include "model/grouped_report.h"
#include "model/parse_entries.h"
#include "tests/model/bytes.h"

namespace {

// The table points into its argument: a content that lives on compiles, a
// temporary one does not.
template <class Content>
concept Parsable = requires(Content&& content) { ParseEntries(std::forward<Content>(content)); };
// An lvalue content, const or not, must be accepted, and an rvalue, even a const one, must not, so
// a table is never built over a temporary that dies first.
static_assert(Parsable<const ByteString&> && Parsable<ByteString&>);
static_assert(!Parsable<ByteString> && !Parsable<const ByteString>);

// The table as "group|key=value" lines, in iteration order.
std::vector<std::string> Listed(const EntryTable& table)
{
    // A group's entries lie together in table.entries, from group.first for group.count. The id
    // comes from the group and the key and value from each entry, so the worked example's first
    // line is a|age=10.
    std::vector<std::string> lines;
    for (const Group& group : table.groups)
        for (std::uint32_t e = group.first; e < group.first + group.count; ++e)
            lines.push_back(Shown(IdOf(table, group)) + "|" + Shown(KeyOf(table, table.entries[e])) + "=" +
                            Shown(ValueOf(table, table.entries[e])));
    return lines;
}

TEST(ParseEntries, WorkedExample)
{
    // Group b is written first but sorts after a, and the trailing NUL ends the walk. Group a's
    // keys come out as age, id, name in byte order, with id filled in automatically.
    const ByteString content = Bytes("b.name␁Two␍␊a.name␁One␍␊a.age␁10␍␊␀");
    const EntryTable table = ParseEntries(content);
    EXPECT_EQ(Listed(table), (std::vector<std::string>{"a|age=10", "a|id=a", "a|name=One", "b|id=b", "b|name=Two"}));
    // Each group is written as key: value lines, with an empty line between groups.
    EXPECT_EQ(Shown(FormatGroupedReport(table)), Shown(Bytes("age: 10␍␊id: a␍␊name: One␍␊␍␊id: b␍␊name: Two␍␊")));
}

struct ReportCase {
    const char* name;
    const char* content;
    const char* report;
};

TEST(BuildGroupedText, FollowsTheEntryRules)
{
    // A group name runs to the first dot even across a line end, so junk CR LF x is one id. A key
    // likewise runs to the first 0x01. An unfinished entry still makes its group, and an entry
    // keyed id is overwritten whenever a later line of its group reaches its dot.
    const ReportCase cases[] = {
        {"empty content", "", ""},
        {"first byte NUL", "␀x.k␁v␍␊", ""},
        {"no dot at all", "abc␁def␍␊ghi", ""},
        {"unfinished last entry keeps its group", "x.k␁v", "id: x␍␊"},
        {"unfinished after the dot", "x.k", "id: x␍␊"},
        {"ends right after the value's CR", "x.k␁v␍", "id: x␍␊"},
        {"lone CR and the byte after it stay", "x.k␁a␍b␍␊", "id: x␍␊k: a␍b␍␊"},
        {"CR CR LF keeps one CR", "x.k␁a␍␍␊", "id: x␍␊k: a␍␍␊"},
        {"last value wins", "x.k␁1␍␊x.k␁2␍␊", "id: x␍␊k: 2␍␊"},
        {"an entry keyed id overwrites the automatic one", "x.id␁other␍␊", "id: other␍␊"},
        {"a later dot of the group writes the id back", "x.id␁other␍␊x.k␁v␍␊", "id: x␍␊k: v␍␊"},
        {"even an unfinished later entry writes it back", "x.id␁other␍␊x.k", "id: x␍␊"},
        {"empty group id sorts first", "b.k␁v␍␊.k␁v␍␊", "id: ␍␊k: v␍␊␍␊id: b␍␊k: v␍␊"},
        {"a line without a dot joins the next id", "junk␍␊x.k␁v␍␊", "id: junk␍␊x␍␊k: v␍␊"},
        {"a line without 0x01 runs into the next key", "x.k␍␊y.j␁v␍␊", "id: x␍␊k␍␊y.j: v␍␊"},
        {"0x01 inside a value stays", "x.k␁a␁b␍␊", "id: x␍␊k: a␁b␍␊"},
        {"a dot inside a key stays", "x.a.b␁v␍␊", "a.b: v␍␊id: x␍␊"},
        {"empty key and value", "x.␁␍␊", ": ␍␊id: x␍␊"},
        {"entries after the first NUL never count", "x.k␁v␍␊␀y.j␁w␍␊", "id: x␍␊k: v␍␊"},
        {"NUL inside a value ends the walk there", "x.k␁ab␀c␍␊", "id: x␍␊"},
        {"lines of a group need not be adjacent", "a.k␁1␍␊b.k␁2␍␊a.j␁3␍␊",
         "id: a␍␊j: 3␍␊k: 1␍␊␍␊id: b␍␊k: 2␍␊"},
        {"keys in unsigned byte order, prefix first", "g.ab␁3␍␊g.\x82\xA0␁5␍␊g.a␁2␍␊g.B␁1␍␊",
         "B: 1␍␊a: 2␍␊ab: 3␍␊id: g␍␊\x82\xA0: 5␍␊"},
        {"groups in unsigned byte order, prefix first", "\xE3.k␁1␍␊ab.k␁2␍␊a.k␁3␍␊A.k␁4␍␊",
         "id: A␍␊k: 4␍␊␍␊id: a␍␊k: 3␍␊␍␊id: ab␍␊k: 2␍␊␍␊id: \xE3␍␊k: 1␍␊"},
        {"same key in two groups stays apart", "a.k␁1␍␊b.k␁2␍␊a.k␁3␍␊", "id: a␍␊k: 3␍␊␍␊id: b␍␊k: 2␍␊"},
    };
    for (const ReportCase& c : cases)
        EXPECT_EQ(Shown(BuildGroupedText(Bytes(c.content))), Shown(Bytes(c.report))) << c.name;
}

// Many groups and keys, each written several times: the table must agree with
// plain ordered maps built from the same writes. The shapes reach both the
// small and the large sorting paths, with keys that share long prefixes or
// are prefixes of one another.
TEST(ParseEntries, AgreesWithOrderedMapsOnManyRewrites)
{
    const struct {
        const char* name;
        std::uint32_t groups, keys, writes;
    } shapes[] = {{"300 groups of up to 50 keys", 300, 50, 20000},
                  {"one group of 6000 keys", 1, 6000, 20000},
                  {"6000 groups of 2 keys", 6000, 2, 20000}};
    for (const auto& shape : shapes) {
        std::string content;
        ReferenceTable expected;
        std::uint32_t seed = 7;
        // A linear congruential step that wraps mod 2^32, so the same seed gives the same content
        // on every run. The low eight bits are dropped because the low bits of such a generator
        // repeat quickly.
        auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
        auto name = [&](const char* stem, std::uint32_t n) {
            // Short names, names past 16 bytes with a shared head, and
            // names that are prefixes of others.
            switch (n % 4) {
            case 0: return stem + std::to_string(n);
            case 1: return std::string("a-long-shared-head-") + stem + std::to_string(n);
            // Ten numbers share each name here, and the names can equal case 1's. For example, n
            // 10 and n 1 both give a-long-shared-head-g1, which is also a prefix of n 13's
            // a-long-shared-head-g13.
            case 2: return std::string("a-long-shared-head-") + stem + std::to_string(n / 10);
            // Up to six 0xE3 bytes lead the name, and these must sort after ASCII in unsigned
            // order. When n % 7 is 0 the name has no prefix.
            default: return std::string(n % 7, '\xE3') + stem + std::to_string(n);
            }
        };
        for (std::uint32_t i = 0; i < shape.writes; ++i) {
            const std::string group = name("g", next() % shape.groups);
            const std::string key = name("k", next() % shape.keys);
            const std::string value = std::to_string(i);
            content += group + "." + key + "\x01" + value + "\r\n";
            // No generated key is ever exactly id, so this automatic entry is never overwritten in
            // the reference.
            expected[group]["id"] = group;
            expected[group][key] = value;
        }
        // EXPECT_TRUE names only the shape on failure rather than printing two very long reports.
        EXPECT_TRUE(BuildGroupedText(content) == ReferenceReport(expected)) << shape.name;
    }
}

} // namespace
