/*
 * Checks how device text becomes a record: items are split, hex digits are spread into bits,
 * values are paired with key names, and the pairs fill the record through a JSON step.
 * TryParseStrToObj gets its keys from the caller, while TryPaseComStrToOBJ chooses them by record
 * type. The Parsing fixture captures log lines because several failures show up there as well as
 * in the return value. The remaining tests cover the key lists, enumeration lookup and the JSON
 * calls that return an error text.
 */
#include <gtest/gtest.h>

#include "engine/app/Log.h"
#include "foundation/CommonHelper.h"
#include "foundation/OrginDataKeyConfig.h"
#include "foundation/RobotCommonHelper.h"

namespace {

// Optional fields let the tests tell a value that was not set from one that is empty.
struct ABC {
    std::optional<std::string> a, b, c;
    GS_RECORD(ABC, "parsetest.ABC", a, b, c)
};
// The int field forces a conversion, so a text such as "x" can fail at the JSON step where a
// string field would take it.
struct Numbers {
    int n = 0;
    GS_RECORD(Numbers, "parsetest.Numbers", n)
};
struct NoFields {
    GS_RECORD(NoFields, "parsetest.NoFields")
};
// The mixed case of Slow matters: lookup by upper-case name finds FAST but cannot find this
// member.
enum class Mode { NONE = 0, FAST = 1, Slow = 2 };
GS_ENUM(Mode, "parsetest.Mode", NONE, FAST, Slow)

class Parsing : public testing::Test {
protected:
    void SetUp() override { engine::Log::SetStderr(false); }
    engine::LogCapture capture;
    const std::vector<std::string> abc{"a", "b", "c"};
};

TEST(OrginDataKeyConfig, KeyListsFollowTheRecordsInOrderAndAreKept) {
    auto one = OrginDataKeyConfig::CarStateOneStrArry();
    ASSERT_TRUE(one);
    EXPECT_EQ(*one, (std::vector<std::string>{"deviceType", "carType", "carModel", "carSpeed", "rotationSpeed",
                                              "accelerator", "gears", "steeringWheelAngle"}));
    auto three = OrginDataKeyConfig::CarStateThreeStrArry();
    // 64 keys match a frame of 16 hex digits at four bits each.
    ASSERT_EQ(three->size(), 64u);
    EXPECT_EQ((*three)[0], "clutch");
    EXPECT_EQ((*three)[15], "frontFogLamp");
    // The list index starts at 0 and the signal names count from 1, so index 16 holds signal_17.
    EXPECT_EQ((*three)[16], "signal_17");
    EXPECT_EQ((*three)[63], "signal_64");
    EXPECT_EQ(OrginDataKeyConfig::CarGyroscopeStrArry()->size(), 9u);
    auto gps = OrginDataKeyConfig::CarGPSStrArry();
    ASSERT_EQ(gps->size(), 21u);
    EXPECT_EQ(gps->front(), "utc");
    EXPECT_EQ(gps->back(), "Signal_2");
    // Compares addresses, not contents: a second call must hand out the same list object again.
    EXPECT_EQ(OrginDataKeyConfig::CarStateThreeStrArry().get(), three.get());
    EXPECT_EQ(OrginDataKeyConfig::CarGPSStrArry().get(), gps.get());
}

// Exactly one separator is required. "a:b:c" has three pieces, so it fails and the earlier "12" is
// cleared from the result; "k:" has two pieces, the second one empty, and succeeds.
TEST_F(Parsing, ItemsSplitIntoExactlyTwoPieces) {
    std::string r = "x";
    EXPECT_TRUE(RobotCommonHelper::TryParseItem("speed :  12 ", ':', r));
    EXPECT_EQ(r, "12");
    EXPECT_FALSE(RobotCommonHelper::TryParseItem("a:b:c", ':', r));
    EXPECT_EQ(r, "");
    EXPECT_FALSE(RobotCommonHelper::TryParseItem(std::nullopt, ':', r));
    EXPECT_FALSE(RobotCommonHelper::TryParseItem("", ':', r));
    EXPECT_TRUE(CommonHelper::TryParseItem("k:", ':', r));
    EXPECT_EQ(r, "");
}

// The highest bit comes first: A gives 1010 and 5 gives 0101, and leading zeros are kept so that
// bit positions stay fixed.
TEST_F(Parsing, HexDigitsBecomeFourBitsEach) {
    EXPECT_EQ(RobotCommonHelper::HexStrToBinaryStr("A5"), "10100101");
    EXPECT_EQ(RobotCommonHelper::HexStrToBinaryStr("0f"), "00001111");
    EXPECT_EQ(RobotCommonHelper::HexStrToBinaryStr(""), "");
    EXPECT_THROW(RobotCommonHelper::HexStrToBinaryStr("1g"), FormatError);
}

TEST_F(Parsing, ValuesPairWithKeysInOrder) {
    auto r = RobotCommonHelper::TryParseStrToObj<ABC>(abc, "1, ,3");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->a, "1");
    EXPECT_EQ(r->b, "0");  // the blank goes first, the empty value becomes "0"
    EXPECT_EQ(r->c, "3");

