// The "Ridava" block as the platform holds it: a named mapping, opened,
// copied and released in one call.
#pragma once

#include "model/shared_block.h"

// Opens, maps, copies and releases the block named "Ridava". True when the
// block was opened and mapped (also when its content is empty); false when
// it is absent, cannot be mapped, or its copy does not fit in memory. On
// false, out is left untouched.
bool ReadSharedBlock(ByteString& out);
