// CRC-32 as zip, PNG and Ethernet compute it (reflected polynomial
// 0xEDB88320, initial value and final XOR 0xFFFFFFFF): the check of a
// recording's frames.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of [data, data + size).
std::uint32_t Crc32(const void* data, std::size_t size);
