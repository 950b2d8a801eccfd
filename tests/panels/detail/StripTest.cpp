// The car-state strip, the live data for the host and the evaluations.
#include "panels/CourseKeys.h"
#include "tests/panels/detail/PanelFixture.h"

namespace {

// A full signal with one member replaced.
std::string Signal(const std::string& key = "", const std::string& json = "") {
    // The base is a car at 12 km/h and 800 revolutions with centred steering, which the tests read
    // back as "12km/h", "800转" and "0". Its empty mode leaves the mode table out of the update.
    nlohmann::json s = {{"s28", "12"}, {"s7", "800"}, {"s9", "32768"}, {"s5", "0"}, {"s4", "0"}, {"s31", "1_1"},
                        {"s13", "0"},  {"s14", "0"},  {"mode", ""},    {"s57", "0"}};
    // The replacement is JSON text, so a string value brings its own quotes: `"0.5"` in quotes
    // becomes a string and a bare 0.95 a number. An empty replacement removes the key, and an
    // empty key returns the base unchanged.
    if (!key.empty()) {
        if (json.empty())
            s.erase(key);
        else
            s[key] = nlohmann::json::parse(json);
    }
    return s.dump();
}

class StripTest : public PanelTest {};

struct SpeedCase {
    const char* s28;
    const char* shown;
};
class SpeedText : public StripTest, public testing::WithParamInterface<SpeedCase> {};
TEST_P(SpeedText, OneDecimalBelowOneElseRoundedHalfEven) {
    panel->SetCarData(Signal("s28", GetParam().s28), "D", 3);
    EXPECT_EQ(Strip("sudu/Text"), GetParam().shown);
}
// Up to 0.1 the strip shows 0. Between that and 1 it keeps one decimal, and from 1 on it rounds
// halves to the even number: 1.5 and 2.5 both give 2, and 3.5 gives 4. Text that is no number, NaN
// and -0.4 all show 0. The digits for 1e20 are those of the nearest float, so the speed is held in
// single precision.
INSTANTIATE_TEST_SUITE_P(Speeds, SpeedText,
                         testing::Values(SpeedCase{R"("0.05")", "0km/h"}, SpeedCase{R"("0.5")", "0.5km/h"},
                                         SpeedCase{R"("1")", "1km/h"}, SpeedCase{R"("0.1")", "0km/h"},
                                         SpeedCase{R"("1.5")", "2km/h"}, SpeedCase{R"("2.5")", "2km/h"},
                                         SpeedCase{R"("3.5")", "4km/h"}, SpeedCase{"0.95", "0.9km/h"},
                                         SpeedCase{R"("fast")", "0km/h"}, SpeedCase{R"("NaN")", "0km/h"},
                                         // Beyond any integer type: still the number's digits.
                                         SpeedCase{R"("1e20")", "100000002004087734272km/h"},
                                         SpeedCase{R"("-0.4")", "0km/h"}));

struct GearCase {
    int code;
    const char* shown;
};
class GearText : public StripTest, public testing::WithParamInterface<GearCase> {};
TEST_P(GearText, NamesTheDevicesCodes) {
    // The gear comes in as the third argument and is not read from the signal, so the base signal
    // serves every case.
    panel->SetCarData(Signal(), "D", GetParam().code);
    EXPECT_EQ(Strip("dangwei/Text"), GetParam().shown);
}
// Codes 6 and 8 both mean reverse. A code without a name of its own shows its number, and this
// includes 12 and -1.
INSTANTIATE_TEST_SUITE_P(Gears, GearText,
                         testing::Values(GearCase{0, "空档"}, GearCase{3, "3档"}, GearCase{6, "R档"}, GearCase{8, "R档"},
                                         GearCase{7, "P档"}, GearCase{9, "N档"}, GearCase{10, "D档"},
                                         GearCase{11, "S档"}, GearCase{12, "12档"}, GearCase{-1, "-1档"}));

struct SteerCase {
    const char* s9;
    const char* shown;
};
class SteeringText : public StripTest, public testing::WithParamInterface<SteerCase> {};
TEST_P(SteeringText, CentreBandShowsZero) {
    panel->SetCarData(Signal("s9", GetParam().s9), "D", 3);
    EXPECT_EQ(Strip("fxp/Text"), GetParam().shown);
}
// The angle is the distance from 32768 in tenths of a degree. A distance of 9 to either side still
// shows "0", while 32758 is 10 below and gives 1° left. For 32900 the distance is 132, shown as
// 13° right. The last case is a bare number, which is read like the strings.
INSTANTIATE_TEST_SUITE_P(Angles, SteeringText,
                         testing::Values(SteerCase{R"("32768")", "0"}, SteerCase{R"("32777")", "0"},
                                         SteerCase{R"("32759")", "0"}, SteerCase{R"("32758")", "左1°"},
                                         SteerCase{R"("32778")", "右1°"}, SteerCase{R"("32668")", "左10°"},
                                         SteerCase{"32900", "右13°"}));

TEST_F(StripTest, BrakeSystemTextsAndTheRainyItem) {
    struct Case {
        const char* s31;
        const char* s57;
        const char* brake;
        bool rainy;
    };
    // A value in two parts gives two words, the first for 断 or 通 and the second for 关 or 开; a
    // single value gives one. The rainy item needs the single form and s57 at "1". The last row
    // depends on the one before it, whose text it keeps.
    const Case cases[] = {{"0_0", "1", "断/关", false}, {"1_0", "1", " 通/关", false}, {"1_1", "1", " 通/开", false},
                          {"1", "1", " 开", true},      {"0", "1", " 关", false},     {"1", "0", " 开", false},
                          {"2", "1", " 开", true}};    // unknown: the previous text stays
    for (const Case& c : cases) {
        nlohmann::json s = nlohmann::json::parse(Signal());
        s["s31"] = c.s31;
        s["s57"] = c.s57;
        panel->SetCarData(s.dump(), "D", 1);
        EXPECT_EQ(Strip("shache/Text"), c.brake) << c.s31;
        EXPECT_EQ(Active(strip, "rainyDay"), c.rainy) << c.s31 << "/" << c.s57;
        if (c.rainy) {
            EXPECT_EQ(Strip("rainyDay/Text"), "开");
        }
    }
    // Not an integer: the item stays as it was.
    panel->SetCarData(Signal("s31", R"("1")"), "D", 1);
    // The item is shown first, so there is a state to keep when s57 cannot be read.
    nlohmann::json s = nlohmann::json::parse(Signal("s31", R"("1")"));
    s["s57"] = "1";
    panel->SetCarData(s.dump(), "D", 1);
    ASSERT_TRUE(Active(strip, "rainyDay"));
    // This signal also brings s31 back to "1_1", which hides the item when s57 is readable. That
    // it stays on show means it was not touched at all.
    panel->SetCarData(Signal("s57", R"("x")"), "D", 1);
    EXPECT_TRUE(Active(strip, "rainyDay"));
}

TEST_F(StripTest, AMissingOrNonIntegerKeyEndsTheUpdateThere) {
    panel->SetCarData(Signal(), "D", 3);
    // The second signal changes values on both sides of the bad one. Speed, gear and engine speed
    // come before the steering and are taken over; the hand brake comes after it and keeps its old
    // text, although s5 is now "1".
    nlohmann::json s = nlohmann::json::parse(Signal());
    s["s28"] = "30";
    s["s7"] = "2000";
    s["s9"] = "1.5";   // not an integer
    s["s5"] = "1";
    panel->SetCarData(s.dump(), "D", 4);
    EXPECT_EQ(Strip("sudu/Text"), "30km/h");
    EXPECT_EQ(Strip("dangwei/Text"), "4档");
    EXPECT_EQ(Strip("zhuansu/Text"), "2000转");
    EXPECT_EQ(Strip("fxp/Text"), "0");       // old
    EXPECT_EQ(Strip("shousha/Text"), "放下");  // old
}

TEST_F(StripTest, TextThatIsNotJsonChangesNothingAndLogsOnce) {
    panel->SetCarData(Signal(), "D", 3);
    engine::LogCapture log;
    // The last two texts are valid JSON but not objects, and they are treated like the broken one.
    // Gear 10 would show as "D档" if any part of the update got through.
    for (const char* broken : {"{not json", "[1,2]", "42"}) {
        log.Clear();
        panel->SetCarData(broken, "D", 10);
        EXPECT_EQ(Strip("sudu/Text"), "12km/h");
        EXPECT_EQ(Strip("dangwei/Text"), "3档");
        EXPECT_EQ(log.Count("车辆信号不是JSON"), 1u) << broken;
    }
}

// In live broadcast the speed panel shows the number alone.
TEST_F(StripTest, LiveBroadcastSpeedPanelShowsTheNumber) {
    engine::Transform* speed = panel->liveSpeedPanel->GetTransform()->Find("Image/Speed");
    ASSERT_NE(speed, nullptr);
    // The flag decides whether the speed panel is written. Once it is off, 42 reaches the strip
    // while the panel keeps its last number.
    map->isLiveBroadcast = true;
    panel->SetCarData(Signal("s28", R"("0.5")"), "D", 3);
    EXPECT_EQ(speed->Owner()->GetComponent<engine::Text>()->text, "0.5");
    map->isLiveBroadcast = false;
    panel->SetCarData(Signal("s28", R"("42")"), "D", 3);
    EXPECT_EQ(speed->Owner()->GetComponent<engine::Text>()->text, "0.5");
    EXPECT_EQ(Strip("sudu/Text"), "42km/h");
}

TEST_F(StripTest, EmptySignalShowsTheIdleStrip) {
    // A full signal with s13 set goes first, so that the idle strip has values to replace. Gear 3
    // is passed along with the empty signal and still shows as "-". The idle steering text is
    // "0°", not the "0" of a centred wheel.
    panel->SetCarData(Signal("s13", R"("1")"), "D", 3);
    panel->SetCarData("", "D", 3);
    EXPECT_EQ(Strip("sudu/Text"), "0km/h");
    EXPECT_EQ(Strip("dangwei/Text"), "-");
    EXPECT_EQ(Strip("zhuansu/Text"), "0转");
    EXPECT_EQ(Strip("fxp/Text"), "0°");
    EXPECT_EQ(Strip("shousha/Text"), "放下");
    EXPECT_EQ(Strip("jiaosha/Text"), "松开");
    EXPECT_EQ(Strip("shache/Text"), "关");
    EXPECT_FALSE(Active(strip, "deng/zuo"));
    EXPECT_FALSE(Active(strip, "rainyDay"));
}

TEST_F(StripTest, TrainingModeNameFromTheModeTable) {
    // Mode 3 has a name and mode 4 has an entry without one. Together with the absent mode 9 this
    // covers both ways in which a name can be lacking.
    AllState::robotModes = R"({"code":0,"result":{"3":{"phoneShowModeName":"自由练习"},"4":{"other":"x"}}})";
    TextAt(details, "Back/moshi")->text = "-";
    panel->SetCarData(Signal("mode", R"("3")"), "D", 3);
    EXPECT_EQ(Detail("Back/moshi"), "自由练习");
    EXPECT_TRUE(panel->isTrajectoryMode);
    // A mode the table lacks, or one without its name, ends the update there.
    for (const char* mode : {R"("9")", R"("4")"}) {
        nlohmann::json s = nlohmann::json::parse(Signal("mode", mode));
        // These two values would show the rainy item if the update got that far, so its absence
        // shows that the update ended at the mode.
        s["s31"] = "1";
        s["s57"] = "1";
        panel->SetCarData(s.dump(), "D", 3);
        EXPECT_EQ(Detail("Back/moshi"), "自由练习");
        EXPECT_FALSE(Active(strip, "rainyDay")) << mode;
    }
}

TEST_F(StripTest, LiveDataGoesToTheHostOnlyForASignedInSelection) {
    // The host has no live-data method: the record is built, nothing is sent.
    AddRecord("A", "U1", "张三");
    // Nothing is selected yet, so the record keeps its empty gear.
    panel->UpdateStudentData("1", "12", "6", "800", "-3");
    EXPECT_EQ(panel->robotCar.GearsType, "");
    Select("A");
    // The codes arrive as text here, and one without a letter, such as "3", is passed on
    // unchanged. It stands last because the JSON compared after the loop holds the last gear.
    const std::pair<const char*, const char*> gears[] = {{"6", "R"}, {"8", "R"}, {"7", "P"}, {"9", "N"},
                                                         {"10", "D"}, {"11", "S"}, {"3", "3"}};
    for (auto [code, text] : gears) {
        panel->UpdateStudentData("1", "12", code, "800", "-3");
        EXPECT_EQ(panel->robotCar.GearsType, text);
    }
    EXPECT_EQ(JsonHelper::ToJsonStr(panel->robotCar),
              R"({"CurEngineRpmSpeed":"800","CurCarSpeed":"12","SteeringAngle":"-3","GearsType":"3"})");
}

TEST_F(StripTest, EvaluationsFillTheirCoursesByKey) {
    AddRecord("A", "U1", "张三");
    Select("A");
    // A key counts when it contains a known one, so the suffix "_2" does no harm, and an unknown
    // key is passed over. When a course comes twice the later entry wins, here 合格 over 差. The
    // status may be a string or a number.
    panel->SetPingJia(R"({"code":"0","result":[
        {"courseKey":"JQRPDDDTCHQB_2","evaluate":"良好","evaluateStatus":"3"},
        {"courseKey":"XYZ","evaluate":"优秀","evaluateStatus":"4"},
        {"courseKey":"JQRZJZW","evaluate":"差","evaluateStatus":"1"},
        {"courseKey":"JQRZJZW","evaluate":"合格","evaluateStatus":2}]})");
    EXPECT_EQ(Detail("Back/impoQi/poQi"), "良好");
    EXPECT_EQ(At(details, "Back/impoQi")->GetComponent<engine::Image>()->sprite()->name, "lianghao");
    EXPECT_EQ(Detail("Back/imzhiJiao/zhiJiao"), "合格");
    EXPECT_EQ(At(details, "Back/imzhiJiao")->GetComponent<engine::Image>()->sprite()->name, "hege");
    EXPECT_EQ(Detail("Back/imquXian/quXian"), "未开始");
    EXPECT_EQ(At(details, "Back/imquXian")->GetComponent<engine::Image>()->sprite()->name, "weikaishi");

    // Another code, a broken text, a missing member: every course back to "未开始".
    for (const char* reply : {R"({"code":"1","result":[]})", "oops", R"({"code":0,"result":[{"courseKey":"JQRDCRK"}]})"}) {
        // A good grade is set before each bad reply, so going back to "未开始" is a visible change.
        // The third reply has the right code but an entry without grade or status.
        panel->SetPingJia(R"({"code":0,"result":[{"courseKey":"JQRDCRK","evaluate":"优秀","evaluateStatus":"4"}]})");
        ASSERT_EQ(Detail("Back/imdaoChe/daoChe"), "优秀");
        panel->SetPingJia(std::string(reply));
        EXPECT_EQ(Detail("Back/imdaoChe/daoChe"), "未开始") << reply;
    }
}

