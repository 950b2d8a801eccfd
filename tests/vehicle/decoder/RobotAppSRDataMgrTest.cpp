/*
 * Feeds comma-separated car-state texts to the decoder and checks the events, record, car input
 * and time scale that follow. Frames come from one recorded field list with single fields
 * replaced; the fixture listens on the event manager and keeps each event of the last frame as a
 * line of text. Decoder state carries over between frames, so their order and number matter: some
 * events need a changed field, others come on every third or fifth applied frame. Direct calls
 * cover queries by name, steering conversion, the sample input and the hand-over to a car.
 */
#include "vehicle/decoder/RobotAppSRDataMgr.h"

#include <gtest/gtest.h>

#include <any>
#include <map>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "foundation/EventManager.h"
#include "foundation/RobotCommonHelper.h"
#include "vehicle/decoder/RobotCarStateChangeType.h"

using qorvi::Manager::EventManager;
using engine::RuntimePlatform;

namespace {

// The recorded frame: 43 fields.
std::vector<std::string> BaseFields() {
    // Tests address fields by their index from 0: 2 is the throttle, 3 the clutch, 4 the foot
    // brake, 5 the hand brake, 6 the manual gear, 9 the steering, 10 the belt, 28 the speed, 29
    // the OBD state, 40 the CVT gear, and 41 and 42 the key.
    return {"1617935006223", "20210409022326.20", "000", "0", "0", "1", "0", "00711", "000", "32669", "1",
            "0", "0", "0", "0", "0", "0", "0", "1", "0", "0", "2.34", "", "", "38.9802", "12.61", "57.209",
            "-113.238", "0.008", "1", "1", "0", "-3.274", "-0.03", "3", "36", "36", "01", "01", "1", "00", "1",
            "1"};
}

using Overrides = std::map<int, std::string>;

// Builds a frame from the recorded fields. The length is changed last: 45 appends two fields of
// "9", and 42 cuts off the second key field.
std::string Frame(const Overrides& changes = {}, int fieldCount = 43) {
    std::vector<std::string> f = BaseFields();
    // The index is not checked, so it must lie between 0 and 42 whatever the field count is.
    for (const auto& [i, v] : changes) f[i] = v;
    f.resize(fieldCount, "9");
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i) out += (i ? "," : "") + f[i];
    return out;
}

// The pointer form of any_cast gives null on a wrong type instead of throwing, so the types can be
// tried in turn. The match is exact: a double, for example, ends as "?" and fails the comparison
// with the expected line.
std::string Text(const std::any& a) {
    if (auto* s = std::any_cast<std::string>(&a)) return *s;
    if (auto* f = std::any_cast<float>(&a)) return RobotCommonHelper::FloatText(*f);
    if (auto* b = std::any_cast<bool>(&a)) return *b ? "true" : "false";
    if (auto* i = std::any_cast<int32_t>(&a)) return std::to_string(*i);
    return "?";
}

