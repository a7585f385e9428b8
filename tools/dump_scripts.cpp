#include "tools/dump_scripts.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

#include "model/entry_table.h"
#include "model/json_text.h"
#include "model/table_changes.h"
#include "model/value_lookup.h"
#include "model/view_text.h"
#include "platform/code_page_decoder.h"
#include "platform/code_page_text.h"
#include "platform/read_shared_block.h"
#include "tools/console_frame.h"
#include "tools/console_text.h"

namespace {

constexpr char kProgram[] = "ridava-dump";
constexpr int kDone = 0, kNothingToShow = 1, kCannotWrite = 3;

// The block, or kNothingToShow with the reason on standard error.
int Read(ByteString& snapshot)
{
    if (!ReadSharedBlock(snapshot)) {
        PrintError(kProgram, "no block named \"Ridava\" (is its host running?)");
        return kNothingToShow;
    }
    if (snapshot.empty()) {
        PrintError(kProgram, "the block \"Ridava\" holds no content");
        return kNothingToShow;
    }
    return kDone;
}

// A whole print to standard output, or kCannotWrite with the reason.
int Write(const std::string& text)
{
    DWORD error = 0;
    if (!WriteOut(text.data(), text.size(), error)) {
        PrintError(kProgram, "cannot write to standard output: " + WriteFailure(error));
        return kCannotWrite;
    }
    return kDone;
}

// The local time with its offset from UTC, to the millisecond:
// "2026-12-12T21:40:49.123+09:00".
std::string LocalTimeText()
{
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        local = utc;
    FILETIME u, l;
    SystemTimeToFileTime(&utc, &u);
    SystemTimeToFileTime(&local, &l);
    const auto ticks = [](const FILETIME& f) {
        return static_cast<long long>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
    };
    const long long minutes = (ticks(l) - ticks(u)) / 600000000LL; // 100 ns ticks
    const long long shown = minutes < 0 ? -minutes : minutes;
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03u%c%02lld:%02lld", local.wYear, local.wMonth,
                  local.wDay, local.wHour, local.wMinute, local.wSecond, local.wMilliseconds, minutes < 0 ? '-' : '+',
                  shown / 60, shown % 60);
    return text;
}

// The separator line that --watch writes before each print.
std::string SeparatorLine()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    char line[64];
    std::snprintf(line, sizeof line, "--- %04u-%02u-%02u %02u:%02u:%02u.%03u ---\r\n", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return line;
}

bool SameNumbers(const ByteString& a, const ByteString& b)
{
    const StatusNumbers x = StatusNumbersOf(a), y = StatusNumbersOf(b);
    return x.total == y.total && x.in_use == y.in_use;
}

enum class Presence { Present, Absent, Empty };
Presence LastPresence = Presence::Present;

} // namespace

bool ParseCodePage(const std::wstring& text, unsigned& code_page)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        return false;
    code_page = unsigned(std::wcstoul(text.c_str(), nullptr, 10));
    return code_page <= 65535 && IsReadableCodePage(code_page);
}

int PrintValues(const std::vector<std::wstring>& names, unsigned code_page, bool json)
{
    ByteString snapshot;
    if (const int code = Read(snapshot))
        return code;
    const EntryTable table = ParseEntries(snapshot);
    std::vector<std::string_view> values;
    std::vector<std::string> missing;
    for (const std::wstring& name : names) {
        std::string bytes;
        std::optional<std::string_view> value;
        if (EncodeExactly(code_page, name, bytes))
            value = FindValue(table, bytes);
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
    const Decoder decoder = CodePageDecoder(code_page);
    std::size_t replacements = 0;
    ByteString text;
    for (std::string_view value : values) {
        if (json) {
            text += JsonValueLine(value, decoder, replacements);
        } else {
            text.append(value);
            text += "\r\n";
        }
    }
    const int code = Write(text);
    NoteReplacements(replacements + TakeOutputReplacements());
    return code;
}

int PrintJson(bool status, unsigned code_page)
{
    ByteString snapshot;
    if (const int code = Read(snapshot))
        return code;
    std::size_t replacements = 0;
    const ByteString text = status ? JsonStatusLine(snapshot)
                                   : JsonTableLine(snapshot, ParseEntries(snapshot), CodePageDecoder(code_page),
                                                   replacements);
    const int code = Write(text);
    NoteReplacements(replacements);
    return code;
}

int WatchForScripts(double seconds, bool json, bool changes, unsigned code_page)
{
    const DWORD interval = DWORD(std::lround(seconds * 1000));
    const Decoder decoder = CodePageDecoder(code_page);
    ByteString printed, last_read; // the snapshot printed last, and the one read last
    EntryTable printed_table;
    bool any = false;
    while (!StopAsked()) {
        ByteString snapshot;
        const bool read = ReadSharedBlock(snapshot);
        NoteBlockPresence(read, snapshot.empty());
        if (read && !snapshot.empty() && (!any || snapshot != last_read)) {
            const EntryTable table = ParseEntries(snapshot);
            std::vector<TableChange> changed;
            if (any)
                changed = CompareTables(printed_table, table);
            std::size_t replacements = 0;
            ByteString text;
            if (!any) {
                if (json) {
                    text = JsonWatchTableLine(LocalTimeText(), snapshot, table, decoder, replacements);
                } else {
                    text = SeparatorLine() + BuildViewText(snapshot, Grouped);
                    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
                        text += "\r\n";
                }
            } else if (json && !changes) {
                if (!changed.empty() || !SameNumbers(printed, snapshot))
                    text = JsonWatchTableLine(LocalTimeText(), snapshot, table, decoder, replacements);
            } else if (!changed.empty()) {
                text = json ? JsonWatchChangesLine(LocalTimeText(), snapshot, changed, decoder, replacements)
                            : SeparatorLine() + FormatChangeLines(changed);
            }
            if (!text.empty()) {
                DWORD error = 0;
                if (!WriteOut(text.data(), text.size(), error)) {
                    if (ReaderGone(error))
                        return kDone; // nobody reads any more: the end of the watch
                    PrintError(kProgram, "cannot write to standard output: " + WriteFailure(error));
                    return kCannotWrite;
                }
                NoteReplacements(replacements + TakeOutputReplacements());
                printed = snapshot;
                printed_table = ParseEntries(printed);
                any = true;
            }
            last_read.swap(snapshot);
        }
        WaitForSingleObject(StopEvent(), interval);
    }
    return kDone;
}

void NoteBlockPresence(bool read, bool empty)
{
    const Presence now = !read ? Presence::Absent : empty ? Presence::Empty : Presence::Present;
    if (now == LastPresence)
        return;
    LastPresence = now;
    const std::string time = LocalTimeText();
    if (now == Presence::Absent)
        PrintError(kProgram, time + " no block named \"Ridava\"; waiting for it");
    else if (now == Presence::Empty)
        PrintError(kProgram, time + " the block \"Ridava\" holds no content; waiting for some");
    else
        PrintError(kProgram, time + " the block \"Ridava\" is back");
}

void NoteReplacements(std::size_t replacements)
{
    if (replacements == 0)
        return;
    PrintError(kProgram, std::to_string(replacements) +
                             (replacements == 1 ? " byte sequence was" : " byte sequences were") +
                             " no character of the code page, each written as U+FFFD");
}
