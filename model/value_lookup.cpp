/*
 * Resolves a dotted name by two binary searches: over the groups by id, then over the found
 * group's slice of entries by key. Each hit is confirmed with SameBytes, since lower_bound only
 * returns the first element not less than the wanted one. A miss at either level gives no value.
 */
#include "model/value_lookup.h"

#include <algorithm>
#include <cstddef>

#include "model/byte_runs.h"

// Both levels of the table are in the byte order of model/byte_runs.h.
std::optional<std::string_view> FindValue(const EntryTable& table, std::string_view name)
{
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view id = name.substr(0, dot);
    const std::string_view key = name.substr(dot + 1);

    const auto group = std::lower_bound(table.groups.begin(), table.groups.end(), id, [&](const Group& g, std::string_view wanted) {
        return CompareBytes(IdOf(table, g), wanted) < 0;
    });
    if (group == table.groups.end() || !SameBytes(IdOf(table, *group), id))
        return std::nullopt;
    // A group owns count entries, starting at index first of the table's shared entries array.
    const auto first = table.entries.begin() + group->first;
    const auto last = first + group->count;
    const auto entry = std::lower_bound(first, last, key, [&](const Entry& e, std::string_view wanted) {
        return CompareBytes(KeyOf(table, e), wanted) < 0;
    });
    if (entry == last || !SameBytes(KeyOf(table, *entry), key))
        return std::nullopt;
    return ValueOf(table, *entry);
}
