// Takes one unsynchronised copy of the "Ridava" block; nothing is kept
// between calls.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/read_shared_block.h"

namespace {

// The readable size of a view, from its start: the region the mapping
// occupies, which is what the copy may touch.
std::size_t ViewSize(const void* view)
{
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(view, &info, sizeof info) != sizeof info)
        return 0;
    return info.RegionSize - (static_cast<const char*>(view) - static_cast<const char*>(info.BaseAddress));
}

// The size of the copy ExtractContent makes of a view: what the header
// declares after itself, clamped to the view.
std::uint64_t ContentSize(const void* view, std::size_t size)
{
    if (size < 4)
        return 0;
    std::uint32_t header;
    std::memcpy(&header, view, 4);
    return header < 4 ? 0 : std::min<std::uint64_t>(header, size) - 4;
}

} // namespace

BlockRead CopySharedBlock(ByteString& out, std::uint64_t& needed)
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "Ridava");
    if (!mapping)
        return BlockRead::Absent;
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (!view) {
        CloseHandle(mapping);
        return BlockRead::Absent;
    }
    BlockRead read = BlockRead::Copied;
    try {
        out = ExtractContent(view, ViewSize(view));
    } catch (const std::bad_alloc&) {
        needed = ContentSize(view, ViewSize(view));
        read = BlockRead::NoMemory;
    }
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return read;
}

bool ReadSharedBlock(ByteString& out)
{
    std::uint64_t needed = 0;
    return CopySharedBlock(out, needed) == BlockRead::Copied; // too large for this process: like no block
}
