/*
 * Writes CSV. AppendCsvField quotes a field only where needed. CsvHeader writes the byte order
 * mark and then the column names. CsvRecord writes the local time, the seconds since the start,
 * and each value decoded to UTF-8.
 */
#include "model/csv_text.h"

#include <cstdio>

void AppendCsvField(ByteString& out, std::string_view utf8)
{
    // A field with none of these characters is appended unquoted.
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(utf8);
        return;
    }
    out += '"';
    for (const char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

ByteString CsvHeader(const std::vector<std::string>& names)
{
    ByteString out = "\xEF\xBB\xBF" "time,seconds";
    for (const std::string& name : names) {
        out += ',';
        AppendCsvField(out, name);
    }
    out += "\r\n";
    return out;
}

ByteString CsvRecord(ClockTime time, std::int64_t start_ms, const std::vector<std::optional<std::string_view>>& values,
                     const Decoder& decoder, std::size_t& replacements)
{
    ByteString out = LocalDateTimeText(time);
    const std::int64_t ms = time.utc_ms - start_ms;
    const std::int64_t shown = ms < 0 ? -ms : ms;
    char seconds[32];
    // The sign goes before the absolute value, so -1500 ms prints "-1.500" and -500 prints
    // "-0.500", keeping the sign when the whole seconds are zero.
    std::snprintf(seconds, sizeof seconds, ",%s%lld.%03lld", ms < 0 ? "-" : "", static_cast<long long>(shown / 1000),
                  static_cast<long long>(shown % 1000));
    out += seconds;
    // Decoded is reused for each value, so its buffer keeps its capacity from one value to the
    // next.
    ByteString decoded;
    for (const std::optional<std::string_view>& value : values) {
        out += ',';
        if (!value)
            continue;
        decoded.clear();
        Decode(decoder, *value, decoded, replacements);
        if (decoded.empty())
            out += "\"\""; // present, and empty: not an absent value
        else
            AppendCsvField(out, decoded);
    }
    out += "\r\n";
    return out;
}
