// How text of the block's code page becomes UTF-8 for output: a decoder is a
// procedure and the data it needs, handed to whatever renders text, so that
// the platform can supply the one of a system code page and the model can
// use its own.
#pragma once

#include <cstddef>
#include <string_view>

#include "model/shared_block.h"

// Appends bytes [bytes, bytes + size) as UTF-8 to out and adds to
// replacements the number of U+FFFD characters it wrote for bytes it could
// not decode. context is the decoder's own data, such as its code page and
// a buffer it reuses from call to call (nullptr when it needs none).
using DecodeProc = void (*)(void* context, const char* bytes, std::size_t size, ByteString& out,
                            std::size_t& replacements);

struct Decoder {
    DecodeProc decode;
    void* context;
};

// Code page 65001: well-formed UTF-8 passes unchanged; each maximal subpart
// of an ill-formed sequence becomes one U+FFFD (a byte that cannot start a
// sequence is a subpart of its own).
void DecodeUtf8(void* context, const char* bytes, std::size_t size, ByteString& out,
                std::size_t& replacements);

// The bytes as they are, for output that stays in the block's code page.
void PassBytes(void* context, const char* bytes, std::size_t size, ByteString& out,
               std::size_t& replacements);

constexpr Decoder kUtf8Decoder{DecodeUtf8, nullptr};
constexpr Decoder kBytesDecoder{PassBytes, nullptr};

inline void Decode(const Decoder& decoder, std::string_view bytes, ByteString& out, std::size_t& replacements)
{
    decoder.decode(decoder.context, bytes.data(), bytes.size(), out, replacements);
}
