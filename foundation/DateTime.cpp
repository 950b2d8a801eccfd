/*
 * Implements a date and time as a count of 100-nanosecond ticks since 0001-01-01 together with a
 * kind: UTC, local or unspecified. Calendar fields are worked out from the ticks on demand,
 * through a pair of day-number conversions. Changes between UTC and local time rest on
 * LocalOffsetAtUtc, which asks the C library for the local time zone. ToString and TryParse walk
 * their texts by hand with fixed English names and patterns. The only shared state is the
 * replaceable clock behind UtcNow, guarded by a mutex.
 */
#include "foundation/DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include "foundation/FormatError.h"

namespace {

// Days from 0001-01-01 to 1970-01-01. DaysFromCivil(1, 1, 1) gives 306 - 719468 = -719162, so
// adding this makes that date day 0.
constexpr int64_t kDaysTo1970 = 719162;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, which puts the leap day at its end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Works in 400-year cycles of 146097 days; the adjustment for negative years makes the
    // division round down.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year. (153 * m + 2) / 5 gives the days before each month: 0 for
    // March, 31 for April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil. Day 0 becomes 719468, which is cycle 4 and day 135080 in it, then
// year 369 of the cycle and day 306 of the March-based year: 1970-01-01.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The three corrections take out the leap days, so that dividing by 365 gives the right year
    // even on the last day of a leap year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table directly; ValidDate tests it before
    // calling.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool ValidDate(int y, int mo, int d) {
    return y >= 1 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo);
}

// Does not check its fields, so callers validate them first.
int64_t TicksOf(int y, int mo, int d, int h, int mi, int s) {
    return (DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) + kDaysTo1970) * DateTime::TicksPerDay +
           h * DateTime::TicksPerHour + mi * DateTime::TicksPerMinute + s * DateTime::TicksPerSecond;
}

std::mutex& SourceMutex() { static std::mutex m; return m; }
// Read or replace the source only with SourceMutex held. Being local statics, both objects exist
// from their first use, even during the start-up of other files.
std::function<DateTime()>& Source() { static std::function<DateTime()> s; return s; }

// Rounds towards minus infinity where plain division rounds towards zero: FloorDiv(-5, 10) is -1.
// Times before 1970 with a fraction of a second thus fall in the right second.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Indexed by DayOfWeek(), so the order matters; the short names are the first three letters.
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};

std::string Pad(int64_t v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (static_cast<int>(s.size()) < width) s = std::string(static_cast<std::size_t>(width) - s.size(), '0') + s;
    // The sign goes before the zeros and does not count towards the width: Pad(-5, 2) is "-05".
    // Longer numbers are not cut.
    return v < 0 ? "-" + s : s;
}

// Offset of local time from UTC at the given UTC ticks, in ticks.
int64_t LocalOffsetAtUtc(int64_t utcTicks) {
    const std::time_t secs = static_cast<std::time_t>(FloorDiv(utcTicks - DateTime::UnixEpochTicks, DateTime::TicksPerSecond));
    std::tm tm{};
    // A time the C library cannot convert is treated as having no offset.
    if (!localtime_r(&secs, &tm)) return 0;
    // The local fields are read back as if they were UTC, so the difference from the true UTC
    // seconds is the offset: 14:00 local at 12:00 UTC gives two hours.
    const int64_t localTicks = TicksOf(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return localTicks - (DateTime::UnixEpochTicks + static_cast<int64_t>(secs) * DateTime::TicksPerSecond);
}

}  // namespace

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond, DateTimeKind kind)
    : kind_(kind) {
    if (!ValidDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59 || millisecond < 0 || millisecond > 999)
        throw std::out_of_range("date-time field outside its range");
    ticks_ = TicksOf(year, month, day, hour, minute, second) + millisecond * TicksPerMillisecond;
}

int DateTime::Year() const { int y, m, d; CivilFromDays(ticks_ / TicksPerDay - kDaysTo1970, y, m, d); return y; }
int DateTime::Month() const { int y, m, d; CivilFromDays(ticks_ / TicksPerDay - kDaysTo1970, y, m, d); return m; }
int DateTime::Day() const { int y, m, d; CivilFromDays(ticks_ / TicksPerDay - kDaysTo1970, y, m, d); return d; }

DateTime DateTime::AddTicks(int64_t ticks) const {
    // The room left is compared before adding, so the sum is formed only when it lies between 0
    // and MaxTicks.
    if ((ticks > 0 && ticks_ > MaxTicks - ticks) || (ticks < 0 && ticks_ < -ticks))
        throw std::out_of_range("date-time arithmetic leaves the range");
    return DateTime(ticks_ + ticks, kind_);
}

