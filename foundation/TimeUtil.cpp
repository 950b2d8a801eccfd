/*
 * Reads the clock, turns durations into padded text and parses timer and date texts. The two
 * duration formatters split a count by integer division and pad the parts through UnitFormat and
 * UnitFormatMs. Parsing goes the other way through ParseInt32, which reports bad input by its
 * result instead of throwing. The functions keep no state between calls.
 */
#include "foundation/TimeUtil.h"

#include <cctype>
#include <limits>
#include <vector>

#include "foundation/DateTime.h"

namespace qorvi::Util {

namespace {

// A 32-bit integer with blanks around it and an optional sign.
bool ParseInt32(std::string_view s, int32_t& out) {
    std::size_t i = 0, e = s.size();
    while (i < e && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    while (e > i && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    bool negative = false;
    if (i < e && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Nothing is left after the blanks and sign, as in an empty piece or a lone "-".
    if (i >= e) return false;
    int64_t v = 0;
    for (; i < e; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        // Stops long before int64_t could overflow, yet lets 2147483648 through, which is valid
        // after a minus sign; the range test below refuses it without one.
        if (v > int64_t{1} << 31) return false;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

int64_t TimeUtil::GetCurrentMillisecond() {
    return (DateTime::UtcNow().Ticks() - DateTime::UnixEpochTicks) / DateTime::TicksPerMillisecond;
}

std::string TimeUtil::GetCurrentTime(std::string_view format) { return DateTime::Now().ToString(format); }

std::string TimeUtil::UnitFormat(int32_t i) {
    // Only a single digit from 0 to 9 is padded; larger and negative numbers are printed as they
    // are.
    if (i >= 0 && i <= 9) return "0" + std::to_string(i);
    return std::to_string(i);
}

std::string TimeUtil::UnitFormatMs(int32_t i) {
    if (i >= 0 && i <= 9) return "00" + std::to_string(i);
    if (i < 100) return "0" + std::to_string(i);
    return std::to_string(i);
}

std::string TimeUtil::SecondsToMmSs(int32_t time) {
    if (time <= 0) return "00:00";
    if (time < 3600) return UnitFormat(time / 60) + ":" + UnitFormat(time % 60);
    // From 100 hours on, the text stays at the cap so the hours keep two digits. Below it, 3725
    // gives "01:02:05".
    if (time >= 360000) return "99:59:59";
    return UnitFormat(time / 3600) + ":" + UnitFormat(time / 60 % 60) + ":" + UnitFormat(time % 60);
}

std::string TimeUtil::MillisSecToStr(int32_t _time, int32_t mode, bool space) {
    const std::string sep = space ? " : " : ":";
    std::string base;
    if (_time < 1000) {
        base = "00:00";
    } else if (_time < 3600000) {
        base = UnitFormat(_time / 60000) + sep + UnitFormat(_time / 1000 % 60);
    } else if (_time >= 360000000) {
        // Returns at once, so the capped text carries no milliseconds even in mode 1.
        return space ? "99 : 59 : 59" : "99:59:59";
    } else {
        base = UnitFormat(_time / 3600000) + sep + UnitFormat(_time / 60000 % 60) + sep + UnitFormat(_time / 1000 % 60);
    }
    // The remainder below one second, three digits wide: 3725042 without blanks gives
    // "01:02:05:042".
    if (mode == 1) base += sep + UnitFormatMs(_time % 1000);
    return base;
}

int32_t TimeUtil::TimerStrToMilliSecond(std::optional<std::string_view> timerStr) {
    if (!timerStr || timerStr->empty()) return -1;
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto p = timerStr->find(':', start);
        // Empty pieces are kept, so "1:2:" has three pieces and then fails in ParseInt32. Pieces
        // after the third are ignored.
        pieces.push_back(timerStr->substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) break;
        start = p + 1;
    }
    if (pieces.size() < 3) return -1;
    int32_t m = 0, s = 0, ms = 0;
    if (!ParseInt32(pieces[0], m) || !ParseInt32(pieces[1], s) || !ParseInt32(pieces[2], ms)) return -1;
    // 64-bit arithmetic, then the 32-bit wrap the callers have always seen.
    const int64_t total = int64_t{m} * 60000 + int64_t{s} * 1000 + ms;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(total)));
}

int32_t TimeUtil::CompareDay(std::optional<std::string_view> day1, std::optional<std::string_view> day2) {
    // A missing day gives the same -1 as an earlier one, so callers that need the difference must
    // check first.
    if (!day1 || day1->empty() || !day2 || day2->empty()) return -1;
    const DateTime a = DateTime::Parse(*day1);
    const DateTime b = DateTime::Parse(*day2);
    return a < b ? -1 : (a == b ? 0 : 1);
}

}  // namespace qorvi::Util
