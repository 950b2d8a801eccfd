/*
 * Checks the tests made on picture folders before a run writes into them, and the message for a
 * write that fails later. A passing check gives no value; a failing one gives the text to show.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/PictureFolders.h"

namespace fs = std::filesystem;

// Each test gets a fresh folder. The process id in its name keeps test processes running at the
// same time apart.
class PictureFolders : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("gs-pictures-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // A regular file in the place of a folder: nothing can be created below it, whatever
        // rights the user running the tests has.
        std::ofstream(dir_ / "afile") << "x";
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(PictureFolders, AWritableFolderIsMadeAndLeftClean) {
    const fs::path frames = dir_ / "new" / "frames";
    EXPECT_FALSE(groundscreen::CheckFramesFolder(frames.string()));
    EXPECT_TRUE(fs::is_directory(frames));
    EXPECT_TRUE(fs::is_empty(frames)) << "the probe is removed";
    // The screenshot check takes the path of the picture, and its parent folder "shots" does not
    // exist yet.
    EXPECT_FALSE(groundscreen::CheckScreenshotFolder((dir_ / "shots" / "ground.png").string()));
}

TEST_F(PictureFolders, AFolderThatCannotBeWrittenIsNamed) {
    const std::string frames = (dir_ / "afile" / "frames").string();
    auto why = groundscreen::CheckFramesFolder(frames);
    ASSERT_TRUE(why);
    EXPECT_EQ(*why, "cannot write frames into the folder " + frames);

    const std::string shot = (dir_ / "afile" / "ground.png").string();
    why = groundscreen::CheckScreenshotFolder(shot);
    ASSERT_TRUE(why);
    EXPECT_EQ(*why, "cannot write the screenshot " + shot + ": its folder " + (dir_ / "afile").string() +
                        " cannot be written");
    // Here the screenshot path itself is an existing folder, which gets a reason of its own.
    why = groundscreen::CheckScreenshotFolder(dir_.string());
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("it is a folder"), std::string::npos);
}

// The third argument is the path that failed: equal to the screenshot path it gives the screenshot
// text, otherwise the frame text.
TEST(PictureWriteFailure, NamesTheFramesFolderOrTheScreenshot) {
    EXPECT_EQ(groundscreen::PictureWriteFailure("out/f", "out/shot.png", "out/f/frame_000003.png"),
              "could not write frame out/f/frame_000003.png into the folder out/f");
    EXPECT_EQ(groundscreen::PictureWriteFailure("out/f", "out/shot.png", "out/shot.png"),
              "could not write the screenshot out/shot.png");
}
