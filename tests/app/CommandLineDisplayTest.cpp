/*
 * Checks how ParseCommandLine reads --fullscreen with its optional monitor name and --size with
 * its WxH value. One table pairs accepted arguments with the fields they must produce, the other
 * pairs refused arguments with a fragment of the error text. Each row runs as a test of its own,
 * so one failing row does not hide the others.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using groundscreen::ParseCommandLine;

// An absent size is an empty optional, not a size of 0 by 0.
TEST(CommandLineDisplay, WindowedAtTheDefaultSizeUnlessAskedFor) {
    auto r = ParseCommandLine({});
    ASSERT_TRUE(r.line);
    EXPECT_FALSE(r.line->window);
    EXPECT_FALSE(r.line->fullscreen);
    EXPECT_FALSE(r.line->size);
}

struct DisplayCase {
    std::vector<std::string> args;
    bool fullscreen;
    std::string monitor;
    int width, height;  // 0: no --size
    std::string nextSetting;  // a --key=value after the display options, when given
};
class CommandLineDisplayReads : public testing::TestWithParam<DisplayCase> {};

TEST_P(CommandLineDisplayReads, TheFullscreenMonitorAndSize) {
    const DisplayCase& c = GetParam();
    auto r = ParseCommandLine(c.args);
    ASSERT_TRUE(r.line) << r.error;
    EXPECT_EQ(r.line->fullscreen, c.fullscreen);
    if (c.fullscreen) {
        EXPECT_TRUE(r.line->window) << "a full-screen run is a window";
    }
    EXPECT_EQ(r.line->monitor, c.monitor);
    if (c.width) {
        // Stops the row here when the size is missing, since the next lines dereference the
        // optional.
        ASSERT_TRUE(r.line->size);
        EXPECT_EQ(r.line->size->first, c.width);
        EXPECT_EQ(r.line->size->second, c.height);
    } else {
        EXPECT_FALSE(r.line->size);
    }
    // Proves that --fullscreen left the following argument alone: with --seconds=3 the monitor
    // stays empty and "seconds" arrives as the only setting.
    if (!c.nextSetting.empty()) {
        ASSERT_EQ(r.line->settings.size(), 1u);
        EXPECT_EQ(r.line->settings[0].first, c.nextSetting);
    }
}

// A bare --fullscreen gives an empty monitor name, and the size separator may be x or X. A size
// alone does not turn full screen on.
INSTANTIATE_TEST_SUITE_P(Args, CommandLineDisplayReads, testing::Values(
    DisplayCase{{"--fullscreen"}, true, "", 0, 0, ""},
    DisplayCase{{"--fullscreen", "1"}, true, "1", 0, 0, ""},
    DisplayCase{{"--fullscreen", "HDMI-1", "--size", "3840x2160"}, true, "HDMI-1", 3840, 2160, ""},
    // An option after --fullscreen is not its monitor.
    DisplayCase{{"--fullscreen", "--size", "1280x720"}, true, "", 1280, 720, ""},
    DisplayCase{{"--fullscreen", "--seconds=3"}, true, "", 0, 0, "seconds"},
    DisplayCase{{"--size", "1920X1080"}, false, "", 1920, 1080, ""},
    DisplayCase{{"--size", "3840x2160", "--frames", "out"}, false, "", 3840, 2160, ""}));

struct BadSize { std::vector<std::string> args; const char* fragment; };
class CommandLineDisplayRefuses : public testing::TestWithParam<BadSize> {};

TEST_P(CommandLineDisplayRefuses, NamingTheOption) {
    auto r = ParseCommandLine(GetParam().args);
    EXPECT_FALSE(r.line);
    EXPECT_NE(r.error.find(GetParam().fragment), std::string::npos) << r.error;
}

// A size can fail by having no value, by its form or by its range: 8x8 is well formed but below
// 16, while 99999x1080 is reported as a bad form although its number is also above 16384. Leaving
// the monitor out is allowed, but passing an empty one is an error.
INSTANTIATE_TEST_SUITE_P(Args, CommandLineDisplayRefuses, testing::Values(
    BadSize{{"--size"}, "--size needs a value"},
    BadSize{{"--size", "1920"}, "--size needs WxH"},
    BadSize{{"--size", "x1080"}, "--size needs WxH"},
    BadSize{{"--size", "1920x"}, "--size needs WxH"},
    BadSize{{"--size", "-1920x1080"}, "--size needs WxH"},
    BadSize{{"--size", "1920x1080x2"}, "--size needs WxH"},
    BadSize{{"--size", "8x8"}, "from 16 to 16384"},
    BadSize{{"--size", "99999x1080"}, "--size needs WxH"},
    BadSize{{"--size", "1920 x1080"}, "--size needs WxH"},
    BadSize{{"--fullscreen", ""}, "monitor must not be empty"}));
