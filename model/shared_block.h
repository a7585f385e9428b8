// The "Ridava" block: a 4-byte little-endian total size, then the content.
#pragma once

#include <cstddef>
#include <string>

// Bytes with an explicit length; may hold NULs; never converted.
using ByteString = std::string;

// The header: the block's total size, its own 4 bytes included.
constexpr std::size_t kBlockHeaderBytes = 4;

// The content of a block image [image, image + size): the bytes after the
// header, as many as the header declares. Never reads outside the image:
// - an image shorter than the header, or a header below 4, gives an empty
//   snapshot (nothing meaningful can be taken from it);
// - a header beyond the image is clamped to the image, so the snapshot holds
//   what the image really has (the total shown is then size + 4 of that).
// Throws std::bad_alloc when the copy cannot be allocated.
ByteString ExtractContent(const void* image, std::size_t size);
