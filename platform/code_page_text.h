// Text in one of the system's code pages, to and from Unicode, by rules of
// our own rather than the platform's defaults, which replace what they
// cannot convert silently (Wine reads Shift_JIS 81 20 as one U+30FB).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 is not read through the platform: the model has its own decoder.
constexpr unsigned kUtf8CodePage = 65001;

// True for a code page that the block's bytes can be read in: one that the
// system has, with characters of at most two bytes, named by its own number
// (so not 0 to 3, which stand for whichever one the system uses); and UTF-8.
bool IsReadableCodePage(unsigned code_page);

// Appends bytes, in a readable code page other than UTF-8, as UTF-8. At each
// position a lead byte that forms a valid character with the next byte gives
// that character; a lead byte that does not gives U+FFFD for itself alone,
// and the next byte is read again; any other byte gives the character the
// platform gives it, or U+FFFD when the platform refuses it. Returns how
// many U+FFFD stand for bytes that are no character.
std::size_t AppendDecoded(unsigned code_page, std::string_view bytes, std::string& utf8);

// The text in the code page, with no best-fit mapping: false, out
// unspecified, when the code page cannot hold every character of it.
bool EncodeExactly(unsigned code_page, std::wstring_view text, std::string& out);