    r = RobotCommonHelper::TryParseStrToObj<ABC>(abc, "1,2");
    // The third key has no value and receives the filler "002", which differs from the "0" given
    // for an empty value.
    EXPECT_EQ(r->c, "002");
    r = RobotCommonHelper::TryParseStrToObj<ABC>(abc, "1,2,3,4");
    // The fourth value has no key left and is dropped without a log line.
    EXPECT_EQ(r->c, "3");
    // Text without a comma is taken one character per value, which is also how a string of bits
    // can be spread over the keys.
    r = RobotCommonHelper::TryParseStrToObj<ABC>(std::vector<std::string>{"a", "b"}, "xy");
    EXPECT_EQ(r->a, "x");
    EXPECT_EQ(r->b, "y");
    EXPECT_FALSE(r->c);
    EXPECT_TRUE(capture.Lines().empty());
}

// Pairing and the JSON step are separate: when pairing stops early, an error is logged and the
// record is built from the pairs collected so far. With no text there are none, so the record
// exists but its fields stay unset.
TEST_F(Parsing, PairingFailureIsLoggedAndTheJsonStepStillRuns) {
    auto r = RobotCommonHelper::TryParseStrToObj<ABC>(abc, std::nullopt);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->a);
    EXPECT_TRUE(capture.Contains("VarnokTips: TryParseStrToObj Error [DataModName=]ABC [key count =]3 [val=]"));

    capture.Clear();
    // The second "a" stops the pairing, so "b" is not reached and its value 3 is lost.
    r = RobotCommonHelper::TryParseStrToObj<ABC>(std::vector<std::string>{"a", "a", "b"}, "1,2,3");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->a, "1");  // pairs before the repeated key stay
    EXPECT_FALSE(r->b);
    EXPECT_EQ(capture.Count("[key count =]3 [val=]1,2,3"), 1u);
}

// Here the pairing works but "x" is no int, so the JSON step fails and the result is empty. The
// fixed message stands in the tag position and the device text in the message position; no value
// list is passed, so {0} to {2} remain in the line as written.
TEST_F(Parsing, ValuesTheRecordCannotTakeGiveNothingAndATraceLine) {
    auto r = RobotCommonHelper::TryParseStrToObj<Numbers>(std::vector<std::string>{"n"}, "x{0}}");
    EXPECT_FALSE(r);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The device text reaches the line verbatim, braces and all.
    EXPECT_EQ(lines[0].text.rfind("#Func :TryParseStrToObj DIc TO ToJson Error dataStr={0} DataName={1} error Log={2}#x{0}}, ", 0), 0u)
        << lines[0].text;
    EXPECT_EQ(RobotCommonHelper::TryParseStrToObj<Numbers>(std::vector<std::string>{"n"}, "7")->n, 7);
}

TEST_F(Parsing, BitFramesFillTheSwitchRecord) {
    std::optional<CarStateDataMod_Three> rec;
    // Sixteen digits give 64 bits, one per field. The leading 8 is 1000 and sets clutch, the first
    // field; the final 1 is 0001 and sets signal_64, the last.
    ASSERT_TRUE(RobotCommonHelper::TryPaseComStrToOBJ("8000000000000001", rec));
    EXPECT_EQ(rec->clutch, "1");
    EXPECT_EQ(rec->safetyBelt, "0");
    EXPECT_EQ(rec->signal_63, "0");
    EXPECT_EQ(rec->signal_64, "1");

    ASSERT_TRUE(RobotCommonHelper::TryPaseComStrToOBJ("FFFFFFFFFFFFFFF", rec));  // 15 digits: 60 bits
    // The 60 bits reach signal_60, and the four fields after it receive the filler "002".
    EXPECT_EQ(rec->signal_60, "1");
    EXPECT_EQ(rec->signal_61, "002");
    EXPECT_EQ(rec->signal_64, "002");
}

TEST_F(Parsing, BadBitFrameIsLoggedAndGivesNothing) {
    // The record starts with a value to show that a failed parse clears it and does not leave old
    // data behind.
    std::optional<CarStateDataMod_Three> rec = CarStateDataMod_Three{};
    EXPECT_FALSE(RobotCommonHelper::TryPaseComStrToOBJ("12Z4", rec));
    EXPECT_FALSE(rec);
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
    EXPECT_EQ(lines[0].text.rfind("VarnokTips: TryParseStrToObj Error [DataModName=]{0} [{dataStr =]1} CarStateDataMod_Three, ", 0), 0u)
        << lines[0].text;
    EXPECT_FALSE(RobotCommonHelper::TryPaseComStrToOBJ(std::nullopt, rec));
}