// Gives each test a listening fixture and a decoder with both switches on. Platform, licence type
// and time scale are process-wide, so they are set on entry and reset on exit.
class DecoderTest : public testing::Test {
protected:
    DecoderTest() {
        engine::Log::SetStderr(false);
        engine::Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        RobotAppSRDataMgr::_LicenseType.clear();
        engine::Time::SetTimeScale(1);
        listenerOwner = engine::SceneObject::Create("listeners");
        // These two keys do not belong to the enum walked below, so they are listed by hand.
        std::vector<std::string> keys = {"RobotEventType_OnCloseGlobalCarStateChangeEvent",
                                         "com.qorvi.Car.CarStateChangeType_SpeedChangedEvent"};
        // The range is fixed at the values 0 to 28. A value added to the enum beyond that is not
        // heard here until the bound is raised.
        for (int v = 0; v <= 28; ++v) keys.push_back(refl::EnumKey(static_cast<RobotCarStateChangeType>(v)));
        for (const std::string& key : keys) {
            // The short name is the text after the first underscore.
            // "com.qorvi.Car.CarStateChangeType_SpeedChangedEvent" becomes "SpeedChangedEvent" and
            // then "Car.SpeedChangedEvent"; the prefixes keep these two keys apart from the
            // enum's.
            std::string shortKey = key.substr(key.find('_') + 1);
            if (key.starts_with("com.")) shortKey = "Car." + shortKey;
            if (key.starts_with("RobotEventType")) shortKey = "RobotEventType." + shortKey;
            // shortKey is captured by value because the loop variable is gone by the time an event
            // arrives.
            EventManager::Instance().Register(key, EventManager::OnEvent([this, shortKey](const EventManager::Param& p) {
                std::string line = shortKey;
                // The first parameter follows a colon and later ones a bar, as in
                // "GearChangeEvent:1|3". An event without parameters is its name alone.
                for (std::size_t i = 0; i < p.size(); ++i) line += (i ? "|" : ":") + Text(p[i]);
                events.push_back(line);
            }), listenerOwner);
        }
        // The decoder is fetched after the listeners are in place, so no event from its creation
        // on can be missed.
        mgr = RobotAppSRDataMgr::Instance();
        mgr->_IsOpenSrAnalysis = true;
        mgr->SetIsStuLogin(true);
    }
    ~DecoderTest() override {
        // A test that ends with the GPS lost leaves the time scale at 0, which would freeze scaled
        // time for the next one.
        engine::Time::SetTimeScale(1);
        engine::Application::SetPlatform(RuntimePlatform::Android);
        RobotAppSRDataMgr::_LicenseType.clear();
    }

    // Decodes the frames in turn; the events of the last one stay in `events`.
    void Feed(const std::vector<std::string>& frames) {
        for (const std::string& f : frames) {
            // Clearing before each frame drops the events of the earlier ones, which only serve to
            // bring the decoder into the wanted state.
            events.clear();
            mgr->AnalysisSRComStr(f, "0");
        }
    }

    engine::Loop loop{engine::ManualClock{}};
    engine::SceneObject* listenerOwner = nullptr;
    RobotAppSRDataMgr* mgr = nullptr;
    std::vector<std::string> events;
};

// ---- frames to events ----

struct FrameCase {
    // The name becomes the test's suffix. The platform decides how throttle and steering are read,
    // cvt selects the licence type that takes the gear from field 40, and lastEvents is the exact
    // list for the last frame.
    const char* name;
    RuntimePlatform platform;
    bool cvt;
    std::vector<std::string> frames;
    std::vector<std::string> lastEvents;
};

class FrameEvents : public DecoderTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(FrameEvents, LastFrameSendsTheseEvents) {
    const FrameCase& c = GetParam();
    // This comes after the fixture's constructor and replaces the platform set there; the
    // destructor resets it.
    engine::Application::SetPlatform(c.platform);
    if (c.cvt) RobotAppSRDataMgr::_LicenseType = "C2";
    Feed(c.frames);
    // Comparing whole lists makes an unexpected event or a changed order fail too.
    EXPECT_EQ(events, c.lastEvents);
}

const std::string kGood = Frame();
// The foot brake, gear and clutch are "0" in this frame and send nothing, so they are not in the
// list.
const std::vector<std::string> kFirstFrameEvents = {
    "OBDStateChangeEvent:1", "ThrottleChangeEvent:0",        "SteeringWheelChangeEvent:32669",
    "HandbreakChangeEvent:1", "MainDoorChangeEvent:1",       "RobotEventType.OnCloseGlobalCarStateChangeEvent:close",
    "SafetyBeltChangeEvent:1", "CarEngineChangeEvent:11"};

