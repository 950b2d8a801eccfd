#pragma once
// The clock, and durations as the fixed "mm:ss" / "hh:mm:ss" texts that the
// panels show (capped at 99:59:59).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorvi::Util {

class TimeUtil {
public:
    TimeUtil() = default;

    // Milliseconds since 1970-01-01 UTC.
    static int64_t GetCurrentMillisecond();
    // The local now in a date-time pattern (FormatError for a bad pattern).
    static std::string GetCurrentTime(std::string_view format);

    // mm:ss, or hh:mm:ss from one hour; mode 1 appends milliseconds; `space`
    // puts blanks around the colons after the first part.
    static std::string MillisSecToStr(int32_t _time, int32_t mode, bool space);
    static std::string SecondsToMmSs(int32_t time);
    static std::string UnitFormat(int32_t i);    // 7 -> "07"
    static std::string UnitFormatMs(int32_t i);  // 7 -> "007", 42 -> "042"

    // "mm:ss:mmm" back to milliseconds (wrapping in 32 bits); -1 for a text
    // that is empty, has fewer than three pieces or a piece that is no
    // 32-bit integer.
    static int32_t TimerStrToMilliSecond(std::optional<std::string_view> timerStr);

    // -1, 0 or 1 as day1 is earlier, equal or later; -1 when either is empty.
    // FormatError for a text that is no date.
    static int32_t CompareDay(std::optional<std::string_view> day1, std::optional<std::string_view> day2);
};

}  // namespace qorvi::Util
