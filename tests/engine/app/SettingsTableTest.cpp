/*
 * Checks the table that lists the known settings with their defaults, sources and descriptions,
 * and what is derived from it: an example file, a Markdown page, filled-in values and warnings
 * about unlisted keys. One sample table serves most tests. It contains a chain of keys filled from
 * one another, a secret, and a description with a character that is special in Markdown. Values
 * given by the user come first, then those filled from another key, then the defaults.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/app/SettingsTable.h"

using engine::Settings;
using engine::SettingsTable;

namespace {

// The order of the calls matters, since a key can only be filled from one listed before it.
// service.base feeds service.ws, which appends "/ws", and that in turn feeds net.socket.
SettingsTable Sample() {
    SettingsTable t;
    t.Section("Service")
        .Add("service.base", "", "base URL")
        .FilledFrom("service.ws", "", "service.base", "socket URL", [](const std::string& b) { return b + "/ws"; })
        .FilledFrom("net.home", "https://home.invalid", "service.base", "home base")
        .FilledFrom("net.socket", "ws://home.invalid/ws", "service.ws", "socket of the net layer")
        .Secret("net.token", "0000", "token");
    t.Section("Other").Add("fps", "30", "frames | per second");
    return t;
}

}  // namespace

TEST(SettingsTable, ExampleFileLoadsBackToTheSameValuesAndNeverHoldsASecret) {
    const SettingsTable t = Sample();
    Settings given;
    given.Set("fps", "25");
    given.Set("service.base", "http://10.0.0.5:8080");
    given.Set("net.token", "hush-token-value");
    const std::string file = t.ExampleFile(given);
    EXPECT_EQ(file.find("hush-token-value"), std::string::npos) << file;
    // A key without a given value appears as a comment line showing its default, so LoadJson must
    // accept // comments.
    EXPECT_NE(file.find("  // \"net.home\": \"https://home.invalid\",\n"), std::string::npos) << file;

    Settings back;
    std::string error;
    ASSERT_TRUE(back.LoadJson(file, &error)) << error << "\n" << file;
    EXPECT_EQ(back.Keys(), (std::vector<std::string>{"fps", "service.base"}));
    EXPECT_EQ(back.GetString("fps"), "25");
    // The reloaded settings have no net.token, yet give the same file. A given secret therefore
    // leaves no trace in it, not even a hint that it was set.
    EXPECT_EQ(t.ExampleFile(back), file);

    // With nothing given there is no live key left, and the file must still load as an object.
    Settings none;
    ASSERT_TRUE(back.LoadJson(t.ExampleFile(none), &error)) << error;
}

TEST(SettingsTable, FilledKeysFollowTheirSourceUnlessSetOnTheirOwn) {
    const SettingsTable t = Sample();
    Settings s;
    s.Set("service.base", "http://svc:1");
    s.Set("net.home", "http://own:2");
    // service.ws has to be filled before net.socket takes its value; net.home was set on its own
    // and must not be overwritten by service.base.
    t.FillDerived(s);
    EXPECT_EQ(s.GetString("service.ws"), "http://svc:1/ws");
    EXPECT_EQ(s.GetString("net.socket"), "http://svc:1/ws");  // through a filled key
    EXPECT_EQ(s.GetString("net.home"), "http://own:2");

    Settings empty;
    t.FillDerived(empty);
    EXPECT_TRUE(empty.Keys().empty());  // nothing to fill from: the readers' defaults stay
}

TEST(SettingsTable, RefusesATableThatContradictsItself) {
    SettingsTable t;
    t.Add("a", "", "first");
    EXPECT_THROW(t.Add("a", "", "again"), std::logic_error);
    EXPECT_THROW(t.FilledFrom("b", "", "later", "from a key not listed before"), std::logic_error);
    // "b" is still unknown, so the call that threw above added nothing. "a.b" is not covered by
    // the listed "a", and the result keeps the order of the question.
    EXPECT_EQ(t.UnknownKeys({"a", "b", "a.b"}), (std::vector<std::string>{"b", "a.b"}));
}

TEST(SettingsTable, MarkdownListsEveryKeyUnderItsSection) {
    const std::string md = Sample().Markdown();
    EXPECT_NE(md.find("## Service\n"), std::string::npos) << md;
    EXPECT_NE(md.find("| `net.home` | from `service.base` when set, else `https://home.invalid` | home base |"),
              std::string::npos) << md;
    // The page says "built in" instead of showing a secret's default; the check for "0000" below
    // makes sure that it appears nowhere else.
    EXPECT_NE(md.find("| `net.token` | built in | token (secret) |"), std::string::npos) << md;
    EXPECT_EQ(md.find("0000"), std::string::npos) << md;
    EXPECT_NE(md.find("| `fps` | `30` | frames \\| per second |"), std::string::npos) << md;
}

TEST(SettingsTable, ReadingAnUnlistedKeyWarnsOncePerKey) {
    const SettingsTable t = Sample();
    Settings s;
    // The settings receive the table's address, so the table must live as long as it is set. Here
    // it is declared first and thus destroyed last.
    s.SetTable(&t);
    engine::LogCapture log;
    s.GetString("fps");
    // Two getters of different types on one key still give one warning, and asking Has counts as a
    // read.
    s.GetInt("colour");
    s.GetBool("colour");
    s.Has("size");
    EXPECT_EQ(log.Count("\"colour\" is read but not in the settings table"), 1u) << log.All();
    EXPECT_EQ(log.Count("\"size\" is read but not in the settings table"), 1u) << log.All();
    EXPECT_FALSE(log.Contains("\"fps\""));
    s.SetTable(nullptr);
    s.GetString("other");
    EXPECT_FALSE(log.Contains("\"other\""));
}
