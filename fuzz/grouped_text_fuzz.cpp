// Any bytes as a block's content: the table and the report agree with the
// byte-at-a-time reference, groups and keys come in ascending order, and the
// table points only into the content.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/check.h"
#include "fuzz/reference_parser.h"
#include "model/entry_table.h"
#include "model/grouped_report.h"
#include "model/parse_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly `size` bytes, so any read past the content leaves the buffer.
    const ByteString content(reinterpret_cast<const char*>(data), size);
    const EntryTable table = ParseEntries(content);
    const ReferenceTable reference = ReferenceParse(content);

    FUZZ_CHECK(table.groups.size() == reference.size());
    std::size_t entries = 0;
    // The table's offsets index into this same buffer, so each check below is made against
    // `content.size()`.
    FUZZ_CHECK(table.content == content.data());
    // The sum is taken in size_t, so a large offset cannot wrap around; for example, offset
    // 4,294,967,290 plus 10 gives 4,294,967,300, which fails the check.
    auto inside = [&](std::uint32_t offset, std::uint32_t n) { return std::size_t(offset) + n <= content.size(); };
    for (std::size_t g = 0; g < table.groups.size(); ++g) {
        const Group& group = table.groups[g];
        FUZZ_CHECK(inside(group.id, group.id_size));
        if (g > 0)
            FUZZ_CHECK(IdOf(table, table.groups[g - 1]) < IdOf(table, group));
        const auto found = reference.find(std::string(IdOf(table, group)));
        FUZZ_CHECK(found != reference.end());
        FUZZ_CHECK(found->second.size() == group.count);
        // Each group's entries form one contiguous run, placed right after the previous group's
        // run.
        FUZZ_CHECK(group.first == entries);
        for (std::uint32_t e = group.first; e < group.first + group.count; ++e) {
            const Entry& entry = table.entries[e];
            FUZZ_CHECK(inside(entry.value, entry.value_size));
            FUZZ_CHECK(entry.key == kAutomaticIdKey || inside(entry.key, entry.key_size));
            if (e > group.first)
                FUZZ_CHECK(KeyOf(table, table.entries[e - 1]) < KeyOf(table, entry));
            const auto value = found->second.find(std::string(KeyOf(table, entry)));
            FUZZ_CHECK(value != found->second.end());
            FUZZ_CHECK(value->second == ValueOf(table, entry));
        }
        entries += group.count;
    }
    // Together, the groups cover every entry in the table.
    FUZZ_CHECK(entries == table.entries.size());

    const ByteString report = FormatGroupedReport(table);
    // The report must equal the reference's report and the one-call BuildGroupedText on the same
    // content.
    FUZZ_CHECK(report == ReferenceReport(reference));
    FUZZ_CHECK(report == BuildGroupedText(content));
    return 0;
}
