/*
 * Turns a recorded instant into clock text through OffsetTimeText, and turns a user's text back
 * into a UTC instant. That text is either plain seconds from the recording's start or a full clock
 * time with its offset. ParseRecordingPoint tries the seconds form first, so a text of digits
 * alone is always read as seconds.
 */
#include "model/recording_time.h"

#include "model/clock_text.h"

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar (the
// civil-day algorithm: eras of 400 years, years from March).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counting years from March puts the leap day last in the year; for 1970-03-01, era is 4, yoe
    // 370, doy 0 and doe 135139, and 4*146097 + 135139 - 719468 gives 59 days.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

// `count` digits at text[at...] as a number; false when they are not all
// digits.
bool Digits(const std::string& text, std::size_t at, std::size_t count, unsigned& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + unsigned(text[i] - '0');
    }
    return true;
}

bool Seconds(const std::string& text, std::int64_t& ms)
{
    std::size_t i = 0;
    std::int64_t whole = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The cap keeps whole * 10, and later whole * 1000, inside 64 bits.
        if (whole > 1'000'000'000'000)
            return false; // beyond any recording
        whole = whole * 10 + (text[i] - '0');
    }
    if (i == 0)
        return false;
    // scale runs 100, 10, 1, then 0, so only three decimals count: "12.3456" gives 300 + 40 + 5 =
    // 345 ms, and "12.5" gives 12500 ms in all; no sign is accepted.
    std::int64_t fraction = 0, scale = 100;
    if (i < text.size() && text[i] == '.') {
        const std::size_t first = ++i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
            fraction += (text[i] - '0') * scale;
        if (i == first)
            return false;
    }
    if (i != text.size())
        return false;
    ms = whole * 1000 + fraction;
    return true;
}

} // namespace

std::string RecordedTimeText(std::int64_t utc_ms, int offset_minutes)
{
    return OffsetTimeText({utc_ms, offset_minutes});
}

bool ParseRecordingPoint(const std::string& text, std::int64_t start_utc_ms, std::int64_t& utc_ms)
{
    std::int64_t ms = 0;
    if (Seconds(text, ms)) {
        utc_ms = start_utc_ms + ms;
        return true;
    }
    // YYYY-MM-DDThh:mm:ss[.fff](Z|+hh:mm|-hh:mm)
    unsigned y, mo, d, h, mi, s, fraction = 0, oh = 0, om = 0;
    // The size test guarantees the fixed positions up to index 19 exist before they are read.
    if (!Digits(text, 0, 4, y) || text.size() < 20 || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
        !Digits(text, 8, 2, d) || (text[10] != 'T' && text[10] != ' ') || !Digits(text, 11, 2, h) ||
        text[13] != ':' || !Digits(text, 14, 2, mi) || text[16] != ':' || !Digits(text, 17, 2, s))
        return false;
    std::size_t at = 19;
    if (text[at] == '.') {
        if (!Digits(text, at + 1, 3, fraction))
            return false;
        at += 4;
    }
    // sign stays 0 unless the rest is exactly a lone Z or a full ±hh:mm, and 0 rejects the text
    // below; Z counts as +00:00.
    int sign = 0;
    if (at + 1 == text.size() && text[at] == 'Z')
        sign = 1;
    else if (at + 6 == text.size() && (text[at] == '+' || text[at] == '-') && Digits(text, at + 1, 2, oh) &&
             text[at + 3] == ':' && Digits(text, at + 4, 2, om))
        sign = text[at] == '+' ? 1 : -1;
    // February allows 29 here and the leap test takes it back in other years: 2100-02-29 fails,
    // while 2000-02-29 passes.
    static const unsigned kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (sign == 0 || mo < 1 || mo > 12 || d < 1 || d > kDaysIn[mo - 1] || (mo == 2 && d == 29 && !leap) || h > 23 ||
        mi > 59 || s > 59 || oh > 23 || om > 59)
        return false;
    const std::int64_t local = DaysFromCivil(y, mo, d) * kMsPerDay + (h * 3600 + mi * 60 + s) * 1000LL + fraction;
    // The offset is subtracted: 21:40:49+09:00 gives 12:40:49 UTC, and an offset of -05:00 adds
    // five hours.
    utc_ms = local - sign * std::int64_t(oh * 60 + om) * 60000;
    return true;
}
