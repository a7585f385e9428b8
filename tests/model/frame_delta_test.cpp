/*
 * Round-trips MakeDelta and ApplyDelta over pairs of contents, checks that a few scattered edits
 * to a large content give a small delta, and checks that ApplyDelta returns false for deltas that
 * reach outside the previous content or the delta itself. ApplyDelta takes the previous content
 * and the delta's bytes and writes the next content into its output.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/frame_delta.h"
#include "tests/model/bytes.h"

using namespace std::string_literals;

namespace {

// Builds distinct lines "g.key<i>␁<value><i>␍␊" for i from `from` up to `to`; Lines(0, 2) gives
// "g.key0␁v0␍␊g.key1␁v1␍␊".
std::string Lines(int from, int to, const std::string& value = "v")
{
    std::string out;
    for (int i = from; i < to; ++i)
        out += "g.key" + std::to_string(i) + "\x01" + value + std::to_string(i) + "\r\n";
    return out;
}

TEST(FrameDelta, TurnsEachContentIntoTheNext)
{
    const std::string many = Lines(0, 200);
    const struct {
        const char* name;
        ByteString before;
        ByteString after;
    } cases[] = {
        {"nothing to something", "", Bytes("g.k␁v␍␊")},
        {"something to nothing", Bytes("g.k␁v␍␊"), ""},
        {"the same", many, many},
        {"one value changed", many, Lines(0, 50) + "g.key50\x01w\r\n" + Lines(51, 200)},
        {"a line removed", many, Lines(0, 50) + Lines(51, 200)},
        {"a line added", many, Lines(0, 50) + "g.new\x01x\r\n" + Lines(50, 200)},
        {"more lines removed than are looked ahead", many, Lines(0, 10) + Lines(100, 200)},
        {"more lines added than are looked ahead", Lines(0, 10) + Lines(100, 200), many},
        {"every value changed", many, Lines(0, 200, "w")},
        {"grown at the end", many, many + "tail"},
        {"cut at the end", many, many.substr(0, 1000)},
        {"bytes after a NUL", Bytes("g.k␁v␍␊␀old"), Bytes("g.k␁v␍␊␀new bytes␀")},
        {"Shift_JIS values", "g.k\x01\x93\xfa\x96\x7b\r\n", "g.k\x01\x93\xfa\x96\x7b\x8c\xea\r\n"},
        {"no line end anywhere", std::string(3000, 'a'), std::string(1000, 'a') + "b" + std::string(1999, 'a')},
        {"lines reordered", Lines(0, 3) + Lines(3, 6), Lines(3, 6) + Lines(0, 3)},
    };
    for (const auto& c : cases) {
        const ByteString delta = MakeDelta(c.before, c.after);
        // The output starts non-empty so that an ApplyDelta which appends instead of replacing
        // fails.
        ByteString after = "stale";
        ASSERT_TRUE(ApplyDelta(c.before, delta.data(), delta.size(), after)) << c.name;
        EXPECT_EQ(Shown(after), Shown(c.after)) << c.name;
    }
}

TEST(FrameDelta, CostsAboutTheBytesThatChanged)
{
    const std::string before = Lines(0, 2000);
    std::string after = before;
    // Lines removed and added between changed values: what follows them
    // moves, yet costs nothing.
    after.replace(after.find("v100\r"), 4, "w100");
    // The erased length is exactly one whole line: "g.key500" (8 bytes), 0x01, "v500" (4) and CR
    // LF (2), 15 bytes.
    after.erase(after.find("g.key500\x01"), Lines(500, 501).size());
    after.insert(after.find("g.key1000\x01"), "g.new\x01line\r\n");
    after.replace(after.find("v1900\r"), 5, "longer1900");
    const ByteString delta = MakeDelta(before, after);
    // The content holds 2000 lines, tens of kilobytes, yet the four edits must fit in under 60
    // bytes.
    EXPECT_LT(delta.size(), 60u) << "for a content of " << before.size() << " bytes";
}

TEST(FrameDelta, RefusesEditsOutsideEitherSide)
{
    // Six bytes, so a keep or drop of 7 runs past the end of the previous content.
    const ByteString before = "abcdef";
    const struct {
        const char* name;
        ByteString delta;
    } cases[] = {
        {"keep past the previous content", "\x07\x07\x00\x00"s},
        {"keep past the previous content, then more", "\x08\x07\x00\x00\x00\x00\x01x"s},
        {"drop past the previous content", "\x00\x00\x07\x00"s},
        {"insert past the delta", "\x03\x00\x00\x05xyz"s},
        {"more made than declared", "\x02\x03\x00\x00"s},
        {"fewer made than declared", "\x04\x03\x00\x00"s},
        {"a declared size beyond the previous content and the delta", "\x7f\x06\x00\x00"s},
        {"an edit cut short", "\x03\x03"s},
        {"no size", ""s},
        {"a number past 63 bits", "\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01"s},
        {"a number that never ends", "\x80\x80"s},
    };
    for (const auto& c : cases) {
        ByteString after;
        EXPECT_FALSE(ApplyDelta(before, c.delta.data(), c.delta.size(), after)) << c.name;
    }
    ByteString after;
    // Traced against the comment: declared size 4, then keep 1, drop 1, insert 2 bytes "xy", then
    // keep 1, drop 0, insert 0, giving 1 + 2 + 1 = 4 bytes.
    const ByteString good = "\x04\x01\x01\x02xy\x01\x00\x00"s; // keep a, drop b, insert "xy", keep c
    ASSERT_TRUE(ApplyDelta(before, good.data(), good.size(), after));
    EXPECT_EQ(after, "axyc");
}

} // namespace
