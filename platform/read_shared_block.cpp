// Takes one unsynchronised copy of the "Ridava" block; nothing is kept
// between calls.
#include <windows.h>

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

} // namespace

bool ReadSharedBlock(ByteString& out)
{
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, "Ridava");
    if (!mapping)
        return false;
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (!view) {
        CloseHandle(mapping);
        return false;
    }
    bool copied = true;
    try {
        out = ExtractContent(view, ViewSize(view));
    } catch (const std::bad_alloc&) {
        copied = false; // too large for this process: treated like no block
    }
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    return copied;
}
