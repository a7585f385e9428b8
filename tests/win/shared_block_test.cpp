// ReadSharedBlock against real named mappings.
#include <gtest/gtest.h>

#include "platform/read_shared_block.h"
#include "tests/native/bytes.h"
#include "tests/win/block.h"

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
        BlockGuard guard{block};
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
    BlockGuard guard{block};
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

// The bytes of this process's address space that are mapped views of
// sections, counted over the whole of it.
std::size_t MappedBytes()
{
    std::size_t total = 0;
    MEMORY_BASIC_INFORMATION info;
    for (const char* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;
         at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
        if (info.State == MEM_COMMIT && info.Type == MEM_MAPPED)
            total += info.RegionSize;
    }
    return total;
}

// Every read lets go of the block: a handle kept would keep the name alive
// after its host closes it, and a view kept would stay mapped here. (The
// process's handle count cannot tell: it reads 0 under Wine.)
TEST(ReadSharedBlock, KeepsNoHandleAndNoViewOpen)
{
    const std::size_t size = 1 << 20; // a leaked view shows as a megabyte
    TestBlock block = CreateBlock(4 + 7, "a.b\x01" "c\r\n", size);
    BlockGuard guard{block};
    ASSERT_NE(block.view, nullptr);
    ByteString out;
    ASSERT_TRUE(ReadSharedBlock(out)); // whatever a first call sets up once
    const std::size_t mapped_before = MappedBytes();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(ReadSharedBlock(out));
    EXPECT_EQ(MappedBytes(), mapped_before) << "views left mapped after 100 reads";

    CloseBlock(block);
    HANDLE left = OpenFileMappingA(FILE_MAP_READ, FALSE, "Ridava");
    EXPECT_EQ(left, nullptr) << "the name outlives its host: a handle is kept";
    if (left)
        CloseHandle(left);
}

} // namespace
