/*
 * Converts between Unix milliseconds and date-times by counting ticks of 100 ns from the 1970
 * epoch. The text parser builds the tick count itself, while the integer version leaves the
 * arithmetic and the zone conversion to DateTime.
 */
#include "foundation/TimeHelper.h"

#include <cctype>
#include <limits>
#include <stdexcept>
#include <string>

#include "foundation/FormatError.h"

int64_t TimeHelper::ToTimestamp(const DateTime& datetime) {
    // Integer division truncates towards zero, so 15000 ticks after the epoch give 1 and 15000
    // ticks before it give -1.
    return (datetime.Ticks() - DateTime::UnixEpochTicks) / DateTime::TicksPerMillisecond;
}

DateTime TimeHelper::TimestampToDateTime(std::string_view timeStamp) {
    // Milliseconds followed by four zeros read as ticks of 100 ns.
    const std::string text = std::string(timeStamp) + "0000";
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t digitsStart = i;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const unsigned d = static_cast<unsigned>(text[i] - '0');
        // Tests before multiplying, as unsigned arithmetic would wrap silently. Scanning goes on
        // after an overflow, so malformed text still gets FormatError.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - d) / 10) overflow = true;
        else magnitude = magnitude * 10 + d;
    }
    if (i == digitsStart) throw FormatError("time stamp \"" + std::string(timeStamp) + "\" is not a number");
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i != text.size()) throw FormatError("time stamp \"" + std::string(timeStamp) + "\" is not a number");
    // The negative side reaches one further: 2^63 is allowed with a minus sign only.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (overflow || magnitude > limit) throw std::overflow_error("time stamp \"" + std::string(timeStamp) + "\" is too large");
    // Negated while unsigned, because 2^63 has no positive int64_t counterpart.
    const int64_t ticks = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return DateTime(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Local).AddTicks(ticks);
}

DateTime TimeHelper::FromUnixTimeMilliseconds(int64_t unixTimeMilliseconds) {
    return UnixEpoch.AddMilliseconds(static_cast<double>(unixTimeMilliseconds)).ToLocalTime();
}
