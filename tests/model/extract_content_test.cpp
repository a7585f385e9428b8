#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "model/shared_block.h"
#include "tests/model/bytes.h"
#include "tests/model/odd_headers.h"

namespace {

std::string Header(std::uint32_t total)
{
    return std::string{char(total), char(total >> 8), char(total >> 16), char(total >> 24)};
}

TEST(ExtractContent, TakesWhatTheHeaderDeclaresAndNeverMore)
{
    for (const OddHeader& c : kOddHeaders) {
        const std::string image = BlockBytes(c);
        const ByteString got = ExtractContent(image.data(), image.size());
        EXPECT_EQ(Shown(got.substr(0, 40)), Shown(c.image.substr(0, 40))) << c.name;
        EXPECT_EQ(got.size(), c.image.size()) << c.name;
        EXPECT_TRUE(got == c.image) << c.name;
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
