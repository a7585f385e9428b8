/*
 * Checks the UTF-8 decoder against the rule that each maximal subpart of an ill-formed sequence
 * becomes one U+FFFD, around the edges of its sixteen-byte ASCII skipping too, and checks that the
 * bytes decoder passes input through unchanged. Decode appends to a caller's output and adds to a
 * caller's running count, so the cases start with output and a count already in place to show that
 * both are extended rather than overwritten.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "model/decoder.h"
#include "tests/model/bytes.h"

namespace {

// One input, the UTF-8 the decoder must append for it, and how many U+FFFD it must add to the
// count; the name labels failures.
struct DecodeCase {
    const char* name;
    ByteString bytes;
    ByteString utf8;
    std::size_t replacements;
};

// The UTF-8 bytes of U+FFFD, joined to neighbouring literals by string concatenation to spell
// expected outputs.
#define FFFD "\xEF\xBF\xBD"

// Each maximal subpart of an ill-formed sequence is one U+FFFD: the longest
// start of a well-formed sequence, or a single byte that starts none.
TEST(DecodeUtf8, OneReplacementForEachMaximalSubpart)
{
    // Counts follow the standard's ranges: in the surrogate case 0xED accepts only 0x80 to 0x9F
    // next, so 0xA0 ends the subpart and each of the three bytes stands alone.
    const DecodeCase cases[] = {
        {"ASCII", "plain text", "plain text", 0},
        {"two, three and four bytes", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80", 0},
        {"the edges of the well-formed ranges", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", 0},
        {"U+FFFD in the bytes is no replacement", FFFD, FFFD, 0},
        {"a surrogate: three", "\xED\xA0\x80", FFFD FFFD FFFD, 3},
        {"an overlong slash: two", "\xC0\xAF", FFFD FFFD, 2},
        {"a four-byte sequence cut short: one", "\xF0\x9F\x98", FFFD, 1},
        {"cut short before ASCII", "\xE3\x81" "a", FFFD "a", 1},
        {"a lone continuation byte", "a\x80" "b", "a" FFFD "b", 1},
        {"bytes that start nothing", "\xC1\xF5\xFF", FFFD FFFD FFFD, 3},
        {"an overlong three-byte sequence", "\xE0\x80\x80", FFFD FFFD FFFD, 3},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD, 4},
        {"a lead byte before a valid sequence", "\xE3\xC3\xA9", FFFD "\xC3\xA9", 1},
        {"two bytes of three, then a lead", "\xE3\x81\xE3\x81\x82", FFFD "\xE3\x81\x82", 1},
        {"a lone lead at the end", "abc\xE3", "abc" FFFD, 1},
        {"NUL and controls pass", ByteString("a\0\x01\x1F", 4), ByteString("a\0\x01\x1F", 4), 0},
        {"empty", "", "", 0},
    };
    for (const DecodeCase& c : cases) {
        // The prefix and the count of 5 must survive, so a decoder that clears its output or
        // resets the count fails here.
        ByteString out = "before|";
        std::size_t replacements = 5;
        Decode(kUtf8Decoder, c.bytes, out, replacements);
        EXPECT_EQ(Shown(out), Shown("before|" + c.utf8)) << c.name;
        EXPECT_EQ(replacements, 5 + c.replacements) << c.name;
    }
}

// ASCII is skipped sixteen bytes at a time: a bad byte at any place around
// those edges is still found, and the text around it kept whole.
TEST(DecodeUtf8, FindsABadByteAtEveryPlaceOfALongRun)
{
    // Sizes on both sides of the sixteen-byte steps: 15 is under one step, 16 exactly one, 17 one
    // plus a byte, 33 two plus a byte, 64 four whole steps.
    for (std::size_t size : {15u, 16u, 17u, 33u, 64u}) {
        for (std::size_t at = 0; at < size; ++at) {
            ByteString bytes(size, 'x');
            bytes[at] = '\xFF';
            ByteString expected(size - 1, 'x');
            // The expected text keeps every x and puts one U+FFFD where the bad byte was; size 17
            // with the byte at 16 gives sixteen x, then U+FFFD.
            expected.insert(at, FFFD);
            ByteString out;
            std::size_t replacements = 0;
            Decode(kUtf8Decoder, bytes, out, replacements);
            EXPECT_EQ(out, expected) << "size " << size << ", bad byte at " << at;
            EXPECT_EQ(replacements, 1u) << "size " << size << ", bad byte at " << at;
        }
    }
}

TEST(PassBytes, AppendsTheBytesAsTheyAre)
{
    ByteString out = "x";
    std::size_t replacements = 0;
    // The explicit length keeps the trailing NUL, which the literal alone would end at; invalid
    // UTF-8 and NUL are appended as they are and counted as no replacement.
    Decode(kBytesDecoder, ByteString("\xFF\x82\xA0\0", 4), out, replacements);
    EXPECT_EQ(out, ByteString("x\xFF\x82\xA0\0", 5));
    EXPECT_EQ(replacements, 0u);
}

} // namespace
