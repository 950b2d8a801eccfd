/*
 * Checks the general options of ParseCommandLine: one full command line whose values must land in
 * the right fields, then a table of arguments that must be refused with a telling message.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using groundscreen::ParseCommandLine;

TEST(CommandLine, ReadsNamedOptionsAndSettings) {
    auto r = ParseCommandLine({"--packaged", "p", "--data", "d", "--platform", "ios", "--seconds", "2.5",
                               "--status", "--reconnectMinSpacing=0"});
    ASSERT_TRUE(r.line) << r.error;
    EXPECT_EQ(r.line->packagedDir, "p");
    EXPECT_EQ(r.line->dataDir, "d");
    EXPECT_EQ(r.line->platform, "ios");
    ASSERT_TRUE(r.line->seconds);
    EXPECT_DOUBLE_EQ(*r.line->seconds, 2.5);
    EXPECT_TRUE(r.line->status);
    // An argument written --key=value becomes a setting without its dashes, whereas "--seconds
    // 2.5" fills a field of its own. The value stays text: "0", not a number.
    ASSERT_EQ(r.line->settings.size(), 1u);
    EXPECT_EQ(r.line->settings[0].first, "reconnectMinSpacing");
    EXPECT_EQ(r.line->settings[0].second, "0");
}

struct BadCase { std::vector<std::string> args; const char* fragment; };
class CommandLineRefuses : public testing::TestWithParam<BadCase> {};

TEST_P(CommandLineRefuses, WithAClearMessage) {
    auto r = ParseCommandLine(GetParam().args);
    EXPECT_FALSE(r.line);
    EXPECT_NE(r.error.find(GetParam().fragment), std::string::npos) << r.error;
}

// "nan" is a case of its own because common number parsers accept it and a plain "less than 0"
// test lets it through. "--=x" has an empty key, so it counts as unknown, not as a setting.
INSTANTIATE_TEST_SUITE_P(Args, CommandLineRefuses, testing::Values(
    BadCase{{"--seconds"}, "--seconds needs a value"},
    BadCase{{"--seconds", "-1"}, "non-negative number"},
    BadCase{{"--seconds", "3x"}, "non-negative number"},
    BadCase{{"--seconds", "nan"}, "non-negative number"},
    BadCase{{"--platform", "windows"}, "android or ios"},
    BadCase{{"--frobnicate"}, "unknown argument"},
    BadCase{{"--=x"}, "unknown argument"},
    BadCase{{"stray"}, "unknown argument"}));
