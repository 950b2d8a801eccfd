/*
 * Checks an INI reader and writer that edits text in place: reads come from loaded sections, and
 * writes change only the lines concerned when the text is flushed. Without auto-flush, changes
 * reach the text and its file on Close; with it, each change rewrites the text at once. Typed
 * reads return the caller's default when a key is missing or its text does not parse. The fixture
 * gives the tests a scratch directory, and the last test shares one instance between threads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/app/Application.h"
#include "foundation/INIUtil.h"

using qorvi::Util::INIUtil;

namespace {

namespace fs = std::filesystem;

class Ini : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. Removing the
        // directory first clears what an interrupted run with the same id may have left.
        dir = fs::path(testing::TempDir()) / ("gs-ini-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Binary mode keeps line endings as they are, so comparisons see the bytes that were written.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The file's text after opening `text`, applying `edit` and closing (which flushes).
    std::string Edited(const std::string& text, const std::function<void(INIUtil&)>& edit) {
        const fs::path p = dir / "edit.ini";
        { std::ofstream(p, std::ios::binary) << text; }
        // The stream above is a temporary in its own block, so the file is complete and closed
        // before it is opened here.
        INIUtil ini;
        ini.Open(p.string());
        edit(ini);
        ini.Close();
        // Must come after Close, as the file does not have the edits before the flush.
        return Read(p);
    }
    fs::path dir;
};

TEST_F(Ini, ReadsValuesByTheLineRules) {
    INIUtil ini;
    // Mixes the three line endings: CR LF, LF and a lone CR, which also ends the line "x=1". The
    // line without a key and the header without a name are skipped.
    ini.OpenFromString("top=1\r\n[S]\r\n k = v ; note \n=x\n[]\n; c\n# c\n\nk=second\n[ a ]\nx=1\r[S]\nlater=2\n[T]\na=b=c\nempty=\n");
    // The first of two equal keys wins, so "second" is not seen. Blanks round key and value are
    // trimmed, but a semicolon inside a value does not start a comment.
    EXPECT_EQ(ini.ReadValue("S", "k", "d"), "v ; note");
    EXPECT_EQ(ini.ReadValue("S", "later", "d"), "d");  // the repeated header's keys are not loaded
    EXPECT_EQ(ini.ReadValue("", "top", "d"), "d");     // before the first header
    // Section names keep their blanks, unlike keys and values.
    EXPECT_TRUE(ini.IsSectionExists(" a "));
    EXPECT_FALSE(ini.IsSectionExists("a"));
    EXPECT_EQ(ini.ReadValue(" a ", "x", "d"), "1");
    // The line is split at its first equals sign; later ones belong to the value.
    EXPECT_EQ(ini.ReadValue("T", "a", "d"), "b=c");
    EXPECT_EQ(ini.ReadValue("T", "empty", "d"), "");
    EXPECT_TRUE(ini.IsKeyExists("T", "empty"));
    EXPECT_FALSE(ini.IsKeyExists("missing", "a"));
    EXPECT_FALSE(ini.IsSectionExists(""));
}

TEST_F(Ini, FlushKeepsCommentsOrderAndOtherLines) {
    const std::string text = "top=1\n; head comment\n[S]\n  a = 1  \n# inner\n\n[T]\nx=9\n";
    // The changed line is written anew as "a=2" without its old blanks, while the comments, the
    // empty line and the other section stay as they were.
    EXPECT_EQ(Edited(text, [](INIUtil& ini) { ini.WriteValue("S", "a", "2"); }),
              "top=1\n; head comment\n[S]\na=2\n# inner\n\n[T]\nx=9\n");
}

TEST_F(Ini, NewKeyGoesAfterTheSectionsLastLine) {
    // The new line goes below "a=1" and above the empty line, so the gap before the next section
    // is kept.
    EXPECT_EQ(Edited("[S]\na=1\n\n[T]\n", [](INIUtil& ini) { ini.WriteValue("S", "b", int32_t{2}); }),
              "[S]\na=1\nb=2\n\n[T]\n");
    EXPECT_EQ(Edited("[S]\na=1\n\n\n", [](INIUtil& ini) { ini.WriteValue("S", "b", "2"); }), "[S]\na=1\nb=2\n\n");
}

TEST_F(Ini, NewSectionIsAppendedAfterAnEmptyLine) {
    EXPECT_EQ(Edited("[S]\na=1\n", [](INIUtil& ini) {
                  ini.WriteValue("N", "k", "v");
                  // The second write joins the section the first one created, in order of writing,
                  // and a true value is stored as 1.
                  ini.WriteValue("N", "j", true);
              }),
              "[S]\na=1\n\n[N]\nk=v\nj=1\n");
}

TEST_F(Ini, DeletesRemoveOnlyTheirLines) {
    const std::string text = "[S]\n; keep\na=1\nb=2\n[T]\n; t comment\nx=1\n\n[U]\nu=1\n";
    EXPECT_EQ(Edited(text, [](INIUtil& ini) { ini.KeyDelete("S", "a"); }),
              "[S]\n; keep\nb=2\n[T]\n; t comment\nx=1\n\n[U]\nu=1\n");
    // Deleting a section takes its header and keys but not its comment, which then stands below
    // the lines of the section before it.
    EXPECT_EQ(Edited(text, [](INIUtil& ini) { ini.SectionDelete("T"); }),
              "[S]\n; keep\na=1\nb=2\n; t comment\n\n[U]\nu=1\n");
    // A key that is added and deleted before the flush leaves no trace in the text.
    EXPECT_EQ(Edited(text, [](INIUtil& ini) {
                  ini.WriteValue("S", "c", "3");
                  ini.KeyDelete("S", "c");
              }),
              text);
    // Missing targets change nothing and set no flag.
    EXPECT_EQ(Edited("[S] \n a = 1\n", [](INIUtil& ini) {
                  // The blanks in this text would show any rewriting of its lines.
                  ini.KeyDelete("S", "zz");
                  ini.SectionDelete("zz");
              }),
              "[S] \n a = 1\n");
}

TEST_F(Ini, AutoFlushRewritesTheTextOnEveryChange) {
    INIUtil ini;
    ini.Initialize("[S]\na=1\n", true);
    // Too large for 32 bits, so this needs the 64-bit write. The new text is visible without a
    // Close because auto-flush is on.
    ini.WriteValue("S", "a", int64_t{5000000000});
    EXPECT_EQ(ini.ToString(), "[S]\na=5000000000\n");
    ini.KeyDelete("S", "a");
    EXPECT_EQ(ini.ToString(), "[S]\n");
    EXPECT_FALSE(ini.FileName());
}

TEST_F(Ini, FlushWithoutTextRaises) {
    INIUtil ini;
    // Writing works before anything is opened, but it marks a change, and the flush in Close then
    // has no text to apply it to.
    ini.WriteValue("S", "a", "1");
    EXPECT_THROW(ini.Close(), std::invalid_argument);
    INIUtil fresh;
    EXPECT_NO_THROW(fresh.Close());  // nothing changed, nothing to flush
}

// The expected results include the defaults the test passes in: false, -7 and -7.5 are also what a
// failed parse gives.
struct TypedCase {
    const char* stored;
    bool asBool;
    int32_t asInt;
    double asDouble;
};
class TypedRead : public testing::TestWithParam<TypedCase> {};
TEST_P(TypedRead, ParsesOrFallsBack) {
    INIUtil ini;
    ini.OpenFromString(std::string("[S]\nv=") + GetParam().stored + "\n");
    EXPECT_EQ(ini.ReadValue("S", "v", false), GetParam().asBool) << GetParam().stored;
    EXPECT_EQ(ini.ReadValue("S", "v", int32_t{-7}), GetParam().asInt) << GetParam().stored;
    EXPECT_DOUBLE_EQ(ini.ReadValue("S", "v", -7.5), GetParam().asDouble) << GetParam().stored;
}
// The bool read takes a plain integer, non-zero being true, so "True" and "1,000" fall back to
// false. The integer read accepts "2.0" but not "2.5", and 3000000000 exceeds its maximum of
// 2147483647 while the double read still takes it. Brackets or a trailing minus mean a negative
// number. The literal before "12" is split because a hex escape would otherwise swallow those
// digits.
INSTANTIATE_TEST_SUITE_P(Values, TypedRead, testing::Values(
    TypedCase{"True", false, -7, -7.5}, TypedCase{"2", true, 2, 2}, TypedCase{"0", false, 0, 0},
    TypedCase{" -3 ", true, -3, -3}, TypedCase{"1,000", false, 1000, 1000}, TypedCase{"(5)", false, -5, -5},
    TypedCase{"5-", false, -5, -5}, TypedCase{"2.5", false, -7, 2.5}, TypedCase{"2.0", false, 2, 2},
    TypedCase{"1e3", false, 1000, 1000}, TypedCase{"\xC2\xA4" "12", false, 12, 12},
    TypedCase{"3000000000", false, -7, 3e9}, TypedCase{"abc", false, -7, -7.5}, TypedCase{"", false, -7, -7.5}));

TEST_F(Ini, MissingKeysGiveTheDefault) {
    INIUtil ini;
    ini.OpenFromString("[S]\n");
    EXPECT_TRUE(ini.ReadValue("S", "none", true));
    EXPECT_EQ(ini.ReadValue("S", "none", int32_t{4}), 4);
    EXPECT_DOUBLE_EQ(ini.ReadValue("S", "none", 0.1), 0.1);
    EXPECT_FLOAT_EQ(ini.ReadValue("S", "none", 0.25f), 0.25f);
    const std::optional<std::vector<float>> def = std::vector<float>{1, 2};
    EXPECT_EQ(ini.ReadValue("S", "none", def), def);
    // Here the section is missing as well, and an absent default comes back as absent, not as an
    // empty array.
    EXPECT_EQ(ini.ReadValue("X", "none", std::optional<std::vector<float>>{}), std::nullopt);
    EXPECT_EQ(ini.ReadValue("S", "none", std::optional<std::vector<uint8_t>>{}), std::nullopt);
}

TEST_F(Ini, ArraysAndDates) {
    INIUtil ini;
    ini.OpenFromString("[S]\nf=1,2.5\ng=1,,2\nh=[1,2]\nb=0AFF\nbad=0g\nodd=abc\nd= 03/05/2024  14:07:09 \nt=14:07\n");
    const std::optional<std::vector<float>> def = std::vector<float>{9};
    EXPECT_EQ(ini.ReadValue("S", "f", def), (std::vector<float>{1, 2.5f}));
    // One empty element spoils the whole list: the default is returned, not the two numbers that
    // could be read.
    EXPECT_EQ(ini.ReadValue("S", "g", def), def);
    EXPECT_EQ(ini.ReadValue("S", "h", def), def);
    const std::optional<std::vector<uint8_t>> bdef = std::vector<uint8_t>{7};
    EXPECT_EQ(ini.ReadValue("S", "b", bdef), (std::vector<uint8_t>{0x0A, 0xFF}));
    EXPECT_EQ(ini.ReadValue("S", "bad", bdef), bdef);
    // Bytes are read in pairs of digits, so the last "c" is dropped. A non-hex digit, as in "0g",
    // gives the default instead.
    EXPECT_EQ(ini.ReadValue("S", "odd", bdef), (std::vector<uint8_t>{0xAB}));
    // The month comes first, so this is 5 March, and the extra blanks do no harm.
    EXPECT_EQ(ini.ReadValue("S", "d", DateTime()), DateTime(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(ini.ReadValue("S", "d", DateTime()).Kind(), DateTimeKind::Local);
    // A time without a date falls on the first day of year 1.
    EXPECT_EQ(ini.ReadValue("S", "t", DateTime()), DateTime(1, 1, 1, 14, 7, 0));

    ini.WriteValue("S", "w", std::optional<std::vector<uint8_t>>(std::vector<uint8_t>{0x0A, 0xFF}));
    // Bytes are written with lower-case digits, though reading accepts capitals as well.
    EXPECT_EQ(ini.ReadValue("S", "w", "x"), "0aff");
    ini.WriteValue("S", "when", DateTime(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(ini.ReadValue("S", "when", "x"), "03/05/2024 14:07:09");
    ini.WriteValue("S", "dbl", 1e-6);
    EXPECT_EQ(ini.ReadValue("S", "dbl", "x"), "1E-06");
    ini.WriteValue("S", "dbl", 0.1 + 0.2);
    // The sum is really 0.30000000000000004, so the stored text is rounded and does not bring back
    // the exact double.
    EXPECT_EQ(ini.ReadValue("S", "dbl", "x"), "0.3");
    EXPECT_EQ(INIUtil::DecodeByteArray(std::string("a")), std::vector<uint8_t>{});
    EXPECT_EQ(INIUtil::EncodeByteArray(std::nullopt), std::nullopt);
}

TEST_F(Ini, OpenCreatesAMissingFileAndResourcesPreferTheStoredFile) {
    const fs::path p = dir / "new.ini";
    INIUtil ini;
    ini.Open(p.string());
    EXPECT_TRUE(fs::exists(p));
    EXPECT_EQ(ini.ToString(), "");

    engine::Application::SetPersistentDataPath(dir.string());
    INIUtil::TextResource res{"config.ini", "[R]\nk=packaged\n"};
    INIUtil fromResource;
    fromResource.Open(&res);
    // The path is plain concatenation, so the file lies beside the test directory and TearDown
    // does not remove it; hence the explicit remove below.
    EXPECT_EQ(*fromResource.FileName(), dir.string() + "config.ini");  // no separator between them
    EXPECT_EQ(fromResource.ReadValue("R", "k", "d"), "packaged");
    { std::ofstream(dir.string() + "config.ini") << "[R]\nk=stored\n"; }
    // Opening again on the same object replaces what was loaded, and now that a stored file exists
    // its text wins over the packaged one.
    fromResource.Open(&res);
    EXPECT_EQ(fromResource.ReadValue("R", "k", "d"), "stored");
    fs::remove(dir.string() + "config.ini");
    // The data path is static and would otherwise carry over to later tests.
    engine::Application::Reset();

    INIUtil none;
    // The cast selects the overload for resources. A null one raises nothing, but sets the error
    // code and leaves the text empty.
    none.Open(static_cast<const INIUtil::TextResource*>(nullptr));
    EXPECT_EQ(none.Error(), 1);
    EXPECT_FALSE(none.FileName());
    EXPECT_EQ(none.ToString(), "");
}

TEST_F(Ini, FlushReplacesTheFileWholeAndLeavesNoTemporary) {
    const fs::path p = dir / "whole.ini";
    { std::ofstream(p) << "[S]\na=" << std::string(4000, 'x') << "\n"; }
    INIUtil ini;
    ini.Open(p.string());
    // The new text is far shorter than the old 4000 characters, so an overwrite without truncation
    // would leave a tail behind.
    ini.WriteValue("S", "a", "short");
    ini.Close();
    EXPECT_EQ(Read(p), "[S]\na=short\n");
    int files = 0;
    // Counting the directory's entries shows that only the target is left after the flush.
    for (auto& e : fs::directory_iterator(dir)) { (void)e; ++files; }
    EXPECT_EQ(files, 1);
}

TEST_F(Ini, SharedInstanceStaysConsistentAcrossThreads) {
    INIUtil ini;
    // With auto-flush on, each write also rewrites the shared text, so the threads compete for the
    // values and the text alike.
    ini.Initialize("[S]\n", true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&ini, t] {
            for (int i = 0; i < 50; ++i) {
                // Each thread writes only its own key, so the end value is the last i, 49, however
                // the threads interleave.
                ini.WriteValue("S", "k" + std::to_string(t), int32_t{i});
                (void)ini.ReadValue("S", "k" + std::to_string(t), int32_t{0});
                (void)ini.IsKeyExists("S", "k0");
            }
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(ini.ReadValue("S", "k" + std::to_string(t), int32_t{0}), 49);
    // Parsing the text in a second instance checks that the flushed text agrees with the values
    // held in memory.
    INIUtil reread;
    reread.OpenFromString(ini.ToString());
    EXPECT_EQ(reread.ReadValue("S", "k3", int32_t{0}), 49);
}

}  // namespace
