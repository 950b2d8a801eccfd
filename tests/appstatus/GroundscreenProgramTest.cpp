// The groundscreen program's answers to bad arguments and unreadable
// settings: a message on standard error naming the problem and its exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Path of the built program; every test of the fixture is skipped when it does not exist.
const std::string kBinary = std::string(GS_BINARY_DIR) + "/app/groundscreen";

// What one run left behind. The code is -1 when the program did not exit by itself, for example
// when a signal killed it.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// A file that cannot be opened reads as empty text, without an error.
std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class GroundscreenProgram : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kBinary)) GTEST_SKIP() << "groundscreen not built";
        // The process id in the name keeps parallel test processes apart.
        dir_ = fs::temp_directory_path() / ("gs-program-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Errors in the clean-up are dropped, so they cannot turn a passed test into a failed one.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Runs the program through the shell and waits for it. The prefix goes straight before the
    // program's path, so a wrapper command can be put there with its trailing space. Both output
    // files are overwritten by each call.
    Outcome Start(const std::string& args, const std::string& prefix = "") {
        const std::string cmd = prefix + kBinary + " " + args + " </dev/null >" + (dir_ / "out").string() + " 2>" +
                                (dir_ / "err").string();
        Outcome r;
        const int status = std::system(cmd.c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Read(dir_ / "out");
        r.err = Read(dir_ / "err");
        return r;
    }
    // Creates the parent folders too, so a name such as "bad/HttpUrl.json" works. The stream is a
    // temporary, closed at the end of its statement, so the text is on disk before a program is
    // started to read it.
    fs::path Write(const std::string& name, const std::string& text) {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name) << text;
        return dir_ / name;
    }
    fs::path dir_;
};

// One command line with the exit code and the piece of the error text it must produce.
struct Case {
    const char* name;
    std::string args;   // {dir} is the test's folder
    int code;
    const char* message;
};

// Lets GoogleTest show the case's name in its messages and not a dump of bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Fills in the folder at run time, since the cases are built before a test has its folder. It is
// used on the arguments and on the expected message, so both name the same path.
std::string Expand(std::string text, const fs::path& dir) {
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir.string());
    return text;
}

}  // namespace

class GroundscreenRefuses : public GroundscreenProgram, public testing::WithParamInterface<Case> {};

