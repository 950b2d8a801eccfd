// The live car: sample readers, the queue and its tweens, the area pick,
// wheels, the card, and the usage events it shares the panels with.
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <memory>
#include <string>

#include "livemap/MotionSampleText.h"
#include "net/MotionSample.h"
#include "tests/support/CarTemplateLayout.h"
#include "tests/support/LiveMapFixtures.h"
#include "engine/app/Application.h"
#include "engine/app/Log.h"
#include "engine/app/Settings.h"
#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/SceneObject.h"
#include "engine/host/InProcessHostChannel.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/LayerMask.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "foundation/DateTime.h"
#include "foundation/EventManager.h"
#include "foundation/JsonHelper.h"
#include "livemap/AreaData.h"
#include "livemap/CarController.h"
#include "livemap/JSModelInfo.h"
#include "livemap/ModelInfo.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "net/MessageFactory.h"
#include "panels/DateProcess.h"
#include "protocol/Smartdevice.pb.h"
#include "protocol/TwinkleEnvelope.h"

using engine::Quaternion;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;
using qorvi::Manager::EventManager;

namespace {

constexpr float kDt = 1.0f / 30.0f;

std::string PosJson(float x, float y, float z) {
    return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + ",\"z\":" + std::to_string(z) + "}";
}
std::string Signal(double lat, double lon) {
    return "{\"s23\":\"" + std::to_string(lat) + "\",\"s22\":\"" + std::to_string(lon) + "\"}";
}

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Same rotation, either sign.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b) {
    EXPECT_NEAR(std::fabs(Quaternion::Dot(a, b)), 1.0f, 1e-4f);
}

}  // namespace

class CarTest : public testing::Test {
protected:
    CarTest() {
        engine::Log::SetStderr(false);
        AllState::StudentPage.Clear();
        AllState::_currentMap = ESenceInfo::bigMap;
        AllState::_currentStudentDeviceID.clear();
        AllState::isCam = false;
        manager = SceneObject::Create("WebGlMger")->AddComponent<WebGlMger>();
    }
    ~CarTest() override {
        AllState::StudentPage.Clear();
        AllState::_currentMap = ESenceInfo::bigMap;
        AllState::_currentStudentDeviceID.clear();
    }

    // A car object laid out as the car template is, with its controller set up.
    CarController* MakeCar(const std::string& id, const std::string& plate = "A123", const std::string& name = "Li") {
        testsupport::AddRosterRecord(id, plate, name);

        SceneObject* root = SceneObject::Create(id);
        testsupport::BuildCarTemplateLayout(root)->Owner()->SetActive(false);

        auto* car = root->AddComponent<CarController>();
        car->SetCard(plate, name);
        car->Init(id, *AllState::StudentPage.Find(id));
        manager->cars[id] = car;
        return car;
    }

    static std::shared_ptr<RobotMotionTrailResult> Sample(const std::string& id, const std::string& pos,
                                                          const std::string& rot = "{\"x\":0,\"y\":0,\"z\":0,\"w\":1}",
                                                          const std::string& info = "{\"CurCarSpeed\":0}",
                                                          const std::string& signal = "") {
        auto s = std::make_shared<RobotMotionTrailResult>();
        s->set_deviceid(id);
        s->set_pos(pos);
        s->set_rot(rot);
        s->set_info(info);
        s->set_signal(signal);
        s->set_timestamp(1700000000123);
        return s;
    }
    static void Send(const std::string& id, std::shared_ptr<RobotMotionTrailResult> s) {
        EventManager::Instance().Send(id, {std::any(MotionSample(std::move(s)))});
    }

    // Two areas, A shown; A at (30, 120), B at (31, 121).
    void TwoAreas() { testsupport::AddGpsAreas(*manager, {{"A", 30.0, 120.0}, {"B", 31.0, 121.0}}); }

    engine::Loop loop{std::make_unique<engine::ManualClock>()};
    WebGlMger* manager = nullptr;
};

// --- Readers of the sample texts ---

