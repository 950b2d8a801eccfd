/*
 * Checks how settings are loaded, overridden and read. Values from JSON, the command line and Set
 * all end up as text under a flat key, and the typed getters parse that text at each read or
 * return the caller's fallback. The last test joins this with the log: keys marked as secret
 * supply the values that a log filter removes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app/Log.h"
#include "engine/app/Settings.h"

using engine::Settings;

TEST(Settings, LoadsJsonFlatteningObjectsAndTurningScalarsIntoText) {
    Settings s;
    // Nested names are joined with dots, so "verify" inside "tls" inside "net" becomes
    // net.tls.verify. A null keeps its key, which is why the fallback "x" is not used for it.
    ASSERT_TRUE(s.LoadJson(R"({"HttpUrl":"https://a","fps":30,"scale":0.5,"on":true,
                              "net":{"port":8080,"tls":{"verify":false}},"none":null})"));
    EXPECT_EQ(s.GetString("HttpUrl"), "https://a");
    EXPECT_EQ(s.GetString("fps"), "30");
    EXPECT_EQ(s.GetInt("net.port"), 8080);
    EXPECT_FALSE(s.GetBool("net.tls.verify", true));
    EXPECT_TRUE(s.GetBool("on"));
    EXPECT_FLOAT_EQ(s.GetFloat("scale"), 0.5f);
    EXPECT_TRUE(s.Has("none"));
    EXPECT_EQ(s.GetString("none", "x"), "");
}

TEST(Settings, RefusesTextThatIsNotAJsonObjectAndKeepsWhatItHad) {
    Settings s;
    s.Set("a", "1");
    std::string error;
    // Valid JSON is not enough: an array and a bare string are refused like broken text. A refused
    // load must leave the earlier values alone.
    for (const char* bad : {"[1,2]", "{\"a\":", "", "\"text\""}) {
        EXPECT_FALSE(s.LoadJson(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(s.GetString("a"), "1");
}

TEST(Settings, CommandLineOverridesTheFileAndLeavesOtherArguments) {
    auto dir = std::filesystem::temp_directory_path() / "gs-settings-test";
    std::filesystem::create_directories(dir);
    auto file = (dir / "s.json").string();
    std::ofstream(file) << R"({"platform":"Android","fps":30})";
    std::string cfg = "--config=" + file;
    // The first entry is the program's name and is not handed back. --config loads the file with
    // fps 30, then --fps=60 replaces it. Arguments that are not of the form --key=value come back
    // in their order, a bare "--" among them.
    const char* argv[] = {"app", cfg.c_str(), "--fps=60", "scene.json", "--", "--empty="};
    Settings s;
    auto rest = s.ApplyCommandLine(6, argv);
    EXPECT_EQ(s.GetString("platform"), "Android");
    EXPECT_EQ(s.GetInt("fps"), 60);
    EXPECT_TRUE(s.Has("empty"));
    EXPECT_EQ(rest, (std::vector<std::string>{"scene.json", "--"}));
}

struct TypedCase { const char* text; int asInt; float asFloat; int asBool; };  // asBool -1: fallback
class SettingsTyped : public testing::TestWithParam<TypedCase> {};
TEST_P(SettingsTyped, ReadsOrFallsBack) {
    Settings s;
    s.Set("k", GetParam().text);
    // No row holds the text -7, so a result of -7 always means the fallback.
    EXPECT_EQ(s.GetInt("k", -7), GetParam().asInt);
    EXPECT_FLOAT_EQ(s.GetFloat("k", -7.0f), GetParam().asFloat);
    bool fallback = true;
    EXPECT_EQ(s.GetBool("k", fallback), GetParam().asBool < 0 ? fallback : GetParam().asBool == 1);
}
// Spaces around a number are ignored, but any other extra character spoils it: "12x" gives the
// fallback, not 12. "1.5" is not cut down to the integer 1. 99999999999 is above 2147483647, so it
// fails as an int but still reads as a float. Of the numbers only 1 and 0 count as booleans, and
// words match in either case.
INSTANTIATE_TEST_SUITE_P(Texts, SettingsTyped, testing::Values(
    TypedCase{"12", 12, 12.0f, -1},
    TypedCase{" 12 ", 12, 12.0f, -1},
    TypedCase{"12x", -7, -7.0f, -1},
    TypedCase{"", -7, -7.0f, -1},
    TypedCase{"99999999999", -7, 99999999999.0f, -1},   // outside 32 bits
    TypedCase{"1.5", -7, 1.5f, -1},
    TypedCase{"1", 1, 1.0f, 1},
    TypedCase{"0", 0, 0.0f, 0},
    TypedCase{"TRUE", -7, -7.0f, 1},
    TypedCase{"off", -7, -7.0f, 0}));

TEST(Settings, SecretValuesFeedALogFilterThatStripsThem) {
    Settings s;
    s.Set("speechKey", "abc123");
    s.Set("ipPassword", "abc1234567");
    s.Set("empty", "");
    s.Set("HttpUrl", "https://open");
    s.MarkSecret("speechKey");
    s.MarkSecret("ipPassword");
    s.MarkSecret("empty");
    // A key that is marked but has no value adds nothing to the list.
    s.MarkSecret("notSet");
    // Longest first: replacing "abc123" first would leave "4567" of the password.
    EXPECT_EQ(s.SecretValues(), (std::vector<std::string>{"abc1234567", "abc123"}));

    engine::Log::SetStderr(false);
    engine::LogCapture capture;
    // The filter holds s by reference and asks for the secrets at each line, so it must be removed
    // before s goes out of scope.
    engine::Log::SetFilter([&s](std::string_view text) {
        std::string out(text);
        for (auto& secret : s.SecretValues())
            for (auto at = out.find(secret); at != std::string::npos; at = out.find(secret))
                out.replace(at, secret.size(), "***");
        return out;
    });
    engine::Log::Info("login key=abc123 pw=abc1234567 url=https://open");
    engine::Log::SetFilter(nullptr);
    // The captured text has no time, level or subsystem in front, only the message and a line end.
    EXPECT_EQ(capture.All(), "login key=*** pw=*** url=https://open\n");
}