DateTime DateTime::AddMilliseconds(double ms) const {
    const double t = std::round(ms * static_cast<double>(TicksPerMillisecond));
    // Written as a negated <= so that NaN, for which every comparison is false, is refused too.
    if (!(std::fabs(t) <= static_cast<double>(MaxTicks))) throw std::out_of_range("date-time arithmetic leaves the range");
    return AddTicks(static_cast<int64_t>(t));
}

// An unspecified time is taken as UTC here, whereas ToUniversalTime takes it as local. Results
// beyond either end of the range are clamped, not thrown.
DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    int64_t t = ticks_ + LocalOffsetAtUtc(ticks_);
    if (t < 0) t = 0;
    if (t > MaxTicks) t = MaxTicks;
    return DateTime(t, DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    // Guess with the offset at this reading taken as UTC, then correct once.
    int64_t guess = ticks_ - LocalOffsetAtUtc(ticks_);
    // The offset depends on the UTC time being sought. Near a daylight-saving change the first
    // guess may have used the offset from the other side, so it is looked up again at the guess.
    guess = ticks_ - LocalOffsetAtUtc(guess);
    if (guess < 0) guess = 0;
    if (guess > MaxTicks) guess = MaxTicks;
    return DateTime(guess, DateTimeKind::Utc);
}

DateTime DateTime::UtcNow() {
    {
        std::lock_guard lock(SourceMutex());
        // SpecifyKind relabels the source's value as UTC without shifting it. The source runs with
        // the lock held, so it must not call UtcNow or SetUtcNowSource itself.
        if (Source()) return SpecifyKind(Source()(), DateTimeKind::Utc);
    }
    using namespace std::chrono;
    const int64_t ticks = duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(
                              system_clock::now().time_since_epoch()).count();
    return DateTime(UnixEpochTicks + ticks, DateTimeKind::Utc);
}

void DateTime::SetUtcNowSource(std::function<DateTime()> source) {
    std::lock_guard lock(SourceMutex());
    Source() = std::move(source);
}

