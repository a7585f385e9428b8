/*
 * Prints the block for scripts: chosen values by name, the table or the two status numbers as
 * JSON, and a polling watch that prints a whole view first and then only changes. Each single
 * print reads one snapshot through ReadBlock and builds its whole output in memory before a single
 * Output call. WatchForScripts polls CopySharedBlock at a fixed interval and keeps the last
 * printed snapshot and its parsed table as the base WatchPrint compares against. That base is
 * replaced only after a successful write. Replaced characters from decoding and output are counted
 * and reported after each print.
 */
#include "tools/dump_scripts.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>

#include "model/entry_table.h"
#include "model/json_text.h"
#include "model/parse_entries.h"
#include "model/table_changes.h"
#include "model/value_lookup.h"
#include "model/view_text.h"
#include "platform/code_page_decoder.h"
#include "platform/code_page_text.h"
#include "platform/read_shared_block.h"
#include "tools/console_frame.h"
#include "tools/console_text.h"
#include "tools/dump_modes.h"

namespace {

constexpr char kProgram[] = "ridava-dump";

// Lets a JSON table watch print when the total or in-use number changed even though no entry did.
bool SameNumbers(const ByteString& a, const ByteString& b)
{
    const StatusNumbers x = StatusNumbersOf(a), y = StatusNumbersOf(b);
    return x.total == y.total && x.in_use == y.in_use;
}

} // namespace

