/*
 * Pins the text that a log call produces, from the tagged line down to the number formatting
 * beneath it. The fixture freezes the clock and the frame counter, the calls go through
 * RobotCommonHelper, and the captured lines are compared with exact strings. Parameterised suites
 * then feed CompositeFormat one format text per case against a shared argument array, and
 * NumberFormat::General one value and precision per case. The last test drives the formatter with
 * generated texts and accepts two outcomes, a result or a FormatError.
 */
#include <gtest/gtest.h>

#include <regex>

#include "engine/app/Log.h"
#include "foundation/CompositeFormat.h"
#include "foundation/DateTime.h"
#include "foundation/NumberFormat.h"
#include "foundation/RobotCommonHelper.h"

namespace {

class LogLine : public testing::Test {
protected:
    // Both sources are set through static calls, so they outlive the fixture object: without the
    // reset in TearDown, later tests would still see the frozen time and frame 42.
    void SetUp() override {
        engine::Log::SetStderr(false);
        // 2024-03-05 09:05:03.007 local, whatever the zone.
        DateTime::SetUtcNowSource([] { return DateTime(2024, 3, 5, 9, 5, 3, 7, DateTimeKind::Local).ToUniversalTime(); });
        RobotCommonHelper::SetFrameCountSource([] { return int64_t{42}; });
    }
    void TearDown() override {
        DateTime::SetUtcNowSource({});
        RobotCommonHelper::SetFrameCountSource({});
    }
    engine::LogCapture capture;
};

TEST_F(LogLine, TraceLineHasTagMessageTimeAndFrame) {
    RobotCommonHelper::Trace("T", LogType::Log, "M");
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
    EXPECT_EQ(lines[0].text, "#T#M, 2024-03-05 09:05:03:007, 42");
}

// Error and Warning lines put a blank after the tag where Log lines wrap it in hash signs, so T
// and M give "T M" here and "#T#M" above. Time and frame follow in the same way.
TEST_F(LogLine, ErrorAndWarningLinesUseTheBlankShape) {
    RobotCommonHelper::Trace("T", LogType::Error, "M");
    RobotCommonHelper::Trace("T", LogType::Warning, "M");
    RobotCommonHelper::Error("E", "x {0}", {1});
    RobotCommonHelper::Warning("W", "y");
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
    EXPECT_EQ(lines[0].text, "T M, 2024-03-05 09:05:03:007, 42");
    EXPECT_EQ(lines[1].level, engine::LogLevel::Warning);
    EXPECT_EQ(lines[2].text, "E x 1, 2024-03-05 09:05:03:007, 42");
    EXPECT_EQ(lines[3].level, engine::LogLevel::Warning);
}

TEST_F(LogLine, PlaceholdersAreFilledOnlyWhenValuesAreGiven) {
    RobotCommonHelper::Trace("T", LogType::Log, "n={0}", {5});
    RobotCommonHelper::Trace("T", LogType::Log, "n={0}");
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    // With start position 0, rfind can match at the very beginning and nowhere else, so this is a
    // prefix test that leaves time and frame out.
    EXPECT_EQ(lines[0].text.rfind("#T#n=5, ", 0), 0u);
    EXPECT_EQ(lines[1].text.rfind("#T#n={0}, ", 0), 0u);
}

TEST_F(LogLine, AssertAndExceptionWriteNothing) {
    RobotCommonHelper::Trace("T", LogType::Assert, "M", {1});
    RobotCommonHelper::Trace("T", LogType::Exception, "M");
    EXPECT_TRUE(capture.Lines().empty());
}

// "{1}" asks for a second value when one is given, and "{0" has no closing brace. Formatting fails
// before the line is written, so no partial line is left in the capture.
TEST_F(LogLine, BadFormatRaisesAndWritesNothing) {
    EXPECT_THROW(RobotCommonHelper::Trace("T", LogType::Log, "{1}", {5}), FormatError);
    EXPECT_THROW(RobotCommonHelper::Trace("T", LogType::Log, "{0", {5}), FormatError);
    EXPECT_TRUE(capture.Lines().empty());
}

// The length is 10 for the date, 1 blank, 8 for the time, 1 colon and 3 digits of milliseconds, 23
// in total.
TEST_F(LogLine, TimeTextHas23CharactersWithColonBeforeMilliseconds) {
    EXPECT_EQ(RobotCommonHelper::GetCurrTime(), "2024-03-05 09:05:03:007");
    DateTime::SetUtcNowSource({});  // the real clock keeps the shape
    std::string now = RobotCommonHelper::GetCurrTime();
    EXPECT_EQ(now.size(), 23u);
    EXPECT_TRUE(std::regex_match(now, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3})"))) << now;
}

TEST_F(LogLine, PatchVersionIsEmptyAndTraced) {
    EXPECT_EQ(RobotCommonHelper::GetPatchVer(), "");
    // The comma directly after the equals sign shows that the version in the traced line is empty
    // too.
    EXPECT_EQ(capture.Count("#RobotCommonHelper#Varnok Tips: Local PatchVer=, "), 1u);
    EXPECT_EQ(RobotCommonHelper::GetAppVersion(), "0.0.0");
}

// ---- composite formatting ----

struct FormatCase {
    const char* format;
    const char* expected;
};

class FormatsValues : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatsValues, AsExpected) {
    // The item index picks from this array, counted from 0: "{5:X}" takes 255 and gives FF, "{4}"
    // takes the bool and gives True.
    const FormatArg args[] = {3.14159, 5, "ab", -2.5f, true, 255};
    EXPECT_EQ(CompositeFormat::Format(GetParam().format, args), GetParam().expected);
}