std::string DateTime::ToString(std::string_view f) const {
    // A single letter names a standard pattern, which is expanded by a second call. The same
    // letter within a longer format is a custom field.
    if (f.size() == 1) {
        switch (f[0]) {
            case 'd': return ToString("MM/dd/yyyy");
            case 'D': return ToString("dddd, dd MMMM yyyy");
            case 't': return ToString("HH:mm");
            case 'T': return ToString("HH:mm:ss");
            case 'g': return ToString("MM/dd/yyyy HH:mm");
            case 'G': return ToString("MM/dd/yyyy HH:mm:ss");
            case 's': return ToString("yyyy'-'MM'-'dd'T'HH':'mm':'ss");
            case 'o': case 'O': return ToString("yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK");
            case 'u': return ToString("yyyy'-'MM'-'dd HH':'mm':'ss'Z'");
            default: throw FormatError("date-time format \"" + std::string(f) + "\" is not valid");
        }
    }
    int y, mo, d;
    CivilFromDays(ticks_ / TicksPerDay - kDaysTo1970, y, mo, d);
    std::string out;
    std::size_t i = 0;
    const std::size_t n = f.size();
    while (i < n) {
        const char c = f[i];
        // The length of a run of equal letters selects the form, so "d", "dd", "ddd" and "dddd"
        // are four different fields.
        std::size_t run = 1;
        while (i + run < n && f[i + run] == c) ++run;
        switch (c) {
            case 'y':
                // One or two letters take the year within the century: 2005 gives "5" or "05",
                // while "yyyy" gives "2005".
                if (run <= 2) out += Pad(y % 100, static_cast<int>(run));
                else out += Pad(y, static_cast<int>(run));
                break;
            case 'M':
                if (run <= 2) out += Pad(mo, static_cast<int>(run));
                else if (run == 3) out += std::string(kMonthNames[mo - 1]).substr(0, 3);
                else out += kMonthNames[mo - 1];
                break;
            case 'd':
                if (run <= 2) out += Pad(d, static_cast<int>(run));
                else if (run == 3) out += std::string(kDayNames[DayOfWeek()]).substr(0, 3);
                else out += kDayNames[DayOfWeek()];
                break;
            case 'H': out += Pad(Hour(), run >= 2 ? 2 : 1); break;
            // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
            case 'h': out += Pad(Hour() % 12 == 0 ? 12 : Hour() % 12, run >= 2 ? 2 : 1); break;
            case 'm': out += Pad(Minute(), run >= 2 ? 2 : 1); break;
            case 's': out += Pad(Second(), run >= 2 ? 2 : 1); break;
            case 'f':
            case 'F': {
                if (run > 7) throw FormatError("date-time format \"" + std::string(f) + "\" is not valid");
                // Padding to all 7 digits first keeps the leading zeros; cutting then truncates,
                // not rounds: 0.0129 seconds with "fff" gives "012".
                std::string digits = Pad(ticks_ % TicksPerSecond, 7).substr(0, run);
                if (c == 'F') {
                    while (!digits.empty() && digits.back() == '0') digits.pop_back();
                    // When 'F' leaves no digits, the point already written before it is taken
                    // back.
                    if (digits.empty() && !out.empty() && out.back() == '.') out.pop_back();
                }
                out += digits;
                break;
            }
            case 't': out += run == 1 ? (Hour() < 12 ? "A" : "P") : (Hour() < 12 ? "AM" : "PM"); break;
            case 'K':
            case 'z': {
                if (c == 'K' && kind_ == DateTimeKind::Utc) { out += 'Z'; break; }
                if (c == 'K' && kind_ == DateTimeKind::Unspecified) break;
                const int64_t off = LocalOffsetAtUtc(ToUniversalTime().ticks_) / TicksPerMinute;
                // The sign is written separately so that hours and minutes come from a positive
                // number: -210 minutes gives "-03:30".
                const int64_t a = off < 0 ? -off : off;
                out += off < 0 ? '-' : '+';
                if (c == 'z' && run == 1) out += std::to_string(a / 60);
                else if (c == 'z' && run == 2) out += Pad(a / 60, 2);
                else out += Pad(a / 60, 2) + ":" + Pad(a % 60, 2);
                break;
            }
            case '\'':
            case '"': {
                // Text in quotes is copied as it stands up to the same kind of quote. The continue
                // skips the step at the loop's end, since i has already moved past the closing
                // quote.
                std::size_t j = i + 1;
                while (j < n && f[j] != c) out += f[j++];
                if (j >= n) throw FormatError("date-time format \"" + std::string(f) + "\" has an open quote");
                i = j + 1;
                continue;
            }
            case '\\':
                if (i + 1 >= n) throw FormatError("date-time format \"" + std::string(f) + "\" ends in an escape");
                out += f[i + 1];
                i += 2;
                continue;
            case '%':
                // Only skipped itself; it makes a single custom field possible, as "%d" has two
                // characters and so avoids the standard patterns.
                ++i;
                continue;
            default:
                out.append(run, c);
                break;
        }
        i += run;
    }
    return out;
}

namespace {

// A reading position in the text. The helpers skip blanks first, so Peek and End may move the
// position even when they return false.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;
    void Blanks() { while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i; }
    bool End() { Blanks(); return i >= s.size(); }
    bool Peek(char c) { Blanks(); return i < s.size() && s[i] == c; }
    bool Eat(char c) { if (Peek(c)) { ++i; return true; } return false; }
    // Up to `maxDigits` decimal digits; digit count in `count`.
    bool Number(int64_t& v, int& count, int maxDigits = 9) {
        Blanks();
        v = 0;
        count = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // A digit too many fails the number instead of leaving the rest for the next read. The
            // limit of 9 digits also keeps the later casts to int in range.
            if (count == maxDigits) return false;
            v = v * 10 + (s[i] - '0');
            ++i;
            ++count;
        }
        return count > 0;
    }
};

}  // namespace

