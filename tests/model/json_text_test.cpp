/*
 * Checks the JSON lines made from a block's content: the table line with total, in_use and groups,
 * the status line with the numbers alone, a value line holding one string, the watch table line
 * with the time first, and the watch changes line with set and removed members by group. Every
 * line ends CR LF. Names and values pass through a Decoder, whose replacements are added to a
 * count the caller passes in, so each test seeds or checks that count.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "model/json_text.h"
#include "model/parse_entries.h"
#include "tests/model/bytes.h"

namespace {

// Only the expected "groups" member's value; the test builds total and in_use around it from the
// content's size.
struct JsonCase {
    const char* name;
    ByteString content;
    ByteString groups; // the line's "groups" member
    std::size_t replacements;
};

#define FFFD "\xEF\xBF\xBD"

// JsonTableLine takes both the content and its parsed table, so the content is parsed first.
ByteString TableLine(const ByteString& content, const Decoder& decoder, std::size_t& replacements)
{
    const EntryTable table = ParseEntries(content);
    return JsonTableLine(content, table, decoder, replacements);
}

// The groups and entries of the grouped report, in its order, each name and
// value decoded and escaped.
TEST(JsonTableLine, WritesTheReportsEntriesAsDecodedJsonStrings)
{
    // The counted cases add up by part: 8 is 1 for the id, counted twice because it is written as
    // a member name and as the id value, then 2 for the key and 3 plus 1 for the value; 6 is two
    // ids written twice each, plus two keys; the decoded-alike members stay apart, ordered by
    // their raw bytes taken unsigned.
    const JsonCase cases[] = {
        {"groups and keys in byte order, the id entry included",
         Bytes("b.name␁Two␍␊a.name␁One␍␊a.age␁10␍␊"),
         R"({"a":{"age":"10","id":"a","name":"One"},"b":{"id":"b","name":"Two"}})", 0},
        {"an empty table", "", "{}", 0},
        {"empty id, key and value", Bytes(".␁␍␊"), R"({"":{"":"","id":""}})", 0},
        {"a dotted key and a key set to id",
         Bytes("p.a.b␁1␍␊q.id␁own␍␊"), R"({"p":{"a.b":"1","id":"p"},"q":{"id":"own"}})", 0},
        {"the escaped characters",
         Bytes("g.k\"\\␁tab\tbs\bff\fnl\ncr␍sep␁us\x1F" "del\x7F/") + Bytes("␍␊"),
         R"({"g":{"id":"g","k\"\\":"tab\tbs\bff\fnl\ncr\rsep\u0001us\u001fdel)" "\x7F" R"(/"}})", 0},
        {"a lone CR before the line's CR LF", Bytes("g.k␁a␍␍␊"), R"({"g":{"id":"g","k":"a\r"}})", 0},
        {"Japanese and other characters as themselves",
         Bytes("\xE8\xA8\xAD\xE5\xAE\x9A.\xE5\x90\x8D\xE5\x89\x8D␁\xE5\x80\xA4 \xE2\x80\xA8 \xF0\x9F\x98\x80␍␊"),
         "{\"\xE8\xA8\xAD\xE5\xAE\x9A\":{\"id\":\"\xE8\xA8\xAD\xE5\xAE\x9A\",\"\xE5\x90\x8D\xE5\x89\x8D\":"
         "\"\xE5\x80\xA4 \xE2\x80\xA8 \xF0\x9F\x98\x80\"}}", 0},
        {"invalid bytes in every part, each counted",
         Bytes("\xFF.k\xC0\xAF␁\xED\xA0\x80 \xE3\x81␍␊"),
         "{\"" FFFD "\":{\"id\":\"" FFFD "\",\"k" FFFD FFFD "\":\"" FFFD FFFD FFFD " " FFFD "\"}}", 8},
        {"names that decode alike stay two members, in byte order",
         Bytes("\x81.k␁1␍␊\x80.k␁2␍␊g.\xFF␁a␍␊g.\xFE␁b␍␊"),
         "{\"g\":{\"id\":\"g\",\"" FFFD "\":\"b\",\"" FFFD "\":\"a\"},"
         "\"" FFFD "\":{\"id\":\"" FFFD "\",\"k\":\"2\"},\"" FFFD "\":{\"id\":\"" FFFD "\",\"k\":\"1\"}}", 6},
    };
    for (const JsonCase& c : cases) {
        // Starts at 1 so that a call which resets the count instead of adding to it fails.
        std::size_t replacements = 1;
        const ByteString line = TableLine(c.content, kUtf8Decoder, replacements);
        // Total is the content's size plus 4, and in_use its size when no NUL is present; the
        // empty case gives 4 and 0.
        const ByteString numbers = R"({"total":)" + std::to_string(c.content.size() + 4) + R"(,"in_use":)" +
                                   std::to_string(c.content.size());
        EXPECT_EQ(line, numbers + R"(,"groups":)" + c.groups + "}\r\n") << c.name;
        EXPECT_EQ(replacements, 1 + c.replacements) << c.name;
    }
}

TEST(JsonTableLine, WithTheBytesDecoderKeepsBytesButStillEscapes)
{
    std::size_t replacements = 0;
    // Content is 10 bytes, so total is 14; 0x82, 0xA0 and 0xFF stay raw while the quotes are still
    // escaped.
    EXPECT_EQ(TableLine(Bytes("g.\x82\xA0␁\"\xFF\"␍␊"), kBytesDecoder, replacements),
              R"({"total":14,"in_use":10,"groups":{"g":{"id":"g",")" "\x82\xA0" R"(":"\")" "\xFF" R"(\""}}})" "\r\n");
    EXPECT_EQ(replacements, 0u);
}

TEST(JsonStatusLine, GivesTheStatusLinesNumbers)
{
    // in_use stops at the first NUL: "ab␀cd" is 5 bytes, so total 9 and in_use 2.
    EXPECT_EQ(JsonStatusLine(ByteString("ab\0cd", 5)), "{\"total\":9,\"in_use\":2}\r\n");
    EXPECT_EQ(JsonStatusLine(""), "{\"total\":4,\"in_use\":0}\r\n");
}

TEST(JsonValueLine, OneStringALine)
{
    std::size_t replacements = 0;
    // The quote and CR are escaped and 0xFF becomes one counted U+FFFD; the empty value adds
    // nothing, so the count ends at 1.
    EXPECT_EQ(JsonValueLine(Bytes("a\"b␍\xFF"), kUtf8Decoder, replacements), "\"a\\\"b\\r" FFFD "\"\r\n");
    EXPECT_EQ(JsonValueLine("", kUtf8Decoder, replacements), "\"\"\r\n");
    EXPECT_EQ(replacements, 1u);
}

TEST(JsonWatchLines, TimeFirstThenTheNumbersThenTheTable)
{
    // Twelve bytes, total 16; in_use is 7, the bytes before the NUL, and "junk" after it yields no
    // entry.
    const ByteString content = Bytes("g.k␁v␍␊␀junk");
    const EntryTable table = ParseEntries(content);
    std::size_t replacements = 0;
    EXPECT_EQ(JsonWatchTableLine("2026-12-12T21:40:49.123+09:00", content, table, kUtf8Decoder, replacements),
              R"({"time":"2026-12-12T21:40:49.123+09:00","total":16,"in_use":7,"groups":{"g":{"id":"g","k":"v"}}})"
              "\r\n");
}

struct ChangesCase {
    const char* name;
    ByteString before;
    ByteString after;
    // The expected set and removed members exactly as written between the numbers and the closing
    // brace.
    ByteString set_and_removed;
    std::size_t replacements;
};

TEST(JsonWatchChangesLine, SetAndRemovedByGroupAlwaysPresent)
{
    // A group that appears lists its id entry under set, and one that vanishes lists "id" under
    // removed, as the third case shows.
    const ChangesCase cases[] = {
        {"nothing changed", Bytes("g.k␁v␍␊"), Bytes("g.k␁v␍␊␀x"), R"("set":{},"removed":{})", 0},
        {"added, changed and removed in two groups",
         Bytes("a.x␁1␍␊a.y␁2␍␊b.k␁v␍␊"), Bytes("a.x␁9␍␊a.z␁3␍␊b.j␁w␍␊"),
         R"("set":{"a":{"x":"9","z":"3"},"b":{"j":"w"}},"removed":{"a":["y"],"b":["k"]})", 0},
        {"a group appears and another vanishes, each with its id",
         Bytes("old.k␁v␍␊"), Bytes("new.k␁v␍␊"),
         R"("set":{"new":{"id":"new","k":"v"}},"removed":{"old":["id","k"]})", 0},
        {"names decoded and escaped",
         Bytes("g.\xFF␁1␍␊"), Bytes("g.\"␁\xFE␍␊"),
         R"("set":{"g":{"\"":")" FFFD R"("}},"removed":{"g":[")" FFFD R"("]})", 2},
    };
    for (const ChangesCase& c : cases) {
        const EntryTable before = ParseEntries(c.before);
        const EntryTable after = ParseEntries(c.after);
        std::size_t replacements = 0;
        const ByteString line = JsonWatchChangesLine("T", c.after, CompareTables(before, after), kUtf8Decoder, replacements);
        // in_use is the offset of the first NUL, else the whole size; "g.k␁v␍␊␀x" is 9 bytes,
        // giving total 13 and in_use 7.
        const ByteString numbers = R"({"time":"T","total":)" + std::to_string(c.after.size() + 4) + R"(,"in_use":)" +
                                   std::to_string(c.after.find('\0') == ByteString::npos ? c.after.size() : c.after.find('\0'));
        EXPECT_EQ(line, numbers + "," + c.set_and_removed + "}\r\n") << c.name;
        EXPECT_EQ(replacements, c.replacements) << c.name;
    }
}

} // namespace
