// The groundscreen map scene and the --status snapshot read from it: the
// objects the live map finds at creation, and the per-car lines filled from
// the roster, the car objects and the motion samples on the event bus.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>

#include "net/MotionSample.h"
#include "tests/support/CarTemplateLayout.h"
#include "tests/support/LiveMapFixtures.h"
#include "app/StatusView.h"
#include "app/scene/LiveStatus.h"
#include "app/scene/MapScene.h"
#include "app/scene/ScreenAssembly.h"
#include "engine/app/Log.h"
#include "engine/core/Clock.h"
#include "engine/core/Loop.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HostMessage.h"
#include "engine/host/HostReceiver.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "foundation/EventManager.h"
#include "livemap/AreaData.h"
#include "livemap/CameraControl.h"
#include "livemap/CarController.h"
#include "livemap/RobotSRSysInteractiveMgr.h"
#include "livemap/WebGlMger.h"
#include "net/AllState.h"
#include "panels/UpdateInfomation.h"
#include "protocol/Smartdevice.pb.h"

using engine::SceneObject;
using engine::Transform;
using qorvi::Manager::EventManager;

namespace {

constexpr float kDt = 1.0f / 30.0f;


}  // namespace

class LiveStatusTest : public testing::Test {
protected:
    LiveStatusTest() {
        engine::Log::SetStderr(false);
        groundscreen::ScreenAssembly::ResetSession();
        scene = groundscreen::ScreenAssembly::Build(loop);
        loop.Step(kDt);
    }
    ~LiveStatusTest() override { groundscreen::ScreenAssembly::ResetSession(); }

    // A car laid out as the car template is, joined to the map as the roster sync does.
    CarController* Join(const std::string& id, const std::string& plate, const std::string& name) {
        testsupport::AddRosterRecord(id, plate, name);

        SceneObject* root = SceneObject::Create(id);
        testsupport::BuildCarTemplateLayout(root)->Owner()->SetActive(false);

        auto* car = root->AddComponent<CarController>();
        car->SetCard(plate, name);
        car->Init(id, *AllState::StudentPage.Find(id));
        scene.map->cars[id] = engine::Handle<CarController>(car);
        return car;
    }

    static void Sample(const std::string& id, const std::string& pos, const std::string& info) {
        auto s = std::make_shared<RobotMotionTrailResult>();
        s->set_deviceid(id);
        s->set_pos(pos);
        s->set_rot(R"({"x":0,"y":0,"z":0,"w":1})");
        s->set_info(info);
        EventManager::Instance().Send(id, {std::any(MotionSample(std::move(s)))});
    }

    const groundscreen::CarStatus* Find(const groundscreen::StatusSnapshot& s, const std::string& id) {
        for (const auto& c : s.cars)
            if (c.deviceId == id) return &c;
        return nullptr;
    }

    engine::Loop loop{std::make_unique<engine::ManualClock>()};
    groundscreen::MapScene scene;
};

TEST_F(LiveStatusTest, TheMapFindsTheSceneObjectsItNeedsAtCreation) {
    ASSERT_NE(scene.map, nullptr);
    EXPECT_EQ(WebGlMger::Instance.Get(), scene.map);
    // The touch camera of the main camera, the detail panel on "Canvas", "AudioParent".
    ASSERT_TRUE(scene.map->control);
    EXPECT_EQ(scene.map->control->Owner(), scene.camera);
    EXPECT_NE(scene.canvas->GetComponent<UpdateInfomation>(), nullptr);
    ASSERT_TRUE(scene.map->_audioParent);
    EXPECT_EQ(scene.map->_audioParent->Name(), "AudioParent");
    // The host's messages reach the receiver by its object's name.
    EXPECT_EQ(SceneObject::Find(RobotSRSysInteractiveMgr::kObjectName), scene.receiver);
    engine::LogCapture log;
    engine::HostReceiver::Deliver(engine::HostMessage{RobotSRSysInteractiveMgr::kObjectName, "GetCPUType", "armeabi-v7a"});
    EXPECT_FALSE(scene.map->is64);
}

