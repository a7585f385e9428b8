// Any bytes as two contents of a block, before and after (the first byte
// says where the rest is split): the changes between their tables turn the
// reference table of before into that of after; every entry is found by its
// name; UTF-8 decoding leaves well-formed text that decodes to itself, and
// the JSON line of a table is well-formed UTF-8 with no raw control byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/reference_parser.h"
#include "model/json_text.h"
#include "model/parse_entries.h"
#include "model/value_lookup.h"

namespace {

// Well-formed UTF-8, said the slow way: by code point, with its range.
bool WellFormed(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead >= 0xC0 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                           : lead >= 0xF0 && lead < 0xF8 ? 4 : 0;
        if (length == 0 || text.size() - i < std::size_t(length))
            return false;
        std::uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (c & 0x3F);
        }
        static const std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            return false;
        i += std::size_t(length);
    }
    return true;
}

void CheckDecoding(const std::string& bytes)
{
    std::string once;
    std::size_t replacements = 0;
    Decode(kUtf8Decoder, bytes, once, replacements);
    FUZZ_CHECK(WellFormed(once));
    FUZZ_CHECK(replacements <= bytes.size());
    FUZZ_CHECK((replacements == 0) == WellFormed(bytes));
    if (replacements == 0)
        FUZZ_CHECK(once == bytes);
    std::string twice;
    std::size_t more = 0;
    Decode(kUtf8Decoder, once, twice, more);
    FUZZ_CHECK(twice == once && more == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t split = 1 + (size - 1) * data[0] / 256;
    const ByteString before(reinterpret_cast<const char*>(data + 1), split - 1);
    const ByteString after(reinterpret_cast<const char*>(data + split), size - split);
    const EntryTable old_table = ParseEntries(before);
    const EntryTable table = ParseEntries(after);

    ReferenceTable applied = ReferenceParse(before);
    const ReferenceTable expected = ReferenceParse(after);
    const std::vector<TableChange> changes = CompareTables(old_table, table);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const TableChange& change = changes[i];
        if (i > 0) {
            const TableChange& previous = changes[i - 1];
            FUZZ_CHECK(previous.group < change.group || (previous.group == change.group && previous.key < change.key));
        }
        auto& group = applied[std::string(change.group)];
        const auto old = group.find(std::string(change.key));
        if (change.kind == Added) {
            FUZZ_CHECK(old == group.end());
            group[std::string(change.key)] = change.value;
        } else if (change.kind == Changed) {
            FUZZ_CHECK(old != group.end() && old->second != change.value);
            old->second = change.value;
        } else {
            FUZZ_CHECK(old != group.end());
            group.erase(old);
            if (group.empty())
                applied.erase(std::string(change.group));
        }
    }
    FUZZ_CHECK(applied == expected);

    for (const auto& [id, entries] : expected)
        for (const auto& [key, value] : entries) {
            const auto found = FindValue(table, id + "." + key);
            FUZZ_CHECK(found && *found == value);
        }

    CheckDecoding(after);
    std::size_t replacements = 0;
    const ByteString line = JsonTableLine(after, table, kUtf8Decoder, replacements);
    FUZZ_CHECK(WellFormed(line));
    FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
    for (std::size_t i = 0; i + 2 < line.size(); ++i)
        FUZZ_CHECK(static_cast<unsigned char>(line[i]) >= 0x20);
    return 0;
}
