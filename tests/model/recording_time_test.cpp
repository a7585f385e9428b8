/*
 * Checks RecordedTimeText and ParseRecordingPoint. RecordedTimeText writes a UTC millisecond time
 * as the local clock at an offset given in minutes. ParseRecordingPoint reads either seconds after
 * a start time or a clock time ending in an offset or Z, and it returns false for anything else.
 */
#include <gtest/gtest.h>

#include "model/recording_time.h"

namespace {

TEST(RecordingTime, WritesTheLocalClockWithItsOffset)
{
    const struct {
        std::int64_t utc_ms;
        int offset;
        const char* text;
    } cases[] = {
        {1765543249123, 540, "2025-12-12T21:40:49.123+09:00"},
        {1765543249123, -330, "2025-12-12T07:10:49.123-05:30"},
        {0, 0, "1970-01-01T00:00:00.000+00:00"},
        {-1, 0, "1969-12-31T23:59:59.999+00:00"},
        {951782400000, 0, "2000-02-29T00:00:00.000+00:00"},
        {1765497600000, -60, "2025-12-11T23:00:00.000-01:00"}, // the day before, locally
    };
    // An offset of 540 minutes shows as +09:00 and -330 as -05:30. A time of -1 ms must fall to
    // the last millisecond of the day before rather than round toward zero.
    for (const auto& c : cases)
        EXPECT_EQ(RecordedTimeText(c.utc_ms, c.offset), c.text) << c.utc_ms;
}

TEST(RecordingTime, TakesSecondsFromTheStartOrAClockTime)
{
    const std::int64_t start = 1765543249123;
    const struct {
        const char* text;
        bool ok;
        std::int64_t utc_ms;
    } cases[] = {
        {"0", true, start},
        {"12.5", true, start + 12500},
        {"90", true, start + 90000},
        {"1.2345", true, start + 1234},
        {"2025-12-12T21:40:49.123+09:00", true, 1765543249123},
        {"2025-12-12T12:40:49.123Z", true, 1765543249123},
        {"2025-12-12T07:10:49-05:30", true, 1765543249000},
        {"2025-12-12 21:40:49.123+09:00", true, 1765543249123},
        {"2024-02-29T00:00:00Z", true, 1709164800000},
        {"", false, 0},
        {"-1", false, 0},
        {"1.", false, 0},
        {".5", false, 0},
        {"12s", false, 0},
        {"2025-12-12T21:40:49", false, 0},           // no offset
        {"2025-02-29T00:00:00Z", false, 0},          // not a leap year
        {"2025-13-01T00:00:00Z", false, 0},
        {"2025-12-12T24:00:00Z", false, 0},
        {"2025-12-12T21:40:49.12+09:00", false, 0},  // two decimals
        {"2025-12-12T21:40:49+0900", false, 0},
        {"99999999999999999999", false, 0},
    };
    // Digits past milliseconds are dropped, so 1.2345 gives 1234 ms. A clock time with two
    // decimals, no offset, or an offset without a colon is refused.
    for (const auto& c : cases) {
        std::int64_t got = -7;
        EXPECT_EQ(ParseRecordingPoint(c.text, start, got), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(got, c.utc_ms) << c.text;
        }
    }
}

} // namespace
