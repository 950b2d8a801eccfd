#pragma once
// Unix milliseconds to and from date-times.
#include <cstdint>
#include <string_view>

#include "foundation/DateTime.h"

class TimeHelper {
public:
    static constexpr DateTime UnixEpoch{DateTime::UnixEpochTicks, DateTimeKind::Utc};  // 1970-01-01 00:00:00 UTC

    // The clock reading taken as UTC (no zone conversion), in milliseconds
    // since 1970, truncated.
    static int64_t ToTimestamp(const DateTime& datetime);
    // Decimal milliseconds to a date-time marked local whose reading is the
    // UTC reading of the time stamp. FormatError for a text that is not a
    // whole number, std::overflow_error beyond 64 bits, std::out_of_range
    // beyond the date range.
    static DateTime TimestampToDateTime(std::string_view timeStamp);
    // The local date-time of a Unix time in milliseconds.
    static DateTime FromUnixTimeMilliseconds(int64_t unixTimeMilliseconds);
};
