/*
 * Pins down the text of a log line and the behaviour of the log file that holds such lines. The
 * formatting tests pass a fixed time point and set the time zone themselves, so their results do
 * not depend on the clock or the machine. The file test goes through the static Log class instead,
 * with a filter and a small size limit, and reads the files back from a temp folder. It has to
 * undo its filter and file at the end, because later tests in the process share them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include <unistd.h>

#include "engine/app/Log.h"
#include "engine/app/LogLine.h"

using engine::Log;
using engine::LogLevel;
using engine::LogLine;
namespace fs = std::filesystem;

namespace {

// Sets TZ for the test's scope.
class ZoneScope {
public:
    // The old value is copied before setenv can overwrite it. tzset makes the C library take up
    // the new zone.
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ZoneScope() {
        if (old_) ::setenv("TZ", old_->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set, so the destructor can tell that from a TZ set to an empty text
    // and unset it again.
    std::optional<std::string> old_;
};

// sys_days counts from the epoch in UTC, so the result is the same instant whatever TZ says.
std::chrono::system_clock::time_point At(int y, unsigned m, unsigned d, int h, int min, int s, int ms) {
    using namespace std::chrono;
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s} + milliseconds{ms};
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(LogLine, CarriesLocalTimeToTheMillisecondLevelAndSubsystem) {
    {
        // The inner block ends this zone before the next one begins, so each scope restores what
        // it found.
        ZoneScope utc("UTC");
        EXPECT_EQ(LogLine::Format(At(2026, 12, 27, 14, 3, 7, 42), LogLevel::Info, "net", "当前httpUrl:http://a"),
                  "2026-12-27 14:03:07.042 [info] [net] 当前httpUrl:http://a");
        EXPECT_EQ(LogLine::Format(At(2026, 1, 2, 3, 4, 5, 999), LogLevel::Warning, "", "x"),
                  "2026-01-02 03:04:05.999 [warning] [-] x");
    }
    // POSIX gives the offset to add to local time to reach UTC, so -8 lies east of it: 20:00 on 31
    // December becomes 04:00 on 1 January 2027.
    ZoneScope shanghai("CST-8");  // local time, not UTC: eight hours on, into the next day
    EXPECT_EQ(LogLine::Format(At(2026, 12, 31, 20, 0, 0, 5), LogLevel::Error, "livemap", ""),
              "2027-01-01 04:00:00.005 [error] [livemap] ");
}

struct SubsystemCase { std::string file; const char* subsystem; };
class LogSubsystem : public testing::TestWithParam<SubsystemCase> {};

TEST_P(LogSubsystem, IsTheSourceFolder) { EXPECT_EQ(LogLine::Subsystem(GetParam().file), GetParam().subsystem); }

INSTANTIATE_TEST_SUITE_P(Files, LogSubsystem, testing::Values(
    SubsystemCase{std::string(GS_SOURCE_DIR) + "/net/ServerAPI.cpp", "net"},
    SubsystemCase{std::string(GS_SOURCE_DIR) + "/engine/http/HttpClient.cpp", "engine.http"},
    SubsystemCase{"../livemap/WebGlMger.cpp", "livemap"},
    SubsystemCase{"../../app/main.cpp", "app"},
    SubsystemCase{"panels/UpdateInfomation.h", "panels"},
    SubsystemCase{"engine/Stray.cpp", "engine"},
    SubsystemCase{"main.cpp", "-"},
    SubsystemCase{"/usr/include/c++/12/bits/basic_string.h", "-"}));

// The file sink writes the filtered text in the line format and rotates by size.
TEST(LogFile, WritesFilteredLinesAndRotatesBySize) {
    const fs::path dir = fs::temp_directory_path() / ("gs-logfile-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Log::SetStderr(false);
    Log::SetFilter([](std::string_view text) {
        std::string s(text);
        // The loop ends because the replacement does not contain the word searched for.
        for (std::size_t at; (at = s.find("hush")) != std::string::npos;) s.replace(at, 4, "***");
        return s;
    });
    ASSERT_TRUE(Log::SetFile((dir / "gs.log").string(), 2048, 2));
    Log::Warning("key=hush");
    // The file is read while the sink is still open, so a line must have reached it by the time
    // the log call returns.
    const std::string first = ReadAll(dir / "gs.log");
    EXPECT_TRUE(std::regex_match(first, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[warning\] \[tests\] key=\*\*\*\n)")))
        << first;

    // 200 lines of over 100 bytes make more than 20000 bytes, while three files of 2048 hold 6144.
    // The oldest file must therefore be dropped, and gs.3.log must not appear.
    const std::string filler(100, 'x');
    for (int i = 0; i < 200; ++i) Log::Info("line " + std::to_string(i) + " " + filler);
    Log::SetFile("");
    Log::SetFilter(nullptr);
    EXPECT_TRUE(fs::exists(dir / "gs.1.log"));
    EXPECT_TRUE(fs::exists(dir / "gs.2.log"));
    EXPECT_FALSE(fs::exists(dir / "gs.3.log"));
    for (const char* name : {"gs.log", "gs.1.log", "gs.2.log"}) EXPECT_LE(fs::file_size(dir / name), 2048u) << name;
    EXPECT_NE(ReadAll(dir / "gs.log").find("line 199 "), std::string::npos);
    EXPECT_EQ(ReadAll(dir / "gs.log").find("hush"), std::string::npos);

    // A regular file stands where a folder is needed, so the log cannot be opened and SetFile has
    // to return false.
    std::ofstream(dir / "afile") << "x";
    EXPECT_FALSE(Log::SetFile((dir / "afile" / "gs.log").string(), 2048, 2));
    fs::remove_all(dir);
}
