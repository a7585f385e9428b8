// Blocks whose size header does not fit their content, and what each layer
// makes of them: ExtractContent over exactly `size` bytes, ReadSharedBlock
// over a mapping of `size` bytes (its view is whole pages, zero-filled past
// `size`, so a header beyond `size` reaches further there), and the window
// after Update. One table, so that the layers cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct OddHeader {
    const char* name;
    std::uint32_t header;
    std::string content;
    std::size_t size;    // header and content, cut or zero-filled to this; 0: no mapping can be made
    std::string image;   // ExtractContent over the `size` bytes
    std::string view;    // ReadSharedBlock over a mapping of `size` bytes
    const char* status;  // the window's status line; nullptr: nothing shown, the texts stay
    const char* pane;    // the window's grouped pane when something is shown
};

// The `size` bytes the block holds: the header's four bytes (little-endian)
// and the content, cut or zero-filled.
inline std::string BlockBytes(const OddHeader& c)
{
    std::string bytes{char(c.header), char(c.header >> 8), char(c.header >> 16), char(c.header >> 24)};
    bytes += c.content;
    bytes.resize(c.size, '\0');
    return bytes;
}

inline std::string ZeroFilled(const std::string& text, std::size_t size)
{
    std::string out = text;
    out.resize(size, '\0');
    return out;
}

inline const std::string kEntry = "a.b\x01" "c\r\n"; // 7 bytes
constexpr const char* kEntryPane = "b: c\r\nid: a\r\n";
constexpr std::size_t kPage = 4096;

inline const OddHeader kOddHeaders[] = {
    {"header 0: empty", 0, kEntry, 64, "", "", nullptr, ""},
    {"header 3: empty", 3, kEntry, 64, "", "", nullptr, ""},
    {"header 4: empty", 4, kEntry, 64, "", "", nullptr, ""},
    {"header 5: one byte", 5, kEntry, 64, "a", "a", "Total 5 byte(s) / 1 byte(s) in use.", ""},
    {"header and size agree", 11, kEntry, 11, kEntry, kEntry, "Total 11 byte(s) / 7 byte(s) in use.", kEntryPane},
    {"header shorter than the content", 11, kEntry + "d.e\x01" "f\r\n", 64, kEntry, kEntry,
     "Total 11 byte(s) / 7 byte(s) in use.", kEntryPane},
    {"a NUL inside the content is copied", 16, kEntry + std::string("\0tail", 5), 16,
     kEntry + std::string("\0tail", 5), kEntry + std::string("\0tail", 5), "Total 16 byte(s) / 7 byte(s) in use.",
     kEntryPane},
    {"header one beyond the size: clamped to it; the view has the byte", 12, kEntry, 11, kEntry,
     ZeroFilled(kEntry, 8), "Total 12 byte(s) / 7 byte(s) in use.", kEntryPane},
    {"header 0xFFFFFFFF: clamped", 0xFFFFFFFF, kEntry, 64, ZeroFilled(kEntry, 60), ZeroFilled(kEntry, kPage - 4),
     "Total 4096 byte(s) / 7 byte(s) in use.", kEntryPane},
    {"high header byte counts (little-endian)", 0x01000005, kEntry, 11, kEntry, ZeroFilled(kEntry, kPage - 4),
     "Total 4096 byte(s) / 7 byte(s) in use.", kEntryPane},
    {"header one beyond a one-page mapping", kPage + 1, kEntry, kPage, ZeroFilled(kEntry, kPage - 4),
     ZeroFilled(kEntry, kPage - 4), "Total 4096 byte(s) / 7 byte(s) in use.", kEntryPane},
    {"header one beyond a two-page mapping", 2 * kPage + 1, kEntry, 2 * kPage, ZeroFilled(kEntry, 2 * kPage - 4),
     ZeroFilled(kEntry, 2 * kPage - 4), "Total 8192 byte(s) / 7 byte(s) in use.", kEntryPane},
    // Three or fewer bytes hold no whole header; a mapping of them is a
    // page, which does: 08 00 00 and a zero read as header 8.
    {"3 bytes", 8, "", 3, "", std::string(4, '\0'), "Total 8 byte(s) / 0 byte(s) in use.", ""},
    {"1 byte", 0x41, "", 1, "", std::string(0x41 - 4, '\0'), "Total 65 byte(s) / 0 byte(s) in use.", ""},
    {"0 bytes", 8, "", 0, "", "", nullptr, ""},
};
