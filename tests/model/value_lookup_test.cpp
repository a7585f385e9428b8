/*
 * Parses a small and a large entry content with ParseEntries and checks FindValue against the
 * table built once per test, name by name. Found names must give their exact bytes, and the rest
 * must give no value.
 */
#include <gtest/gtest.h>

#include "model/parse_entries.h"
#include "model/value_lookup.h"
#include "tests/model/bytes.h"

namespace {

struct LookupCase {
    const char* name;
    bool found;
    ByteString value;
};

TEST(FindValue, SplitsTheNameAtItsFirstDotAndFindsWhatTheReportShows)
{
    const ByteString content = Bytes("p.a.b␁dotted␍␊p.a␁plain␍␊.k␁no id␍␊q.id␁own␍␊r.id␁early␍␊r.x␁1␍␊"
                                     "p.cr␁a␍b␍␊g.\x82\xA0␁sjis␍␊p.empty␁␍␊");
    const EntryTable table = ParseEntries(content);
    // The id is what comes before the first dot, so "p.a.b" is key "a.b" of group "p". Each group
    // answers "id" with its own name, an empty one included. Ids and keys match byte for byte,
    // case included, and a lone ␍ stays inside a value.
    const LookupCase cases[] = {
        {"p.a.b", true, "dotted"},
        {"p.a", true, "plain"},
        {".k", true, "no id"},
        {".id", true, ""},
        {"p.id", true, "p"},
        {"q.id", true, "own"},
        {"r.id", true, "r"}, // set, then replaced by the automatic entry of a later line
        {"p.cr", true, Bytes("a␍b")},
        {"g.\x82\xA0", true, "sjis"},
        {"p.empty", true, ""},
        {"p.A", false, ""},
        {"p.a.", false, ""},
        {"p", false, ""},
        {"p.", false, ""},
        {"", false, ""},
        {"x.a", false, ""},
        {"pp.a", false, ""},
        {"g.\x82", false, ""},
    };
    for (const LookupCase& c : cases) {
        const auto value = FindValue(table, c.name);
        // ASSERT ends the test at the first name whose presence is wrong, so the value is never
        // dereferenced when it is empty.
        ASSERT_EQ(value.has_value(), c.found) << Shown(c.name);
        if (c.found) {
            EXPECT_EQ(Shown(*value), Shown(c.value)) << Shown(c.name);
        }
    }
}

// Names and values built by appending: GCC 12 warns wrongly about a
// literal + std::to_string.
ByteString Name(int g, int k)
{
    ByteString name = "g";
    name += std::to_string(g);
    name += ".k";
    name += std::to_string(k);
    return name;
}

// Each entry gets its own value, since k stays below 40: g 2, k 5 gives "v85".
ByteString Value(int g, int k)
{
    ByteString value = "v";
    value += std::to_string(g * 40 + k);
    return value;
}

TEST(FindValue, FindsEveryEntryOfALargeTable)
{
    ByteString content;
    for (int g = 0; g < 50; ++g)
        for (int k = 0; k < 40; ++k)
            content += Name(g, k) + "\x01" + Value(g, k) + "\r\n";
    const EntryTable table = ParseEntries(content);
    for (int g = 0; g < 50; ++g)
        for (int k = 0; k < 40; ++k)
            EXPECT_EQ(FindValue(table, Name(g, k)), Value(g, k)) << Name(g, k);
    // Group 50 and key 40 are each one past what the loops made.
    EXPECT_FALSE(FindValue(table, Name(50, 0)));
    EXPECT_FALSE(FindValue(table, Name(0, 40)));
}

} // namespace
