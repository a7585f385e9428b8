// ReadSharedBlock against real named mappings.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/read_shared_block.h"
#include "tests/model/bytes.h"
#include "tests/model/odd_headers.h"
#include "tests/win/block.h"
#include "tests/win/fail_alloc.h"
#include "tests/win/wine.h"

namespace {

TEST(ReadSharedBlock, NoBlockLeavesOutUntouched)
{
    ByteString out = "before";
    EXPECT_FALSE(ReadSharedBlock(out));
    EXPECT_EQ(out, "before");
}

TEST(ReadSharedBlock, CopiesWhatTheHeaderDeclaresWithinTheView)
{
    for (const OddHeader& c : kOddHeaders) {
        if (c.size == 0)
            continue; // no mapping of 0 bytes
        TestBlock block = CreateBlock(c.header, c.content, c.size);
        BlockGuard guard{block};
        ASSERT_NE(block.view, nullptr) << c.name;
        ByteString out = "stale";
        EXPECT_TRUE(ReadSharedBlock(out)) << c.name;
        EXPECT_EQ(out.size(), c.view.size()) << c.name;
        EXPECT_TRUE(out == c.view) << c.name << ": got " << Shown(out.substr(0, 40));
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

// The process's handle count; Wine reads 0 whatever is open.
DWORD HandleCount()
{
    DWORD handles = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    return handles;
}

// Every read lets go of the block: a handle kept would keep the name alive
// after its host closes it, and a view kept would stay mapped here.
TEST(ReadSharedBlock, KeepsNoHandleAndNoViewOpen)
{
    const std::size_t size = 1 << 20; // a leaked view shows as a megabyte
    TestBlock block = CreateBlock(4 + 7, "a.b\x01" "c\r\n", size);
    BlockGuard guard{block};
    ASSERT_NE(block.view, nullptr);
    ByteString out;
    ASSERT_TRUE(ReadSharedBlock(out)); // whatever a first call sets up once
    const std::size_t mapped_before = MappedBytes();
    const DWORD handles_before = HandleCount();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(ReadSharedBlock(out));
    EXPECT_EQ(MappedBytes(), mapped_before) << "views left mapped after 100 reads";
    // Windows counts the handles open, the test's own on the block among
    // them; Wine counts none.
    const DWORD handles_after = HandleCount();
    if (UnderWine()) {
        EXPECT_EQ(handles_before, 0u) << "on Wine";
        EXPECT_EQ(handles_after, 0u) << "on Wine";
    } else {
        EXPECT_GT(handles_before, 0u) << "on Windows";
        EXPECT_EQ(handles_after, handles_before) << "handles left open after 100 reads, on Windows";
    }

    CloseBlock(block);
    HANDLE left = OpenFileMappingA(FILE_MAP_READ, FALSE, "Ridava");
    EXPECT_EQ(left, nullptr) << "the name outlives its host: a handle is kept";
    if (left)
        CloseHandle(left);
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
