/*
 * Copies a block's content out of an image, trusting the 4-byte little-endian size in its header
 * only as far as the image reaches.
 */
#include "model/shared_block.h"

#include <cstddef>
#include <cstdint>

ByteString ExtractContent(const void* image, std::size_t size)
{
    if (size < kBlockHeaderBytes)
        return ByteString();
    const auto* bytes = static_cast<const unsigned char*>(image);
    const std::uint32_t total = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    if (total < kBlockHeaderBytes)
        return ByteString();
    std::size_t length = total - kBlockHeaderBytes;
    // E.g. a 10-byte image whose header says 100 gives 6 bytes; size is at least 4 here, so the
    // subtraction cannot wrap.
    if (length > size - kBlockHeaderBytes)
        length = size - kBlockHeaderBytes;
    return ByteString(reinterpret_cast<const char*>(bytes) + kBlockHeaderBytes, length);
}
