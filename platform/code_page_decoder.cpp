#include "platform/code_page_decoder.h"

#include <cstdint>

#include "platform/code_page_text.h"

namespace {

// The context is the code page itself, held in the pointer.
void DecodeCodePage(void* context, const char* bytes, std::size_t size, ByteString& out, std::size_t& replacements)
{
    const unsigned code_page = unsigned(reinterpret_cast<std::uintptr_t>(context));
    replacements += AppendDecoded(code_page, std::string_view(bytes, size), out);
}

} // namespace

Decoder CodePageDecoder(unsigned code_page)
{
    if (code_page == kUtf8CodePage)
        return kUtf8Decoder;
    return Decoder{DecodeCodePage, reinterpret_cast<void*>(std::uintptr_t(code_page))};
}
