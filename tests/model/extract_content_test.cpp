#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "model/shared_block.h"
#include "tests/model/bytes.h"

namespace {

std::string Header(std::uint32_t total)
{
    return std::string{char(total), char(total >> 8), char(total >> 16), char(total >> 24)};
}

struct LayoutCase {
    const char* name;
    std::string image;
    std::string snapshot;
};

TEST(ExtractContent, TakesWhatTheHeaderDeclaresAndNeverMore)
{
    const LayoutCase cases[] = {
        {"header 4: empty content", Header(4), ""},
        {"header 4 with bytes after it", Header(4) + "abc", ""},
        {"NUL inside the content is copied", Header(10) + Bytes("ab␀cde"), Bytes("ab␀cde")},
        {"header shorter than the image", Header(6) + "abcdef", "ab"},
        {"header exactly the image", Header(7) + "abc", "abc"},
        {"header one beyond the image: clamped", Header(8) + "abc", "abc"},
        {"header far beyond the image: clamped", Header(0xFFFFFFFF) + "abc", "abc"},
        {"header 3: shown as empty", Header(3) + "abc", ""},
        {"header 0: shown as empty", Header(0) + "abc", ""},
        {"image of 3 bytes", std::string("\x08\x00\x00", 3), ""},
        {"image of 0 bytes", "", ""},
        {"high header byte counts (little-endian)", Header(0x01000005) + "xyz", "xyz"},
    };
    for (const LayoutCase& c : cases) {
        const ByteString got = ExtractContent(c.image.data(), c.image.size());
        EXPECT_EQ(Shown(got), Shown(c.snapshot)) << c.name;
        EXPECT_EQ(got.size(), c.snapshot.size()) << c.name;
    }
}

TEST(ExtractContent, ReadsOnlyInsideTheImage)
{
    // The image is a window into a larger buffer whose bytes around it must
    // not be read; under the sanitizers a read past the end would fail here.
    const std::string image = Header(100) + "0123456789";
    auto* exact = new char[image.size()];
    std::copy(image.begin(), image.end(), exact);
    EXPECT_EQ(ExtractContent(exact, image.size()), "0123456789");
    EXPECT_EQ(ExtractContent(exact, 2), "");
    delete[] exact;
}

} // namespace
