// Writes the CSV of csv_read_back.py's cases to standard output: the header
// of the names given as arguments, then one record per line of standard
// input, its fields split at tabs: the UTC milliseconds, the offset in
// minutes, then each value, "\N" for an absent one; "\n" and "\r" in a value
// stand for LF and CR.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "model/csv_text.h"

namespace {

std::string Unescaped(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size() && (field[i + 1] == 'n' || field[i + 1] == 'r')) {
            out += field[++i] == 'n' ? '\n' : '\r';
        } else {
            out += field[i];
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out = CsvHeader(std::vector<std::string>(argv + 1, argv + argc));
    std::string line;
    std::int64_t start = -1;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> fields;
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
            fields.push_back(line.substr(at, tab - at));
        fields.push_back(line.substr(at));
        const ClockTime time{std::stoll(fields[0]), std::stoi(fields[1])};
        if (start < 0)
            start = time.utc_ms;
        std::vector<std::string> kept;
        for (std::size_t i = 2; i < fields.size(); ++i)
            kept.push_back(Unescaped(fields[i]));
        std::vector<std::optional<std::string_view>> values;
        for (std::size_t i = 2; i < fields.size(); ++i)
            values.push_back(fields[i] == "\\N" ? std::nullopt : std::optional<std::string_view>(kept[i - 2]));
        std::size_t replacements = 0;
        out += CsvRecord(time, start, values, kUtf8Decoder, replacements);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
