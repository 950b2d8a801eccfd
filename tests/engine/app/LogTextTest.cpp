/*
 * Checks how text is made fit for the log: control characters are escaped, long texts are cut, and
 * repeated lines are held back. The helpers are first tested alone, then through Log itself, to
 * show that the log applies escaping and cutting without the caller's help. The throttle takes the
 * time as an argument, so ten seconds pass without waiting.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/app/Log.h"
#include "engine/app/LogText.h"
#include "engine/app/LogThrottle.h"

namespace {

struct EscapeCase {
    std::string in;
    std::string out;
};
class EscapeControls : public testing::TestWithParam<EscapeCase> {};
TEST_P(EscapeControls, LeavesOneLineOfPrintableText) {
    EXPECT_EQ(engine::EscapeControls(GetParam().in), GetParam().out);
}
// The explicit length 3 keeps the NUL, at which a plain literal would end. The literal is split
// after \x9b because a hex escape would take in the "1" that follows. Backslashes stay as they
// are, so escaped text cannot always be turned back.
INSTANTIATE_TEST_SUITE_P(Texts, EscapeControls, testing::Values(
    EscapeCase{"粤A20001 plain", "粤A20001 plain"},
    EscapeCase{std::string("a\0b", 3), "a\\0b"},
    EscapeCase{"a\r\nb\tc", "a\\r\\nb\\tc"},
    EscapeCase{"\x1b[2Jx\x7f\x01", "\\x1b[2Jx\\x7f\\x01"},
    EscapeCase{"\xc2\x9b" "1m \xc2\xa0", "\\u009b1m \xc2\xa0"},     // C1 CSI escaped, NBSP kept
    EscapeCase{"\xff\xe7\xb2" "x \xe7\xb2\xa4", "\\xff\\xe7\\xb2x 粤"},  // broken UTF-8 as bytes
    EscapeCase{"back\\slash", "back\\slash"}));

TEST(CutText, KeepsShortTextsAndCutsLongOnesOnACharacterWithTheLength) {
    EXPECT_EQ(engine::CutText("abc", 3), "abc");
    EXPECT_EQ(engine::CutText("abcd", 3), "abc... (4 bytes)");
    // "a" has one byte and each 粤 three, 7 in all. A cut at 3 would split the first 粤, so it moves
    // back to 1.
    EXPECT_EQ(engine::CutText("a粤粤", 3), "a... (7 bytes)");  // never half a character
    EXPECT_EQ(engine::CutText(std::string(5000, 'x')).size(), 1024 + std::string("... (5000 bytes)").size());
}

TEST(LogText, EveryLogLineIsEscapedAndCut) {
    engine::Log::SetStderr(false);
    engine::LogCapture capture;
    // 31 counts the bytes up to the final "m", with three for 粤 and one for the NUL.
    engine::Log::Warning(std::string("plate 粤A\0\r\n[error] forged\x1b[0m", 31));
    engine::Log::Info(std::string(100000, 'p'));
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "plate 粤A\\0\\r\\n[error] forged\\x1b[0m");
    EXPECT_EQ(lines[1].text, std::string(1024, 'p') + "... (100000 bytes)");
}

}  // namespace

namespace {

TEST(LogThrottle, ARepeatedLineIsWrittenOncePerIntervalWithTheCountOfTheRest) {
    engine::Log::SetStderr(false);
    engine::LogCapture capture;
    engine::LogThrottle throttle(10.0);
    double now = 100.0;
    int written = 0;
    // The last call is at about 109.98, still inside the 10 s that began at 100, so 1 line is
    // written and 599 are held.
    for (int i = 0; i < 600; ++i, now += 1.0 / 60) written += throttle.Write(engine::LogLevel::Warning, "bad sample", now);
    // 10 s of samples at 60 a second: the first one, then one after 10 s.
    EXPECT_EQ(written, 1);
    EXPECT_EQ(throttle.Held(), 599u);
    // Set exactly, since 600 additions of 1/60 carry rounding errors and might fall just short of
    // the interval.
    now = 110.0;
    EXPECT_TRUE(throttle.Write(engine::LogLevel::Warning, "bad sample", now));
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "bad sample");
    EXPECT_EQ(lines[1].text, "bad sample (599 more like it held back)");
    EXPECT_EQ(throttle.Held(), 0u);
}

}  // namespace
