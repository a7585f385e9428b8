// ReadSharedBlock against real named mappings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/read_shared_block.h"
#include "tests/native/bytes.h"
#include "tests/win/block.h"
#include "tests/win/fail_alloc.h"

namespace {

TEST(ReadSharedBlock, NoBlockLeavesOutUntouched)
{
    ByteString out = "before";
    EXPECT_FALSE(ReadSharedBlock(out));
    EXPECT_EQ(out, "before");
}

struct MappingCase {
    const char* name;
    std::uint32_t header;
    std::string content;
    std::size_t mapping_size;
    std::string expected;
};

TEST(ReadSharedBlock, CopiesWhatTheHeaderDeclaresWithinTheView)
{
    // Views are whole pages: a mapping of n bytes is readable up to n rounded
    // up to 4096, zero-filled beyond n. A header past the view is clamped to
    // the view, never read beyond it.
    const std::string normal = Bytes("b.name␁Two␍␊a.name␁One␍␊␀tail");
    const MappingCase cases[] = {
        {"header 4: empty content", 4, "ignored", 64, ""},
        {"a normal block, NUL included", std::uint32_t(normal.size() + 4), normal, normal.size() + 4, normal},
        {"header smaller than the mapping", 8, "abcdefgh", 64, "abcd"},
        {"header below 4: empty", 3, "abc", 64, ""},
        {"header 0: empty", 0, "abc", 64, ""},
        {"header beyond the mapping: clamped to the view", 5000, "abc", 64, std::string("abc") + std::string(4092 - 3, '\0')},
        {"header 0xFFFFFFFF: clamped to the view", 0xFFFFFFFF, "xyz", 4096, std::string("xyz") + std::string(4092 - 3, '\0')},
        {"header one past a two-page view", 8193, std::string(8188, 'q'), 8192, std::string(8188, 'q')},
    };
    for (const MappingCase& c : cases) {
        TestBlock block = CreateBlock(c.header, c.content, c.mapping_size);
        ASSERT_NE(block.view, nullptr) << c.name;
        ByteString out = "stale";
        EXPECT_TRUE(ReadSharedBlock(out)) << c.name;
        EXPECT_EQ(out.size(), c.expected.size()) << c.name;
        EXPECT_TRUE(out == c.expected) << c.name << ": got " << Shown(out.substr(0, 40));
        CloseBlock(block);
    }
}

TEST(ReadSharedBlock, EveryCallReadsTheBlockAfresh)
{
    TestBlock block = CreateBlock(10, "first!", 64);
    ASSERT_NE(block.view, nullptr);
    ByteString first, second;
    EXPECT_TRUE(ReadSharedBlock(first));
    WriteBlock(block, 7, "new");
    EXPECT_TRUE(ReadSharedBlock(second));
    EXPECT_EQ(first, "first!");
    EXPECT_EQ(second, "new");
    CloseBlock(block);

    ByteString after_close = "kept";
    EXPECT_FALSE(ReadSharedBlock(after_close)) << "the block is gone once its last handle closes";
    EXPECT_EQ(after_close, "kept");
}

TEST(ReadSharedBlock, KeepsNoHandleOpen)
{
    TestBlock block = CreateBlock("a.b\x01" "c\r\n");
    ASSERT_NE(block.view, nullptr);
    DWORD before = 0, after = 0;
    GetProcessHandleCount(GetCurrentProcess(), &before);
    for (int i = 0; i < 50; ++i) {
        ByteString out;
        ASSERT_TRUE(ReadSharedBlock(out));
    }
    GetProcessHandleCount(GetCurrentProcess(), &after);
    EXPECT_EQ(after, before);
    CloseBlock(block);
}

// ridava-dump tells "no block" from "not enough memory": the copy that
// does not fit is reported with its size, and nothing is changed.
TEST(CopySharedBlock, TellsNoBlockFromACopyBeyondMemory)
{
    ByteString out = "before";
    std::uint64_t needed = 0;
    EXPECT_EQ(CopySharedBlock(out, needed), BlockRead::Absent);
    const std::string content(1000, 'x');
    TestBlock block = CreateBlock(content);
    FailAllocationAfter(1); // the copy
    const BlockRead read = CopySharedBlock(out, needed);
    FailAllocationAfter(0);
    EXPECT_EQ(read, BlockRead::NoMemory);
    EXPECT_EQ(needed, 1000u);
    EXPECT_EQ(out, "before");
    EXPECT_EQ(CopySharedBlock(out, needed), BlockRead::Copied);
    EXPECT_EQ(out, content);
    CloseBlock(block);
}

} // namespace
