/*
 * Decides what a watch prints for each new snapshot. View watches and first prints give a full
 * rendering or the JSON table; later prints compare the last printed snapshot's table with the new
 * one. SeparatedView frames a pane rendering under its separator line.
 */
#include "model/watch_print.h"

#include <cstring>
#include <vector>

#include "model/json_text.h"
#include "model/table_changes.h"

namespace {

// A separator line, then the text as a pane shows it: up to its first NUL,
// its last line ended.
ByteString SeparatedView(ClockTime time, const ByteString& text)
{
    // strlen stops at the first NUL, so text with a NUL at byte 5 shows bytes 0 to 4 only, and the
    // line-end test looks at those.
    const std::size_t shown = std::strlen(text.c_str());
    const bool ends_line = shown >= 2 && text.compare(shown - 2, 2, "\r\n") == 0;
    const std::string separator = SeparatorText(time);
    ByteString out;
    out.reserve(separator.size() + shown + 2);
    out += separator;
    out.append(text, 0, shown);
    if (!ends_line)
        out += "\r\n";
    return out;
}

} // namespace

bool WatchNeedsTable(const WatchFormat& format)
{
    return format.kind != ViewWatch || format.mode == Grouped;
}

ByteString WatchPrint(const WatchFormat& format, const Snapshot* printed, const Snapshot& now, ClockTime time,
                      const Decoder& decoder, std::size_t& replacements)
{
    const bool json = format.kind == JsonWatch || format.kind == JsonChangesWatch;
    // With no print before there is nothing to compare, so change watches start with the grouped
    // report or the JSON table.
    if (format.kind == ViewWatch || !printed) {
        if (json)
            return JsonWatchTableLine(OffsetTimeText(time), *now.content, now.table, decoder, replacements);
        return SeparatedView(time, SnapshotViewText(now, format.kind == ViewWatch ? format.mode : Grouped));
    }
    const std::vector<TableChange> changed = CompareTables(printed->table, now.table);
    // JsonWatch also reprints when only the status numbers moved while every entry stayed the
    // same.
    if (format.kind == JsonWatch) {
        const bool same_numbers =
            printed->numbers.total == now.numbers.total && printed->numbers.in_use == now.numbers.in_use;
        return changed.empty() && same_numbers
                   ? ByteString()
                   : JsonWatchTableLine(OffsetTimeText(time), *now.content, now.table, decoder, replacements);
    }
    if (changed.empty())
        return {};
    if (format.kind == JsonChangesWatch)
        return JsonWatchChangesLine(OffsetTimeText(time), *now.content, changed, decoder, replacements);
    return SeparatorText(time) + FormatChangeLines(changed);
}
