#include "model/grouped_report.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/entry_prefetch.h"
#include "model/parse_entries.h"

namespace {

// Runs up to this long are copied inline, in two overlapping moves of at
// most half of it: most keys and values are short, and a call to memcpy
// costs more than the bytes.
constexpr std::size_t kInlineCopyBytes = 32;

// Copies the n bytes at p to out, writing nothing outside [out, out + n).
inline void CopyRun(char* out, const char* p, std::size_t n)
{
    constexpr std::size_t half = kInlineCopyBytes / 2;
    char head[half], tail[half];
    if (n >= half && n <= kInlineCopyBytes) {
        std::memcpy(head, p, half);
        std::memcpy(tail, p + n - half, half);
        std::memcpy(out, head, half);
        std::memcpy(out + n - half, tail, half);
    } else if (n >= 8 && n < half) {
        std::memcpy(head, p, 8);
        std::memcpy(tail, p + n - 8, 8);
        std::memcpy(out, head, 8);
        std::memcpy(out + n - 8, tail, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(head, p, 4);
        std::memcpy(tail, p + n - 4, 4);
        std::memcpy(out, head, 4);
        std::memcpy(out + n - 4, tail, 4);
    } else {
        std::memcpy(out, p, n);
    }
}

} // namespace

// The text's size is known from the table, so it is allocated once and
// filled in one pass.
ByteString FormatGroupedReport(const EntryTable& table)
{
    std::size_t size = table.groups.empty() ? 0 : 2 * (table.groups.size() - 1);
    for (const Entry& entry : table.entries)
        size += std::size_t(entry.key_size) + entry.value_size + 4; // ": " and CR LF

    ByteString text(size, '\0');
    char* out = text.data();
    const char* base = table.content;
    for (std::size_t g = 0; g < table.groups.size(); ++g) {
        if (g) {
            *out++ = '\r';
            *out++ = '\n';
        }
        const Group& group = table.groups[g];
        for (std::uint32_t e = group.first; e < group.first + group.count; ++e) {
            PrefetchEntryAhead(table, e);
            const Entry& entry = table.entries[e];
            CopyRun(out, KeyOf(table, entry).data(), entry.key_size);
            out += entry.key_size;
            *out++ = ':';
            *out++ = ' ';
            CopyRun(out, base + entry.value, entry.value_size);
            out += entry.value_size;
            *out++ = '\r';
            *out++ = '\n';
        }
    }
    return text;
}

ByteString BuildGroupedText(const ByteString& content)
{
    return FormatGroupedReport(ParseEntries(content));
}