// "{{{1}}}" reads as an escaped brace, the item and another escaped brace, giving "{5}". A
// positive width pads on the left and a negative one on the right. In "{0:000.0}" the value
// 3.14159 rounds to 3.1 and is filled to three whole digits, 003.1; the percent sign multiplies by
// 100, so 5 becomes 500%.
INSTANTIATE_TEST_SUITE_P(Items, FormatsValues, testing::Values(
    FormatCase{"{0}", "3.14159"},
    FormatCase{"{0:0.00}", "3.14"},
    FormatCase{"{0:F}", "3.14"},
    FormatCase{"{0:F3}", "3.142"},
    FormatCase{"{1:F}", "5.00"},
    FormatCase{"{1:D3}", "005"},
    FormatCase{"{5:X}", "FF"},
    FormatCase{"{5:x4}", "00ff"},
    FormatCase{"{3}", "-2.5"},
    FormatCase{"{3:0.0}", "-2.5"},
    FormatCase{"{4}", "True"},
    FormatCase{"{{{1}}}", "{5}"},
    FormatCase{"{1,5}|", "    5|"},
    FormatCase{"{2,-5}|", "ab   |"},
    FormatCase{"{ 1 , 3 }", "  5"},
    FormatCase{"{2:0.00}", "ab"},          // texts ignore the format
    FormatCase{"{1:#,##0}", "5"},
    FormatCase{"{0:000.0}", "003.1"},
    FormatCase{"{0:#.##}", "3.14"},
    FormatCase{"{1:0%}", "500%"},
    FormatCase{"no items", "no items"}));

class RejectsFormat : public testing::TestWithParam<const char*> {};

TEST_P(RejectsFormat, WithFormatError) {
    const FormatArg args[] = {1, 2.5};
    EXPECT_THROW(CompositeFormat::Format(GetParam(), args), FormatError) << GetParam();
}

// Two values are supplied, so "{2}" is out of range. "{1:D}" fails because value 1 is 2.5 and D
// wants a whole number, and the long digit runs are too large for an index or a width.
INSTANTIATE_TEST_SUITE_P(Bad, RejectsFormat, testing::Values(
    "{", "}", "{2}", "{0", "{0,}", "{a}", "{}", "x}y", "{0:F{}", "{0,-}", "{0,99999999999}",
    "{99999999999999999999}", "{0 x}", "{1:D}", "{1:Q}", "{0:F100}"));

// Escaped braces need no value, so "{{0}}" still formats with an empty list.
TEST(CompositeFormat, EmptyValueListRejectsEveryItem) {
    EXPECT_THROW(CompositeFormat::Format("{0}", std::span<const FormatArg>{}), FormatError);
    EXPECT_EQ(CompositeFormat::Format("{{0}}", std::span<const FormatArg>{}), "{0}");
}

}  // namespace

namespace {

struct GeneralCase {
    double value;
    int precision;
    const char* text;
};
class GeneralNumber : public testing::TestWithParam<GeneralCase> {};
TEST_P(GeneralNumber, Formats) {
    EXPECT_EQ(NumberFormat::General(GetParam().value, GetParam().precision), GetParam().text);
}
// Precision counts significant digits and also decides when the exponent form starts: at 7 digits
// 1234567 stays plain and 1e7 becomes 1E+07. On the small side -0.00001 stays plain while 1e-6
// becomes 1E-06. Rounding to 15 digits turns 0.1 + 0.2 into 0.3, and negative zero loses its sign.
INSTANTIATE_TEST_SUITE_P(Values, GeneralNumber, testing::Values(
    GeneralCase{0.5, 7, "0.5"}, GeneralCase{1, 7, "1"}, GeneralCase{2.25, 7, "2.25"},
    GeneralCase{1.0 / 3, 7, "0.3333333"}, GeneralCase{1e-6, 7, "1E-06"}, GeneralCase{1e7, 7, "1E+07"},
    GeneralCase{1234567, 7, "1234567"}, GeneralCase{0.0001, 7, "0.0001"}, GeneralCase{-0.00001, 7, "-0.00001"}, GeneralCase{1e-6, 15, "1E-06"},
    GeneralCase{0.1 + 0.2, 15, "0.3"}, GeneralCase{1e15, 15, "1E+15"}, GeneralCase{123456789012345678.0, 15, "1.23456789012346E+17"},
    GeneralCase{0, 15, "0"}, GeneralCase{-0.0, 15, "0"}, GeneralCase{1.0 / 0.0, 15, "Infinity"}, GeneralCase{1e300 * 1e300 - 1e300 * 1e300, 15, "NaN"}));

}  // namespace

namespace {

// Device texts reach the formatter: any text either formats or raises FormatError.
TEST(CompositeFormat, AnyTextFormatsOrRaisesFormatError) {
    const char alphabet[] = "{}0123,:-Fx#.%'\\ aN9E";
    const FormatArg args[] = {1.5, -7, "t", 3.0f};
    // The fixed seed produces the same 20000 texts on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int round = 0; round < 20000; ++round) {
        std::string f;
        const int len = static_cast<int>((seed >> 8) % 12);
        for (int i = 0; i < len; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short periods, so the index comes from
            // bit 16 upwards. Subtracting 1 keeps the terminating zero of the alphabet out of the
            // texts.
            f += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        seed = seed * 1103515245u + 12345u;
        try {
            (void)CompositeFormat::Format(f, args);
        } catch (const FormatError&) {
        } catch (const std::exception& e) {
            // Other exception types are reported with the offending text, and the loop goes on to
            // the next round.
            ADD_FAILURE() << "\"" << f << "\" raised " << e.what();
        }
    }
}

}  // namespace
