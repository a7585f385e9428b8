// A recorded time as text, and a point in a recording from the text a user
// gives for it.
#pragma once

#include <cstdint>
#include <string>

// The time as the recording machine's clock showed it, to the millisecond,
// with its offset from UTC: "2026-12-12T21:40:49.123+09:00"
// (OffsetTimeText, model/clock_text.h).
std::string RecordedTimeText(std::int64_t utc_ms, int offset_minutes);

// A point of a recording that starts at `start_utc_ms`, from one of:
// - seconds from the start: "12.5", "0", "90" (up to three decimals count);
// - a clock time as RecordedTimeText writes it, its offset "Z" or "+hh:mm"
//   or "-hh:mm", the milliseconds optional: "2026-12-12T21:40:49+09:00".
// False for anything else, for a negative number of seconds, and for a
// date or time out of its range.
bool ParseRecordingPoint(const std::string& text, std::int64_t start_utc_ms, std::int64_t& utc_ms);