// Accepts a date, a time or both; result is written only on success. "2024-03-05T10:20:30.5+02:00"
// becomes 08:20:30.5 UTC and is then returned as local time.
bool DateTime::TryParse(std::string_view text, DateTime& result, bool noCurrentDateDefault) {
    Cursor c{text};
    int64_t a = 0, b = 0, e = 0;
    int na = 0, nb = 0, ne = 0;
    int year = 0, month = 0, day = 0;
    bool haveDate = false;
    if (!c.Number(a, na)) return false;
    std::size_t afterFirst = c.i;
    if (c.Peek('-') || c.Peek('/') || c.Peek('.')) {
        const char sep = c.s[c.i++];
        // The second separator must equal the first, so "2024-03/05" fails.
        if (!c.Number(b, nb) || !c.Eat(sep) || !c.Number(e, ne)) return false;
        // Four leading digits mean year, month, day; otherwise only month/day/year with slashes
        // and a four-digit year is accepted.
        if (na == 4) { year = static_cast<int>(a); month = static_cast<int>(b); day = static_cast<int>(e); }
        else if (ne == 4 && sep == '/') { month = static_cast<int>(a); day = static_cast<int>(b); year = static_cast<int>(e); }
        else return false;
        if (!ValidDate(year, month, day)) return false;
        haveDate = true;
        c.Blanks();
        if (c.i < c.s.size() && c.s[c.i] == 'T') ++c.i;
        if (c.End()) {
            result = DateTime(TicksOf(year, month, day, 0, 0, 0), DateTimeKind::Unspecified);
            return true;
        }
        // After a date, a now takes the hour, so both branches reach the time part with a filled
        // the same way.
        if (!c.Number(a, na)) return false;
    } else {
        c.i = afterFirst;
    }
    // Time part: a is the hour.
    int64_t minute = 0, second = 0, fraction = 0;
    int nm = 0, ns = 0;
    if (!c.Eat(':') || !c.Number(minute, nm, 2)) return false;
    if (c.Eat(':')) {
        if (!c.Number(second, ns, 2)) return false;
        if (c.i < c.s.size() && c.s[c.i] == '.') {
            ++c.i;
            int nf = 0;
            while (c.i < c.s.size() && c.s[c.i] >= '0' && c.s[c.i] <= '9') {
                // Seven digits are one tick each at the last place; further digits are read but
                // dropped. The loop below scales shorter fractions up, so ".5" becomes 5000000
                // ticks.
                if (nf < 7) { fraction = fraction * 10 + (c.s[c.i] - '0'); ++nf; }
                ++c.i;
            }
            if (nf == 0) return false;
            while (nf++ < 7) fraction *= 10;
        }
    }
    int64_t hour = a;
    c.Blanks();
    if (c.i + 1 < c.s.size() && (c.s[c.i] == 'A' || c.s[c.i] == 'P' || c.s[c.i] == 'a' || c.s[c.i] == 'p') &&
        (c.s[c.i + 1] == 'M' || c.s[c.i + 1] == 'm')) {
        if (hour < 1 || hour > 12) return false;
        const bool pm = c.s[c.i] == 'P' || c.s[c.i] == 'p';
        // 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
        hour = hour % 12 + (pm ? 12 : 0);
        c.i += 2;
    }
    if (hour > 23 || minute > 59 || second > 59) return false;
    int64_t offsetMinutes = 0;
    bool zoned = false;
    c.Blanks();
    if (c.i < c.s.size() && (c.s[c.i] == 'Z' || c.s[c.i] == 'z')) {
        ++c.i;
        zoned = true;
    } else if (c.i < c.s.size() && (c.s[c.i] == '+' || c.s[c.i] == '-')) {
        const bool neg = c.s[c.i++] == '-';
        int64_t oh = 0, om = 0;
        int noh = 0, nom = 0;
        // At most two digits, so an offset needs its colon: "+05:30" is read, "+0530" fails.
        if (!c.Number(oh, noh, 2)) return false;
        if (c.Eat(':') && !c.Number(om, nom, 2)) return false;
        if (oh > 14 || om > 59) return false;
        offsetMinutes = (oh * 60 + om) * (neg ? -1 : 1);
        zoned = true;
    }
    if (!c.End()) return false;
    if (!haveDate) {
        if (noCurrentDateDefault) { year = 1; month = 1; day = 1; }
        else { DateTime today = Now(); year = today.Year(); month = today.Month(); day = today.Day(); }
    }
    int64_t ticks = TicksOf(year, month, day, static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second)) + fraction;
    if (zoned) {
        // The offset is how far the written time is ahead of UTC, so it is subtracted.
        ticks -= offsetMinutes * TicksPerMinute;
        // Needed at the ends of the range: "01:00+02:00" on the default date 0001-01-01 would fall
        // an hour before tick 0.
        if (ticks < 0 || ticks > MaxTicks) return false;
        result = DateTime(ticks, DateTimeKind::Utc).ToLocalTime();
        return true;
    }
    // Without a zone nothing is converted, and the kind records that the zone is unknown.
    result = DateTime(ticks, DateTimeKind::Unspecified);
    return true;
}

DateTime DateTime::Parse(std::string_view text, bool noCurrentDateDefault) {
    DateTime result;
    if (!TryParse(text, result, noCurrentDateDefault))
        throw FormatError("the text \"" + std::string(text) + "\" is not a date and time");
    return result;
}
