// One value of the table by its name, as a script asks for it.
#pragma once

#include <optional>
#include <string_view>

#include "model/entry_table.h"

// The value named "GROUP.KEY", the name split at its first "." (so "p.a.b"
// is key "a.b" of group "p", and ".k" key "k" of the group with the empty
// id), as the grouped report shows it: the automatic "id" entry included.
// The name is bytes of the block's code page; without a "." it names
// nothing. The view points into the table's content.
std::optional<std::string_view> FindValue(const EntryTable& table, std::string_view name);
