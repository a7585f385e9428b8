/*
 * Builds a Snapshot by moving the content onto the heap first and parsing it only afterwards, so
 * the table points into bytes that later moves do not relocate; the view text reuses that table.
 */
#include "model/snapshot.h"

#include <utility>

#include "model/grouped_report.h"
#include "model/parse_entries.h"

Snapshot MakeSnapshot(ByteString&& content, bool with_table)
{
    Snapshot snapshot;
    snapshot.content = std::make_unique<const ByteString>(std::move(content));
    if (with_table)
        snapshot.table = ParseEntries(*snapshot.content);
    snapshot.numbers = StatusNumbersOf(*snapshot.content);
    return snapshot;
}

ByteString SnapshotViewText(const Snapshot& snapshot, DisplayMode mode)
{
    return mode == Raw ? ToRawText(*snapshot.content) : FormatGroupedReport(snapshot.table);
}
