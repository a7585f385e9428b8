// Renders block contents as the JSON lines scripts read, for
// json_parse_back.py to read back with Python's json and jq. Reads records
// from stdin: a 4-byte little-endian size and the content before, the same
// for the content after. Writes for each, every line ending CR LF: the
// table line of after, the watch table line of before, the watch changes
// line from before to after, the status line of after, "<replacements of the
// table line> <entries of after>", and one value line per entry of after.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>

#include "model/json_text.h"
#include "model/parse_entries.h"

namespace {

constexpr char kTime[] = "2026-12-12T21:40:49.123+09:00";

bool ReadContent(const ByteString& input, std::size_t& at, ByteString& content)
{
    if (input.size() - at < 4)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(input.data() + at);
    const std::size_t size = p[0] | p[1] << 8 | p[2] << 16 | std::size_t(p[3]) << 24;
    at += 4;
    if (input.size() - at < size)
        return false;
    content.assign(input, at, size);
    at += size;
    return true;
}

} // namespace

int main()
{
    std::ios::sync_with_stdio(false);
    const ByteString input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    ByteString out, before, after;
    std::size_t at = 0;
    while (at < input.size()) {
        if (!ReadContent(input, at, before) || !ReadContent(input, at, after)) {
            std::fprintf(stderr, "json_lines_tool: a record is cut short\n");
            return 1;
        }
        const EntryTable old_table = ParseEntries(before);
        const EntryTable table = ParseEntries(after);
        std::size_t replacements = 0, others = 0;
        out += JsonTableLine(after, table, kUtf8Decoder, replacements);
        out += JsonWatchTableLine(kTime, before, old_table, kUtf8Decoder, others);
        out += JsonWatchChangesLine(kTime, after, CompareTables(old_table, table), kUtf8Decoder, others);
        out += JsonStatusLine(after);
        out += std::to_string(replacements) + " " + std::to_string(table.entries.size()) + "\r\n";
        for (const Entry& entry : table.entries)
            out += JsonValueLine(ValueOf(table, entry), kUtf8Decoder, others);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
