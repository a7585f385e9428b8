// What the sample host publishes: content from a file, in bytes or in the
// text notation, and the live sample.
#pragma once

#include <ctime>
#include <string>

// The text notation: a tab stands for the 0x01 separator and every line
// end (LF or CR LF) becomes CR LF; all other bytes pass unchanged.
std::string FromTextNotation(const std::string& text);

// Figures the live sample shows; gathered by the host, formatted here.
struct MachineFigures {
    std::tm local_time;
    unsigned long long tick_ms;
    unsigned long process_id;
    unsigned long handle_count;
    unsigned long memory_load_percent;
    unsigned long long physical_total;
    unsigned long long physical_free;
    unsigned long long update;
};

// A few groups of entries, with Japanese values as Shift_JIS bytes.
std::string LiveSample(const MachineFigures& figures);