bool ParseCodePage(const std::wstring& text, unsigned& code_page)
{
    // At most five decimal digits, so the value read is at most 99999 before the range check. A
    // sign, a space or a hex prefix fails the digit check.
    if (text.empty() || text.size() > 5 || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    code_page = unsigned(std::wcstoul(text.c_str(), nullptr, 10));
    return code_page <= 65535 && IsReadableCodePage(code_page);
}

// Every name is looked up before anything is printed, so a single missing name yields only error
// lines and no partial output.
int PrintValues(const std::vector<std::wstring>& names, unsigned code_page, bool json)
{
    ByteString snapshot;
    if (const int code = ReadBlock(snapshot))
        return code;
    std::size_t replacements = 0;
    ByteString text;
    try {
        const EntryTable table = ParseEntries(snapshot);
        std::vector<std::string_view> values;
        std::vector<std::string> missing;
        for (const std::wstring& name : names) {
            std::string bytes;
            std::optional<std::string_view> value;
            // A name the code page cannot spell exactly goes to `missing` without a lookup.
            if (EncodeExactly(code_page, name, bytes))
                value = FindValue(table, bytes);
            // Values keep the order of `names`; a name given twice is printed twice.
            if (value)
                values.push_back(*value);
            else
                missing.push_back(Utf8(name));
        }
        if (!missing.empty()) {
            for (const std::string& name : missing)
                PrintError(kProgram, "no value named \"" + name + "\"");
            return kNamesMissing;
        }
        // The decoder is used only for JSON; plain output copies each value's bytes unchanged.
        const Decoder decoder = CodePageDecoder(code_page);
        for (std::string_view value : values) {
            if (json) {
                text += JsonValueLine(value, decoder, replacements);
            } else {
                text.append(value);
                text += "\r\n";
            }
        }
    } catch (const std::bad_alloc&) {
        return NoMemory(snapshot.size());
    }
    // Replacements made while building JSON and those made by the output's conversion are reported
    // together, after the write.
    const int code = Output(text.data(), text.size());
    NoteReplacements(replacements + TakeOutputReplacements());
    return code;
}

int PrintJson(bool status, unsigned code_page)
{
    ByteString snapshot;
    if (const int code = ReadBlock(snapshot))
        return code;
    std::size_t replacements = 0;
    ByteString text;
    try {
        // With `status`, the entries are neither parsed nor decoded.
        text = status ? JsonStatusLine(snapshot)
                      : JsonTableLine(snapshot, ParseEntries(snapshot), CodePageDecoder(code_page), replacements);
    } catch (const std::bad_alloc&) {
        return NoMemory(snapshot.size());
    }
    const int code = Output(text.data(), text.size());
    NoteReplacements(replacements + TakeOutputReplacements());
    return code;
}

// The next print of a script watch: the first one whole, then what
// changed since `printed_table` (nothing when nothing that it shows did).
ByteString WatchPrint(bool first, bool json, bool changes, const ByteString& printed,
                      const EntryTable& printed_table, const ByteString& snapshot, const Decoder& decoder,
                      std::size_t& replacements)
{
    // Parsed on every call, the first one included, because the first JSON print needs the table.
    const EntryTable table = ParseEntries(snapshot);
    if (first) {
        if (json)
            return JsonWatchTableLine(LocalTimeText(), snapshot, table, decoder, replacements);
        ByteString text = BuildViewText(snapshot, Grouped);
        text.resize(std::strlen(text.c_str())); // as a pane shows it: up to its first NUL
        // A view without a final CR LF, including one shorter than two bytes, gets one so the next
        // separator begins a line.
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
            text += "\r\n";
        return SeparatorLine() + text;
    }
    // The comparison is against the last printed table, not the last read one, so changes spread
    // over polls that printed nothing are gathered into one print.
    const std::vector<TableChange> changed = CompareTables(printed_table, table);
    // JSON without `changes` reprints the whole table whenever an entry or one of the two numbers
    // differs; an empty result tells the caller nothing was printed.
    if (json && !changes)
        return changed.empty() && SameNumbers(printed, snapshot)
                   ? ByteString()
                   : JsonWatchTableLine(LocalTimeText(), snapshot, table, decoder, replacements);
    if (changed.empty())
        return {};
    return json ? JsonWatchChangesLine(LocalTimeText(), snapshot, changed, decoder, replacements)
                : SeparatorLine() + FormatChangeLines(changed);
}

int WatchForScripts(double seconds, bool json, bool changes, unsigned code_page)
{
    // Example: 0.25 seconds gives a wait of 250 ms.
    const DWORD interval = DWORD(std::lround(seconds * 1000));
    const Decoder decoder = CodePageDecoder(code_page);
    ByteString printed, last_read; // the snapshot printed last, and the one read last
    EntryTable printed_table;
    bool any = false;
    while (!StopAsked()) {
        ByteString snapshot;
        std::uint64_t needed = 0;
        const BlockRead read = CopySharedBlock(snapshot, needed);
        if (read == BlockRead::NoMemory)
            return NoMemory(needed);
        // Presence is noted on every poll, including ones that print nothing.
        NoteBlockPresence(read == BlockRead::Copied, snapshot.empty());
        // Only a copied, nonempty snapshot that differs from the last one read goes on; the first
        // such snapshot is always printed whole.
        if (read == BlockRead::Copied && !snapshot.empty() && (!any || snapshot != last_read)) {
            std::size_t replacements = 0;
            ByteString text;
            try {
                text = WatchPrint(!any, json, changes, printed, printed_table, snapshot, decoder, replacements);
            } catch (const std::bad_alloc&) {
                return NoMemory(snapshot.size());
            }
            if (!text.empty()) {
                DWORD error = 0;
                bool written = false;
                try {
                    written = WriteOut(text.data(), text.size(), error);
                } catch (const std::bad_alloc&) {
                    return NoMemory(text.size()); // its conversion for the output
                }
                if (!written) {
                    if (ReaderGone(error))
                        return kDone; // nobody reads any more: the end of the watch
                    PrintError(kProgram, "cannot write to standard output: " + WriteFailure(error));
                    return kCannotWrite;
                }
                NoteReplacements(replacements + TakeOutputReplacements());
                try {
                    // The base moves only after a successful write, so a print that failed to
                    // appear is never treated as printed.
                    printed = snapshot;
                    printed_table = ParseEntries(printed);
                } catch (const std::bad_alloc&) {
                    return NoMemory(snapshot.size());
                }
                any = true;
            }
            // Updated even when nothing was printed, so an unchanged snapshot is not compared
            // again on the next poll.
            last_read.swap(snapshot);
        }
        // Returns early when the stop event is set; StopAsked then ends the loop.
        WaitForSingleObject(StopEvent(), interval);
    }
    return kDone;
}
