// Both tables are sorted at both levels, so one merge walk finds every
// difference in order.
#include "model/table_changes.h"

#include <cstddef>
#include <cstdint>

#include "model/byte_runs.h"
#include "model/entry_prefetch.h"

namespace {

// Lists every entry of a group found on one side only, all with the same kind; removed entries
// carry an empty value.
void AddGroup(std::vector<TableChange>& changes, ChangeKind kind, const EntryTable& table, const Group& group)
{
    const std::string_view id = IdOf(table, group);
    for (std::uint32_t e = group.first; e < group.first + group.count; ++e) {
        const Entry& entry = table.entries[e];
        changes.push_back({kind, id, KeyOf(table, entry), kind == Removed ? std::string_view() : ValueOf(table, entry)});
    }
}

// Merges the sorted keys of two groups with the same id: keys found only before are Removed, keys
// found only after are Added, and shared keys give Changed with the new value only when the bytes
// differ.
void CompareGroups(std::vector<TableChange>& changes, const EntryTable& before, const Group& old_group,
                   const EntryTable& after, const Group& new_group)
{
    // Either table's id would do, since the groups were matched by equal ids.
    const std::string_view id = IdOf(after, new_group);
    std::uint32_t i = old_group.first, j = new_group.first;
    const std::uint32_t old_end = old_group.first + old_group.count, new_end = new_group.first + new_group.count;
    while (i < old_end || j < new_end) {
        // Once one side runs out, the rest of the other side is emitted without any comparing.
        if (j == new_end) {
            changes.push_back({Removed, id, KeyOf(before, before.entries[i++]), {}});
            continue;
        }
        const Entry& added = after.entries[j];
        if (i == old_end) {
            changes.push_back({Added, id, KeyOf(after, added), ValueOf(after, added)});
            ++j;
            continue;
        }
        PrefetchEntryAhead(before, i);
        PrefetchEntryAhead(after, j);
        const std::string_view old_key = KeyOf(before, before.entries[i]), new_key = KeyOf(after, added);
        const int order = CompareBytes(old_key, new_key);
        if (order < 0) {
            changes.push_back({Removed, id, old_key, {}});
            ++i;
        } else if (order > 0) {
            changes.push_back({Added, id, new_key, ValueOf(after, added)});
            ++j;
        } else {
            const std::string_view value = ValueOf(after, added);
            if (!SameBytes(ValueOf(before, before.entries[i]), value))
                changes.push_back({Changed, id, new_key, value});
            ++i;
            ++j;
        }
    }
}

} // namespace

// The same merge at group level: an id on one side only gives one change per entry, so a removed
// group of 3 entries gives 3 Removed changes.
std::vector<TableChange> CompareTables(const EntryTable& before, const EntryTable& after)
{
    std::vector<TableChange> changes;
    std::size_t i = 0, j = 0;
    while (i < before.groups.size() || j < after.groups.size()) {
        if (j == after.groups.size()) {
            AddGroup(changes, Removed, before, before.groups[i++]);
            continue;
        }
        if (i == before.groups.size()) {
            AddGroup(changes, Added, after, after.groups[j++]);
            continue;
        }
        const int order = CompareBytes(IdOf(before, before.groups[i]), IdOf(after, after.groups[j]));
        if (order < 0)
            AddGroup(changes, Removed, before, before.groups[i++]);
        else if (order > 0)
            AddGroup(changes, Added, after, after.groups[j++]);
        else
            CompareGroups(changes, before, before.groups[i++], after, after.groups[j++]);
    }
    return changes;
}

ByteString FormatChangeLines(const std::vector<TableChange>& changes)
{
    // Indexed by the kind's numeric value: 0 gives '+', 1 gives '~', 2 gives '-'.
    static constexpr char kMarks[] = {'+', '~', '-'};
    ByteString text;
    for (const TableChange& change : changes) {
        text += kMarks[change.kind];
        text += ' ';
        text += change.group;
        text += '.';
        text += change.key;
        // Removed lines end after the key, as in "- net.port", while the others add the value, as
        // in "~ net.port: 8080".
        if (change.kind != Removed) {
            text += ": ";
            text += change.value;
        }
        text += "\r\n";
    }
    return text;
}
