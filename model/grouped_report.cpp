#include "model/grouped_report.h"
#include "model/parse_entries.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The entries' bytes lie all over the content: those this many entries ahead
// are asked for while these are copied.
constexpr std::size_t kPrefetchEntriesAhead = 8;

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
    const std::size_t count = table.entries.size();
    for (std::size_t g = 0; g < table.groups.size(); ++g) {
        if (g) {
            *out++ = '\r';
            *out++ = '\n';
        }
        const Group& group = table.groups[g];
        for (std::uint32_t e = group.first; e < group.first + group.count; ++e) {
            if (e + kPrefetchEntriesAhead < count)
                __builtin_prefetch(base + table.entries[e + kPrefetchEntriesAhead].value);
            const Entry& entry = table.entries[e];
            std::memcpy(out, KeyOf(table, entry).data(), entry.key_size);
            out += entry.key_size;
            *out++ = ':';
            *out++ = ' ';
            std::memcpy(out, base + entry.value, entry.value_size);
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
