// Real "Ridava" mappings for the tests, made the way a host makes them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// A named, pagefile-backed mapping of `size` bytes holding `header` and then
// as much of `content` as fits. Close it with CloseBlock.
struct TestBlock {
    HANDLE mapping;
    unsigned char* view;
    std::size_t size;
};

inline void WriteBlock(const TestBlock& block, std::uint32_t header, const std::string& content)
{
    const std::size_t room = block.size > 4 ? block.size - 4 : 0;
    const std::size_t n = content.size() < room ? content.size() : room;
    if (block.size >= 4) {
        std::memcpy(block.view + 4, content.data(), n);
        std::memcpy(block.view, &header, 4);
    } else {
        std::memcpy(block.view, &header, block.size);
    }
}

inline TestBlock CreateBlock(std::uint32_t header, const std::string& content, std::size_t size,
                             const char* name = "Ridava")
{
    TestBlock block{};
    block.size = size;
    block.mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, DWORD(std::uint64_t(size) >> 32),
                                       DWORD(size), name);
    if (!block.mapping)
        return block;
    block.view = static_cast<unsigned char*>(MapViewOfFile(block.mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (block.view)
        WriteBlock(block, header, content);
    return block;
}

// A block whose header is right for its content, in a mapping of just that size.
inline TestBlock CreateBlock(const std::string& content)
{
    return CreateBlock(std::uint32_t(content.size() + 4), content, content.size() + 4);
}

inline void CloseBlock(TestBlock& block)
{
    if (block.view)
        UnmapViewOfFile(block.view);
    if (block.mapping)
        CloseHandle(block.mapping);
    block = TestBlock{};
}

// Closes a block when the test leaves its scope, by a failed ASSERT too.
struct BlockGuard {
    TestBlock& block;
    ~BlockGuard() { CloseBlock(block); }
};