struct PosCase {
    const char* json;
    bool ok;
    Vector3 value;
};
class ReadPosTable : public testing::TestWithParam<PosCase> {};
TEST_P(ReadPosTable, Reads) {
    Vector3 v(9, 9, 9);
    EXPECT_EQ(MotionSampleText::ReadPos(GetParam().json, v), GetParam().ok) << GetParam().json;
    if (GetParam().ok) ExpectNear(v, GetParam().value);
}
INSTANTIATE_TEST_SUITE_P(Texts, ReadPosTable, testing::Values(
    PosCase{R"({"x":1.5,"y":-2,"z":3e2})", true, {1.5f, -2, 300}},
    PosCase{R"({"x":1})", true, {1, 0, 0}},                       // missing members read as 0
    PosCase{R"({"x":"4.25","y":" 1 ","z":null})", true, {4.25f, 1, 0}},   // decimal texts
    PosCase{R"({"x":1e39,"y":0,"z":0})", false, {}},              // beyond float: not finite
    PosCase{R"({"x":NaN,"y":0,"z":0})", false, {}},
    PosCase{R"({"x":"inf","y":0,"z":0})", false, {}},
    PosCase{R"({"x":true})", false, {}},
    PosCase{R"({"x":"1a"})", false, {}},
    PosCase{R"([1,2,3])", false, {}},
    PosCase{R"({"x":1,)", false, {}},
    PosCase{"", false, {}}));

TEST(ReadRot, RejectsDegenerateAndNormalises) {
    Quaternion q;
    EXPECT_FALSE(MotionSampleText::ReadRot(R"({"x":0,"y":0,"z":0,"w":0})", q));
    EXPECT_FALSE(MotionSampleText::ReadRot(R"({"x":1e-7,"y":0,"z":0,"w":1e-7})", q));
    EXPECT_FALSE(MotionSampleText::ReadRot(R"({})", q));
    EXPECT_FALSE(MotionSampleText::ReadRot(R"({"x":0,"y":0,"z":0,"w":1e40})", q));
    ASSERT_TRUE(MotionSampleText::ReadRot(R"({"x":0,"y":0,"z":0,"w":2})", q));
    ExpectSameRotation(q, Quaternion::Identity());
    ASSERT_TRUE(MotionSampleText::ReadRot(R"({"x":0,"y":0.7071068,"z":0,"w":0.7071068})", q));
    ExpectSameRotation(q, Quaternion::Euler(0, 90, 0));
}

TEST(ReadInfo, GearAsNumberOrName) {
    RobotCarStateModel m;
    ASSERT_TRUE(MotionSampleText::ReadInfo(
        R"({"CurEngineRpmSpeed":812.7,"CurCarSpeed":12.5,"SteeringAngle":-30,"GearsType":6})", m));
    EXPECT_FLOAT_EQ(m.CurEngineRpmSpeed, 812.7f);
    EXPECT_FLOAT_EQ(m.CurCarSpeed, 12.5f);
    EXPECT_FLOAT_EQ(m.SteeringAngle, -30);
    EXPECT_EQ(m.gearsType, GearsType::ReverseGear);
    ASSERT_TRUE(MotionSampleText::ReadInfo(R"({"GearsType":"D"})", m));
    EXPECT_EQ(m.gearsType, GearsType::D);
    EXPECT_FALSE(MotionSampleText::ReadInfo(R"({"GearsType":"Z"})", m));
    EXPECT_FALSE(MotionSampleText::ReadInfo("not json", m));
    // The same text through the general JSON reader gives the same record.
    const RobotCarStateModel general = JsonHelper::ToObject<RobotCarStateModel>(
        std::optional<std::string_view>(R"({"CurEngineRpmSpeed":812.7,"CurCarSpeed":12.5,"GearsType":6})"));
    EXPECT_FLOAT_EQ(general.CurEngineRpmSpeed, 812.7f);
    EXPECT_EQ(general.gearsType, GearsType::ReverseGear);
}

TEST(ReadLatLon, NeedsBothKeys) {
    double lat = 0, lon = 0;
    ASSERT_TRUE(MotionSampleText::ReadLatLon(R"({"s23":"30.5","s22":120.25})", lat, lon));
    EXPECT_DOUBLE_EQ(lat, 30.5);
    EXPECT_DOUBLE_EQ(lon, 120.25);
    EXPECT_FALSE(MotionSampleText::ReadLatLon(R"({"s23":"30.5"})", lat, lon));
    EXPECT_FALSE(MotionSampleText::ReadLatLon(R"({"s23":"x","s22":"1"})", lat, lon));
    EXPECT_FALSE(MotionSampleText::ReadLatLon("", lat, lon));
}

