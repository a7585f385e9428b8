/*
 * Checks CompareTables and FormatChangeLines over two parsed tables. An added entry prints as +
 * group.key: value, a changed one as ~ group.key: value, and a removed one as - group.key. Lines
 * come in unsigned byte order of group, then key. Only each table's final state counts, so
 * reordered lines, a rewrite back to the same value and bytes after the NUL print nothing. A
 * group's automatic id entry is added, changed or removed like any other key.
 */
#include <gtest/gtest.h>

#include "model/parse_entries.h"
#include "model/table_changes.h"
#include "tests/model/bytes.h"

namespace {

struct ChangesCase {
    const char* name;
    ByteString before;
    ByteString after;
    ByteString lines;
};

TEST(CompareTables, PrintsWhatWasAddedChangedAndRemovedInOrder)
{
    // In the id case the block first sets g.id to own. The later g.k line writes the group name
    // back, so the id shows as changed to g.
    const ChangesCase cases[] = {
        {"the same bytes", Bytes("g.k␁v␍␊"), Bytes("g.k␁v␍␊"), ""},
        {"only bytes after the NUL", Bytes("g.k␁v␍␊␀a"), Bytes("g.k␁v␍␊␀b.c␁d␍␊"), ""},
        {"the same lines in another order", Bytes("a.x␁1␍␊b.y␁2␍␊"), Bytes("b.y␁2␍␊a.x␁1␍␊"), ""},
        {"a value written twice, the last the same", Bytes("g.k␁v␍␊"), Bytes("g.k␁w␍␊g.k␁v␍␊"), ""},
        {"a value changed", Bytes("g.k␁v␍␊"), Bytes("g.k␁w␍␊"), Bytes("~ g.k: w␍␊")},
        {"a value emptied", Bytes("g.k␁v␍␊"), Bytes("g.k␁␍␊"), Bytes("~ g.k: ␍␊")},
        {"keys added and removed in a group that stays",
         Bytes("g.b␁2␍␊g.d␁4␍␊"), Bytes("g.a␁1␍␊g.c␁3␍␊g.d␁4␍␊g.e␁5␍␊"),
         Bytes("+ g.a: 1␍␊- g.b␍␊+ g.c: 3␍␊+ g.e: 5␍␊")},
        {"a group appears, with its id",
         Bytes("b.k␁v␍␊"), Bytes("b.k␁v␍␊a.k␁v␍␊c.k␁w␍␊"),
         Bytes("+ a.id: a␍␊+ a.k: v␍␊+ c.id: c␍␊+ c.k: w␍␊")},
        {"a group vanishes, with its id", Bytes("a.k␁v␍␊b.k␁v␍␊"), Bytes("b.k␁v␍␊"), Bytes("- a.id␍␊- a.k␍␊")},
        {"everything goes", Bytes("a.k␁v␍␊"), "", Bytes("- a.id␍␊- a.k␍␊")},
        {"everything comes", "", Bytes("a.k␁v␍␊"), Bytes("+ a.id: a␍␊+ a.k: v␍␊")},
        {"the id entry set by the block, then by a later line",
         Bytes("g.id␁own␍␊"), Bytes("g.id␁own␍␊g.k␁v␍␊"), Bytes("~ g.id: g␍␊+ g.k: v␍␊")},
        {"the empty group and a key that is a prefix",
         Bytes(".k␁1␍␊g.ab␁2␍␊"), Bytes(".k␁2␍␊g.a␁1␍␊g.ab␁2␍␊"), Bytes("~ .k: 2␍␊+ g.a: 1␍␊")},
        {"byte order: high bytes after ASCII",
         Bytes("g.\xE3\x81\x82␁1␍␊"), Bytes("g.z␁1␍␊\xE3\x81\x82.k␁1␍␊"),
         Bytes("+ g.z: 1␍␊- g.\xE3\x81\x82␍␊+ \xE3\x81\x82.id: \xE3\x81\x82␍␊+ \xE3\x81\x82.k: 1␍␊")},
        {"a value with a lone CR", Bytes("g.k␁a␍b␍␊"), Bytes("g.k␁a␍c␍␊"), Bytes("~ g.k: a␍c␍␊")},
    };
    for (const ChangesCase& c : cases) {
        // ParseEntries takes only lvalue contents, and c.before and c.after live in the array for
        // the whole loop.
        const EntryTable before = ParseEntries(c.before);
        const EntryTable after = ParseEntries(c.after);
        EXPECT_EQ(Shown(FormatChangeLines(CompareTables(before, after))), Shown(c.lines)) << c.name;
    }
}

} // namespace