TEST_F(Parsing, CommaFramesChooseTheirKeysByRecord) {
    std::optional<CarStateDataMod_One> one;
    // Eight keys meet seven values, so the last field gets the filler. With nine values in the
    // next frame the ninth is ignored.
    ASSERT_TRUE(RobotCommonHelper::TryPaseComStrToOBJ("1,2,3,4,5,6,7", one));
    EXPECT_EQ(one->gears, "7");
    EXPECT_EQ(one->steeringWheelAngle, "002");
    ASSERT_TRUE(RobotCommonHelper::TryPaseComStrToOBJ("1,2,3,4,5,6,7,8,9", one));
    EXPECT_EQ(one->steeringWheelAngle, "8");
    ASSERT_TRUE(RobotCommonHelper::TryPaseComStrToOBJ("1,2,3,4,5,6,7,", one));
    EXPECT_EQ(one->steeringWheelAngle, "0");  // trailing comma kept: an empty last value

    std::optional<CarGyroscopeDataMod> gyro;
    // Once the trailing comma is dropped, eight values remain for nine keys and Signal_3 gets
    // "002". Had the comma been kept, as for the record above, it would read "0".
    ASSERT_TRUE(RobotCommonHelper::TryPaseComStrToOBJ("1,2,3,4,5,6,7,8,", gyro));
    EXPECT_EQ(gyro->Signal_2, "8");
    EXPECT_EQ(gyro->Signal_3, "002");  // trailing commas dropped

    std::string gps;
    for (int i = 1; i <= 21; ++i) gps += std::to_string(i) + ",";
    gps += ",";
    std::optional<CarGPSDataMod> g;
    ASSERT_TRUE(RobotCommonHelper::TryPaseComStrToOBJ(gps, g));
    EXPECT_EQ(g->utc, "1");
    EXPECT_EQ(g->Signal_2, "21");

    // No key list is chosen for this record type, so the call returns false without logging.
    std::optional<ABC> other;
    EXPECT_FALSE(RobotCommonHelper::TryPaseComStrToOBJ("1,2", other));
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(Parsing, PropertyNames) {
    EXPECT_EQ(*RobotCommonHelper::GetPropertyInfoArray<ABC>(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(RobotCommonHelper::GetPropertyInfoArray<NoFields>());
    EXPECT_FALSE(CommonHelper::GetPropertyInfoArray<NoFields>());
    EXPECT_EQ(CommonHelper::GetPropertyInfoArray<CarGyroscopeDataMod>()->at(6), "Signal_1");
}

// The text is put in upper case before the name lookup, so "fast" finds FAST while "slow" becomes
// SLOW and falls back to NONE. Digits are matched by value, which is how "2" still reaches Slow.
TEST_F(Parsing, EnumerationMembersByUpperCaseName) {
    EXPECT_EQ(RobotCommonHelper::StrOptionsConvertToEnmu<Mode>("fast"), Mode::FAST);
    EXPECT_EQ(RobotCommonHelper::StrOptionsConvertToEnmu<Mode>("2"), Mode::Slow);
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(RobotCommonHelper::StrOptionsConvertToEnmu<Mode>("slow"), Mode::NONE);  // "SLOW" is no member
    EXPECT_EQ(CommonHelper::StrOptionsConvertToEnmu<Mode>(std::nullopt), Mode::NONE);
    auto lines = capture.Lines();
    // One line for "slow" and one for the absent text; both are written at Info level although
    // their text starts with an error word.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
    EXPECT_EQ(lines[0].text.rfind("Varnok Error", 0), 0u);
}

// These calls return an error text, and an empty return means success.
TEST_F(Parsing, JsonWithErrorTexts) {
    ABC out;
    EXPECT_EQ(RobotCommonHelper::TryParseJson(std::nullopt, out), "Text Is Empty");
    EXPECT_EQ(RobotCommonHelper::TryParseJson("", out), "Text Is Empty");
    EXPECT_EQ(RobotCommonHelper::TryParseJson(R"({"a":"1"})", out), "");
    EXPECT_EQ(out.a, "1");
    EXPECT_NE(RobotCommonHelper::TryParseJson("{", out), "");
    // The failed parse also resets the output: the "1" read just before is gone.
    EXPECT_FALSE(out.a);

    Numbers n;
    std::string err = RobotCommonHelper::TryParseJsonToObj(R"({"n":"x"})", n);
    EXPECT_NE(err.find("refl::JsonReadError: "), std::string::npos) << err;
    EXPECT_EQ(RobotCommonHelper::TryParseJsonToObj(R"({"n":3})", n), "");
    EXPECT_EQ(n.n, 3);

    std::string json;
    EXPECT_EQ(RobotCommonHelper::TryParseToJsonStr(n, json), "");
    EXPECT_EQ(json, R"({"n":3})");
    ABC bad;
    // The byte 0xff cannot occur in UTF-8, so writing fails and the JSON text left from the
    // previous call is cleared.
    bad.a = std::string("\xff");
    EXPECT_NE(RobotCommonHelper::TryParseToJsonStr(bad, json), "");  // not UTF-8
    EXPECT_EQ(json, "");
}

}  // namespace