struct TextCase {
    float value;
    const char* speed;   // whole number, halves away from zero
    const char* whole;   // truncated toward zero
};
class NumberTexts : public testing::TestWithParam<TextCase> {};
TEST_P(NumberTexts, Format) {
    EXPECT_EQ(CarController::SpeedText(GetParam().value), GetParam().speed);
    EXPECT_EQ(CarController::WholeText(GetParam().value), GetParam().whole);
}
INSTANTIATE_TEST_SUITE_P(Values, NumberTexts, testing::Values(
    TextCase{2.5f, "3", "2"}, TextCase{3.5f, "4", "3"}, TextCase{0.5f, "1", "0"}, TextCase{-2.5f, "-3", "-2"},
    TextCase{1.49f, "1", "1"}, TextCase{-0.4f, "0", "0"}, TextCase{812.7f, "813", "812"},
    TextCase{-3.7f, "-4", "-3"}, TextCase{-0.0f, "0", "0"},
    // Beyond any integer type: still the whole number's digits.
    TextCase{1e20f, "100000002004087734272", "100000002004087734272"},
    TextCase{-1e20f, "-100000002004087734272", "-100000002004087734272"}));

TEST(ModelInfoTexts, RoundTripThroughTheTextRecord) {
    ModelInfo m;
    m.id = "D1";
    m.pos = Vector3(1.5f, 0, -2);
    m.SetRot(Quaternion::Euler(0, 90, 0));
    m.info.CurCarSpeed = 7;
    m.info.gearsType = GearsType::D;
    EXPECT_EQ(m.GetPosJson(), R"({"x":1.5,"y":0.0,"z":-2.0})");
    JSModelInfo js{m.id, m.GetPosJson(), m.GetRotJson(), "t", m.GetInfoJson()};
    const ModelInfo back = js.ToModelInfo();
    ExpectNear(back.pos, m.pos);
    ExpectSameRotation(back.ConverToRot(), m.ConverToRot());
    EXPECT_EQ(back.info.gearsType, GearsType::D);
    EXPECT_EQ(back.timestamp, "t");
}

// --- The car ---

TEST_F(CarTest, CardAndSetUp) {
    CarController* car = MakeCar("D1", "A123", "Li");
    Transform* root = car->GetTransform();
    ASSERT_TRUE(car->canvas);
    EXPECT_EQ(car->canvas->Find("ImageMoby/Text")->Owner()->GetComponent<engine::Text>()->text, "A123");
    EXPECT_EQ(root->Find("CarOffset/car1/Canvas/ImageMoby/TextName")->Owner()->GetComponent<engine::Text>()->text,
              "Li");   // the canvas now rides on the body
    EXPECT_EQ(root->Find("CarOffset/sdn_chepai/CanvasChePai/Back")->Owner()->GetComponent<engine::Text>()->text,
              "A123");
    EXPECT_TRUE(car->canvas->Owner()->ActiveSelf());
    EXPECT_FALSE(car->objOil->ActiveSelf());
    EXPECT_LT(root->Position().y, 0);   // below the ground until the first sample
    EXPECT_EQ(EventManager::Instance().ListenerCount("D1"), 1u);
    car->DestroyObj();
    EXPECT_EQ(EventManager::Instance().ListenerCount("D1"), 0u);
}

// A car leaves the bus under the key it joined with, even when its object's
// name no longer is its device id.
TEST_F(CarTest, ARenamedCarStillLeavesTheBusWhenDestroyed) {
    CarController* car = MakeCar("D1");
    ASSERT_EQ(EventManager::Instance().ListenerCount("D1"), 1u);
    car->Owner()->SetName("renamed");
    engine::Object::DestroyImmediate(car->Owner());
    EXPECT_EQ(EventManager::Instance().ListenerCount("D1"), 0u);
    EXPECT_EQ(EventManager::Instance().ListenerCount("renamed"), 0u);
}

