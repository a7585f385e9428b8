// Code-page text against the platform's own tables: which code pages are
// readable, how their bytes decode, and names encoded with no best fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/code_page_text.h"
#include "tests/win/wine.h"

namespace {

const std::string kFffd = "\xEF\xBF\xBD";

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

TEST(CodePageText, ReadableCodePages)
{
    const struct {
        unsigned code_page;
        bool readable;
    } cases[] = {
        {932, true},    {1252, true},   {437, true},   {936, true},
        {65001, true},  // the model's own decoder reads it
        {0, false},     {1, false},     {2, false},    {3, false}, // stand-ins for the system's
        {1200, false},  // UTF-16
        {65000, false}, // UTF-7: characters of up to 5 bytes
        {54936, false}, // GB18030: characters of up to 4 bytes
        {12345, false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(IsReadableCodePage(row.code_page), row.readable) << "code page " << row.code_page;
}

struct Decoded {
    std::string utf8;
    std::size_t replaced;
};

struct DecodeCase {
    const char* what;
    unsigned code_page;
    std::string bytes;
    Decoded answer;              // on Windows, and under Wine unless `wine` says otherwise
    std::optional<Decoded> wine; // Wine's own answer, where it differs
};

TEST(CodePageText, DecodesByCharacterAndReplacesOnlyWhatIsNoCharacter)
{
    const DecodeCase cases[] = {
        {"ASCII", 932, "ABC\r\n", "ABC\r\n", 0},
        {"a double-byte character", 932, "\x82\xA0", "\xE3\x81\x82", 0},
        {"half-width katakana", 932, "\xB1", "\xEF\xBD\xB1", 0},
        {"a lead byte before a space: the space stays", 932, "\x81\x20x", kFffd + " x", 1},
        {"a lead byte before a line end, then a character", 932, "\x82\n\x82\xA0", kFffd + "\n\xE3\x81\x82", 1},
        {"a lone lead byte at the end", 932, "A\x82", "A" + kFffd, 1},
        {"only a lone lead byte", 932, "\x82", kFffd, 1},
        // Windows' table for 932 maps these four single bytes to private-use
        // characters (as Python's cp932 does); Wine's has no character for
        // them.
        {"single bytes only Windows maps", 932, "\xA0\xFD\xFE\xFF",
         {"\xEF\xA3\xB0\xEF\xA3\xB1\xEF\xA3\xB2\xEF\xA3\xB3", 0}, // U+F8F0 to U+F8F3
         Decoded{kFffd + kFffd + kFffd + kFffd, 4}},
        {"the euro sign", 1252, "\x80", "\xE2\x82\xAC", 0},
        // Python refuses these, the platform maps them to C1 controls.
        {"the five holes of 1252", 1252, "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D", 0},
        {"nothing", 932, "", "", 0},
    };
    for (const DecodeCase& row : cases) {
        const Decoded& expected = OnThisPlatform(row.answer, row.wine ? *row.wine : row.answer);
        std::string out = "kept:";
        const std::size_t replaced = AppendDecoded(row.code_page, row.bytes, out);
        EXPECT_EQ(Hex(out), Hex("kept:" + expected.utf8)) << row.what << " on " << ThisPlatform();
        EXPECT_EQ(replaced, expected.replaced) << row.what << " on " << ThisPlatform();
    }
}

// Long valid text goes in runs; a stray byte deep inside, and characters
// across the runs' edges, decode exactly as they do alone.
TEST(CodePageText, LongTextDecodesTheSameAsItsPieces)
{
    const std::string a = "\x82\xA0", a_utf8 = "\xE3\x81\x82";
    std::string bytes = "x", expected = "x"; // every pair starts at an odd offset
    for (int i = 0; i < 100000; ++i) {
        bytes += a;
        expected += a_utf8;
        if (i == 70000) {
            bytes += "\x81 ";
            expected += kFffd + " ";
        }
    }
    std::string out;
    EXPECT_EQ(AppendDecoded(932, bytes, out), 1u);
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected) << "first difference at " << std::mismatch(out.begin(), out.end(), expected.begin()).first - out.begin();
}

TEST(CodePageText, EncodesNamesOnlyWhenTheCodePageHoldsThem)
{
    const struct {
        unsigned code_page;
        std::wstring text;
        bool exact;
        std::string bytes;
    } cases[] = {
        {932, L"g.\x3042", true, "g.\x82\xA0"},
        {932, L"\xFF71", true, "\xB1"},
        {932, L"g.caf\xE9", false, ""}, // best fit would give "cafe"
        {1252, L"g.caf\xE9", true, "g.caf\xE9"},
        {1252, L"\x0100", false, ""}, // best fit would give "A"
        {1252, L"\x3042", false, ""},
        {65001, L"caf\xE9", true, "caf\xC3\xA9"},
        {65001, L"a\xD800", false, ""}, // a lone surrogate
        {932, L"", true, ""},
    };
    for (const auto& row : cases) {
        std::string out;
        const bool exact = EncodeExactly(row.code_page, row.text, out);
        EXPECT_EQ(exact, row.exact) << "code page " << row.code_page << ", " << Hex(row.bytes);
        if (row.exact && exact) {
            EXPECT_EQ(Hex(out), Hex(row.bytes)) << "code page " << row.code_page;
        }
    }
}

} // namespace
