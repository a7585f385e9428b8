#include "model/shared_block.h"

#include <cstdint>

ByteString ExtractContent(const void* image, std::size_t size)
{
    if (size < 4)
        return ByteString();
    const auto* bytes = static_cast<const unsigned char*>(image);
    const std::uint32_t total = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    if (total < 4)
        return ByteString();
    std::size_t length = total - 4;
    if (length > size - 4)
        length = size - 4;
    return ByteString(reinterpret_cast<const char*>(bytes) + 4, length);
}