// Frames through the dispatcher, which remembers each device's car: a
// renamed car keeps its samples, a car that left gets none and the car made
// again for its device gets them all, and a second listener under the id
// hears them too.
TEST_F(CarTest, TheDispatcherFindsTheCarOfEachDeviceAsItComesAndGoes) {
    auto frame = [](const std::string& id, float x) {
        auto s = Sample(id, PosJson(x, 0, 0));
        return protocol::Wrap(SmartDeviceType::RobotMotionTrailResult, *s).Value();
    };
    CarController* first = MakeCar("D1");
    CarController* other = MakeCar("D2");
    MessageFactory::OnMessage2(frame("D1", 1));
    MessageFactory::OnMessage2(frame("D2", 2));
    ASSERT_EQ(first->CarTrailList.size(), 1u);
    ASSERT_EQ(other->CarTrailList.size(), 1u);
    first->Owner()->SetName("renamed");
    MessageFactory::OnMessage2(frame("D1", 3));
    ASSERT_EQ(first->CarTrailList.size(), 2u);
    EXPECT_EQ(first->CarTrailList.back()->pos(), PosJson(3, 0, 0));

    engine::Object::DestroyImmediate(first->Owner());
    manager->cars.erase("D1");
    MessageFactory::OnMessage2(frame("D1", 4));   // nobody listens: dropped
    CarController* again = MakeCar("D1");
    MessageFactory::OnMessage2(frame("D1", 5));
    ASSERT_EQ(again->CarTrailList.size(), 1u);
    EXPECT_EQ(again->CarTrailList.front()->pos(), PosJson(5, 0, 0));

    int heard = 0;
    const EventManager::OnEvent watcher([&heard](const EventManager::Param&) { ++heard; });
    EventManager::Instance().Register("D1", watcher);
    MessageFactory::OnMessage2(frame("D1", 6));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(again->CarTrailList.size(), 2u);
    EventManager::Instance().UnRegister("D1", watcher);
    MessageFactory::OnMessage2(frame("D1", 7));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(again->CarTrailList.size(), 3u);
    EXPECT_EQ(other->CarTrailList.size(), 1u);
}

TEST_F(CarTest, SampleTweensToItsPose) {
    CarController* car = MakeCar("D1");
    car->GetTransform()->SetPosition({0, 0, 0});
    Send("D1", Sample("D1", std::string(CarController::kOriginPos)));   // no fix: ignored
    EXPECT_TRUE(car->CarTrailList.empty());
    Send("D1", Sample("D1", PosJson(10, 0, 5), R"({"x":0,"y":0.7071068,"z":0,"w":0.7071068})"));
    ASSERT_EQ(car->CarTrailList.size(), 1u);
    loop.Step(kDt);   // taken this frame, the tween counts from the next
    EXPECT_TRUE(car->CarTrailList.empty());
    loop.StepFor(0.2, kDt);
    const Vector3 mid = car->GetTransform()->Position();
    EXPECT_GT(mid.x, 1.0f);
    EXPECT_LT(mid.x, 9.9f);
    loop.StepFor(0.3, kDt);
    ExpectNear(car->GetTransform()->Position(), {10, 0, 5});
    ExpectSameRotation(car->GetTransform()->Rotation(), Quaternion::Euler(0, 90, 0));
}

