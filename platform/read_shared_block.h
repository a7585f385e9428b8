// The "Ridava" block as the platform holds it: a named mapping, opened,
// copied and released in one call.
#pragma once

#include <cstdint>

#include "model/shared_block.h"

// Opens, maps, copies and releases the block named "Ridava". True when the
// block was opened and mapped (also when its content is empty); false when
// it is absent, cannot be mapped, or its copy does not fit in memory. On
// false, out is left untouched.
bool ReadSharedBlock(ByteString& out);

// What one read of the block found.
enum class BlockRead { Copied, Absent, NoMemory };

// ReadSharedBlock, telling the two failures apart: Absent when the block is
// absent or cannot be mapped, NoMemory when its copy does not fit in memory,
// with the copy's size in `needed`. On anything but Copied, out is left
// untouched.
BlockRead CopySharedBlock(ByteString& out, std::uint64_t& needed);