TEST_F(StripTest, EvaluationsOfACarWithoutStudentAreNotReadAndTheHostGetsMinusOne) {
    // The record has no student: the valid grade is ignored, the not-signed-in note comes up and
    // the host gets "-1" in place of a start time.
    AddRecord("B");
    Select("B");
    panel->SetPingJia(R"({"code":0,"result":[{"courseKey":"JQRDCRK","evaluate":"优秀","evaluateStatus":"4"}]})");
    EXPECT_EQ(Detail("Back/imdaoChe/daoChe"), "未开始");
    EXPECT_TRUE(Active(details, "Back/Note/UnSign"));
    EXPECT_EQ(HostArgs("OnGetStartTime"), std::vector<std::string>{"-1"});
}

// A known key is found at the start or in the middle of a text. A text with two of them gives the
// one that stands earlier in the table, here index 0, and a text with none gives a result that
// tests false.
TEST(CourseKeysTest, FirstContainedKeyInTableOrder) {
    EXPECT_EQ(CourseKeys::IndexOf("JQRPDDDTCHQB_2"), 3u);
    EXPECT_EQ(CourseKeys::IndexOf("xJQRDCRKx"), 4u);
    EXPECT_EQ(CourseKeys::IndexOf("JQRCFTC+JQRZJZW"), 0u);
    EXPECT_FALSE(CourseKeys::IndexOf("XYZ"));
}

}  // namespace
