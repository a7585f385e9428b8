/*
 * Writes a ClockTime as local calendar text. FieldsOf shifts the UTC milliseconds by the offset
 * and splits them into date and time fields. Written prints those fields with one format, and the
 * caller picks the character between date and time. LocalDateTimeText uses a space and
 * SeparatorText wraps its text in the separator line. OffsetTimeText uses 'T' and adds the signed
 * offset.
 */
#include "model/clock_text.h"

#include <cstdio>

namespace {

struct LocalFields {
    long long year;
    unsigned month, day, hour, minute, second, millisecond;
};

// Days since 1970-01-01 to the proleptic Gregorian date, in whole 400-year
// eras of 146,097 days so that no month table is needed.
LocalFields FieldsOf(ClockTime time)
{
    const std::int64_t local_ms = time.utc_ms + std::int64_t(time.offset_minutes) * 60000;
    const std::int64_t ms_per_day = 86400000;
    std::int64_t days = local_ms / ms_per_day;
    std::int64_t in_day = local_ms % ms_per_day;
    // Division truncates toward zero, so a time before midnight 1970 leaves a negative remainder;
    // moving it into the previous day floors it: -1 ms gives day -1 at 23:59:59.999.
    if (in_day < 0) {
        in_day += ms_per_day;
        --days;
    }
    const std::int64_t z = days + 719468; // days since 0000-03-01
    // This is floor division for negative z, so the day within the era stays in 0..146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Years start in March, so February with its leap day comes last. For day 0, z is 719468, era
    // 4, day of era 135080, year of era 369, day of year 306 and month from March 10, which gives
    // day 1, month 1 and year 1970.
    const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
    LocalFields f{};
    f.day = unsigned(day_of_year - (153 * month_from_march + 2) / 5 + 1);
    f.month = unsigned(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
    f.year = year_of_era + era * 400 + (f.month <= 2 ? 1 : 0);
    f.hour = unsigned(in_day / 3600000);
    f.minute = unsigned(in_day / 60000 % 60);
    f.second = unsigned(in_day / 1000 % 60);
    f.millisecond = unsigned(in_day % 1000);
    return f;
}

std::string Written(const char* format, const LocalFields& f, char separator)
{
    char text[64];
    const int n = std::snprintf(text, sizeof text, format, f.year, f.month, f.day, separator, f.hour, f.minute,
                                f.second, f.millisecond);
    return std::string(text, std::size_t(n));
}

} // namespace

std::string LocalDateTimeText(ClockTime time)
{
    return Written("%04lld-%02u-%02u%c%02u:%02u:%02u.%03u", FieldsOf(time), ' ');
}

std::string SeparatorText(ClockTime time)
{
    return "--- " + LocalDateTimeText(time) + " ---\r\n";
}

std::string OffsetTimeText(ClockTime time)
{
    std::string text = Written("%04lld-%02u-%02u%c%02u:%02u:%02u.%03u", FieldsOf(time), 'T');
    // The sign is written on its own, so -90 minutes prints "-01:30".
    const int shown = time.offset_minutes < 0 ? -time.offset_minutes : time.offset_minutes;
    char offset[16];
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", time.offset_minutes < 0 ? '-' : '+', shown / 60, shown % 60);
    return text + offset;
}
