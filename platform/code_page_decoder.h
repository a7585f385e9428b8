// The decoder of a code page the block's bytes can be read in, for whatever
// renders text through a Decoder (model/decoder.h).
#pragma once

#include "model/decoder.h"

// UTF-8 (65001) is read by the model's own decoder; any other readable code
// page (platform/code_page_text.h) by AppendDecoded's rule.
Decoder CodePageDecoder(unsigned code_page);