TEST_F(LiveStatusTest, CarsShowTheirRosterRecordPlaceAndLastSample) {
    groundscreen::LiveStatus live;
    auto area = std::make_shared<AreaData>();
    area->sceneName = "AREA1";
    area->areaName = "一号场地";
    scene.map->currentArea = area;
    Join("DEV101", "粤A20001", "张三");
    Join("DEV102", "粤A20002", "李四");

    // Before any sample: roster data, no speed or gear.
    groundscreen::StatusSnapshot s = live.Capture();
    EXPECT_EQ(s.area, "AREA1");
    EXPECT_EQ(s.areaName, "一号场地");
    EXPECT_EQ(s.view, "bigMap");
    EXPECT_EQ(s.selected, "");
    ASSERT_EQ(s.cars.size(), 2u);
    const groundscreen::CarStatus* one = Find(s, "DEV101");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->plate, "粤A20001");
    EXPECT_EQ(one->student, "张三");
    EXPECT_FALSE(one->speed);
    EXPECT_EQ(one->brake, "none");
    EXPECT_EQ(one->call, "none");

    // A sample moves the car after its tween; its state is what the line shows.
    Sample("DEV101", R"({"x":4.0,"y":0.0,"z":2.0})", R"({"CurCarSpeed":18.4,"GearsType":8})");
    // The origin pose is ignored, by the car and by the status alike.
    Sample("DEV101", R"({"x":0.0,"y":0.0,"z":0.0})", R"({"CurCarSpeed":99,"GearsType":6})");
    for (int i = 0; i < 20; ++i) loop.Step(kDt);
    AllState::StudentPage.Find("DEV102")->breakStatus = EBreakState::onBreak;
    AllState::StudentPage.Find("DEV102")->callState = NewECallState::AlreadyAnswer;
    AllState::_currentMap = ESenceInfo::smallMap;
    AllState::_currentStudentDeviceID = "DEV102";
    scene.map->cars["DEV102"]->Owner()->SetActive(false);

    s = live.Capture();
    EXPECT_EQ(s.view, "smallMap");
    EXPECT_EQ(s.selected, "DEV102");
    one = Find(s, "DEV101");
    ASSERT_NE(one, nullptr);
    EXPECT_NEAR(one->x, 4.0f, 1e-3f);
    EXPECT_NEAR(one->z, 2.0f, 1e-3f);
    ASSERT_TRUE(one->speed);
    EXPECT_FLOAT_EQ(*one->speed, 18.4f);
    EXPECT_EQ(one->gear, "D");
    EXPECT_TRUE(one->shown);
    const groundscreen::CarStatus* two = Find(s, "DEV102");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->brake, "onBreak");
    EXPECT_EQ(two->call, "AlreadyAnswer");
    EXPECT_FALSE(two->shown);
    EXPECT_FALSE(two->speed);
    const std::string text = groundscreen::StatusView::Format(s, 2.0);
    EXPECT_NE(text.find("  car DEV101 plate=粤A20001 student=张三 pos=(4.00,0.00,2.00) speed=18 gear=D"),
              std::string::npos)
        << text;
}

TEST_F(LiveStatusTest, ACarMadeAgainIsHeardAgain) {
    groundscreen::LiveStatus live;
    Join("DEV101", "A1", "Li");
    live.Capture();
    Sample("DEV101", R"({"x":1.0,"y":0.0,"z":1.0})", R"({"CurCarSpeed":5,"GearsType":1})");
    ASSERT_EQ(live.Capture().cars.at(0).gear, "FirstGear");

    // The device leaves and comes back as a new car object.
    SceneObject* old = scene.map->cars["DEV101"]->Owner();
    scene.map->cars.erase("DEV101");
    AllState::StudentPage.Remove("DEV101");
    engine::Object::DestroyImmediate(old);
    EXPECT_TRUE(live.Capture().cars.empty());
    Join("DEV101", "A1", "Li");
    live.Capture();
    Sample("DEV101", R"({"x":2.0,"y":0.0,"z":1.0})", R"({"CurCarSpeed":30,"GearsType":6})");
    groundscreen::StatusSnapshot s = live.Capture();
    ASSERT_EQ(s.cars.size(), 1u);
    ASSERT_TRUE(s.cars[0].speed);
    EXPECT_FLOAT_EQ(*s.cars[0].speed, 30.0f);
    EXPECT_EQ(s.cars[0].gear, "ReverseGear");
}
