#pragma once
// A date and time in ticks of 100 ns since 0001-01-01 00:00, with a kind
// (UTC, local or unspecified), the way the system's records and time texts
// count them. Custom format patterns (yyyy-MM-dd HH:mm:ss:fff ...) use the
// invariant culture. The current time comes from a replaceable source so
// that logic and tests never depend on the wall clock.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

class DateTime {
public:
    static constexpr int64_t TicksPerMillisecond = 10000;
    static constexpr int64_t TicksPerSecond = 10000000;
    static constexpr int64_t TicksPerMinute = TicksPerSecond * 60;
    static constexpr int64_t TicksPerHour = TicksPerMinute * 60;
    static constexpr int64_t TicksPerDay = TicksPerHour * 24;
    static constexpr int64_t UnixEpochTicks = 621355968000000000;  // 1970-01-01
    static constexpr int64_t MaxTicks = 3155378975999999999;       // 9999-12-31 23:59:59.9999999

    constexpr DateTime() = default;
    // Throws std::out_of_range outside 0001-01-01 .. 9999-12-31.
    constexpr explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified)
        : ticks_(ticks), kind_(kind) {
        if (ticks < 0 || ticks > MaxTicks) throw std::out_of_range("ticks outside the range of a date-time");
    }
    // Throws std::out_of_range for a field outside its range (month 13, 30 February ...).
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             int millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);

    int64_t Ticks() const { return ticks_; }
    DateTimeKind Kind() const { return kind_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks_ / TicksPerHour % 24); }
    int Minute() const { return static_cast<int>(ticks_ / TicksPerMinute % 60); }
    int Second() const { return static_cast<int>(ticks_ / TicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(ticks_ / TicksPerMillisecond % 1000); }
    int DayOfWeek() const { return static_cast<int>((ticks_ / TicksPerDay + 1) % 7); }  // 0 = Sunday
    DateTime Date() const { return DateTime(ticks_ - ticks_ % TicksPerDay, kind_); }

    // Throw std::out_of_range when the result leaves the range.
    DateTime AddTicks(int64_t ticks) const;
    DateTime AddMilliseconds(double ms) const;
    DateTime AddSeconds(double s) const { return AddMilliseconds(s * 1000.0); }
    DateTime AddDays(double d) const { return AddMilliseconds(d * 86400000.0); }

    static DateTime SpecifyKind(DateTime t, DateTimeKind kind) { t.kind_ = kind; return t; }
    // Local: unchanged. Otherwise the reading is taken as UTC and converted.
    DateTime ToLocalTime() const;
    // UTC: unchanged. Otherwise the reading is taken as local time and converted.
    DateTime ToUniversalTime() const;

    static DateTime UtcNow();
    static DateTime Now() { return UtcNow().ToLocalTime(); }
    // Replaces the clock (empty function: the system clock again). The source
    // gives the current time; its kind is taken as UTC.
    static void SetUtcNowSource(std::function<DateTime()> source);

    // Custom pattern (yyyy MM dd HH hh mm ss fff tt ddd MMM K zzz, quotes,
    // backslash) or one standard letter (d D t T g G s o u). Throws FormatError.
    std::string ToString(std::string_view format) const;
    std::string ToString() const { return ToString("G"); }

    // Invariant and ISO forms: yyyy-M-d, yyyy/M/d, M/d/yyyy, each with an
    // optional time H:m[:s[.fraction]] [AM|PM] and an optional Z or offset
    // (then converted to local time). Blanks are allowed around every part.
    // A text without a date takes today's date, or 0001-01-01 when
    // `noCurrentDateDefault` is set. Throws FormatError.
    static DateTime Parse(std::string_view text, bool noCurrentDateDefault = false);
    static bool TryParse(std::string_view text, DateTime& result, bool noCurrentDateDefault = false);

    friend bool operator==(const DateTime& a, const DateTime& b) { return a.ticks_ == b.ticks_; }
    friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.ticks_ <=> b.ticks_; }

private:
    int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};