// Most cases feed a good frame first, so that only the changed field shows in the last one.
// Steering on Android is (32669 - 32768) / 10 = -9.9, and throttle "050" is 0.5; elsewhere the
// plain numbers are sent. In the speed cases the third frame decides: 0.3 is sent as it is, while
// 0.2, or an empty field after two of 1, gives 0. The OBD case also changes the throttle and field
// 13, yet sends only the OBD event, because the frame goes no further.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameEvents,
    testing::Values(
        FrameCase{"FirstGoodFrame", RuntimePlatform::LinuxPlayer, false, {kGood}, kFirstFrameEvents},
        FrameCase{"ExtraFieldsIgnored", RuntimePlatform::LinuxPlayer, false, {Frame({}, 45)}, kFirstFrameEvents},
        FrameCase{"ShortFrameRejected", RuntimePlatform::LinuxPlayer, false, {Frame({}, 42)}, {}},
        FrameCase{"SecondSameFrameQuiet", RuntimePlatform::LinuxPlayer, false, {kGood, kGood}, {}},
        // Every third applied frame: the speed window and the satellites.
        FrameCase{"ThirdSameFrameCounters", RuntimePlatform::LinuxPlayer, false, {kGood, kGood, kGood},
                  {"CarSpeedChangeEvent:0", "Car.SpeedChangedEvent:0", "SatelliteCountChangeEvent:36|36"}},
        // Every fifth: the brake-system text.
        FrameCase{"FifthSameFrameBrakeSystem", RuntimePlatform::LinuxPlayer, false,
                  {kGood, kGood, kGood, kGood, kGood}, {"AutoBreakSYSStateChangeEvent:0"}},
        FrameCase{"ObdDropStopsAtTheGate", RuntimePlatform::LinuxPlayer, false,
                  {kGood, Frame({{29, "0"}, {2, "080"}, {13, "1"}})}, {"OBDStateChangeEvent:0"}},
        FrameCase{"AndroidThrottleAndSteering", RuntimePlatform::Android, false, {Frame({{2, "050"}})},
                  {"OBDStateChangeEvent:1", "ThrottleChangeEvent:0.5", "SteeringWheelChangeEvent:-9.9",
                   "HandbreakChangeEvent:1", "MainDoorChangeEvent:1",
                   "RobotEventType.OnCloseGlobalCarStateChangeEvent:close", "SafetyBeltChangeEvent:1",
                   "CarEngineChangeEvent:11"}},
        // On Android a steering text that is no integer is 0 and the frame goes on.
        FrameCase{"AndroidBadSteeringIsZero", RuntimePlatform::Android, false, {kGood, Frame({{9, "3x669"}})},
                  {"SteeringWheelChangeEvent:0"}},
        // Elsewhere it fails the frame: what came before it stays.
        FrameCase{"DesktopBadSteeringFailsFrame", RuntimePlatform::LinuxPlayer, false,
                  {kGood, Frame({{2, "7"}, {9, "abc"}, {4, "1"}})}, {"ThrottleChangeEvent:7"}},
        FrameCase{"ManualThirdGear", RuntimePlatform::LinuxPlayer, false, {kGood, Frame({{6, "3"}})},
                  {"GearChangeEvent:1|3"}},
        FrameCase{"ManualReverse", RuntimePlatform::LinuxPlayer, false, {kGood, Frame({{6, "6"}})},
                  {"GearChangeEvent:6|R"}},
        FrameCase{"CvtDrive", RuntimePlatform::LinuxPlayer, true, {kGood, Frame({{40, "10"}})},
                  {"GearChangeEvent:1|D"}},
        FrameCase{"CvtUnknownCode", RuntimePlatform::LinuxPlayer, true, {kGood, Frame({{40, "12"}})},
                  {"GearChangeEvent:0|0"}},
        FrameCase{"ManualClutch", RuntimePlatform::LinuxPlayer, false,
                  {kGood, Frame({{3, "40"}, {19, "10"}, {20, "90"}})}, {"ClutchChangeEvent:40|10|90"}},
        FrameCase{"CvtClutchNeverRuns", RuntimePlatform::LinuxPlayer, true, {kGood, Frame({{3, "40"}})}, {}},
        FrameCase{"SpeedWindowAboveThreshold", RuntimePlatform::LinuxPlayer, false,
                  {Frame({{28, "0.1"}}), Frame({{28, "0.1"}}), Frame({{28, "0.3"}})},
                  {"CarSpeedChangeEvent:0.3", "Car.SpeedChangedEvent:0.3", "SatelliteCountChangeEvent:36|36"}},
        FrameCase{"SpeedWindowBelowThreshold", RuntimePlatform::LinuxPlayer, false,
                  {Frame({{28, "0.1"}}), Frame({{28, "0.1"}}), Frame({{28, "0.2"}})},
                  {"CarSpeedChangeEvent:0", "Car.SpeedChangedEvent:0", "SatelliteCountChangeEvent:36|36"}},
        FrameCase{"EmptySpeedCountsAsZero", RuntimePlatform::LinuxPlayer, false,
                  {Frame({{28, "1"}}), Frame({{28, "1"}}), Frame({{28, ""}})},
                  {"CarSpeedChangeEvent:0", "Car.SpeedChangedEvent:0", "SatelliteCountChangeEvent:36|36"}},
        FrameCase{"KeyRunningToAccIsAbnormalStop", RuntimePlatform::LinuxPlayer, false,
                  {kGood, Frame({{41, "0"}, {42, "1"}})},
                  {"CarAbnormalEngineEvent:true", "CarEngineChangeEvent:01"}},
        FrameCase{"KeyOffToAccIsPlain", RuntimePlatform::LinuxPlayer, false,
                  {Frame({{41, "0"}, {42, "0"}}), Frame({{41, "0"}, {42, "1"}})}, {"CarEngineChangeEvent:01"}},
        FrameCase{"BeltOpenedSendsOnlyItsEvent", RuntimePlatform::LinuxPlayer, false, {kGood, Frame({{10, "0"}})},
                  {"SafetyBeltChangeEvent:0"}},
        FrameCase{"TurnLights", RuntimePlatform::LinuxPlayer, false, {kGood, Frame({{13, "1"}})},
                  {"TurnLightChangeEvent:1|0"}}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST_F(DecoderTest, DecodingIsOffByDefault) {
    // The fixture switched decoding on, so the default is set again by hand.
    mgr->_IsOpenSrAnalysis = false;
    Feed({kGood});
    EXPECT_TRUE(events.empty());
    // Not even the raw text is kept, unlike with a short frame, whose text is stored before it is
    // rejected.
    EXPECT_FALSE(mgr->GetComSRStr.has_value());
    EXPECT_FALSE(mgr->GetSRData().has_value());
}

TEST_F(DecoderTest, ShortFrameIsLoggedAndChangesNothing) {
    engine::LogCapture log;
    Feed({Frame({}, 42)});
    EXPECT_EQ(log.Count("SR Data Length Error"), 1u);
    EXPECT_FALSE(mgr->GetSRData().has_value());
    // The raw text is stored although the frame was refused, so it can be newer than the record.
    EXPECT_EQ(mgr->GetComSRStr, Frame({}, 42));
}

TEST_F(DecoderTest, WithoutStudentOnlyObdAndLightsChange) {
    mgr->SetIsStuLogin(false);
    Feed({Frame({{13, "1"}, {16, "2"}})});
    EXPECT_EQ(events, (std::vector<std::string>{"OBDStateChangeEvent:1"}));
    // Fields 13 and 16 light entries 1 and 7: the lights are read before the check for a student.
    EXPECT_EQ(*mgr->CarInput().operationLightArr,
              (std::vector<bool>{false, true, false, false, false, false, false, true, false}));
    // The frame holds "000" here, so the untouched "0" shows that decoding stopped before the
    // throttle.
    EXPECT_EQ(mgr->GetSRData()->_Accelerator, "0");
}

TEST_F(DecoderTest, FailedFrameIsLoggedWithItsText) {
    engine::LogCapture log;
    // The throttle is read after the OBD state, so that event has already gone out when the bad
    // text fails the frame.
    const std::string bad = Frame({{2, "x"}});
    Feed({bad});
    EXPECT_TRUE(log.Contains("Varnok Tips: ==> OBD Is Invalid ObdStr=" + bad));
    EXPECT_EQ(events, (std::vector<std::string>{"OBDStateChangeEvent:1"}));
    EXPECT_TRUE(mgr->GetComSRStr.has_value());
    Feed({std::string("not,a,frame")});
    // A missing text must not let an exception out of the decoder either; the test would fail on
    // one.
    mgr->AnalysisSRComStr(std::nullopt, "0");
    EXPECT_TRUE(log.Contains("Varnok Tips: ==> OBD Is Invalid ObdStr="));
}

TEST_F(DecoderTest, LightArrayFollowsTheFieldsEvenPastTheGate) {
    // Field 29 at "0" closes the OBD gate in the second frame, yet its lights still arrive. The
    // four light fields set five entries of the array.
    Feed({kGood, Frame({{29, "0"}, {11, "1"}, {12, "1"}, {15, "1"}, {17, "1"}})});
    EXPECT_EQ(*mgr->CarInput().operationLightArr,
              (std::vector<bool>{false, false, false, true, true, true, true, false, true}));
}

TEST_F(DecoderTest, RecordAndInputAfterAFrame) {
    // The speed is evaluated on every third applied frame, so three are needed before 0.3 reaches
    // _CarRealSpeed. The last one also brings gear "6", which is reverse, and a released hand
    // brake.
    Feed({Frame({{28, "0.3"}}), Frame({{28, "0.3"}}), Frame({{28, "0.3"}, {6, "6"}, {5, "0"}})});
    const RobotSRDataModel& d = *mgr->GetSRData();
    EXPECT_EQ(d._CarVelSpeed, "0.3");
    EXPECT_EQ(d._Heading, "12.61");
    EXPECT_EQ(d._EastPos, "57.209");
    EXPECT_EQ(d._NorthPos, "-113.238");
    EXPECT_EQ(d._CarSkyDirPos, "-3.274");
    EXPECT_EQ(d._GNSS, "3");
    EXPECT_EQ(d._GPSState, "1");
    EXPECT_EQ(d._CarKeyStr_1_2, "11");
    EXPECT_EQ(d._Lon, "0");  // no step writes it
    EXPECT_EQ(mgr->CarInput().gearsType, qorvi::Car::GearsType::ReverseGear);
    EXPECT_FLOAT_EQ(mgr->CarInput().handBreak, 0.0f);
    EXPECT_TRUE(mgr->CarInput().isCarDoorLock);
    EXPECT_TRUE(mgr->CarInput().isSafetyBelt);
    EXPECT_FLOAT_EQ(mgr->_CarRealSpeed, 0.3f);
}

TEST_F(DecoderTest, GpsLostFreezesScaledTimeUntilItReturns) {
    // The GPS check acts on the time scale only with this switch on; the next test leaves it off.
    mgr->Set_IsOpenCarPosUpdate(true);
    // An empty position field, here 26, counts as a lost GPS signal.
    Feed({Frame({{26, ""}})});
    // On a first frame other events come before this one, so only the last is checked.
    EXPECT_EQ(events.back(), "GPSStateChangeEvent:0");
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    EXPECT_TRUE(mgr->_IsUpdatePosImmediate);
    // A signal that stays lost is not reported again.
    Feed({Frame({{26, ""}})});
    EXPECT_TRUE(events.empty());
    Feed({kGood});
    EXPECT_EQ(events.back(), "GPSStateChangeEvent:1");
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

TEST_F(DecoderTest, GpsCheckOffLeavesTimeAlone) {
    // Both position fields are empty, but the switch was never turned on, so neither the time
    // scale nor the GPS flags move.
    Feed({Frame({{26, ""}, {27, ""}})});
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_TRUE(mgr->_IsGpsDiffNetOk);
    EXPECT_FALSE(mgr->_IsUpdatePosImmediate);
}

TEST_F(DecoderTest, AbnormalStopIsSentOncePerStop) {
    // An abnormal stop is a key text that leaves "11", here for "01".
    Feed({kGood, Frame({{41, "0"}, {42, "1"}})});
    EXPECT_TRUE(mgr->IsSendrAbnormalEngine);
    Feed({Frame({{41, "0"}, {42, "1"}})});
    EXPECT_FALSE(mgr->IsSendrAbnormalEngine);  // the previous key is no longer "11"
    // Going back to "11" makes the next change, to "10", a new stop that is reported again.
    Feed({kGood, Frame({{41, "1"}, {42, "0"}})});  // the fifth applied frame also carries the brake system
    EXPECT_EQ(events, (std::vector<std::string>{"AutoBreakSYSStateChangeEvent:0", "CarAbnormalEngineEvent:true",
                                                "CarEngineChangeEvent:10"}));
}

TEST_F(DecoderTest, BrakeReleaseArmsOnFootAndHandBrakeInNeutral) {
    // The recorded frame already has the hand brake on and gear "0", so pressing the foot brake
    // completes the condition.
    Feed({Frame({{4, "1"}})});
    EXPECT_TRUE(mgr->_IsDoAutoReleaseBreak);
    Feed({Frame({{4, "1"}})});
    EXPECT_TRUE(mgr->_IsDoAutoReleaseBreak);
    // The flag survives a repeated frame; it is expected to be off after 1.5 s of frames and a
    // frame with the foot brake released.
    loop.StepFor(1.5f);
    Feed({Frame({{4, "0"}})});
    EXPECT_FALSE(mgr->_IsDoAutoReleaseBreak);
}

TEST_F(DecoderTest, BrakeReleaseNeverArmsInCvtMode) {
    // This licence type makes the decoder take the gear from field 40 instead of field 6.
    RobotAppSRDataMgr::_LicenseType = "C2";
    Feed({Frame({{4, "1"}})});  // the CVT gear text "00" is never "0"
    EXPECT_FALSE(mgr->_IsDoAutoReleaseBreak);
}

// ---- queries ----

TEST_F(DecoderTest, QueriesBeforeTheFirstFrameAnswerZero) {
    // Before any frame even an unknown name answers, and each answer is the integer 0 whatever
    // type the name has later. After a frame an unknown name answers nothing.
    for (const char* name : {"steeringWheel", "gear", "carEngine", "nonsense"}) {
        auto v = mgr->GetCurCarStateByVariableName(name);
        ASSERT_TRUE(v.has_value()) << name;
        EXPECT_EQ(std::get<int32_t>(*v), 0) << name;
    }
}

TEST_F(DecoderTest, QueriesByName) {
    Feed({Frame({{3, "0.25"}, {6, "3"}, {41, "0"}})});
    using V = RobotAppSRDataMgr::CarStateValue;
    // The comparison covers the type as well as the value, so a number returned as text fails.
    // "00711" reads as the integer 711, the engine is off because the key text is "01", and names
    // are case-sensitive: "Gear" is unknown.
    const std::vector<std::pair<const char*, std::optional<V>>> table = {
        {"steeringWheel", V(32669.0f)},  {"footBrake", V(std::string("0"))},
        {"handBrake", V(std::string("1"))}, {"rotateSpeed", V(int32_t(711))},
        {"carSpeed", V(0.0f)},           {"mainDoor", V(std::string("1"))},
        {"gear", V(std::string("3"))},   {"carEngine", V(false)},
        {"safetyBelt", V(std::string("1"))}, {"clutch", V(0.25f)},
        {"accelerator", V(std::string("000"))}, {"turnLightRight", V(std::string("0"))},
        {"turnLightLeft", V(std::string("0"))}, {"Gear", std::nullopt},
        {"speed", std::nullopt}};
    for (const auto& [name, expected] : table) EXPECT_EQ(mgr->GetCurCarStateByVariableName(name), expected) << name;
    // No new frame is fed, so the changed answer shows that the platform is looked at during the
    // query.
    engine::Application::SetPlatform(RuntimePlatform::WindowsEditor);
    EXPECT_EQ(mgr->GetCurCarStateByVariableName("turnLightLeft"), V(std::string("1")));
}

// Field 7 (rotate speed) is stored as it came; empty, a by-name read answers
// nothing instead of throwing.
TEST_F(DecoderTest, QueriesOfAnEmptyFieldAnswerNothing) {
    Feed({Frame({{7, ""}})});
    std::optional<RobotAppSRDataMgr::CarStateValue> rotate;
    ASSERT_NO_THROW(rotate = mgr->GetCurCarStateByVariableName("rotateSpeed"));
    EXPECT_EQ(rotate, std::nullopt);
    // Another field still answers, so the empty one did not fail the whole frame.
    EXPECT_TRUE(mgr->GetCurCarStateByVariableName("clutch").has_value());
}

// ---- steering conversion ----

struct SteeringCase {
    // The text is optional because the conversion also has to take a missing one.
    std::optional<std::string> text;
    float degrees;
};
// The conversion is static and needs no decoder, so these cases do without the fixture.
class SteeringConversion : public testing::TestWithParam<SteeringCase> {};
TEST_P(SteeringConversion, Degrees) {
    EXPECT_FLOAT_EQ(RobotAppSRDataMgr::ConvertSteeringWheelEuler(GetParam().text), GetParam().degrees);
}
// A five-digit text converts as (value - 32768) / 10, so "32868" gives 10. Shorter texts,
// non-numbers and missing ones give 0, and so does "00000", which the formula would turn into
// -3276.8.
INSTANTIATE_TEST_SUITE_P(Texts, SteeringConversion,
                         testing::Values(SteeringCase{"32669", -9.9f}, SteeringCase{"32768", 0.0f},
                                         SteeringCase{"32868", 10.0f}, SteeringCase{"3276", 0.0f},
                                         SteeringCase{"9999", 0.0f}, SteeringCase{"00000", 0.0f},
                                         SteeringCase{"3x669", 0.0f}, SteeringCase{"", 0.0f},
                                         SteeringCase{std::nullopt, 0.0f}));

TEST_F(DecoderTest, TheComponentIsOneKeptInstance) {
    // A second call returns the fixture's component instead of making another.
    EXPECT_EQ(RobotAppSRDataMgr::Instance(), mgr);
    EXPECT_EQ(mgr->Owner()->Name(), "RobotAppSRDataMgr");
}

TEST_F(DecoderTest, InitLoadsTheSampleInput) {
    // The sample is registered in memory under the path Init asks for, so no file is needed.
    engine::Resources::AddText("TextAssetLocalBak/carInputJsonSample", R"({"throttle":0.5,"gearsType":3})");
    engine::LogCapture log;
    mgr->Init();
    EXPECT_FLOAT_EQ(mgr->CarInput().throttle, 0.5f);
    EXPECT_EQ(mgr->CarInput().gearsType, qorvi::Car::GearsType::ThirdGear);
    // The global config was not registered, so its load error is logged; the sample input is
    // applied all the same.
    EXPECT_TRUE(log.Contains("Varnok Tips: Local Json Config Read Load Error file:RobotGlobalConfig"));
    // The registered text would otherwise still be found by later tests.
    engine::Resources::Clear();
}

TEST_F(DecoderTest, DoorOpenWhileMovingIsReportedOnce) {
    // The check is called directly, with a speed and a door text of "0", which means not locked.
    // The second call finds the state already reported and stays silent.
    mgr->CheckOnMoveLockMainDoor(1.0f, "0");
    mgr->CheckOnMoveLockMainDoor(1.0f, "0");
    EXPECT_EQ(events, (std::vector<std::string>{"CarMove2MainDoorNotLock:true"}));
    // At 0.2 the car counts as standing, which clears the flag.
    mgr->CheckOnMoveLockMainDoor(0.2f, "0");
    EXPECT_FALSE(mgr->_IsMainDoorNotLock);
}

}  // namespace

namespace {

TEST_F(DecoderTest, HandOverLogsBrakeCallsAndNeedsACar) {
    engine::LogCapture log;
    // A foot-brake value of 1 logs that the brake is applied, 0.5 that it is released, and the
    // throttle call logs neither.
    mgr->UpdateCarStateVal(1.0f, RobotCarStateChangeType::FootbrakeChangeEvent);
    mgr->UpdateCarStateVal(0.5f, RobotCarStateChangeType::FootbrakeChangeEvent);
    mgr->UpdateCarStateVal(1.0f, RobotCarStateChangeType::ThrottleChangeEvent);
    EXPECT_EQ(log.Count("调用开启刹车"), 1u);
    EXPECT_EQ(log.Count("调用解除刹车"), 1u);
    EXPECT_EQ(log.Count("车辆未初始化"), 3u);  // no car: the manager refuses each hand-over
}

}  // namespace
