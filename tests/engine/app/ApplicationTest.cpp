/*
 * Checks the state that the application, system info and screen classes keep for the whole
 * process, and the files they leave on disk. Since that state is static, each fixture test starts
 * from a reset and gets a data folder of its own under the temp directory, removed again
 * afterwards. Tests play a new run of the program by resetting the static state while the files
 * stay, so whatever comes back must have been read from disk. Platform names are parsed in a
 * separate table-driven test that needs no fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Screen.h"
#include "engine/app/Settings.h"
#include "engine/app/SystemInfo.h"

using engine::Application;
using engine::RuntimePlatform;
namespace fs = std::filesystem;

namespace {

// Gives each test a clean static state and an empty root_. The persistent folder is root_/data,
// which is where the tests look for the device id and the log file.
class AppFixture : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folders.
        root_ = fs::temp_directory_path() / ("gs-app-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        Application::Reset();
        engine::SystemInfo::Reset();
        // Must come after Application::Reset(), which drops the path set here and goes back to the
        // default folder.
        Application::SetPersistentDataPath((root_ / "data").string());
    }
    void TearDown() override {
        Application::Reset();
        engine::SystemInfo::Reset();
        fs::remove_all(root_);
    }
    fs::path root_;
};

}  // namespace

struct PlatformCase { const char* text; bool ok; RuntimePlatform platform; };
class PlatformText : public testing::TestWithParam<PlatformCase> {};
TEST_P(PlatformText, ParsesNamesAndCodes) {
    // No row that parses expects LinuxPlayer, so a parser that returned true without writing p
    // would be caught.
    RuntimePlatform p = RuntimePlatform::LinuxPlayer;
    EXPECT_EQ(engine::ParseRuntimePlatform(GetParam().text, p), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_EQ(p, GetParam().platform);
    }
}
// Names match in either case, and numbers must be a known code and nothing else: "11" is Android,
// but "11 " fails for its trailing space and "3" for having no platform. In the rows with ok false
// the platform is only a filler and is not compared.
INSTANTIATE_TEST_SUITE_P(Texts, PlatformText, testing::Values(
    PlatformCase{"Android", true, RuntimePlatform::Android},
    PlatformCase{"android", true, RuntimePlatform::Android},
    PlatformCase{"11", true, RuntimePlatform::Android},
    PlatformCase{"0", true, RuntimePlatform::OSXEditor},
    PlatformCase{"IPhonePlayer", true, RuntimePlatform::IPhonePlayer},
    PlatformCase{"7", true, RuntimePlatform::WindowsEditor},
    PlatformCase{"3", false, RuntimePlatform::Android},
    PlatformCase{"11 ", false, RuntimePlatform::Android},
    PlatformCase{"", false, RuntimePlatform::Android}));

TEST_F(AppFixture, DefaultsToAndroidAndConfiguresFromSettings) {
    EXPECT_EQ(Application::platform(), RuntimePlatform::Android);
    EXPECT_FALSE(Application::isEditor());
    engine::Settings s;
    s.Set("platform", "OSXEditor");
    s.Set("deviceModel", "iPhone10,3");
    s.Set("targetFrameRate", "30");
    s.Set("packagedDataPath", "/opt/gs/assets");
    Application::Configure(s);
    EXPECT_EQ(Application::platform(), RuntimePlatform::OSXEditor);
    EXPECT_TRUE(Application::isEditor());
    EXPECT_EQ(engine::SystemInfo::deviceModel(), "iPhone10,3");
    EXPECT_EQ(Application::targetFrameRate(), 30);
    EXPECT_EQ(Application::packagedDataPath(), "/opt/gs/assets");

    // The capture starts after the first Configure, so the line it finds comes from the refused
    // name. An unknown platform is reported and leaves the one already in force, here OSXEditor,
    // instead of falling back to Android.
    engine::LogCapture capture;
    s.Set("platform", "Amiga");
    Application::Configure(s);
    EXPECT_EQ(Application::platform(), RuntimePlatform::OSXEditor);
    EXPECT_TRUE(capture.Contains("Amiga"));
}

TEST_F(AppFixture, FoldersDefaultUnderXdgAndAreCreated) {
    // Drops the folder that SetUp chose; otherwise the XDG variables would not be consulted.
    Application::Reset();
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const char* oldCache = std::getenv("XDG_CACHE_HOME");
    // Copies are needed because setenv may invalidate the text getenv pointed to. The old pointers
    // are used later only to tell whether a variable was set at all.
    std::string savedData = oldData ? oldData : "", savedCache = oldCache ? oldCache : "";
    ::setenv("XDG_DATA_HOME", (root_ / "xdata").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root_ / "xcache").c_str(), 1);
    EXPECT_EQ(Application::persistentDataPath(), (root_ / "xdata" / "groundscreen").string());
    EXPECT_EQ(Application::temporaryCachePath(), (root_ / "xcache" / "groundscreen").string());
    // Nothing in the test creates these folders; asking for the two paths above has to do it.
    EXPECT_TRUE(fs::is_directory(root_ / "xdata" / "groundscreen"));
    EXPECT_TRUE(fs::is_directory(root_ / "xcache" / "groundscreen"));
    // Run from a build folder inside the source tree, the packaged data is the source tree's assets/.
    fs::path source = fs::path(GS_SOURCE_DIR) / "assets";
    fs::path binary = fs::weakly_canonical(GS_BINARY_DIR);
    // rfind with position 0 looks for a match only at the start, so this asks whether the build
    // path begins with the source path. Both are made canonical first, as a symbolic link in one
    // of them would hide the match.
    bool inside = binary.string().rfind(fs::weakly_canonical(GS_SOURCE_DIR).string(), 0) == 0;
    if (inside && fs::is_directory(source)) {
        EXPECT_EQ(fs::weakly_canonical(Application::packagedDataPath()), fs::weakly_canonical(source));
    } else {
        EXPECT_EQ(fs::path(Application::packagedDataPath()).filename(), "assets");
    }
    // The environment belongs to the whole process, so later tests would otherwise inherit folders
    // that TearDown deletes. A variable that was unset is unset again, not left empty.
    if (oldData) ::setenv("XDG_DATA_HOME", savedData.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
    if (oldCache) ::setenv("XDG_CACHE_HOME", savedCache.c_str(), 1); else ::unsetenv("XDG_CACHE_HOME");
}

TEST_F(AppFixture, DeviceIdIsMadeOnceAndKeptAcrossRuns) {
    std::string id = engine::SystemInfo::deviceUniqueIdentifier();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    engine::SystemInfo::Reset();  // a new run: only the stored file is left
    EXPECT_EQ(engine::SystemInfo::deviceUniqueIdentifier(), id);

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read. Seven letters are no valid id of 32 hex digits, so a new one has to be made.
    std::ofstream(root_ / "data" / "device-id") << "garbage";
    engine::SystemInfo::Reset();
    std::string fresh = engine::SystemInfo::deviceUniqueIdentifier();
    EXPECT_EQ(fresh.size(), 32u);
    EXPECT_NE(fresh, id);
    // A further reset proves that the replacement id was stored too, and not just held in memory.
    engine::SystemInfo::Reset();
    EXPECT_EQ(engine::SystemInfo::deviceUniqueIdentifier(), fresh);
}

TEST_F(AppFixture, QuitRequestAndScreenSettingsAreStored) {
    EXPECT_FALSE(Application::quitRequested());
    Application::Quit(3);
    EXPECT_TRUE(Application::quitRequested());
    EXPECT_EQ(Application::exitCode(), 3);
    engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    EXPECT_EQ(engine::Screen::sleepTimeout(), -1);
    engine::Screen::Reset();
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::SystemSetting);
}

TEST_F(AppFixture, LogFileGoesUnderThePersistentFolder) {
    ASSERT_TRUE(Application::OpenLogFile("test.log"));
    engine::Log::Info("into the file");
    engine::Log::SetFile("");
    std::ifstream in(root_ / "data" / "test.log");
    std::string line;
    // Only the first line is read, so the test also demands that opening the log writes no line of
    // its own before this one.
    std::getline(in, line);
    // "<date> <time.ms> [info] [tests] into the file" (the format itself: LogLineTest).
    const std::string tail = " [info] [tests] into the file";
    // Must be an ASSERT: the sizes are unsigned, so with a shorter line the subtraction below
    // would wrap around and substr would throw.
    ASSERT_GT(line.size(), tail.size()) << line;
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
}