// Without the queue a sample is applied as it arrives: the pose at once, and
// the wheels as a queued sample turns them; a sample of another device
// sent under this car's id is dropped.
TEST_F(CarTest, ImmediateModeSetsThePoseAndTurnsTheWheels) {
    CarController* car = MakeCar("D1");
    car->UseCarCache = false;
    car->GetTransform()->SetPosition({0, 0, 0});
    loop.Step(kDt);
    Send("D1", Sample("D1", PosJson(0, 0, 4), R"({"x":0,"y":0.7071068,"z":0,"w":0.7071068})",
                      R"({"CurCarSpeed":12,"SteeringAngle":600})"));
    EXPECT_TRUE(car->CarTrailList.empty());
    ExpectNear(car->GetTransform()->Position(), {0, 0, 4});
    ExpectSameRotation(car->GetTransform()->Rotation(), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(car->moveStatus, CarMoveStatusEnum::Forward);
    EXPECT_GT(car->wRSpeed, 0);
    ExpectNear(car->carLastPos, {0, 0, 4});
    ExpectSameRotation(car->_WheelLeft1->LocalRotation(), Quaternion::Euler(car->wRSpeed, 40, 180));

    Send("D1", Sample("D2", PosJson(7, 0, 7)));
    ExpectNear(car->GetTransform()->Position(), {0, 0, 4});
}

TEST_F(CarTest, SamplesThatDoNotMoveTheCar) {
    CarController* car = MakeCar("D1");
    const Vector3 start = car->GetTransform()->Position();
    // Queued under this car but of another device; then broken poses.
    car->CarTrailList.push_back(Sample("D2", PosJson(10, 0, 5)));
    car->CarTrailList.push_back(Sample("D1", R"({"x":1e39,"y":0,"z":0})"));
    car->CarTrailList.push_back(Sample("D1", PosJson(3, 0, 3), R"({"x":0,"y":0,"z":0,"w":0})"));
    car->CarTrailList.push_back(Sample("D1", "{\"x\":"));
    for (int i = 0; i < 4; ++i) loop.Step(kDt);
    EXPECT_TRUE(car->CarTrailList.empty());
    loop.StepFor(0.5, kDt);
    ExpectNear(car->GetTransform()->Position(), start);
    // A bad car state still moves the car.
    Send("D1", Sample("D1", PosJson(2, 0, 2), "{\"x\":0,\"y\":0,\"z\":0,\"w\":1}", "garbage"));
    loop.StepFor(0.5, kDt);
    ExpectNear(car->GetTransform()->Position(), {2, 0, 2});
}

TEST_F(CarTest, QueueIsCappedAndDrainsWhileHidden) {
    engine::Settings::Main().Set(CarController::kQueueMaxKey, "5");
    CarController* car = MakeCar("D1");
    engine::Settings::Main().Remove(CarController::kQueueMaxKey);
    for (int i = 1; i <= 8; ++i) Send("D1", Sample("D1", PosJson(float(i), 0, 0)));
    ASSERT_EQ(car->CarTrailList.size(), 5u);
    EXPECT_EQ(car->CarTrailList.front()->pos(), PosJson(4, 0, 0));   // the oldest three dropped
    car->Owner()->SetActive(false);   // as the area pick hides a car on another area
    for (int i = 0; i < 5; ++i) loop.Step(kDt);
    EXPECT_TRUE(car->CarTrailList.empty());
    loop.StepFor(0.5, kDt);
    ExpectNear(car->GetTransform()->Position(), {8, 0, 0});
}

// Frames slower than the samples (5 fps against 10 Hz): the car catches up
// instead of playing its queue one a frame, so the pose it is given is never
// more than a second older than the newest sample it has received, and it
// ends on the newest. Samples without a time still play one a frame.
TEST_F(CarTest, SlowFramesCatchUpToTheNewestSample) {
    CarController* car = MakeCar("D1");
    loop.Step(kDt);
    constexpr std::int64_t kStart = 1700000000000;
    std::int64_t newest = 0;
    int sent = 0;
    for (int frame = 0; frame < 100; ++frame) {
        for (int i = 0; i < 2; ++i, ++sent) {
            auto s = Sample("D1", PosJson(float(sent) * 0.1f, 0, 0));
            newest = kStart + sent * 100;
            s->set_timestamp(newest);
            Send("D1", s);
        }
        const std::vector<MotionSample> before(car->CarTrailList.begin(), car->CarTrailList.end());
        loop.Step(0.2f);
        const std::size_t left = car->CarTrailList.size();
        ASSERT_LT(left, before.size()) << "frame " << frame;
        const auto& applied = before[before.size() - left - 1];
        EXPECT_LE(newest - applied->timestamp(), 1000) << "frame " << frame;
    }
    EXPECT_LE(car->CarTrailList.size(), 10u);
    loop.StepFor(3.0, 0.2f);
    EXPECT_TRUE(car->CarTrailList.empty());
    ExpectNear(car->GetTransform()->Position(), {float(sent - 1) * 0.1f, 0, 0});

    // The same time on every sample: nothing to catch up by, one a frame.
    for (int i = 0; i < 4; ++i) Send("D1", Sample("D1", PosJson(float(i), 0, 9)));
    loop.Step(0.2f);
    EXPECT_EQ(car->CarTrailList.size(), 3u);
}

TEST_F(CarTest, AreaPickCadenceAndVisibility) {
    TwoAreas();
    CarController* car = MakeCar("D1");
    const std::string inB = Signal(31.0, 121.0), inA = Signal(30.0, 120.0);
    // Sample 1 picks (in B: hidden, the roster learns the area).
    Send("D1", Sample("D1", PosJson(1, 0, 0), "{\"x\":0,\"y\":0,\"z\":0,\"w\":1}", "{}", inB));
    EXPECT_FALSE(car->Owner()->ActiveSelf());
    EXPECT_EQ(AllState::StudentPage.Find("D1")->areaId, "B");
    // Samples 2..51 do not pick, even with a signal that would fail.
    for (int i = 2; i <= 51; ++i)
        Send("D1", Sample("D1", PosJson(1, 0, 0), "{\"x\":0,\"y\":0,\"z\":0,\"w\":1}", "{}", i == 30 ? "bad" : inA));
    EXPECT_FALSE(car->Owner()->ActiveSelf());
    EXPECT_EQ(car->CarTrailList.size(), 51u > 90u ? 90u : 51u);
    // Sample 52 picks again.
    Send("D1", Sample("D1", PosJson(1, 0, 0), "{\"x\":0,\"y\":0,\"z\":0,\"w\":1}", "{}", inA));
    EXPECT_TRUE(car->Owner()->ActiveSelf());
    EXPECT_EQ(AllState::StudentPage.Find("D1")->areaId, "A");
    // A change of the shown area re-picks at once.
    manager->currentArea = manager->areaData[1];
    Send("D1", Sample("D1", PosJson(1, 0, 0), "{\"x\":0,\"y\":0,\"z\":0,\"w\":1}", "{}", inA));
    EXPECT_FALSE(car->Owner()->ActiveSelf());
    // A failed pick drops the sample.
    const std::size_t queued = car->CarTrailList.size();
    manager->currentArea = manager->areaData[0];
    Send("D1", Sample("D1", PosJson(1, 0, 0), "{\"x\":0,\"y\":0,\"z\":0,\"w\":1}", "{}", "{\"s23\":\"1\"}"));
    EXPECT_EQ(car->CarTrailList.size(), queued);
}

TEST_F(CarTest, AreaPickTiesAndExactPointsAndSingleDevice) {
    TwoAreas();
    manager->areaData[1]->gpsPos = manager->areaData[0]->gpsPos;   // same place: the first listed wins
    CarController* car = MakeCar("D1");
    EXPECT_DOUBLE_EQ(CarController::CalculateDistance(30, 120, 30, 120), 0.0);
    ASSERT_TRUE(car->ChangStateArea(Signal(30.0, 120.0)));
    EXPECT_EQ(AllState::StudentPage.Find("D1")->areaId, "A");
    // Following one device: the map switches to the car's area.
    manager->areaData[1]->gpsPos.x = 31;
    manager->areaData[1]->gpsPos.y = 121;
    manager->singleDeviceID = "D1";
    ASSERT_TRUE(car->ChangStateArea(Signal(31.0, 121.0)));
    EXPECT_EQ(manager->currentArea, manager->areaData[1]);
    // A roster without the record is left alone.
    AllState::StudentPage.Remove("D1");
    EXPECT_TRUE(car->ChangStateArea(Signal(30.0, 120.0)));
    EXPECT_FALSE(AllState::StudentPage.ContainsKey("D1"));
}

struct SteerCase {
    float steering;
    float angle;
};
class WheelSteer : public CarTest, public testing::WithParamInterface<SteerCase> {};
TEST_P(WheelSteer, FrontWheels) {
    CarController* car = MakeCar("D1");
    loop.Step(kDt);
    car->SetWheel(10, Vector3(0, 0, 5), GetParam().steering);
    const float spin = car->wRSpeed;
    EXPECT_NEAR(spin, kDt * 10 * 1000, 1e-2f);
    ExpectSameRotation(car->_WheelLeft1->LocalRotation(), Quaternion::Euler(spin, GetParam().angle, 180));
    ExpectSameRotation(car->_WheelRight1->LocalRotation(), Quaternion::Euler(spin, GetParam().angle, 0));
    ExpectSameRotation(car->_WheelLeft2->LocalRotation(), Quaternion::Euler(spin, 0, 180));
}
INSTANTIATE_TEST_SUITE_P(Angles, WheelSteer, testing::Values(
    SteerCase{800, 0}, SteerCase{600, 40}, SteerCase{-800, -800.0f / 15}, SteerCase{0, 0}));

TEST_F(CarTest, WheelDirectionAndStandstill) {
    CarController* car = MakeCar("D1");
    car->GetTransform()->SetPosition({0, 0, 0});
    loop.Step(kDt);
    car->SetWheel(5, Vector3(0, 0, -3), 0);   // behind the car
    EXPECT_EQ(car->moveStatus, CarMoveStatusEnum::Back);
    EXPECT_LT(car->wRSpeed, 0);
    car->SetWheel(0, car->carLastPos + Vector3(0, 0, 0.02f), 0);   // small move at standstill
    EXPECT_EQ(car->moveStatus, CarMoveStatusEnum::Back);
    EXPECT_EQ(car->wRSpeed, 0);
    car->SetWheel(0, Vector3(0, 0, 4), 0);   // a real move ahead
    EXPECT_EQ(car->moveStatus, CarMoveStatusEnum::Forward);
}

// The hill tilt over a ramp on the "PoQi" layer: on with the front probe,
// fully on with the rear one, off again in the same order; while on, the
// body follows the two hits.
TEST_F(CarTest, HillTiltFollowsTheRampUnderTheProbes) {
    constexpr int kLayer = 20;
    const std::string before = engine::LayerMask::LayerToName(kLayer);
    engine::LayerMask::SetLayerName(kLayer, "PoQi");
    // The ramp's top at height 1 for z in 0..20, the ground's at 0 for z in -20..0.
    auto box = [](const char* name, Vector3 centre, int layer) {
        SceneObject* o = SceneObject::Create(name);
        o->SetLayer(layer);
        o->GetTransform()->SetPosition(centre);
        o->AddComponent<engine::BoxCollider>()->size = Vector3(20, 1, 20);
    };
    box("ramp", {0, 0.5f, 10}, kLayer);
    box("ground", {0, -0.5f, -10}, 0);

    CarController* car = MakeCar("D1");
    loop.Step(kDt);
    Transform* body = car->carbody.Get();
    ASSERT_TRUE(body && car->carHead && car->carBack);
    engine::LogCapture log;
    auto probesAt = [&](float headZ, float backZ) {
        car->carHead->SetPosition({0, 5, headZ});
        car->carBack->SetPosition({0, 5, backZ});
        car->UpdatePoQi();
    };

    probesAt(2, -2);   // front on the ramp, rear on the ground
    EXPECT_EQ(car->poqistate, 1);
    EXPECT_TRUE(log.Contains("坡起1"));
    ExpectNear(body->Forward(), Vector3(0, 1, 4).Normalized());
    EXPECT_NEAR(body->Position().y, 0.5f, 1e-4f);

    probesAt(8, 4);   // both on the ramp
    EXPECT_EQ(car->poqistate, 2);
    EXPECT_TRUE(log.Contains("坡起2"));
    ExpectNear(body->Forward(), {0, 0, 1});
    EXPECT_NEAR(body->Position().y, 1.0f, 1e-4f);

    car->isPoqiCar = true;
    probesAt(-2, 2);   // front off the ramp: state 3, the rear still on it
    EXPECT_EQ(car->poqistate, 3);
    EXPECT_TRUE(log.Contains("坡起3"));
    probesAt(-6, -2);   // both off: done, the body back at its own height
    EXPECT_EQ(car->poqistate, 0);
    EXPECT_TRUE(log.Contains("坡起结束"));
    EXPECT_FALSE(car->isPoqiCar);
    EXPECT_FLOAT_EQ(body->LocalPosition().y, 0);
    engine::LayerMask::SetLayerName(kLayer, before);

    // A car without a signed-in student counts as a hill-start car; its tilt
    // state restarts only when it did not count before.
    StudentPageInfo* record = AllState::StudentPage.Find("D1");
    record->UserId = "U1";
    car->CheckIsPoQiCar();
    EXPECT_FALSE(car->isPoqiCar);
    record->UserId.clear();
    car->poqistate = 2;
    car->CheckIsPoQiCar();
    EXPECT_TRUE(car->isPoqiCar);
    EXPECT_EQ(car->poqistate, 0);
    car->poqistate = 2;
    car->CheckIsPoQiCar();
    EXPECT_EQ(car->poqistate, 2);
}

// The fuel warning on the card, through the map manager, and its pop-up
// that a click shows for 3 s.
TEST_F(CarTest, FuelWarningAndItsPopUp) {
    CarController* car = MakeCar("D1");
    loop.Step(kDt);
    SceneObject* oil = car->objOil.Get();
    SceneObject* popUp = car->objOilUi.Get();
    ASSERT_TRUE(oil && popUp);
    EXPECT_FALSE(oil->ActiveSelf());
    EXPECT_FALSE(popUp->ActiveSelf());
    manager->ShowOil("D1", true, 5);
    EXPECT_TRUE(oil->ActiveSelf());
    oil->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_TRUE(popUp->ActiveSelf());
    loop.StepFor(2.9, kDt);
    EXPECT_TRUE(popUp->ActiveSelf());
    loop.StepFor(0.2, kDt);
    EXPECT_FALSE(popUp->ActiveSelf());
    manager->ShowOil("D1", false, 0);
    EXPECT_FALSE(oil->ActiveSelf());
    engine::LogCapture log;
    manager->ShowOil("D9", true, 0);
    EXPECT_TRUE(log.Contains("场景中不存在改油量过低的车辆"));
}

TEST_F(CarTest, CardClickSelectsUnlessInACall) {
    CarController* d1 = MakeCar("D1");
    MakeCar("D2");
    d1->OnCardClick(nullptr);
    EXPECT_EQ(AllState::_currentStudentDeviceID, "D1");
    // On D1's small map with a call running, D2's card leaves the selection.
    AllState::_currentMap = ESenceInfo::smallMap;
    AllState::StudentPage.Find("D1")->callState = NewECallState::AlreadyAnswer;
    manager->cars["D2"]->OnCardClick(nullptr);
    EXPECT_EQ(AllState::_currentStudentDeviceID, "D1");
    AllState::StudentPage.Find("D1")->callState = NewECallState::none;
    manager->cars["D2"]->OnCardClick(nullptr);
    EXPECT_EQ(AllState::_currentStudentDeviceID, "D2");
}

TEST_F(CarTest, HiddenChildrenFollowShowCar) {
    CarController* car = MakeCar("D1");
    car->ShowCar(false);
    EXPECT_FALSE(car->GetTransform()->Find("CarOffset")->Owner()->ActiveSelf());
    EXPECT_TRUE(car->Owner()->ActiveSelf());
    car->ShowCar(true);
    EXPECT_TRUE(car->GetTransform()->Find("CarOffset")->Owner()->ActiveSelf());
}

// --- Usage events to the host ---

TEST_F(CarTest, UsageEventReachesTheHostOutsideLiveBroadcast) {
    auto host = std::make_shared<engine::InProcessHostChannel>();
    engine::HostChannel::Install(host);
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    AllState::_coachID = "C9";
    const DateTime now(2026, 12, 26, 10, 0, 0, 0, DateTimeKind::Utc);
    DateTime::SetUtcNowSource([now] { return now; });
    DateProcess::SetBuriedPoint(EBuriedPoint::Robot_Brake, "2", "u1", "D1", now.AddSeconds(-90.5), "1");
    manager->isLiveBroadcast = true;
    DateProcess::SetBuriedPoint(EBuriedPoint::Robot_Rotate, "1", "C9", "P", now, "1");
    DateTime::SetUtcNowSource({});
    engine::HostChannel::Install(nullptr);
    const auto calls = host->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "OnDataBuriedPoint");
    EXPECT_EQ(calls[0].arg.value_or(""),
              R"({"eventName":"Robot_Brake","buriedPoint":{"source":"2","CoachId":"C9","stuId":"u1",)"
              R"("vehicleId":"D1","usageTime":"00:01:30.5000000","usageNumber":"1"}})");
}
