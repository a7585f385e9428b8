/*
 * Builds the bytes a host publishes. Each entry is a `group.key`, the 0x01 separator, a value and
 * CR LF. FromTextNotation turns a readable text file into that layout. LiveSample formats
 * MachineFigures into a fixed set of entries, some of whose keys and values are Shift_JIS byte
 * strings.
 */
#include "tools/host_content.h"

#include <cstdio>

std::string FromTextNotation(const std::string& text)
{
    std::string out;
    // This reserves one extra byte per 16 input bytes; a text with more bare LFs than that simply
    // grows the string further.
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t') {
            out += '\x01';
        } else if (c == '\n') {
            out += "\r\n";
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\r\n";
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

// Writes one entry in the published layout.
void Add(std::string& out, const char* group, const char* key, const std::string& value)
{
    out += group;
    out += '.';
    out += key;
    out += '\x01';
    out += value;
    out += "\r\n";
}

// Every figure is passed as unsigned long long, so each format uses %llu and ignores the arguments
// it does not name. Longer output is cut at 63 characters.
std::string Format(const char* format, unsigned long long a, unsigned long long b = 0, unsigned long long c = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

// Day names in Shift_JIS: 日 月 火 水 木 金 土, then 曜日.
const char* const kDayNames[] = {"\x93\xfa", "\x8c\x8e", "\x89\xce", "\x90\x85", "\x96\xd8", "\x8b\xe0", "\x93\x79"};
const char kYoubi[] = "\x97\x6a\x93\xfa";

} // namespace

std::string LiveSample(const MachineFigures& f)
{
    const std::tm& t = f.local_time;
    std::string out;
    // Hours, minutes and seconds come straight from the tm fields.
    Add(out, "clock", "time", Format("%02llu:%02llu:%02llu", t.tm_hour, t.tm_min, t.tm_sec));
    // tm_year counts from 1900 and tm_mon from 0: 126 and 11 give 2026-12.
    Add(out, "clock", "date", Format("%04llu-%02llu-%02llu", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday));
    // 2026年12月12日 (土曜日)
    Add(out, "clock", "\x93\xfa\x95\x74", // 日付
        Format("%llu\x94\x4e%llu\x8c\x8e%llu\x93\xfa (", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday) +
            kDayNames[t.tm_wday % 7] + kYoubi + ")");
    // Figures as bare numbers, the unit in the key, so that a spreadsheet
    // can plot them.
    Add(out, "clock", "uptime_s", Format("%llu", f.tick_ms / 1000));
    Add(out, "process", "pid", Format("%llu", f.process_id));
    Add(out, "process", "handles", Format("%llu", f.handle_count));
    Add(out, "process", "updates", Format("%llu", f.update));
    Add(out, "memory", "load_percent", Format("%llu", f.memory_load_percent));
    // Shifting by 20 gives whole MiB, rounded down: 17179869184 bytes is 16384.
    Add(out, "memory", "total_mib", Format("%llu", f.physical_total >> 20));
    Add(out, "memory", "free_mib", Format("%llu", f.physical_free >> 20));
    // こんにちは、Quillon
    Add(out, "sample", "greeting", "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\x81\x41Quillon");
    // 状態 = 稼働中 / 待機中, alternating every second
    Add(out, "sample", "\x8f\xf3\x91\xd4", f.update % 2 ? "\x89\xd2\x93\xad\x92\x86" : "\x91\xd2\x8b\x40\x92\x86");
    return out;
}
