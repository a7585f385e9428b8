// Moments as the watches write them, from a clock reading given by the
// caller, so that a recorded moment is written as a live one.
#pragma once

#include <cstdint>
#include <string>

// Milliseconds since 1970-01-01 00:00 UTC, and the local offset from UTC
// at that moment, in minutes (east positive: +540 for Japan).
struct ClockTime {
    std::int64_t utc_ms = 0;
    int offset_minutes = 0;
};

// The local date and time to the millisecond: "2026-12-12 21:40:49.123".
std::string LocalDateTimeText(ClockTime time);

// The line a plain watch writes before each print:
// "--- 2026-12-12 21:40:49.123 ---" and CR LF.
std::string SeparatorText(ClockTime time);

// The local time with its offset, as JSON lines carry it:
// "2026-12-12T21:40:49.123+09:00".
std::string OffsetTimeText(ClockTime time);
