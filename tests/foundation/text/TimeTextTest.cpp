/*
 * Pins down how time values turn into text and back at the edges of their ranges. Value tables
 * drive the second, millisecond and timer conversions, and single tests cover padding, date
 * comparison, timestamps and parsing. Tests that depend on local time run in a fixture that sets
 * the process to UTC+8 and restores the earlier zone afterwards, so their expected hours hold on
 * any machine.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

#include "foundation/FormatError.h"
#include "foundation/TimeHelper.h"
#include "foundation/TimeUtil.h"

using qorvi::Util::TimeUtil;

namespace {

struct IntText {
    int32_t value;
    const char* text;
};

class SecondsText : public testing::TestWithParam<IntText> {};
TEST_P(SecondsText, Formats) { EXPECT_EQ(TimeUtil::SecondsToMmSs(GetParam().value), GetParam().text); }
// Hours appear only from 3600 seconds on. The largest text is 99:59:59, which is 359999 seconds;
// larger values stay there and negative ones read as zero.
INSTANTIATE_TEST_SUITE_P(Bounds, SecondsText, testing::Values(
    IntText{0, "00:00"}, IntText{-5, "00:00"}, IntText{59, "00:59"}, IntText{3599, "59:59"},
    IntText{3600, "01:00:00"}, IntText{359999, "99:59:59"}, IntText{360000, "99:59:59"},
    IntText{std::numeric_limits<int32_t>::max(), "99:59:59"}, IntText{std::numeric_limits<int32_t>::min(), "00:00"}));

struct MsCase {
    int32_t ms;
    int32_t mode;
    bool space;
    const char* text;
};
class MillisText : public testing::TestWithParam<MsCase> {};
TEST_P(MillisText, Formats) {
    EXPECT_EQ(TimeUtil::MillisSecToStr(GetParam().ms, GetParam().mode, GetParam().space), GetParam().text);
}
// Of the modes used here, only 1 adds milliseconds: 3723004 is 1 h, 2 min, 3 s and 4 ms. From 100
// hours (360000000) the text stays at 99:59:59 and drops the milliseconds even in mode 1.
INSTANTIATE_TEST_SUITE_P(Bounds, MillisText, testing::Values(
    MsCase{999, 1, true, "00:00 : 999"},
    MsCase{999, 0, false, "00:00"},
    MsCase{61005, 1, false, "01:01:005"},
    MsCase{61005, 0, true, "01 : 01"},
    MsCase{3723004, 0, false, "01:02:03"},
    MsCase{3723004, 1, false, "01:02:03:004"},
    MsCase{3599999, 1, false, "59:59:999"},
    MsCase{360000000, 1, false, "99:59:59"},
    MsCase{360000000, 1, true, "99 : 59 : 59"},
    MsCase{359999999, 2, false, "99:59:59"},
    MsCase{std::numeric_limits<int32_t>::max(), 1, false, "99:59:59"}));

// Padding sets a minimum width and cuts nothing off; a minus sign counts towards that width, so -3
// gets no zero.
TEST(TimeUtil, UnitTexts) {
    EXPECT_EQ(TimeUtil::UnitFormat(7), "07");
    EXPECT_EQ(TimeUtil::UnitFormat(10), "10");
    EXPECT_EQ(TimeUtil::UnitFormat(123), "123");
    EXPECT_EQ(TimeUtil::UnitFormat(-3), "-3");
    EXPECT_EQ(TimeUtil::UnitFormatMs(7), "007");
    EXPECT_EQ(TimeUtil::UnitFormatMs(42), "042");
    EXPECT_EQ(TimeUtil::UnitFormatMs(420), "420");
}

struct TimerCase {
    const char* text;
    int32_t ms;
};
class TimerText : public testing::TestWithParam<TimerCase> {};
TEST_P(TimerText, ReadsBack) { EXPECT_EQ(TimeUtil::TimerStrToMilliSecond(GetParam().text), GetParam().ms) << GetParam().text; }
// Fields are minutes, seconds and milliseconds: 1 * 60000 + 2 * 1000 + 3 = 62003. Blanks around a
// field and anything after the third are ignored, while a missing, empty or unreadable field gives
// -1.
INSTANTIATE_TEST_SUITE_P(Texts, TimerText, testing::Values(
    TimerCase{"01:02:003", 62003}, TimerCase{"01:02", -1}, TimerCase{"a:02:003", -1}, TimerCase{"", -1},
    TimerCase{" 1 : 2 : 3 ", 62003}, TimerCase{"1:2:3:junk", 62003}, TimerCase{"1::3", -1},
    TimerCase{"-1:0:0", -60000}, TimerCase{"99999999999:0:0", -1},
    // 2147483647 minutes wrap in 32 bits: 2147483647 * 60000 mod 2^32, as a signed value.
    TimerCase{"2147483647:0:0", static_cast<int32_t>(static_cast<uint32_t>(2147483647ull * 60000ull))},
    TimerCase{"0:2147483647:2147483647", static_cast<int32_t>(static_cast<uint32_t>(2147483647ull * 1000ull + 2147483647ull))}));

TEST(TimeUtil, AbsentTimerTextIsMinusOne) { EXPECT_EQ(TimeUtil::TimerStrToMilliSecond(std::nullopt), -1); }

// Despite the name, the time of day counts too. An empty or absent first date sorts before a real
// one, but unreadable text throws.
TEST(TimeUtil, CompareDayComparesTheWholeDateTime) {
    EXPECT_EQ(TimeUtil::CompareDay("2024-03-05", "2024-03-06"), -1);
    EXPECT_EQ(TimeUtil::CompareDay("2024-03-05 10:00", "2024-03-05 09:00"), 1);
    EXPECT_EQ(TimeUtil::CompareDay("2024/3/5", "2024-03-05 00:00:00"), 0);
    EXPECT_EQ(TimeUtil::CompareDay("", "2024-03-05"), -1);
    EXPECT_EQ(TimeUtil::CompareDay(std::nullopt, "2024-03-05"), -1);
    EXPECT_THROW(TimeUtil::CompareDay("yesterday", "2024-03-05"), FormatError);
}

class TimeZone : public testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (tz) saved_ = tz;
        had_ = tz != nullptr;
        setenv("TZ", "CST-8", 1);  // UTC+8 without daylight saving, no zone files needed
        tzset();
    }
    void TearDown() override {
        // A variable that was unset is removed again rather than left behind as an empty one.
        if (had_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    std::string saved_;
    bool had_ = false;
};

TEST_F(TimeZone, UnixMillisecondsConvertToLocalTime) {
    DateTime t = TimeHelper::FromUnixTimeMilliseconds(0);
    EXPECT_EQ(t.Kind(), DateTimeKind::Local);
    EXPECT_EQ(t, DateTime(1970, 1, 1, 8, 0, 0));
    // The instant is 07:08:09.123 in UTC, hence 15 o'clock here.
    EXPECT_EQ(TimeHelper::FromUnixTimeMilliseconds(1709622489123), DateTime(2024, 3, 5, 15, 8, 9, 123));
}

// The kind shifts nothing, so one second past midnight gives 1000 for all three; readings before
// 1970 come out negative.
TEST_F(TimeZone, ToTimestampTakesTheReadingAsUtc) {
    for (auto kind : {DateTimeKind::Utc, DateTimeKind::Local, DateTimeKind::Unspecified})
        EXPECT_EQ(TimeHelper::ToTimestamp(DateTime(1970, 1, 1, 0, 0, 1, 0, kind)), 1000);
    EXPECT_EQ(TimeHelper::ToTimestamp(DateTime(1969, 12, 31, 23, 59, 59, 500)), -500);
}

TEST_F(TimeZone, TimestampTextKeepsTheUtcReadingMarkedLocal) {
    DateTime t = TimeHelper::TimestampToDateTime("1709622489123");
    EXPECT_EQ(t.Kind(), DateTimeKind::Local);
    EXPECT_EQ(t, DateTime(2024, 3, 5, 7, 8, 9, 123));
    EXPECT_EQ(TimeHelper::TimestampToDateTime(" 1000"), DateTime(1970, 1, 1, 0, 0, 1));
    EXPECT_THROW(TimeHelper::TimestampToDateTime("12a"), FormatError);
    EXPECT_THROW(TimeHelper::TimestampToDateTime("1000 "), FormatError);  // the zeros follow the blank
    EXPECT_THROW(TimeHelper::TimestampToDateTime("99999999999999999999"), std::overflow_error);
    // About 3169 years before 1970, which falls before year 1.
    EXPECT_THROW(TimeHelper::TimestampToDateTime("-99999999999999"), std::out_of_range);
}

TEST_F(TimeZone, CurrentMillisecondsFollowTheInjectedClock) {
    DateTime::SetUtcNowSource([] { return DateTime(2024, 3, 5, 7, 8, 9, 123, DateTimeKind::Utc); });
    EXPECT_EQ(TimeUtil::GetCurrentMillisecond(), 1709622489123);
    EXPECT_EQ(TimeUtil::GetCurrentTime("yyyy-MM-dd HH:mm:ss.fff"), "2024-03-05 15:08:09.123");
    EXPECT_THROW(TimeUtil::GetCurrentTime("Q"), FormatError);
    // The clock source is shared by the whole process, so leaving it set would freeze time for
    // later tests.
    DateTime::SetUtcNowSource({});
}

TEST_F(TimeZone, DateTextsRoundTrip) {
    DateTime t(2024, 3, 5, 14, 7, 9, 0, DateTimeKind::Local);
    EXPECT_EQ(t.ToString("G"), "03/05/2024 14:07:09");
    EXPECT_EQ(DateTime::Parse("03/05/2024 14:07:09"), t);
    // The Z marks UTC, so 06:07:09 becomes 14:07:09 local.
    EXPECT_EQ(DateTime::Parse("2024-03-05T06:07:09Z"), t);
    EXPECT_EQ(DateTime::Parse(" 2:07 PM ", true), DateTime(1, 1, 1, 14, 7, 0));
    EXPECT_EQ(t.ToString("ddd, dd MMM yy h:m tt K"), "Tue, 05 Mar 24 2:7 PM +08:00");
    for (const char* bad : {"2024-13-01", "2024-02-30", "24:00", "2024-03-05 10:61", "1/2/3", "12", "2024-03-05 x"})
        EXPECT_THROW(DateTime::Parse(bad), FormatError) << bad;
}

}  // namespace
