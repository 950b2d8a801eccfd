/*
 * Checks the options that save pictures: the frames folder, the frame interval and the screenshot
 * path, first by default and then as given.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using groundscreen::ParseCommandLine;

TEST(CommandLineFrames, PicturesAreOffUnlessAskedFor) {
    auto none = ParseCommandLine({});
    ASSERT_TRUE(none.line);
    EXPECT_TRUE(none.line->framesDir.empty());
    EXPECT_TRUE(none.line->screenshot.empty());
    EXPECT_EQ(none.line->frameEvery, 1);

    auto r = ParseCommandLine({"--frames", "out/f", "--frame-every", "15", "--screenshot", "out/ground.png"});
    ASSERT_TRUE(r.line) << r.error;
    EXPECT_EQ(r.line->framesDir, "out/f");
    EXPECT_EQ(r.line->frameEvery, 15);
    EXPECT_EQ(r.line->screenshot, "out/ground.png");
}

// Covers a missing value, an empty path, intervals below 1, trailing text and a number too large
// for 64 bits. The error has to name the option, which is args[0] in each list.
TEST(CommandLineFrames, RefusesBadValues) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--frames"}, {"--screenshot", ""}, {"--frame-every", "0"},
          {"--frame-every", "-3"}, {"--frame-every", "2x"}, {"--frame-every", "99999999999999999999"}}) {
        auto r = ParseCommandLine(args);
        EXPECT_FALSE(r.line) << args[0];
        EXPECT_NE(r.error.find(args[0]), std::string::npos) << r.error;
    }
}
