// The program's pictures at a chosen size, and the folders they go to: one
// that cannot be written ends the run with exit 3 naming it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Path of the built screen program; the fixture skips its tests when it is missing.
const std::string kBinary = std::string(GS_BINARY_DIR) + "/app/groundscreen";

class GroundscreenPictures : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kBinary)) GTEST_SKIP() << "groundscreen not built";
        // The process id keeps test processes running at the same time out of each other's folder,
        // and remove_all clears what an earlier run with the same id left behind.
        dir_ = fs::temp_directory_path() / ("gs-pictures-program-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // A regular file to use where a folder is needed. Nothing can be created below it,
        // whatever rights the test runs with, which permission bits could not ensure for root.
        std::ofstream(dir_ / "afile") << "x";
    }
    void TearDown() override {
        // The error_code form does not throw, so a failed clean-up does not fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Exit code; standard error in err_.
    int Run(const std::string& args) {
        // The line goes through the shell, which splits args at spaces and does the redirections.
        // Only standard error is kept, in a file that each run overwrites.
        const std::string cmd = kBinary + " --packaged " GS_SOURCE_DIR "/assets --data " + (dir_ / "data").string() +
                                " " + args + " </dev/null >/dev/null 2>" + (dir_ / "err").string();
        const int status = std::system(cmd.c_str());
        std::ifstream in(dir_ / "err");
        std::stringstream s;
        s << in.rdbuf();
        err_ = s.str();
        // system() returns a wait status, not an exit code. An end by signal becomes -1 and so
        // cannot match an expected code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path dir_;
    std::string err_;
};

// Width and height from a PNG's header.
bool PngSize(const fs::path& file, std::uint32_t& w, std::uint32_t& h) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> head(24);
    if (!in.read(reinterpret_cast<char*>(head.data()), 24)) return false;
    if (head[1] != 'P' || head[2] != 'N' || head[3] != 'G' || std::string(head.begin() + 12, head.begin() + 16) != "IHDR")
        return false;
    auto be = [&](int at) {
        // PNG numbers are big-endian: the bytes 0, 0, 15, 0 give 15 * 256 = 3840. The first byte
        // is cast before its shift because a value of 128 or more would not fit a signed int.
        return static_cast<std::uint32_t>(head[at]) << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
    };
    w = be(16);
    h = be(20);
    return true;
}

TEST_F(GroundscreenPictures, A4kScreenshotAndFramesHaveTheChosenSize) {
    const fs::path shot = dir_ / "shot" / "ground.png";
    // Neither the shot folder nor the frames folder exists yet, so exit 0 followed by readable
    // pictures shows that the program creates them.
    ASSERT_EQ(Run("--seconds 0.3 --size 3840x2160 --frames " + (dir_ / "frames").string() +
                  " --frame-every 1000 --screenshot " + shot.string()),
              0)
        << err_;
    std::uint32_t w = 0, h = 0;
    ASSERT_TRUE(PngSize(shot, w, h)) << err_;
    EXPECT_EQ(w, 3840u);
    EXPECT_EQ(h, 2160u);
    ASSERT_TRUE(PngSize(dir_ / "frames" / "frame_000000.png", w, h)) << err_;
    EXPECT_EQ(w, 3840u);
    EXPECT_EQ(h, 2160u);
}

TEST_F(GroundscreenPictures, AFrameFolderLostDuringTheRunStopsItWithExit3) {
    const fs::path frames = dir_ / "frames";
    // Once the first frame is there, the folder becomes a file (again, should a write in flight
    // have made it anew): the next frame cannot be written.
    const std::string script = "( " + kBinary + " --packaged " GS_SOURCE_DIR "/assets --data " +
                               (dir_ / "data").string() + " --seconds 120 --size 320x180 --frames " +
                               frames.string() + " </dev/null >/dev/null 2>" + (dir_ / "err").string() +
                               " & pid=$!; i=0; while [ ! -e " + (frames / "frame_000000.png").string() +
                               " ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done; while [ ! -f " + frames.string() +
                               " ]; do rm -rf " + frames.string() + "; echo x 2>/dev/null > " + frames.string() +
                               "; done; wait $pid )";
    // The script starts the program in the background and waits for the first frame at most 1200 *
    // 0.05 s = 60 s, well inside the 120 s run. It then swaps the folder for a file, and the final
    // wait makes the program's exit code the script's own.
    const int status = std::system(script.c_str());
    std::ifstream in(dir_ / "err");
    const std::string err{std::istreambuf_iterator<char>(in), {}};
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << err;
    EXPECT_NE(err.find("into the folder " + frames.string()), std::string::npos) << err;
    // The frame number is left open, since it depends on when the swap happened.
    EXPECT_NE(err.find("groundscreen: could not write frame " + frames.string() + "/frame_"), std::string::npos) << err;
}

// One bad output path and the error it must cause. The name becomes the end of the test's name.
struct FolderCase {
    const char* name;
    std::string args;  // {dir}: the test's folder
    std::string message;
};
// GoogleTest finds this by overload and prints the name in place of the struct's raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class GroundscreenPictureFolders : public GroundscreenPictures, public testing::WithParamInterface<FolderCase> {};

TEST_P(GroundscreenPictureFolders, ThatCannotBeWrittenStopTheRunWithExit3) {
    auto expand = [&](std::string text) {
        // Replaces each mark in turn; it ends because the folder's path does not itself contain
        // the mark.
        for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir_.string());
        return text;
    };
    // Exit 3 has to come from the program itself, as a run that lasts its 5 seconds and ends
    // normally would give another code.
    EXPECT_EQ(Run("--seconds 5 " + expand(GetParam().args)), 3) << err_;
    EXPECT_NE(err_.find("groundscreen: " + expand(GetParam().message)), std::string::npos) << err_;
}

// The last argument builds each test's name from the case, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroundscreenPictureFolders,
    testing::Values(
        FolderCase{"FramesUnderAFile", "--frames {dir}/afile/frames",
                   "cannot write frames into the folder {dir}/afile/frames"},
        FolderCase{"ScreenshotUnderAFile", "--screenshot {dir}/afile/shot.png",
                   "cannot write the screenshot {dir}/afile/shot.png: its folder {dir}/afile cannot be written"},
        FolderCase{"ScreenshotIsAFolder", "--screenshot {dir}",
                   "cannot write the screenshot {dir}: it is a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
