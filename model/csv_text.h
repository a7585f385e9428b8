// A time series of chosen values as CSV (RFC 4180) for a spreadsheet:
// UTF-8 with a byte order mark, fields quoted where they must be, each
// record ending CR LF. The first column is the local date and time, which
// a spreadsheet reads as one ("2026-12-12 21:40:49.123"), the second the
// seconds from the start, then one column per value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/clock_text.h"
#include "model/decoder.h"
#include "model/shared_block.h"

// The byte order mark, then the header record: "time", "seconds", then
// each name (UTF-8 already).
ByteString CsvHeader(const std::vector<std::string>& names);

// One record: the time, the seconds since `start_ms` with three decimals,
// then each value decoded through `decoder` (adding its U+FFFD characters
// to `replacements`); an absent value is an empty field, an empty one "".
ByteString CsvRecord(ClockTime time, std::int64_t start_ms, const std::vector<std::optional<std::string_view>>& values,
                     const Decoder& decoder, std::size_t& replacements);

// A field as RFC 4180 writes it: within double quotes, each quote doubled,
// when it holds a comma, a quote, a CR or an LF; else as it is.
void AppendCsvField(ByteString& out, std::string_view utf8);
