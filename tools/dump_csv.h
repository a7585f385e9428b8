// ridava-dump --csv NAME...: chosen values over time as CSV
// (model/csv_text.h), a watch's printer: the header first, then one record
// for the first read and for each read in which one of the values changed
// (an absent name, block or empty block gives empty fields). Names are
// looked up as --get does; values are decoded as the code page says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/dump_watch.h"

// The printer; `start_ms` is the time the seconds column counts from, or
// below 0 for the first read's.
WatchPrinter CsvPrinter(const std::vector<std::wstring>& names, unsigned code_page, std::int64_t start_ms);