// Every case gets the full set of broken inputs below and picks the one it needs through {dir}.
TEST_P(GroundscreenRefuses, WithAMessageAndItsExitCode) {
    // Valid JSON of the wrong shape, an array, so this case differs from a table that is missing.
    Write("bad/HttpUrl.json", "[1,2]");
    Write("notjson.json", "{not json");
    // An existing folder without a table, to tell that error from a folder that does not exist.
    fs::create_directories(dir_ / "empty");
    Write("afile", "x");
    // The first key is accepted and the second differs from the real net.webSocketUrl only in its
    // capitals, so setting names are matched by case.
    Write("unknown.json", "{\"net.appId\": \"a\", \"net.webSocketURL\": \"ws://x\"}");
    // Nested objects are joined with dots before the check: net, tls and verify become
    // "net.tls.verify", the name the message must show.
    Write("nested.json", "{\"net\": {\"appId\": \"a\", \"tls\": {\"verify\": false}}}");
    const Outcome r = Start(Expand(GetParam().args, dir_));
    EXPECT_EQ(r.code, GetParam().code) << r.err;
    // Searching for a part of the text leaves the rest of the message free to change.
    EXPECT_NE(r.err.find(Expand(GetParam().message, dir_)), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");   // standard output belongs to the host calls
}

// Exit 2 stands for a wrong argument, setting name or setting value; exit 3 for a file or folder
// that cannot be read, opened or created. A new case should keep to this split.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroundscreenRefuses,
    testing::Values(
        Case{"UnknownArgument", "--frobnicate", 2, "groundscreen: unknown argument \"--frobnicate\""},
        Case{"MissingValue", "--packaged", 2, "--packaged needs a value"},
        Case{"BadSeconds", "--seconds soon", 2, "--seconds needs a non-negative number"},
        Case{"MissingSettingsFile", "--config {dir}/none.json", 3, "cannot read settings file {dir}/none.json"},
        Case{"SettingsNotJson", "--config {dir}/notjson.json", 3, "cannot read settings file"},
        Case{"UnknownKeyInFile", "--config {dir}/unknown.json", 2,
             "groundscreen: unknown setting \"net.webSocketURL\" in {dir}/unknown.json"},
        Case{"UnknownNestedKeyInFile", "--config {dir}/nested.json", 2, "unknown setting \"net.tls.verify\""},
        Case{"UnknownKeyOnCommandLine", "--reconnectMinSpacing=0 --reconectMinSpacing=1", 2,
             "groundscreen: unknown setting \"--reconectMinSpacing\""},
        Case{"UnknownKeyWithPrintSettings", "--print-settings --colour=red", 2, "unknown setting \"--colour\""},
        Case{"BadLogLevel", "--log-level loud", 2, "--log-level must be debug, info, warning or error"},
        Case{"BadLogLevelSetting", "--log.level=loud", 2, "log.level must be debug, info, warning or error"},
        Case{"LogFileUnderAFile", "--log-file {dir}/afile/gs.log", 3, "cannot open the log file {dir}/afile/gs.log"},
        Case{"MissingPackagedFolder", "--packaged {dir}/none", 3, "packaged data folder {dir}/none does not exist"},
        Case{"NoEnvironmentTable", "--packaged {dir}/empty", 3, "cannot read the environment table HttpUrl.json"},
        Case{"BadEnvironmentTable", "--packaged {dir}/bad", 3, "HttpUrl.json in {dir}/bad is not valid"},
        Case{"DataFolderUnderAFile", "--packaged " GS_SOURCE_DIR "/assets --data {dir}/afile/data", 3,
             "cannot create the data folder {dir}/afile/data"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GroundscreenProgram, HelpAndAShortRunSucceed) {
    Outcome help = Start("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--status"), std::string::npos);
    // No start message: the loop runs, the status shows an empty map, and it stops on time.
    Outcome run = Start("--packaged " GS_SOURCE_DIR "/assets --data " + (dir_ / "data").string() + " --seconds 1.2 --status");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("status t=0.0 area=- view=bigMap selected=- cars=0\n"), std::string::npos) << run.err;
    // The run of 1.2 s is just long enough to pass the first second, so a second status line must
    // follow the one at 0.0.
    EXPECT_NE(run.err.find("status t=1."), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST_F(GroundscreenProgram, AStopSignalEndsTheRunCleanly) {
    // Without --seconds the screen runs until the host quits it or a signal stops it.
    Outcome run = Start("--packaged " GS_SOURCE_DIR "/assets --data " + (dir_ / "data").string(), "timeout --preserve-status -s TERM 1 ");
    // timeout sends SIGTERM after one second, and --preserve-status hands on the program's own
    // exit status in place of 124. A 0 therefore means that it handled the signal and returned
    // normally.
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("groundscreen: stopped after "), std::string::npos) << run.err;
}

TEST_F(GroundscreenProgram, VersionIsTheProjectVersion) {
    const Outcome r = Start("--version");
    EXPECT_EQ(r.code, 0) << r.err;
    // The whole output is compared, so any extra line on standard output fails the test.
    EXPECT_EQ(r.out, "groundscreen " GS_PROJECT_VERSION "\n");
}

// The printed file is what --config reads: printing it back gives the same
// text, with the values given written and every other key commented.
TEST_F(GroundscreenProgram, PrintedSettingsRoundTripThroughConfig) {
    const Outcome defaults = Start("--print-settings");
    ASSERT_EQ(defaults.code, 0) << defaults.err;
    // A default is written as a comment, so a reader of the file sees the key and its value
    // without it being set.
    EXPECT_NE(defaults.out.find("  // \"reconnectMinSpacing\": \"1\",\n"), std::string::npos) << defaults.out;
    Write("defaults.json", defaults.out);
    const Outcome again = Start("--config " + (dir_ / "defaults.json").string() + " --print-settings");
    ASSERT_EQ(again.code, 0) << again.err;
    // Reading back a file in which everything is commented must change nothing.
    EXPECT_EQ(again.out, defaults.out);

    // Given values, a secret among them, and a text that needs quoting.
    const Outcome given = Start("--print-settings --service.base=http://10.0.0.5:8080 \"--deviceModel=wall \\\"east\\\"\" "
                                "--net.reviewToken=hush-token-value --log-level debug");
    ASSERT_EQ(given.code, 0) << given.err;
    EXPECT_NE(given.out.find("  \"service.base\": \"http://10.0.0.5:8080\""), std::string::npos) << given.out;
    // The shell turns the escaped quotes into plain ones, so the program receives wall "east" and
    // has to escape it again for the file.
    EXPECT_NE(given.out.find("  \"deviceModel\": \"wall \\\"east\\\"\""), std::string::npos) << given.out;
    EXPECT_NE(given.out.find("  \"log.level\": \"debug\""), std::string::npos) << given.out;
    // Here npos is the wanted result: the token must appear nowhere in the output.
    EXPECT_EQ(given.out.find("hush-token-value"), std::string::npos) << "a secret was printed";
    // Keys filled from the service base are not written: they follow it.
    EXPECT_NE(given.out.find("  // \"net.webSocketUrl\""), std::string::npos) << given.out;
    Write("given.json", given.out);
    const Outcome back = Start("--config " + (dir_ / "given.json").string() + " --print-settings");
    ASSERT_EQ(back.code, 0) << back.err;
    // Equal text shows that the quoted value survives reading and writing, and that given keys
    // stay apart from the commented ones.
    EXPECT_EQ(back.out, given.out);
}

// The log file gets the lines at or above the level, each with time, level and subsystem.
TEST_F(GroundscreenProgram, LogFileKeepsTheLevelAndTheLineFormat) {
    // The logs folder does not exist yet, so the program has to create it before opening the file.
    const fs::path file = dir_ / "logs" / "gs.log";
    const Outcome run = Start("--packaged " GS_SOURCE_DIR "/assets --data " + (dir_ / "data").string() +
                              " --seconds 0.5 --log-level debug --log-file " + file.string());
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string log = Read(file);
    EXPECT_NE(log.find(" [info] [app] groundscreen: running for "), std::string::npos) << log;
    std::istringstream lines(log);
    // regex_match needs the whole line to fit: date, time with milliseconds, level and subsystem
    // in brackets, then the text. A line broken in two would fail at its second half.
    const std::regex format(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(debug|info|warning|error)\] \[[a-z.-]+\] .*)");
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_TRUE(std::regex_match(line, format)) << line;
    // Without this an empty log would pass, because the loop above would check nothing.
    EXPECT_GT(count, 2);
    // Takes the first line with its newline and looks for it on standard error, so a line cut
    // short there does not count.
    EXPECT_NE(run.err.find(log.substr(0, log.find('\n') + 1)), std::string::npos) << run.err;  // the same lines on stderr

    const Outcome quiet = Start("--packaged " GS_SOURCE_DIR "/assets --data " + (dir_ / "data").string() +
                                " --seconds 0.5 --log-level warning");
    ASSERT_EQ(quiet.code, 0) << quiet.err;
    // This run has no log file, so the check shows that the level also filters standard error.
    EXPECT_EQ(quiet.err.find(" [info] "), std::string::npos) << quiet.err;
}
