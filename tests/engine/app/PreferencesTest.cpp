/*
 * Checks that preferences keep their types and values across runs, and that the file stays whole
 * when its writer is killed. Calling UseFile again on the same path stands for a new run, as it
 * drops what is in memory and loads the file. For the kill test this binary starts itself again as
 * an endless writer, steered by two environment variables. The parent then kills it at varying
 * moments and compares the two values that one save must have written together.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>

#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/app/AtomicFile.h"
#include "engine/app/Log.h"
#include "engine/app/Preferences.h"

using engine::Preferences;
namespace fs = std::filesystem;

namespace {

// Each test begins without the file and even without its folder, so the first write has to create
// both.
class PrefsFixture : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        dir_ = fs::temp_directory_path() / ("gs-prefs-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        file_ = (dir_ / "preferences.json").string();
        // Write-through is static and some code here turns it off, so it is set again before every
        // test.
        Preferences::SetWriteThrough(true);
        Preferences::UseFile(file_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    std::string file_;
};

// The number at the end tells apart texts whose letter repeats: Blob(1) and Blob(27) both consist
// of "b". The size makes a write long enough for a kill to land inside it.
std::string Blob(int n) { return std::string(200000, static_cast<char>('a' + n % 26)) + std::to_string(n); }

constexpr const char* kWriterFile = "GS_PREFS_WRITER_FILE";
constexpr const char* kWriterFrom = "GS_PREFS_WRITER_FROM";

// The killed writer is this binary started afresh: a child forked from a
// process with other threads (earlier tests leave some) could inherit a held
// lock and never write. Before main, so no test runs in it.
const bool writerProcess = [] {
    // In an ordinary test run the variable is unset and this returns at once. In the writer the
    // loop below has no exit, so the process ends only when it is killed.
    const char* file = std::getenv(kWriterFile);
    if (!file) return false;
    Preferences::SetWriteThrough(true);
    Preferences::UseFile(file);
    // From here only Save writes, so blob and n reach the file in one replacement. If each setter
    // wrote, a kill between them would leave a new blob beside an old n, and the parent's
    // comparison would fail.
    Preferences::SetWriteThrough(false);
    for (int n = std::atoi(std::getenv(kWriterFrom));; ++n) {
        // The blob first, then the counter: each write replaces the whole file.
        Preferences::SetString("blob", Blob(n));
        Preferences::SetInt("n", n);
        Preferences::Save();
    }
}();

}  // namespace

TEST_F(PrefsFixture, TypedValuesSurviveAReload) {
    Preferences::SetString("BUSEHTTPDNS", "1");
    Preferences::SetInt("count", -42);
    Preferences::SetFloat("carTemperature", 21.7f);
    Preferences::UseFile(file_);  // as a new run would
    EXPECT_EQ(Preferences::GetString("BUSEHTTPDNS"), "1");
    EXPECT_EQ(Preferences::GetInt("count"), -42);
    // Compared exactly: the float must come back as the same value, not just a close one.
    EXPECT_EQ(Preferences::GetFloat("carTemperature"), 21.7f);
    // A key read as another type gives the default.
    EXPECT_EQ(Preferences::GetInt("BUSEHTTPDNS", 9), 9);
    // Types are not converted, not even an integer to a float, so -42 is not read as -42.0.
    EXPECT_EQ(Preferences::GetFloat("count", 0.5f), 0.5f);
    EXPECT_EQ(Preferences::GetString("count", "d"), "d");
    EXPECT_FALSE(Preferences::HasKey("missing"));
}

TEST_F(PrefsFixture, DeleteKeyAndDeleteAllReachTheFile) {
    Preferences::SetInt("a", 1);
    Preferences::SetInt("b", 2);
    Preferences::DeleteKey("a");
    Preferences::UseFile(file_);
    EXPECT_FALSE(Preferences::HasKey("a"));
    EXPECT_TRUE(Preferences::HasKey("b"));
    Preferences::DeleteAll();
    Preferences::UseFile(file_);
    EXPECT_FALSE(Preferences::HasKey("b"));
}

TEST_F(PrefsFixture, WithoutWriteThroughOnlySaveWrites) {
    Preferences::SetWriteThrough(false);
    Preferences::SetInt("late", 5);
    EXPECT_FALSE(fs::exists(file_));
    EXPECT_TRUE(Preferences::Save());
    Preferences::SetWriteThrough(true);
    Preferences::UseFile(file_);
    EXPECT_EQ(Preferences::GetInt("late"), 5);
}

TEST_F(PrefsFixture, AFileThatIsNotJsonStartsEmpty) {
    fs::create_directories(dir_);
    // A JSON object broken off in the middle, as a partial write might leave it.
    ASSERT_TRUE(engine::AtomicFile::Write(file_, "{\"a\":"));
    engine::LogCapture capture;
    Preferences::UseFile(file_);
    EXPECT_FALSE(Preferences::HasKey("a"));
    EXPECT_TRUE(capture.Contains("not a JSON object"));
}

// A writer killed at a random moment leaves the old content or the new one.
TEST_F(PrefsFixture, AKilledWriterNeverLeavesAHalfWrittenFile) {
    Preferences::SetInt("n", 0);
    Preferences::SetString("blob", Blob(0));
    // The fixed seed gives the same delays on each run of the test; only the scheduling differs.
    std::mt19937 rng(7);
    int lastSeen = 0;
    for (int round = 0; round < 12; ++round) {
        // Numbers go on from the last one seen, so a value above lastSeen can only come from this
        // round's writer.
        const std::string from = std::to_string(lastSeen + 1);
        ::setenv(kWriterFile, file_.c_str(), 1);
        ::setenv(kWriterFrom, from.c_str(), 1);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child does nothing but exec. If that fails, _exit leaves without running the
        // parent's exit handlers, and the WIFSIGNALED check below fails for the code 127.
        if (child == 0) {
            ::execl("/proc/self/exe", "preferences-writer", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::unsetenv(kWriterFile);
        ::unsetenv(kWriterFrom);
        // Kill it at a random moment after its first write, however slowly it started.
        for (int wait = 0; wait < 5000; ++wait) {
            // A missing or unreadable file just means another try, up to 5000 times with 1 ms
            // between them. The strict checks come after the kill.
            auto seen = engine::AtomicFile::Read(file_);
            auto doc = seen ? nlohmann::json::parse(*seen, nullptr, false) : nlohmann::json();
            if (doc.is_object() && doc.value("n", 0) > lastSeen) break;
            ::usleep(1000);
        }
        ::usleep(2000 + rng() % 20000);
        ::kill(child, SIGKILL);
        // Waiting for the child before reading makes sure that it no longer writes, and leaves no
        // zombie behind.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        auto text = engine::AtomicFile::Read(file_);
        ASSERT_TRUE(text.has_value()) << "round " << round;
        auto doc = nlohmann::json::parse(*text, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << "round " << round << ": half-written file";
        int n = doc.at("n").get<int>();
        EXPECT_EQ(doc.at("blob").get<std::string>(), Blob(n)) << "round " << round;
        EXPECT_GE(n, lastSeen);
        lastSeen = n;
    }
    // Without this, writers that never wrote would pass each round with the initial n of 0.
    EXPECT_GT(lastSeen, 0) << "the writer never got a write through";
    Preferences::UseFile(file_);
    EXPECT_EQ(Preferences::GetInt("n"), lastSeen);
}
